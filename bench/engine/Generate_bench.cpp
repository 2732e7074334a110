// Operation generation on a plate's recognised holes, as `camhost generate` runs it: the part's
// machining features through the engine's hole-making rules into feature groups under the
// setup's workpiece. The plates are of the recognition benchmark's family (40 mm deep, holes
// through, blind, counterbored and countersunk in turn) at a pitch the bundled tools fit:
// Generate/100 (10 x 10 holes), Generate/1000 (40 x 25). Each iteration starts from the recognised
// part as it was (what the one before made is deleted). The counters give the time per feature,
// which must not grow with the plate, and the groups and operations made; both sizes must make the
// same groups with the same operations (a group per kind of hole), or the run reports an error.
#include "support/FeatureBodies.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/LibraryDatabase.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "cam/ToolRetrieval.h"
#include "engine/Cam_FbmGenerationJob.h"
#include "feature_groups/FBM_geom.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_SubFeature.h"
#include "kernel/KernelBodies.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "recognition/Cam_FeatureRecognizer.h"
#include "recognition/recognition_job.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
using namespace Vorn;
using Vorn::Test::FeatureBodyBuilder;

const std::string kData      = std::string(MF_SOURCE_DIR) + "/data/fbm";
const std::string kKnowledge = kData + "/machining_knowledge.xml";

struct Plate
{
  int    columns, rows;
  double lx, ly;
};

// Generate/100 and Generate/1000. A pitch of 200/9 mm both ways makes the holes 10 mm (0.45 of
// the pitch), a size the bundled tool library has drills and spot drills of; holes no tool fits
// get no operations at all, since the rules name their tools.
constexpr double           kPitch  = 200.0 / 9.0;
const std::map<int, Plate> kPlates = {{100, {10, 10, 10 * kPitch, 10 * kPitch}},
                                      {1000, {40, 25, 40 * kPitch, 25 * kPitch}}};

struct Recognised
{
  tag_t       part     = NULL_TAG;
  std::size_t features = 0;
};

void registerClasses()
{
  static const bool done = []
  {
    ::setenv("TELV_CAM_FEATURE_DATA_DIR", (kData + "/").c_str(), 0);
    RegisterNCFEATSchema();
    RegisterNCFEAT_LISTSchema();
    Cam::RegisterSubFeatureSchema();
    Cam::RegisterAttributeClasses();
    Part::RegisterPartClasses();
    CamHost::RegisterCamClasses();
    Cam::RegisterFeatureRecognizerFactory();
    // The feature groups generation files the operations in, as the library registers them.
    RegisterFeatureGroupSchema();
    return true;
  }();
  (void)done;
}

// The part made ready as a user prepares it for generation (and `camhost generate` does): a setup
// from the bundled setup template, its machine the 3-axis vertical machining centre of the
// machine library, its workpiece of aluminium, so that the rules are given the library's tools.
void prepare(tag_t part)
{
  CAM_session* session = CAM_session_ask_current();
  Part::Context::SetWorkPart(part);
  session->LoadLibraries();
  CAM_options& options = *session->AskOptions();
  options.LoadTemplateSets(CAM_ask_library_directory() + "/templates");
  auto fromTemplate = [&](const char* name, int classId)
  {
    PARAM* tmpl  = options.FindTemplate(UString("setup"), UString(name), classId);
    auto*  group = dynamic_cast<NCGRP*>(tmpl->create_dup(name));
    group->init_from_template(options.AskTemplateSetName(UString("setup")).utf8(), name, tmpl);
    return group;
  };
  SETUP* setup     = SETUP_create();
  NCGRP* mcs       = fromTemplate("MCS_MILL", NCGEOM_orient::ThisClassId);
  NCGRP* workpiece = fromTemplate("WORKPIECE", MILL_geom::ThisClassId);
  setup->ask_root(SETUP_geometry_view)->insert(nullptr, mcs);
  mcs->insert(nullptr, workpiece);
  setup->ask_root(SETUP_program_view)
      ->insert(nullptr, fromTemplate("PROGRAM", NCTASK::ThisClassId));
  if (NCGRP* machine = setup->ask_root(SETUP_machine_view))
  {
    LIB_set_libref_of_object(machine, UString("MILL_3AX_VMC"));
    machine->set_string_value(2027, UString("3-axis vertical machining centre"));
  }
  CAMMAT_retrieve_and_assign(UString("MAT_AL6061"), session->AskMaterialLibrary(),
                             dynamic_cast<MILL_geom*>(workpiece));
  workpiece->set_tag_vla(3000, Kernel::AskPartBodies(part));
}

// The plate of that many holes in a part of its own, recognised once as `camhost recognise` does
// it (every recognition type of the knowledge and the stepped holes, each feature named).
const Recognised& recognised(int holes)
{
  static std::map<int, Recognised> made;
  Recognised&                      r = made[holes];
  if (r.part != NULL_TAG)
    return r;
  registerClasses();
  r.part = PART_create_part(("generate" + std::to_string(holes)).c_str(), PART_millimetres);
  Part::Context::SetWorkPart(r.part);
  const Plate&       p = kPlates.at(holes);
  FeatureBodyBuilder builder(0.001);
  builder.Block(p.lx, p.ly, 40);
  builder.CutHoleGrid(p.columns, p.rows, p.lx, p.ly);
  Kernel::SetBodyPart(builder.Body(), r.part);
  const int found =
      MF_recognise_features(static_cast<unsigned>(r.part), kKnowledge.c_str(), nullptr, 0);
  r.features = found > 0 ? static_cast<std::size_t>(found) : 0;
  Vorn::System::ListingWindow::Clear();
  // Generation runs in a CAM session of its own, as `camhost generate` does after `camhost
  // recognise`: the recogniser's engine put the session's classes into the session it ran in.
  CAM_session_end();
  CAM_session_start();
  const std::string file = "/tmp/bench_generate_" + std::to_string(holes) + ".prt";
  PartFile::Save(r.part, file);
  r.part = PartFile::Load(file);
  prepare(r.part);
  return r;
}

// What made a generation fail, for the run's error.
std::string g_failure;
void        keepFailure(int code, const char*, int, const char* message)
{
  g_failure = std::to_string(code) + ": " + (message ? message : "");
}

struct Made
{
  std::size_t groups = 0, operations = 0;
};

// What generation made in the part: its feature groups and their operations.
Made madeIn(tag_t part)
{
  Made made;
  for (tag_t t : OM::AllObjects())
  {
    const auto* group = dynamic_cast<const Cam::FeatureGeometry*>(TAG_ask_pointer_of_tag(t));
    if (!group || PART_ask_part_of_object(t) != part)
      continue;
    ++made.groups;
    std::vector<tag_t> operations;
    group->GetOperations(operations);
    made.operations += operations.size();
  }
  return made;
}

void Generate(benchmark::State& state)
{
  const int         holes = static_cast<int>(state.range(0));
  const Recognised& plate = recognised(holes);
  Part::Context::SetWorkPart(plate.part);
  Made made;
  int  result = 0;
  ERROR_set_report_sink(&keepFailure);
  for (auto _ : state)
  {
    state.PauseTiming();
    const std::vector<tag_t> before = OM::AllObjects();
    state.ResumeTiming();
    result = MF_generate_operations(static_cast<unsigned>(plate.part), kKnowledge.c_str(),
                                    "hole_making", nullptr, 0);
    state.PauseTiming();
    made = madeIn(plate.part);
    // The setup, groups and operations go, so that each iteration generates on the part as
    // recognition left it.
    const std::unordered_set<tag_t> kept(before.begin(), before.end());
    for (tag_t t : OM::AllObjects())
      if (!kept.count(t))
        if (OM::Object* o = OM_ask_object_of_tag(t))
          UPDATE_log_object_to_delete(o);
    UPDATE_do_update_hidden();
    state.ResumeTiming();
  }
  ERROR_set_report_sink(nullptr);
  if (result < 0)
    state.SkipWithError(("generation failed: " + g_failure).c_str());
  std::string notMade;
  for (const std::string& line : Vorn::System::ListingWindow::Lines())
    if (line.rfind("Not made", 0) == 0 && notMade.empty())
      notMade = line;
  Vorn::System::ListingWindow::Clear();
  if (made.operations == 0)
    state.SkipWithError(("no operations were made: " + notMade).c_str());
  // Both sizes make the same groups with the same operations: a group per kind of hole, its
  // operations machining every hole of that kind.
  static std::map<int, std::pair<std::size_t, std::size_t>> seen;
  seen[holes] = {made.groups, made.operations};
  for (const auto& [other, what] : seen)
    if (what != seen[holes])
      state.SkipWithError("the plates make other groups or operations");
  state.counters["features"]    = static_cast<double>(plate.features);
  state.counters["groups"]      = static_cast<double>(made.groups);
  state.counters["operations"]  = static_cast<double>(made.operations);
  state.counters["per_feature"] = benchmark::Counter(static_cast<double>(plate.features),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(Generate)->Name("BM_Generate")->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
