// NC feature module functions on real kernel geometry of the fixtures (millimetre part, blocks
// 100 x 80 x 40 on z = 0, bores along z at x = y = 0) and on modelled parts: the ahead test,
// centres, heights and highest points, geometry lists, entity names, adjacency, threads and the
// modelling-record queries.
#include "ncfeat/ncfeat_module_functions.h"

#include "NcfeatTestSupport.h"
#include "cam/CamModuleRoot.h"
#include "cam/Kbe.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "part/Curves.h"
#include "part/Dirr.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "support/CamFixture.h"
#include "support/HistoryFixtures2.h"
#include "support/KernelFixtures.h"
#include "support/ModelFixtures.h"
#include "sys/Error.h"
#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Vorn;
using Vorn::Math::Point3;
using Vorn::Math::Vector3;
namespace Fx = Vorn::Test;

namespace
{
constexpr double kPi = 3.141592653589793;
// Positions from kernel extreme points and face data, scaled from metres.
constexpr double kTol = 1e-6;

// Compared with the result of VK_face_ask_type when a face is picked, so they have to match the
// kernel's own face class codes.
constexpr int kPlane    = 4001;
constexpr int kCylinder = 4002;
constexpr int kCone     = 4003;

// The checks are non-fatal: a wrong X does not hide a wrong Y or Z, and the calling loop goes on
// to its next row.
void expectPoint(const Point3& got, const Point3& want)
{
  EXPECT_NEAR(got.X(), want.X(), kTol);
  EXPECT_NEAR(got.Y(), want.Y(), kTol);
  EXPECT_NEAR(got.Z(), want.Z(), kTol);
}

// b = a + (sin t, 0, cos t) against d = z: ahead while the angle stays below 90.00001 degrees.
TEST(NcfeatAheadTest, AngleLimits)
{
  // Each row gives a start point and an angle from d; b is built from the two in the loop, so a
  // row never states b itself.
  struct Case
  {
    const char* what;
    Point3      a;
    double      degrees;
    bool        ahead;
  };
  const Case cases[] = {
      {"along d", {1, 2, 3}, 0.0, true},
      {"just below the limit", {1, 2, 3}, 90.000009, true},
      {"at the same level", {1, 2, 3}, 90.0, true},
      {"just beyond the limit", {1, 2, 3}, 90.00002, false},
      {"against d", {1, 2, 3}, 180.0, false},
      {"from the origin, where a x b is zero", {0, 0, 0}, 45.0, true},
      {"from the origin, behind", {0, 0, 0}, 135.0, false},
      {"turned the other way round the reference", {5, -4, 1}, -60.0, true},
      {"turned the other way, behind", {5, -4, 1}, -120.0, false},
  };
  // d has length 2 and the step from a to b has length 3, so the verdict must come from the angle
  // alone and not from unit vectors or a plain dot product against a fixed limit.
  const Vector3 d(0, 0, 2);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // At 90.000009 degrees the cosine is about -1.57e-7, so b lies some 4.7e-7 below a and still
    // counts as ahead; at 90.00002 degrees it is about -3.5e-7 and no longer does. A looser or
    // tighter angular limit breaks one of these two rows.
    const double t = c.degrees * kPi / 180.0;
    const Point3 b = c.a + Vector3(std::sin(t), 0.0, std::cos(t)) * 3.0;
    EXPECT_EQ(NCFEAT_is_ahead(c.a, b, d), c.ahead);
  }
  // Two equal points have no direction between them, so this case cannot come from an angle and is
  // pinned separately.
  EXPECT_TRUE(NCFEAT_is_ahead({1, 2, 3}, {1, 2, 3}, d)); // the same point counts as ahead
}

// A record kind that stands for its entities in another record by a table, as copied records do,
// and can be made to fail the way a host error would.
class MatchingRecord : public Cam::Schema::Generated<MatchingRecord, NCFEAT>
{
  MF_SCHEMA_CLASS(MatchingRecord);

public:
  // The part before the last "::" is the schema name passed to the registration below; the two
  // have to stay in step.
  static constexpr const char* kClassName  = "Vorn::NcfeatModuleTest::MatchingRecord";
  inline static int            ThisClassId = 0;

  // The object is made by the schema first and only then given its owner, type name and entities
  // by init_object. The tests call RegisterMatchingRecordSchema before they come here.
  static MatchingRecord* Create(tag_t owner, const std::vector<tag_t>& entities)
  {
    auto* record = Cam::Schema::NewObject<MatchingRecord>();
    record->init_object(owner, UString("HOLE"), entities, NULL_TAG);
    return record;
  }
  // Looks the entity up in the table and ignores the first tag. match must not be null, since it
  // is written without a check. An entity missing from the table and one mapped to NULL_TAG give
  // the same answer: NULL_TAG and false.
  bool ask_matching_entity(tag_t, tag_t entity, tag_t* match) override
  {
    // Raised before match is written, so after a failure the value the caller sees was not set
    // here. The test of the failing record relies on this to show that the guarded call itself
    // resets the match.
    if (fail)
      ERROR_RAISE(3610002, "entity %u cannot be matched", entity);
    const auto found = matches.find(entity);
    *match           = found == matches.end() ? NULL_TAG : found->second;
    return *match != NULL_TAG;
  }

  // Records get their coordinate system from their kind's creation.
  void GiveCoordinateSystem() { CreateIdentityCsys(this); }

  // From an entity of this record to its counterpart in the other one. Tests fill it after Create
  // and may change it between two calls, because it is read afresh on each lookup.
  std::map<tag_t, tag_t> matches;
  // While true, every lookup raises an error, even for an entity that the table holds.
  bool                   fail = false;

protected:
  // Protected, so that test code goes through Create and does not end up with a record on which
  // init_object has not run.
  MatchingRecord() = default;
};

// The registration is a function-local static: it is made on the first call and later calls hand
// back the same one. Each test that needs the schema can therefore call this without regard to the
// order in which the tests run.
const Cam::Schema::SchemaRegistration& RegisterMatchingRecordSchema()
{
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::NcfeatModuleTest", 1,
      {Cam::Schema::Describe<MatchingRecord>(100, 0x0, NCFEAT::kClassName)});
  return registration;
}

// Shared helpers for picking faces and edges by class and level. Levels are given in part units,
// while the kernel's boxes and radii come in its own units and have to be divided by the part's
// scale first.
class ModuleFunctionsTest : public NcfeatTest::Session
{
protected:
  // Factor from part units to kernel units: multiply when building a fixture, divide when reading
  // kernel values. In a millimetre part it is 0.001, so a block height of 40 is 0.04 in the
  // kernel.
  double f() const { return PART_ask_part_to_kernel_scale(m_part); }

  // Makes the fixture body belong to m_part and returns its tag, so that a body can be built and
  // handed on in one expression. Without an owner the body would have no part to take its units
  // from.
  tag_t own(const Fx::Fixture& fixture)
  {
    Fx::Check(Kernel::SetBodyPart(fixture.body, m_part), "body ownership");
    return fixture.body;
  }

  // Faces of the body of a class whose extent along z lies within [zLow, zHigh] (part units).
  std::vector<tag_t> faces(tag_t body, int faceClass, double zLow, double zHigh) const
  {
    std::vector<tag_t> all, picked;
    VK_body_ask_faces_sm(body, all);
    // The scale is that of the body's own part, because modelled plates live in a part of their
    // own; m_part serves only for a body that has none.
    const double s = 1.0 / PART_ask_part_to_kernel_scale(
                               Kernel::AskBodyPart(body) ? Kernel::AskBodyPart(body) : m_part);
    for (tag_t face : all)
    {
      double box[6];
      VK_face_ask_data(face, nullptr, nullptr, nullptr, box, nullptr, nullptr, nullptr);
      // The whole extent must lie in the range, overlap is not enough. On the counterbore, -1 to
      // 33 takes the bore (0 to 32) but not the counterbore wall (32 to 40), and 31 to 41 does the
      // reverse. A plane across z has equal lower and upper levels, so 39 to 41 finds the top at
      // 40 and leaves out the sides.
      if (VK_face_ask_type(face) == faceClass && box[2] * s >= zLow - 1e-6 &&
          box[5] * s <= zHigh + 1e-6)
        picked.push_back(face);
    }
    return picked;
  }
  // For ranges meant to hit exactly one face. Any other number fails the test but does not stop
  // it: with several the first is used, with none the caller goes on with NULL_TAG.
  tag_t face(tag_t body, int faceClass, double zLow, double zHigh) const
  {
    const std::vector<tag_t> found = faces(body, faceClass, zLow, zHigh);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? NULL_TAG : found.front();
  }
  // The circular edge of a face at level z.
  tag_t circleAt(tag_t face, double z) const
  {
    std::vector<tag_t> edges;
    VK_face_ask_edges_sm(face, edges);
    for (tag_t edge : edges)
    {
      auto   i = Cam::IEntityInterrogatorFactory::Create(edge, NULL_TAG, 1);
      double p[3];
      // The position is compared with z unscaled, as the interrogator answers in part units,
      // unlike the face boxes above. A bore through the block has one circle at 0 and one at 40,
      // so the level is what tells them apart. The interrogator is tested before it is asked for a
      // position.
      if (VK_edge_ask_type(edge) == 3002 && i && i->GetPosition(p) && std::fabs(p[2] - z) < 1e-6)
        return edge;
    }
    // Reports the failure without ending the test, since a fatal assertion cannot be used in a
    // function that returns a value.
    ADD_FAILURE() << "no circle at z = " << z;
    return NULL_TAG;
  }
  // Keeps the entities in the order given, which matters to the queries that answer from the first
  // suitable one.
  NCFEAT* record(const std::vector<tag_t>& entities)
  {
    return NcfeatTest::TestRecord::Create(m_part, entities, NULL_TAG);
  }
  NCFEAT* empty() { return record({}); }
};

TEST_F(ModuleFunctionsTest, CentroidOfTheFirstEntityWithACentre)
{
  const tag_t through   = own(Fx::MakeBlockWithThroughHole(f()));
  const tag_t bore      = face(through, kCylinder, -1, 41);
  const tag_t top       = face(through, kPlane, 39, 41);
  const tag_t sink      = own(Fx::MakeCountersink(f()));
  const tag_t frustum   = own(Fx::MakeFrustum(f()));
  // The frustum stands on z = 0 with height 20, so the middle of its cone is at z = 10.
  const tag_t frustumOn = face(frustum, kCone, -1, 21);
  // An arc in the plane x = 10 (own axes y, z and normal x): it keeps its centre as (20, 30, 10)
  // in its own coordinates, (10, 20, 30) absolute.
  const double sideways[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
  const tag_t  arc         = ARC_create(m_part, sideways, {10, 20, 30}, 4.0, 0.0, kPi);
  const tag_t  ellipse     = ELLIPSE_create(m_part, sideways, {-4, 5, 6}, 3.0, 2.0);
  const tag_t  point       = PT_create(m_part, {1, 2, 3});
  struct Case
  {
    const char*        what;
    std::vector<tag_t> entities;
    bool               found;
    Point3             centre;
  };
  // Order decides the answer: with the point before the bore the centre is (1, 2, 3) and not the
  // bore's (0, 0, 20), while a plane in front is passed over. For the countersink the middle of
  // the extent is (35 + 40) / 2 = 37.5, not the apex of the cone.
  const Case cases[] = {
      {"a bore: the middle of its extent on its axis", {bore}, true, {0, 0, 20}},
      {"a plane is skipped", {top, bore}, true, {0, 0, 20}},
      {"a countersink cone (z 35 to 40)", {face(sink, kCone, 34, 41)}, true, {0, 0, 37.5}},
      {"a frustum's cone (z 0 to 20)", {frustumOn}, true, {0, 0, 10}},
      {"a circular edge: its centre", {circleAt(bore, 40.0), bore}, true, {0, 0, 40}},
      {"a point", {point, bore}, true, {1, 2, 3}},
      {"an arc's centre mapped back to absolute", {arc}, true, {10, 20, 30}},
      {"an ellipse's centre", {ellipse}, true, {-4, 5, 6}},
      {"only a plane", {top}, false, {}},
      {"no entities", {}, false, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // No row expects (9, 9, 9), so a call that returns true without writing the centre is caught.
    // Rows that find nothing leave the value unchecked.
    Point3 centre(9, 9, 9);
    EXPECT_EQ(NCFEAT_ask_centroid(record(c.entities), &centre), c.found);
    if (c.found)
    {
      expectPoint(centre, c.centre);
    }
  }
  // A null record has to be turned down before the result pointer, null here as well, is used.
  EXPECT_FALSE(NCFEAT_ask_centroid(nullptr, nullptr));
}

TEST_F(ModuleFunctionsTest, HoleAxisOfTheFirstBore)
{
  // The floor is listed first, so the query has to pass over a plane before it reaches a bore.
  // Both bores share one axis, so x and y of the point are 0 whichever of them answers.
  const tag_t body = own(Fx::MakeCounterbore(f()));
  NCFEAT*     cb   = record(
            {face(body, kPlane, 31, 33), face(body, kCylinder, -1, 33), face(body, kCylinder, 31, 41)});
  Vector3 axis;
  Point3  point(9, 9, 9);
  ASSERT_TRUE(NCFEAT_ask_hole_axis(cb, &axis, &point));
  // Only the line of the axis is checked: which way a cylinder's axis runs is not laid down here,
  // and neither is the z of the point returned.
  EXPECT_NEAR(std::fabs(axis.Z()), 1.0, kTol);
  EXPECT_NEAR(point.X(), 0.0, kTol);
  EXPECT_NEAR(point.Y(), 0.0, kTol);
  EXPECT_FALSE(NCFEAT_ask_hole_axis(record({face(body, kPlane, 31, 33)}), &axis, &point));
  // The axis is a required result; without a place to put it the query fails even though the
  // record has a bore.
  EXPECT_FALSE(NCFEAT_ask_hole_axis(cb, nullptr, &point));
}

TEST_F(ModuleFunctionsTest, FeatureHeightAndMaxPoint)
{
  const tag_t  body = own(Fx::MakeBlockWithThroughHole(f()));
  NCFEAT*      hole = record({face(body, kCylinder, -1, 41)});
  // One over the square root of 2. In the tilted row the bore reaches from -5s to 45s, a height of
  // 50s or about 35.36. The base (0, 10, 0) is at level 0, so the highest point is 45s along the
  // unit direction (s, 0, s), which gives (22.5, 10, 22.5).
  const double s    = std::sqrt(0.5);
  struct Case
  {
    const char* what;
    Vector3     direction;
    Point3      base;
    double      height;
    Point3      maxPoint;
  };
  // The bore: radius 5, z from 0 to 40. Along (1, 0, 1) its highest level is (5 + 40) / sqrt 2,
  // reached at (5, 0, 40), and its lowest -5 / sqrt 2; the point handed back is the highest
  // level on the line through base.
  const Case cases[] = {
      {"up the axis", {0, 0, 1}, {5, 5, 0}, 40.0, {5, 5, 40}},
      {"down the axis", {0, 0, -1}, {5, 5, 0}, 40.0, {5, 5, 0}},
      // The level is measured along the unit direction; scaling the level by the direction given
      // would put the point at z = 120.
      {"up the axis, unnormalised", {0, 0, 3}, {5, 5, 0}, 40.0, {5, 5, 40}},
      {"across the bore", {1, 0, 0}, {0, 0, 7}, 10.0, {5, 0, 7}},
      {"tilted", {1, 0, 1}, {0, 10, 0}, 50.0 * s, {22.5, 10, 22.5}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Starts as true so that a successful call has to clear it; the empty record below starts from
    // false for the opposite reason.
    bool failed = true;
    EXPECT_NEAR(NCFEAT_ask_feature_height(hole, &c.direction, &failed), c.height, kTol);
    EXPECT_FALSE(failed);
    Point3 top;
    // Fatal, because top holds nothing worth comparing if the query failed.
    ASSERT_TRUE(NCFEAT_ask_max_point(hole, &c.direction, &c.base, &top));
    expectPoint(top, c.maxPoint);
  }
  const Vector3 up(0, 0, 1);
  const Point3  origin;
  bool          failed = false;
  // A height of 0 is also what a failure returns, so a caller has to look at the flag and not at
  // the value.
  EXPECT_EQ(NCFEAT_ask_feature_height(empty(), &up, &failed), 0.0);
  EXPECT_TRUE(failed);
  Point3 top;
  EXPECT_FALSE(NCFEAT_ask_max_point(empty(), &up, &origin, &top));
  // Both working pools are given back on every path.
  EXPECT_EQ(System::Memory::PoolsNamed("NCFEAT_ask_feature_height"), 0u);
  EXPECT_EQ(System::Memory::PoolsNamed("NCFEAT_ask_max_point"), 0u);
}

TEST_F(ModuleFunctionsTest, MaxPointAhead)
{
  const tag_t   body  = own(Fx::MakeInterruptedHole(f()));
  NCFEAT*       upper = record({face(body, kCylinder, 24, 41)}); // z 25 to 40
  NCFEAT*       lower = record({face(body, kCylinder, -1, 16)}); // z 0 to 15
  // The third vector has length 1e-11 and counts as no direction at all, so the call must answer
  // false and not normalise it.
  const Vector3 up(0, 0, 1), down(0, 0, -1), none(0, 0, 1e-11);
  // Both highest points are projected onto the line through this base, so only their levels along
  // the direction differ.
  const Point3  base(0, 0, 0);
  struct Case
  {
    const char*    what;
    NCFEAT *       a, *b;
    const Vector3* direction;
    bool           ahead;
  };
  // True means that the first record leads. Upwards the highest points are (0, 0, 40) and (0, 0,
  // 15), so the upper bore leads; downwards they are at z = 25 for the upper and z = 0 for the
  // lower, so the lower one does. A record against itself compares two equal points, which count
  // as ahead.
  const Case cases[] = {
      {"upper bore above the lower", upper, lower, &up, true},
      {"lower bore not above the upper", lower, upper, &up, false},
      {"downwards the lower bore leads", lower, upper, &down, true},
      {"a bore level with itself", upper, upper, &up, true},
      {"no direction", upper, lower, &none, false},
      {"a record without faces", upper, empty(), &up, false},
      {"no record", nullptr, lower, &up, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NCFEAT_is_max_point_ahead(c.a, c.b, c.direction, &base), c.ahead);
  }
}

TEST_F(ModuleFunctionsTest, GeometryListItemsCarryTheCallsCutData)
{
  const tag_t    body          = own(Fx::MakeCounterbore(f()));
  const tag_t    wall          = face(body, kCylinder, -1, 33);
  const tag_t    floor         = face(body, kPlane, 31, 33);
  RING_header_s* list          = CAMGEOM_create_list();
  // A list item carries both forms: its single tolerance is the mean, (0.01 + 0.03) / 2 = 0.02,
  // while its cut data keeps the pair as given. Unequal values make sure that neither one is
  // simply copied into the mean.
  const double   tolerances[2] = {0.01, 0.03};
  // Feed and avoidance type are to come through unchanged, whereas entity, material side, hole
  // status and tolerances are taken from the arguments of the call.
  CUTAPP_data_s  given;
  given.feed           = 250.0;
  given.feed_set       = true;
  given.avoidance_type = 2;
  given.entity         = floor; // replaced by the entity of the call
  ASSERT_TRUE(NCFEAT_append_an_entity_to_camgeom_list(wall, &given, MATERIAL_SIDE_left,
                                                      CAMGEOM_hole_closed, tolerances, list));
  ASSERT_TRUE(NCFEAT_append_an_entity_to_camgeom_list(floor, nullptr, MATERIAL_SIDE_right,
                                                      CAMGEOM_hole_open, tolerances, list));
  // Fatal, since the first and last nodes are dereferenced next. Items are appended at the end, so
  // the wall is first and the floor last.
  ASSERT_EQ(list->count, 2);
  const auto* first  = static_cast<const CAMGEOM_item_s*>(list->first->data);
  const auto* second = static_cast<const CAMGEOM_item_s*>(list->last->data);
  EXPECT_EQ(first->entity, wall);
  EXPECT_DOUBLE_EQ(first->tolerance, 0.02);
  EXPECT_EQ(first->hole_status, CAMGEOM_hole_closed);
  EXPECT_EQ(first->material_side, MATERIAL_SIDE_left);
  EXPECT_EQ(first->cut_app.entity, wall);
  EXPECT_TRUE(first->cut_app.entity_set);
  EXPECT_DOUBLE_EQ(first->cut_app.tolerances[0], 0.01);
  EXPECT_DOUBLE_EQ(first->cut_app.tolerances[1], 0.03);
  EXPECT_TRUE(first->cut_app.feed_set);
  EXPECT_DOUBLE_EQ(first->cut_app.feed, 250.0);
  EXPECT_EQ(first->cut_app.avoidance_type, 2);
  EXPECT_EQ(first->cut_app.material_side, MATERIAL_SIDE_left);
  EXPECT_EQ(first->cut_app.hole_status, CAMGEOM_hole_closed);
  // Without data the defaults: nothing set but what the call gives.
  EXPECT_EQ(second->cut_app.entity, floor);
  EXPECT_FALSE(second->cut_app.feed_set);
  EXPECT_EQ(second->cut_app.material_side, MATERIAL_SIDE_right);

  // Refused entities leave no item behind.
  const tag_t asleep    = smartObject();
  const tag_t condemned = smartObject();
  // The states are set after creation, so the two tags are real objects that must be refused for
  // their state alone; NULL_TAG joins them in the loop.
  PART_set_entity_state(asleep, PART_state_asleep);
  PART_set_entity_state(condemned, PART_state_condemned);
  for (tag_t refused : {NULL_TAG, asleep, condemned})
    EXPECT_FALSE(NCFEAT_append_an_entity_to_camgeom_list(refused, nullptr, MATERIAL_SIDE_none,
                                                         CAMGEOM_hole_none, tolerances, list));
  EXPECT_EQ(list->count, 2);

  // A record appends one item per entity to the same list, here 2 + 2 = 4. Existing items stay in
  // place.
  EXPECT_TRUE(NCFEAT_ask_camgeom_list(record({wall, floor}), nullptr, MATERIAL_SIDE_none,
                                      CAMGEOM_hole_open, tolerances, list));
  EXPECT_EQ(list->count, 4);
  // With no entity to append the answer is false, not an empty success; a missing list is refused
  // in the same way below.
  EXPECT_FALSE(NCFEAT_ask_camgeom_list(empty(), nullptr, MATERIAL_SIDE_none, CAMGEOM_hole_open,
                                       tolerances, list));
  EXPECT_FALSE(NCFEAT_ask_camgeom_list(record({wall}), nullptr, MATERIAL_SIDE_none,
                                       CAMGEOM_hole_open, tolerances, nullptr));
  // The list was created by this test and is given back here, after the last read of its items.
  CAMGEOM_delete_list(list);
}

TEST_F(ModuleFunctionsTest, FeatureNameOfAnEntityFitsTheCallersBuffer)
{
  // Kernel faces are objects of their part and carry user attributes too.
  const tag_t bore = face(own(Fx::MakeBlockWithThroughHole(f())), kCylinder, -1, 41);
  Attr::SetUserAttribute(bore, UString("CAM_FEATURE_NAME"), UString("Bore_a"));
  const tag_t plain     = smartObject();
  const tag_t attribute = smartObject();
  const tag_t knowledge = smartObject();
  Attr::SetUserAttribute(attribute, UString("CAM_FEATURE_NAME"), UString("pocket_3"));
  Cam::Kbe::SetAttribute(knowledge, "CAM_FEATURE_NAME", Cam::Kbe::Value::String("hole_12"));
  // The same object carries both kinds of name with different values, so the row for it shows
  // which source is asked first.
  Attr::SetUserAttribute(knowledge, UString("CAM_FEATURE_NAME"), UString("not this one"));
  const Fx::TwoOccurrences assembly = Fx::MakeTwoOccurrences(false);
  // The work part is moved to the component for the new object and then back to the assembly, so
  // that the prototype has an occurrence to be found below. Only the prototype is given the name;
  // the occurrence has to lead back to it.
  Part::Context::SetWorkPart(assembly.component);
  const tag_t prototype = smartObject();
  Attr::SetUserAttribute(prototype, UString("CAM_FEATURE_NAME"), UString("slot_1"));
  Part::Context::SetWorkPart(assembly.assembly);
  const tag_t occurrence = OCC_find_occurrence(assembly.occurrences[1], prototype);
  ASSERT_NE(occurrence, NULL_TAG);
  // The knowledge store is emptied and filled again once the parts are set up, so that the cases
  // start with exactly this one value in it.
  Cam::Kbe::Clear();
  Cam::Kbe::SetAttribute(knowledge, "CAM_FEATURE_NAME", Cam::Kbe::Value::String("hole_12"));

  struct Case
  {
    const char*                what;
    tag_t                      entity;
    std::size_t                size;
    bool                       found;
    const char*                name;
    NCFEAT_feature_name_kind_t kind;
  };
  // POCKET_3 has 8 characters and needs 9 bytes with its closing zero: size 9 succeeds, size 8
  // fails. A name that does not fit is not cut short; the buffer becomes an empty string and the
  // kind becomes none.
  const Case cases[] = {
      {"a user attribute, upper-cased", attribute, 64, true, "POCKET_3",
       NCFEAT_feature_name_user_attribute},
      {"the knowledge engine's value first", knowledge, 64, true, "HOLE_12",
       NCFEAT_feature_name_knowledge},
      {"an occurrence through its prototype", occurrence, 64, true, "SLOT_1",
       NCFEAT_feature_name_user_attribute},
      {"a kernel face", bore, 64, true, "BORE_A", NCFEAT_feature_name_user_attribute},
      {"exactly fits with its zero", attribute, 9, true, "POCKET_3",
       NCFEAT_feature_name_user_attribute},
      {"one byte short: not written", attribute, 8, false, "", NCFEAT_feature_name_none},
      {"no name", plain, 64, false, "", NCFEAT_feature_name_none},
      {"no entity", NULL_TAG, 64, false, "", NCFEAT_feature_name_none},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    char                       buffer[64];
    // Starts with a kind that a failing call must replace, just as the buffer is filled with x so
    // that its closing zero has to be written by the call, also when there is no name.
    NCFEAT_feature_name_kind_t kind = NCFEAT_feature_name_knowledge;
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(NCFEAT_ask_feature_name_of_entity(c.entity, buffer, c.size, &kind), c.found);
    EXPECT_STREQ(buffer, c.name);
    EXPECT_EQ(kind, c.kind);
    // Nothing is written past the size given.
    if (c.size < sizeof buffer)
    {
      // The guard covers only the small sizes: with 64 the next byte would be outside the array.
      EXPECT_EQ(buffer[c.size], 'x');
    }
  }
  // Refused for the missing buffer although the entity has a name; the kind pointer is left out
  // too.
  EXPECT_FALSE(NCFEAT_ask_feature_name_of_entity(attribute, nullptr, 64, nullptr));
  // The store is not part of this test's objects, so its value is removed for the tests that
  // follow.
  Cam::Kbe::Clear();
}

// Through hole: the bore shares its top circle with the top face and its bottom circle with the
// bottom face, and no edge with the block's sides.
TEST_F(ModuleFunctionsTest, EntityAdjacentToFaces)
{
  const tag_t body   = own(Fx::MakeBlockWithThroughHole(f()));
  const tag_t bore   = face(body, kCylinder, -1, 41);
  const tag_t top    = face(body, kPlane, 39, 41);
  const tag_t side   = faces(body, kPlane, -1, 41).front();
  // This circle bounds both the bore and the top face, which makes it the edge for the positive
  // rows.
  const tag_t circle = circleAt(bore, 40.0);
  struct Case
  {
    const char*        what;
    tag_t              entity;
    std::vector<tag_t> faces;
    bool               adjacent;
  };
  // An empty list and a list without any face differ: with no faces given there is no condition to
  // meet and the answer is true, but the list holding only the circle leaves nothing that can
  // match and gives false.
  const Case cases[] = {
      {"an edge on the face", circle, {top}, true},
      {"an edge not on the face", circle, {side}, false},
      {"the face among others, non-faces skipped", circle, {circle, side, top}, true},
      {"a face sharing an edge", bore, {side, top}, true},
      {"a face sharing none", bore, {side}, false},
      {"a list that holds no face", circle, {circle}, false},
      {"no faces given", circle, {}, true},
      {"a body is neither edge nor face", body, {top}, false},
      {"no entity", NULL_TAG, {top}, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NCFEAT_is_entity_adjacent_to_faces(c.entity, body, c.faces.data(),
                                                 static_cast<int>(c.faces.size())),
              c.adjacent);
  }
  // A null array counts as no faces given whatever the count says, so the 3 must not lead to a
  // read.
  EXPECT_TRUE(NCFEAT_is_entity_adjacent_to_faces(circle, body, nullptr, 3));
}

// Plate 100 x 80 x 20 with through holes: the simple hole's wall meets the plate's top and
// bottom faces, not its sides.
TEST_F(ModuleFunctionsTest, FeatureAdjacentToFaces)
{
  const Fx::ModelFixture plate  = Fx::MakePlateWithHoles();
  const tag_t            simple = plate.features.front();
  std::vector<tag_t>     walls;
  FEAT_ask_kt_faces_of_frec(plate.part, simple, walls);
  // Fatal, as the body and all later faces are reached through the first wall.
  ASSERT_FALSE(walls.empty());
  const tag_t        body = VK_face_ask_body_sm(walls.front());
  // The plate is 20 high, so 19 to 21 holds only its top. The range is in units of the plate's own
  // part, which the helper looks up from the body.
  const tag_t        top  = face(body, kPlane, 19, 21);
  const tag_t        side = faces(body, kPlane, -1, 21).front();
  std::vector<tag_t> edges;
  // Supplies an edge tag for the row that needs a list entry which is not a face.
  VK_face_ask_edges_sm(side, edges);
  struct Case
  {
    const char*        what;
    tag_t              frec;
    std::vector<tag_t> faces;
    bool               adjacent;
  };
  const Case cases[] = {
      {"the plate's top", simple, {top}, true},
      {"a side", simple, {side}, false},
      // Unlike an entity, a record given no face to test counts as adjacent.
      {"a list that holds no face", simple, {edges.front()}, true},
      {"no faces given", simple, {}, true},
      {"no record", NULL_TAG, {top}, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NCFEAT_is_feature_adjacent_to_faces(c.frec, NULL_TAG, c.faces.data(),
                                                  static_cast<int>(c.faces.size())),
              c.adjacent);
  }
}

// The M10 x 1.5 thread of length 15 starts at the hole's entry (z = 20) and ends at z = 5: its two
// curves are circles of radius 5 there, found from the thread record and from the hole record.
TEST_F(ModuleFunctionsTest, ThreadCurvesOfAModelledThreadedHole)
{
  const Fx::ModelFixture part   = Fx::MakeThreadedHole();
  const tag_t            hole   = part.features[0];
  const tag_t            thread = part.features[1];
  // The same two circles must come back from either record, so the hole has to lead to the thread
  // that was made on it.
  for (tag_t frec : {thread, hole})
  {
    SCOPED_TRACE(frec == thread ? "thread record" : "hole record");
    int    count  = 0;
    tag_t* curves = nullptr;
    NCFEAT_ask_thread_curves_of_frec(frec, &count, &curves);
    // Fatal, because the loop reads as many curves as the count says.
    ASSERT_EQ(count, 2);
    std::vector<double> levels;
    for (int i = 0; i < count; ++i)
    {
      double radius = 0.0;
      ASSERT_EQ(VK_curve_ask_radius(curves[i], &radius), 0);
      // The radius comes in kernel units and is scaled by the fixture's own part, while the
      // position read below is already in part units.
      EXPECT_NEAR(radius / PART_ask_part_to_kernel_scale(part.part), 5.0, kTol);
      auto   i2 = Cam::IEntityInterrogatorFactory::Create(curves[i], NULL_TAG, 1);
      double p[3];
      ASSERT_TRUE(i2 && i2->GetPosition(p));
      EXPECT_NEAR(p[0], 0.0, kTol);
      EXPECT_NEAR(p[1], 0.0, kTol);
      levels.push_back(p[2]);
    }
    // The order in which the two ends are handed back is not fixed, so the levels are sorted
    // before they are compared.
    std::sort(levels.begin(), levels.end());
    EXPECT_NEAR(levels[0], 5.0, kTol);
    EXPECT_NEAR(levels[1], 20.0, kTol);
    // The array belongs to the caller and is released in each pass, before the next record is
    // asked.
    SM_free(curves);
  }
  int    count  = -1;
  // A made-up non-null pointer, never dereferenced: the call has to reset it to null for a record
  // without a thread.
  tag_t* curves = reinterpret_cast<tag_t*>(1);
  NCFEAT_ask_thread_curves_of_frec(part.base, &count, &curves);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(curves, nullptr);
}

TEST_F(ModuleFunctionsTest, HoleRecordsAndTheirFaces)
{
  const Fx::ModelFixture plate = Fx::MakePlateWithHoles();
  for (tag_t hole : plate.features)
    EXPECT_TRUE(NCFEAT_is_hole_frec(hole));
  // The base record is no hole by nature, which is why it can serve for the name checks that
  // follow: any true answer there comes from the name alone.
  EXPECT_FALSE(NCFEAT_is_hole_frec(plate.base));
  // Records of older hole kinds are known by their names.
  FREC_set_custom_name(plate.base, UString("QJ_HOLE(3)"));
  EXPECT_TRUE(NCFEAT_is_hole_frec(plate.base));
  FREC_set_custom_name(plate.base, UString("VTL_HOLE_9"));
  EXPECT_TRUE(NCFEAT_is_hole_frec(plate.base));
  FREC_set_custom_name(plate.base, UString("VTL_HOL"));
  // VTL_HOL is one letter short of VTL_HOLE, so a shortened name must not pass, although
  // VTL_HOLE_9 with more behind it does.
  EXPECT_FALSE(NCFEAT_is_hole_frec(plate.base));

  Part::Context::SetWorkPart(plate.part);
  int    count = 0;
  tag_t* found = nullptr;
  NCFEAT_ask_faces_of_frec(plate.features.front(), &count, &found);
  // Fatal, since the first face is used for the record and the body below.
  ASSERT_EQ(count, 1); // a simple through hole: its wall
  EXPECT_EQ(VK_face_ask_type(found[0]), kCylinder);
  NCFEAT* record = NcfeatTest::TestRecord::Create(plate.part, {found[0]}, NULL_TAG);
  EXPECT_EQ(NCFEAT_ask_body_of_entity(record), VK_face_ask_body_sm(found[0]));
  EXPECT_EQ(NCFEAT_ask_body_of_entity(empty()), NULL_TAG);
  // Freed only here because found[0] is still read in the checks above.
  SM_free(found);
}

TEST_F(ModuleFunctionsTest, EntityOfASmartObjectIsItsParentInTheRecord)
{
  const tag_t outside = smartObject();
  const tag_t member  = smartObject();
  NCFEAT*     rec     = record({member});
  const tag_t so      = DIRR_create_doubles(NULL_TAG, 1, {0, 0, 0}, {0, 0, 1});
  // The parent outside the record comes first, so the search must go on past it and compare each
  // parent with the record's entities.
  OM::TagToTypedPointer<DIRR>(so)->SetParents({outside, member});
  EXPECT_EQ(NCFEAT_ask_entity_of_so(rec, so), member);
  EXPECT_EQ(NCFEAT_ask_entity_of_so(rec, member), NULL_TAG); // no smart object
  EXPECT_EQ(NCFEAT_ask_entity_of_so(rec, NULL_TAG), NULL_TAG);
  PART_set_entity_state(member, PART_state_condemned);
  // The member is still a parent and still in the record, but once it is condemned it is no longer
  // given out.
  EXPECT_EQ(NCFEAT_ask_entity_of_so(rec, so), NULL_TAG);
}

TEST_F(ModuleFunctionsTest, OccurrenceOfAnEntity)
{
  const Fx::TwoOccurrences assembly = Fx::MakeTwoOccurrences(false);
  Part::Context::SetWorkPart(assembly.component);
  const tag_t prototype = smartObject();
  Part::Context::SetWorkPart(assembly.assembly);
  const tag_t occ   = assembly.occurrences[0];
  const tag_t found = NCFEAT_ask_occurrence_of_entity(prototype, occ);
  // The prototype itself is what the call returns when it finds no occurrence, so equality here
  // would mean failure.
  ASSERT_NE(found, prototype);
  EXPECT_EQ(OCC_ask_prototype_of_occ(found), prototype);
  EXPECT_EQ(OCC_ask_part_occurrence(found), occ);
  // Kept as it is: null tags, an occurrence already, and no part occurrence to look in.
  EXPECT_EQ(NCFEAT_ask_occurrence_of_entity(prototype, NULL_TAG), prototype);
  EXPECT_EQ(NCFEAT_ask_occurrence_of_entity(NULL_TAG, occ), NULL_TAG);
  // The tag already is an occurrence under the first part occurrence; asking with the second one
  // must not move it to the other.
  EXPECT_EQ(NCFEAT_ask_occurrence_of_entity(found, assembly.occurrences[1]), found);
  EXPECT_EQ(NCFEAT_ask_occurrence_of_entity(prototype, prototype), prototype);
}

TEST_F(ModuleFunctionsTest, RemoveFromParamsClearsTheMapsOfTheGroupsTree)
{
  const Fx::CamContext cam    = Fx::BuildCamContext(Fx::ThreeOperationSetup(), m_part);
  NCFEAT*              rec    = record({smartObject()});
  PARAM*               group  = cam.Find("PROGRAM_1");
  PARAM*               inside = cam.Operation("DRILLING");
  PARAM*               other  = cam.Operation("FACE_MILLING");
  const tag_t          tag    = smartObject();
  // Each of the three gets one tag in the same map, so a count of 0 afterwards can only come from
  // the removal.
  for (PARAM* p : {group, inside, other})
    rec->set_map_tags(p, 0, &tag, 1);
  NCFEAT_remove_from_params(rec, group);
  EXPECT_EQ(rec->ask_num_map_tags(group, 0), 0);
  EXPECT_EQ(rec->ask_num_map_tags(inside, 0), 0);
  // The operation outside the group keeps its tag, so the removal follows the group's tree and
  // does not sweep all parameters of the record.
  EXPECT_EQ(rec->ask_num_map_tags(other, 0), 1);
}

TEST_F(ModuleFunctionsTest, MatchingEntityOfTheBaseRecordIsNone)
{
  NCFEAT*                a = record({smartObject()});
  NCFEAT*                b = record({smartObject()});
  NCFEAT_matching_pair_s pair{a, b};
  // Any value but NULL_TAG will do: it shows that the call writes the result even when there is no
  // match.
  tag_t                  match = 7;
  EXPECT_FALSE(NCFEAT_ask_matching_entity_guarded(smartObject(), &pair, &match));
  EXPECT_EQ(match, NULL_TAG);
  EXPECT_FALSE(NCFEAT_ask_matching_entity_guarded(smartObject(), nullptr, &match));
}
// The counterbore's two bores and its floor, matched onto the same faces of a second counterbore.
TEST_F(ModuleFunctionsTest, MappingAxisOfTheMatchingBore)
{
  RegisterMatchingRecordSchema();
  const tag_t     a      = own(Fx::MakeCounterbore(f()));
  const tag_t     b      = own(Fx::MakeCounterbore(f()));
  const tag_t     aFloor = face(a, kPlane, 31, 33), bFloor = face(b, kPlane, 31, 33);
  const tag_t     aBore = face(a, kCylinder, -1, 33), bBore = face(b, kCylinder, -1, 33);
  // The floor stands before the bore in both records, so a plane has to be passed over before the
  // axis can be taken from a matched pair.
  MatchingRecord* from = MatchingRecord::Create(m_part, {aFloor, aBore});
  NCFEAT*         to   = record({bFloor, bBore});
  from->matches        = {{aFloor, bFloor}, {aBore, bBore}};
  double direction[3];
  // The expected axis is read from the matched bore itself, because its sense along z is not known
  // beforehand and the result is compared with sign.
  ASSERT_EQ(
      VK_face_ask_data(bBore, nullptr, nullptr, direction, nullptr, nullptr, nullptr, nullptr), 0);
  const Vector3 boreAxis(direction);
  Vector3       mapped;
  // Given along the bore's own axis the match's axis comes back as it is, given against it the
  // match's axis is reversed.
  ASSERT_TRUE(NCFEAT_ask_mapping_axis(from, to, &boreAxis, &mapped));
  EXPECT_TRUE(mapped.Equals(boreAxis, kTol));
  const Vector3 against = -boreAxis;
  ASSERT_TRUE(NCFEAT_ask_mapping_axis(from, to, &against, &mapped));
  EXPECT_TRUE(mapped.Equals(against, kTol));
  const Vector3 across(1, 0, 0);
  // An axis square to the bore is neither along it nor against it, so no sign can be chosen and
  // the call fails.
  EXPECT_FALSE(NCFEAT_ask_mapping_axis(from, to, &across, &mapped));
  // A bore matched onto a face of another class is no match.
  from->matches[aBore] = bFloor;
  // The table still holds a match for the bore, but it is now a plane, which has no axis to hand
  // back.
  EXPECT_FALSE(NCFEAT_ask_mapping_axis(from, to, &boreAxis, &mapped));
}

TEST_F(ModuleFunctionsTest, MatchingEntityOfAFailingRecordIsReportedAndNone)
{
  RegisterMatchingRecordSchema();
  // Set so that failed assertions are reported and can be read back from Reports() below.
  MACH__checking_level          = 1;
  const tag_t            entity = smartObject();
  MatchingRecord*        rec    = MatchingRecord::Create(m_part, {entity});
  NCFEAT*                target = record({smartObject()});
  NCFEAT_matching_pair_s pair{rec, target};
  tag_t                  match = 7;
  const tag_t            other = smartObject();
  rec->matches                 = {{entity, other}};
  // The good case runs first on the same pair, so the later failure is due to the flag alone and
  // not to the setup.
  EXPECT_TRUE(NCFEAT_ask_matching_entity_guarded(entity, &pair, &match));
  EXPECT_EQ(match, other);
  EXPECT_TRUE(System::Assert::Reports().empty());

  rec->fail                = true;
  // The count runs on from earlier errors, so only its increase by one is checked. It also shows
  // that the raised error was handled inside the guarded call and did not reach the test.
  const int reportedBefore = Error::ReportedCount();
  EXPECT_FALSE(NCFEAT_ask_matching_entity_guarded(entity, &pair, &match));
  EXPECT_EQ(match, NULL_TAG);
  EXPECT_EQ(Error::ReportedCount(), reportedBefore + 1);
  // Fatal, because the text of the first report is read next.
  ASSERT_EQ(System::Assert::Reports().size(), 1u);
  EXPECT_NE(System::Assert::Reports()[0].text.find("response"), std::string::npos);
}

TEST_F(ModuleFunctionsTest, NormalIsTheFeaturesZAxis)
{
  RegisterMatchingRecordSchema();
  MACH__checking_level = 1;
  MatchingRecord* rec  = MatchingRecord::Create(m_part, {smartObject()});
  Vector3         normal;
  // A record without a coordinate system gives a plain false. The single report counted at the end
  // shows that this is not treated as a failed assertion.
  EXPECT_FALSE(NCFEAT_ask_ncfeat_normal(rec, &normal)); // no coordinate system yet
  rec->GiveCoordinateSystem();
  Point3  origin(1, 2, 3);
  // Chosen so that the normal, (0, 1, 0) x (0, 0, 1) = (1, 0, 0), differs from both given axes and
  // from the absolute z axis.
  Vector3 x(0, 1, 0), y(0, 0, 1);
  ASSERT_TRUE(rec->SetCoordinateSystem(origin, x, y));
  ASSERT_TRUE(NCFEAT_ask_ncfeat_normal(rec, &normal));
  EXPECT_TRUE(normal.Equals(Vector3(1, 0, 0), kTol)); // X x Y
  EXPECT_FALSE(NCFEAT_ask_ncfeat_normal(rec, nullptr));
  ASSERT_EQ(System::Assert::Reports().size(), 1u);
  EXPECT_NE(System::Assert::Reports()[0].text.find("normal != NULL"), std::string::npos);
}
// The type comes from the recogniser of the record's own part: without a CAM module root there is
// none (reported); with one, the recogniser is found and asked.
TEST_F(ModuleFunctionsTest, FeatureTypeNeedsThePartsRecogniser)
{
  CamTest::FakeFeatureRecognizer recognizer;
  // Installed before the first query, so in that query only the module root is lacking.
  recognizer.Install();
  const Fx::ModelFixture plate = Fx::MakePlateWithHoles();
  MACH__checking_level         = 1;
  // Without a root the type is an empty string and one assertion is reported; the call returns
  // normally.
  EXPECT_TRUE(NCFEAT_ask_feature_type(plate.features.front()).empty());
  ASSERT_EQ(System::Assert::Reports().size(), 1u);
  EXPECT_NE(System::Assert::Reports()[0].text.find("pModuleRoot != nullptr"), std::string::npos);
  ASSERT_NE(PART_establish_cam_module_root(plate.part), nullptr);
  // The type returned is left unchecked. What counts is that the number of reports stays at 1, as
  // a second missing root would add another.
  NCFEAT_ask_feature_type(plate.features.front());
  EXPECT_EQ(System::Assert::Reports().size(), 1u); // the recogniser was there to ask
}
} // namespace
