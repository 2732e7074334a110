// Wire-EDM boundaries of wire-EDM groups from the features of a modelled plate: upper and lower
// contours of a through opening (four-axis), face boundaries of floors (two-axis), the material
// side of the kind of group, features the axis type filters out, and runs one after another.
#include "DistributionTestSupport.h"

#include "feature_sets/Cam_FeatureBoundaryEngine.h"
#include "feature_sets/Cam_FeatureBoundaryUtils.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "part/Csystem.h"
#include "part/Xform.h"

using namespace Vorn;

namespace
{
class WedmBoundaryEngine : public DistributionTest::Session
{
protected:
  // Plate 120 x 80 x 30: a through opening 30 x 20 and a pocket 40 x 30 x 10.
  void openingAndPocket()
  {
    plate(120, 80, 30);
    m_opening = slot(20, 10, 30, 20, 40);
    m_pocket  = slot(-30, 15, 40, 30, 10);
    build();
  }
  // A record of the pocket's floor alone.
  Cam::IFeature* pocketFloor()
  {
    std::vector<tag_t> faces;
    FEAT_ask_kt_faces_of_frec(m_modelled, m_pocket, faces);
    for (const tag_t face : faces)
    {
      double normal[3];
      if (VK_get_planar_face_normal(face, normal) && normal[2] > 0.99)
        return Cam::Schema::GetInterface<Cam::IFeature>(
            NcfeatTest::TestRecord::Create(m_modelled, {face}, NULL_TAG));
    }
    return nullptr;
  }
  static std::string nameOf(tag_t frec) { return FREC_ask_proper_name(frec).utf8(); }
  static void        expectRing(const WEDM_geom* group, int ring, double length, double z)
  {
    const std::vector<Kept> got = kept(WE_ask_ring(group, ring));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].closed);
    EXPECT_EQ(got[0].items, 4);
    EXPECT_NEAR(got[0].length, length, 1e-6);
    EXPECT_NEAR(got[0].z, z, 1e-6);
  }

  tag_t m_opening = NULL_TAG, m_pocket = NULL_TAG;
};

TEST_F(WedmBoundaryEngine, AThroughOpeningGetsItsUpperAndLowerContours)
{
  struct Row
  {
    int         groupClass;
    int         materialSide;
    const char* what;
  };
  const Row rows[] = {{WEDM_int::ThisClassId, 1, "internal"},
                      {WEDM_ext::ThisClassId, 2, "external"}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    openingAndPocket();
    auto* wedm = dynamic_cast<WEDM_geom*>(PARAM_create(row.groupClass, UString("WEDM")));
    Cam::CylindricalGeometry* features = group({m_opening});
    System::ListingWindow::Clear();
    ASSERT_TRUE(manager()->CanDistribute(features, wedm));
    EXPECT_TRUE(manager()->Distribute(features, wedm));
    const std::vector<std::string> want = {"", "Distributing geometry: WEDM",
                                           "Feature(s) distributed :", nameOf(m_opening),
                                           "Set WEDM boundaries."};
    EXPECT_EQ(listing(), want);
    // 2 x (30 + 20) at the top of the plate and at its bottom.
    expectRing(wedm, 0, 100.0, 30.0);
    expectRing(wedm, 1, 100.0, 0.0);
    EXPECT_EQ(WEOP__ask_material_side(wedm), row.materialSide);
    EXPECT_EQ(WEOP__ask_axis_type(wedm), 4);
    EXPECT_EQ(WEOP_ask_feature(wedm), nullptr) << "the working geometry goes with the run";
  }
}

TEST_F(WedmBoundaryEngine, TwoRunsInARowGiveTheSameBoundaries)
{
  openingAndPocket();
  Cam::CylindricalGeometry* features = group({m_opening});
  auto*                     wedm     = make<WEDM_int>("WEDM");
  ASSERT_TRUE(manager()->Distribute(features, wedm));
  ASSERT_TRUE(manager()->Distribute(features, wedm));
  expectRing(wedm, 0, 100.0, 30.0);
  expectRing(wedm, 1, 100.0, 0.0);
  EXPECT_EQ(PART_cycle_objects(m_modelled, CAM_boundary::ThisClassId).size(), 2u)
      << "the first run's boundaries are gone";
}

TEST_F(WedmBoundaryEngine, TheAxisTypeDecidesWhichFeaturesAreCut)
{
  openingAndPocket();
  setDebugLevel("2");
  // Walls on a group set to two-axis cutting: filtered out, nothing to set.
  auto* twoAxis = make<WEDM_int>("TWO");
  twoAxis->set_int_value(280, 2);
  System::ListingWindow::Clear();
  EXPECT_FALSE(manager()->Distribute(group({m_opening}), twoAxis));
  EXPECT_TRUE(listed("Feature " + nameOf(m_opening) + " is filtered out by tool axis."));
  EXPECT_TRUE(listed("Failed to set WEDM boundaries."));

  // The first feature has walls, so the run cuts four-axis: a floor alone is filtered out.
  Cam::CylindricalGeometry* mixed = group({m_opening});
  Cam::IFeature*            floor = pocketFloor();
  ASSERT_NE(floor, nullptr);
  mixed->InsertFeature(floor);
  auto* fourAxis = make<WEDM_int>("FOUR");
  System::ListingWindow::Clear();
  EXPECT_TRUE(manager()->Distribute(mixed, fourAxis));
  EXPECT_TRUE(listed("Feature POCKET is filtered out by tool axis."));
  expectRing(fourAxis, 0, 100.0, 30.0);

  // A first feature without faces gives no axis type; the message names it.
  NcfeatTest::TestRecord* bare = NcfeatTest::TestRecord::Create(m_modelled, {}, NULL_TAG);
  bare->SetCsystem(CSYSTEM_xform_create(NULL_TAG, 1,
                                        XFORM_create_doubles(NULL_TAG, 1, Math::Point3(0, 0, 30),
                                                             Math::Vector3(1, 0, 0),
                                                             Math::Vector3(0, 1, 0), 1.0)));
  Cam::CylindricalGeometry* faceless = Cam::CylindricalGeometryFactory::Create(m_modelled);
  faceless->InsertFeature(Cam::Schema::GetInterface<Cam::IFeature>(bare));
  auto* empty = make<WEDM_int>("EMPTY");
  System::ListingWindow::Clear();
  EXPECT_FALSE(manager()->Distribute(faceless, empty));
  EXPECT_TRUE(listed("No feature. Empty feature group."));
  EXPECT_TRUE(listed("Feature POCKET is filtered out by tool axis."));
}

TEST_F(WedmBoundaryEngine, AGroupWithoutCoreCutsTwoAxisOnly)
{
  openingAndPocket();
  setDebugLevel("2");
  std::unique_ptr<Cam::IFeatureBoundaryEngine> engine(
      Cam::FeatureBoundaryUtils::CreateWedmBoundaryEngine());
  auto* nocore = make<WEDM_nocore>("NOCORE");
  EXPECT_FALSE(manager()->CanHandle(nocore));
  WEOP__set_axis_type(nocore, 4);
  System::ListingWindow::Clear();
  EXPECT_FALSE(engine->Generate(group({m_opening}), nocore));
  EXPECT_TRUE(listed("WEDM_nocore only supports two-axis machine."));

  WEOP__set_axis_type(nocore, 2);
  Cam::CylindricalGeometry* floors = Cam::CylindricalGeometryFactory::Create(m_modelled);
  floors->InsertFeature(pocketFloor());
  EXPECT_TRUE(engine->Generate(floors, nocore));
  const std::vector<Kept> got = kept(WE_ask_ring(nocore, 0));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].length, 140.0, 1e-6);
  EXPECT_NEAR(got[0].z, 20.0, 1e-6);
  EXPECT_TRUE(WE_ask_ring(nocore, 1).empty());
  EXPECT_EQ(WEOP__ask_material_side(nocore), 0) << "left as it was";
}
} // namespace
