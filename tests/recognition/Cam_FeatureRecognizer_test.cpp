// The part's recogniser as the object model reaches it: made by the work part's CAM module root
// through the factory registered at load, numbering new features after the session's names; its
// knowledge engine started by Initialize finds the holes and bosses of real bodies, one record per
// feature in a direction a tool can reach.

#include "recognition/Cam_FeatureManagerHooks.h"
#include "recognition/Cam_FeatureRecognizer.h"

#include "cam/CamModuleRoot.h"
#include "cam/CamSession.h"
#include "cam/MachineModel.h"
#include "cam/Setup.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_arc_wedm.h"
#include "ncfeat/NCFEAT_face.h"
#include "ncfeat/NCFEAT_mapped.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "support/KernelFixtures.h"

#include "engine/Cam_FbmEngine.h"
#include "fbm/QivFbm.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_McsDirection.h"
#include "foundation/Cam_SubFeature.h"
#include "foundation/Cam_VectorDirection.h"
#include "foundation/SidComparator.h"
#include "kernel/KernelBench.h"
#include "kernel/KernelImport.h"
#include "kernel/qb.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/LinkedBody.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "part/Attribute.h"
#include "part/Csystem.h"
#include "part/Xform.h"
#include "om/Update.h"
#include "part/Display.h"
#include "part/FeatureRole.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "support/CamFixture.h"
#include "support/FeatureBodies.h"
#include "support/HistoryFixtures2.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "sys/StatusArea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

// Open CASCADE's STEP reader keeps process-wide tables that it never frees, allocated where the
// leak checker cannot see past its allocator: it is told to look past memory Open CASCADE
// allocated.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:Standard_MMgrRaw\nleak:libTKXSBase\nleak:libTKSTEP\n";
}

namespace Vorn
{
namespace
{
class FeatureRecognizerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterNCFEATSchema();
    RegisterNCFEAT_LISTSchema();
    OM::ResetSessionForTesting();
    Cam::RegisterFeatureRecognizerFactory();
    m_part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
  }
  void TearDown() override
  {
    CAM_session_end();
    OM::ResetSessionForTesting();
  }
  Cam::FeatureRecognizer* recognizer()
  {
    return dynamic_cast<Cam::FeatureRecognizer*>(Cam::GetFeatureRecognizer());
  }
  tag_t m_part = NULL_TAG;
};

TEST_F(FeatureRecognizerTest, TheWorkPartsRootMakesItOnDemand)
{
  Cam::FeatureRecognizer* made = recognizer();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(recognizer(), made) << "kept by the root";
  EXPECT_FALSE(made->HasEngine());
}

// Numbers go on after the largest "<name>_<n>" of the session's part; Reset forgets the counter.
TEST_F(FeatureRecognizerTest, NumbersFollowTheSessionsFeatureNames)
{
  const tag_t block = Vorn::Test::MakeBlockWithThroughHole(0.001).body;
  Kernel::SetBodyPart(block, m_part);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(block, faces);
  for (const char* name : {"ZQHOLE_7", "POCKET_12A", "SLOT"})
    NCFEAT_faceFactory::object(m_part, UString("ZQHOLE"), faces[0], false)
        ->SetUserObjectName(UString(name));
  Cam::FeatureRecognizer* made = recognizer();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetMaxUsedFeatureID(), 1) << "no CAM session: counting starts afresh";
  made->Reset();
  CAM_session_start();
  EXPECT_EQ(made->GetMaxUsedFeatureID(), 8);
  EXPECT_EQ(made->GetMaxUsedFeatureID(), 9);
  made->Reset();
  EXPECT_EQ(made->GetMaxUsedFeatureID(), 8);
}

// A face that is no feature alone gives nothing; nothing identifies wire-EDM arcs, so an arc that
// is updated becomes not valid; the recogniser's settings are reset after it.
TEST_F(FeatureRecognizerTest, AFaceAloneAndAWireArcGiveNothing)
{
  Cam::FeatureRecognizer* made = recognizer();
  ASSERT_NE(made, nullptr);
  const tag_t block = Vorn::Test::MakeBlockWithThroughHole(0.001).body;
  Kernel::SetBodyPart(block, m_part);
  std::vector<tag_t> faces, edges;
  VK_body_ask_faces_sm(block, faces);
  VK_body_ask_edges_sm(block, edges);
  EXPECT_TRUE(made->RecognizeFeatures({UString("STEP1HOLE")}, {faces[0]}).empty());
  std::vector<tag_t> records{faces[0]};
  made->IdentifyZqFeatures(1, &edges[0], {UString("WEDM")}, {}, false, false, false, records);
  EXPECT_TRUE(records.empty());

  NCFEAT_arc_wedm* arc = NCFEAT_arc_wedmFactory::object(m_part, UString("WEDM"), edges[0]);
  arc->update();
  EXPECT_EQ(arc->GetStatus(), NCFEAT::kNotValid);
  EXPECT_FALSE(made->GetIgnoreExistingFeatures()) << "reset after the update";
}

const std::string kBundled = std::string(MF_TEST_DATA_DIR) + "/../../data/fbm";

using Vorn::Test::FeatureBodyBuilder;
using Vorn::Test::RoundSpec;
using Vorn::Test::Vec;

RoundSpec hole(Vec at, Vec into, std::vector<Vorn::Test::HoleStep> steps,
               RoundSpec::End end = RoundSpec::through)
{
  RoundSpec s;
  s.at    = at;
  s.into  = into;
  s.steps = std::move(steps);
  s.end   = end;
  return s;
}

// A 100 x 80 x 40 mm plate: a through hole under a clamp 5 mm above the top, a blind drilled hole,
// a through counterbore, a through countersink, a boss and a blind hole in the +x side; the
// recogniser of the work part started on the bundled knowledge.
class RecognitionTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ::setenv("TELV_CAM_FEATURE_DATA_DIR", (kBundled + "/").c_str(), 1);
    System::EnvironmentVariable::ResetForTests();
    RegisterNCFEATSchema();
    RegisterNCFEAT_LISTSchema();
    Cam::RegisterSubFeatureSchema();
    Cam::RegisterAttributeClasses();
    OM::ResetSessionForTesting();
    Cam::RegisterFeatureRecognizerFactory();
    CAM_session_end();
    CAM_session_start()->AskMachiningKnowledge()->SetSourceFilePath(
        UString(kBundled + "/machining_knowledge.xml"));
    m_part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
  }
  void TearDown() override
  {
    CAM_session_end();
    OM::ResetSessionForTesting();
    ::unsetenv("TELV_CAM_FEATURE_DATA_DIR");
    System::EnvironmentVariable::ResetForTests();
  }

  Cam::FeatureRecognizer* recognizer()
  {
    return dynamic_cast<Cam::FeatureRecognizer*>(Cam::GetFeatureRecognizer());
  }
  Cam::FeatureRecognizer* started()
  {
    Cam::FeatureRecognizer* r = recognizer();
    r->Initialize();
    return r;
  }

  tag_t plate(bool clamp = true, bool freeForm = false)
  {
    FeatureBodyBuilder builder(0.001);
    builder.Block(100, 80, 40);
    builder.Add(hole({-30, 15, 40}, {0, 0, -1}, {{10, 40}}));
    builder.Add(hole({-30, -15, 40}, {0, 0, -1}, {{8, 15}}, RoundSpec::point));
    builder.Add(hole({0, 15, 40}, {0, 0, -1}, {{18, 6}, {10, 34}}));
    RoundSpec sink  = hole({0, -15, 40}, {0, 0, -1}, {{10, 38}});
    sink.entryDepth = 2;
    builder.Add(sink);
    RoundSpec boss = hole({30, 15, 40}, {0, 0, -1}, {{16, 10}});
    boss.kind      = RoundSpec::boss;
    builder.Add(boss);
    builder.Add(hole({50, -20, 20}, {-1, 0, 0}, {{6, 12}}, RoundSpec::flat));
    // As other systems often write it: every surface and curve free-form.
    m_plate = freeForm ? Kernel::FreeFormCopy(builder.Body()) : builder.Body();
    Vorn::Test::Check(Kernel::SetBodyPart(m_plate, m_part), "plate part");
    if (clamp)
    {
      const QB_AXIS2_sf_t at{{{-0.030, 0.015, 0.045}}, {{0, 0, 1}}, {{1, 0, 0}}};
      Vorn::Test::Check(QB_BODY_create_solid_block(0.02, 0.02, 0.01, &at, &m_clamp), "clamp");
      Vorn::Test::Check(Kernel::SetBodyPart(m_clamp, m_part), "clamp part");
    }
    return m_plate;
  }

  std::vector<UString> allTypes()
  {
    std::vector<UString> types;
    recognizer()->GetParametricFeatureTypes(types);
    types.emplace_back("STEP");
    return types;
  }

  std::vector<tag_t> recognise(std::vector<tag_t> objects, bool colour = true)
  {
    std::vector<tag_t> found;
    started()->RecognizeFeatures(static_cast<int>(objects.size()), objects.data(), allTypes(), {},
                                 false, colour, false, UString(), found);
    return found;
  }

  // Recognises the plate and checks its six records, also after a save and reload.
  void sixFeatures();

  static NCFEAT* record(tag_t tag) { return dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag)); }
  static double  number(const NCFEAT* r, const char* name)
  {
    Cam::IAttribute* a = r->GetAttributeByName(UString(name));
    double           v = NAN;
    return a != nullptr && Cam::GetAttributeValue(a, v) ? v : NAN;
  }
  // The record of the type whose origin lies at (x, y) (part units), or null.
  static NCFEAT* at(const std::vector<tag_t>& tags, const char* type, double x, double y)
  {
    for (tag_t t : tags)
      if (NCFEAT* r = record(t); r && r->GetType().str() == type)
      {
        Math::Point3 o;
        r->GetOrigin(o);
        if (std::fabs(o.X() - x) < 1e-6 && std::fabs(o.Y() - y) < 1e-6)
          return r;
      }
    return nullptr;
  }

  tag_t m_part = NULL_TAG, m_plate = NULL_TAG, m_clamp = NULL_TAG;
};

TEST_F(RecognitionTest, ThePlatesSixFeaturesAreFoundOnceEachFromWhereAToolReachesThem)
{
  for (const bool freeForm : {false, true})
  {
    SCOPED_TRACE(freeForm ? "free-form" : "analytic");
    OM::ResetSessionForTesting();
    CAM_session_end();
    CAM_session_start()->AskMachiningKnowledge()->SetSourceFilePath(
        UString(kBundled + "/machining_knowledge.xml"));
    m_part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    plate(true, freeForm);
    sixFeatures();
  }
}

void RecognitionTest::sixFeatures()
{
  const std::vector<tag_t> found = recognise({m_plate});
  ASSERT_EQ(found.size(), 6u);
  EXPECT_EQ(System::StatusArea::Current(), "Features found - total: 6, new: 6");
  struct Case
  {
    const char*   type;
    double        x, y, z;
    Math::Vector3 direction;
    const char*   attribute;
    double        value;
    std::size_t   faces;
  };
  const Case cases[] = {
      // The clamp blocks the top: the through hole is reached from the bottom face.
      {"STEP1HOLE", -30, 15, 0, {0, 0, -1}, "DIAMETER_1", 10, 1},
      {"HOLE_ROUND_STRAIGHT", -30, -15, 40, {0, 0, 1}, "DEPTH", 15, 2},
      {"STEP2HOLE", 0, 15, 40, {0, 0, 1}, "DIAMETER_1", 18, 3},
      {"STEP1HOLE", 0, -15, 40, {0, 0, 1}, "ANGLE_TOP_CHAMFER", 45, 2},
      {"BOSS_ROUND_STRAIGHT", 30, 15, 50, {0, 0, 1}, "HEIGHT", 10, 2},
      {"HOLE_ROUND_STRAIGHT", 50, -20, 20, {1, 0, 0}, "DIAMETER", 6, 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.x) + ", " + std::to_string(c.y));
    NCFEAT* r = at(found, c.type, c.x, c.y);
    ASSERT_NE(r, nullptr);
    Math::Point3  o;
    Math::Vector3 d;
    ASSERT_TRUE(r->GetOrigin(o));
    ASSERT_TRUE(r->GetDirection(d));
    EXPECT_NEAR(o.Z(), c.z, 1e-6);
    EXPECT_NEAR((d - c.direction).Length(), 0.0, 1e-9);
    EXPECT_NEAR(number(r, c.attribute), c.value, 1e-6);
    std::vector<tag_t> faces;
    r->GetFaces(faces);
    EXPECT_EQ(faces.size(), c.faces);
  }
  EXPECT_NEAR(number(at(found, "STEP2HOLE", 0, 15), "DIAMETER_2"), 10, 1e-6);
  EXPECT_NEAR(number(at(found, "STEP2HOLE", 0, 15), "DEPTH_1"), 6, 1e-6);

  // The saved part holds these six records only.
  const std::string path = ::testing::TempDir() + "recognised_plate.prt";
  PartFile::Save(m_part, path);
  std::vector<std::string> names;
  for (tag_t t : found)
    names.push_back(record(t)->GetFeatureName().str());
  OM::ResetSessionForTesting();
  const tag_t              reloaded = PartFile::Load(path);
  std::vector<std::string> again;
  for (tag_t t : PART_cycle_objects(reloaded, NCFEAT::ThisClassId))
    again.push_back(OM::TagToTypedPointer<NCFEAT>(t)->GetFeatureName().str());
  std::sort(names.begin(), names.end());
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, names);
}

TEST_F(RecognitionTest, ASecondRunFindsNothingNewAndCountsTheTotalUntilReset)
{
  plate();
  ASSERT_EQ(recognise({m_plate}).size(), 6u);
  EXPECT_TRUE(recognise({m_plate}).empty());
  EXPECT_EQ(System::StatusArea::Current(), "Features found - total: 6, new: 0");
  EXPECT_EQ(PART_cycle_objects(m_part, NCFEAT::ThisClassId).size(), 6u);
}

// A plate with one through hole, clamps over and under it at the given gaps (0: none), and a blind
// hole opening on the top (blind > 0) or on the bottom (blind < 0), or none.
tag_t throughHolePlate(tag_t part, double gapAbove, double gapBelow, int blind)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block(60, 40, 20);
  builder.Add(hole({0, 0, 20}, {0, 0, -1}, {{10, 20}}));
  if (blind != 0)
    builder.Add(hole({20, 0, blind > 0 ? 20.0 : 0.0}, {0, 0, blind > 0 ? -1.0 : 1.0}, {{6, 8}},
                     RoundSpec::point));
  Vorn::Test::Check(Kernel::SetBodyPart(builder.Body(), part), "plate part");
  for (const double z : {gapAbove > 0 ? 20 + gapAbove : 0.0, gapBelow > 0 ? -gapBelow - 5 : 0.0})
    if (z != 0.0)
    {
      const QB_AXIS2_sf_t at{{{0, 0, z * 0.001}}, {{0, 0, 1}}, {{1, 0, 0}}};
      tag_t               clamp = NULL_TAG;
      Vorn::Test::Check(QB_BODY_create_solid_block(0.02, 0.02, 0.005, &at, &clamp), "clamp");
      Vorn::Test::Check(Kernel::SetBodyPart(clamp, part), "clamp part");
    }
  return builder.Body();
}

// Which reading of a through hole is kept: a free one before a blocked one, of two blocked ones
// the one blocked farther away unless that is less than 1e-6 farther; of two free ones the
// direction another feature is forced into, else the favourite. A feature that no allowed
// direction reaches is dropped.
TEST_F(RecognitionTest, TheKeptReadingIsAllowedAndFreeOrTheFarthestBlocked)
{
  struct Case
  {
    const char*                what;
    double                     above, below;
    int                        blind;
    Math::Vector3              favourite;
    std::vector<Math::Vector3> allowed; // empty: every direction
    double                     z;       // of the kept through hole's direction; 0: none kept
    std::size_t                kept;
  };
  const Case cases[] = {
      {"free both ways: the top", 0, 0, 0, {0, 0, 0}, {}, 1, 1},
      {"clamped above", 5, 0, 0, {0, 0, 0}, {}, -1, 1},
      {"blocked at 5 and 5.0000005: the first", 5, 5.0000005, 0, {0, 0, 0}, {}, 1, 1},
      {"blocked at 5 and 5.00001: the farther", 5, 5.00001, 0, {0, 0, 0}, {}, -1, 1},
      {"a blind hole from below forces its direction", 0, 0, -1, {0, 0, 0}, {}, -1, 2},
      {"a blind hole from above forces its direction", 0, 0, 1, {0, 0, -1}, {}, 1, 2},
      {"favourite from below", 0, 0, 0, {0, 0, -1}, {}, -1, 1},
      {"only sideways allowed: nothing", 0, 0, 1, {0, 0, 0}, {{1, 0, 0}}, 0, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    OM::ResetSessionForTesting();
    CAM_session_end();
    CAM_session_start()->AskMachiningKnowledge()->SetSourceFilePath(
        UString(kBundled + "/machining_knowledge.xml"));
    m_part           = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    const tag_t body = throughHolePlate(m_part, c.above, c.below, c.blind);
    auto*       r    = started();
    r->SetFavoriteFeatureDirection(c.favourite);
    if (!c.allowed.empty())
      r->SetDirectionVector(c.allowed, 1.0);
    std::vector<tag_t> found;
    r->RecognizeFeatures(1, &body, allTypes(), {}, false, false, false, UString(), found);
    ASSERT_EQ(found.size(), c.kept);
    // Only the kept records are left in the part.
    EXPECT_EQ(PART_cycle_objects(m_part, NCFEAT::ThisClassId).size(), c.kept);
    if (c.kept == 0)
    {
      // The caller's access direction holds after the run.
      EXPECT_NE(dynamic_cast<const Cam::VectorDirection*>(r->GetMachAccessDirection()), nullptr);
      continue;
    }
    NCFEAT* through = at(found, "STEP1HOLE", 0, 0);
    ASSERT_NE(through, nullptr);
    Math::Vector3 d;
    through->GetDirection(d);
    EXPECT_NEAR(d.Z(), c.z, 1e-9);
    Math::Point3 o;
    through->GetOrigin(o);
    EXPECT_NEAR(o.Z(), c.z > 0 ? 20 : 0, 1e-9);
  }
}

// A through hole tapped from the top is kept from the top, though the favourite is from below;
// with its thread suppressed the favourite decides again.
TEST_F(RecognitionTest, AThreadedHoleIsKeptFromWhereItsThreadIsCut)
{
  for (const bool suppressed : {false, true})
  {
    SCOPED_TRACE(suppressed ? "thread suppressed" : "threaded");
    const Vorn::Test::ModelFixture threaded = Vorn::Test::MakeThreadedHole();
    SUP_set_suppress_frec(threaded.features[1], suppressed);
    Part::Context::SetWorkPart(threaded.part);
    const tag_t body = FREC_ask_body_of_frec(threaded.base);
    auto*       r    = started();
    r->SetFavoriteFeatureDirection({0, 0, -1});
    std::vector<tag_t> found;
    r->RecognizeFeatures(1, &body, allTypes(), {}, false, false, false, UString(), found);
    ASSERT_EQ(found.size(), 1u);
    Math::Vector3 d;
    record(found[0])->GetDirection(d);
    EXPECT_NEAR(d.Z(), suppressed ? -1 : 1, 1e-9);
    r->Reset();
  }
}

// "COLOR": the faces' one colour, minus the first in journal order when they differ; without
// colouring an earlier value is dropped.
TEST_F(RecognitionTest, ColourIsTheFacesColourOrMinusTheFirstAndGoesWithColouringOff)
{
  plate(false);
  const std::vector<tag_t> found = recognise({m_plate}, true);
  NCFEAT*                  cbore = at(found, "STEP2HOLE", 0, 15);
  NCFEAT*                  blind = at(found, "HOLE_ROUND_STRAIGHT", -30, -15);
  ASSERT_TRUE(cbore && blind);
  std::vector<tag_t> faces;
  cbore->GetFaces(faces);
  ASSERT_EQ(faces.size(), 3u);
  std::sort(faces.begin(), faces.end(), Cam::SidComparator());
  const int colours[] = {5, 7, 5};
  for (std::size_t i = 0; i < 3; ++i)
    ES_write_color(faces[i], colours[i]);
  std::vector<tag_t> blindFaces;
  blind->GetFaces(blindFaces);
  for (tag_t f : blindFaces)
    ES_write_color(f, 7);
  auto colour = [](NCFEAT* r)
  {
    int v = 0;
    return r->ask_attribute_integer_value(UString("COLOR"), v) ? v : 999;
  };
  Cam::FeatureRecognizer::AssignZqColorAttribute(cbore);
  Cam::FeatureRecognizer::AssignZqColorAttribute(blind);
  EXPECT_EQ(colour(cbore), -5);
  EXPECT_EQ(colour(blind), 7);

  // Found again without colouring: the record keeps its "COLOR" attribute, without a value.
  for (tag_t t : found)
    OM_delete_object(OM_ask_object_of_tag(t));
  recognizer()->Reset();
  const std::vector<tag_t> plain = recognise({m_plate}, false);
  ASSERT_EQ(plain.size(), 6u);
  for (tag_t t : plain)
  {
    Cam::IAttribute* a = record(t)->GetAttributeByName(UString("COLOR"));
    EXPECT_TRUE(a == nullptr || !a->GetValue()->IsSet());
  }
}

// Two faces of one body: the body once, only those faces searched; the recogniser is reset after.
TEST_F(RecognitionTest, SelectedFacesOfOneBodyAreSearchedAloneAndTheRecogniserIsResetAfter)
{
  plate(false);
  const std::vector<tag_t> all   = recognise({m_plate});
  NCFEAT*                  cbore = at(all, "STEP2HOLE", 0, 15);
  ASSERT_NE(cbore, nullptr);
  std::vector<tag_t> faces;
  cbore->GetFaces(faces);
  for (tag_t t : all)
    OM_delete_object(OM_ask_object_of_tag(t));
  auto* r = started();
  r->Reset();
  r->SetFavoriteFeatureDirection({0, 0, 1});
  r->SetIgnoreAccessibility(true);
  // The counterbore's three faces, and an edge of the blind hole's cylinder standing for its faces.
  const std::vector<Cam::IMachiningFeature*> found = r->RecognizeFeatures(allTypes(), faces);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(dynamic_cast<NCFEAT*>(found[0])->GetType().str(), "STEP2HOLE");
  EXPECT_EQ(r->GetFavoriteFeatureDirection().Length(), 0.0);
  EXPECT_FALSE(r->GetIgnoreAccessibility());
  EXPECT_NE(dynamic_cast<const Cam::McsDirection*>(r->GetMachAccessDirection()), nullptr);
  EXPECT_TRUE(r->GetRecognizedFeatures().empty());
  EXPECT_TRUE(r->RecognizeFeatures(allTypes(), {}).empty());
}

// After save and reload the engine finds a record's feature again from its faces by the record's
// Z and X, also when the directions are given reversed; the sub-geometry export writes its roles.
TEST_F(RecognitionTest, ARecordsEngineFeatureIsFoundAgainByItsDirectionsAfterReload)
{
  plate();
  recognise({m_plate});
  const std::string path = ::testing::TempDir() + "refound_plate.prt";
  PartFile::Save(m_part, path);
  OM::ResetSessionForTesting();
  m_part = PartFile::Load(path);
  Part::Context::SetWorkPart(m_part);
  started();
  std::vector<tag_t> records = PART_cycle_objects(m_part, NCFEAT::ThisClassId);
  ASSERT_EQ(records.size(), 6u);
  for (tag_t t : records)
  {
    NCFEAT* r = record(t);
    SCOPED_TRACE(r->GetFeatureName().str());
    std::vector<tag_t> faces;
    r->GetFaces(faces);
    Math::Vector3 z, x;
    ASSERT_TRUE(r->GetAxisZ(z) && r->GetAxisX(x));
    const std::vector<UString> types{r->GetType()};
    for (const bool reversed : {false, true})
    {
      const Math::Vector3 zz = reversed ? -z : z, xx = reversed ? -x : x;
      auto found = recognizer()->FindFbmFeatureWithDirections(faces, types, &zz, &xx, reversed);
      ASSERT_EQ(found.size(), 1u) << reversed;
      const QivXYZ ez = found[0]->getPosition()->getZDirection();
      EXPECT_NEAR(ez.z, -z.Z(), 1e-9);
      found[0]->purge();
    }
    const Math::Vector3 wrong = -z;
    if (r->GetType().str() == "HOLE_ROUND_STRAIGHT")
    {
      EXPECT_TRUE(
          recognizer()->FindFbmFeatureWithDirections(faces, types, &wrong, nullptr, false).empty());
    }
    // The roles are written again from the engine feature.
    std::vector<Cam::FeatureRole*> roles;
    r->GetRoles(roles);
    for (Cam::FeatureRole* role : roles)
      OM_delete_object(role);
    recognizer()->ExportFeatureSubGeometry(r, types);
    r->GetRoles(roles = {});
    EXPECT_FALSE(roles.empty());
  }
}

// The first Initialize starts the engine and reads the definition names; a later one only reloads.
// Without the feature data directory the start reports 3935002 and the next call tries again.
TEST_F(RecognitionTest, InitializeStartsOnceAndTriesAgainAfterAMissingDataDirectory)
{
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "ftr_data";
  std::filesystem::create_directories(dir);
  std::filesystem::copy(kBundled + "/metric", dir / "metric",
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy(kBundled + "/english", dir / "english",
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
  std::ofstream(dir / "feature_definitions.def")
      << "FEATURE_DEFINITIONS {\n  ATOM CYL { DIA \"DIAMETER\" }\n"
         "  FEATURE B_HOLE A_HOLE { CYL }\n  FEATURE C_HOLE { CYL CYL }\n}\n";

  ::unsetenv("TELV_CAM_FEATURE_DATA_DIR");
  System::EnvironmentVariable::ResetForTests();
  System::Log::ClearSystemLog();
  Cam::FeatureRecognizer* r = recognizer();
  r->Initialize();
  EXPECT_FALSE(r->IsInitialized());
  EXPECT_NE(System::Log::SystemLogText().find("3935002 at "), std::string::npos)
      << System::Log::SystemLogText();
  EXPECT_NE(System::Log::SystemLogText().find(
                "The TELV_CAM_FEATURE_DATA_DIR environment variable is not set."),
            std::string::npos);
  std::vector<UString> legacy;
  r->GetLegacyFeatureTypes(legacy);
  EXPECT_TRUE(legacy.empty());

  ::setenv("TELV_CAM_FEATURE_DATA_DIR", (dir.string() + "/").c_str(), 1);
  System::EnvironmentVariable::ResetForTests();
  r->Initialize();
  ASSERT_TRUE(r->IsInitialized());
  Cam::FbmEngine* engine = r->GetFbmEngine();
  ASSERT_NE(engine, nullptr);
  r->GetLegacyFeatureTypes(legacy);
  const std::vector<std::string> expected = {"B_HOLE", "A_HOLE", "C_HOLE"};
  std::vector<std::string>       names;
  for (const UString& n : legacy)
    names.push_back(n.str());
  EXPECT_EQ(names, expected);

  r->SetUseAnyStartFace(true);
  r->Initialize();
  EXPECT_EQ(r->GetFbmEngine(), engine) << "no second engine";
  legacy.clear();
  r->GetLegacyFeatureTypes(legacy);
  EXPECT_EQ(legacy.size(), 3u) << "the definitions are not read again";

  // Recognition-rule types first, then the definition names, then what mapping makes.
  std::vector<UString> all, rules;
  r->GetFeatureTypes(all);
  r->GetParametricFeatureTypes(rules);
  ASSERT_EQ(all.size(), rules.size() + 4);
  EXPECT_EQ(all.front().str(), rules.front().str());
  EXPECT_EQ(all[rules.size()].str(), "B_HOLE");
  EXPECT_EQ(all.back().str(), "DRILL_HOLE");
}

// What the engine's object model tells about a record's type and attributes; a type the engine
// does not know answers no to all of it.
TEST_F(RecognitionTest, TypeAndAttributeQueriesFollowTheEnginesObjectModel)
{
  const std::filesystem::path library =
      std::filesystem::path(::testing::TempDir()) / "typed_knowledge.xml";
  std::ofstream(library)
      << "<KnowledgeLibrary format=\"1\">\n  <Package name=\"feature\" revision=\"1\">\n"
         "    <Class name=\"SHOP_HOLE\" super=\"feature.STEP1HOLE\" ownership=\"Customer\">\n"
         "      <ClassValue name=\"IsHole\" type=\"Qiv.Boolean\" value=\"true\" />\n"
         "      <Member name=\"LEN\" type=\"Qiv.Length\" />\n"
         "      <Member name=\"ANG\" type=\"Qiv.Angle\" />\n"
         "      <Member name=\"COUNT\" type=\"Qiv.Integer\" />\n"
         "      <Member name=\"OPT\" type=\"base.Option\" />\n"
         "    </Class>\n  </Package>\n</KnowledgeLibrary>\n";
  CAM_session_ask_current()->AskMachiningKnowledge()->SetSourceFilePath(UString(library.string()));
  const tag_t        body = throughHolePlate(m_part, 0, 0, 0);
  auto*              r    = started();
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);
  NCFEAT* known   = NCFEAT_faceFactory::object(m_part, UString("SHOP_HOLE"), faces[0], false);
  NCFEAT* unknown = NCFEAT_faceFactory::object(m_part, UString("NO_SUCH_TYPE"), faces[0], false);

  struct Case
  {
    const char* attribute;
    bool        customisation, length, angle, enumeration;
  };
  const Case cases[] = {
      {"LEN", true, true, false, false},        {"ANG", true, false, true, false},
      {"COUNT", true, false, false, false},     {"OPT", true, false, false, true},
      {"DIAMETER_1", true, true, false, false}, {"NONE", false, false, false, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.attribute);
    const UString name(c.attribute);
    EXPECT_EQ(r->IsCustomizationAttribute(known, name), c.customisation);
    EXPECT_EQ(r->IsLengthAttribute(known, name), c.length);
    EXPECT_EQ(r->IsAngleAttribute(known, name), c.angle);
    EXPECT_EQ(r->IsEnumAttribute(known, name), c.enumeration);
    double tolerance = -1;
    EXPECT_EQ(r->GetTolerance(known, name, tolerance), c.length || c.angle);
    EXPECT_EQ(tolerance, c.length || c.angle ? 1e-6 : -1);
    int value = -1;
    EXPECT_EQ(r->GetEnumValue(known, name, UString("Yes"), value), c.enumeration);
    EXPECT_EQ(value, c.enumeration ? 1 : -1);
    EXPECT_FALSE(r->IsCustomizationAttribute(unknown, name));
    EXPECT_FALSE(r->GetTolerance(unknown, name, tolerance));
  }
  EXPECT_TRUE(r->IsCustomizationFeature(known));
  EXPECT_TRUE(r->IsCustomerFeature(known));
  EXPECT_TRUE(r->IsHoleFeature(known));
  EXPECT_FALSE(r->IsSurfaceFeature(known));
  EXPECT_TRUE(r->HasRoleAttributes(known));
  for (const bool answer :
       {r->IsCustomizationFeature(unknown), r->IsCustomerFeature(unknown),
        r->IsHoleFeature(unknown), r->HasRoleAttributes(unknown), r->IsTurningFeature(unknown)})
    EXPECT_FALSE(answer);
  std::vector<Cam::IAttribute*> attributes;
  EXPECT_FALSE(r->GetCustomizationAttributes(unknown, attributes));

  EXPECT_TRUE(r->IsFbmFeatureTypeDerived(UString("SHOP_HOLE"), UString("STEP")));
  EXPECT_TRUE(r->IsFbmFeatureTypeDerived(UString("STEP3HOLE1"), UString("STEP3HOLE1")));
  EXPECT_FALSE(r->IsFbmFeatureTypeDerived(UString("STEP"), UString("SHOP_HOLE")));
  EXPECT_FALSE(r->IsFbmFeatureTypeDerived(UString("NO_SUCH_TYPE"), UString("NO_SUCH_TYPE")));
  EXPECT_EQ(r->GetFbmClassSimpleName(UString("SHOP_HOLE")).str(), "SHOP_HOLE");
  EXPECT_EQ(r->GetFbmClassSimpleName(UString("feature.STEP2POCKET")).str(), "STEP2POCKET");
  EXPECT_EQ(r->GetFbmClassSimpleName(UString("NO_SUCH_TYPE")).str(), "");
}

// With threads and manufacturing information read from defining parts, a linked body whose
// defining part is not fully loaded stops the run before any search: 3935016, nothing recorded.
TEST_F(RecognitionTest, ALinkedBodyWhoseDefiningPartIsNotLoadedIsReportedAndNothingRecorded)
{
  ::setenv("TELV_CAM_FBM_PMI_FROM_RILO", "1", 1);
  System::EnvironmentVariable::ResetForTests();
  struct Case
  {
    const char* what;
    int         defining; // 0 none, 1 loaded, 2 partially loaded
    bool        broken;
    bool        refused;
  };
  const Case cases[] = {
      {"defining part loaded", 1, false, false},
      {"defining part partially loaded", 2, false, true},
      {"broken link without parts", 0, true, false},
      {"link without parts", 0, false, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    OM::ResetSessionForTesting();
    CAM_session_end();
    CAM_session_start()->AskMachiningKnowledge()->SetSourceFilePath(
        UString(kBundled + "/machining_knowledge.xml"));
    m_part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    plate(false);
    MODL_linked_body_t link;
    link.name   = UString("LINKED_BODY(3)");
    link.broken = c.broken;
    if (c.defining != 0)
    {
      const tag_t defining = PART_create_part("defining", PART_millimetres);
      Part::Context::SetWorkPart(m_part);
      static_cast<PART_part*>(OM_ask_object_of_tag(defining))->m_loadState =
          c.defining == 1 ? 2 : 1;
      link.referencedParts = {defining};
    }
    MODL_set_linked_body(m_plate, link);
    System::Log::ClearSystemLog();
    const std::vector<tag_t> found = recognise({m_plate});
    const std::string        log   = System::Log::SystemLogText();
    EXPECT_EQ(found.empty(), c.refused);
    EXPECT_EQ(log.find("3935016") != std::string::npos, c.refused) << log;
    if (c.refused)
    {
      EXPECT_NE(log.find("of Linked Body LINKED_BODY(3) is not fully loaded"), std::string::npos)
          << log;
      EXPECT_TRUE(PART_cycle_objects(m_part, NCFEAT::ThisClassId).empty());
      EXPECT_EQ(System::StatusArea::Current(), "Features found - total: 0, new: 0");
    }
  }
  ::unsetenv("TELV_CAM_FBM_PMI_FROM_RILO");
  System::EnvironmentVariable::ResetForTests();
}

// A plate made elsewhere whose six hole walls are each split in two faces: six records, one per
// hole, each holding both halves.
TEST_F(RecognitionTest, SplitWallsOfARealPlateGiveOneRecordPerHole)
{
  const std::filesystem::path path = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                     "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(path))
    GTEST_SKIP() << "shared parts folder absent: " << path;
  std::vector<tag_t> bodies;
  ASSERT_EQ(Kernel::ImportBodies(path.string(), bodies), 0);
  ASSERT_EQ(bodies.size(), 1u);
  Vorn::Test::Check(Kernel::SetBodyPart(bodies[0], m_part), "plate part");
  const std::vector<tag_t> found = recognise(bodies);
  ASSERT_EQ(found.size(), 6u);
  for (tag_t t : found)
  {
    NCFEAT* r = record(t);
    EXPECT_EQ(r->GetType().str(), "STEP1HOLE");
    EXPECT_NEAR(number(r, "DIAMETER_1"), 10.0, 1e-6);
    std::vector<tag_t> faces;
    r->GetFaces(faces);
    EXPECT_EQ(faces.size(), 2u);
  }
}

// The stock a workpiece names as its blank is machined away: it blocks no tool.
TEST_F(RecognitionTest, AWorkpiecesBlankDoesNotBlockTheTool)
{
  plate();
  Vorn::Test::CamContext cam =
      Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
  ASSERT_TRUE(cam.Find("WORKPIECE")->set_tag_vla(3001, {m_clamp}));
  const std::vector<tag_t> found   = recognise({m_plate});
  NCFEAT*                  clamped = at(found, "STEP1HOLE", -30, 15);
  ASSERT_NE(clamped, nullptr);
  Math::Vector3 d;
  clamped->GetDirection(d);
  EXPECT_NEAR(d.Z(), 1.0, 1e-9);
}

TEST_F(RecognitionTest, TheMachinesViceIsNoMaterialUnlessItsComponentIsNoneOfTheMachine)
{
  // The clamp over the through hole at (-30, 15) stands for the vice of the machine tool model.
  plate();
  Vorn::Test::CamContext cam =
      Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
  SETUP_set_current_setup(cam.setup);
  MT_component* base  = MT_create_component(cam.setup, nullptr, UString("BASE"), 0);
  MT_component* mount = MT_create_component(cam.setup, base, UString("PART_MOUNT"),
                                            MT_component_flag_workpiece_mount);
  MT_component* vice  = MT_create_component(cam.setup, base, UString("VICE"), 0);
  MT_component_add_geometry(vice, m_clamp);
  MT_component_add_geometry(vice, m_clamp);
  MT_component_add_geometry(mount, m_plate);
  EXPECT_THROW(MT_component_add_geometry(vice, NULL_TAG), Vorn::Error::Exception);

  // The machine model goes with the setup into the part file.
  const std::string path = ::testing::TempDir() + "machine_model.prt";
  PartFile::Save(m_part, path);
  const tag_t                      loaded = PartFile::Load(path);
  const std::vector<MT_component*> tops =
      SETUP_ask_initial_machine_model(SETUP_ask_setup_in_part(loaded));
  ASSERT_EQ(tops.size(), 1u);
  const std::vector<MT_component*> below = tops[0]->AskChildren();
  ASSERT_EQ(below.size(), 2u);
  EXPECT_EQ(below[0]->GetName().str(), "PART_MOUNT");
  EXPECT_EQ(below[0]->AskFlags(), MT_component_flag_workpiece_mount);
  ASSERT_EQ(below[1]->AskGeometry().size(), 1u);
  int type = 0;
  EXPECT_EQ(QB_BODY_ask_type(below[1]->AskGeometry()[0], &type), 0);
  EXPECT_EQ(PART_ask_part_of_object(below[1]->AskGeometry()[0]), loaded);

  // The vice blocks no tool: the hole under it is machined from above; the part on its mount is
  // still searched.
  SETUP_set_current_setup(cam.setup);
  std::vector<tag_t> found   = recognise({m_plate});
  NCFEAT*            clamped = at(found, "STEP1HOLE", -30, 15);
  ASSERT_NE(clamped, nullptr);
  Math::Vector3 d;
  clamped->GetDirection(d);
  EXPECT_NEAR(d.Z(), 1.0, 1e-9);
  EXPECT_EQ(found.size(), 6u);
}

TEST_F(RecognitionTest, AMachineComponentThatIsNoSolidOfTheMachineLeavesItsBodiesInTheWay)
{
  plate();
  Vorn::Test::CamContext cam =
      Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
  SETUP_set_current_setup(cam.setup);
  MT_component* guard =
      MT_create_component(cam.setup, nullptr, UString("GUARD"), MT_component_flag_not_collided);
  MT_component_add_geometry(MT_create_component(cam.setup, guard, UString("VICE"), 0), m_clamp);
  NCFEAT* clamped = at(recognise({m_plate}), "STEP1HOLE", -30, 15);
  ASSERT_NE(clamped, nullptr);
  Math::Vector3 d;
  clamped->GetDirection(d);
  EXPECT_NEAR(d.Z(), -1.0, 1e-9) << "the clamp above is in the way";
}

// A planar face's normal points out of the material; a round face has none.
TEST_F(RecognitionTest, FloorNormalsOfPlanarFacesOnly)
{
  plate(false);
  int                planes = 0, others = 0;
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(m_plate, faces);
  for (tag_t f : faces)
  {
    double box[6] = {};
    int    type   = 0;
    ASSERT_EQ(VK_face_ask_data(f, &type, nullptr, nullptr, box, nullptr, nullptr, nullptr), 0);
    Math::Vector3 n;
    const bool    planar = Cam::FeatureRecognizer::AskFloorNormal(f, n);
    EXPECT_EQ(planar, type == 4001);
    if (!planar)
    {
      ++others;
      EXPECT_FALSE(Cam::FeatureRecognizer::IsPlanarFaceParallel(f, {0, 0, 1}));
      std::vector<Math::Point3> none;
      Cam::FeatureRecognizer::AskRayPoints(f, none);
      EXPECT_TRUE(none.empty());
      continue;
    }
    ++planes;
    // The bottom and the top of the block, whole faces at its extremes.
    const bool flat = box[5] - box[2] < 1e-9;
    if (flat && std::fabs(box[2]) < 1e-9)
    {
      EXPECT_TRUE(Cam::FeatureRecognizer::IsPlanarFaceParallel(f, {0, 0, -1}));
    }
    // A side of the block: one rectangular loop, its ray points 0.075 inside the 80 x 40 (or
    // 100 x 40) rectangle, at its height.
    if (std::fabs(box[3] - box[0]) < 1e-9 && std::fabs(std::fabs(box[0]) - 0.05) < 1e-9 &&
        box[0] < 0)
    {
      std::vector<Math::Point3> points;
      Cam::FeatureRecognizer::AskRayPoints(f, points);
      ASSERT_FALSE(points.empty());
      for (const Math::Point3& p : points)
      {
        EXPECT_NEAR(p.X(), -50, 1e-9);
        const double dy = std::min(p.Y() + 40, 40 - p.Y()), dz = std::min(p.Z(), 40 - p.Z());
        EXPECT_NEAR(std::min(dy, dz), 0.075, 1e-9) << p.Y() << " " << p.Z();
      }
    }
    if (flat && std::fabs(box[2] - 0.04) < 1e-9)
    {
      EXPECT_TRUE(Cam::FeatureRecognizer::IsPlanarFaceParallel(f, {0, 0, 1}));
    }
  }
  EXPECT_GT(planes, 0);
  EXPECT_GT(others, 0);
}

// The feature manager's services, through test doubles: the machine coordinate system's tool
// axis is the favourite when none is set, faces of modelling features are left out when they are
// not wanted, and the pre-mapping exit runs on the setup before the mapping rules, which keep only
// the requested types.
TEST_F(RecognitionTest, FeatureManagerServicesSteerDirectionFacesAndMapping)
{
  struct Restore
  {
    ~Restore() { Cam::FeatureManagerHooks::Register({}); }
  } restore;
  const tag_t            body = throughHolePlate(m_part, 0, 0, 0);
  Vorn::Test::CamContext cam =
      Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
  ASSERT_TRUE(cam.Find("MCS_MAIN")->set_eid_value(59, body));
  std::vector<tag_t>                         modelled;
  std::vector<std::pair<tag_t, std::string>> exits;
  Cam::FeatureManagerHooks::Services         services;
  services.askMcsToolAxis = [&](tag_t group, Math::Vector3& axis)
  {
    axis = Math::Vector3(0, 0, -1);
    return group == cam.Find("MCS_MAIN")->Tag();
  };
  services.askFeatureEntitiesOfBodies =
      [&](const std::vector<tag_t>&, std::vector<tag_t>& faces, std::vector<tag_t>&)
  { faces.insert(faces.end(), modelled.begin(), modelled.end()); };
  services.isDqFunction = [](const std::string& name)
  { return name == "kt_fbm_preMappingFeaturesCustomFunction"; };
  services.executeDqExit = [&](tag_t object, const std::string& call)
  { exits.emplace_back(object, call); };
  Cam::FeatureManagerHooks::Register(services);

  auto*              r = started();
  std::vector<tag_t> found;
  r->RecognizeFeatures(1, &body, allTypes(), {}, false, false, false, UString(), found);
  ASSERT_EQ(found.size(), 1u);
  Math::Vector3 d;
  record(found[0])->GetDirection(d);
  EXPECT_NEAR(d.Z(), -1.0, 1e-9) << "the tool axis of the machine coordinate system";
  std::vector<tag_t> faces;
  record(found[0])->GetFaces(faces);
  OM_delete_object(OM_ask_object_of_tag(found[0]));
  r->Reset();

  modelled = faces;
  r->SetIncludeModelingFeatures(false);
  r->RecognizeFeatures(1, &body, allTypes(), {}, false, false, false, UString(), found);
  EXPECT_TRUE(found.empty());
  r->SetIncludeModelingFeatures(true);
  EXPECT_TRUE(exits.empty());

  // A blind hole of 6 maps to a drilled hole; only requested names are kept.
  OM::ResetSessionForTesting();
  m_part            = CamTest::FakeFeatureRecognizer::MakeWorkPart();
  cam               = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
  const tag_t blind = throughHolePlate(m_part, 0, 0, 1);
  r                 = started();
  for (const char* requested : {"DRILL_HOLE", "POCKET_ROUND_STRAIGHT"})
  {
    SCOPED_TRACE(requested);
    exits.clear();
    r->Reset();
    r->RecognizeFeatures(1, &blind, {UString(requested)}, {}, true, false, false, UString(), found);
    const bool drilled = std::string(requested) == "DRILL_HOLE";
    ASSERT_EQ(found.size(), drilled ? 1u : 0u);
    ASSERT_EQ(exits.size(), drilled ? 1u : 0u);
    if (drilled)
    {
      EXPECT_EQ(record(found[0])->GetType().str(), "DRILL_HOLE");
      EXPECT_EQ(exits[0].first, cam.setup->Tag());
      EXPECT_EQ(exits[0].second, "kt_fbm_preMappingFeaturesCustomFunction(self:);");
    }
  }
}
} // namespace
} // namespace Vorn

namespace Vorn
{
namespace
{
// Mapping replaces the recognised record by a mapped one: the saved part holds only the record of
// the mapped type, never the recognised source beside it, and the record read back is a mapped
// record (its kind tells later updates to map it again rather than to re-recognise it).
TEST_F(RecognitionTest, MappingLeavesOnlyTheMappedRecordInThePart)
{
  Vorn::Test::CamContext cam =
      Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
  const tag_t        blind = throughHolePlate(m_part, 0, 0, 1);
  auto*              r     = started();
  std::vector<tag_t> found;
  r->RecognizeFeatures(1, &blind, {UString("DRILL_HOLE")}, {}, true, false, false, UString(),
                       found);
  ASSERT_EQ(found.size(), 1u);

  const std::string path = ::testing::TempDir() + "mapped_plate.prt";
  PartFile::Save(m_part, path);
  CAM_session_end();
  OM::ResetSessionForTesting();
  const tag_t              reloaded = PartFile::Load(path);
  const std::vector<tag_t> records  = PART_cycle_objects(reloaded, NCFEAT::ThisClassId);
  ASSERT_EQ(records.size(), 1u) << "the recognised source goes with the mapping";
  const auto* mapped = dynamic_cast<NCFEAT_mapped*>(OM_ask_object_of_tag(records[0]));
  ASSERT_NE(mapped, nullptr) << OM_ask_object_of_tag(records[0])->ClassName();
  EXPECT_EQ(mapped->GetType().str(), "DRILL_HOLE");
  std::vector<tag_t> faces;
  mapped->GetFaces(faces);
  EXPECT_FALSE(faces.empty()) << "the mapped record stands on the source's faces";
  std::filesystem::remove(path);
}
} // namespace
} // namespace Vorn

namespace Vorn
{
namespace
{
// A body whose search fails leaves nothing of it in the part: neither the records chosen for it
// nor their kept alternatives. Whole bodies: the other bodies are still searched and recorded;
// a face subset: the run ends with nothing recorded. The failure here is the machine coordinate
// system's tool axis, asked while the found features are filtered by direction.
TEST_F(RecognitionTest, ABodyWhoseSearchFailsLeavesNoRecordInThePart)
{
  struct Restore
  {
    ~Restore() { Cam::FeatureManagerHooks::Register({}); }
  } restore;
  Vorn::Test::CamContext cam =
      Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
  const tag_t failing = throughHolePlate(m_part, 0, 0, 1);
  const tag_t other   = throughHolePlate(m_part, 0, 0, 0);
  ASSERT_TRUE(cam.Find("MCS_MAIN")->set_eid_value(59, failing));
  int                                calls = 0, failures = 0;
  Cam::FeatureManagerHooks::Services services;
  services.askMcsToolAxis = [&](tag_t, Math::Vector3& axis)
  {
    if (calls++ < failures)
      ERROR_RAISE(3935001, "the machine coordinate system cannot be read");
    axis = Math::Vector3(0, 0, -1);
    return true;
  };
  Cam::FeatureManagerHooks::Register(services);
  const auto recordsOfBody = [&](tag_t body)
  {
    int n = 0;
    for (const tag_t t : PART_cycle_objects(m_part, NCFEAT::ThisClassId))
    {
      std::vector<tag_t> faces;
      OM::TagToTypedPointer<NCFEAT>(t)->GetFaces(faces);
      if (!faces.empty() && VK_face_ask_body_sm(faces.front()) == body)
        ++n;
    }
    return n;
  };

  auto*              r = started();
  std::vector<tag_t> found;
  const tag_t        bodies[] = {failing, other};
  failures                    = 1;
  r->RecognizeFeatures(2, bodies, allTypes(), {}, false, false, false, UString(), found);
  EXPECT_EQ(recordsOfBody(failing), 0) << "the failed body's records go";
  EXPECT_EQ(recordsOfBody(other), 1) << "the other body is searched and recorded";
  EXPECT_EQ(found.size(), 1u);
  for (const tag_t t : PART_cycle_objects(m_part, NCFEAT::ThisClassId))
    OM_delete_object(OM_ask_object_of_tag(t));

  r->Reset();
  calls = 0, failures = 1000;
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(failing, faces);
  r->RecognizeFeatures(1, &failing, allTypes(), faces, false, false, false, UString(), found);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(PART_cycle_objects(m_part, NCFEAT::ThisClassId).size(), 0u)
      << "a face subset that fails records nothing";
}
} // namespace
} // namespace Vorn

namespace Vorn
{
namespace
{
// The objects a record keeps beside itself (its attribute values and overrides, its feature roles,
// its coordinate system with the transform and matrix under it) have no meaning without it: the
// saved part holds none of them that nothing refers to. Counted per class after save and reload.
std::map<std::string, int> unreferencedOwnedObjects(tag_t part)
{
  std::map<std::string, int> out;
  for (const int classId : {Cam::Attribute::ThisClassId, Cam::FeatureRole::ThisClassId,
                            CSYSTEM::ThisClassId, XFORM::ThisClassId, MATRIX::ThisClassId})
    for (tag_t t : PART_cycle_objects(part, classId))
    {
      const OM::Object* o = OM_ask_object_of_tag(t);
      if (OM_ask_referencing_objects(o).empty())
        ++out[o->ClassName()];
    }
  return out;
}

std::map<std::string, int> savedAndReloaded(tag_t part, const std::string& name, tag_t& reloaded)
{
  const std::string path = ::testing::TempDir() + name;
  PartFile::Save(part, path);
  CAM_session_end();
  OM::ResetSessionForTesting();
  reloaded = PartFile::Load(path);
  std::filesystem::remove(path);
  return unreferencedOwnedObjects(reloaded);
}

// A record the user deletes (through the update log, as the host deletes a selected object) takes
// its own objects with it, and the record left beside it keeps its own.
TEST_F(RecognitionTest, ADeletedRecordLeavesNothingItOwnedInThePart)
{
  Vorn::Test::CamContext cam =
      Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
  const tag_t body = throughHolePlate(m_part, 0, 0, 1);
  std::vector<tag_t> found = recognise({body}, false);
  ASSERT_EQ(found.size(), 2u);
  NCFEAT* kept = record(found[1]);
  ASSERT_NE(kept, nullptr);
  const int   keptAttributes = kept->GetAttributeCount();
  const UString keptName     = kept->GetFeatureName();
  ASSERT_GT(keptAttributes, 0);
  ASSERT_NE(kept->GetCsystem(), NULL_TAG);

  UPDATE_log_entity_to_delete(found[0]);
  UPDATE_do_update();
  ASSERT_EQ(PART_cycle_objects(m_part, NCFEAT::ThisClassId).size(), 1u);
  tag_t reloaded = NULL_TAG;
  EXPECT_EQ(savedAndReloaded(m_part, "deleted_record.prt", reloaded),
            (std::map<std::string, int>{}));
  const std::vector<tag_t> records = PART_cycle_objects(reloaded, NCFEAT::ThisClassId);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(record(records[0])->GetFeatureName().str(), keptName.str());
  EXPECT_EQ(record(records[0])->GetAttributeCount(), keptAttributes);
  EXPECT_NE(record(records[0])->GetCsystem(), NULL_TAG);
}

// Readings the recogniser made and dropped (no allowed direction reaches them) leave nothing.
TEST_F(RecognitionTest, ADroppedReadingLeavesNothingItOwnedInThePart)
{
  const tag_t body = throughHolePlate(m_part, 0, 0, 1);
  auto*       r    = started();
  r->SetDirectionVector({Math::Vector3(1, 0, 0)}, 1.0);
  std::vector<tag_t> found;
  r->RecognizeFeatures(1, &body, allTypes(), {}, false, false, false, UString(), found);
  ASSERT_TRUE(found.empty());
  tag_t reloaded = NULL_TAG;
  EXPECT_EQ(savedAndReloaded(m_part, "dropped_readings.prt", reloaded),
            (std::map<std::string, int>{}));
}
} // namespace
} // namespace Vorn
