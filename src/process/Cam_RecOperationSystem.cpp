#include "process/Cam_RecOperationSystem.h"

#include "process/Cam_RecCommand.h"

#include "engine/Cam_RecTcl.h"

#include "sys/Environment.h"

namespace Vorn::Cam
{
RecOperationSystem::~RecOperationSystem()
{
  delete m_command;
  m_command = nullptr;
}

std::string RecOperationSystem::getEnvironmentVariable(const char* name)
{
  const std::string key = name ? name : "";
  auto              it  = m_environment.find(key);
  if (it == m_environment.end())
  {
    const char* value = ENV_translate_variable(key.c_str());
    it                = m_environment.emplace(key, value ? value : "").first;
  }
  return it->second;
}

bool RecOperationSystem::libOpen(const char*)
{
  return true;
}

bool RecOperationSystem::libClose(const char*)
{
  return true;
}

void* RecOperationSystem::libGetSymbol(const char*, const char*)
{
  return nullptr;
}

IRecCommand* RecOperationSystem::createCommand(const char* commandText)
{
  if (!m_command)
    m_command = new RecCommand(RecTclFactory::Create());
  if (!m_command->SetFunctionName(commandText))
    return nullptr;
  return m_command;
}

bool RecOperationSystem::isInterrupted()
{
  return false;
}

void RecOperationSystem::progressMeterStart(std::size_t, bool) {}
void RecOperationSystem::progressMeterFinish() {}
void RecOperationSystem::progressMeterUpdate(std::size_t, bool) {}
void RecOperationSystem::progressMeterStatus(const char*) {}
void RecOperationSystem::logMessage(int, const char*) {}
} // namespace Vorn::Cam
