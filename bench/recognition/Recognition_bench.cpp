// Recognition of a plate end to end (the recogniser's main entry: the engine's find, the records,
// the choice of one reading per feature by ray tests, the choice of directions, colour and names)
// beside the least any recogniser pays on the same plate: the engine's find and one ray from each
// reading's origin, all rays through one intersector; and beside the engine's find alone, so that
// what recognition adds to the find shows at every size. Plates keep one pitch of 5 by 8 mm and a
// depth of 40 mm, with holes through, blind drilled, counterbored and countersunk in turn:
// Plate100 (10 x 10 on 50 x 80), Plate200 (20 x 10 on 100 x 80), Plate3000 (60 x 50 on 300 x
// 400). The counters give the time per feature, which must not grow with the plate.
#include "support/FeatureBodies.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "engine/Cam_FbmEngine.h"
#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_SubFeature.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "part/Part.h"
#include "recognition/Cam_FeatureRecognizer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
using namespace Vorn;
using Vorn::Test::FeatureBodyBuilder;

const std::string kData = std::string(MF_SOURCE_DIR) + "/data/fbm";

struct Plate
{
  int    columns, rows;
  double lx, ly;
};

constexpr Plate kPlates[] = {{10, 10, 50, 80}, {20, 10, 100, 80}, {60, 50, 300, 400}};

struct Setup
{
  tag_t                   part = NULL_TAG;
  std::vector<tag_t>      bodies;
  Cam::FeatureRecognizer* recognizer = nullptr;
  std::vector<UString>    types;
};

Setup& setup()
{
  static Setup s = []
  {
    Setup made;
    ::setenv("TELV_CAM_FEATURE_DATA_DIR", (kData + "/").c_str(), 0);
    RegisterNCFEATSchema();
    RegisterNCFEAT_LISTSchema();
    Cam::RegisterSubFeatureSchema();
    Cam::RegisterAttributeClasses();
    Part::RegisterPartClasses();
    CamHost::RegisterCamClasses();
    Cam::RegisterFeatureRecognizerFactory();
    CAM_session_start()->AskMachiningKnowledge()->SetSourceFilePath(
        UString(kData + "/machining_knowledge.xml"));
    made.part = PART_create_part("bench", PART_millimetres);
    Part::Context::SetWorkPart(made.part);
    made.recognizer = dynamic_cast<Cam::FeatureRecognizer*>(Cam::GetFeatureRecognizer());
    made.recognizer->Initialize();
    made.recognizer->GetParametricFeatureTypes(made.types);
    made.types.emplace_back("STEP");
    return made;
  }();
  return s;
}

// The plate's body, made on first use: plates are built with one multi-tool cut each, and only
// the plates a run asks for are built.
tag_t plate(int which)
{
  Setup& s = setup();
  if (s.bodies.empty())
    s.bodies.assign(std::size(kPlates), NULL_TAG);
  tag_t& body = s.bodies[static_cast<std::size_t>(which)];
  if (body == NULL_TAG)
  {
    const Plate&       p = kPlates[which];
    FeatureBodyBuilder builder(0.001);
    builder.Block(p.lx, p.ly, 40);
    builder.CutHoleGrid(p.columns, p.rows, p.lx, p.ly);
    body = builder.Body();
    Kernel::SetBodyPart(body, s.part);
  }
  return body;
}

void Recognize(benchmark::State& state)
{
  Setup&      s        = setup();
  tag_t       body     = plate(static_cast<int>(state.range(0)));
  std::size_t features = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    const std::vector<tag_t> before = OM::AllObjects();
    state.ResumeTiming();
    std::vector<tag_t> found;
    s.recognizer->RecognizeFeatures(1, &body, s.types, {}, false, true, false, UString(), found);
    features = found.size();
    state.PauseTiming();
    // A deleted record leaves its attributes, roles and frame behind (they are not owned by the
    // record in this object model), and so does every reading the recogniser dropped: all that
    // the iteration made goes, so that each starts from the part as the first one found it.
    const std::unordered_set<tag_t> kept(before.begin(), before.end());
    for (tag_t t : OM::AllObjects())
      if (!kept.count(t))
        if (OM::Object* o = OM_ask_object_of_tag(t))
          UPDATE_log_object_to_delete(o);
    UPDATE_do_update_hidden();
    s.recognizer->Reset();
    state.ResumeTiming();
  }
  state.counters["features"]    = static_cast<double>(features);
  state.counters["per_feature"] = benchmark::Counter(static_cast<double>(features),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

std::vector<std::string> findTypes(const Setup& s)
{
  std::vector<std::string> types;
  for (const UString& t : s.types)
    types.emplace_back(t.str());
  return types;
}

// The engine's find over the plate's faces, with (rays) or without one ray from each reading's
// origin out of the material, all through the body's one ray target.
void find(benchmark::State& state, bool rays)
{
  Setup&                         s     = setup();
  const tag_t                    body  = plate(static_cast<int>(state.range(0)));
  const std::vector<std::string> types = findTypes(s);
  std::vector<tag_t>             faces;
  VK_body_ask_faces_sm(body, faces);
  std::size_t features = 0;
  for (auto _ : state)
  {
    QivObjList<QivFbmFeature*> found;
    s.recognizer->GetFbmEngine()->Vorn::Mfg::Core::FbmEngine::findFeatures(types, faces,
                                                                           QivProperties(), found);
    features         = found.size();
    std::size_t hits = 0;
    auto        ray  = [&](const QivFbmFeature* f)
    {
      const QivXYZ         o = f->getPosition()->getOrigin(), z = f->getPosition()->getZDirection();
      const double         origin[3] = {o.x * 0.001, o.y * 0.001, o.z * 0.001};
      const double         out[3]    = {-z.x, -z.y, -z.z};
      VK_BODY_pick_options options;
      VK_BODY_picked       picked;
      VK_BODY_pick_topols({body}, origin, out, options, picked);
      hits += picked.GetFaces().size();
    };
    if (rays)
      for (const QivFbmFeature* f : found)
      {
        ray(f);
        for (const QivFbmFeature* a : f->getAlternatives())
          ray(a);
      }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["features"]    = static_cast<double>(features);
  state.counters["per_feature"] = benchmark::Counter(static_cast<double>(features),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void FindFeatures(benchmark::State& state)
{
  find(state, false);
}

void FindAndRays(benchmark::State& state)
{
  find(state, true);
}
} // namespace

BENCHMARK(Recognize)->Name("Recognize/Plate100")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Recognize)->Name("Recognize/Plate200")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FindAndRays)->Name("FindAndRays/Plate200")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Recognize)->Name("Recognize/Plate3000")->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(FindFeatures)->Name("FindFeatures/Plate3000")->Arg(2)->Unit(benchmark::kMillisecond);
