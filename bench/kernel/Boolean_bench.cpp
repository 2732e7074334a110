// Drilling 200 holes (diameter 3 mm, 118 degree point, 20 mm deep) into a 100 x 80 x 40 mm block:
// one QB_BODY_boolean_2 with all tools, the modeller's own multi-tool cut on the same shapes (the
// cut alone, as the layer does it), and 200 one-tool booleans. The first against the second is the
// cost of the registry's history bookkeeping; the third is what a caller that loops would pay.
#include "kernel/KernelBench.h"
#include "kernel/qb.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace
{
constexpr double kMm = 0.001;

void check(int code)
{
  if (code != 0)
    throw std::runtime_error("kernel error " + std::to_string(code));
}

QB_AXIS2_sf_t at(double x, double y, double z)
{
  return QB_AXIS2_sf_t{{{x * kMm, y * kMm, z * kMm}}, {{0, 0, 1}}, {{1, 0, 0}}};
}

// One drill body: a bore from 20 mm below the top up past it, with its point below.
tag_t drill(double x, double y)
{
  const double  r    = 1.5;
  const double  tip  = r / std::tan(59.0 * M_PI / 180.0);
  tag_t         bore = 0, point = 0;
  QB_AXIS2_sf_t b = at(x, y, 20.0), p = at(x, y, 20.0 - tip);
  check(QB_BODY_create_solid_cyl(r * kMm, 21.0 * kMm, &b, &bore));
  check(QB_BODY_create_solid_cone(0.0, tip * kMm, 59.0 * M_PI / 180.0, &p, &point));
  QB_BODY_boolean_o_t options;
  options.function = QB_boolean_unite;
  QB_boolean_r_t result{};
  check(QB_BODY_boolean_2(bore, 1, &point, &options, nullptr, &result));
  QB_boolean_r_f(&result);
  return bore;
}

struct Setup
{
  tag_t              block = 0;
  std::vector<tag_t> drills;
};

Setup makeSetup()
{
  Setup         s;
  QB_AXIS2_sf_t base = at(0, 0, 0);
  check(QB_BODY_create_solid_block(100 * kMm, 80 * kMm, 40 * kMm, &base, &s.block));
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 10; ++j)
      s.drills.push_back(drill(-47.5 + 5.0 * i, -36.0 + 8.0 * j));
  return s;
}

void deleteSetup(Setup& s)
{
  std::vector<tag_t> all{s.block};
  for (tag_t d : s.drills)
  {
    logical alive = false;
    QB_ENTITY_is(d, &alive);
    if (alive)
      all.push_back(d);
  }
  logical alive = false;
  QB_ENTITY_is(s.block, &alive);
  if (!alive)
    all.erase(all.begin());
  QB_ENTITY_delete(static_cast<int>(all.size()), all.data());
}

void BM_LayerMultiToolBoolean(benchmark::State& state)
{
  for (auto _ : state)
  {
    state.PauseTiming();
    Setup s = makeSetup();
    state.ResumeTiming();
    QB_boolean_r_t result{};
    QB_TRACK_r_t   tracking{};
    check(QB_BODY_boolean_2(s.block, static_cast<int>(s.drills.size()), s.drills.data(), nullptr,
                            &tracking, &result));
    state.PauseTiming();
    QB_TOPOL_track_r_f(&tracking);
    QB_boolean_r_f(&result);
    deleteSetup(s);
    state.ResumeTiming();
  }
}

void BM_RawMultiToolCut(benchmark::State& state)
{
  for (auto _ : state)
  {
    state.PauseTiming();
    Setup s = makeSetup();
    state.ResumeTiming();
    if (!Vorn::Kernel::RawSubtract(s.block, s.drills))
      throw std::runtime_error("the modeller's cut failed");
    state.PauseTiming();
    deleteSetup(s);
    state.ResumeTiming();
  }
}

void BM_OneByOneBooleans(benchmark::State& state)
{
  for (auto _ : state)
  {
    state.PauseTiming();
    Setup s = makeSetup();
    state.ResumeTiming();
    for (tag_t d : s.drills)
    {
      QB_boolean_r_t result{};
      check(QB_BODY_boolean_2(s.block, 1, &d, nullptr, nullptr, &result));
      QB_boolean_r_f(&result);
    }
    state.PauseTiming();
    deleteSetup(s);
    state.ResumeTiming();
  }
}
} // namespace

BENCHMARK(BM_LayerMultiToolBoolean)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawMultiToolCut)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneByOneBooleans)->Unit(benchmark::kMillisecond)->Iterations(1);
