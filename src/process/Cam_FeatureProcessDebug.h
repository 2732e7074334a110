#pragma once
// Vorn::Cam::FeatureProcessDebug: the debug printer of feature process generation and of the
// boundary engines. It keeps the owner's output function (one line of text) and a debug level;
// Print formats a line and hands it on when its level is not above the debug level. Nothing is
// written without an output function. The performance flag is set from the host debug flag
// "performance_Cam_FeatureProcess" while host debugging is on; the performance monitor that reads
// it belongs to process generation.

#include <cstddef>

namespace Vorn::Cam
{
class FeatureProcessDebug
{
public:
  using Output = void (*)(const char* line);

  FeatureProcessDebug()          = default;
  virtual ~FeatureProcessDebug() = default;

  virtual void Init(Output output, int level);

  // One formatted line (cut at 4095 bytes, no line end added). An exception on the way is
  // reported through the host error system and the call returns normally.
  static void Print(const FeatureProcessDebug* debug, int level, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;

  Output Callback() const
  {
    return m_output;
  }
  int Level() const
  {
    return m_level;
  }
  bool PerformanceOn() const
  {
    return m_performance;
  }

  static constexpr std::size_t kBufferSize = 4096;

private:
  Output m_output      = nullptr;
  int    m_level       = 0;
  bool   m_performance = false;
};
} // namespace Vorn::Cam
