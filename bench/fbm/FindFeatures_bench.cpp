// Finding holes, bosses, pockets, slots and steps on a body, beside the least walk over the same
// body that any reader pays (each face's surface, each edge's two face normals). Plate200: a 100 x
// 80 x 40 mm block with 200 holes of mixed kinds; Part1000: the same kinds, enough of them for
// about 1,000 faces, and shallow pockets, slots and steps on its sides. The counters give the time
// per face and per feature.
#include "support/FeatureBodies.h"

#include "fbm/MillingFeatureFinder.h"
#include "fbm/RoundFeatureFinder.h"
#include "kernel/FaceGraph.h"
#include "kernel/KernelBench.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace
{
using Vorn::Test::FeatureBodyBuilder;

// A block with holes on a grid: through, blind drilled, counterbored and countersunk in turn.
tag_t plate(int columns, int rows, bool milled = false)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block(100, 80, 40);
  builder.AddHoleGrid(columns, rows);
  // Half a millimetre into the sides, clear of the holes: pockets on the y sides, through slots
  // on the +x side, a step along the -x side's foot.
  if (milled)
  {
    for (int k = 0; k < 5; ++k)
    {
      builder.CutBox({-45.0 + 18 * k, -41, 10}, {10, 1.5, 10});
      builder.CutBox({-45.0 + 18 * k, 39.5, 10}, {10, 1.5, 10});
      builder.CutBox({49.5, -35.0 + 15 * k, -1}, {1.5, 4, 42});
    }
    builder.CutBox({-51, -41, -1}, {1.5, 82, 4});
  }
  return builder.Body();
}

tag_t body(int which)
{
  static const tag_t plate200 = plate(20, 10);
  static const tag_t part1000 = plate(25, 20, true);
  return which == 0 ? plate200 : part1000;
}

void FindFeatures(benchmark::State& state)
{
  const tag_t b     = body(static_cast<int>(state.range(0)));
  std::size_t faces = 0, features = 0;
  for (auto _ : state)
  {
    std::shared_ptr<const Vorn::Kernel::FaceGraph> graph;
    if (Vorn::Kernel::MakeFaceGraph(b, graph) != 0)
      throw std::runtime_error("face graph failed");
    const auto                            found = Vorn::Mfg::Core::FindRoundFeatures(*graph, {});
    Vorn::Mfg::Core::MillingFinderOptions milling;
    for (const auto& f : found)
      milling.taken.insert(milling.taken.end(), f.faces.begin(), f.faces.end());
    const auto milled = Vorn::Mfg::Core::FindMillingFeatures(*graph, milling);
    faces             = graph->faces.size();
    features          = found.size() + milled.size();
    benchmark::DoNotOptimize(found.data());
    benchmark::DoNotOptimize(milled.data());
  }
  state.counters["faces"]    = static_cast<double>(faces);
  state.counters["features"] = static_cast<double>(features);
  state.counters["per_face"] =
      benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.counters["per_feature"] = benchmark::Counter(static_cast<double>(features),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void ReferenceWalk(benchmark::State& state)
{
  const tag_t b = body(static_cast<int>(state.range(0)));
  int         n = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(n = Vorn::Kernel::ReferenceWalk(b));
  state.counters["visited"] = n;
}
} // namespace

BENCHMARK(FindFeatures)->Name("FindFeatures/Plate200")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceWalk)->Name("ReferenceWalk/Plate200")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(FindFeatures)->Name("FindFeatures/Part1000")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceWalk)->Name("ReferenceWalk/Part1000")->Arg(1)->Unit(benchmark::kMillisecond);
