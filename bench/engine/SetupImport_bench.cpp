// Reading a CAM setup into the engine: the exchanger's whole setup import (groups of the four
// views with their parents, machine tools, operations with their groups, tool and tool query, each
// object's parameters as members of its engine class) against the least any reader pays, every
// parameter of the same objects read once. 300 drilling operations in 20 groups with 40 tools;
// the counter gives the time per operation.
#include "HoleMakingSession.h"
#include "support/CamFixture.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "fbm/QivFbm.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Vorn;

constexpr int kOperations       = 300;
constexpr int kGroupsOfEachView = 5; // 20 groups in all
constexpr int kTools            = 40;

// Five programs, five methods, a machine coordinate system with four workpieces, five machine
// groups holding 40 drills, and 300 drilling operations spread over them.
Vorn::Test::CamSetupSpec largeSetup()
{
  Vorn::Test::CamSetupSpec spec;
  const auto               name = [](const char* stem, int i) { return stem + std::to_string(i); };
  for (int i = 0; i < kGroupsOfEachView; ++i)
  {
    spec.groups.push_back({name("PROGRAM_", i), "NCTASK", "", {}});
    spec.groups.push_back({name("METHOD_", i), "NCMTHD", "", {}});
    spec.groups.push_back({name("MACHINE_", i), "NCMCT", "", {}});
  }
  spec.groups.push_back({"MCS_MAIN", "NCGEOM_orient", "", {{{280, 0}}, {}, {}}});
  for (int i = 1; i < kGroupsOfEachView; ++i)
    spec.groups.push_back({name("WORKPIECE_", i), "MILL_geom", "MCS_MAIN", {}});
  for (int i = 0; i < kTools; ++i)
    spec.tools.push_back({name("DRILL_", i),
                          2,
                          0,
                          name("MACHINE_", i % kGroupsOfEachView),
                          {{}, {{1000, 2.0 + i * 0.5}, {1001, 50.0}}, {}}});
  for (int i = 0; i < kOperations; ++i)
    spec.operations.push_back({name("OP_", i),
                               "Vorn::Cam::HoleDrilling",
                               name("PROGRAM_", i % kGroupsOfEachView),
                               name("METHOD_", i % kGroupsOfEachView),
                               name("WORKPIECE_", 1 + i % (kGroupsOfEachView - 1)),
                               name("DRILL_", i % kTools),
                               {{{7478, 1}},
                                {{1001, 1.0 + i}},
                                {{105, {"hole_making"}}, {106, {"DRILLING"}}, {8100, {"FACES"}}}}});
  return spec;
}

struct Cell
{
  std::unique_ptr<Cam::FbmEngine> engine;
  Vorn::Test::CamContext          cam;
};

// A fresh session with the hole-making knowledge and the large setup; with engine, an engine that
// knows the mounted drills.
std::unique_ptr<Cell> freshCell(bool withEngine)
{
  Bench::StartHoleMakingSession();
  auto cell = std::make_unique<Cell>();
  cell->cam = Vorn::Test::BuildCamContext(largeSetup());
  if (!withEngine)
    return cell;
  cell->engine = Cam::FbmEngine::create();
  cell->engine->loadKnowledge(false);
  auto* drill = cell->engine->getClassExchanger()->importClass(
      "MOUNTED_DRILL", "mactool",
      cell->engine->getObjectModel()->getClass(QivFbmObjectModel::MacToolTypeName));
  drill->setZqType(2, 0);
  return cell;
}

void perOperation(benchmark::State& state)
{
  state.counters["per operation"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kOperations),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ImportSetup(benchmark::State& state)
{
  std::unique_ptr<Cell> cell;
  std::size_t           operations = 0, groups = 0, tools = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    cell.reset();
    cell = freshCell(true);
    state.ResumeTiming();
    QivFbmSetup* fbmSetup = cell->engine->getObjectExchanger()->importSetup(cell->cam.setup, 0);
    state.PauseTiming();
    operations = fbmSetup ? fbmSetup->getOperations().size() : 0;
    groups     = fbmSetup ? fbmSetup->getGroups().size() + fbmSetup->getGeometryGroups().size() : 0;
    tools      = fbmSetup ? fbmSetup->getTools().size() : 0;
    if (fbmSetup)
      fbmSetup->purge();
    state.ResumeTiming();
  }
  if (operations != kOperations || tools != kTools || groups < 4 * kGroupsOfEachView)
    state.SkipWithError("the setup did not come in whole");
  perOperation(state);
}
BENCHMARK(BM_ImportSetup)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every parameter of every group, tool and operation of the setup's four views, read once.
void BM_ImportSetupReference(benchmark::State& state)
{
  std::unique_ptr<Cell> cell;
  std::size_t           read = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    cell.reset();
    cell = freshCell(false);
    read = 0;
    state.ResumeTiming();
    std::vector<const PARAM*> pending;
    for (int view = 0; view < SETUP_view_count; ++view)
      pending.push_back(cell->cam.setup->ask_root(view));
    while (!pending.empty())
    {
      const PARAM* object = pending.back();
      pending.pop_back();
      for (int index : object->ask_indices())
      {
        CamHost::ParamValue value;
        read += object->ask_value(index, &value) ? 1 : 0;
      }
      for (const PARAM* member : object->ask_member_list())
        pending.push_back(member);
    }
    benchmark::DoNotOptimize(read);
  }
  if (read == 0)
    state.SkipWithError("nothing was read");
  perOperation(state);
}
BENCHMARK(BM_ImportSetupReference)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
