// Writing an engine setup's new operations into the CAM setup: the exchanger's setup export (each
// operation made from its class's template, named, filed under its method, program and geometry
// groups and its tool, parameters written, the program view swept for operations the engine no
// longer holds) against the least any writer pays, the same operations made from the template
// and filed with their parameters directly. 300 drilling operations into a fresh setup; the
// counter gives the time per operation.
#include "HoleMakingSession.h"
#include "support/CamFixture.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmParamExchanger.h"
#include "fbm/QivFbm.h"
#include "fbm/QivValues.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
using namespace Vorn;

constexpr int kOperations = 300;

struct Cell
{
  std::unique_ptr<Cam::FbmEngine> engine;
  Vorn::Test::CamContext          cam;
  QivFbmSetup*                    fbmSetup = nullptr;
  ~Cell()
  {
    if (fbmSetup)
      fbmSetup->purge();
  }
};

// A fresh session with the hole-making templates and the fixture setup; with engine, the setup as
// the engine's with 300 new drilling operations of the fixture's groups and drill.
std::unique_ptr<Cell> freshCell(bool withEngine)
{
  CAM_session* session = Bench::StartHoleMakingSession();
  auto         cell    = std::make_unique<Cell>();
  session->AskOptions()->LoadTemplateSets(std::string(MF_SOURCE_DIR) + "/data/cam/templates");
  cell->cam = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup());
  if (!withEngine)
    return cell;
  cell->engine = Cam::FbmEngine::create();
  cell->engine->loadKnowledge(false);
  auto* drill = cell->engine->getClassExchanger()->importClass(
      "MOUNTED_DRILL", "mactool",
      cell->engine->getObjectModel()->getClass(QivFbmObjectModel::MacToolTypeName));
  drill->setZqType(2, 0);
  Cam::FbmObjectExchanger* exchanger = cell->engine->getObjectExchanger();
  cell->fbmSetup                     = exchanger->importSetup(cell->cam.setup, 16 | 8 | 32 | 2);
  const auto find                    = [](const auto& list, const char* name)
  {
    for (auto* object : list)
      if (object->getName() == name)
        return object;
    return decltype(list.getFirst())(nullptr);
  };
  const QivClass* drilling = cell->engine->getObjectModel()->getClass("hole_making.DRILLING");
  for (int i = 0; i < kOperations; ++i)
  {
    auto* operation = static_cast<QivFbmOperation*>(exchanger->createObject(drilling));
    operation->setName("DRILL_" + std::to_string(i));
    operation->setSetup(cell->fbmSetup);
    operation->setProgramGroup(find(cell->fbmSetup->getProgramGroups(), "PROGRAM_1"));
    operation->setMethodGroup(find(cell->fbmSetup->getMethodGroups(), "DRILL_METHOD"));
    operation->setGeometryGroup(find(cell->fbmSetup->getGeometryGroups(), "WORKPIECE"));
    operation->setTool(find(cell->fbmSetup->getTools(), "DRILL_10"));
  }
  return cell;
}

void BM_ExportSetup(benchmark::State& state)
{
  std::unique_ptr<Cell> cell;
  std::size_t           made = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    cell.reset();
    cell = freshCell(true);
    state.ResumeTiming();
    cell->engine->getObjectExchanger()->exportSetup(cell->fbmSetup, cell->cam.setup, 1);
    state.PauseTiming();
    made = PART_cycle_objects(cell->cam.part, OPR::ThisClassId).size();
    state.ResumeTiming();
  }
  if (made != kOperations + 3)
    state.SkipWithError("the 300 operations were not made");
  state.counters["per operation"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kOperations),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExportSetup)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExportSetupReference(benchmark::State& state)
{
  std::unique_ptr<Cell> cell;
  std::size_t           made = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    cell.reset();
    cell                              = freshCell(false);
    const Vorn::Test::CamContext& cam = cell->cam;
    state.ResumeTiming();
    PARAM* tmpl = Cam::FbmParamExchanger::getTemplate(OPR::ThisClassId, UString("hole_making"),
                                                      UString("DRILLING"));
    for (int i = 0; i < kOperations; ++i)
    {
      const std::string name      = "DRILL_" + std::to_string(i);
      auto*             operation = dynamic_cast<OPR*>(tmpl->create_dup(name.c_str()));
      operation->init_from_template("hole_making", "DRILLING", tmpl);
      operation->init_template_data(tmpl);
      cam.setup->AddOperation(operation, cam.Group("PROGRAM_1"), cam.Group("DRILL_METHOD"),
                              cam.Group("WORKPIECE"), cam.Tool("DRILL_10"));
    }
    state.PauseTiming();
    made = PART_cycle_objects(cam.part, OPR::ThisClassId).size();
    state.ResumeTiming();
  }
  if (made != kOperations + 3)
    state.SkipWithError("the 300 operations were not made");
  state.counters["per operation"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kOperations),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExportSetupReference)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
