// The solid in-process workpiece of a plate drilled by N plunging operations (a Ø10 mill through
// the 20 mm plate, on a 15 mm grid). BM_SolidIpw/N calculates the IPW part's history from a fresh
// input blank: per operation its sweep record labelled against the plate, the group, the extract
// and the subtraction. BM_SolidIpwReference/N cuts the same swept bodies from a copy of the block
// one after the other with the kernel's Boolean, the least a workpiece of the cuts can cost.
// BM_SolidIpwFirst/M calculates the IPW part of one operation plunging M holes, whose subtraction
// therefore has M relevant tool faces (the hole walls); BM_SolidIpwRefresh/M calculates it again
// over the part the first calculation made: the new sweep, the extract re-pointed with every hole
// wall matched, the part built again.
#include "inprocess/Cam_SolidIpw.h"

#include "cam/PathEntity.h"
#include "cam/ToolPath.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "modl/BlockParms.h"
#include "modl/CopyBody.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/ToolBodies.h"
#include "part/Part.h"
#include "support/CamFixture.h"
#include "volumes/Cam_VolumeFactory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
struct Plate
{
  tag_t             cam = NULL_TAG;
  double            length = 0, width = 0;
  std::vector<OPR*> operations;
  Test::CamContext  context;
};

tag_t blockRecord(tag_t part, double length, double width)
{
  const tag_t block = MODL_create_feature(part, BLOCK_feature_parms::ThisClassId,
                                          {0.0, 0.0, 0.0, length, width, 20.0});
  MODL_update_part(part);
  return block;
}

// n holes on the 15 mm grid: one operation each, or all of them plunged by one operation.
Plate makePlate(int n, bool oneOperation = false)
{
  static int made = 0;
  Plate      p;
  const int  columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  p.length           = 15.0 * columns + 10.0;
  p.width            = p.length;
  p.cam = PART_create_part(("solid_ipw_" + std::to_string(++made)).c_str(), PART_millimetres);
  Part::Context::SetWorkPart(p.cam);
  const tag_t        plate = blockRecord(p.cam, p.length, p.width);
  Test::CamSetupSpec spec;
  spec.groups = {{"PROGRAM", "NCTASK", "", {}}, {"WORKPIECE", "MILL_geom", "", {}}};
  Test::CamToolSpec mill{"MILL_10", 1, 0, "", {}};
  mill.values.doubles = {{1000, 10.0}, {1001, 50.0}};
  spec.tools          = {mill};
  const int operations = oneOperation ? 1 : n;
  for (int i = 0; i < operations; ++i)
    spec.operations.push_back(
        {"DRILL_" + std::to_string(i), "PMOP", "PROGRAM", "", "WORKPIECE", "MILL_10", {}});
  p.context = Test::BuildCamContext(spec, p.cam);
  p.context.Group("WORKPIECE")->set_tag_vla(3000, {FREC_ask_body_of_frec(plate)});
  std::vector<PATH_entity*> paths;
  for (int i = 0; i < operations; ++i)
  {
    p.operations.push_back(p.context.Operation("DRILL_" + std::to_string(i)));
    paths.push_back(PATH_ud_entityFactory::object(p.cam, 2, false));
  }
  for (int i = 0; i < n; ++i)
  {
    PATH_entity* path = paths[oneOperation ? 0 : i];
    const double x    = -p.length / 2 + 12.5 + 15.0 * (i % columns);
    const double y    = -p.width / 2 + 12.5 + 15.0 * (i / columns);
    PATH_motion_record_s above, below;
    above.end = {x, y, 30.0};
    below.end = {x, y, -5.0};
    path->add_event(PATH_create_motion(p.cam, 1, above));
    path->add_event(PATH_create_motion(p.cam, 2, below));
    if (oneOperation)
      path->add_event(PATH_create_motion(p.cam, 1, above));
  }
  for (int i = 0; i < operations; ++i)
    if (!OPR_set_tool_path(p.operations[i], paths[i]))
      throw std::runtime_error("no path");
  Part::GetPartOfObject(p.cam)->m_fileName = "solid_ipw.prt";
  return p;
}

tag_t ipwPart(const Plate& p)
{
  static int  made  = 0;
  const tag_t ipw   = PART_create_part(("solid_ipw_out_" + std::to_string(++made)).c_str(),
                                       PART_millimetres);
  const tag_t block = blockRecord(ipw, p.length, p.width);
  tag_t       input = NULL_TAG;
  if (EXTRBDY_create_frec(ipw, {FREC_ask_body_of_frec(block)}, &input) != 0)
    throw std::runtime_error("no input blank");
  FREC_set_custom_name(input, UString("Input Blank"));
  MODL_update_part(ipw);
  Part::Context::SetWorkPart(p.cam);
  return ipw;
}

// First calculations of the plate's IPW part, each into a fresh one.
void firstCalculations(benchmark::State& state, const Plate& p)
{
  for (auto _ : state)
  {
    state.PauseTiming();
    const tag_t ipw = ipwPart(p);
    state.ResumeTiming();
    Cam::SolidIpw().Calculate(Part::GetPartOfObject(p.cam), Part::GetPartOfObject(ipw));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SolidIpw(benchmark::State& state)
{
  firstCalculations(state, makePlate(static_cast<int>(state.range(0))));
}

void BM_SolidIpwFirst(benchmark::State& state)
{
  firstCalculations(state, makePlate(static_cast<int>(state.range(0)), true));
}

void BM_SolidIpwRefresh(benchmark::State& state)
{
  const Plate p = makePlate(static_cast<int>(state.range(0)), true);
  for (auto _ : state)
  {
    state.PauseTiming();
    const tag_t ipw = ipwPart(p);
    Cam::SolidIpw().Calculate(Part::GetPartOfObject(p.cam), Part::GetPartOfObject(ipw));
    state.ResumeTiming();
    Cam::SolidIpw().Calculate(Part::GetPartOfObject(p.cam), Part::GetPartOfObject(ipw));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SolidIpwReference(benchmark::State& state)
{
  const Plate        p = makePlate(static_cast<int>(state.range(0)));
  std::vector<tag_t> sweeps;
  for (OPR* operation : p.operations)
    for (int body : Cam::VolumeFactory::GetInstance()->CreateVolumes(operation))
      sweeps.push_back(static_cast<tag_t>(body));
  const tag_t block = FREC_ask_body_of_frec(FREC_ask_frecs_of_part(p.cam).front());
  for (auto _ : state)
  {
    tag_t stock = NULL_TAG;
    QB_ENTITY_copy_2(block, nullptr, &stock, nullptr);
    for (tag_t sweep : sweeps)
    {
      tag_t tool = NULL_TAG;
      QB_ENTITY_copy_2(sweep, nullptr, &tool, nullptr);
      std::string message;
      if (Modl::Combine(stock, {tool}, QB_boolean_subtract, message) != 0)
        throw std::runtime_error(message);
    }
    state.PauseTiming();
    QB_ENTITY_delete(1, &stock);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(BM_SolidIpw)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolidIpwReference)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolidIpwFirst)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SolidIpwRefresh)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);
