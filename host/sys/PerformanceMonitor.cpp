/*
 * Measures processor time, elapsed time and resident memory from a starting point of a run.
 * PERFMON_start stores a first Sample; PERFMON_ask_results takes another and reports against the
 * first, as often as wanted until PERFMON_stop. Samples come through Read, from the process or
 * from a replacement set for tests. The caller owns the monitor from PERFMON_create and ends it
 * with PERFMON_delete.
 */
#include "sys/PerformanceMonitor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace Vorn::System::PerformanceMonitor
{
namespace
{
// Shared by all monitors; null selects ProcessSample.
Sampler g_sampler = nullptr;

double residentMegabytes()
{
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm)
    return 0.0;
  long      size = 0, resident = 0;
  const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
  std::fclose(statm);
  if (read != 2)
    return 0.0;
  // statm counts in pages: 2560 resident pages of 4096 bytes give 10.0.
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}
} // namespace

Sample ProcessSample()
{
  Sample        sample;
  struct rusage usage
  {
  };
  // User plus system time: 1.5 s and 0.25 s give 1.75.
  if (getrusage(RUSAGE_SELF, &usage) == 0)
    sample.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  // The steady clock does not jump when the wall clock is set; its zero point is arbitrary, so
  // only differences mean something.
  sample.elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  sample.resident = residentMegabytes();
  return sample;
}

void SetSamplerForTesting(Sampler sampler)
{
  g_sampler = sampler;
}

namespace
{
Sample Read()
{
  return g_sampler ? g_sampler() : ProcessSample();
}
} // namespace
} // namespace Vorn::System::PerformanceMonitor

struct PERFMON_monitor_s
{
  PERFMON_options_s                        options;
  std::string                              label;
  bool                                     running = false;
  Vorn::System::PerformanceMonitor::Sample start;
  double                                   peak = 0.0;
};

void PERFMON_init_options(PERFMON_options_s* options)
{
  if (options)
    *options = PERFMON_options_s{};
}

PERFMON_monitor_t PERFMON_create(const PERFMON_options_s* options)
{
  auto* monitor = new PERFMON_monitor_s;
  if (options)
    monitor->options = *options;
  return monitor;
}

void PERFMON_start(PERFMON_monitor_t monitor, const char* label)
{
  if (!monitor)
    return;
  monitor->label   = label ? label : "";
  monitor->start   = Vorn::System::PerformanceMonitor::Read();
  monitor->peak    = monitor->start.resident;
  monitor->running = true;
}

bool PERFMON_ask_results(PERFMON_monitor_t monitor, PERFMON_results_s* results)
{
  if (!monitor || !monitor->running || !results)
    return false;
  const Vorn::System::PerformanceMonitor::Sample now = Vorn::System::PerformanceMonitor::Read();
  // The peak is the highest of the samples taken at the start and at these calls; a rise and fall
  // between two calls is not seen. It is kept up even when memory is not reported.
  monitor->peak                                      = std::max(monitor->peak, now.resident);
  *results                                           = PERFMON_results_s{};
  if (monitor->options.measureCpu)
  {
    results->cpu     = now.cpu - monitor->start.cpu;
    results->elapsed = now.elapsed - monitor->start.elapsed;
  }
  if (monitor->options.measureMemory)
  {
    results->memory = now.resident;
    results->growth = now.resident - monitor->start.resident;
    results->peak   = monitor->peak;
  }
  return true;
}

void PERFMON_stop(PERFMON_monitor_t monitor)
{
  // Just clears the flag. PERFMON_ask_results then answers false, so results must be read before
  // stopping.
  if (monitor)
    monitor->running = false;
}

void PERFMON_delete(PERFMON_monitor_t monitor)
{
  delete monitor;
}

std::string PERFMON_ask_label(PERFMON_monitor_t monitor)
{
  return monitor ? monitor->label : std::string();
}
