// Distribution of feature geometry through the manager as process generation asks it: which
// handler serves which receiving object, the cut area and walls a milling area gets (split by the
// operations' axis, or all faces as cut area), the drive faces of surface contouring, and which
// milling-boundary groups may take boundaries.
#include "DistributionTestSupport.h"

#include "cam/StepOverParams.h"

using namespace Vorn;
using CamHost::kParamCutArea;
using CamHost::kParamWalls;

namespace
{
// Models one plate with a pocket and a side hole, gathers both features into a hole and boss
// group, and sends that group through the distribution manager to receivers of several classes.
// The two features bring seven faces, five of the pocket and two of the hole, so the face counts
// expected of a served receiver add up to seven. The manager and the listing window are shared, so
// a test clears the window just before the call whose messages it checks.
class GeometryDistribution : public DistributionTest::Session
{
protected:
  // Plate 100 x 80 x 30: a pocket 40 x 30 x 10 from the top (floor 1200 mm^2 and four walls) and
  // a flat-bottomed hole 8 x 20 from the side (its wall and its bottom).
  Cam::CylindricalGeometry* pocketAndSideHole()
  {
    // plate() has to come first: it sets the part, base record and height that slot() and hole()
    // read.
    plate(100, 80, 30);
    const tag_t pocket = slot(-20, 0, 40, 30, 10);
    // The hole runs from x = -50 to x = -30 at z 6 to 14, below the pocket's floor at z = 20, so
    // the two features share no face.
    const tag_t side   = hole({-50, 20, 10, 1, 0, 0}, 8, 20);
    build();
    return group({pocket, side});
  }
};

// Receivers are served by exact class, first handler in registration order first.
TEST_F(GeometryDistribution, EachReceiverGoesToItsHandlerInRegistrationOrder)
{
  // The handler numbers in the table are positions in registration order, so the length of that
  // list is pinned before they are used.
  ASSERT_EQ(manager()->HandlerCount(), 6);
  struct Row
  {
    int         classId;
    int         handler; // -1 none
    const char* what;
  };
  const Row rows[] = {
      {Cam::CylindricalGeometry::ThisClassId, 0, "hole and boss group"},
      {Cam::FeatureOperation::ThisClassId, 0, "feature operation"},
      {Cam::GenericFeatureOperation::ThisClassId, 0, "feature operation subclass"},
      {MILL_area::ThisClassId, 1, "milling area"},
      {MILL_bnd::ThisClassId, 2, "milling boundary"},
      {SCOPR::ThisClassId, 3, "surface contouring"},
      {TURN_featr::ThisClassId, 4, "turning features"},
      {WEDM_int::ThisClassId, 5, "internal wire EDM"},
      {WEDM_ext::ThisClassId, 5, "external wire EDM"},
      {WEDM_nocore::ThisClassId, -1, "wire EDM without core"},
      {MILL_geom::ThisClassId, -1, "workpiece"},
      {PMOP_pm::ThisClassId, -1, "planar milling"},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    // The hole and boss group comes from its own factory, the other receivers from PARAM_create;
    // the cast gives both branches one type.
    PARAM* object = row.classId == Cam::CylindricalGeometry::ThisClassId
                        ? static_cast<PARAM*>(Cam::CylindricalGeometryFactory::Create(NULL_TAG))
                        : PARAM_create(row.classId, UString("R"));
    int    first  = -1;
    // The scan stops at the first handler that accepts, so a later one accepting the same object
    // would not change the result.
    for (int i = 0; i < manager()->HandlerCount() && first < 0; ++i)
      if (manager()->Handler(i)->CanHandle(object))
        first = i;
    EXPECT_EQ(first, row.handler);
    EXPECT_EQ(manager()->CanHandle(object), row.handler >= 0);
  }
  EXPECT_FALSE(manager()->CanHandle(nullptr));
}

TEST_F(GeometryDistribution, NothingIsDistributedToWhatNoHandlerServes)
{
  Cam::CylindricalGeometry* features = pocketAndSideHole();
  // Cleared after the modelling, so that the empty listing checked at the end covers just the
  // calls below.
  System::ListingWindow::Clear();
  auto* workpiece = make<MILL_geom>("WORKPIECE");
  EXPECT_FALSE(manager()->Distribute(features, workpiece));
  EXPECT_FALSE(manager()->CanDistribute(features, workpiece));
  EXPECT_FALSE(manager()->Distribute(nullptr, make<MILL_area>("AREA")));
  EXPECT_FALSE(manager()->Distribute(features, nullptr));
  // Having no handler is silent, unlike a handler that is found and fails, which lists a failure
  // line.
  EXPECT_TRUE(listing().empty());
}

TEST_F(GeometryDistribution, MillingAreaGetsFloorsAsCutAreaAndTheRestAsWalls)
{
  struct Row
  {
    const char*                        what;
    std::vector<int>                   classes;
    // Read in step with classes, so a row needs one axis for each operation.
    std::vector<std::array<double, 3>> axes;
    int                                toolAxisType; // -1 not set
    int                                axisKind;
    std::size_t                        cutArea, walls;
  };
  const int fc = PMOP_fc::ThisClassId, pm = PMOP_pm::ThisClassId, zl = PMOP_zl::ThisClassId;
  // Along +Z the pocket floor alone faces the axis: 1 cut face, and 4 pocket walls, the hole's
  // wall and its bottom make 6 walls. Along -Z no face does, which gives 0 and 7. "Plain" rows put
  // all 7 faces into the cut area and leave the walls empty.
  const Row rows[] = {
      {"face milling along +Z", {fc}, {{0, 0, 1}}, -1, 3, 1, 6},
      {"planar milling along +Z", {pm}, {{0, 0, 1}}, -1, 3, 1, 6},
      {"two operations along +Z", {fc, pm}, {{0, 0, 1}, {0, 0, 1}}, -1, 3, 1, 6},
      {"against the floors: all walls", {fc}, {{0, 0, -1}}, -1, 3, 0, 7},
      {"tool-axis type 3 takes the feature's Z", {fc}, {{0, 0, -1}}, 3, 3, 1, 6},
      {"tool-axis type 0", {fc}, {{0, 0, 1}}, 0, 3, 1, 6},
      {"tool-axis type 2: plain", {fc}, {{0, 0, 1}}, 2, 3, 7, 0},
      {"directions apart: plain", {fc, fc}, {{0, 0, 1}, {0, 0.6, 0.8}}, -1, 3, 7, 0},
      {"another class: plain", {zl}, {{0, 0, 1}}, -1, 3, 7, 0},
      {"not one fixed axis: plain", {fc}, {{0, 0, 1}}, -1, 5, 7, 0},
      {"no operation: plain", {}, {}, -1, 3, 7, 0},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    // Each row needs a new area, because geometry a receiver already holds is not replaced and
    // would carry over into the next row.
    Cam::CylindricalGeometry* features = pocketAndSideHole();
    auto*                     area     = make<MILL_area>("AREA");
    for (std::size_t i = 0; i < row.classes.size(); ++i)
    {
      auto* op = dynamic_cast<OPR*>(PARAM_create(row.classes[i], UString("OP")));
      ASSERT_TRUE(area->append(nullptr, op));
      op->set_tool_axis(row.axes[i].data());
      OPR_set_axis_kind(op, row.axisKind);
      // -1 leaves the parameter unset, which is a different case from writing 0, though the table
      // expects the same split for both.
      if (row.toolAxisType >= 0)
        op->set_int_value(CamHost::kParamToolAxisType, row.toolAxisType);
    }
    System::ListingWindow::Clear();
    ASSERT_TRUE(manager()->CanDistribute(features, area));
    EXPECT_TRUE(manager()->Distribute(features, area));
    const std::vector<tag_t> cut   = NCGEOM_ask_camgeom(area, kParamCutArea);
    const std::vector<tag_t> walls = NCGEOM_ask_camgeom(area, kParamWalls);
    EXPECT_EQ(cut.size(), row.cutArea);
    EXPECT_EQ(walls.size(), row.walls);
    // The area tells which face was picked: the floor has 40 x 30 = 1200, while the pocket walls
    // have 400 or 300 and the hole's wall about 503.
    if (row.cutArea == 1)
    {
      EXPECT_NEAR(faceArea(cut), 1200.0, 1e-6);
    }
    EXPECT_TRUE(listed("Distributing geometry: AREA"));
    EXPECT_TRUE(listed("Distribute geometry successfully."));
  }
}

TEST_F(GeometryDistribution, GeometryAReceiverHasIsNeverOverwritten)
{
  Cam::CylindricalGeometry* features = pocketAndSideHole();
  auto*                     area     = make<MILL_area>("AREA");
  under<PMOP_fc>(area, "FACE");
  std::vector<Cam::IGeometry*> members;
  features->GetFeatures(members);
  std::vector<tag_t> faces;
  members.front()->GetFaces(faces);
  // Only the walls are filled beforehand. That is enough to stop the whole distribution, so the
  // cut area has to stay empty too.
  ASSERT_TRUE(NCGEOM_set_camgeom(area, kParamWalls, {faces.front()}));
  System::ListingWindow::Clear();
  // True here means that nothing was left to do; no face is written and no message listed.
  EXPECT_TRUE(manager()->Distribute(features, area));
  EXPECT_TRUE(NCGEOM_ask_camgeom(area, kParamCutArea).empty());
  EXPECT_EQ(NCGEOM_ask_camgeom(area, kParamWalls), std::vector<tag_t>{faces.front()});
  EXPECT_TRUE(listing().empty());

  // A surface-contouring operation under a group with drive faces inherits them: nothing to do.
  auto* contouring = make<SCOPR>("CONTOUR");
  ASSERT_TRUE(NCGEOM_set_camgeom(contouring, kParamCutArea, {faces.back()}));
  EXPECT_TRUE(manager()->Distribute(features, contouring));
  EXPECT_EQ(NCGEOM_ask_camgeom(contouring, kParamCutArea), std::vector<tag_t>{faces.back()});
}

TEST_F(GeometryDistribution, SurfaceContouringTakesAllFacesForItsKindsAndDriveMethods)
{
  struct Row
  {
    int  kind, driveMethod;
    bool served;
  };
  // Each refused pair differs from a served one in a single number: 211/36 from 211/35 by the
  // drive method, 212/35 from 211/35 and 209/30 from 210/30 by the kind.
  const Row rows[] = {{210, 30, true},  {211, 30, true},  {211, 35, true},  {211, 40, true},
                      {211, 120, true}, {211, 36, false}, {212, 35, false}, {209, 30, false}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(std::to_string(row.kind) + "/" + std::to_string(row.driveMethod));
    Cam::CylindricalGeometry* features   = pocketAndSideHole();
    auto*                     contouring = make<SCOPR>("CONTOUR");
    contouring->set_int_value(CamHost::kParamContouringKind, row.kind);
    contouring->ask_drive_method(true)->set_int_value(CamHost::kParamDriveMethodType,
                                                      row.driveMethod);
    System::ListingWindow::Clear();
    // CanDistribute is true for the refused rows as well, so only the result of Distribute shows
    // that a kind or drive method is not served.
    EXPECT_TRUE(manager()->CanDistribute(features, contouring));
    EXPECT_EQ(manager()->Distribute(features, contouring), row.served);
    EXPECT_EQ(NCGEOM_ask_camgeom(contouring, kParamCutArea).size(), row.served ? 7u : 0u);
    EXPECT_TRUE(listed(row.served ? "Distribute geometry successfully."
                                  : "Failed to distribute geometry."));
  }
}

TEST_F(GeometryDistribution, MillingBoundaryGroupsRefuseFaceAndCavityMilling)
{
  Cam::CylindricalGeometry* features = pocketAndSideHole();
  struct Row
  {
    const char*      what;
    std::vector<int> members;
    bool             suppressLast;
    bool             can;
  };
  // One face or cavity milling member is enough to refuse the group, even beside planar milling,
  // but a suppressed member does not count.
  const Row rows[] = {
      {"empty", {}, false, true},
      {"planar milling", {PMOP_pm::ThisClassId}, false, true},
      {"face milling", {PMOP_pm::ThisClassId, PMOP_fc::ThisClassId}, false, false},
      {"cavity milling", {PMOP_cv::ThisClassId}, false, false},
      {"suppressed cavity milling", {PMOP_pm::ThisClassId, PMOP_cv::ThisClassId}, true, true},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    auto*  bnd  = make<MILL_bnd>("BND");
    PARAM* last = nullptr;
    for (const int cls : row.members)
    {
      last = PARAM_create(cls, UString("OP"));
      ASSERT_TRUE(bnd->append(nullptr, last));
    }
    // A row that sets suppressLast needs at least one member, since last stays null otherwise.
    if (row.suppressLast)
      last->set_logical_value(116, true);
    EXPECT_EQ(manager()->CanDistribute(features, bnd), row.can);
  }
  // Missing features are refused even for an empty group, which the first row accepts when
  // features are given.
  EXPECT_FALSE(manager()->CanDistribute(nullptr, make<MILL_bnd>("BND")));
}
} // namespace
