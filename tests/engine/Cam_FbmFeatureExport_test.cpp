// Engine features found on kernel bodies become recognised feature records: attributes the
// record carries get the engine's values, roles keep the record's own faces, frames cross with
// the engine's Z against the record's, and all of it survives save and reload.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_LightWeightFtrRecognizer.h"

#include "cam/CamSession.h"
#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "fbm/QivValues.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_SubFeature.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "kernel/GeometryFactory.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "ncfeat/NCFEAT_mapped.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "part/AttributeFactory.h"
#include "part/Csystem.h"
#include "part/FeatureRole.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "support/FeatureBodies.h"
#include "support/KernelFixtures.h"
#include "support/ModelFixtures.h"
#include "sys/Assert.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    wireRecogniser();
  }

  // New records get their attributes from the recogniser, which asks the exchanger to make those
  // of the engine class of the record's type.
  void wireRecogniser()
  {
    recogniser = std::make_unique<CamTest::FakeFeatureRecognizer>();
    recogniser->types.clear();
    made.clear();
    for (const char* type : {"HOLE_ROUND_STRAIGHT", "DRILL_HOLE", "STEP1HOLE", "STEP2HOLE"})
    {
      const QivClass* cls = engine->getObjectModel()->getFeatureType(UString(type));
      std::vector<CamTest::FakeFeatureRecognizer::Member> members;
      for (const auto& [name, member] : cls->getMembers(true))
        members.push_back({name == "Comment" || name == "Name"
                               ? std::string(name == "Comment" ? "COMMENT" : "NAME")
                               : name});
      recogniser->DefineType(type, "", members);
    }
    recogniser->makeAttribute =
        [this](OM::TaggedObject*                             root,
               const CamTest::FakeFeatureRecognizer::Member& member) -> Cam::IAttribute*
    {
      auto*                          typed = dynamic_cast<Cam::ITypedObject*>(root);
      std::vector<Cam::IAttribute*>& list  = made[root];
      if (list.empty())
        exchanger->createAttributes(
            engine->getObjectModel()->getFeatureType(typed->GetObjectType()), true, root, list);
      for (Cam::IAttribute* a : list)
        if (a->GetName().utf8() == member.name)
          return a;
      return nullptr;
    };
    recogniser->Install();
  }
  void TearDown() override
  {
    recogniser.reset();
    engine.reset();
    Mfg::Core::FbmGeomExchanger::SetFactory({});
    CAM_session_end();
    OM::ResetSessionForTesting();
  }

  // Finds the round features of the builder's body in a new millimetre part.
  QivObjList<QivFbmFeature*> find(FeatureBodyBuilder& builder)
  {
    part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    Vorn::Test::Check(Kernel::SetBodyPart(builder.Body(), part), "body part");
    body = builder.Body();
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(body, faces);
    QivObjList<QivFbmFeature*> found;
    engine->findFeatures({"HOLE_ROUND_STRAIGHT"}, faces, QivProperties(), found);
    engine->setGeomExchanger(faces.front());
    return found;
  }

  std::vector<tag_t> exportWithAttributes(const QivObjList<QivFbmFeature*>& found)
  {
    std::vector<tag_t> tags;
    exchanger->exportFeatures(found, tags);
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

  std::unique_ptr<CamTest::FakeFeatureRecognizer>            recogniser;
  std::map<OM::TaggedObject*, std::vector<Cam::IAttribute*>> made;
  std::unique_ptr<Cam::FbmEngine>                            engine;
  Cam::FbmObjectExchanger*                                   exchanger = nullptr;
  tag_t                                                      part = NULL_TAG, body = NULL_TAG;
};

// Every role of the record has entities, all of them the record's own.
void expectRolesOnFacesOf(const NCFEAT_mfgftr* record)
{
  std::vector<Cam::FeatureRole*> roles;
  record->GetRoles(roles);
  EXPECT_FALSE(roles.empty());
  for (const Cam::FeatureRole* role : roles)
  {
    std::vector<tag_t> entities;
    role->GetEntities(entities);
    EXPECT_FALSE(entities.empty()) << role->GetName().utf8();
    for (const tag_t e : entities)
      EXPECT_TRUE(record->Contains(e)) << role->GetName().utf8();
  }
}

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
    RoundSpec   hole;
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
    builder.Add(c.hole);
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
    EXPECT_TRUE(again.empty());
    EXPECT_NE(created->GetAttributeByName(UString("TIP_ANGLE")), nullptr);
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

// On the second occurrence of a component, a frame is written in the component's coordinates and
// read back in the assembly's: origin, X and Z come back, the record's Z against the engine's.
TEST_F(FeatureExportTest, FramesOnAnOccurrenceAreKeptInTheComponentAndReadInTheAssembly)
{
  const Vorn::Test::TwoOccurrences two = Vorn::Test::MakeTwoOccurrences(false, 200.0);
  struct Case
  {
    int    occurrence;
    double shift; // assembly x of the component's origin
  };
  for (const Case& c : {Case{0, 0.0}, Case{1, 200.0}})
  {
    SCOPED_TRACE(c.occurrence);
    const tag_t placed = OCC_find_occurrence(two.occurrences[c.occurrence], two.body.body);
    ASSERT_NE(placed, NULL_TAG);
    NCFEAT_mfgftr* record = NCFEAT_mfgftrFactory::object(
        two.assembly, UString("DRILL_HOLE"), {}, placed, static_cast<NCFEAT::SearchMethod>(1));
    ASSERT_NE(record, nullptr);
    const Math::Point3  origin(c.shift + 5.0, 3.0, 40.0);
    const Math::Vector3 x(0.0, 1.0, 0.0), z(0.0, 0.0, -1.0);
    ASSERT_TRUE(Cam::FbmObjectExchanger::_setZqFeaturePosition(record, origin, x, z, true));
    // Kept in the component: the origin less the placement, Z against the engine's.
    ASSERT_NE(record->GetCoordinateSystem(), nullptr);
    const Math::Point3 kept = record->GetCoordinateSystem()->GetOrigin();
    EXPECT_NEAR(kept[0], 5.0, 1e-9);
    EXPECT_NEAR(kept[1], 3.0, 1e-9);
    EXPECT_NEAR(kept[2], 40.0, 1e-9);
    double matrix[9];
    record->GetCoordinateSystem()->GetMatrix(matrix);
    EXPECT_NEAR(matrix[8], 1.0, 1e-9);
    Math::Point3  o;
    Math::Vector3 rx, rz;
    ASSERT_TRUE(Cam::FbmObjectExchanger::_getZqFeaturePosition(record, o, rx, rz, true));
    for (int i = 0; i < 3; ++i)
    {
      EXPECT_NEAR(o[i], origin[i], 1e-9);
      EXPECT_NEAR(rx[i], x[i], 1e-9);
      EXPECT_NEAR(rz[i], z[i], 1e-9);
    }
  }
}

// A record goes back into the engine as one feature per setup (a new one each time without a
// setup), with its values, frame (engine Z against the record's) and faces; the frame comes from
// the record's coordinate system, never from an attribute named like the frame member.
TEST_F(FeatureExportTest, RecordsImportOncePerSetupWithValuesFrameAndFaces)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  builder.Add(blindHole(20, 8, 20, RoundSpec::flat));
  const auto found = find(builder);
  ASSERT_EQ(found.size(), 1u);
  const QivFbmFeature* f      = found.get(1);
  const tag_t          tag    = exportWithAttributes(found).at(0);
  auto*                record = OM::TagToTypedPointer<NCFEAT_mfgftr>(tag);
  // An attribute of the frame member's name is not the frame.
  Cam::Attribute* decoy =
      Cam::AttributeOverrideFactory::CreateAttribute(record, "POSITION", Cam::IValue::VT_USTRING);
  record->AddAttribute(decoy);

  auto check = [&](const QivFbmFeature* g)
  {
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getClass(), f->getClass());
    EXPECT_EQ(g->getExtTag(), static_cast<long>(tag));
    const auto* d = dynamic_cast<const QivDouble*>(g->getMemberValue("DIAMETER"));
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->getValue(), 8.0, 1e-9);
    ASSERT_NE(g->getPosition(), nullptr);
    const QivXYZ o = g->getPosition()->getOrigin(), z = g->getPosition()->getZDirection();
    EXPECT_NEAR(o.x, f->getPosition()->getOrigin().x, 1e-9);
    EXPECT_NEAR(o.z, f->getPosition()->getOrigin().z, 1e-9);
    EXPECT_NEAR(z.z, f->getPosition()->getZDirection().z, 1e-9);
    ASSERT_NE(g->getWorldPosition(), nullptr);
    std::vector<long> a, b;
    for (long e : g->getGeometry())
      a.push_back(e);
    for (long e : f->getGeometry())
      b.push_back(e);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    const auto* wall = dynamic_cast<const QivObjListValue*>(g->getMemberValue("FACES_CYLINDER_1"));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->items().size(), 1u);
  };

  // Without a setup: a new engine feature each time.
  QivFbmFeature* first  = exchanger->importFeature(record);
  QivFbmFeature* second = exchanger->importFeature(record);
  check(first);
  EXPECT_NE(first, second);
  first->purge();
  second->purge();

  // Under a setup: the one made first.
  QivLinked setup(engine->getObjectModel()->getClass("Fbm.Setup")->createObject());
  exchanger->setCurrentSetup(static_cast<QivFbmSetup*>(setup.get()));
  QivObjList<QivFbmFeature*> out;
  exchanger->importFeatures({tag, tag}, out);
  ASSERT_EQ(out.size(), 2u);
  check(out.get(1));
  EXPECT_EQ(out.get(1), out.get(2));
  EXPECT_EQ(static_cast<QivFbmSetup*>(setup.get())->getFeatures().size(), 1u);
  out.get(1)->setSetup(nullptr);
  out.get(1)->purge();
  exchanger->setCurrentSetup(nullptr);
}

// A record of a type the knowledge lacks: null and one error naming the kind of class; with base
// types for stubs, a feature of the engine's base feature class and no error.
TEST_F(FeatureExportTest, ATypeTheKnowledgeLacksIsNullOrABaseTypeStub)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  builder.Add(blindHole(20, 8, 20, RoundSpec::flat));
  find(builder);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);
  NCFEAT_mfgftr* record =
      NCFEAT_mfgftrFactory::object(part, UString("NO_SUCH_TYPE"), faces, body, 1);

  auto errors = []
  {
    const std::string text = System::Log::SystemLogText();
    std::size_t       n    = 0;
    for (std::size_t at = text.find("Feature Type"); at != std::string::npos;
         at             = text.find("Feature Type", at + 1))
      ++n;
    return n;
  };
  System::Log::ClearAll();
  EXPECT_EQ(exchanger->importFeature(record), nullptr);
  EXPECT_EQ(errors(), 1u) << System::Log::SystemLogText();

  System::Log::ClearAll();
  exchanger->getSettings().set(4, true);
  QivFbmFeature* stub = exchanger->importFeature(record);
  ASSERT_NE(stub, nullptr);
  EXPECT_EQ(stub->getClass()->getName(), "Fbm.Feature");
  EXPECT_EQ(errors(), 0u);
  stub->purge();
}

// The engine's find on faces makes one record per hole with the modelled values; a refind that
// finds the record as it is writes nothing, one that finds it changed writes the found values
// back when asked; records without faces are not searched; only records out of date are searched
// again, and the refinding setting is gone afterwards, also when a search raises.
TEST_F(FeatureExportTest, FindMakesRecordsAndRefindKeepsOrRestoresThem)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  builder.Add(blindHole(20, 8, 20, RoundSpec::flat));
  builder.Add(blindHole(-15, 10, 15, RoundSpec::point));
  part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
  Vorn::Test::Check(Kernel::SetBodyPart(builder.Body(), part), "body part");
  body = builder.Body();
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);

  std::vector<tag_t> tags;
  engine->findFeatures({UString("HOLE_ROUND_STRAIGHT")}, faces, QivProperties(), tags);
  ASSERT_EQ(tags.size(), 2u);
  std::map<double, NCFEAT_mfgftr*> byDiameter;
  for (tag_t t : tags)
  {
    auto* r                           = OM::TagToTypedPointer<NCFEAT_mfgftr>(t);
    byDiameter[number(r, "DIAMETER")] = r;
  }
  ASSERT_EQ(byDiameter.size(), 2u);
  EXPECT_NEAR(byDiameter.begin()->first, 8.0, 1e-6);
  EXPECT_NEAR(number(byDiameter.begin()->second, "DEPTH"), 20.0, 1e-6);
  EXPECT_NEAR(byDiameter.rbegin()->first, 10.0, 1e-6);
  EXPECT_NEAR(number(byDiameter.rbegin()->second, "DEPTH"), 15.0, 1e-6);
  NCFEAT_mfgftr* hole  = byDiameter.begin()->second;
  NCFEAT_mfgftr* other = byDiameter.rbegin()->second;

  QivProperties both;
  both.set(1, true);
  both.set(2, true);
  // Unchanged: found, nothing written.
  hole->SetRecognitionSettings(UString("kept"));
  EXPECT_TRUE(engine->refindFeature(hole, both));
  EXPECT_EQ(std::string(hole->GetRecognitionSettings().utf8()), "kept");

  auto setDiameter = [](NCFEAT_mfgftr* r, double d)
  { Cam::SetDoubleAttributeValue(r->GetAttributeByName(UString("DIAMETER")), d); };
  // Changed: found; the values go back only with property 2.
  setDiameter(hole, 9.0);
  QivProperties onlyRoles;
  onlyRoles.set(1, true);
  EXPECT_TRUE(engine->refindFeature(hole, onlyRoles));
  EXPECT_NEAR(number(hole, "DIAMETER"), 9.0, 1e-9);
  EXPECT_TRUE(engine->refindFeature(hole, both));
  EXPECT_NEAR(number(hole, "DIAMETER"), 8.0, 1e-6);
  EXPECT_NE(std::string(hole->GetRecognitionSettings().utf8()), "kept");

  // No faces: not found, no search.
  NCFEAT_mfgftr* bare =
      NCFEAT_mfgftrFactory::object(part, UString("HOLE_ROUND_STRAIGHT"), {}, NULL_TAG, 1);
  EXPECT_FALSE(engine->refindFeature(bare, both));

  // Only records out of date are searched again.
  setDiameter(hole, 9.0);
  setDiameter(other, 11.0);
  hole->SetStatus(NCFEAT::kChangedOutOfDate);
  other->SetStatus(NCFEAT::kUpToDate);
  engine->refindFeatures({hole->Tag(), other->Tag()}, both);
  EXPECT_NEAR(number(hole, "DIAMETER"), 8.0, 1e-6);
  EXPECT_NEAR(number(other, "DIAMETER"), 11.0, 1e-9);
  EXPECT_FALSE(engine->getSettings().has(5));

  // A record on the faces of two bodies makes the search raise: the setting is gone all the same.
  FeatureBodyBuilder second(0.001);
  second.Block();
  Vorn::Test::Check(Kernel::SetBodyPart(second.Body(), part), "second body");
  std::vector<tag_t> secondFaces;
  VK_body_ask_faces_sm(second.Body(), secondFaces);
  NCFEAT_mfgftr* split = NCFEAT_mfgftrFactory::object(
      part, UString("HOLE_ROUND_STRAIGHT"), {faces.front(), secondFaces.front()}, body, 1);
  split->SetStatus(NCFEAT::kChangedOutOfDate);
  EXPECT_ANY_THROW(engine->refindFeatures({split->Tag()}, both));
  EXPECT_FALSE(engine->getSettings().has(5));
}

// A record found on a modelled hole follows the hole through the history's replay: once the
// hole's record is resized and the part updated, the record holds the rebuilt faces and a refind
// writes the new size into that same record. Loaded from a file the part is rebuilt whole on its
// first update, with new faces and a new body, and the record follows all the same.
TEST_F(FeatureExportTest, RefindAfterTheModelledHoleIsResizedTakesTheNewSizeIntoTheSameRecord)
{
  const std::string path = ::testing::TempDir() + "cam_fbm_refind_resized.prt";
  for (const bool reloadFirst : {false, true})
  {
    SCOPED_TRACE(reloadFirst ? "saved and loaded before the resize" : "in the session");
    const Vorn::Test::ModelFixture m = Vorn::Test::MakeBlindDrilledPart("refind_resized");
    part                             = m.part;
    Part::Context::SetWorkPart(part);
    body = FREC_ask_body_of_frec(m.base);
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(body, faces);
    std::vector<tag_t> tags;
    engine->findFeatures({UString("HOLE_ROUND_STRAIGHT")}, faces, QivProperties(), tags);
    ASSERT_EQ(tags.size(), 1u);
    auto* record = OM::TagToTypedPointer<NCFEAT_mfgftr>(tags.front());
    EXPECT_NEAR(number(record, "DIAMETER"), 10.0, 1e-6);
    EXPECT_NEAR(number(record, "DEPTH"), 25.0, 1e-6);
    tag_t hole = m.features.front();
    if (reloadFirst)
    {
      const int holeStamp = FREC_ask_frec(hole)->m_timestamp;
      PartFile::Save(part, path);
      start();
      part = PartFile::Load(path);
      Part::Context::SetWorkPart(part);
      const auto loaded = PART_cycle_objects(part, NCFEAT_mfgftr::ThisClassId);
      ASSERT_EQ(loaded.size(), 1u);
      record = OM::TagToTypedPointer<NCFEAT_mfgftr>(loaded.front());
      hole   = FREC_ask_frec_of_timestamp(part, holeStamp);
      ASSERT_NE(hole, NULL_TAG);
    }
    const std::size_t linked = static_cast<std::size_t>(record->GetLinkCount());
    ASSERT_GT(linked, 0u);

    FREC_ask_parms_of_frec(hole)->SetValue(HOLE_PARMS::kDiameter, 12.0);
    Vorn::Test::UpdateOrThrow(part);
    UPDATE_do_update();

    // The record holds the rebuilt hole's live faces on the part's body as it is now.
    std::vector<tag_t> held;
    record->GetFaces(held);
    EXPECT_EQ(held.size(), linked);
    const tag_t now = MODL_ask_history_bodies(part).at(0);
    for (const tag_t face : held)
      EXPECT_EQ(VK_face_ask_body_sm(face), now);
    EXPECT_EQ(record->ask_feature_body_tag(), now);
    EXPECT_NE(record->GetStatus(), NCFEAT::kNotValid);
    expectRolesOnFacesOf(record);

    QivProperties both;
    both.set(1, true);
    both.set(2, true);
    EXPECT_TRUE(engine->refindFeature(record, both));
    EXPECT_NEAR(number(record, "DIAMETER"), 12.0, 1e-6);
    EXPECT_NEAR(number(record, "DEPTH"), 25.0, 1e-6);
    EXPECT_EQ(PART_cycle_objects(part, NCFEAT_mfgftr::ThisClassId).size(), 1u);
    expectRolesOnFacesOf(record);

    // The new size is the record's own from now on: it is kept through a save and reload.
    const auto records = saveAndReload();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NEAR(number(records[0], "DIAMETER"), 12.0, 1e-6);
    std::vector<tag_t> reloadedFaces;
    records[0]->GetFaces(reloadedFaces);
    EXPECT_EQ(reloadedFaces.size(), linked);
    start();
  }
}

// A record that holds only one half of a split wall is searched on the whole wall and found
// again; with a dead face alone it is not found and stays as it was.
TEST_F(FeatureExportTest, RefindWidensTheRecordsFacesToTheirWholeSurfaces)
{
  part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
  body = Vorn::Test::MakeTwoTouchingCylinders(0.001).body;
  Vorn::Test::Check(Kernel::SetBodyPart(body, part), "body part");
  std::vector<tag_t> faces, halves;
  VK_body_ask_faces_sm(body, faces);
  for (tag_t f : faces)
    if (VK_face_ask_type(f) == QB_CLASS_cyl)
      halves.push_back(f);
  ASSERT_EQ(halves.size(), 2u);
  std::vector<tag_t> tags;
  engine->findFeatures({UString("STEP1HOLE")}, faces, QivProperties(), tags);
  ASSERT_EQ(tags.size(), 1u);
  auto*         found = OM::TagToTypedPointer<NCFEAT_mfgftr>(tags.front());
  const UString type  = found->GetType();

  NCFEAT_mfgftr* half = NCFEAT_mfgftrFactory::object(part, type, {halves[1]}, body, 1);
  QivProperties  both;
  both.set(1, true);
  both.set(2, true);
  EXPECT_TRUE(engine->refindFeature(half, both)) << type.utf8();

  NCFEAT_mfgftr* gone =
      NCFEAT_mfgftrFactory::object(part, type, {static_cast<tag_t>(0x7ffffff0)}, body, 1);
  EXPECT_FALSE(engine->refindFeature(gone, both));
}

// Hole segments of the engine become "ZQHOLE" sub-features of the record, which then holds
// exactly them; the record kind is the recognised record again afterwards.
// A record with neither a frame nor directions reads no frame and leaves the outputs as they were.
TEST_F(FeatureExportTest, SubFeaturesOfHoleSegmentsAndRecordsWithoutAFrame)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  builder.Add(blindHole(20, 8, 20, RoundSpec::flat));
  const auto found = find(builder);
  ASSERT_EQ(found.size(), 1u);
  auto* record = OM::TagToTypedPointer<NCFEAT_mfgftr>(exportWithAttributes(found).at(0));
  ASSERT_NE(record->GetCoordinateSystem(), nullptr);

  const QivClass*            zqhole = engine->getObjectModel()->getFeatureType(UString("ZQHOLE"));
  QivObjList<QivFbmFeature*> segments;
  for (int i = 0; i < 2; ++i)
    segments.append(static_cast<QivFbmFeature*>(zqhole->createObject()));
  std::vector<tag_t> subs;
  exchanger->exportSubFeatures(record, segments, subs);
  ASSERT_EQ(subs.size(), 2u);
  for (tag_t t : subs)
  {
    auto* sub = dynamic_cast<Cam::SubFeature*>(OM_ask_object_of_tag(t));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(std::string(sub->GetType().utf8()), "ZQHOLE");
  }
  std::vector<Cam::IFeature*> held;
  record->GetSubFeatures(held);
  EXPECT_EQ(held.size(), 2u);
  EXPECT_EQ(exchanger->getFeatureRecordKind(), Cam::FbmObjectExchanger::RecognisedRecord);

  // A record of no faces has no frame and no directions.
  NCFEAT_mfgftr* bare =
      NCFEAT_mfgftrFactory::object(part, UString("HOLE_ROUND_STRAIGHT"), {}, NULL_TAG, 1);
  Math::Point3  o(1, 2, 3);
  Math::Vector3 x(4, 5, 6), z(7, 8, 9);
  EXPECT_FALSE(Cam::FbmObjectExchanger::_getZqFeaturePosition(bare, o, x, z, true));
  EXPECT_EQ(o[0], 1.0);
  EXPECT_EQ(x[1], 5.0);
  EXPECT_EQ(z[2], 9.0);
}

// The bundled mapping drills round holes up to 12 mm: the 8 mm hole's record is replaced by a
// mapped record on its faces and body that keeps its values through save and reload; the 14 mm
// one is no mapping's input and comes back as it was, after the new records.
TEST_F(FeatureExportTest, MappingReplacesTheRecordsItConsumesByMappedRecords)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  builder.Add(blindHole(20, 8, 20, RoundSpec::flat));
  builder.Add(blindHole(-15, 14, 15, RoundSpec::flat));
  part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
  Vorn::Test::Check(Kernel::SetBodyPart(builder.Body(), part), "body part");
  body = builder.Body();
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);

  // Found records, the small one first.
  auto records = [&]
  {
    std::vector<tag_t> tags;
    engine->findFeatures({UString("HOLE_ROUND_STRAIGHT")}, faces, QivProperties(), tags);
    EXPECT_EQ(tags.size(), 2u);
    std::sort(tags.begin(), tags.end(),
              [](tag_t a, tag_t b)
              {
                return number(OM::TagToTypedPointer<NCFEAT_mfgftr>(a), "DIAMETER") <
                       number(OM::TagToTypedPointer<NCFEAT_mfgftr>(b), "DIAMETER");
              });
    return tags;
  };
  const std::vector<tag_t> tags  = records();
  auto*                    small = OM::TagToTypedPointer<NCFEAT_mfgftr>(tags.at(0));
  std::vector<tag_t>       smallFaces;
  small->GetGeometry(smallFaces);

  std::vector<tag_t> out;
  engine->mapFeatures(tags, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], tags[1]);
  EXPECT_EQ(OM_ask_object_of_tag(tags[0]), nullptr);
  auto* mapped = dynamic_cast<NCFEAT_mapped*>(OM_ask_object_of_tag(out[0]));
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->GetType().utf8(), std::string("DRILL_HOLE"));
  EXPECT_EQ(mapped->GetSourceName().utf8(), std::string("Recognized"));
  EXPECT_EQ(mapped->AskSearchMethod(), 1);
  ASSERT_TRUE(mapped->GetPartBody());
  EXPECT_EQ(mapped->GetPartBody()->GetTag(), body);
  std::vector<tag_t> mappedFaces;
  mapped->GetGeometry(mappedFaces);
  EXPECT_EQ(mappedFaces, smallFaces);
  EXPECT_NEAR(number(mapped, "DIAMETER"), 8.0, 1e-6);
  ASSERT_NE(mapped->GetCoordinateSystem(), nullptr);

  const std::string path = ::testing::TempDir() + "cam_fbm_feature_map.prt";
  PartFile::Save(part, path);
  engine.reset();
  OM::ResetSessionForTesting();
  part            = PartFile::Load(path);
  const auto kept = PART_cycle_objects(part, NCFEAT_mapped::ThisClassId);
  ASSERT_EQ(kept.size(), 1u);
  auto* reloaded = OM::TagToTypedPointer<NCFEAT_mapped>(kept[0]);
  EXPECT_NEAR(number(reloaded, "DIAMETER"), 8.0, 1e-6);
  EXPECT_EQ(reloaded->GetType().utf8(), std::string("DRILL_HOLE"));
}

// Two mappings of one record each make a mapped record of its faces and delete it once; an
// input without a body to map onto is no mapping's and stays.
TEST_F(FeatureExportTest, TwoMappingsOfOneRecordAndAnInputWithoutABody)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  builder.Add(blindHole(20, 8, 20, RoundSpec::flat));
  const auto found = find(builder);
  ASSERT_EQ(found.size(), 1u);
  const std::vector<tag_t> tags = exportWithAttributes(found);
  ASSERT_EQ(tags.size(), 1u);
  std::vector<tag_t> sourceFaces;
  OM::TagToTypedPointer<NCFEAT_mfgftr>(tags[0])->GetGeometry(sourceFaces);

  QivObjList<QivFbmFeature*> imported;
  exchanger->importFeatures(tags, imported);
  QivObjList<QivFbmOperation*> operations;
  engine->mapFeatures(imported, operations);
  engine->mapFeatures(imported, operations);
  ASSERT_EQ(operations.size(), 2u);
  std::vector<tag_t> out;
  exchanger->exportMappedFeatures(operations, tags, out);
  for (QivFbmFeature* f : imported)
    f->purge();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(OM_ask_object_of_tag(tags[0]), nullptr);
  for (tag_t t : out)
  {
    auto* mapped = dynamic_cast<NCFEAT_mapped*>(OM_ask_object_of_tag(t));
    ASSERT_NE(mapped, nullptr);
    std::vector<tag_t> faces;
    mapped->GetGeometry(faces);
    EXPECT_EQ(faces, sourceFaces);
  }

  // A record of no faces and no body: no mapped record, nothing deleted, the input comes back.
  NCFEAT_mfgftr* bare =
      NCFEAT_mfgftrFactory::object(part, UString("HOLE_ROUND_STRAIGHT"), {}, NULL_TAG, 1);
  Cam::IAttribute* diameter = bare->GetAttributeByName(UString("DIAMETER"));
  ASSERT_NE(diameter, nullptr);
  Cam::SetDoubleAttributeValue(diameter, 8.0);
  std::vector<tag_t> kept;
  const int          level = MACH__checking_level;
  MACH__checking_level     = 1;
  System::Assert::ClearReports();
  engine->mapFeatures({bare->Tag()}, kept);
  MACH__checking_level = level;
  const auto reports   = System::Assert::Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].text.find("zqBody != NULL_TAG"), std::string::npos) << reports[0].text;
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0], bare->Tag());
  EXPECT_EQ(OM_ask_object_of_tag(bare->Tag()), bare);
  EXPECT_TRUE(PART_cycle_objects(part, NCFEAT_mapped::ThisClassId).size() == 2u);
}

namespace
{
// Stands for the CAD model's features on a body: records of 8 mm holes on the given faces (none
// given: the body's first face), each with the UDA features it is given.
class CadFeatures : public Cam::ILightWeightFtrRecognizer
{
public:
  CadFeatures(std::vector<std::vector<tag_t>> uda, std::vector<tag_t>* made,
              std::vector<tag_t> on = {})
      : m_uda(std::move(uda)), m_made(made), m_on(std::move(on))
  {
  }
  void IdentifyZqFeatures(tag_t body, std::vector<tag_t>& records) override
  {
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(body, faces);
    for (const std::vector<tag_t>& uda : m_uda)
    {
      NCFEAT_mfgftr* r = NCFEAT_mfgftrFactory::object(
          PART_ask_part_of_object(body), UString("HOLE_ROUND_STRAIGHT"),
          m_on.empty() ? std::vector<tag_t>{faces.front()} : m_on, body, 1);
      Cam::SetDoubleAttributeValue(r->GetAttributeByName(UString("DIAMETER")), 8.0);
      r->SetUdaFeatures(uda);
      records.push_back(r->Tag());
      m_made->push_back(r->Tag());
    }
  }

private:
  std::vector<std::vector<tag_t>> m_uda;
  std::vector<tag_t>*             m_made;
  std::vector<tag_t>              m_on;
};
} // namespace

// The CAD model's features come in as one engine feature per UDA feature, each carrying that UDA
// feature's tag and the record's values; the identified records do not outlive the import.
TEST_F(FeatureExportTest, CadFeaturesComeInOncePerUdaFeatureAndLeaveNoRecords)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
  Vorn::Test::Check(Kernel::SetBodyPart(builder.Body(), part), "body part");
  body = builder.Body();
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);
  ASSERT_GE(faces.size(), 4u);
  engine->setGeomExchanger(body);

  // No recogniser registered: no CAD features.
  QivObjList<QivFbmFeature*> none;
  exchanger->importCadFeatures(none);
  EXPECT_TRUE(none.empty());

  std::vector<tag_t> identified;
  Cam::SetLightWeightFtrRecognizerMaker(
      [&]
      {
        return std::make_unique<CadFeatures>(
            std::vector<std::vector<tag_t>>{{faces[1], faces[2], faces[3]}, {}}, &identified);
      });
  QivObjList<QivFbmFeature*> out;
  exchanger->importCadFeatures(out);
  Cam::SetLightWeightFtrRecognizerMaker({});
  ASSERT_EQ(out.size(), 3u);
  for (int i = 0; i < 3; ++i)
  {
    const QivFbmFeature* f = out.get(i + 1);
    EXPECT_EQ(static_cast<tag_t>(f->getExtTag()), faces[i + 1]);
    EXPECT_EQ(f->getClass()->getSimpleName(), "HOLE_ROUND_STRAIGHT");
    const auto* diameter = dynamic_cast<const QivDouble*>(f->getMemberValue("DIAMETER"));
    ASSERT_NE(diameter, nullptr);
    EXPECT_DOUBLE_EQ(diameter->getValue(), 8.0);
  }
  EXPECT_NE(out.get(1), out.get(2));
  ASSERT_EQ(identified.size(), 2u);
  for (tag_t t : identified)
    EXPECT_EQ(OM_ask_object_of_tag(t), nullptr);
}

// With search property 5 a found hole carries the CAD model's features on its faces as its UDA
// features; without it, none.
TEST_F(FeatureExportTest, FindAttachesTheModelFeaturesOnTheFoundFacesWithProperty5)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  builder.Add(blindHole(20, 8, 20, RoundSpec::flat));
  part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
  Vorn::Test::Check(Kernel::SetBodyPart(builder.Body(), part), "body part");
  body = builder.Body();
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);
  std::vector<tag_t> hole;
  {
    std::vector<tag_t> found;
    engine->findFeatures({UString("HOLE_ROUND_STRAIGHT")}, faces, QivProperties(), found);
    ASSERT_EQ(found.size(), 1u);
    OM::TagToTypedPointer<NCFEAT_mfgftr>(found[0])->GetGeometry(hole);
    ASSERT_FALSE(hole.empty());
  }
  std::vector<tag_t>       identified;
  const std::vector<tag_t> uda = {faces[0], faces[1]};
  Cam::SetLightWeightFtrRecognizerMaker(
      [&]
      {
        return std::make_unique<CadFeatures>(std::vector<std::vector<tag_t>>{uda}, &identified,
                                             std::vector<tag_t>{hole.front()});
      });
  for (const bool attach : {false, true})
  {
    SCOPED_TRACE(attach ? "property 5" : "no property 5");
    QivProperties properties;
    properties.set(5, attach);
    std::vector<tag_t>                  out;
    std::map<tag_t, std::vector<tag_t>> alternatives;
    engine->findFeatures({UString("HOLE_ROUND_STRAIGHT")}, faces, properties, out, alternatives);
    ASSERT_EQ(out.size(), 1u);
    std::vector<tag_t> held;
    OM::TagToTypedPointer<NCFEAT_mfgftr>(out[0])->GetUdaFeatures(held);
    EXPECT_EQ(held, attach ? uda : std::vector<tag_t>{});
  }
  Cam::SetLightWeightFtrRecognizerMaker({});
  EXPECT_FALSE(identified.empty());
  for (tag_t t : identified)
    EXPECT_EQ(OM_ask_object_of_tag(t), nullptr);
}

// Through and stepped holes come out of the engine as records of the step classes, with the
// modelled values; the other reading of a through hole (from the far side) becomes a record of
// its own, filed under the hole and not in the output.
TEST_F(FeatureExportTest, ThroughAndCounterboredHolesWithTheirOtherReadings)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  RoundSpec through;
  through.at    = {20, 10, 40};
  through.steps = {{10, 50}};
  builder.Add(through);
  RoundSpec counterbore = blindHole(-20, 18, 6, RoundSpec::flat);
  counterbore.steps     = {{18, 6}, {10, 50}};
  counterbore.end       = RoundSpec::through;
  builder.Add(counterbore);
  part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
  Vorn::Test::Check(Kernel::SetBodyPart(builder.Body(), part), "body part");
  body = builder.Body();
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);

  std::vector<tag_t>                  out;
  std::map<tag_t, std::vector<tag_t>> alternatives;
  engine->findFeatures({UString("STEP1HOLE")}, faces, QivProperties(), out, alternatives);
  ASSERT_EQ(out.size(), 2u);
  std::map<std::string, NCFEAT_mfgftr*> byType;
  for (tag_t t : out)
  {
    auto* r                     = OM::TagToTypedPointer<NCFEAT_mfgftr>(t);
    byType[r->GetType().utf8()] = r;
  }
  ASSERT_EQ(byType.count("STEP1HOLE"), 1u);
  ASSERT_EQ(byType.count("STEP2HOLE"), 1u);
  NCFEAT_mfgftr* hole = byType["STEP1HOLE"];
  EXPECT_NEAR(number(hole, "DIAMETER_1"), 10.0, 1e-6);
  EXPECT_NEAR(number(hole, "DEPTH"), 40.0, 1e-6);
  EXPECT_NEAR(number(byType["STEP2HOLE"], "DIAMETER_1"), 18.0, 1e-6);
  EXPECT_NEAR(number(byType["STEP2HOLE"], "DIAMETER_2"), 10.0, 1e-6);

  ASSERT_EQ(alternatives.count(hole->Tag()), 1u);
  const std::vector<tag_t>& other = alternatives[hole->Tag()];
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(std::count(out.begin(), out.end(), other[0]), 0);
  auto* reverse = OM::TagToTypedPointer<NCFEAT_mfgftr>(other[0]);
  ASSERT_NE(reverse, nullptr);
  EXPECT_NEAR(number(reverse, "DIAMETER_1"), 10.0, 1e-6);
  Math::Point3  o, ro;
  Math::Vector3 x, z, rx, rz;
  ASSERT_TRUE(Cam::FbmObjectExchanger::_getZqFeaturePosition(hole, o, x, z, true));
  ASSERT_TRUE(Cam::FbmObjectExchanger::_getZqFeaturePosition(reverse, ro, rx, rz, true));
  EXPECT_NEAR(z[2], -1.0, 1e-9); // into the material from the top
  EXPECT_NEAR(rz[2], 1.0, 1e-9);
  EXPECT_NEAR(o[2], 40.0, 1e-9);
  EXPECT_NEAR(ro[2], 0.0, 1e-9);
}

// A member of a structured value (a chamfer's angle and length) is carried by a record attribute
// of its flat name: made with the member's default, written on export and read back on import.
TEST_F(FeatureExportTest, AStructuredMemberTravelsInTheAttributesOfItsFlatNames)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  builder.Add(blindHole(20, 8, 20, RoundSpec::flat));
  const auto found = find(builder);
  ASSERT_EQ(found.size(), 1u);

  auto* model   = engine->getObjectModel();
  auto  chamfer = std::make_unique<QivClass>("test", "CHAMFER", QivObjectClass::getInstance());
  chamfer->appendMember("ANGLE", QivDoubleClass::getInstance())->setDefaultValue(new QivDouble(45));
  chamfer->appendMember("LENGTH", QivDoubleClass::getInstance());
  const QivClass* chamferClass = model->appendClass(std::move(chamfer));
  auto            type = std::make_unique<QivFbmFeatureType>("feature", "CHAMFERED_HOLE_TEST",
                                                  model->getClass("feature.HOLE_ROUND_STRAIGHT"));
  type->appendMember("TOP_CHAMFER", chamferClass);
  const QivClass* typeClass = model->appendClass(std::move(type));
  recogniser->DefineType("CHAMFERED_HOLE_TEST", "HOLE_ROUND_STRAIGHT",
                         {{"TOP_CHAMFER_ANGLE"}, {"TOP_CHAMFER_LENGTH"}, {"TOP_CHAMFER"}});

  auto* feature = dynamic_cast<QivFbmFeature*>(exchanger->createObject(typeClass));
  ASSERT_NE(feature, nullptr);
  feature->setGeometry(found.get(1)->getGeometry());
  feature->setMemberValue("TOP_CHAMFER", chamferClass->createObject());
  feature->setMemberValue("TOP_CHAMFER.LENGTH", new QivDouble(1.5));
  QivObjList<QivFbmFeature*> one;
  one.append(feature);
  const auto tags = exportWithAttributes(one);
  ASSERT_EQ(tags.size(), 1u);
  auto* record = OM::TagToTypedPointer<NCFEAT_mfgftr>(tags[0]);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(number(record, "TOP_CHAMFER_ANGLE"), 45.0) << "the member's default";
  EXPECT_EQ(number(record, "TOP_CHAMFER_LENGTH"), 1.5);
  EXPECT_EQ(record->GetAttributeByName(UString("TOP_CHAMFER")), nullptr)
      << "the structure itself is no attribute";

  ASSERT_TRUE(
      Cam::SetDoubleAttributeValue(record->GetAttributeByName(UString("TOP_CHAMFER_ANGLE")), 30.0));
  QivFbmFeature* back = exchanger->importFeature(record);
  ASSERT_NE(back, nullptr);
  const auto value = [&](const char* path)
  {
    const auto* v = dynamic_cast<const QivDouble*>(back->getMemberValue(path));
    return v ? v->getValue() : NAN;
  };
  EXPECT_EQ(value("TOP_CHAMFER.ANGLE"), 30.0);
  EXPECT_EQ(value("TOP_CHAMFER.LENGTH"), 1.5);
  back->purge();
}

// Without a geometry exchanger the engine's entity numbers are taken as host tags, but only those
// of entities that are alive: a number that names nothing (an entity deleted since the search, or
// never made) gives the record no link.
TEST_F(FeatureExportTest, WithoutAGeometryExchangerOnlyLiveEntitiesBecomeTheRecordsFaces)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  builder.Add(blindHole(20, 8, 20, RoundSpec::flat));
  const auto found = find(builder);
  ASSERT_EQ(found.size(), 1u);
  QivList<long> geometry = found.get(1)->getGeometry();
  ASSERT_FALSE(geometry.empty());
  const std::size_t live = geometry.size();
  tag_t             gone = NULL_TAG;
  const QB_AXIS2_sf_t at{{{0.5, 0.5, 0.5}}, {{0, 0, 1}}, {{1, 0, 0}}};
  ASSERT_EQ(QB_BODY_create_solid_block(0.01, 0.01, 0.01, &at, &gone), 0);
  ASSERT_EQ(QB_ENTITY_delete(1, &gone), 0);
  geometry.append(static_cast<long>(gone));
  geometry.append(0x3fffffffL);
  // The host's own exchanger answers none for no entity.
  Mfg::Core::FbmGeomExchanger::SetFactory({});
  engine->setGeomExchanger(NULL_TAG);
  ASSERT_EQ(engine->getGeomExchanger(), nullptr);

  auto* feature = static_cast<QivFbmFeature*>(
      engine->getObjectModel()->getFeatureType(UString("HOLE_ROUND_STRAIGHT"))->createObject());
  feature->setGeometry(geometry);
  Cam::IFeature* record = exchanger->exportFeature(feature);
  ASSERT_NE(record, nullptr);
  std::vector<tag_t> faces;
  dynamic_cast<NCFEAT*>(record->GetBaseOMObject())->GetGeometry(faces);
  EXPECT_EQ(faces.size(), live);
  for (const tag_t face : faces)
    EXPECT_NE(VK_face_ask_body_sm(face), NULL_TAG) << face;
  feature->purge();
}

