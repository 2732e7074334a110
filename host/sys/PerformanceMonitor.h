#pragma once
// The host's performance monitor: CPU time, elapsed time and memory of the process, measured from
// the moment a monitor is started.
//
// A monitor is made with options (PERFMON_init_options gives the standard ones), started under a
// label, read any number of times, stopped and deleted. Results:
//   cpu      user and system CPU time of the process since the start, seconds (getrusage);
//   elapsed  wall-clock time since the start, seconds (a steady clock);
//   memory   resident memory now, megabytes (/proc/self/statm, resident pages times page size);
//   growth   resident memory now less resident memory at the start, megabytes (may be negative);
//   peak     the largest resident memory any reading of this monitor saw, megabytes.
// With options.measureMemory false the three memory values read 0. Reading a monitor that was
// never started, or is stopped, answers false and leaves the results alone.
//
// Monitors are plain objects of the caller; the host keeps no list of them. Tests may replace the
// raw readings of the process (CPU, elapsed, resident memory) with a sampler of their own, so a
// sequence of measurements can be given exactly; null restores the process's own readings.

#include <string>

struct PERFMON_options_s
{
  bool measureCpu    = true;
  bool measureMemory = true;
};

struct PERFMON_results_s
{
  double cpu     = 0.0;
  double elapsed = 0.0;
  double memory  = 0.0;
  double growth  = 0.0;
  double peak    = 0.0;
};

struct PERFMON_monitor_s;
using PERFMON_monitor_t = PERFMON_monitor_s*;

void              PERFMON_init_options(PERFMON_options_s* options);
PERFMON_monitor_t PERFMON_create(const PERFMON_options_s* options);
void              PERFMON_start(PERFMON_monitor_t monitor, const char* label);
bool              PERFMON_ask_results(PERFMON_monitor_t monitor, PERFMON_results_s* results);
void              PERFMON_stop(PERFMON_monitor_t monitor);
void              PERFMON_delete(PERFMON_monitor_t monitor);
// The label the monitor was started with; empty before.
std::string PERFMON_ask_label(PERFMON_monitor_t monitor);

namespace Vorn::System::PerformanceMonitor
{
struct Sample
{
  double cpu      = 0.0; // seconds of CPU time of the process
  double elapsed  = 0.0; // seconds on a steady clock
  double resident = 0.0; // megabytes
};
using Sampler = Sample (*)();
// The process's own reading now.
Sample ProcessSample();
void   SetSamplerForTesting(Sampler sampler);
} // namespace Vorn::System::PerformanceMonitor
