#include "process/Cam_FeatureProcessDebug.h"

#include "sys/Debug.h"
#include "sys/Error.h"

#include <cstdarg>
#include <cstdio>

namespace Vorn::Cam
{
void FeatureProcessDebug::Init(Output output, int level)
{
  m_output      = output;
  m_level       = level;
  m_performance = RDEBUG__enabled && RDEBUG_ask_flag("performance_Cam_FeatureProcess", 0) != 0;
}

void FeatureProcessDebug::Print(const FeatureProcessDebug* debug, int level, const char* format,
                                ...)
{
  if (!debug || !debug->m_output || !format || level > debug->m_level)
    return;
  try
  {
    static thread_local char buffer[kBufferSize];
    va_list                  args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    debug->m_output(buffer);
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
  }
}
} // namespace Vorn::Cam
