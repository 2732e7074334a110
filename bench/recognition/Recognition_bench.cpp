// Recognition of a plate end to end (the recogniser's main entry: the engine's find, the records,
// the choice of one reading per feature by ray tests, the choice of directions, colour and names)
// beside the least any recogniser pays on the same plate: the engine's find and one ray from each
// reading's origin, all rays through one intersector. Plate200: a 100 x 80 x 40 mm block with 200
// holes, through, blind drilled, counterbored and countersunk in turn. The counter gives the time
// per feature.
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
#include <vector>

namespace
{
using namespace Vorn;
using Vorn::Test::FeatureBodyBuilder;

const std::string kData = std::string(MF_SOURCE_DIR) + "/data/fbm";

tag_t plate(int columns, int rows)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block(100, 80, 40);
  builder.AddHoleGrid(columns, rows);
  return builder.Body();
}

struct Setup
{
  tag_t                   part = NULL_TAG, body = NULL_TAG;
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
    made.body = plate(20, 10);
    Kernel::SetBodyPart(made.body, made.part);
    made.recognizer = dynamic_cast<Cam::FeatureRecognizer*>(Cam::GetFeatureRecognizer());
    made.recognizer->Initialize();
    made.recognizer->GetParametricFeatureTypes(made.types);
    made.types.emplace_back("STEP");
    return made;
  }();
  return s;
}

void Recognize(benchmark::State& state)
{
  Setup&      s        = setup();
  std::size_t features = 0;
  for (auto _ : state)
  {
    std::vector<tag_t> found;
    s.recognizer->RecognizeFeatures(1, &s.body, s.types, {}, false, true, false, UString(), found);
    features = found.size();
    state.PauseTiming();
    for (tag_t t : found)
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

void FindAndRays(benchmark::State& state)
{
  Setup&                   s = setup();
  std::vector<std::string> types;
  for (const UString& t : s.types)
    types.emplace_back(t.str());
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(s.body, faces);
  std::size_t features = 0;
  for (auto _ : state)
  {
    QivObjList<QivFbmFeature*> found;
    s.recognizer->GetFbmEngine()->Vorn::Mfg::Core::FbmEngine::findFeatures(types, faces,
                                                                           QivProperties(), found);
    std::size_t hits = 0;
    auto        ray  = [&](const QivFbmFeature* f)
    {
      const QivXYZ         o = f->getPosition()->getOrigin(), z = f->getPosition()->getZDirection();
      const double         origin[3] = {o.x * 0.001, o.y * 0.001, o.z * 0.001};
      const double         out[3]    = {-z.x, -z.y, -z.z};
      VK_BODY_pick_options options;
      VK_BODY_picked       picked;
      VK_BODY_pick_topols({s.body}, origin, out, options, picked);
      hits += picked.GetFaces().size();
    };
    for (const QivFbmFeature* f : found)
    {
      ray(f);
      for (const QivFbmFeature* a : f->getAlternatives())
        ray(a);
    }
    features = found.size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["features"] = static_cast<double>(features);
}
} // namespace

BENCHMARK(Recognize)->Name("Recognize/Plate200")->Unit(benchmark::kMillisecond);
BENCHMARK(FindAndRays)->Name("FindAndRays/Plate200")->Unit(benchmark::kMillisecond);
