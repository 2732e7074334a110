// Engine features found on kernel bodies become recognised feature records: attributes the
// record carries get the engine's values, roles keep the record's own faces, frames cross with
// the engine's Z against the record's, and all of it survives save and reload.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"

#include "cam/CamSession.h"
#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_SubFeature.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "part/Attribute.h"
#include "part/Csystem.h"
#include "part/FeatureRole.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "support/FeatureBodies.h"
#include "support/KernelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace Vorn;
using Vorn::Test::FeatureBodyBuilder;
using Vorn::Test::RoundSpec;

namespace
{
const std::string kBundled = std::string(MF_TEST_DATA_DIR) + "/../../data/fbm";

// The host's geometry exchanger stands for one body; engine entity numbers are host tags.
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

class FeatureExportTest : public ::testing::Test
{
protected:
  void SetUp() override { start(); }
  // A fresh session with the bundled knowledge and its engine.
  void start()
  {
    RegisterNCFEATSchema();
    Cam::RegisterSubFeatureSchema();
    Cam::RegisterAttributeClasses();
    Mfg::Core::FbmGeomExchanger::SetFactory(
        [](Mfg::Core::FbmEngine*, tag_t entity) -> std::unique_ptr<Mfg::Core::FbmGeomExchanger>
        {
          const tag_t b =
              VK_face_ask_body_sm(entity) != NULL_TAG ? VK_face_ask_body_sm(entity) : entity;
          return std::make_unique<BodyExchanger>(b);
        });
    OM::ResetSessionForTesting();
    CAM_session_end();
    CAM_session_start()->AskMachiningKnowledge()->SetSourceFilePath(
        UString(kBundled + "/machining_knowledge.xml"));
    engine = Cam::FbmEngine::create();
    engine->loadKnowledge(false);
    exchanger = engine->getObjectExchanger();
  }
  void TearDown() override
  {
    engine.reset();
    Mfg::Core::FbmGeomExchanger::SetFactory({});
    CAM_session_end();
    OM::ResetSessionForTesting();
  }

  // Finds the round features of the builder's body in a new millimetre part.
  QivObjList<QivFbmFeature*> find(FeatureBodyBuilder& builder)
  {
    part = PART_create_part("export_mm", PART_millimetres);
    Vorn::Test::Check(Kernel::SetBodyPart(builder.Body(), part), "body part");
    body = builder.Body();
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(body, faces);
    QivObjList<QivFbmFeature*> found;
    engine->findFeatures({"HOLE_ROUND_STRAIGHT"}, faces, QivProperties(), found);
    engine->setGeomExchanger(faces.front());
    return found;
  }

  // Records of the engine features, given their attributes as the recogniser does.
  std::vector<tag_t> exportWithAttributes(const QivObjList<QivFbmFeature*>& found)
  {
    std::vector<tag_t> tags;
    exchanger->exportFeatures(found, tags);
    std::size_t i = 0;
    for (const QivFbmFeature* f : found)
    {
      auto*                         record = OM::TagToTypedPointer<NCFEAT_mfgftr>(tags.at(i++));
      std::vector<Cam::IAttribute*> attributes;
      exchanger->createAttributes(f->getClass(), true, record, attributes);
      exchanger->exportFeature(f, record);
    }
    return tags;
  }

  std::vector<NCFEAT_mfgftr*> saveAndReload()
  {
    const std::string path = ::testing::TempDir() + "cam_fbm_feature_export.prt";
    PartFile::Save(part, path);
    engine.reset();
    OM::ResetSessionForTesting();
    part = PartFile::Load(path);
    std::vector<NCFEAT_mfgftr*> records;
    for (tag_t t : PART_cycle_objects(part, NCFEAT_mfgftr::ThisClassId))
      records.push_back(OM::TagToTypedPointer<NCFEAT_mfgftr>(t));
    return records;
  }

  static double number(const Cam::IFeature* f, const char* name)
  {
    Cam::IAttribute* a = f->GetAttributeByName(UString(name));
    double           v = NAN;
    return a != nullptr && Cam::GetAttributeValue(a, v) ? v : NAN;
  }

  std::unique_ptr<Cam::FbmEngine> engine;
  Cam::FbmObjectExchanger*        exchanger = nullptr;
  tag_t                           part = NULL_TAG, body = NULL_TAG;
};

RoundSpec blindHole(double x, double diameter, double depth, RoundSpec::End end)
{
  RoundSpec s;
  s.at    = {x, 10, 40};
  s.steps = {{diameter, depth}};
  s.end   = end;
  return s;
}
} // namespace

TEST_F(FeatureExportTest, FoundHolesBecomeRecognisedRecordsThatKeepTheirValuesThroughReload)
{
  struct Case
  {
    const char* what;
    RoundSpec   spec;
    double      diameter, depth;
  };
  // The bundled knowledge classifies single blind bores; through and stepped holes have no class
  // there.
  const Case cases[] = {
      {"flat d8 depth 20", blindHole(20, 8, 20, RoundSpec::flat), 8, 20},
      {"drilled d10 depth 15", blindHole(-15, 10, 15, RoundSpec::point), 10, 15},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    OM::ResetSessionForTesting();
    FeatureBodyBuilder builder(0.001);
    builder.Block();
    builder.Add(c.spec);
    const auto found = find(builder);
    ASSERT_EQ(found.size(), 1u);
    const QivFbmFeature* f       = found.get(1);
    const std::string    type    = f->getClass()->getSimpleName();
    const auto           tags    = exportWithAttributes(found);
    auto*                created = OM::TagToTypedPointer<NCFEAT_mfgftr>(tags.at(0));
    // Making the attributes again makes nothing twice; "VARIANT" is never one of them.
    std::vector<Cam::IAttribute*> before, again;
    created->GetAttributes(before);
    exchanger->createAttributes(f->getClass(), true, created, again);
    std::vector<Cam::IAttribute*> after;
    created->GetAttributes(after);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(created->GetAttributeByName(UString("VARIANT")), nullptr);
    const std::string settings = created->GetRecognitionSettings().utf8();
    const QivXYZ      origin   = f->getPosition()->getOrigin();
    const QivXYZ      z        = f->getPosition()->getZDirection();
    const QivXYZ      x        = f->getPosition()->getXDirection();

    const auto records = saveAndReload();
    ASSERT_EQ(records.size(), 1u);
    NCFEAT_mfgftr* r = records[0];
    EXPECT_EQ(r->GetType().utf8(), type);
    EXPECT_EQ(r->AskSearchMethod(), 1);
    EXPECT_NEAR(number(r, "DIAMETER"), c.diameter, 1e-6);
    EXPECT_NEAR(number(r, "DEPTH"), c.depth, 1e-6);
    EXPECT_EQ(r->GetRecognitionSettings().utf8(), settings);
    // Roles hold only faces of the record.
    std::vector<Cam::FeatureRole*> roles;
    r->GetRoles(roles);
    EXPECT_FALSE(roles.empty());
    for (const Cam::FeatureRole* role : roles)
    {
      std::vector<tag_t> entities;
      role->GetEntities(entities);
      for (tag_t e : entities)
        EXPECT_TRUE(r->Contains(e)) << role->GetName().utf8();
    }
    // The frame reads back as the engine gave it.
    Math::Point3  o;
    Math::Vector3 rx, rz;
    ASSERT_TRUE(Cam::FbmObjectExchanger::_getZqFeaturePosition(r, o, rx, rz, true));
    EXPECT_NEAR(o[0], origin.x, 1e-9);
    EXPECT_NEAR(o[1], origin.y, 1e-9);
    EXPECT_NEAR(o[2], origin.z, 1e-9);
    EXPECT_NEAR(rx[0], x.x, 1e-9);
    EXPECT_NEAR(rx[2], x.z, 1e-9);
    EXPECT_NEAR(rz[2], z.z, 1e-9);
    // The record's own Z axis points against the engine's.
    double matrix[9];
    r->GetCoordinateSystem()->GetMatrix(matrix);
    EXPECT_NEAR(matrix[8], -z.z, 1e-9);
    start();
  }
}
