// Writing the holes the engine found on a plate into NC feature records: the exchanger's export
// (record, attributes made for the engine class, values, roles, frame, recognition settings)
// against the least any writer pays, the same records, attributes and frames made by the record
// factory directly. One plate of 500 blind holes; the counter gives the time per record.
#include "support/FeatureBodies.h"
#include "support/KernelFixtures.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "engine/Cam_FbmEngine.h"
#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "fbm/QivValues.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_SubFeature.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "part/AttributeFactory.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/Xform.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Vorn;
using Vorn::Test::FeatureBodyBuilder;
using Vorn::Test::RoundSpec;

// The host's geometry exchanger for one body; engine entity numbers are host tags.
class BodyExchanger : public Mfg::Core::FbmGeomExchanger
{
public:
  explicit BodyExchanger(tag_t body) : m_body(body) {}
  tag_t getBody() const override { return m_body; }
  bool  holds(tag_t entity) const override
  {
    return entity == m_body || VK_face_ask_body_sm(entity) == m_body;
  }

private:
  tag_t m_body;
};

struct Plate
{
  std::unique_ptr<Cam::FbmEngine> engine;
  tag_t                           part = NULL_TAG, body = NULL_TAG;
  QivObjList<QivFbmFeature*>      found;
};

// A 250 x 200 x 40 mm plate with 25 x 20 blind drilled holes, found by the engine of a fresh
// session: every iteration starts from one, so that what earlier iterations left in the session
// does not weigh on the next. The plate is cut once, all holes in one subtraction, and every
// session takes a copy of it.
tag_t masterPlate()
{
  static const tag_t body = []
  {
    FeatureBodyBuilder     builder(0.001);
    std::vector<RoundSpec> holes;
    builder.Block(250, 200, 40);
    for (int i = 0; i < 25; ++i)
      for (int j = 0; j < 20; ++j)
      {
        RoundSpec s;
        s.at    = {-125 + 10.0 * (i + 0.5), -100 + 10.0 * (j + 0.5), 40};
        s.steps = {{5, 15}};
        s.end   = RoundSpec::point;
        holes.push_back(s);
      }
    builder.CutAll(holes);
    return builder.Body();
  }();
  return body;
}

std::unique_ptr<Plate> freshPlate()
{
  static const bool registered = []
  {
    RegisterNCFEATSchema();
    Cam::RegisterSubFeatureSchema();
    Cam::RegisterAttributeClasses();
    Part::RegisterPartClasses();
    CamHost::RegisterCamClasses();
    Mfg::Core::FbmGeomExchanger::SetFactory(
        [](Mfg::Core::FbmEngine*, tag_t entity) -> std::unique_ptr<Mfg::Core::FbmGeomExchanger>
        {
          const tag_t b = VK_face_ask_body_sm(entity);
          return std::make_unique<BodyExchanger>(b != NULL_TAG ? b : entity);
        });
    return true;
  }();
  (void)registered;
  OM::ResetSessionForTesting();
  CAM_session_end();
  auto q = std::make_unique<Plate>();
  CAM_session_start()->AskMachiningKnowledge()->SetSourceFilePath(
      UString(std::string(MF_SOURCE_DIR) + "/data/fbm/machining_knowledge.xml"));
  q->engine = Cam::FbmEngine::create();
  q->engine->loadKnowledge(false);
  q->part = PART_create_part("bench_export", PART_millimetres);
  Part::Context::SetWorkPart(q->part);
  QB_ENTITY_copy_o_t copyOptions;
  QB_TRACK_r_t       tracking{};
  Vorn::Test::Check(QB_ENTITY_copy_2(masterPlate(), &copyOptions, &q->body, &tracking), "copy");
  QB_TOPOL_track_r_f(&tracking);
  Vorn::Test::Check(Kernel::SetBodyPart(q->body, q->part), "body part");
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(q->body, faces);
  q->engine->findFeatures({"HOLE_ROUND_STRAIGHT"}, faces, QivProperties(), q->found);
  q->engine->setGeomExchanger(faces.front());
  return q;
}

void BM_ExportFeatures(benchmark::State& state)
{
  std::vector<tag_t>     records;
  std::unique_ptr<Plate> plate;
  for (auto _ : state)
  {
    state.PauseTiming();
    records.clear();
    plate.reset();
    plate                              = freshPlate();
    Plate&                   p         = *plate;
    Cam::FbmObjectExchanger* exchanger = p.engine->getObjectExchanger();
    state.ResumeTiming();
    exchanger->exportFeatures(p.found, records);
    // The attributes the recogniser asks the exchanger for, then the values into them.
    std::size_t i = 0;
    for (const QivFbmFeature* f : p.found)
    {
      auto*                         record = OM::TagToTypedPointer<NCFEAT_mfgftr>(records[i++]);
      std::vector<Cam::IAttribute*> made;
      exchanger->createAttributes(f->getClass(), true, record, made);
      for (Cam::IAttribute* a : made)
        record->AddAttribute(dynamic_cast<Cam::Attribute*>(a));
      exchanger->exportFeature(f, record);
    }
  }
  if (records.size() != 500)
    state.SkipWithError("the plate's 500 holes were not exported");
  state.counters["per record"] =
      benchmark::Counter(static_cast<double>(state.iterations() * 500),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExportFeatures)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ExportFeaturesReference(benchmark::State& state)
{
  std::vector<tag_t>     records;
  std::unique_ptr<Plate> plate;
  for (auto _ : state)
  {
    state.PauseTiming();
    records.clear();
    plate.reset();
    plate    = freshPlate();
    Plate& p = *plate;
    state.ResumeTiming();
    for (const QivFbmFeature* f : p.found)
    {
      std::vector<tag_t> faces;
      for (long e : f->getGeometry())
        faces.push_back(static_cast<tag_t>(e));
      NCFEAT_mfgftr* record = NCFEAT_mfgftrFactory::object(
          p.part, UString(f->getClass()->getSimpleName()), faces, p.body, 1);
      for (const char* name : {"DEPTH", "DIAMETER", "TIP_ANGLE"})
      {
        Cam::Attribute* a =
            Cam::AttributeOverrideFactory::CreateAttribute(record, name, Cam::IValue::VT_DOUBLE);
        record->AddAttribute(a);
        const auto* v = dynamic_cast<const QivDouble*>(f->getMemberValue(name));
        Cam::SetDoubleAttributeValue(a, v ? v->getValue() : 0.0);
      }
      for (const char* name : {"COMMENT", "NAME"})
        record->AddAttribute(
            Cam::AttributeOverrideFactory::CreateAttribute(record, name, Cam::IValue::VT_USTRING));
      if (const auto* wall =
              dynamic_cast<const QivObjListValue*>(f->getMemberValue("FACES_CYLINDER_1")))
      {
        std::vector<tag_t> role;
        for (const QivObject* item : wall->items())
          role.push_back(static_cast<tag_t>(static_cast<const QivRefGeometry*>(item)->getEntity()));
        record->AddRole(UString("FACES_CYLINDER_1"), role);
      }
      const QivCSys* frame = f->getPosition();
      const QivXYZ   o = frame->getOrigin(), x = frame->getXDirection(), y = frame->getYDirection();
      const tag_t    xform =
          XFORM_create_doubles(record->Tag(), 0, Math::Point3(o.x, o.y, o.z),
                               Math::Vector3(x.x, x.y, x.z), Math::Vector3(-y.x, -y.y, -y.z), 1.0);
      record->SetCsystem(static_cast<unsigned>(CSYSTEM_xform_create(record->Tag(), 2, xform)));
      record->SetRecognitionSettings(UString::FromUtf8(f->getRecognitionSettings().print()));
      records.push_back(record->Tag());
    }
  }
  if (records.size() != 500)
    state.SkipWithError("the plate's 500 holes were not made");
  state.counters["per record"] =
      benchmark::Counter(static_cast<double>(state.iterations() * 500),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExportFeaturesReference)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace
