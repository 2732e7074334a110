// Pocket volumes from selected faces on a modelled part, in millimetre and inch parts: the floor
// extruded to its walls, the part taken away and every face marked floor, wall or top and open
// or closed, read back from the kernel; the sheet and extrusion steps and the input checks.
#include "volumes/Cam_VolumeCalculatorFloorWall.h"

#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/FaceLabels.h"
#include "modl/History.h"
#include "modl/SketchParms.h"
#include "modl/SweepParms.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/ListingWindow.h"
#include "volumes/Cam_FaceAnalysis.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"
#include "volumes/Cam_VolumeCalculatorWires.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace Vorn;
namespace Factory = Vorn::Cam::VolumeCalculatorFactory;

namespace
{
// The 40 x 20 rectangle less its four rounded corners, times the depth. Each corner of radius 5
// loses 25 - 25 pi / 4, so the four lose 25 (4 - pi) = 21.46, which leaves an area of 778.54 and a
// volume of 7785.4 mm^3. An inch part scales this by k^3.
constexpr double kPocket = (800.0 - 25.0 * (4.0 - std::numbers::pi)) * 10.0;

// What the helpers below need from a modelled part. Lengths read from the kernel are divided by s
// to get part units, areas by s^2 and volumes by s^3.
struct Plate
{
  tag_t  part = NULL_TAG, body = NULL_TAG, pocket = NULL_TAG;
  // The default is the millimetre value, 1 mm = 0.001 m. The builders overwrite it with the scale
  // of the part they make.
  double s = 0.001; // part to kernel
};

// Plate 100 x 80 x 20 with a 40 x 20 pocket, 10 deep, corner radii 5, from its top.
Plate pocketedPlate(bool inch)
{
  Plate        p;
  // Every length is multiplied by k, so both parts hold the same physical plate: 100 mm becomes
  // 3.937 in.
  const double k = inch ? 1.0 / 25.4 : 1.0;
  p.part =
      PART_create_part(inch ? "pocket_in" : "pocket_mm", inch ? PART_inches : PART_millimetres);
  Part::Context::SetWorkPart(p.part);
  p.s                        = PART_ask_part_to_kernel_scale(p.part);
  const tag_t         base   = MODL_create_feature(p.part, BLOCK_feature_parms::ThisClassId,
                                                   {0, 0, 0, 100 * k, 80 * k, 20 * k});
  // The first nine numbers place the sketch: its origin at height 20, its x direction and its
  // upward normal. Each segment then adds six more.
  std::vector<double> sketch = {0, 0, 20 * k, 1, 0, 0, 0, 0, 1};
  // a and b are the corner centres, the half sizes u and v less the radius: 20 - 5 = 15 and 10 - 5
  // = 5.
  const double        a = 15 * k, b = 5 * k, r = 5 * k, u = 20 * k, v = 10 * k;
  // A row starting with 0 is a line from one point to another, with an unused last number. A row
  // starting with 1 is an arc: centre, radius, then start and end angle in degrees. Each segment
  // starts where the one before ends: the first arc, centre (15, -5), runs from (15, -10) to (20,
  // -5). The four lines and four arcs give the eight walls the tests count.
  const double        segments[8][6] = {
             {0, -a, -v, a, -v, 0}, {1, a, -b, r, -90, 0},    {0, u, -b, u, b, 0},
             {1, a, b, r, 0, 90},   {0, a, v, -a, v, 0},      {1, -a, b, r, 90, 180},
             {0, -u, b, -u, -b, 0}, {1, -a, -b, r, 180, 270},
  };
  for (const auto& segment : segments)
    sketch.insert(sketch.end(), segment, segment + 6);
  const tag_t profile = MODL_create_feature(p.part, SKETCH_PARMS::ThisClassId, sketch);
  // The sketch lies at height 20 with its normal up, so -10 cuts downwards and leaves the pocket
  // floor at height 10.
  p.pocket            = MODL_create_feature(p.part, SWEEP_extruded_parms::ThisClassId,
                                            {SWEEP_based_parms::kSubtract, -10 * k, 0}, base, profile);
  // EXPECT is used here rather than ASSERT because a function that returns a value cannot contain
  // a fatal assertion.
  EXPECT_EQ(MODL_update_part(p.part), 0);
  p.body = FREC_ask_body_of_frec(base);
  return p;
}

// The kernel measures in its own length unit, so the amount is divided by s cubed: 7.7854e-6 m^3
// with s = 0.001 is 7785.4 mm^3.
double volumeIn(tag_t body, double s)
{
  QB_TOPOL_eval_mass_props_o_t options;
  QB_MASS_PROPS_r_t            props{};
  const QB_TOPOL_t             topol = body;
  EXPECT_EQ(QB_TOPOL_eval_mass_props(1, &topol, 0.99, &options, &props), 0);
  return props.amount / (s * s * s);
}

std::vector<tag_t> facesOf(tag_t body)
{
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);
  return faces;
}

// The plate's face at height z (part units) that faces up.
tag_t floorAt(const Plate& p, double z)
{
  // The first match wins, and NULL_TAG means there is none, so callers check the result before
  // they rely on it. On the pocketed plate height 10 finds the pocket floor and height 20 the
  // plate's top.
  for (const tag_t face : facesOf(p.body))
  {
    double normal[3] = {}, box[6] = {};
    // The normal is tested first, which drops curved faces, upright faces and the plate's downward
    // bottom. The box holds the low corner in 0 to 2 and the high corner in 3 to 5, in kernel
    // units. An upward planar face here is level, so its low z is its height.
    if (VK_get_planar_face_normal(face, normal) && normal[2] > 0.5 &&
        VK_face_ask_data(face, nullptr, nullptr, nullptr, box, nullptr, nullptr, nullptr) == 0 &&
        std::fabs(box[2] / p.s - z) < 1e-6)
      return face;
  }
  return NULL_TAG;
}

// A tally of the marks on one body's faces. Role and open state are counted independently, so on a
// fully marked body floor + wall + top equals open + closed, and both equal the number of faces.
struct Roles
{
  int floor = 0, wall = 0, top = 0, open = 0, closed = 0, unmarked = 0;
};
Roles rolesOf(tag_t body)
{
  Roles r;
  for (const tag_t face : facesOf(body))
  {
    int  role = 0;
    bool open = false;
    // A face without a role leaves role at 0, so it is counted here and adds nothing to the three
    // sums below.
    if (!Cam::VolumeCalculatorBase::getFaceRole(face, role))
      ++r.unmarked;
    r.floor += role == 1;
    r.wall += role == 2;
    r.top += role == 3;
    // A face with no open mark counts as neither open nor closed. That lets a test tell a missing
    // mark from a closed one.
    if (Cam::VolumeCalculatorBase::getFaceOpen(face, open))
      (open ? r.open : r.closed) += 1;
  }
  return r;
}

class FloorWallTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Part::RegisterPartClasses();
    OM::ResetSessionForTesting();
    Cam::RegisterFaceAnalysisEntry();
    // Several tests search the window's text for a message, so text left by an earlier test could
    // satisfy them wrongly.
    System::ListingWindow::Clear();
  }
  void TearDown() override
  {
    Cam::VolumeCalculatorEntries::Reset();
    OM::ResetSessionForTesting();
  }
};
} // namespace

// Selects the floor alone, so the walls and the top of the volume have to come from the extrusion
// and the part.
TEST_F(FloorWallTest, PocketFloorGivesThePocketWithItsFacesMarkedInEitherUnit)
{
  for (const bool inch : {false, true})
  {
    const Plate  p     = pocketedPlate(inch);
    const double k     = inch ? 1.0 / 25.4 : 1.0;
    // Heights are given in part units: 10 in the millimetre part, 0.3937 in the inch part.
    const tag_t  floor = floorAt(p, 10 * k);
    ASSERT_NE(floor, NULL_TAG);
    auto calculator = Factory::CreateFloorWallFeatureCalculator({floor}, {}, p.body, 0, true);
    const std::vector<int> bodies = calculator->CreateFeatureBodies();
    ASSERT_EQ(bodies.size(), 1u) << inch;
    EXPECT_NEAR(volumeIn(bodies[0], p.s), kPocket * k * k * k, 1e-6) << inch;
    const Roles roles = rolesOf(bodies[0]);
    EXPECT_EQ(roles.floor, 1) << inch;
    // Four flat walls and four rounded corners.
    EXPECT_EQ(roles.wall, 8) << inch;
    EXPECT_EQ(roles.top, 1) << inch;
    // Just the top has no material against it. The floor and the eight walls touch the part, which
    // makes nine closed faces.
    EXPECT_EQ(roles.open, 1) << inch;
    EXPECT_EQ(roles.closed, 9) << inch;

    // The marks travel with a copy of the body.
    const tag_t copy = Cam::VolumeCalculatorBase::copyBody(bodies[0]);
    EXPECT_EQ(rolesOf(copy).wall, 8);
    EXPECT_EQ(rolesOf(copy).closed, 9);
  }
}

// Runs the two steps separately: first a sheet from the floor face, then its extrusion. The same
// sheet serves all the cases.
TEST_F(FloorWallTest, ExtrusionIsInKernelUnitsAndRefusesNoLength)
{
  const Plate p     = pocketedPlate(false);
  const tag_t floor = floorAt(p, 10);
  auto        sheet = Factory::CreateSheetFromFaceCalculator(static_cast<int>(floor), false);
  const std::vector<int> sheets = sheet->CreateFeatureBodies();
  ASSERT_EQ(sheets.size(), 1u);
  struct Case
  {
    Math::Vector3 extrusion;
    double        volume; // mm^3, -1 for none
  };
  const double area    = 800.0 - 25.0 * (4.0 - std::numbers::pi);
  // The vector is in kernel units, so 0.025 is 25 mm and the volume is 778.54 x 25 = 19463.5 mm^3.
  // A zero vector and one of length 1e20 must each give no body.
  const Case   cases[] = {{{0, 0, 0.025}, area * 25.0}, {{0, 0, 0}, -1}, {{0, 0, 1e20}, -1}};
  for (const Case& c : cases)
  {
    auto                   extrude = Factory::CreateExtrudeSheetCalculator(sheets[0], c.extrusion);
    const std::vector<int> made    = extrude->CreateFeatureBodies();
    if (c.volume < 0)
      EXPECT_TRUE(made.empty()) << c.extrusion[2];
    else
    {
      ASSERT_EQ(made.size(), 1u);
      EXPECT_NEAR(volumeIn(made[0], 0.001), c.volume, 1e-6);
    }
  }
}

// Each refusal shows as an empty list of bodies.
TEST_F(FloorWallTest, InputsThatCannotMakeAPocketGiveNothing)
{
  const Plate p    = pocketedPlate(false);
  auto        none = Factory::CreateFloorWallFeatureCalculator({}, {}, p.body, 0, true);
  // Logging has to be on before the run, since the reason for the refusal is looked for in the
  // listing window.
  none->SetLogProgress(true);
  EXPECT_TRUE(none->CreateFeatureBodies().empty());
  EXPECT_NE(System::ListingWindow::Text().find("No floors and no walls selected"),
            std::string::npos);

  const tag_t floor = floorAt(p, 10), top = floorAt(p, 20);
  tag_t       side = NULL_TAG;
  // The last planar face whose normal points to +x is kept. This may be an outer side of the plate
  // or the pocket wall that faces +x. Either will do, as both stand at right angles to the floor.
  for (const tag_t face : facesOf(p.body))
  {
    double normal[3] = {};
    if (VK_get_planar_face_normal(face, normal) && normal[0] > 0.5)
      side = face;
  }
  ASSERT_NE(side, NULL_TAG);
  struct Case
  {
    std::vector<tag_t> floors;
    const char*        what;
  };
  // Both orders are tried so that the refusal cannot depend on which face comes first and sets the
  // direction.
  const Case cases[] = {{{floor, side}, "floors of unlike normals (3935031)"},
                        {{side, floor}, "floors of unlike normals, other order"}};
  for (const Case& c : cases)
    EXPECT_TRUE(Factory::CreateFloorFeatureCalculator(c.floors, p.body, 0, true)
                    ->CreateFeatureBodies()
                    .empty())
        << c.what;
  // Two floors of one normal are fine: the top is extruded to the plate's box.
  EXPECT_FALSE(Factory::CreateFloorFeatureCalculator({floor, top}, p.body, 0, true)
                   ->CreateFeatureBodies()
                   .empty());
}

namespace
{
// A calculator that only marks faces, the way the cut-volume calculators mark theirs.
class MarkingCalculator : public Cam::VolumeCalculatorBase
{
public:
  // Input checking and body creation are stubbed out because the tests call the marking methods
  // directly. The using declarations make those methods public.
  bool        CheckInput() override { return true; }
  const char* GetName() const override { return "Marking"; }
  using VolumeCalculatorBase::classifyFaces;
  using VolumeCalculatorBase::markFacesOpenClosed;

protected:
  std::vector<int> doCreateFeatureBodies() override { return {}; }
};

// Makes a solid straight in the kernel, so its sizes are kernel units: 0.02 is 20 mm. cz is the
// height of the block's base, which is centred on the z axis.
tag_t block(double x, double y, double z, double cz)
{
  // The basis starts out all zero, and a zero vector is no direction, so both the axis and the
  // reference direction have to be set.
  QB_AXIS2_sf_t basis{};
  basis.location.coord[2]      = cz;
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t body               = NULL_TAG;
  EXPECT_EQ(QB_BODY_create_solid_block(x, y, z, &basis, &body), 0);
  return body;
}
} // namespace

// Covers marking without a part, marking the same body twice, and reading a face that was never
// marked.
TEST_F(FloorWallTest, MarkingTwiceKeepsOneMarkAndATopAgainstThePartIsAnUndercut)
{
  MarkingCalculator marking;
  marking.SetLogProgress(true);
  const tag_t part = block(0.02, 0.02, 0.02, 0.0);
  // Under the part's bottom: its top lies against the part.
  const tag_t below = block(0.01, 0.01, 0.005, -0.005);
  marking.markFacesOpenClosed({below}, NULL_TAG, {0, 0, 1});
  // Without a part the call warns and leaves all six faces of the block without a role.
  EXPECT_EQ(rolesOf(below).unmarked, 6);
  EXPECT_NE(System::ListingWindow::Text().find(
                "WARNING: Can only mark bodies open/close if a part body is given"),
            std::string::npos);

  // The second call repeats the first on purpose: it must replace the marks, not add to them.
  marking.markFacesOpenClosed({below}, part, {0, 0, 1});
  marking.markFacesOpenClosed({below}, part, {0, 0, 1});
  const Roles roles = rolesOf(below);
  EXPECT_EQ(roles.floor, 1);
  EXPECT_EQ(roles.top, 1);
  EXPECT_EQ(roles.wall, 4);
  // The block spans z -0.005 to 0 and the part starts at 0, so the top is the one face in contact.
  // The bottom and the four sides are free and count as open.
  EXPECT_EQ(roles.closed, 1);
  EXPECT_EQ(roles.open, 5);
  for (const tag_t face : facesOf(below))
  {
    // The tallies above cannot show a duplicate, since they read one role per face. Here the role
    // attributes are counted directly, and a second mark added beside the first would give 2.
    int          n          = 0;
    QB_ATTRIB_t* attributes = nullptr;
    ASSERT_EQ(QB_ENTITY_ask_attribs(face, Cam::VolumeCalculatorBase::getFaceRoleAttribute(), &n,
                                    &attributes),
              0);
    QB_MEMORY_free(attributes);
    EXPECT_EQ(n, 1);
  }
  EXPECT_NE(System::ListingWindow::Text().find("Undercutting situation (closed top face)"),
            std::string::npos);

  // This block was never marked. The query must return false and leave the caller's value alone,
  // which the otherwise unused role 7 makes visible.
  const tag_t apart = block(0.01, 0.01, 0.01, 0.1);
  int         role  = 7;
  EXPECT_FALSE(Cam::VolumeCalculatorBase::getFaceRole(facesOf(apart).front(), role));
  EXPECT_EQ(role, 7);
}

namespace
{
// The plate's faces that stand up inside the box (part units, |x - cx| and |y| within the half
// sizes, between the heights): the walls of a pocket there.
std::vector<tag_t> wallsIn(const Plate& p, double x0, double x1, double y, double z0, double z1)
{
  std::vector<tag_t> walls;
  for (const tag_t face : facesOf(p.body))
  {
    double box[6] = {}, normal[3] = {};
    if (VK_face_ask_data(face, nullptr, nullptr, nullptr, box, nullptr, nullptr, nullptr) != 0)
      continue;
    // The box comes in kernel units and is brought to part units to match the limits passed in.
    for (double& b : box)
      b /= p.s;
    const double e = 1e-6;
    // Drops level planar faces such as the pocket floor, which would otherwise pass the box test
    // below. Rounded corners are not planar, so the normal query fails for them and they stay in.
    if (VK_get_planar_face_normal(face, normal) && std::fabs(normal[2]) > 0.5)
      continue;
    // The face's whole box must lie within the limits, widened by the tolerance because the walls
    // end exactly on them. Outer faces of the plate that reach beyond the limits are left out.
    if (box[0] > x0 - e && box[3] < x1 + e && box[1] > -y - e && box[4] < y + e &&
        box[2] > z0 - e && box[5] < z1 + e)
      walls.push_back(face);
  }
  return walls;
}

// What the wire tests compare. low and high are the z range, so equal values mean that the wire
// lies flat at one level.
struct WireShape
{
  bool   closed = false;
  int    edges  = 0;
  double length = 0.0, low = 0.0, high = 0.0; // part units
};
WireShape shapeOf(tag_t wire, double s)
{
  WireShape  w;
  int        n     = 0;
  QB_EDGE_t* edges = nullptr;
  EXPECT_EQ(QB_BODY_ask_edges(wire, &n, &edges), 0);
  // The edges are copied so that the kernel's array can be freed at once.
  const std::vector<tag_t> list(edges, edges + n);
  QB_MEMORY_free(edges);
  w.edges  = n;
  w.closed = Cam::isClosedLoop(list);
  w.length = Cam::getTotalEdgeLength(list) / s;
  QB_BOX_t box{};
  EXPECT_EQ(QB_TOPOL_find_box(wire, &box), 0);
  w.low  = box.coord[2] / s;
  w.high = box.coord[5] / s;
  return w;
}

// Plate 100 x 80 x 20 with a 30 x 20 slot, 10 deep, run out of its +x side: three walls.
Plate slottedPlate()
{
  Plate p;
  p.part = PART_create_part("slot_mm", PART_millimetres);
  Part::Context::SetWorkPart(p.part);
  p.s = PART_ask_part_to_kernel_scale(p.part);
  const tag_t base =
      MODL_create_feature(p.part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 80, 20});
  // Laid out as in pocketedPlate: nine numbers for the plane, then six for each of four lines. The
  // profile runs on to x = 60, past the x = 50 at which the test stops looking for walls, so the
  // far side leaves no wall.
  std::vector<double> sketch  = {0, 0,  20,  1,  0,   0, 0, 0,  1,               //
                                 0, 30, -10, 60, -10, 0, 0, 60, -10, 60, 10,  0, //
                                 0, 60, 10,  30, 10,  0, 0, 30, 10,  30, -10, 0};
  const tag_t         profile = MODL_create_feature(p.part, SKETCH_PARMS::ThisClassId, sketch);
  MODL_create_feature(p.part, SWEEP_extruded_parms::ThisClassId,
                      {SWEEP_based_parms::kSubtract, -10, 0}, base, profile);
  EXPECT_EQ(MODL_update_part(p.part), 0);
  p.body = FREC_ask_body_of_frec(base);
  return p;
}

// The area the wire encloses in the xy plane (part units), positive when it runs counter-clockwise
// seen from +z: each edge followed the way it runs in the wire.
double signedArea(tag_t wire, double s)
{
  // Adds up the shoelace terms edge by edge. Each edge contributes on its own, so the order in
  // which the kernel lists them does not matter, but the sum is an enclosed area only for a closed
  // wire.
  int        n     = 0;
  QB_EDGE_t* edges = nullptr;
  EXPECT_EQ(QB_BODY_ask_edges(wire, &n, &edges), 0);
  double area = 0.0;
  for (int i = 0; i < n; ++i)
  {
    QB_CURVE_t    curve = NULL_TAG;
    QB_INTERVAL_t interval{};
    logical       along = true;
    EXPECT_EQ(QB_EDGE_ask_geometry(edges[i], &curve, &interval), 0);
    // The interval comes from the call before. This one adds whether the edge runs along its curve
    // or against it.
    EXPECT_EQ(QB_EDGE_ask_oriented_curve(edges[i], &curve, &along), 0);
    int          count  = 0;
    QB_VECTOR_t* points = nullptr;
    // An arc becomes a row of chords, which makes the area slightly inexact. The callers therefore
    // compare it to 1e-3 where lengths are held to 1e-6.
    EXPECT_EQ(QB_CURVE_output_vectors(curve, interval, 1e-8, &count, &points), 0);
    double piece = 0.0;
    for (int k = 0; k + 1 < count; ++k)
      piece +=
          points[k].coord[0] * points[k + 1].coord[1] - points[k + 1].coord[0] * points[k].coord[1];
    // The points follow the curve, so the sign is turned where the edge runs against it. Without
    // this, edges of mixed sense would cancel instead of adding up.
    area += (along ? piece : -piece) / 2.0;
    QB_MEMORY_free(points);
  }
  QB_MEMORY_free(edges);
  return area / (s * s);
}

// The bodies of the body's partition.
int liveBodies(tag_t body)
{
  // Asks the given body for its partition, so that body must still exist. Counts taken before and
  // after a run show whether working bodies were left behind.
  QB_PARTITION_t partition = NULL_TAG;
  EXPECT_EQ(QB_ENTITY_ask_partition(body, &partition), 0);
  int        n      = 0;
  QB_BODY_t* bodies = nullptr;
  EXPECT_EQ(QB_PARTITION_ask_bodies(partition, &n, &bodies), 0);
  QB_MEMORY_free(bodies);
  return n;
}

// The wire calculators take their faces as int, while the kernel queries here return tag_t.
std::vector<int> asInts(const std::vector<tag_t>& tags)
{
  return std::vector<int>(tags.begin(), tags.end());
}
} // namespace

// Checks the wire's shape, level and running direction, then hands it to the closing step.
TEST_F(FloorWallTest, PocketWallsGiveOneClosedWireAtTheirLowestLevel)
{
  const Plate              p     = pocketedPlate(false);
  const std::vector<tag_t> walls = wallsIn(p, -20, 20, 10, 10, 20);
  ASSERT_EQ(walls.size(), 8u);
  auto                   wires = Factory::CreateWiresFromWallsCalculator(asInts(walls), {0, 0, 1});
  const std::vector<int> made  = wires->CreateFeatureBodies();
  ASSERT_EQ(made.size(), 1u);
  const WireShape w = shapeOf(made[0], p.s);
  EXPECT_TRUE(w.closed);
  EXPECT_EQ(w.edges, 8);
  // Straight parts of 2 x 30 + 2 x 10 = 80, and four quarter circles of radius 5, which make one
  // full circle of 10 pi.
  EXPECT_NEAR(w.length, 80.0 + 10.0 * std::numbers::pi, 1e-6);
  EXPECT_NEAR(w.low, 10.0, 1e-6);
  EXPECT_NEAR(w.high, 10.0, 1e-6);
  // Seen from above the wire runs clockwise: the material around the pocket lies on its left
  // looking along the floor direction (up).
  EXPECT_NEAR(signedArea(made[0], p.s), -(800.0 - 25.0 * (4.0 - std::numbers::pi)), 1e-3);
  // Looking down instead, the lowest level is the walls' top and the wire runs the other way.
  auto                   down = Factory::CreateWiresFromWallsCalculator(asInts(walls), {0, 0, -1});
  const std::vector<int> fromTop = down->CreateFeatureBodies();
  ASSERT_EQ(fromTop.size(), 1u);
  EXPECT_NEAR(shapeOf(fromTop[0], p.s).low, 20.0, 1e-6);
  EXPECT_NEAR(signedArea(fromTop[0], p.s), 800.0 - 25.0 * (4.0 - std::numbers::pi), 1e-3);
  // A closed wire comes back from the closing step as it is.
  const auto senses =
      dynamic_cast<Cam::VolumeCalculatorWiresFromWalls&>(*wires).getWireSenseEdges();
  // One wire was made, so there is one entry, and its edge must be set. The closing step takes
  // this map as its input, so it is read after the bodies have been created.
  ASSERT_EQ(senses.size(), 1u);
  EXPECT_NE(senses.begin()->second, 0);
  EXPECT_EQ(Factory::CreateClosedWireFromWiresCalculator(senses, {0, 0, 1})->CreateFeatureBodies(),
            made);
}

// Follows the slot through the separate wire steps, then through the whole calculator with walls
// and no floor.
TEST_F(FloorWallTest, OpenPocketWallsAreClosedAcrossTheOpenSide)
{
  const Plate              p     = slottedPlate();
  const std::vector<tag_t> walls = wallsIn(p, 30, 50, 10, 10, 20);
  ASSERT_EQ(walls.size(), 3u);
  auto                   wires = Factory::CreateWiresFromWallsCalculator(asInts(walls), {0, 0, 1});
  const std::vector<int> open  = wires->CreateFeatureBodies();
  ASSERT_EQ(open.size(), 1u);
  const WireShape u = shapeOf(open[0], p.s);
  EXPECT_FALSE(u.closed);
  // Three wall edges of 20 each: two along the slot from x = 30 to x = 50, and one across its
  // inner end.
  EXPECT_NEAR(u.length, 60.0, 1e-6);
  const auto senses =
      dynamic_cast<Cam::VolumeCalculatorWiresFromWalls&>(*wires).getWireSenseEdges();
  const std::vector<int> closed =
      Factory::CreateClosedWireFromWiresCalculator(senses, {0, 0, 1})->CreateFeatureBodies();
  ASSERT_EQ(closed.size(), 1u);
  const WireShape loop = shapeOf(closed[0], p.s);
  EXPECT_TRUE(loop.closed);
  // The closing step adds one straight edge of 20 across the open side, which brings the length
  // from 60 to 80 at the same level.
  EXPECT_EQ(loop.edges, 4);
  EXPECT_NEAR(loop.length, 80.0, 1e-6);
  EXPECT_NEAR(loop.low, 10.0, 1e-6);

  // The walls alone make the slot's volume, its open side closed by a straight face; of what the
  // run made on the way (wires, sheets, cutting discs) nothing stays behind.
  const int before = liveBodies(static_cast<tag_t>(open[0]));
  // The count was taken after the wire steps, so their wires are already in it and the run may add
  // just its answer.
  auto      volume = Factory::CreateFloorWallFeatureCalculator({}, walls, p.body, 0, true);
  const std::vector<int> bodies = volume->CreateFeatureBodies();
  ASSERT_EQ(bodies.size(), 1u);
  // The volume ends at the open side, x = 50, so it is 20 long, 20 wide and 10 deep: 4000 mm^3.
  EXPECT_NEAR(volumeIn(bodies[0], p.s), 20.0 * 20.0 * 10.0, 1e-6);
  EXPECT_EQ(liveBodies(static_cast<tag_t>(open[0])), before + 1);
}

// Floor alone, walls alone and both together describe the same pocket, so the volume and the marks
// must come out the same for all three, in both units.
TEST_F(FloorWallTest, FloorsWallsOrBothGiveThePocketInEitherUnit)
{
  for (const bool inch : {false, true})
  {
    const Plate              p     = pocketedPlate(inch);
    const double             k     = inch ? 1.0 / 25.4 : 1.0;
    const tag_t              floor = floorAt(p, 10 * k);
    const std::vector<tag_t> walls = wallsIn(p, -20 * k, 20 * k, 10 * k, 10 * k, 20 * k);
    ASSERT_EQ(walls.size(), 8u);
    struct Case
    {
      std::vector<tag_t> floors, walls;
      const char*        what;
    };
    // With walls alone the floor direction has to be found from the walls themselves.
    const Case cases[] = {{{floor}, {}, "floor"}, {{}, walls, "walls"}, {{floor}, walls, "both"}};
    for (const Case& c : cases)
    {
      auto calculator =
          Factory::CreateFloorWallFeatureCalculator(c.floors, c.walls, p.body, 0, true);
      const std::vector<int> bodies = calculator->CreateFeatureBodies();
      ASSERT_EQ(bodies.size(), 1u) << c.what << inch;
      EXPECT_NEAR(volumeIn(bodies[0], p.s), kPocket * k * k * k, 1e-6) << c.what << inch;
      const Roles roles = rolesOf(bodies[0]);
      EXPECT_EQ(roles.floor, 1) << c.what << inch;
      EXPECT_EQ(roles.wall, 8) << c.what << inch;
      EXPECT_EQ(roles.top, 1) << c.what << inch;
      EXPECT_EQ(roles.open, 1) << c.what << inch;
      EXPECT_EQ(roles.closed, 9) << c.what << inch;
    }
  }
}

// Covers walls from which no floor direction can be found, and wire input without walls or with an
// unusable direction.
TEST_F(FloorWallTest, WallsThatCannotBoundAPocketGiveNothing)
{
  const Plate              p         = pocketedPlate(false);
  const tag_t              floor     = floorAt(p, 10);
  const std::vector<tag_t> walls     = wallsIn(p, -20, 20, 10, 10, 20);
  std::vector<tag_t>       withFloor = walls;
  // The floor is added to the eight real walls, so a direction can be found but one of the faces
  // does not stand along it.
  withFloor.push_back(floor);
  std::vector<tag_t> parallel; // the two long walls: no direction across them
  for (const tag_t wall : walls)
  {
    double normal[3] = {};
    // Picks the flat walls facing +y or -y. The rounded corners have no planar normal and drop
    // out.
    if (VK_get_planar_face_normal(wall, normal) && std::fabs(normal[1]) > 0.5)
      parallel.push_back(wall);
  }
  ASSERT_EQ(parallel.size(), 2u);
  struct Case
  {
    std::vector<tag_t> walls;
    const char*        what;
  };
  // The last case passes the same face twice: two entries, but still one normal.
  const Case cases[] = {{withFloor, "a wall parallel to the floor (3935032)"},
                        {{parallel[0]}, "one wall: no floor direction"},
                        {{parallel[0], parallel[0]}, "walls of one normal: no floor direction"}};
  for (const Case& c : cases)
  {
    // The text builds up from run to run, so without this the message of the first case would also
    // be found in the later ones.
    System::ListingWindow::Clear();
    auto calculator = Factory::CreateWallFeatureCalculator(c.walls, p.body);
    calculator->SetLogProgress(true);
    EXPECT_TRUE(calculator->CreateFeatureBodies().empty()) << c.what;
    // The size tells the cases apart. Nine faces must produce the message, while one or two must
    // fail without it, because they stop for want of a direction.
    EXPECT_EQ(System::ListingWindow::Text().find("Walls may not be parallel to the floor") !=
                  std::string::npos,
              c.walls.size() > 2)
        << c.what;
  }
  EXPECT_TRUE(
      Factory::CreateWiresFromWallsCalculator({}, {0, 0, 1})->CreateFeatureBodies().empty());
  // The walls are good here, so the direction alone causes the refusal: zero length in this call,
  // 1e19 in the next.
  EXPECT_TRUE(Factory::CreateWiresFromWallsCalculator(asInts(walls), {0, 0, 0})
                  ->CreateFeatureBodies()
                  .empty());
  EXPECT_TRUE(Factory::CreateWiresFromWallsCalculator(asInts(walls), {0, 0, 1e19})
                  ->CreateFeatureBodies()
                  .empty());
}
