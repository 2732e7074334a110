#pragma once
// Vorn::Cam::FeatureProcessDebug: the debug printer of feature process generation and of the
// boundary engines. It keeps the owner's output function (one line of text) and a debug level;
// Print formats a line and hands it on when its level is not above the debug level. Nothing is
// written without an output function.
//
// Init also sets the performance flag: while the host checks (checking level or performance
// checking level at least 1), the debug flag "performance_Cam_FeatureProcess", which is on unless
// it was given 0, lets MonitorPerformance measure the owner's steps of levels 0 and 1. When host
// debugging is on and "Cam_Customization" is set, Init writes the customisation dump (classes,
// fields, types and defaults of the session's events, cycles, non-cutting moves and templates)
// through the output function.
//
// The performance monitor is one for the process: the first call that keeps it running starts it,
// each later call writes the CPU time and memory of the step since the call before under its
// label, and the first call that does not keep it running writes the summary per label (labels in
// ascending order) and stops it. ListingPrint writes one line into the host's listing window.
// The buffers and the monitor are process-wide and unguarded: every caller runs on the host's one
// thread.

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

  // One formatted line, translated by the host, added to the listing window. The context is not
  // read; callers pass what they report for. A host error on the way is reported as a severe
  // error and the call returns normally.
  static void ListingPrint(const void* context, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  // Measures the step that ends now under label (see the class comment). Lines are written with
  // Print at level 0. Nothing happens for a level above the debug object's performance flag.
  static void MonitorPerformance(const FeatureProcessDebug* debug, int level, const char* label,
                                 bool keepRunning);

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
    return m_performance != 0;
  }

  static constexpr std::size_t kBufferSize = 4096;

protected:
  void Set(Output output, int level, int performance)
  {
    m_output      = output;
    m_level       = level;
    m_performance = performance;
  }

private:
  Output m_output      = nullptr;
  int    m_level       = 0;
  int    m_performance = 0;
};
} // namespace Vorn::Cam
