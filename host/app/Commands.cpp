#include "Commands.h"

namespace Vorn::App
{
const std::vector<Command>& Commands()
{
  static const std::vector<Command> commands = {
      {"example", "", "load the library, report what it registered, unload it (the default)",
       &RunExample},
  };
  return commands;
}

const Command* FindCommand(const std::string& name)
{
  for (const Command& command : Commands())
    if (name == command.name)
      return &command;
  return nullptr;
}
} // namespace Vorn::App
