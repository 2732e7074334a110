// The engine's find operation on bodies built by Booleans: feature objects of the bundled library's
// classes with their members, faces and frames; only requested types and what derives from them;
// the search settings; bad input refused with a clear text.
#include "TestEngine.h"
#include "support/FeatureBodies.h"
#include "support/KernelFixtures.h"

#include "fbm/QivException.h"
#include "fbm/QivList.h"
#include "fbm/QivProperties.h"
#include "kernel/FaceGraph.h"
#include "kernel/KernelBench.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "part/Part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace Vorn;
using namespace Vorn::FbmTest;
using Vorn::Test::FeatureBodyBuilder;
using Vorn::Test::RoundSpec;

namespace
{
// Adds to the engine fixture a way to put a test body into a part and a short form of the search.
// The tests build a body, collect its faces and compare the features found with the sizes it was
// built with.
class FindFeaturesEngine : public EngineTest
{
protected:
  // A body of the builder in a new part of the units, with its faces.
  std::vector<tag_t> facesOf(FeatureBodyBuilder& builder, PART_units_t units)
  {
    const tag_t part = PART_create_part(units == PART_inches ? "find_in" : "find_mm", units);
    // Has to happen before the search, because the engine reports lengths in the units of the
    // body's part.
    Vorn::Test::Check(Kernel::SetBodyPart(builder.Body(), part), "body part");
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(builder.Body(), faces);
    return faces;
  }

  // Searches among the given faces and returns the features. The list counts from 1, so the first
  // is get(1).
  QivObjList<QivFbmFeature*> find(const std::vector<std::string>& types,
                                  const std::vector<tag_t>& faces, double ratio = 0.0)
  {
    QivProperties properties;
    // A ratio of 0 leaves the property unset, which is not the same as passing 0.
    if (ratio > 0)
      properties.set(7, ratio);
    QivObjList<QivFbmFeature*> found;
    engine->findFeatures(types, faces, properties, found);
    return found;
  }

  // Gives -1 when the member is missing or no double. The sizes expected in these tests are 0 or
  // more, so a missing member fails the comparison instead of crashing.
  static double number(const QivFbmFeature* f, const char* member)
  {
    const auto* value = dynamic_cast<const QivDouble*>(f->getMemberValue(member));
    return value ? value->getValue() : -1.0;
  }
};

// A hole of diameter 8 and depth 15 from the top at z = 40, ending in a drill point.
RoundSpec blindDrilled(double scale)
{
  RoundSpec s;
  s.at    = {10 * scale, 5 * scale, 40 * scale};
  s.steps = {{8 * scale, 15 * scale}};
  s.end   = RoundSpec::point;
  return s;
}

TEST_F(FindFeaturesEngine, BlindHoleBecomesAFeatureOfItsClassInPartUnits)
{
  struct Units
  {
    PART_units_t units;
    double       partToKernel;
  };
  // Kernel lengths are metres, so a diameter of 8 is 0.008 in the first case and 0.2032 in the
  // second. Both must be reported as 8, since the features speak in part units.
  for (const Units u : {Units{PART_millimetres, 0.001}, Units{PART_inches, 0.0254}})
  {
    FeatureBodyBuilder builder(u.partToKernel);
    builder.Block();
    builder.Add(blindDrilled(1.0));
    const auto faces = facesOf(builder, u.units);
    const auto found = find({"HOLE_ROUND_STRAIGHT"}, faces);
    ASSERT_EQ(found.size(), 1u);
    const QivFbmFeature* f = found.get(1);
    EXPECT_EQ(f->getClass()->getNiceName(), "Round straight hole");
    EXPECT_NEAR(number(f, "DIAMETER"), 8.0, 1e-6);
    EXPECT_NEAR(number(f, "DEPTH"), 15.0, 1e-6);
    EXPECT_NEAR(number(f, "TIP_ANGLE"), 118.0, 1e-6);
    // The cylindrical wall and the drill point; the plane the hole opens in is not part of it.
    EXPECT_EQ(f->getGeometry().size(), 2u);
    // A geometry member is a list of references, and each holds its face tag as a long. The casts
    // go down these steps, with a null check before each use.
    const auto* wall = dynamic_cast<const QivObjListValue*>(f->getMemberValue("FACES_CYLINDER_1"));
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->items().size(), 1u);
    const auto* ref = dynamic_cast<const QivRefGeometry*>(wall->items().get(1));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(VK_face_ask_type(static_cast<tag_t>(ref->getEntity())), QB_CLASS_cyl);
    ASSERT_NE(f->getPosition(), nullptr);
    EXPECT_NEAR(f->getPosition()->getOrigin().x, 10.0, 1e-9);
    EXPECT_NEAR(f->getPosition()->getOrigin().z, 40.0, 1e-9);
    // The frame sits at the opening and its Z runs into the material, in the direction a drill
    // travels.
    EXPECT_NEAR(f->getPosition()->getZDirection().z, -1.0, 1e-12);
    // A blind hole can be read from its open end alone, so there is no second reading.
    EXPECT_TRUE(f->getAlternatives().empty());
  }
}

TEST_F(FindFeaturesEngine, OnlyRequestedTypesAndTheirSubtypesAreFound)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  builder.Add(blindDrilled(1.0));
  const auto faces = facesOf(builder, PART_millimetres);
  EXPECT_TRUE(find({"BOSS_ROUND_STRAIGHT"}, faces).empty());
  // Asking for the class above must also find the hole, because a request covers what derives from
  // it.
  const QivClass* parent = model->getFeatureType("HOLE_ROUND_STRAIGHT")->getSuper();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(find({parent->getSimpleName()}, faces).size(), 1u) << parent->getName();
  // Faces given: only features wholly among them.
  EXPECT_TRUE(find({"HOLE_ROUND_STRAIGHT"}, {faces.front()}).empty());
}

TEST_F(FindFeaturesEngine, ShallowBoreUnderTheRatioIsARoundPocket)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  RoundSpec s;
  s.at    = {0, 0, 40};
  // Diameter 30 and depth 5 give a depth to diameter ratio of about 0.17. That is under the limit
  // of 1.0 used in the second search, and without a limit the same bore counts as a hole.
  s.steps = {{30, 5}};
  s.end   = RoundSpec::flat;
  builder.Add(s);
  const auto faces = facesOf(builder, PART_millimetres);
  const auto types = std::vector<std::string>{"HOLE_ROUND_STRAIGHT", "POCKET_ROUND_STRAIGHT"};
  ASSERT_EQ(find(types, faces).size(), 1u);
  EXPECT_EQ(find(types, faces).get(1)->getClass()->getSimpleName(), "HOLE_ROUND_STRAIGHT");
  const auto found = find(types, faces, 1.0);
  // Both types are requested, yet the bore comes out once: the limit changes its class and does
  // not add a second feature.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.get(1)->getClass()->getSimpleName(), "POCKET_ROUND_STRAIGHT");
  EXPECT_NEAR(number(found.get(1), "DEPTH"), 5.0, 1e-6);
  EXPECT_NE(found.get(1)->getMemberValue("FACES_BOTTOM_1"), nullptr);
}

TEST_F(FindFeaturesEngine, BossWithItsHeightAndTop)
{
  FeatureBodyBuilder builder(0.001);
  // The block is 10 high, so the boss starts on its top plane at z = 10.
  builder.Block(100, 80, 10);
  RoundSpec s;
  s.kind  = RoundSpec::boss;
  s.at    = {0, 0, 10};
  s.steps = {{20, 15}};
  builder.Add(s);
  const auto found = find({"BOSS_ROUND_STRAIGHT"}, facesOf(builder, PART_millimetres));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NEAR(number(found.get(1), "DIAMETER"), 20.0, 1e-6);
  EXPECT_NEAR(number(found.get(1), "HEIGHT"), 15.0, 1e-6);
  EXPECT_NE(found.get(1)->getMemberValue("FACES_TOP_1"), nullptr);
}

TEST_F(FindFeaturesEngine, BadInputIsRefusedWithAClearText)
{
  // Both builders stay alive through the test, so the faces of the second case are valid ones and
  // are refused solely for lying on two bodies.
  FeatureBodyBuilder one(0.001), two(0.001);
  one.Block();
  two.Block();
  const auto          a     = facesOf(one, PART_millimetres);
  const auto          b     = facesOf(two, PART_millimetres);
  tag_t               sheet = NULL_TAG;
  const QB_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  // A flat disc has a face but no volume, which brings it past the check for living faces to the
  // one for a solid.
  Vorn::Test::Check(QB_BODY_create_sheet_circle(0.01, &basis, &sheet), "sheet");
  std::vector<tag_t> sheetFaces;
  VK_body_ask_faces_sm(sheet, sheetFaces);
  struct Bad
  {
    const char*        name;
    std::vector<tag_t> faces;
    const char*        text;
  };
  // Three inputs that fail for different reasons, so each must be named by its own text.
  const Bad cases[] = {
      {"DeadTag", {static_cast<tag_t>(0x7ffffff0)}, "is not a face of an alive body"},
      {"TwoBodies", {a.front(), b.front()}, "the faces lie on two bodies"},
      {"Sheet", sheetFaces, "the body is not a solid"},
  };
  for (const Bad& c : cases)
  {
    SCOPED_TRACE(c.name);
    try
    {
      find({"HOLE_ROUND_STRAIGHT"}, c.faces);
      // Records the failure and goes on, so that the remaining cases still run.
      ADD_FAILURE() << "no exception";
    }
    catch (const QivException& e)
    {
      // Compares a part of the message, leaving its other wording free.
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
}
} // namespace

TEST_F(FindFeaturesEngine, IdentifyAtEntitiesAndMatchOnExactlyTheFaces)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  builder.Add(blindDrilled(1.0));
  RoundSpec other = blindDrilled(1.0);
  // The same hole at another place, so the two can be told apart by their faces and not by their
  // sizes.
  other.at        = {-20, -10, 40};
  builder.Add(other);
  const auto faces = facesOf(builder, PART_millimetres);
  const auto all   = find({"HOLE_ROUND_STRAIGHT"}, faces);
  ASSERT_EQ(all.size(), 2u);
  // Features hold their faces as longs; the kernel and the engine's inputs want tags.
  std::vector<tag_t> first;
  for (long e : all.get(1)->getGeometry())
    first.push_back(static_cast<tag_t>(e));
  ASSERT_EQ(first.size(), 2u);

  struct Identify
  {
    const char*        name;
    // Kind 0 wants features that lie wholly on the entities, kind 1 those that touch them. Any
    // other value, such as the 2 tried below, is refused.
    int                kind;
    std::vector<tag_t> entities;
    std::size_t        found;
  };
  // The wall of one hole shows the difference: under kind 0 it finds nothing, as the drill point
  // is not given, while under kind 1 it finds that hole. The body stands for all its faces and
  // gives both.
  const Identify identify[] = {
      {"WhollyOnTheBody", 0, {builder.Body()}, 2},
      {"WhollyOnOneHolesFaces", 0, first, 1},
      {"WhollyOnOneWallOnly", 0, {first.front()}, 0},
      {"TouchingOneWall", 1, {first.front()}, 1},
  };
  for (const Identify& c : identify)
  {
    SCOPED_TRACE(c.name);
    QivObjList<QivFbmFeature*> found;
    engine->identifyFeatures(c.kind, {"HOLE_ROUND_STRAIGHT"}, c.entities, found);
    EXPECT_EQ(found.size(), c.found);
  }
  QivObjList<QivFbmFeature*> none;
  EXPECT_THROW(engine->identifyFeatures(2, {"HOLE_ROUND_STRAIGHT"}, first, none), QivException);

  struct Match
  {
    const char*        name;
    std::string        type;
    std::vector<tag_t> faces;
    std::size_t        found;
  };
  // The given faces must be exactly those of the feature: wall and point match, the wall alone
  // does not.
  const Match match[] = {
      {"ExactFaces", "HOLE_ROUND_STRAIGHT", first, 1},
      {"ExactFacesAnyType", "", first, 1},
      {"OneFaceShort", "HOLE_ROUND_STRAIGHT", {first.front()}, 0},
      {"OtherType", "BOSS_ROUND_STRAIGHT", first, 0},
  };
  for (const Match& c : match)
  {
    SCOPED_TRACE(c.name);
    QivObjList<QivFbmFeature*> found;
    engine->matchGeometry(c.type, c.faces, found);
    ASSERT_EQ(found.size(), c.found);
    if (c.found == 1)
    {
      EXPECT_EQ(found.get(1)->getClass()->getSimpleName(), "HOLE_ROUND_STRAIGHT");
    }
  }
  // Having no faces at all is an error, unlike faces that match nothing.
  EXPECT_THROW(engine->matchGeometry("HOLE_ROUND_STRAIGHT", {}, none), QivException);
}

// A search direction (the tool's access) puts the reading from it first; with the flag, features
// that cannot be read from it are left out.
TEST_F(FindFeaturesEngine, SearchDirectionChoosesTheReading)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  // The box runs from y = -41 to 10 and from z = 15 to 25. It cuts the through hole at y = 0 into
  // two pieces and passes clear of the blind hole at y = 30.
  builder.CutBox({-51, -41, 15}, {102, 51, 10});
  RoundSpec through;
  through.at    = {-30, 0, 40};
  // As deep as the block is high, so the hole opens at z = 40 and at z = 0 and can be read from
  // either end.
  through.steps = {{10, 40}};
  builder.Add(through);
  RoundSpec blind = blindDrilled(1.0);
  blind.at        = {10, 30, 40}; // beside the slot
  builder.Add(blind);
  const auto faces = facesOf(builder, PART_millimetres);
  const auto types =
      std::vector<std::string>{"HOLE_ROUND_INTERRUPTED_STRAIGHT", "HOLE_ROUND_STRAIGHT"};
  struct Case
  {
    const char* name;
    QivXYZ      access;
    bool        only;
    // Without the flag both holes are found whatever the direction, which then decides just the
    // order of the readings. With it, the blind hole drops out from below and both drop out from
    // the side.
    std::size_t found;
    double      originZ; // of the interrupted hole's first reading
  };
  const Case cases[] = {
      {"FromAbove", {0, 0, 1}, false, 2, 40.0},
      {"FromBelow", {0, 0, -1}, false, 2, 0.0},
      {"OnlyFromBelow", {0, 0, -1}, true, 1, 0.0},
      {"OnlyFromTheSide", {1, 0, 0}, true, 0, 0.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    QivProperties properties;
    properties.set(3, c.only);
    // The direction points from the part towards the tool.
    properties.set(4, new QivUVector3(c.access));
    QivObjList<QivFbmFeature*> found;
    engine->findFeatures(types, faces, properties, found);
    ASSERT_EQ(found.size(), c.found);
    for (const QivFbmFeature* f : found)
      if (f->getClass()->getSimpleName() == "HOLE_ROUND_INTERRUPTED_STRAIGHT")
      {
        EXPECT_NEAR(f->getPosition()->getOrigin().z, c.originZ, 1e-9);
        // The frame's Z runs into the hole, against the access direction: access from above at +1
        // gives -1.
        EXPECT_NEAR(f->getPosition()->getZDirection().z, -c.access.z, 1e-12);
        // The reading from the opposite end is kept as the alternative, even when the flag is set.
        EXPECT_EQ(f->getAlternatives().size(), 1u);
      }
  }
}

// A block as another system writes it (every face free-form) with a closed pocket, a through
// slot, a step, an open pocket and a round-ended slot: one object each with the sizes it was cut
// with, all reached from +Z; the hole classes find nothing on it.
TEST_F(FindFeaturesEngine, MilledFeaturesOfABlockBecomeObjectsOfTheirClasses)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  // The cut goes from z = 30 to 41, one past the top at 40, so that no face of the tool lies in
  // the block's face. Its depth in the block is 10.
  builder.CutBox({-40, -30, 30}, {30, 20, 11});
  // Longer than the block on both sides, so the slot's length is the block's own 80 and not the 82
  // of the box.
  builder.CutBox({0, -41, 32}, {8, 82, 9});
  // From x = 40 to 51 with the block ending at 50, which leaves a width of 10; the depth is 40 -
  // 35 = 5.
  builder.CutBox({40, -41, 35}, {11, 82, 6});
  // Runs in from outside at y = -41 to -16, of which 24 lie in the block that starts at -40. This
  // is the expected length.
  builder.CutBox({12, -41, 30}, {20, 25, 11});
  // The box is 20 long and the two cylinders of diameter 10 add a half round at each end: 20 + 5 +
  // 5 gives the length 30 with a corner radius of 5.
  builder.CutBox({-35, 15, 34}, {20, 10, 7});
  builder.CutCylinder({-35, 20, 34}, {0, 0, 1}, 10, 7);
  builder.CutCylinder({-15, 20, 34}, {0, 0, 1}, 10, 7);
  // The search runs on the copy, so it is the copy that gets the part. No face is a plain plane or
  // cylinder there, and the engine has to recognise the shapes.
  const tag_t body = Kernel::FreeFormCopy(builder.Body());
  ASSERT_NE(body, NULL_TAG);
  Vorn::Test::Check(Kernel::SetBodyPart(body, PART_create_part("milled", PART_millimetres)),
                    "body part");
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);

  struct Expected
  {
    double length, width, depth, cornerRadius;
  };
  const std::map<std::string, Expected> expected{
      {"POCKET_RECTANGULAR_STRAIGHT", {30, 20, 10, 0}},
      {"SLOT_RECTANGULAR_STRAIGHT", {80, 8, 8, 0}},
      {"SIDE_NOTCH_STRAIGHT", {80, 10, 5, 0}},
      {"POCKET_RECTANGULAR_OPEN_STRAIGHT", {24, 20, 10, 0}},
      {"SLOT_U_STRAIGHT", {30, 10, 6, 5}},
  };
  // The request is made from the expected names, so a new entry in the table is searched for
  // without further changes.
  std::vector<std::string> types;
  for (const auto& [name, e] : expected)
    types.push_back(name);
  const auto found = find(types, faces);
  ASSERT_EQ(found.size(), expected.size());
  std::set<std::string> seen;
  for (std::size_t i = 1; i <= found.size(); ++i)
  {
    const QivFbmFeature* f    = found.get(i);
    const std::string    name = f->getClass()->getSimpleName();
    SCOPED_TRACE(name);
    // Must stop here for an unknown name, because the lookup below would throw.
    ASSERT_TRUE(expected.count(name));
    seen.insert(name);
    const Expected& e = expected.at(name);
    EXPECT_NEAR(number(f, "LENGTH"), e.length, 1e-4);
    EXPECT_NEAR(number(f, "WIDTH"), e.width, 1e-4);
    EXPECT_NEAR(number(f, "DEPTH"), e.depth, 1e-4);
    EXPECT_NEAR(number(f, "CORNER_RADIUS"), e.cornerRadius, 1e-4);
    ASSERT_NE(f->getPosition(), nullptr);
    EXPECT_NEAR(f->getPosition()->getZDirection().z, -1.0, 1e-9);
    const auto* floor = dynamic_cast<const QivObjListValue*>(f->getMemberValue("FACES_FLOOR"));
    ASSERT_NE(floor, nullptr);
    EXPECT_GE(floor->items().size(), 1u);
  }
  // Together with the equal count above, this shows that each class was found once and none twice.
  EXPECT_EQ(seen.size(), expected.size());
  EXPECT_TRUE(find({"ZQHOLE", "HOLE_ROUND_STRAIGHT", "HOLE_ROUND_INTERRUPTED_STRAIGHT",
                    "POCKET_ROUND_STRAIGHT"},
                   faces)
                  .empty());
}

namespace
{
TEST_F(FindFeaturesEngine, AnyStartFaceReachesTheWholeFeature)
{
  FeatureBodyBuilder builder(0.001);
  builder.Block();
  builder.Add(blindDrilled(1.0));
  const auto faces = facesOf(builder, PART_millimetres);
  // The drilled body has one cylindrical face, so the loop ends with the hole's wall.
  tag_t      wall  = NULL_TAG;
  for (tag_t f : faces)
    if (VK_face_ask_type(f) == QB_CLASS_cyl)
      wall = f;
  ASSERT_NE(wall, NULL_TAG);
  QivProperties anyStart;
  anyStart.set(2, true);
  anyStart.set(8, true); // options given: read by no search, the result is the same
  QivObjList<QivFbmFeature*> found;
  // Only the wall is given. Property 2 lets it act as a start, so the feature may also take in the
  // drill point, which is not among the faces.
  engine->findFeatures({"HOLE_ROUND_STRAIGHT"}, {wall}, anyStart, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.get(1)->getGeometry().size(), 2u) << "the wall and the drill point";
  // The top plane starts no hole feature; without the property the wall alone holds none.
  QivObjList<QivFbmFeature*> none;
  engine->findFeatures({"HOLE_ROUND_STRAIGHT"}, {faces.front()}, anyStart, none);
  EXPECT_TRUE(none.empty());
  // Without the property the faces are a limit instead, and the hole does not lie wholly on its
  // wall.
  EXPECT_TRUE(find({"HOLE_ROUND_STRAIGHT"}, {wall}).empty());
}

// A body of no part reads its units from the engine's settings of the work part: the kernel
// scale factor (setting 3) before the unit system (setting 2).
TEST_F(FindFeaturesEngine, BodyOfNoPartTakesTheUnitsOfTheEngineSettings)
{
  // Zero stands for a setting that is left out.
  struct Case
  {
    const char* name;
    int         units;
    double      scale;
  };
  // 1 / 0.0254 is about 39.37 part units per metre, which turns the built diameter of 0.2032 back
  // into 8. The third case adds a unit setting to the same scale and must still give 8.
  for (const Case c : {Case{"Scale", 0, 1.0 / 0.0254}, Case{"Units", 2, 0.0},
                       Case{"ScaleBeforeUnits", 1, 1.0 / 0.0254}})
  {
    SCOPED_TRACE(c.name);
    // The engine is the same in every pass, so the settings of the case before have to be taken
    // out first.
    engine->getSettings().remove(2);
    engine->getSettings().remove(3);
    if (c.units != 0)
      engine->getSettings().set(2, c.units);
    if (c.scale > 0)
      engine->getSettings().set(3, c.scale);
    FeatureBodyBuilder builder(0.0254);
    builder.Block();
    builder.Add(blindDrilled(1.0));
    // The faces are fetched here without the fixture's helper, since that would put the body into
    // a part and the settings would not be asked.
    ASSERT_EQ(PART_ask_part_of_object(builder.Body()), NULL_TAG);
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(builder.Body(), faces);
    const auto found = find({"HOLE_ROUND_STRAIGHT"}, faces);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(number(found.get(1), "DIAMETER"), 8.0, 1e-6);
    EXPECT_NEAR(number(found.get(1), "DEPTH"), 15.0, 1e-6);
  }
}

// The geometry exchanger carries entities both ways: only alive ones, each once, a feature's
// only of its body; a record's faces widen to their whole surfaces for a search.
TEST_F(FindFeaturesEngine, GeometryExchangerCarriesAliveEntitiesBothWays)
{
  // A body whose cylinder is divided into two faces, which makes a single face differ from its
  // whole surface.
  const Vorn::Test::Fixture split = Vorn::Test::MakeTwoTouchingCylinders(0.001);
  FeatureBodyBuilder        other(0.001);
  other.Block();
  std::vector<tag_t> faces, otherFaces, edges;
  VK_body_ask_faces_sm(split.body, faces);
  VK_body_ask_faces_sm(other.Body(), otherFaces);
  VK_body_ask_edges_sm(split.body, edges);
  std::vector<tag_t> otherEdges;
  VK_body_ask_edges_sm(other.Body(), otherEdges);
  std::vector<tag_t> halves;
  for (tag_t f : faces)
    if (VK_face_ask_type(f) == QB_CLASS_cyl)
      halves.push_back(f);
  ASSERT_EQ(halves.size(), 2u);
  const tag_t dead = static_cast<tag_t>(0x7ffffff0);

  // A face is enough to set the exchanger up; it works for the body that face belongs to.
  engine->setGeomExchanger(halves[0]);
  FbmGeomExchanger* geometry = engine->getGeomExchanger();
  ASSERT_NE(geometry, nullptr);
  ASSERT_EQ(geometry->getBody(), split.body);

  // For a feature, the dead tag, the repeat and the other body's face are dropped and the order is
  // kept. With the flag set, as for an attribute, the other body's living face stays.
  QivList<long> feature, attribute;
  geometry->importSmGeometry({halves[0], dead, otherFaces[0], halves[0], halves[1]}, feature,
                             false);
  EXPECT_EQ(feature, (QivList<long>{static_cast<long>(halves[0]), static_cast<long>(halves[1])}));
  geometry->importSmGeometry({halves[0], dead, otherFaces[0]}, attribute, true);
  EXPECT_EQ(attribute,
            (QivList<long>{static_cast<long>(halves[0]), static_cast<long>(otherFaces[0])}));
  std::vector<tag_t> out;
  // The way back checks the tags as well, so an entity that died in the meantime is not handed
  // out.
  geometry->exportSmGeometry(QivList<long>{static_cast<long>(halves[1]), static_cast<long>(dead)},
                             out);
  EXPECT_EQ(out, std::vector<tag_t>{halves[1]});

  // A datum list of references and back; a value of no geometry kind takes nothing.
  const QivClass* wallType =
      model->getFeatureType("HOLE_ROUND_STRAIGHT")->getMember("FACES_CYLINDER_1", true)->getType();
  // Made through the member's declared type, so it is the kind of value a real feature holds. The
  // test owns it and purges it when done.
  QivObject* wall = wallType->createObject();
  EXPECT_TRUE(geometry->importGeometry({halves[1], dead, halves[0]}, wall));
  ASSERT_EQ(static_cast<QivObjListValue*>(wall)->items().size(), 2u);
  out.clear();
  geometry->exportGeometry(wall, out);
  EXPECT_EQ(out, (std::vector<tag_t>{halves[1], halves[0]}));
  wall->purge();
  QivDouble number(1.0);
  // A value that can't hold geometry is turned down by the result, not by an exception, and
  // exporting it yields nothing.
  EXPECT_FALSE(geometry->importGeometry({halves[0]}, &number));
  out.clear();
  geometry->exportGeometry(&number, out);
  EXPECT_TRUE(out.empty());

  // Expansion: one half gives its surface's both halves, an edge its faces, the body all.
  struct Expand
  {
    const char*        name;
    std::vector<tag_t> entities;
    std::size_t        count;
  };
  // An edge gives the two faces it joins. Of the other body, a face passes through unwidened and
  // an edge gives nothing; the dead tag is dropped.
  const Expand cases[] = {{"Half", {halves[1]}, 2u},
                          {"Edge", {edges.front()}, 2u},
                          {"Body", {split.body}, faces.size()},
                          {"OtherBodysFaceStaysItself", {otherFaces[0], dead}, 1u},
                          {"OtherBodysEdge", {otherEdges.front()}, 0u}};
  for (const Expand& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::vector<tag_t> expanded;
    geometry->expandZqGeometry(c.entities, expanded);
    EXPECT_EQ(expanded.size(), c.count);
  }
  // Compared as sets, because the order of the widened faces does not matter.
  std::vector<tag_t> both;
  geometry->expandZqGeometry({halves[1]}, both);
  EXPECT_EQ(std::set<tag_t>(both.begin(), both.end()),
            std::set<tag_t>(halves.begin(), halves.end()));

  // The solid model's cache: cleared, the next search makes the body's graph afresh.
  std::shared_ptr<const Kernel::FaceGraph> before, again, after;
  ASSERT_EQ(Kernel::AskFaceGraph(split.body, before), 0);
  ASSERT_EQ(Kernel::AskFaceGraph(split.body, again), 0);
  // Equal pointers mean that the second request was served from the cache.
  EXPECT_EQ(before, again);
  geometry->clearCache();
  ASSERT_EQ(Kernel::AskFaceGraph(split.body, after), 0);
  // The old graph is still held by the first two pointers, so a new one can't land at the same
  // address and the comparison is reliable.
  EXPECT_NE(before, after);
}
} // namespace

namespace
{
// A frame on the Z axis at the given height in metres, with Z up and X as reference. The remaining
// coordinates are zero from the initialisation.
QB_AXIS2_sf_t upAt(double z)
{
  QB_AXIS2_sf_t basis{};
  basis.location.coord[2]      = z;
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  return basis;
}
} // namespace

// What one drill removes (a Ø10 cylinder 20 long on its 118 degree point, or flat at both ends)
// is a hole segment read from its flat end along the drill's travel, with the cylinder's length
// as depth; a flat one is read from either end. The segment class is found only where asked for,
// and the hole of a part is no segment.
TEST_F(FindFeaturesEngine, RemovalVolumeOfOneDrillIsAHoleSegment)
{
  // Height of the drill point in mm: radius 5 over the tangent of half the 118 degree angle, about
  // 3.004.
  const double  kPi = 3.14159265358979323846, tip = 5.0 / std::tan(59.0 * kPi / 180.0);
  const tag_t   part    = PART_create_part("segments", PART_millimetres);
  // The cylinder starts where the cone ends, at about 3.004 mm, and reaches up to 23.004. The cone
  // below has its apex at z = 0, so both meet in a disc of radius 5 and unite into one body.
  QB_AXIS2_sf_t at      = upAt(tip * 0.001);
  QB_BODY_t     pointed = NULL_TAG, point = NULL_TAG, flat = NULL_TAG;
  ASSERT_EQ(QB_BODY_create_solid_cyl(0.005, 0.020, &at, &pointed), 0);
  at = upAt(0.0);
  ASSERT_EQ(QB_BODY_create_solid_cone(0.0, tip * 0.001, 59.0 * kPi / 180.0, &at, &point), 0);
  QB_BODY_boolean_o_t options;
  options.function = QB_boolean_unite;
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  ASSERT_EQ(QB_BODY_boolean_2(pointed, 1, &point, &options, &tracking, &results), 0);
  QB_ENTITY_track_r_f(&tracking);
  QB_boolean_r_f(&results);
  at = upAt(0.0);
  ASSERT_EQ(QB_BODY_create_solid_cyl(0.005, 0.015, &at, &flat), 0);
  struct Case
  {
    const char* name;
    tag_t       body;
    // The top is the height of the flat end the drill enters by, tip + 20 for the pointed body and
    // 15 for the flat one.
    double      depth, angle, top;
    std::size_t alternatives;
  };
  // A flat bottom counts as an angle of 180. The flat body can be read from both ends and has one
  // alternative, while the pointed one has a single entry side and none.
  for (const Case& c : {Case{"pointed", pointed, 20.0, 118.0, tip + 20.0, 0},
                        Case{"flat", flat, 15.0, 180.0, 15.0, 1}})
  {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Kernel::SetBodyPart(c.body, part), 0);
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(c.body, faces);
    // The volume is the tool's sweep and not a hole in material, so neither the hole nor the boss
    // class may claim it.
    EXPECT_TRUE(find({"HOLE_ROUND_STRAIGHT", "BOSS_ROUND_STRAIGHT"}, faces).empty());
    // Both requests must lead to the same segment class.
    for (const char* type : {"ZQHOLE-SEGMENT", "feature.ZQHOLE"})
    {
      SCOPED_TRACE(type);
      const auto found = find({type}, faces);
      ASSERT_EQ(found.size(), 1u);
      const QivFbmFeature* f = found.get(1);
      EXPECT_EQ(f->getClass()->getSimpleName(), "ZQHOLE-SEGMENT");
      EXPECT_NEAR(number(f, "DIAMETER"), 10.0, 1e-6);
      EXPECT_NEAR(number(f, "DEPTH"), c.depth, 1e-6);
      EXPECT_NEAR(number(f, "TIP_ANGLE"), c.angle, 1e-6);
      ASSERT_NE(f->getPosition(), nullptr);
      EXPECT_EQ(f->getAlternatives().size(), c.alternatives);
      // The reading from the top, first or as the alternative.
      const bool           fromTop = f->getPosition()->getZDirection().z < 0;
      // A flat body may come with its lower end first, and then the alternative is the reading
      // from the top. The pointed body has no alternative, so its own reading has to be that one.
      const QivFbmFeature* top     = fromTop ? f : f->getAlternatives().get(1);
      EXPECT_NEAR(top->getPosition()->getOrigin().z, c.top, 1e-6);
      EXPECT_NEAR(top->getPosition()->getZDirection().z, -1.0, 1e-12);
    }
  }

  FeatureBodyBuilder builder(0.001);
  builder.Block();
  builder.Add(blindDrilled(1.0));
  // The opposite check: a real hole in a block has the same wall and point but must not be taken
  // for a segment.
  EXPECT_TRUE(find({"ZQHOLE-SEGMENT"}, facesOf(builder, PART_millimetres)).empty());
}
