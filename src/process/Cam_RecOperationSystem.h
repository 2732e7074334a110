#pragma once
// Vorn::Cam::RecOperationSystem: the operating system as the rule engine sees it during process
// generation. Environment variables are read once per object (an unset one stays empty for the
// object's life, so a run sees one environment); libraries of the engine's own are neither opened
// nor looked into; the engine's progress and log calls are not shown (progress comes from the
// engine's "----- Set" messages instead, see ProcessGeneration::MessageCallback).
//
// Commands: the object makes one RecCommand on the engine's first request and hands the same one
// out for every later request, aimed at the procedure asked for last; a procedure the interpreter
// cannot run gives null and leaves the command as it was. The object owns the command.

#include "rules/IRecAPI.h"

#include <map>
#include <string>

namespace Vorn::Cam
{
class RecCommand;

class RecOperationSystem : public IRecOperationSystem
{
public:
  RecOperationSystem() = default;
  ~RecOperationSystem() override;
  RecOperationSystem(const RecOperationSystem&)            = delete;
  RecOperationSystem& operator=(const RecOperationSystem&) = delete;

  std::string  getEnvironmentVariable(const char* name) override;
  bool         libOpen(const char* name) override;
  bool         libClose(const char* name) override;
  void*        libGetSymbol(const char* library, const char* symbol) override;
  IRecCommand* createCommand(const char* commandText) override;
  bool         isInterrupted() override;
  void         progressMeterStart(std::size_t steps, bool percent) override;
  void         progressMeterFinish() override;
  void         progressMeterUpdate(std::size_t steps, bool percent) override;
  void         progressMeterStatus(const char* text) override;
  void         logMessage(int level, const char* text) override;

  RecCommand* CurrentCommand() const { return m_command; }

private:
  RecCommand*                        m_command = nullptr;
  std::map<std::string, std::string> m_environment;
};
} // namespace Vorn::Cam
