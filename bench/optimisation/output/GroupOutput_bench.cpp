// A program-order group's output of N feed moves: through the group's whole chain (the filters of
// the group output, the mapping to the MCS, the event generator) into the bundled 3-axis handler,
// beside the floor of the handler's move procedure run directly once per motion with the same
// variables. The chain should cost at most about twice the floor.
#include "optimisation/NCOPTIM_trav.h"
#include "optimisation/output/ncoptim_output.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Post.h"
#include "cam/PostFilter.h"
#include "cam/ProgramOutput.h"
#include "cam/Setup.h"
#include "cam/ToolPath.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "support/CamFixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
using namespace Vorn;

struct Setup
{
  NCOPTIM_trav* group = nullptr;
  std::string   file  = "/tmp/bench_group_output.nc";
};

// A part with a setup, one drilling in an optimize-traverse group whose path is N feed moves.
Setup build(int motions)
{
  CamHost::RegisterCamClasses();
  RegisterNcoptimSchema();
  OM::ResetSessionForTesting();
  PARAM_reset_session_for_testing();
  SETUP_set_current_setup(nullptr);
  const tag_t              part = PART_create_part("bench_group_output", PART_millimetres);
  Vorn::Test::CamSetupSpec spec;
  spec.groups = {{"PROGRAM", "NCTASK", "", {}}, {"MCS_MAIN", "NCGEOM_orient", "", {}}};
  spec.tools  = {{"DRILL_10", 2, 0, "", {{}, {{1000, 10.0}}, {}}}};
  Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(spec, part);
  auto* drilling = static_cast<OPR*>(PARAM_create(Cam::HoleDrilling::ThisClassId, UString("D")));
  cam.setup->AddOperation(drilling, cam.Group("PROGRAM"), nullptr, cam.Group("MCS_MAIN"),
                          cam.Tool("DRILL_10"));
  Setup made;
  made.group = NCOPTIM_trav::Create(part);
  cam.Group("PROGRAM")->insert(drilling, made.group);
  made.group->insert(nullptr, drilling);
  PATH_entity* path = PATH_ud_entityFactory::object(part, 2, false);
  for (int i = 0; i < motions; ++i)
  {
    PATH_motion_record_s move;
    move.end = {i * 0.5, (i % 7) * 1.5, 5.0};
    path->add_event(PATH_create_motion(part, 2, move));
  }
  made.group->set_path(path);
  return made;
}
} // namespace

static void BM_GroupOutput(benchmark::State& state)
{
  const Setup setup = build(static_cast<int>(state.range(0)));
  for (auto _ : state)
  {
    MOM_POST* mom =
        MOM_POST_create(MOM_POST_bundled_event_handler(), MOM_POST_bundled_file(), setup.file);
    CAM_set_output_units(mom, CONTEXT_ask_work_part());
    RING_header_s* ring = nullptr;
    MCE_tool_use_s use{};
    NCOPTIM_init_generate_program(setup.group, mom, 1, &use, false, false, nullptr, &ring, nullptr);
    NCOPTIM_output_path(setup.group, ring);
    MF_output_end_path(ring);
    MF_delete_mf_list(ring);
    MOM_POST_close(mom, true);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::remove(setup.file.c_str());
}
BENCHMARK(BM_GroupOutput)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_GroupOutputReference(benchmark::State& state)
{
  const Setup setup = build(static_cast<int>(state.range(0)));
  for (auto _ : state)
  {
    MOM_POST* mom =
        MOM_POST_create(MOM_POST_bundled_event_handler(), MOM_POST_bundled_file(), setup.file);
    for (PATH_event* event : setup.group->ask_path()->ask_events())
    {
      const PATH_motion_record_s move = static_cast<PATH_motion*>(event)->ask_record();
      mom->set_doubles("pos", move.end.data(), 3);
      mom->set_double("feed_rate", 250.0);
      mom->raise_event("linear_move");
    }
    MOM_POST_close(mom, true);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::remove(setup.file.c_str());
}
BENCHMARK(BM_GroupOutputReference)->Arg(10000)->Unit(benchmark::kMillisecond);
