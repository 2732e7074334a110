// The geometry feature of a drilling operation on a hole of a real plate: the bundled
// "feature_process" rules describe it as a through hole, and the in-process feature that binds the
// hole to the operation takes that description (through flag, its cut volume asked for, link to a
// wall, frame);
// a rule that places it warns and locks it, and a locked one keeps its values.
#include "ProcessGenerationFixture.h"

#include "process/Cam_FeatureProcessGeneration.h"

#include "cam/CamSession.h"
#include "cam/Opr.h"
#include "cam/Templates.h"
#include "engine/Cam_FbmEngine.h"
#include "foundation/Cam_IFeatureLink.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/obrix_error_codes.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/KernelBodies.h"
#include "kernel/KernelImport.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "part/Attribute.h"
#include "support/CamFixture.h"
#include "sys/Debug.h"
#include "sys/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Open CASCADE's STEP reader keeps process-wide tables that it never frees.
extern "C" const char* __lsan_default_suppressions()
{
  // LeakSanitizer finds this function by its name, hence the C linkage. Each entry ended by a
  // newline hides the leaks whose stack matches that text, so a sanitizer run still reports any
  // other leak.
  return "leak:Standard_MMgrRaw\nleak:libTKXSBase\nleak:libTKSTEP\n";
}

namespace Vorn::ProcessTest
{
namespace
{
using Cam::FeatureProcessGeneration;

// Both paths start from the test data folder: the CAM data lies two levels above it, the shared
// parts three. Only the plate may be absent, which SetUp checks.
const std::string           kData  = std::string(MF_TEST_DATA_DIR) + "/../../data";
const std::filesystem::path kPlate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                     "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";

double numberOf(const NCFEAT* record, const char* name)
{
  // NaN covers a record without the attribute as well as one whose value cannot be read as a
  // double, so neither passes for a measure of 0.
  Cam::IAttribute* a = record->GetAttributeByName(UString(name));
  double           v = NAN;
  return a != nullptr && Cam::GetAttributeValue(a, v) ? v : NAN;
}

bool hasLine(const std::string& text)
{
  // The match is on part of a line and runs over everything gathered since the last clear, so a
  // test clears Lines() before the step it wants to check.
  for (const std::string& line : Lines())
    if (line.find(text) != std::string::npos)
      return true;
  return false;
}

// SetUp imports the plate, recognizes its holes, gives the rule engine one object per hole and
// computes the operations once. A test then brings together two separate things for a hole: the id
// of the rules' operation from DrillingOf and a real operation from Drilling. SetGeometryFeature
// takes both and carries the rule's description over to the in-process feature.
class ProcessGeometryFeatures : public SessionFixture
{
protected:
  std::string Knowledge() const override { return kBundled + "/machining_knowledge.xml"; }

  void SetUp() override
  {
    SessionFixture::SetUp();
    // The skip ends SetUp before the generator is made and keeps the test body from running, but
    // TearDown still runs, so it has to cope with an empty m_generator.
    if (!std::filesystem::exists(kPlate))
      GTEST_SKIP() << "shared parts folder absent: " << kPlate;
    OBRIX_init_error_table();
    CAM_session* session = CAM_session_ask_current();
    session->LoadLibraries(kData + "/cam");
    session->AskOptions()->LoadTemplateSets(kData + "/cam/templates");
    m_cam = ::Vorn::Test::BuildCamContext(
        {{{"MCS", "NCGEOM_orient", "", {{{280, 0}}, {}, {}}}, {"WORKPIECE", "MILL_geom", "MCS", {}}},
         {},
         {}},
        m_part);
    SETUP_set_current_setup(m_cam.setup);
    std::vector<tag_t> bodies;
    ASSERT_EQ(Kernel::ImportBodies(kPlate.string(), bodies), 0);
    ASSERT_EQ(Kernel::SetBodyPart(bodies[0], m_part), 0);
    std::vector<UString> types;
    // The recognizer fills the list with its parametric types; STEP is appended afterwards so that
    // it is asked for as well.
    Recognizer()->GetParametricFeatureTypes(types);
    types.emplace_back("STEP");
    Recognizer()->RecognizeFeatures(1, bodies.data(), types, {}, false, false, false, UString(),
                                    m_holes);
    // The exact count ties the fixture to this plate: a change in recognition fails here and not
    // later as a puzzling rule result.
    ASSERT_EQ(m_holes.size(), 6u);
    if (Cam::FbmEngine* engine = Recognizer()->GetFbmEngine())
      engine->getClassExchanger()->importClasses();
    // One callback serves both arguments, so hasLine and the failure texts below draw on a single
    // list of lines.
    m_generator = std::make_unique<FeatureProcessGeneration>(&Collect, &Collect);
    m_generator->InitializeRuleEngine({});
    Cam::ProcessGeneration& engine = m_generator->Engine();
    engine.SetVerbosity(1);
    ASSERT_TRUE(engine.SelectRules({UString("feature_process")}))
        << (Lines().empty() ? "" : Lines().back());
    for (const tag_t tag : m_holes)
    {
      const auto*       record = dynamic_cast<NCFEAT*>(TAG_ask_pointer_of_tag(tag));
      const std::string name   = Name(tag);
      ASSERT_TRUE(engine.CreateObject(2, name.c_str(), UString(std::string("feature.") + record->GetType().utf8())));
      ASSERT_TRUE(engine.LinkObjects(name.c_str(), name.c_str()));
      // The two measures are read off the recognized record, not written as constants, so the
      // rules choose by the sizes of the plate's own holes.
      ASSERT_TRUE(engine.SetDoubleParameter(2, name.c_str(), "DIAMETER_1", numberOf(record, "DIAMETER_1")));
      ASSERT_TRUE(engine.SetDoubleParameter(2, name.c_str(), "DEPTH", numberOf(record, "DEPTH")));
    }
    // Both templates are registered ahead of the computation, because DrillingOf expects a pair of
    // operations for a hole.
    for (const char* name : {"SPOT_DRILLING", "DRILLING"})
      ASSERT_TRUE(engine.RegisterOperationTemplate("hole_making_metric/1", name));
    ASSERT_TRUE(engine.ComputeOperations()) << (Lines().empty() ? "" : Lines().back());
    // What the computation reported is dropped, so that a test's hasLine sees only lines from its
    // own steps.
    Lines().clear();
  }
  void TearDown() override
  {
    // The generator goes first, while the setup and the session it was made in still stand; left
    // to the fixture's destructor it would outlive both.
    m_generator.reset();
    SETUP_set_current_setup(nullptr);
    SessionFixture::TearDown();
  }

  static std::string Name(tag_t hole)
  {
    // The tag keeps the names of different holes apart. SetUp files the rule object under this
    // name and DrillingOf compares against it, so both must build it here.
    return "HOLE_" + std::to_string(hole);
  }

  // The drilling the rules made for the hole.
  std::string DrillingOf(tag_t hole)
  {
    Cam::ProcessGeneration&          engine = m_generator->Engine();
    Cam::ProcessGeneration::StringList sets;
    engine.GetOperationSets(sets);
    for (const std::string& set : sets)
    {
      Cam::ProcessGeneration::StringList features, operations;
      engine.GetOperationSetFeatures(set, features);
      engine.GetOperationSetOperations(set, operations);
      // A set counts only when it holds this hole alone and exactly two operations, of which the
      // second is taken as the drilling. Sets that several holes share are passed over, and
      // without a match the id is empty.
      if (features.size() == 1 && features[0] == Name(hole) && operations.size() == 2)
        return operations[1];
    }
    return std::string();
  }

  // A drilling from the bundled template machining the hole, with its in-process feature.
  OPR* Drilling(tag_t hole, Cam::IFeature*& inProcess)
  {
    const PARAM* tmpl = CAM_session_ask_current()->AskOptions()->FindTemplate(
        UString("hole_making"), UString("DRILLING"), OPR::ThisClassId);
    auto* operation = tmpl ? dynamic_cast<Cam::HoleDrilling*>(tmpl->create_dup("DRILLING")) : nullptr;
    // Cleared before the early return, so a caller sees null when the template is missing or the
    // hole is refused. The operation itself can be non-null after a refusal, which is why the
    // tests check inProcess.
    inProcess       = nullptr;
    if (!operation || !operation->AddFeature(hole))
      return operation;
    std::vector<Cam::IInProcessFeature*> features;
    dynamic_cast<Cam::IMachiningFeature*>(TAG_ask_pointer_of_tag(hole))->GetInProcessFeatures(features);
    // A hole can carry in-process features of several operations, for instance when a test calls
    // this twice for one hole, so the right one is picked by its operation.
    for (Cam::IInProcessFeature* f : features)
      if (f->GetOperation() == operation)
        inProcess = dynamic_cast<Cam::IFeature*>(f);
    return operation;
  }

  ::Vorn::Test::CamContext                  m_cam;
  std::unique_ptr<FeatureProcessGeneration> m_generator;
  std::vector<tag_t>                        m_holes;
};

TEST_F(ProcessGeometryFeatures, AThroughHoleTakesTheRulesDescriptionWithoutBeingLocked)
{
  const tag_t       hole = m_holes.front();
  const std::string id   = DrillingOf(hole);
  ASSERT_FALSE(id.empty());
  Cam::IFeature* inProcess = nullptr;
  OPR*           operation = Drilling(hole, inProcess);
  ASSERT_NE(inProcess, nullptr);
  auto* feature = dynamic_cast<Cam::IFeature*>(TAG_ask_pointer_of_tag(hole));
  ASSERT_TRUE(m_generator->SetGeometryFeature(operation, operation, id, feature));

  // Starts as false so that only a value really read from the feature can satisfy the check.
  bool through = false;
  ASSERT_TRUE(Cam::GetBoolAttributeValue(inProcess->GetAttributeByName(UString("IS_THROUGH")), through));
  EXPECT_TRUE(through);
  EXPECT_TRUE(dynamic_cast<Cam::IInProcessFeature*>(inProcess)->IsCutVolumeUpToDate());
  // Linked to the hole's walls (two halves of one cylinder), the first of them by rank.
  auto* link = dynamic_cast<Cam::IFeatureLink*>(inProcess);
  ASSERT_NE(link, nullptr);
  std::vector<tag_t> walls;
  dynamic_cast<Cam::IGeometry*>(feature)->GetFaces(walls);
  ASSERT_EQ(walls.size(), 2u);
  // Each link must lead to one of the hole's two faces. The loop would also pass without any link,
  // so the HasLink check after it is what proves that there is one.
  for (int i = 0; i < link->GetLinkCount(); ++i)
  {
    const tag_t linked = link->GetLink(i)->Tag();
    EXPECT_NE(std::find(walls.begin(), walls.end(), linked), walls.end());
    EXPECT_EQ(Cam::IEntityInterrogator::GetGeometryTypeOfEntity(linked), 1) << "a cylindrical wall";
  }
  EXPECT_TRUE(link->HasLink(OM::TagToTypedPointer<OM::TaggedObject>(walls[0])));
  EXPECT_FALSE(inProcess->IsLocked()) << "the rule gives no placement and no values";
  EXPECT_FALSE(hasLine("Add-on's defining Hole or Boss features"));
  // The frames are keyed by the operation's tag, and this operation must have its entry although
  // the rule placed nothing.
  EXPECT_EQ(m_generator->GeometryFeatureFrames().count(operation->Tag()), 1u);
}

TEST_F(ProcessGeometryFeatures, APlacementFromTheRuleWarnsAndLocksAndALockedOneKeepsItsValues)
{
  const tag_t       hole = m_holes.front();
  const std::string id   = DrillingOf(hole);
  Cam::IFeature*    inProcess = nullptr;
  OPR*              operation = Drilling(hole, inProcess);
  ASSERT_NE(inProcess, nullptr);
  auto* feature = dynamic_cast<Cam::IFeature*>(TAG_ask_pointer_of_tag(hole));
  // Only the X direction, turned a quarter about the hole's axis.
  Cam::ProcessGeneration& engine = m_generator->Engine();
  const std::string       object = Name(hole);
  // The three values form the direction (0, 1, 0), so the X axis of the feature should come to lie
  // along Y. No other axis and no origin is given.
  ASSERT_TRUE(engine.SetDoubleParameter(16, object.c_str(), "X_ORIENTATION_L", 0));
  ASSERT_TRUE(engine.SetDoubleParameter(16, object.c_str(), "Y_ORIENTATION_L", 1));
  ASSERT_TRUE(engine.SetDoubleParameter(16, object.c_str(), "Z_ORIENTATION_L", 0));
  ASSERT_TRUE(m_generator->SetGeometryFeature(operation, operation, id, feature));
  EXPECT_TRUE(hasLine("Operation DRILLING: Add-on's defining Hole or Boss features in the "
                      "machining rules can be avoided in many cases."));
  EXPECT_TRUE(inProcess->IsLocked());
  Math::Vector3 x;
  ASSERT_TRUE(inProcess->GetAxisX(x));
  // The absolute value accepts either sense of the axis: for a unit vector, 1 means that it lies
  // along Y.
  EXPECT_NEAR(std::abs(x.Y()), 1.0, 1e-9);

  // Locked: another description changes nothing.
  ASSERT_TRUE(engine.SetDoubleParameter(16, object.c_str(), "X_ORIENTATION_L", 1));
  ASSERT_TRUE(engine.SetDoubleParameter(16, object.c_str(), "Y_ORIENTATION_L", 0));
  // The rule object now says (1, 0, 0), as Z is still 0 from before. Had it been applied, the Y
  // part of the axis would be 0 and not 1; the call answers false instead.
  EXPECT_FALSE(m_generator->SetGeometryFeature(operation, operation, id, feature));
  ASSERT_TRUE(inProcess->GetAxisX(x));
  EXPECT_NEAR(std::abs(x.Y()), 1.0, 1e-9);
}

// With the process's debug flag set, the user debugging the process sees each geometry feature's
// attributes once it is set, between two rules of dashes; without it, none of them.
class ProcessGeometryFeatureListing : public ProcessGeometryFeatures
{
protected:
  void SetUp() override
  {
    ::setenv("TELV_CAM_FEATURE_PROCESS", "3", 1);
    // The reset follows the change of the variable, and both come before the base SetUp, so the
    // generator is made with the new value in place.
    System::EnvironmentVariable::ResetForTests();
    ProcessGeometryFeatures::SetUp();
  }
  void TearDown() override
  {
    // The base goes first, so the generator is gone before the flag and the variable it ran under
    // are taken back.
    ProcessGeometryFeatures::TearDown();
    System::Debug::ResetForTests();
    ::unsetenv("TELV_CAM_FEATURE_PROCESS");
    System::EnvironmentVariable::ResetForTests();
  }
};

TEST_F(ProcessGeometryFeatureListing, TheDebugFlagListsTheAttributesOfTheGeometryFeature)
{
  const tag_t       hole = m_holes.front();
  const std::string id   = DrillingOf(hole);
  ASSERT_FALSE(id.empty());
  auto* feature = dynamic_cast<Cam::IFeature*>(TAG_ask_pointer_of_tag(hole));
  for (const int flag : {0, 1})
  {
    SCOPED_TRACE(flag);
    System::Debug::SetFlag("Cam_FeatureProcess", flag);
    // Each pass makes its own drilling, so the second one describes a fresh in-process feature and
    // not the one already set with the flag off.
    Cam::IFeature* inProcess = nullptr;
    OPR*           operation = Drilling(hole, inProcess);
    ASSERT_NE(inProcess, nullptr);
    Lines().clear();
    ASSERT_TRUE(m_generator->SetGeometryFeature(operation, operation, id, feature));
    EXPECT_EQ(hasLine("Feature geometry attributes of DRILLING"), flag == 1);
    EXPECT_EQ(hasLine("IS_THROUGH: 1"), flag == 1);
    // Unlike hasLine this compares whole lines: a rule is exactly 80 dashes, one before the
    // listing and one after it.
    EXPECT_EQ(std::count(Lines().begin(), Lines().end(), std::string(80, '-')), flag == 1 ? 2 : 0);
  }
}
} // namespace
} // namespace Vorn::ProcessTest
