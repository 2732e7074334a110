/*
 * Writes formatted debug lines to an output function or the listing window, and measures CPU time
 * and memory growth between labelled calls. Init sets the output and level and decides whether
 * measuring is on. Print drops lines above the level, and both print methods format through one
 * helper that reports errors and does not pass them on. One monitor and its per-label totals serve
 * the whole process: the first measuring call starts it, later calls charge the change since the
 * previous reading to their label, and the last prints the totals.
 */
#include "process/Cam_FeatureProcessDebug.h"

#include "process/Cam_CustomizationDump.h"
#include "process/Cam_FeatureProcessDebugInternal.h"

#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/L10N.h"
#include "sys/ListingWindow.h"
#include "sys/PerformanceMonitor.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>

namespace Vorn::Cam
{
namespace
{
// Errors of the listing path are reported under the module that owns the listing helpers.
constexpr const char* kUtilsSource = "Cam_FeatureProcessUtils";
// Changes up to this size count as none, for CPU time and memory growth alike.
constexpr double      kChange      = 0.001;

// A null handle means that no measurement is running. The last values are the previous reading,
// from which the next differences are taken.
struct Monitor
{
  PERFMON_monitor_t handle = nullptr;
  PERFMON_options_s options;
  double            lastTotal = 0.0;
  double            lastCpu   = 0.0;
};
Monitor g_monitor;

std::map<std::string, double>& memoryPerLabel()
{
  static std::map<std::string, double> map;
  return map;
}
std::map<std::string, double>& timePerLabel()
{
  static std::map<std::string, double> map;
  return map;
}
std::map<std::string, int>& countPerLabel()
{
  static std::map<std::string, int> map;
  return map;
}

void printSummary(const FeatureProcessDebug* debug, const char* title,
                  const std::map<std::string, double>& deltas)
{
  FeatureProcessDebug::Print(debug, 0, "%s", title);
  for (const auto& [label, delta] : deltas)
  {
    // Looked up with find, so a label without a count prints 0 and isn't added to the map.
    const auto count = countPerLabel().find(label);
    FeatureProcessDebug::Print(debug, 0, "Label %36s Delta: %8.3f (%3d)", label.c_str(), delta,
                               count == countPerLabel().end() ? 0 : count->second);
  }
}
} // namespace

void FeatureProcessDebug::Init(Output output, int level)
{
  Set(output, level, 0);
  // The monitor costs time of its own; a production host measures nothing.
  if (MACH__checking_level >= 1 || MACH__performance_checking_level >= 1)
    if (RDEBUG_ask_flag("performance_Cam_FeatureProcess", 1) == 1)
      m_performance = 1;
  // The dump prints through a debug object of its own, set up with the same output and level.
  if (RDEBUG__enabled && RDEBUG_ask_flag("Cam_Customization", 0) == 1)
  {
    FeatureProcessDebugInternal dump;
    dump.Init(output, level);
    CustomizationDump::DumpCustomization(&dump);
  }
}

namespace
{
// Formats into a buffer of the process and hands the line on; a host error on the way is
// reported as a severe error located at file, and the caller goes on.
void emit(char* buffer, const char* format, va_list args, void (*sink)(const char*),
          const char* file, int line)
{
  // A line longer than the buffer is cut and still ends in a zero. Catching everything here also
  // lets the callers reach their va_end.
  try
  {
    std::vsnprintf(buffer, FeatureProcessDebug::kBufferSize, format, args);
    sink(buffer);
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), file, line).Report();
  }
}
} // namespace

void FeatureProcessDebug::Print(const FeatureProcessDebug* debug, int level, const char* format,
                                ...)
{
  // Lower levels are more important: with m_level 3, a line of level 4 is dropped and one of level
  // 3 is printed.
  if (!debug || !debug->m_output || !format || level > debug->m_level)
    return;
  // Shared by all calls, so the output function has to use or copy the line before the next Print
  // overwrites it.
  static char buffer[kBufferSize];
  va_list     args;
  va_start(args, format);
  emit(buffer, format, args, debug->m_output, __FILE__, __LINE__);
  va_end(args);
}

// Takes no account of levels; the first argument is ignored.
void FeatureProcessDebug::ListingPrint(const void*, const char* format, ...)
{
  if (!format)
    return;
  static char buffer[kBufferSize];
  va_list     args;
  va_start(args, format);
  emit(
      buffer, format, args, [](const char* line) { base_ListWin_AddLine(nat110(line)); },
      kUtilsSource, __LINE__);
  va_end(args);
}

void FeatureProcessDebug::MonitorPerformance(const FeatureProcessDebug* debug, int level,
                                             const char* label, bool keepRunning)
{
  if (!debug || level > debug->m_performance)
    return;
  const char* name = label ? label : "";
  if (!g_monitor.handle)
  {
    // A closing call without a running monitor does nothing.
    if (!keepRunning)
      return;
    Print(debug, 0, "Start monitor : %s", name);
    PERFMON_init_options(&g_monitor.options);
    g_monitor.handle = PERFMON_create(&g_monitor.options);
    PERFMON_start(g_monitor.handle, name);
    g_monitor.lastTotal = 0.0;
    g_monitor.lastCpu   = 0.0;
    // Each run starts with empty totals, so a summary covers one run.
    memoryPerLabel().clear();
    timePerLabel().clear();
    countPerLabel().clear();
    return;
  }

  PERFMON_results_s results;
  if (PERFMON_ask_results(g_monitor.handle, &results))
  {
    const double cpu     = results.cpu;
    const double total   = results.growth;
    const bool   memory  = std::fabs(g_monitor.lastTotal - total) > kChange;
    const bool   time    = std::fabs(g_monitor.lastCpu - cpu) > kChange;
    const double incrMem = total - g_monitor.lastTotal;
    if (!memory)
      Print(debug, 0, "%36s CPU: %6.3f (%6.3f)", name, cpu, results.elapsed);
    else if (!time)
      Print(debug, 0,
            "%36s                           , Mb: %8.3f, incrD: %8.3f, totalD: %8.3f, Max: %8.3f",
            name, results.memory, incrMem, total, results.peak);
    else
      Print(debug, 0, "%36s CPU: %6.3f (%6.3f), Mb: %8.3f, incrD: %8.3f, totalD: %8.3f, Max: %8.3f",
            name, cpu, results.elapsed, results.memory, incrMem, total, results.peak);
    // If the last reading was 2.0 and this one is 2.5, the label gains 0.5.
    if (time)
      timePerLabel()[name] += cpu - g_monitor.lastCpu;
    if (memory)
      memoryPerLabel()[name] += incrMem;
    if (time || memory)
      ++countPerLabel()[name];
    // Moved on even when the change was too small to count, so ten steps of 0.0005 add nothing to
    // a label.
    g_monitor.lastTotal = total;
    g_monitor.lastCpu   = cpu;
  }

  // The final reading has been charged by now. Clearing the handle lets a later call start a new
  // run.
  if (!keepRunning)
  {
    PERFMON_stop(g_monitor.handle);
    PERFMON_delete(g_monitor.handle);
    g_monitor.handle = nullptr;
    printSummary(debug, "delta memory per label", memoryPerLabel());
    printSummary(debug, "delta time per label", timePerLabel());
  }
}
} // namespace Vorn::Cam
