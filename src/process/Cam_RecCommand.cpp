/*
 * Wraps a Tcl interpreter: callers set variables, name a procedure and read results through it.
 * Each of these calls resolves the held reference anew through Interpreter() and answers false
 * when that yields null, so a missing interpreter looks like any failed call. The destructor
 * deletes the interpreter object and then releases the reference.
 */
#include "process/Cam_RecCommand.h"

#include "engine/Cam_RecTcl.h"

#include "sys/Assert.h"
#include "sys/Error.h"

namespace Vorn::Cam
{
RecCommand::RecCommand(RecTcl* interpreter) : m_interpreter(interpreter) {}

RecCommand::~RecCommand()
{
  if (RecTcl* interpreter = Interpreter())
  {
    // A destructor is noexcept by default, so an exception leaving it would end the program; it is
    // reported and acknowledged here.
    try
    {
      interpreter->delete_obj();
    }
    catch (...)
    {
      // The engine is being shut down; an interpreter that cannot be deleted stays behind with
      // the session's transient objects rather than stopping the generation's clean-up.
      const Error::Exception error =
          Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
      error.Report();
      ERROR_ASSERT_MSG(false, "Cam::RecCommand destructor failed destroying the tcl wrapper!");
      error.Acknowledge();
    }
  }
  // Reached after a failed deletion too, so the reference is given up in either case.
  m_interpreter.Release();
}

RecTcl* RecCommand::Interpreter() const
{
  return m_interpreter.GetAs<RecTcl>();
}

bool RecCommand::setInteger(const char* name, int value)
{
  RecTcl* interpreter = Interpreter();
  return interpreter && interpreter->setInteger(name, value);
}

bool RecCommand::setDouble(const char* name, double value)
{
  RecTcl* interpreter = Interpreter();
  return interpreter && interpreter->setDouble(name, value);
}

bool RecCommand::setString(const char* name, const char* value)
{
  RecTcl* interpreter = Interpreter();
  return interpreter && interpreter->setString(name, value);
}

bool RecCommand::getIntegerResult(int& result)
{
  RecTcl* interpreter = Interpreter();
  return interpreter && interpreter->getIntegerResult(&result);
}

bool RecCommand::getDoubleResult(double& result)
{
  RecTcl* interpreter = Interpreter();
  return interpreter && interpreter->getDoubleResult(&result);
}

bool RecCommand::getStringResult(std::string& result)
{
  RecTcl* interpreter = Interpreter();
  if (!interpreter)
    return false;
  const char* text = nullptr;
  const bool  ok   = interpreter->getStringResult(&text);
  // Null text becomes an empty string. The result is overwritten even when the call fails, but
  // stays untouched without an interpreter.
  result           = text ? text : "";
  return ok;
}

bool RecCommand::SetFunctionName(const char* procedure)
{
  RecTcl* interpreter = Interpreter();
  return interpreter && interpreter->setFunctionName(procedure);
}
} // namespace Vorn::Cam
