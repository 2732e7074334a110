/*
 * Joins the engine's directory search, file lookup and script commands to the host. The
 * constructor hands the auxiliary folder to the base class when its variable is set, and
 * fileLocate turns a directory and a relative name into a path. createCommand makes one RecCommand
 * on first use, keeps it in _curRecCommand and binds it anew for later names, so a pointer
 * obtained earlier follows the latest name. destroyCommand ends the life of those pointers.
 */
#include "engine/Cam_FbmEngineOsUtils.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_RecTcl.h"
#include "engine/DBC.h"
#include "sys/CamFile.h"
#include "sys/Environment.h"

#include <sstream>

namespace Vorn::Cam
{
namespace
{
const System::EnvironmentVariable& auxiliaryDir()
{
  // A function-local static is built on the first call, so it does not depend on the order in
  // which files initialise their statics.
  static const System::EnvironmentVariable variable("TELV_CAM_AUXILIARY_DIR");
  return variable;
}

bool leavesDirectory(const std::string& name)
{
  if (name.empty() || name.front() == '/')
    return true;
  // Steps are compared whole: "a/../b" yields the step ".." and is refused, while "a..b/c" passes.
  std::istringstream steps(name);
  std::string        step;
  while (std::getline(steps, step, '/'))
    if (step == "..")
      return true;
  return false;
}
} // namespace

FbmEngineOsUtils::FbmEngineOsUtils(FbmEngine* engine) : Vorn::Mfg::Core::FbmEngineOsUtils(engine)
{
  if (auxiliaryDir().IsSet())
    addDirectory(auxiliaryDir().GetValue().str());
}

FbmEngineOsUtils::~FbmEngineOsUtils()
{
  // Once the base destructor runs, a virtual call no longer reaches this class, so the command is
  // released here.
  destroyCommand();
}

std::string FbmEngineOsUtils::fileLocate(const std::string& directory, const std::string& name)
{
  std::string result;
  if (leavesDirectory(name))
    return result;
  char* filename = CAM_FILE_make_filename(directory.c_str(), name.c_str());
  if (!filename)
    return result;
  char* location = nullptr;
  if (CAM_FILE_ask_location(filename, &location) == 0 && location)
    result = location;
  CAM_FILE_free(location);
  CAM_FILE_free(filename);
  return result;
}

IRecCommand* FbmEngineOsUtils::createCommand(const char* commandText)
{
  DBC_REQUIRE(commandText != nullptr, "commandText != nullptr");
  if (!commandText)
    return nullptr;
  if (!_curRecCommand)
    _curRecCommand = new RecCommand(RecTclFactory::Create());
  DBC_ASSERT(_curRecCommand != nullptr, "_curRecCommand != nullptr");
  auto*   command     = static_cast<RecCommand*>(_curRecCommand);
  RecTcl* interpreter = command->getInterpreter();
  // A refused name gives null, yet the command object stays for the next call.
  return interpreter && interpreter->setFunctionName(commandText) ? command : nullptr;
}

void FbmEngineOsUtils::destroyCommand()
{
  // Only this class makes commands, so the current one is always a RecCommand.
  delete static_cast<RecCommand*>(_curRecCommand);
  _curRecCommand = nullptr;
}

FbmEngineOsUtils::RecCommand::~RecCommand()
{
  // An exception escaping a destructor would terminate the program, so a failing delete_obj stops
  // here.
  try
  {
    if (_interpreter)
      _interpreter->delete_obj();
  }
  catch (...)
  {
    // The interpreter's part may be gone already; the command goes anyway.
  }
  _interpreter = nullptr;
}

bool FbmEngineOsUtils::RecCommand::setInteger(const char* name, int value)
{
  return _interpreter && _interpreter->setInteger(name, value);
}
bool FbmEngineOsUtils::RecCommand::setDouble(const char* name, double value)
{
  return _interpreter && _interpreter->setDouble(name, value);
}
bool FbmEngineOsUtils::RecCommand::setString(const char* name, const char* value)
{
  return _interpreter && _interpreter->setString(name, value);
}
bool FbmEngineOsUtils::RecCommand::getIntegerResult(int& result)
{
  return _interpreter && _interpreter->getIntegerResult(&result);
}
bool FbmEngineOsUtils::RecCommand::getDoubleResult(double& result)
{
  return _interpreter && _interpreter->getDoubleResult(&result);
}
bool FbmEngineOsUtils::RecCommand::getStringResult(std::string& result)
{
  // Stays null without an interpreter; result is then emptied, so only the return value tells a
  // failure from an empty text.
  const char* text = nullptr;
  const bool  ok   = _interpreter && _interpreter->getStringResult(&text);
  result           = text ? text : "";
  return ok;
}
} // namespace Vorn::Cam
