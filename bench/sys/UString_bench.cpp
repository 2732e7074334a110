// Host string formatting: every listing line and error message goes through it.
#include "sys/UString.h"

#include <benchmark/benchmark.h>

static void FormatListingLine(benchmark::State& state)
{
  const UString name("POCKET_1");
  for (auto _ : state)
    benchmark::DoNotOptimize(
        UString::Format("Feature %U filtered out: %d of %d (%.3f mm)", &name, 3, 12, 12.5));
}
BENCHMARK(FormatListingLine);

static void CompareNoCase(benchmark::State& state)
{
  const UString a("ThreadTableRadialEngage"), b("THREADTABLERADIALENGAGE");
  for (auto _ : state)
    benchmark::DoNotOptimize(a.equal_i(b));
}
BENCHMARK(CompareNoCase);
