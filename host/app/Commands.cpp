#include "Commands.h"

namespace Vorn::App
{
const std::vector<Command>& Commands()
{
  static const std::vector<Command> commands = {
      {"example", "", "load the library, report what it registered, unload it (the default)",
       &RunExample},
      {"error", "CODE", "print the message of an error code, the library's range included",
       &RunError},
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
