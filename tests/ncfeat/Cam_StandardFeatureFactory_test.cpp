// Features made from one selected entity, as the host's "make feature" command does: the record
// kind follows the entity, the override attributes follow the type, and a face may first be
// recognised.

#include "NcfeatTestSupport.h"

#include "cam/CamModuleRoot.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "foundation/FeatureTestSupport.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "ncfeat/Cam_StandardFeatureFactory.h"
#include "ncfeat/NCFEAT_arc.h"
#include "ncfeat/NCFEAT_edge.h"
#include "ncfeat/NCFEAT_face.h"
#include "ncfeat/NCFEAT_point.h"
#include "part/Curves.h"
#include "support/KernelFixtures.h"

#include <cstdio>

namespace Vorn
{
namespace
{
using Cam::StandardFeatureFactory;

// Gives the tests a fake recogniser and a block with a through hole, whose faces and edges serve
// as the selected entities.
class StandardFeatureFactoryTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    m_recognizer.Install();
    m_block = Vorn::Test::MakeBlockWithThroughHole(0.001).body;
    // The block has to be put into the part, so that the entities picked by the tests belong to
    // the part the records are looked for in.
    Kernel::SetBodyPart(m_block, m_part);
    VK_body_ask_faces_sm(m_block, m_faces);
    VK_body_ask_edges_sm(m_block, m_edges);
  }
  void TearDown() override
  {
    // Registered calculators may hold references to a test's local variables, as in the inference
    // test, so they are dropped before another test can call them.
    Cam::VolumeCalculatorEntries::Reset();
    Session::TearDown();
  }

  // Names come back in the order the record lists its attributes, and the tests compare that order
  // too.
  static std::vector<std::string> overrideNames(const NCFEAT* record)
  {
    std::vector<Cam::IAttribute*> attributes;
    record->GetAttributes(attributes);
    std::vector<std::string> names;
    for (const Cam::IAttribute* attribute : attributes)
      names.push_back(attribute->GetName().str());
    return names;
  }

  CamTest::FakeFeatureRecognizer m_recognizer;
  tag_t                          m_block = NULL_TAG;
  std::vector<tag_t>             m_faces, m_edges;
};

// The record kind by entity, the record type by feature type, the overrides by record type, and a
// default name from the recogniser's counter.
TEST_F(StandardFeatureFactoryTest, MakesTheRecordOfTheEntityWithTheOverridesOfItsType)
{
  const double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const tag_t  point     = PT_create(m_part, Math::Point3(1.0, 2.0, 3.0));
  const tag_t  arc       = ARC_create(m_part, matrix, Math::Point3(0, 0, 40), 5.0, 0.0, 3.0);
  // The entity and type are the input, and the last three fields are what the record must show.
  // The type asked for is not always the record's own: ZQHOLECENTER and ZQHOLECHAMFER both become
  // ZQHOLE, while the threaded types are kept.
  struct Case
  {
    const char*              name;
    tag_t                    entity;
    const char*              type;
    int                      classId;
    const char*              recordType;
    std::vector<std::string> overrides;
  } cases[] = {
      {"face",
       m_faces[0],
       "ZQHOLECENTER",
       NCFEAT_face::ThisClassId,
       "ZQHOLE",
       {"TopChamferAngle", "TopChamferDepth"}},
      {"edge, threaded hole",
       m_edges[0],
       "ZQHOLETHREAD",
       NCFEAT_edge::ThisClassId,
       "ZQHOLETHREAD",
       {"TopChamferAngle", "TopChamferDepth", "ThreadTableRadialEngage"}},
      {"edge, threaded boss",
       m_edges[1],
       "ZQBOSSTHREAD",
       NCFEAT_edge::ThisClassId,
       "ZQBOSSTHREAD",
       {"ThreadTableRadialEngage"}},
      {"point",
       point,
       "ZQHOLECHAMFER",
       NCFEAT_point::ThisClassId,
       "ZQHOLE",
       {"TopChamferAngle", "TopChamferDepth"}},
      {"arc", arc, "POCKET", NCFEAT_arc::ThisClassId, "POCKET", {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The empty list leaves nothing to recognise, so even the face goes straight to a new record.
    Cam::IMachiningFeature* made =
        StandardFeatureFactory::MakeFeature(c.entity, UString(c.type), {}, nullptr);
    ASSERT_NE(made, nullptr);
    auto* record = dynamic_cast<NCFEAT*>(made->GetBaseOMObject());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->ClassId(), c.classId);
    EXPECT_EQ(record->GetType(), UString(c.recordType));
    EXPECT_EQ(record->ask_feature_tag(), c.entity);
    EXPECT_EQ(overrideNames(record), c.overrides);
    const std::string name = record->GetUserObjectName().str();
    // rfind from position 0 tests for a prefix. The underscore is part of it, so a name that
    // starts with ZQHOLETHREAD_ does not pass for the type ZQHOLE.
    EXPECT_EQ(name.rfind(std::string(c.recordType) + "_", 0), 0u) << name;
  }
}

// The overrides carry their value types (chamfer angle and depth double, thread engagement a
// string); records made one after another get default names "<type>_<n>" of rising numbers from
// the recogniser's counter.
TEST_F(StandardFeatureFactoryTest, OverridesHaveTheirValueTypesAndNamesAreNumbered)
{
  Cam::IMachiningFeature* thread =
      StandardFeatureFactory::MakeFeature(m_edges[0], UString("ZQHOLETHREAD"), {}, nullptr);
  ASSERT_NE(thread, nullptr);
  auto* record = dynamic_cast<NCFEAT*>(thread->GetBaseOMObject());
  // Spelling out std::pair once fixes the element type; the braced rows after it take the same
  // type.
  for (const auto& [name, type] : {std::pair{"TopChamferAngle", Cam::IValue::VT_DOUBLE},
                                   {"TopChamferDepth", Cam::IValue::VT_DOUBLE},
                                   {"ThreadTableRadialEngage", Cam::IValue::VT_USTRING}})
  {
    SCOPED_TRACE(name);
    Cam::IAttribute* attribute = record->GetAttributeByName(UString(name));
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->GetValueType(), type);
  }

  // Starting from 0 means that the first number must be positive.
  int last = 0;
  for (int i = 0; i < 3; ++i)
  {
    Cam::IMachiningFeature* made =
        StandardFeatureFactory::MakeFeature(m_faces[i], UString("ZQHOLE"), {}, nullptr);
    ASSERT_NE(made, nullptr);
    const std::string name =
        dynamic_cast<NCFEAT*>(made->GetBaseOMObject())->GetUserObjectName().str();
    SCOPED_TRACE(name);
    int  number = 0;
    char rest   = 0;
    // The extra %c catches trailing text: ZQHOLE_7 converts one item, ZQHOLE_7x converts two, and
    // a name with another prefix converts none.
    ASSERT_EQ(std::sscanf(name.c_str(), "ZQHOLE_%d%c", &number, &rest), 1);
    // The numbers must rise strictly, but they need not be consecutive.
    EXPECT_GT(number, last);
    last = number;
  }
}

// A face with types to recognise gives the last feature recognised, as it is; with nothing
// recognised, a face record.
TEST_F(StandardFeatureFactoryTest, RecognisesOnAFaceFirst)
{
  // These come straight from the record factory and have no name or overrides. The checks below
  // rely on that to show that MakeFeature leaves a recognised feature alone.
  NCFEAT_face* first  = NCFEAT_faceFactory::object(m_part, UString("STEP1HOLE"), m_faces[0], false);
  NCFEAT_face* second = NCFEAT_faceFactory::object(m_part, UString("STEP1HOLE"), m_faces[1], false);
  std::vector<UString> asked;
  std::vector<tag_t>   on;
  // The fake notes what it was asked for and on which faces, then returns two features so that the
  // choice between them can be seen.
  m_recognizer.recognize = [&](const std::vector<UString>& types, const std::vector<tag_t>& faces)
  {
    asked = types;
    on    = faces;
    return std::vector<Cam::IMachiningFeature*>{first, second};
  };
  // The recogniser is asked for the types in the list, here STEP1HOLE, and not for ZQHOLE, which
  // is the type for a record made anew.
  Cam::IMachiningFeature* made = StandardFeatureFactory::MakeFeature(
      m_faces[2], UString("ZQHOLE"), {UString("STEP1HOLE")}, nullptr);
  EXPECT_EQ(made, static_cast<Cam::IMachiningFeature*>(second));
  EXPECT_EQ(asked, std::vector<UString>{UString("STEP1HOLE")});
  EXPECT_EQ(on, std::vector<tag_t>{m_faces[2]});
  EXPECT_TRUE(second->GetUserObjectName().empty()) << "not renamed";
  EXPECT_TRUE(overrideNames(second).empty());

  // With no function set the fake recognises nothing, and the call falls back to making a record
  // for the face.
  m_recognizer.recognize = nullptr;
  made = StandardFeatureFactory::MakeFeature(m_faces[2], UString("ZQHOLE"), {UString("STEP1HOLE")},
                                             nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<NCFEAT_face*>(made->GetBaseOMObject()), nullptr);
}

// Without a recogniser the face is not recognised: the miss is reported and a face record made.
TEST_F(StandardFeatureFactoryTest, WithoutARecogniserAFaceBecomesARecord)
{
  // Clearing the factory does not remove a recogniser that the root already holds, so the root is
  // reset as well. SetUp installs the fake again for the next test.
  CAM_module_root::SetRecognizerFactory(nullptr);
  if (CAM_module_root* root = PART_ask_cam_module_root())
    root->ResetFeatureRecognizer();
  // Earlier reports are cleared so that a match found below comes from this call.
  System::Assert::ClearReports();
  Cam::IMachiningFeature* made = StandardFeatureFactory::MakeFeature(
      m_faces[0], UString("ZQHOLE"), {UString("STEP1HOLE")}, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<NCFEAT_face*>(made->GetBaseOMObject()), nullptr);
  bool reported = false;
  // Other reports may appear beside the expected one, but its text has to match in full.
  for (const auto& report : System::Assert::Reports())
    reported = reported || report.text == "Always condition false: ftrRecognizer";
  EXPECT_TRUE(reported);
}

// A body, a curve that is no arc, or a tag of nothing, makes nothing.
TEST_F(StandardFeatureFactoryTest, OtherEntitiesMakeNothing)
{
  const double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const tag_t  ellipse   = ELLIPSE_create(m_part, matrix, Math::Point3(0, 0, 0), 5.0, 3.0);
  // Counted to show that a null result also means that no record was left in the part.
  const auto   before    = PART_cycle_objects(m_part, NCFEAT::ThisClassId).size();
  EXPECT_EQ(StandardFeatureFactory::MakeFeature(ellipse, UString("ZQHOLE"), {}, nullptr), nullptr);
  EXPECT_EQ(StandardFeatureFactory::MakeFeature(m_block, UString("ZQHOLE"), {}, nullptr), nullptr);
  EXPECT_EQ(StandardFeatureFactory::MakeFeature(NULL_TAG, UString("ZQHOLE"), {}, nullptr), nullptr);
  EXPECT_EQ(PART_cycle_objects(m_part, NCFEAT::ThisClassId).size(), before);
}

// The inference runs once for the new record; the bodies it makes do not stay in the part.
TEST_F(StandardFeatureFactoryTest, InferenceBodiesAreDeleted)
{
  std::vector<int>                      made;
  Cam::IFeature*                        inferred = nullptr;
  Cam::VolumeCalculatorEntries::Entries entries;
  // Called with the feature to infer. It notes which one that was and hands back a calculator that
  // builds a cylinder.
  entries.machiningFeatureInfer = [&](Cam::IFeature* feature, const PARAM*)
  {
    inferred = feature;
    struct Inference : FeatureTest::CylinderCalculator
    {
      explicit Inference(std::vector<int>& out) : CylinderCalculator(5.0, 10.0), m_out(out) {}
      // The calculator is handed over by unique_ptr and may be gone when the checks run, so the
      // tags of its bodies are copied out to the test's own vector, which it holds by reference.
      std::vector<int> CreateFeatureBodies() override
      {
        m_out = CylinderCalculator::CreateFeatureBodies();
        return m_out;
      }
      std::vector<int>& m_out;
    };
    return Cam::VolumeCalculatorEntries::Calculator(std::make_unique<Inference>(made));
  };
  // The entries have to be registered before MakeFeature is called, because the inference runs
  // inside that call.
  Cam::VolumeCalculatorEntries::Register(entries);
  Cam::IMachiningFeature* feature =
      StandardFeatureFactory::MakeFeature(m_faces[0], UString("ZQHOLE"), {}, nullptr);
  ASSERT_NE(feature, nullptr);
  // Comparing the tags shows that the inference was given the new record itself and not some other
  // feature.
  EXPECT_EQ(inferred->GetTag(), feature->GetBaseOMObject()->Tag());
  ASSERT_EQ(made.size(), 1u);
  // Starts as true, so that a query which leaves it untouched fails the test instead of passing
  // it.
  logical isEntity = true;
  QB_ENTITY_is(made[0], &isEntity);
  EXPECT_FALSE(isEntity);
}
} // namespace
} // namespace Vorn
