// The feature-role geometry of a feature group's members on the real plate: a drilling filed in
// the group takes, for each list of role names its rule object gives beside one of its face
// parameters, the faces of those roles of every hole of the group, each face once; roles no hole
// has set nothing.
#include "ProcessGenerationFixture.h"

#include "process/Cam_FeatureProcessGeneration.h"

#include "cam/CamSession.h"
#include "cam/GeometryGroups.h"
#include "cam/Opr.h"
#include "cam/Templates.h"
#include "engine/Cam_FbmEngine.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/obrix_error_codes.h"
#include "kernel/KernelBodies.h"
#include "kernel/KernelImport.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "part/FeatureRole.h"
#include "support/CamFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Vorn::ProcessTest
{
namespace
{
using Cam::FeatureProcessGeneration;

const std::string           kData  = std::string(MF_TEST_DATA_DIR) + "/../../data";
const std::filesystem::path kPlate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                     "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";

// Prepares a real session for each test: the plate is imported, its holes are recognised, and the
// rules are run for one hole to obtain a drilling operation. The tests then give that operation's
// rule object lists of roles, file a drilling in a group of all the holes, and compare the faces
// it receives with those read directly from the holes.
class ProcessFeatureGeometryDistribution : public SessionFixture
{
protected:
  std::string Knowledge() const override
  {
    return std::string(MF_TEST_DATA_DIR) + "/process/distribute_knowledge.xml";
  }

  void SetUp() override
  {
    SessionFixture::SetUp();
    // Skipping here leaves the generator and the setup unset. TearDown still runs, and resetting
    // the empty generator pointer does nothing.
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
    // Made current before recognition and generation run; TearDown clears it again before the
    // session goes.
    SETUP_set_current_setup(m_cam.setup);
    std::vector<tag_t> bodies;
    ASSERT_EQ(Kernel::ImportBodies(kPlate.string(), bodies), 0);
    // The imported body is put into the fixture's part, the same one the CAM context was built on.
    ASSERT_EQ(Kernel::SetBodyPart(bodies[0], m_part), 0);
    std::vector<UString> types;
    Recognizer()->GetParametricFeatureTypes(types);
    types.emplace_back("STEP");
    Recognizer()->RecognizeFeatures(1, bodies.data(), types, {}, false, false, false, UString(),
                                    m_holes);
    // The tests count on this number: six holes with two wall faces each give the twelve faces
    // expected later.
    ASSERT_EQ(m_holes.size(), 6u);
    if (Cam::FbmEngine* engine = Recognizer()->GetFbmEngine())
      engine->getClassExchanger()->importClasses();
    m_generator = std::make_unique<FeatureProcessGeneration>(&Collect, &Collect);
    m_generator->InitializeRuleEngine({});
    Cam::ProcessGeneration& engine = m_generator->Engine();
    engine.SetVerbosity(1);
    // The order matters from here on: the rules are selected, the hole object and the operation
    // template are supplied, and only then are operations computed. The ids can be asked for after
    // that. On failure the last collected line is shown, as it may tell the reason.
    ASSERT_TRUE(engine.SelectRules({UString("distribute")})) << (Lines().empty() ? "" : Lines().back());
    const tag_t  hole   = m_holes.front();
    const auto*  record = dynamic_cast<NCFEAT*>(TAG_ask_pointer_of_tag(hole));
    // The object's class name is built from the recognised type of the first hole, so the rules
    // see the type the recogniser gave it. One hole is enough here, because only the drilling's id
    // is needed.
    ASSERT_TRUE(engine.CreateObject(2, "HOLE", UString(std::string("feature.") + record->GetType().utf8())));
    ASSERT_TRUE(engine.LinkObjects("HOLE", "HOLE"));
    ASSERT_TRUE(engine.RegisterOperationTemplate("hole_making_metric/1", "DRILLING"));
    ASSERT_TRUE(engine.ComputeOperations()) << (Lines().empty() ? "" : Lines().back());
    Cam::ProcessGeneration::StringList sets, operations;
    ASSERT_TRUE(engine.GetOperationSets(sets));
    ASSERT_FALSE(sets.empty());
    ASSERT_TRUE(engine.GetOperationSetOperations(sets[0], operations));
    ASSERT_FALSE(operations.empty());
    // The first operation of the first set stands for the rule's drilling. Tests set their role
    // lists on this id, and Group files its drilling under the same one.
    m_drillId = operations[0];
    // Drops what the preparation printed, so a test starts with an empty log.
    Lines().clear();
  }
  void TearDown() override
  {
    // The generator is destroyed while the session it worked in still exists; the base TearDown
    // comes last.
    m_generator.reset();
    SETUP_set_current_setup(nullptr);
    SessionFixture::TearDown();
  }

  // A group of the six holes holding a drilling made from the bundled template for the rule's
  // drilling, as the generator makes and files one.
  Cam::CylindricalGeometry* Group(OPR*& drilling)
  {
    // Inserts the holes in the order of m_holes, the order in which FacesOf also walks them.
    Cam::CylindricalGeometry* group = Cam::CylindricalGeometryFactory::Create(NULL_TAG);
    for (const tag_t hole : m_holes)
      group->InsertFeature(dynamic_cast<Cam::IFeature*>(TAG_ask_pointer_of_tag(hole)));
    const PARAM* tmpl = CAM_session_ask_current()->AskOptions()->FindTemplate(
        UString("hole_making"), UString("DRILLING"), OPR::ThisClassId);
    // Stays null if the template is not found or its copy is not an operation. Group then returns
    // null, as it does when the insertion is refused, and the callers assert on that.
    drilling = tmpl ? dynamic_cast<OPR*>(tmpl->create_dup("DRILL")) : nullptr;
    if (!drilling || !group->insert(nullptr, drilling))
      return nullptr;
    // Pairs the new drilling's tag with the id of the rule object. The drilling was copied from
    // the template by hand, so nothing else in this fixture links it to the role lists.
    m_generator->CreatedOperations()[drilling->Tag()] = m_drillId;
    return group;
  }

  // The faces of the role of every hole, each once, in hole order.
  std::vector<tag_t> FacesOf(const char* role) const
  {
    // Holes without the role are passed over. The search before each push keeps only the first
    // occurrence of a face, so the result has a fixed order and can be compared element by
    // element.
    std::vector<tag_t> faces;
    for (const tag_t hole : m_holes)
      if (const Cam::FeatureRole* held =
              dynamic_cast<Cam::IFeature*>(TAG_ask_pointer_of_tag(hole))->GetRole(UString(role)))
      {
        std::vector<tag_t> own;
        held->GetEntities(own);
        for (const tag_t face : own)
          if (std::find(faces.begin(), faces.end(), face) == faces.end())
            faces.push_back(face);
      }
    return faces;
  }

  ::Vorn::Test::CamContext                  m_cam;
  std::unique_ptr<FeatureProcessGeneration> m_generator;
  std::vector<tag_t>                        m_holes;
  std::string                               m_drillId;
};
} // namespace

TEST_F(ProcessFeatureGeometryDistribution, TheDrillingTakesTheWallsOfEveryHoleOfItsGroupOnce)
{
  // The role is named twice and joined by one that no hole has. The repeat must not double the
  // faces and the unknown name must not spoil the rest: the result stays at 6 times 2, or 12
  // faces, not 24.
  ASSERT_TRUE(m_generator->Engine().SetStringListParameter(
      4, m_drillId.c_str(), "Wall_Faces", {"FACES_CYLINDER_1", "FACES_CYLINDER_1", "NO_SUCH_ROLE"}));
  OPR*                      drilling = nullptr;
  Cam::CylindricalGeometry* group    = Group(drilling);
  ASSERT_NE(group, nullptr);
  const std::vector<tag_t> walls = FacesOf("FACES_CYLINDER_1");
  ASSERT_EQ(walls.size(), 12u) << "two halves of each hole's wall";
  EXPECT_TRUE(m_generator->DistributeFeatureGeometry(group));
  // Comparing whole vectors checks the order too: the walls must arrive hole by hole, as FacesOf
  // collects them.
  EXPECT_EQ(NCGEOM_ask_camgeom(drilling, CamHost::kParamWalls), walls);
  EXPECT_TRUE(NCGEOM_ask_camgeom(drilling, CamHost::kParamCutArea).empty())
      << "a list the rule does not give leaves the parameter alone";
}

// Here the return value matters as much as the geometry: the call answers false when it has set
// nothing, and true in the test above, where the walls were filled.
TEST_F(ProcessFeatureGeometryDistribution, RolesNoHoleHasSetNothing)
{
  struct Case
  {
    const char*              what;
    std::vector<std::string> roles;
  };
  for (const Case& c : {Case{"no hole has the role", {"NO_SUCH_ROLE"}}, Case{"no roles", {}}})
  {
    SCOPED_TRACE(c.what);
    if (!c.roles.empty())
    {
      ASSERT_TRUE(m_generator->Engine().SetStringListParameter(4, m_drillId.c_str(), "Wall_Faces",
                                                               c.roles));
    }
    // Each pass builds its own group and drilling, so the walls checked below belong to an
    // operation that no earlier pass has touched.
    OPR*                      drilling = nullptr;
    Cam::CylindricalGeometry* group    = Group(drilling);
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(m_generator->DistributeFeatureGeometry(group));
    EXPECT_TRUE(NCGEOM_ask_camgeom(drilling, CamHost::kParamWalls).empty());
  }
  // A null group is accepted and also answers false.
  EXPECT_FALSE(m_generator->DistributeFeatureGeometry(nullptr));
}
} // namespace Vorn::ProcessTest
