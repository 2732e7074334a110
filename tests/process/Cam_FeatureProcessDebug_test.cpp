// The debug printer of process generation: its levels, the performance flag Init sets, the
// listing-window path, and the process-wide performance monitor with its line forms and summary.
#include "process/Cam_FeatureProcessDebug.h"

#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/ListingWindow.h"
#include "sys/PerformanceMonitor.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace Vorn;
using Vorn::Cam::FeatureProcessDebug;

namespace
{
// Init takes a plain function pointer as the sink, so collected lines must live at file scope
// where collect can reach them. SetUp empties the list, because a line left by an earlier test
// would break the exact comparisons.
std::vector<std::string> g_lines;
void                     collect(const char* line)
{
  g_lines.emplace_back(line);
}

// Restores the host's checking levels and debug flags whatever a test set.
class DebugTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_lines.clear();
    System::Debug::ResetForTests();
    System::ListingWindow::Clear();
    // Saved before a test changes them. A derived SetUp must therefore run this one first, or
    // TearDown would put back the test's value instead of the host's.
    m_checking    = MACH__checking_level;
    m_performance = MACH__performance_checking_level;
  }
  void TearDown() override
  {
    MACH__checking_level             = m_checking;
    MACH__performance_checking_level = m_performance;
    // Takes out the scripted sampler, so that a test which installs none does not get another
    // test's samples.
    System::PerformanceMonitor::SetSamplerForTesting(nullptr);
    System::Debug::ResetForTests();
    // A test may end with the listing device closed, and printing to a closed device drops the
    // line. Reopening it here keeps that state from reaching the next test.
    if (!BASE_LISTWIN_is_listdev_closed())
      return;
    BASE_LISTWIN_open_device();
  }

private:
  int m_checking = 0, m_performance = 0;
};

using FeatureProcessDebugTest = DebugTest;

// With level 3, messages of level 0 and 3 pass and level 4 is refused. A null debug object or a
// null sink prints nothing, even at level 0.
TEST_F(FeatureProcessDebugTest, PrintWritesLinesNotAboveTheDebugLevel)
{
  FeatureProcessDebug debug;
  debug.Init(&collect, 3);
  FeatureProcessDebug::Print(&debug, 0, "zero %d", 0);
  FeatureProcessDebug::Print(&debug, 3, "three");
  FeatureProcessDebug::Print(&debug, 4, "four");
  FeatureProcessDebug::Print(nullptr, 0, "no debug object");
  EXPECT_EQ(g_lines, (std::vector<std::string>{"zero 0", "three"}));

  FeatureProcessDebug silent;
  silent.Init(nullptr, 5);
  FeatureProcessDebug::Print(&silent, 0, "nowhere");
  EXPECT_EQ(g_lines.size(), 2u);

  // Longer text is cut at the buffer, never written past it.
  const std::string long_(10000, 'x');
  FeatureProcessDebug::Print(&debug, 0, "%s", long_.c_str());
  // The 10000 characters are cut to one less than the buffer size, which leaves room for the
  // terminating null.
  EXPECT_EQ(g_lines.back().size(), FeatureProcessDebug::kBufferSize - 1);
}

// Performance is on when at least one of the two checking levels is above zero and the flag is
// either unset or exactly 1. The flag alone cannot turn it on: with both levels 0, a flag of 1
// still gives off.
TEST_F(FeatureProcessDebugTest, PerformanceFlagFollowsCheckingAndItsDefaultIsOn)
{
  struct Row
  {
    const char* name;
    int         checking, performanceChecking, flag; // flag -1: unset
    bool        on;
  } rows[] = {
      {"production host", 0, 0, -1, false},
      {"production host, flag set", 0, 0, 1, false},
      {"checking, flag unset", 1, 0, -1, true},
      {"performance checking, flag unset", 0, 1, -1, true},
      {"checking, flag off", 2, 0, 0, false},
      {"checking, flag 2 is not 1", 1, 1, 2, false},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    System::Debug::ResetForTests();
    MACH__checking_level             = row.checking;
    MACH__performance_checking_level = row.performanceChecking;
    // For -1 the flag is not set at all, so Init meets the unset case rather than a stored value.
    if (row.flag >= 0)
      System::Debug::SetFlag("performance_Cam_FeatureProcess", row.flag);
    FeatureProcessDebug debug;
    // Init has to come after the levels and the flag are in place, since it is the call that
    // settles what PerformanceOn answers.
    debug.Init(&collect, 0);
    EXPECT_EQ(debug.PerformanceOn(), row.on);
  }
}

TEST_F(FeatureProcessDebugTest, ListingPrintAddsOneTranslatedLine)
{
  FeatureProcessDebug::ListingPrint(nullptr, "%s has %d tools", "Twist Drill", 14);
  // The leading ##06 does not reach the window; only the text after it is listed.
  FeatureProcessDebug::ListingPrint(nullptr, "##06Subtract");
  EXPECT_EQ(System::ListingWindow::Lines(),
            (std::vector<std::string>{"Twist Drill has 14 tools", "Subtract"}));
  BASE_LISTWIN_close_device();
  FeatureProcessDebug::ListingPrint(nullptr, "dropped while closed");
  BASE_LISTWIN_open_device();
  // Still two lines after reopening: the text printed while closed was dropped, not held back for
  // later.
  EXPECT_EQ(System::ListingWindow::Lines().size(), 2u);
}

// ---- the performance monitor ----

std::vector<System::PerformanceMonitor::Sample> g_samples;
std::size_t                                     g_next = 0;
System::PerformanceMonitor::Sample              scripted()
{
  // Hands out the samples in order and then repeats the last one, so a script may be shorter than
  // the number of readings. With one sample, each reading returns it. An empty script makes at()
  // throw.
  return g_samples.at(g_next < g_samples.size() ? g_next++ : g_samples.size() - 1);
}

class PerformanceMonitorTest : public DebugTest
{
protected:
  void SetUp() override
  {
    // The base SetUp comes first because it saves the checking levels that the next line changes.
    DebugTest::SetUp();
    MACH__performance_checking_level = 1;
    m_debug.Init(&collect, 0);
    ASSERT_TRUE(m_debug.PerformanceOn());
  }
  // Rewinds the position along with replacing the samples, so a second script in the same test
  // starts at its first entry.
  void script(std::vector<System::PerformanceMonitor::Sample> samples)
  {
    g_samples = std::move(samples);
    g_next    = 0;
    System::PerformanceMonitor::SetSamplerForTesting(&scripted);
  }
  // Builds expected lines with printf formatting, so the column widths need not be typed out by
  // hand. The attribute lets the compiler check the arguments against the format.
  static std::string line(const char* format, ...) __attribute__((format(printf, 1, 2)))
  {
    char    buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
  }

  FeatureProcessDebug m_debug;
};

// Line values count from the start, while the summary holds each label's own step. For "apply" the
// CPU goes from 1.5 to 2.5, so its line shows 1.5 since the start and its summary 1.0. Memory
// falls from 58 to 54: increment -4, total 4 above the initial 50, maximum still 58. Labels whose
// step changed nothing, "idle" and "end", are missing from the summary.
TEST_F(PerformanceMonitorTest, LinesPerChangeAndTheSummaryInLabelOrder)
{
  // Samples: {cpu, elapsed, resident MB}. The start reads the first.
  script({{1.0, 100.0, 50.0},
          {1.0, 100.5, 50.0},   // nothing changed
          {1.5, 101.0, 50.0},   // CPU only
          {1.5, 101.5, 58.0},   // memory only
          {2.5, 102.0, 54.0},   // both
          {2.5, 102.5, 54.0}}); // nothing, and the end
  FeatureProcessDebug::MonitorPerformance(&m_debug, 0, "start", true);
  FeatureProcessDebug::MonitorPerformance(&m_debug, 1, "idle", true);
  FeatureProcessDebug::MonitorPerformance(&m_debug, 0, "rules", true);
  // Levels 2 and 3 are not measured and take no sample, so "groups" still gets the fourth one. The
  // level 3 call does not stop the monitor either, although it passes false.
  FeatureProcessDebug::MonitorPerformance(&m_debug, 2, "not measured", true);
  FeatureProcessDebug::MonitorPerformance(&m_debug, 3, "not measured", false);
  FeatureProcessDebug::MonitorPerformance(&m_debug, 0, "groups", true);
  FeatureProcessDebug::MonitorPerformance(&m_debug, 1, "apply", true);
  FeatureProcessDebug::MonitorPerformance(&m_debug, 0, "end", false);

  const std::vector<std::string> expected = {
      "Start monitor : start",
      line("%36s CPU: %6.3f (%6.3f)", "idle", 0.0, 0.5),
      line("%36s CPU: %6.3f (%6.3f)", "rules", 0.5, 1.0),
      line("%36s                           , Mb: %8.3f, incrD: %8.3f, totalD: %8.3f, Max: %8.3f",
           "groups", 58.0, 8.0, 8.0, 58.0),
      line("%36s CPU: %6.3f (%6.3f), Mb: %8.3f, incrD: %8.3f, totalD: %8.3f, Max: %8.3f", "apply",
           1.5, 2.0, 54.0, -4.0, 4.0, 58.0),
      line("%36s CPU: %6.3f (%6.3f)", "end", 1.5, 2.5),
      "delta memory per label",
      line("Label %36s Delta: %8.3f (%3d)", "apply", -4.0, 1),
      line("Label %36s Delta: %8.3f (%3d)", "groups", 8.0, 1),
      "delta time per label",
      line("Label %36s Delta: %8.3f (%3d)", "apply", 1.0, 1),
      line("Label %36s Delta: %8.3f (%3d)", "rules", 0.5, 1),
  };
  EXPECT_EQ(g_lines, expected);

  // Stopped: a call that does not keep it running does nothing; the next start starts afresh.
  g_lines.clear();
  FeatureProcessDebug::MonitorPerformance(&m_debug, 0, "after", false);
  EXPECT_TRUE(g_lines.empty());
  // Two equal samples give no change, so the summary has only its headings. The CPU reading of 9.0
  // shows as 0.0, which proves that the new start took a new base.
  script({{9.0, 0.0, 10.0}, {9.0, 0.0, 10.0}});
  FeatureProcessDebug::MonitorPerformance(&m_debug, 0, "again", true);
  FeatureProcessDebug::MonitorPerformance(&m_debug, 0, "done", false);
  EXPECT_EQ(g_lines, (std::vector<std::string>{"Start monitor : again",
                                               line("%36s CPU: %6.3f (%6.3f)", "done", 0.0, 0.0),
                                               "delta memory per label", "delta time per label"}));
}

// With the flag off only level 0 is measured: the owners' level-1 steps cost nothing.
TEST_F(PerformanceMonitorTest, FlagOffLeavesLevelOneUnmeasured)
{
  // Set before Init, which reads the flag. The debug level of 5 given there does not bring the
  // level 1 measurements back.
  System::Debug::SetFlag("performance_Cam_FeatureProcess", 0);
  FeatureProcessDebug off;
  off.Init(&collect, 5);
  ASSERT_FALSE(off.PerformanceOn());
  FeatureProcessDebug::MonitorPerformance(&off, 1, "start", true);
  FeatureProcessDebug::MonitorPerformance(&off, 1, "end", false);
  EXPECT_TRUE(g_lines.empty());
  script({{0.0, 0.0, 1.0}});
  FeatureProcessDebug::MonitorPerformance(&off, 0, "start", true);
  FeatureProcessDebug::MonitorPerformance(&off, 1, "step", true);
  FeatureProcessDebug::MonitorPerformance(&off, 0, "end", false);
  EXPECT_EQ(g_lines.front(), "Start monitor : start");
  // The four lines are the start, the "end" line and the two summary headings; "step" adds none.
  EXPECT_EQ(g_lines.size(), 4u);
}

// With the process's own readings: the time the labels are given never adds up to more CPU time
// than the process has used.
TEST_F(PerformanceMonitorTest, LabelTimesSumToAtMostTheProcessCpuTime)
{
  FeatureProcessDebug::MonitorPerformance(&m_debug, 0, "start", true);
  // Volatile keeps the compiler from removing the loop, whose only purpose is to use CPU time.
  volatile double          sink = 0.0;
  std::vector<std::string> blocks;
  for (int step = 0; step < 4; ++step)
  {
    for (int i = 0; i < 3000000; ++i)
      sink = sink + i * 1e-9;
    // Filling each 4 MiB block touches its memory, and keeping it in the vector stops it from
    // being released between steps.
    blocks.emplace_back(std::size_t(4) << 20, 'x');
    FeatureProcessDebug::MonitorPerformance(&m_debug, 0, step % 2 ? "odd" : "even", true);
  }
  FeatureProcessDebug::MonitorPerformance(&m_debug, 0, "end", false);
  struct rusage usage
  {
  };
  // Read after the monitor has stopped, so the process total covers all the time the labels were
  // given.
  ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
  const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  double sum    = 0.0;
  bool   inTime = false;
  for (const std::string& l : g_lines)
  {
    // The memory summary comes first and its lines have the same form, so parsing waits for the
    // time heading. Otherwise megabytes would be added to seconds.
    if (l == "delta time per label")
      inTime = true;
    else if (inTime)
    {
      char   label[64] = {};
      double delta     = 0.0;
      int    count     = 0;
      ASSERT_EQ(std::sscanf(l.c_str(), "Label %63s Delta: %lf (%d)", label, &delta, &count), 3)
          << l;
      sum += delta;
    }
  }
  EXPECT_TRUE(inTime);
  // The small allowance is for the printed times, which are rounded to three decimals.
  EXPECT_LE(sum, cpu + 1e-3);
  EXPECT_GT(sink, 0.0);
}
} // namespace
