/*
 * Keeps the editor's commands in a map from name to command and owns them through raw pointers.
 * CreateCommand picks the class by name and stores the new command, GetCommand lends it out, and
 * DeleteCommand or the destructor deletes it. The single creator is made by the first GetInstance
 * call and lives until ReleaseInstance, after which GetInstance would make a new, empty one.
 */
#include "editor/Cam_TzoCommandCreator.h"

#include "editor/Cam_GetObjectDescrCommand.h"
#include "editor/Cam_GetSetObjectParametersCommand.h"
#include "editor/Cam_TzoCustomCommand.h"
#include "sys/Assert.h"
#include "sys/Error.h"

#include <exception>
#include <memory>
#include <string_view>

namespace Vorn::Cam
{
namespace
{
TzoCommandCreator* g_instance = nullptr;

bool isOneOf(const UString& name, std::string_view a, std::string_view b)
{
  return name.str() == a || name.str() == b;
}
} // namespace

TzoCommandCreator* TzoCommandCreator::GetInstance()
{
  if (!g_instance)
    g_instance = new TzoCommandCreator();
  return g_instance;
}

bool TzoCommandCreator::ReleaseInstance()
{
  if (!g_instance)
    return false;
  delete g_instance;
  g_instance = nullptr;
  return true;
}

bool TzoCommandCreator::CreateCommand(const UString& name, const UString& data)
{
  // This test comes before any construction, because assigning to an occupied entry would lose the
  // pointer to the command already there.
  if (m_commands.count(name))
    return false;
  if (name.str() == "ZQ4TZO.GetDynamicCustomization")
  {
    auto command = std::make_unique<TzoCustomCommand>();
    try
    {
      // On a refused start the unique_ptr deletes the command, and the name stays free for another
      // attempt.
      if (!command->Initialize(data))
        return false;
    }
    catch (const std::exception&)
    {
      Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
      error.Stamp(__FILE__, __LINE__);
      // The half-started command is destroyed before the error leaves this function, and nothing
      // has been stored under the name yet.
      command.reset();
      error.Rethrow();
    }
    m_commands[name] = command.release();
    return true;
  }
  // Both names make the same class but are separate keys, so creating both gives two commands with
  // independent state.
  if (isOneOf(name, "ZQ4TZO.GetOperationDescr", "ZQ4TZO.GetObjectDescr"))
  {
    m_commands[name] = new GetObjectDescrCommand();
    return true;
  }
  if (isOneOf(name, "ZQ4TZO.GetOperationParameters", "ZQ4TZO.GetObjectParameters"))
  {
    m_commands[name] = new GetSetObjectParametersCommand(GetSetObjectParametersCommand::Get);
    return true;
  }
  if (isOneOf(name, "ZQ4TZO.SetOperationParameters", "ZQ4TZO.SetObjectParameters"))
  {
    m_commands[name] = new GetSetObjectParametersCommand(GetSetObjectParametersCommand::Set);
    return true;
  }
  if (MACH__checking_level > 0)
    ERROR_assertion_failed(
        __FILE__, __LINE__, "%s\n%s", "false",
        "Cam::TzoCommandCreator::CreateCommand() - the given command type is not supported.");
  return false;
}

// The pointer stays the creator's: callers must not delete it or use it after DeleteCommand for
// that name or ReleaseInstance.
ITzoCommand* TzoCommandCreator::GetCommand(const UString& name) const
{
  if (name.empty())
    return nullptr;
  const auto found = m_commands.find(name);
  return found == m_commands.end() ? nullptr : found->second;
}

bool TzoCommandCreator::DeleteCommand(const UString& name)
{
  const auto found = m_commands.find(name);
  if (found == m_commands.end())
    return false;
  ITzoCommand* command = found->second;
  // The entry goes before the command is deleted, so the map does not hold a pointer to a
  // destroyed object at any point.
  m_commands.erase(found);
  delete command;
  return true;
}

TzoCommandCreator::~TzoCommandCreator()
{
  // Every command goes, in key order; one whose deletion fails is reported and the rest are
  // deleted all the same, so none is left behind with its engine or temporary file.
  while (!m_commands.empty())
  {
    const auto   first   = m_commands.begin();
    ITzoCommand* command = first->second;
    // Erasing before the delete also makes the loop end, since each pass shortens the map whatever
    // the deletion does.
    m_commands.erase(first);
    try
    {
      delete command;
    }
    catch (const std::exception&)
    {
      Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
      error.Stamp(__FILE__, __LINE__);
      error.Report();
    }
  }
}
} // namespace Vorn::Cam
