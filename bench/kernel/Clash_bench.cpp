// Which faces of a plate does a box touch? A 20 x 20 x 10 mm box sunk into the top of a 40 mm plate
// with N through holes of 3 mm at a pitch of 5 x 8 mm: the kernel's clash (face boxes first) beside
// the modeller's distance of every plate face with the box. The clash should stay nearly flat in
// N, the plain way grows with it.
#include "kernel/KernelBench.h"
#include "kernel/qb.h"

#include <benchmark/benchmark.h>

#include <map>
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

struct Plate
{
  tag_t plate = 0;
  tag_t box   = 0;
};

// One plate per hole count, made once: its making is not what is measured.
const Plate& plateWith(int holes)
{
  static std::map<int, Plate> made;
  if (auto it = made.find(holes); it != made.end())
    return it->second;
  const int     columns = holes >= 800 ? 40 : holes >= 200 ? 20 : 10;
  const int     rows    = holes / columns;
  Plate         p;
  QB_AXIS2_sf_t base = at(0, 0, 0);
  check(QB_BODY_create_solid_block((5.0 * columns + 10) * kMm, (8.0 * rows + 10) * kMm, 40 * kMm,
                                   &base, &p.plate));
  std::vector<tag_t> drills;
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j < rows; ++j)
    {
      QB_AXIS2_sf_t place = at(-2.5 * (columns - 1) + 5.0 * i, -4.0 * (rows - 1) + 8.0 * j, -1);
      tag_t         drill = 0;
      check(QB_BODY_create_solid_cyl(1.5 * kMm, 42 * kMm, &place, &drill));
      drills.push_back(drill);
    }
  QB_boolean_r_t result{};
  check(QB_BODY_boolean_2(p.plate, static_cast<int>(drills.size()), drills.data(), nullptr, nullptr,
                          &result));
  QB_boolean_r_f(&result);
  QB_AXIS2_sf_t sunk = at(0.7, 0.9, 35);
  check(QB_BODY_create_solid_block(20 * kMm, 20 * kMm, 10 * kMm, &sunk, &p.box));
  return made[holes] = p;
}

void BM_Clash(benchmark::State& state)
{
  const Plate& p = plateWith(static_cast<int>(state.range(0)));
  for (auto _ : state)
  {
    int               n       = 0;
    QB_TOPOL_clash_t* clashes = nullptr;
    check(QB_TOPOL_clash(1, &p.plate, 0, 1, &p.box, 0, nullptr, &n, &clashes));
    benchmark::DoNotOptimize(n);
    QB_MEMORY_free(clashes);
  }
}

void BM_RawFaceDistances(benchmark::State& state)
{
  const Plate& p = plateWith(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(Vorn::Kernel::RawFaceDistances(p.plate, p.box));
}
} // namespace

BENCHMARK(BM_Clash)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFaceDistances)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);
