#pragma once
// Vorn::Cam::RecCommand: a procedure of the knowledge library as the rule engine runs it. The
// engine sets the procedure's inputs by variable name and runs it for one integer, double or text
// result; the command forwards each call to its interpreter object (RecTcl), which runs the
// procedure in the host's script interpreter.
//
// The command holds its interpreter through a safe reference: once someone else deleted the
// interpreter, every call answers false and the command deletes nothing. Otherwise the command
// deletes its interpreter when it is deleted itself (a failure to do so is reported and swallowed).
// The engine never deletes a command; its operation system does.

#include "rules/IRecAPI.h"

#include "om/SafeReference.h"

#include <string>

namespace Vorn::Cam
{
class RecTcl;

class RecCommand : public IRecCommand
{
public:
  explicit RecCommand(RecTcl* interpreter);
  ~RecCommand() override;
  RecCommand(const RecCommand&)            = delete;
  RecCommand& operator=(const RecCommand&) = delete;

  bool setInteger(const char* name, int value) override;
  bool setDouble(const char* name, double value) override;
  bool setString(const char* name, const char* value) override;
  bool getIntegerResult(int& result) override;
  bool getDoubleResult(double& result) override;
  bool getStringResult(std::string& result) override;

  // False when the interpreter has no handler for the procedure.
  bool SetFunctionName(const char* procedure);

  // The interpreter while it lives and the command holds it.
  RecTcl* Interpreter() const;
  bool    IsValid() const { return Interpreter() != nullptr; }

private:
  OM::CoreSafeReference m_interpreter;
};
} // namespace Vorn::Cam
