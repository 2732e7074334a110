// Finding holes, bosses, pockets, slots and steps on a body, beside the least walk over the same
// body that any reader pays (each face's surface, each edge's two face normals). Plate200: a 100 x
// 80 x 40 mm block with 200 holes of mixed kinds; Part1000: the same kinds on the same pitch, on a
// block large enough for about 1,000 faces, and shallow pockets, slots and steps on its sides, so
// that the time per face of the two tells how the find grows with the body. Crowded1000: 500 holes
// pressed onto the plate's block, so close that the countersinks cut into their neighbours and the
// faces carry the free-form edges of those intersections: what a face costs when faces are harder
// to read, for the reader as for the find. The counters give the time per face and per feature.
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

// A block lx by ly by 40 with holes on a grid: through, blind drilled, counterbored and
// countersunk in turn.
tag_t plate(int columns, int rows, double lx, double ly, bool milled = false)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block(lx, ly, 40);
  builder.AddHoleGrid(columns, rows, lx, ly);
  // Half a millimetre into the sides, clear of the holes: pockets on the y sides, through slots
  // on the +x side, a step along the -x side's foot.
  if (milled)
  {
    const double hx = lx / 2, hy = ly / 2;
    for (int k = 0; k < 5; ++k)
    {
      builder.CutBox({-45.0 + 18 * k, -hy - 1, 10}, {10, 1.5, 10});
      builder.CutBox({-45.0 + 18 * k, hy - 0.5, 10}, {10, 1.5, 10});
      builder.CutBox({hx - 0.5, -35.0 + 15 * k, -1}, {1.5, 4, 42});
    }
    builder.CutBox({-hx - 1, -hy - 1, -1}, {1.5, ly + 2, 4});
  }
  return builder.Body();
}

tag_t body(int which)
{
  // Part1000 keeps the plate's pitch of 5 by 8 mm: 25 by 20 holes on 125 by 160.
  static const tag_t plate200    = plate(20, 10, 100, 80);
  static const tag_t part1000    = plate(25, 20, 125, 160, true);
  static const tag_t crowded1000 = plate(25, 20, 100, 80, true);
  return which == 0 ? plate200 : which == 1 ? part1000 : crowded1000;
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
BENCHMARK(FindFeatures)->Name("FindFeatures/Crowded1000")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceWalk)->Name("ReferenceWalk/Crowded1000")->Arg(2)->Unit(benchmark::kMillisecond);
