// Pockets, slots and steps found on blocks cut by Booleans, against the sizes they were cut with:
// class, faces, values and frame, with the holes and bosses rule on the same body finding nothing.
#include "support/FeatureBodies.h"
#include "support/KernelFixtures.h"

#include "fbm/MillingFeatureFinder.h"
#include "fbm/RoundFeatureFinder.h"
#include "kernel/FaceGraph.h"
#include "kernel/KernelBench.h"
#include "kernel/KernelImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

using namespace Vorn::Test;
using Vorn::Mfg::Core::FindMillingFeatures;
using Vorn::Mfg::Core::FindRoundFeatures;
using Vorn::Mfg::Core::MillingFeature;
using Vorn::Mfg::Core::MillingFinderOptions;
using Vorn::Mfg::Core::RoundFinderOptions;
using Vorn::Mfg::Core::RoundReading;

namespace
{
struct Found
{
  std::size_t                                    round = 0;
  std::vector<MillingFeature>                    milled;
  std::shared_ptr<const Vorn::Kernel::FaceGraph> graph;

  // The surfaces the faces lie on: a wall the Boolean left in pieces counts once.
  std::size_t surfaces(const std::vector<tag_t>& faces) const
  {
    std::set<int> groups;
    for (tag_t f : faces)
      groups.insert(graph->faces[graph->FaceIndex(f)].group);
    return groups.size();
  }
};

Found find(tag_t body, double partToKernel)
{
  std::shared_ptr<const Vorn::Kernel::FaceGraph> graph;
  EXPECT_EQ(Vorn::Kernel::AskFaceGraph(body, graph), 0);
  if (!graph)
    return {};
  RoundFinderOptions round;
  round.kernelToPart         = 1.0 / partToKernel;
  const auto           holes = FindRoundFeatures(*graph, round);
  MillingFinderOptions milling;
  milling.kernelToPart = 1.0 / partToKernel;
  for (const auto& h : holes)
    milling.taken.insert(milling.taken.end(), h.faces.begin(), h.faces.end());
  return {holes.size(), FindMillingFeatures(*graph, milling), graph};
}

double value(const RoundReading& r, const std::string& name)
{
  const auto it = r.values.find(name);
  return it == r.values.end() ? -1.0 : it->second;
}

struct Case
{
  const char*                              name;
  std::function<void(FeatureBodyBuilder&)> build;
  const char*                              className;
  std::size_t                              floors, walls, island;
  double                                   length, width, depth, cornerRadius;
  Vec                                      origin, z, x;
  double                                   floorRadius = 0.0;
};

const Vec    kDown{0, 0, -1}, kX{1, 0, 0}, kY{0, 1, 0};
const double kPi    = 3.14159265358979323846;
const double kTan10 = std::tan(10 * kPi / 180), kTan30 = std::tan(kPi / 6);

// The stock is the block 100 x 80 x 40 on z = 0 centred on the z axis: x to +-50, y to +-40.
const Case kCases[] = {
    {"ClosedPocket",
     [](FeatureBodyBuilder& b) {
       b.CutBox({-20, -10, 30}, {40, 20, 11});
     },
     "POCKET_RECTANGULAR_STRAIGHT",
     1,
     4,
     0,
     40,
     20,
     10,
     0,
     {0, 0, 40},
     kDown,
     kX},
    {"ClosedPocketRounded",
     [](FeatureBodyBuilder& b) {
       b.CutRoundedBox({-20, -10, 25}, {40, 20, 16}, 5);
     },
     "POCKET_RECTANGULAR_STRAIGHT",
     1,
     8,
     0,
     40,
     20,
     15,
     5,
     {0, 0, 40},
     kDown,
     kX},
    {"PocketOnSide",
     [](FeatureBodyBuilder& b) {
       b.CutBox({40, -10, 8}, {11, 20, 24});
     },
     "POCKET_RECTANGULAR_STRAIGHT",
     1,
     4,
     0,
     24,
     20,
     10,
     0,
     {50, 0, 20},
     {-1, 0, 0},
     {0, 0, 1}},
    {"LShapedPocket",
     [](FeatureBodyBuilder& b)
     {
       b.CutBox({-20, -10, 30}, {40, 20, 11});
       b.CutBox({-20, -10, 30}, {10, 35, 11});
     },
     "POCKET_GENERAL_STRAIGHT",
     1,
     6,
     0,
     40,
     35,
     10,
     0,
     {0, 7.5, 40},
     kDown,
     kX},
    {"PocketWithIsland",
     [](FeatureBodyBuilder& b)
     {
       b.CutBox({-20, -15, 30}, {40, 30, 11});
       b.AddBox({-5, -4, 29}, {10, 8, 6});
     },
     "POCKET_RECTANGULAR_STRAIGHT",
     1,
     4,
     4,
     40,
     30,
     10,
     0,
     {0, 0, 40},
     kDown,
     kX},
    {"OpenPocket",
     [](FeatureBodyBuilder& b) {
       b.CutBox({25, -15, 30}, {26, 30, 11});
     },
     "POCKET_RECTANGULAR_OPEN_STRAIGHT",
     1,
     3,
     0,
     30,
     25,
     10,
     0,
     {37.5, 0, 40},
     kDown,
     kY},
    {"OpenPocketRounded",
     [](FeatureBodyBuilder& b) {
       b.CutRoundedBox({25, -15, 30}, {40, 30, 11}, 4);
     },
     "POCKET_RECTANGULAR_OPEN_STRAIGHT",
     1,
     5,
     0,
     30,
     25,
     10,
     4,
     {37.5, 0, 40},
     kDown,
     kY},
    {"ThroughSlot",
     [](FeatureBodyBuilder& b) {
       b.CutBox({-51, -5, 30}, {102, 10, 11});
     },
     "SLOT_RECTANGULAR_STRAIGHT",
     1,
     2,
     0,
     100,
     10,
     10,
     0,
     {0, 0, 40},
     kDown,
     kX},
    {"SlotOnSide",
     [](FeatureBodyBuilder& b) {
       b.CutBox({-51, 35, 10}, {102, 6, 20});
     },
     "SLOT_RECTANGULAR_STRAIGHT",
     1,
     2,
     0,
     100,
     20,
     5,
     0,
     {0, 40, 20},
     {0, -1, 0},
     kX},
    {"RoundEndedSlot",
     [](FeatureBodyBuilder& b)
     {
       b.CutBox({-20, -5, 30}, {40, 10, 11});
       b.CutCylinder({-20, 0, 30}, {0, 0, 1}, 10, 11);
       b.CutCylinder({20, 0, 30}, {0, 0, 1}, 10, 11);
     },
     "SLOT_U_STRAIGHT",
     1,
     4,
     0,
     50,
     10,
     10,
     5,
     {0, 0, 40},
     kDown,
     kX},
    {"Step",
     [](FeatureBodyBuilder& b) {
       b.CutBox({30, -41, 30}, {21, 82, 11});
     },
     "SIDE_NOTCH_STRAIGHT",
     1,
     1,
     0,
     80,
     20,
     10,
     0,
     {40, 0, 40},
     kDown,
     kY},
    {"CornerStep",
     [](FeatureBodyBuilder& b) {
       b.CutBox({25, 20, 30}, {26, 21, 11});
     },
     "CORNER_NOTCH_STRAIGHT",
     1,
     2,
     0,
     25,
     20,
     10,
     0,
     {37.5, 30, 40},
     kDown,
     kX},
    {"CornerStepRounded",
     [](FeatureBodyBuilder& b) {
       b.CutRoundedBox({25, 20, 30}, {40, 40, 11}, 3);
     },
     "CORNER_NOTCH_STRAIGHT",
     1,
     3,
     0,
     25,
     20,
     10,
     3,
     {37.5, 30, 40},
     kDown,
     kX},
    // Floors blended into their walls; the blends are walls of the feature.
    {"ClosedPocketFloorBlend",
     [](FeatureBodyBuilder& b) {
       b.CutFilletedBox({-20, -10, 30}, {40, 20, 11}, 3);
     },
     "POCKET_RECTANGULAR_STRAIGHT",
     1,
     8,
     0,
     40,
     20,
     10,
     0,
     {0, 0, 40},
     kDown,
     kX,
     3},
    {"ThroughSlotFloorBlend",
     [](FeatureBodyBuilder& b) {
       b.CutFilletedBox({-55, -6, 28}, {110, 12, 13}, 2);
     },
     "SLOT_RECTANGULAR_STRAIGHT",
     1,
     4,
     0,
     100,
     12,
     12,
     0,
     {0, 0, 40},
     kDown,
     kX,
     2},
    {"StepFloorBlend",
     [](FeatureBodyBuilder& b) {
       b.CutFilletedBox({30, -45, 30}, {25, 90, 11}, 2.5);
     },
     "SIDE_NOTCH_STRAIGHT",
     1,
     2,
     0,
     80,
     20,
     10,
     0,
     {40, 0, 40},
     kDown,
     kY,
     2.5},
    {"OpenPocketFloorBlend",
     [](FeatureBodyBuilder& b) {
       b.CutFilletedBox({25, -15, 30}, {30, 30, 11}, 2);
     },
     "POCKET_RECTANGULAR_OPEN_STRAIGHT",
     1,
     6,
     0,
     30,
     25,
     10,
     0,
     {37.5, 0, 40},
     kDown,
     kY,
     2},
    // A bull-nose cutter's pocket: rounded corners and floor, quarter tori where they meet.
    {"ClosedPocketBullNose",
     [](FeatureBodyBuilder& b) {
       b.CutBullNoseBox({-20, -10, 30}, {40, 20, 11}, 5, 2);
     },
     "POCKET_RECTANGULAR_STRAIGHT",
     1,
     16,
     0,
     40,
     20,
     10,
     5,
     {0, 0, 40},
     kDown,
     kX,
     2},
    // The same cut into the top and the body turned so that it opens on the +x side: the block
    // then spans x 0 to 40, y -40 to 40, z -50 to 50.
    {"ClosedPocketFloorBlendOnSide",
     [](FeatureBodyBuilder& b)
     {
       b.CutFilletedBox({-20, -10, 30}, {40, 20, 11}, 3);
       b.TurnTopToSide();
     },
     "POCKET_RECTANGULAR_STRAIGHT",
     1,
     8,
     0,
     40,
     20,
     10,
     0,
     {40, 0, 0},
     {-1, 0, 0},
     {0, 0, 1},
     3},
    {"StepFloorBlendOnSide",
     [](FeatureBodyBuilder& b)
     {
       b.CutFilletedBox({30, -45, 30}, {25, 90, 11}, 2.5);
       b.TurnTopToSide();
     },
     "SIDE_NOTCH_STRAIGHT",
     1,
     2,
     0,
     80,
     20,
     10,
     0,
     {40, 0, -40},
     {-1, 0, 0},
     kY,
     2.5},
    {"ClosedPocketBullNoseOnSide",
     [](FeatureBodyBuilder& b)
     {
       b.CutBullNoseBox({-20, -10, 30}, {40, 20, 11}, 5, 2);
       b.TurnTopToSide();
     },
     "POCKET_RECTANGULAR_STRAIGHT",
     1,
     16,
     0,
     40,
     20,
     10,
     5,
     {40, 0, 0},
     {-1, 0, 0},
     {0, 0, 1},
     2},
    // Walls drafted by 10 degrees: the outline at the top of the walls, 10 tan 10 wider all round.
    // A step whose wall leans back 30 degrees from the floor's normal, through the block: its
    // outline at the top of the wall.
    {"SlantedStep",
     [](FeatureBodyBuilder& b)
     {
       b.CutBeyondPlanes(
           {{{0, 0, 25}, {0, 0, 1}}, {{20, 0, 25}, {std::cos(kPi / 6), 0, std::sin(kPi / 6)}}});
     },
     "SIDE_NOTCH_STRAIGHT",
     1,
     1,
     0,
     80,
     30 + 15 * kTan30,
     15,
     0,
     {50 - (30 + 15 * kTan30) / 2, 0, 40},
     kDown,
     kY},
    {"DraftedPocket",
     [](FeatureBodyBuilder& b) {
       b.CutDraftedBox({-20, -10, 30}, {40, 20, 11}, 10);
     },
     "POCKET_RECTANGULAR_STRAIGHT",
     1,
     4,
     0,
     40 + 20 * kTan10,
     20 + 20 * kTan10,
     10,
     0,
     {0, 0, 40},
     kDown,
     kX},
    {"DraftedPocketOnSide",
     [](FeatureBodyBuilder& b)
     {
       b.CutDraftedBox({-20, -10, 30}, {40, 20, 11}, 10);
       b.TurnTopToSide();
     },
     "POCKET_RECTANGULAR_STRAIGHT",
     1,
     4,
     0,
     40 + 20 * kTan10,
     20 + 20 * kTan10,
     10,
     0,
     {40, 0, 0},
     {-1, 0, 0},
     {0, 0, 1}},
};

class MillingFeaturesCorrectness : public testing::TestWithParam<Case>
{
protected:
  enum class Copy
  {
    none,
    freeForm,
    step
  };

  void check(Copy copy, double tolerance)
  {
    const Case& c = GetParam();
    for (const PartUnits units : {kMillimetre, kInch})
    {
      SCOPED_TRACE(units.name);
      FeatureBodyBuilder builder(units.partToKernel);
      builder.Block();
      c.build(builder);
      tag_t body =
          copy == Copy::freeForm ? Vorn::Kernel::FreeFormCopy(builder.Body()) : builder.Body();
      if (copy == Copy::step)
        body = ThroughStepFile(
            builder.Body(), testing::TempDir() + "milling_" + c.name + "_" + units.name + ".step",
            units.partToKernel);
      ASSERT_NE(body, NULL_TAG);
      const Found found = find(body, units.partToKernel);
      EXPECT_EQ(found.round, 0u) << "no hole or boss";
      ASSERT_EQ(found.milled.size(), 1u);
      const RoundReading& r = found.milled[0].readings.front();
      EXPECT_EQ(r.className, c.className);
      auto count = [&](const char* role)
      {
        const auto it = r.faces.find(role);
        return it == r.faces.end() ? 0u : found.surfaces(it->second);
      };
      EXPECT_EQ(count("FACES_FLOOR"), c.floors);
      EXPECT_EQ(count("FACES_WALL"), c.walls);
      EXPECT_EQ(count("FACES_ISLAND"), c.island);
      EXPECT_EQ(found.surfaces(found.milled[0].faces), c.floors + c.walls + c.island);
      EXPECT_NEAR(value(r, "LENGTH"), c.length, tolerance);
      EXPECT_NEAR(value(r, "WIDTH"), c.width, tolerance);
      EXPECT_NEAR(value(r, "DEPTH"), c.depth, tolerance);
      EXPECT_NEAR(value(r, "CORNER_RADIUS"), c.cornerRadius, tolerance);
      EXPECT_NEAR(value(r, "FLOOR_RADIUS"), c.floorRadius, tolerance);
      for (int k = 0; k < 3; ++k)
      {
        EXPECT_NEAR(r.frame.origin[k], c.origin[k], tolerance) << "origin " << k;
        EXPECT_NEAR(r.frame.z[k], c.z[k], 1e-9) << "z " << k;
        EXPECT_NEAR(r.frame.x[k], c.x[k], 1e-9) << "x " << k;
      }
    }
  }
};

TEST_P(MillingFeaturesCorrectness, FindsTheCutFeatureAndNothingElse)
{
  check(Copy::none, 1e-6);
}

// The same bodies with every surface and curve free-form, as other systems often write them.
TEST_P(MillingFeaturesCorrectness, FindsTheSameOnTheFreeFormBody)
{
  check(Copy::freeForm, 1e-4);
}

// The same bodies through a STEP file, free-form and with their larger faces split.
TEST_P(MillingFeaturesCorrectness, FindsTheSameThroughStep)
{
  check(Copy::step, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Bodies, MillingFeaturesCorrectness, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param)
                         { return param.param.name; });

// Faces that look like part of a pocket, slot or step and are none.
TEST(MillingFeaturesNoFalse, OuterFacesAndPiercedTopsAreNoPocketOrStep)
{
  FeatureBodyBuilder builder(kMillimetre.partToKernel);
  builder.Block();
  RoundSpec through;
  through.at    = {10, 5, 40};
  through.into  = kDown;
  through.steps = {{10, 40}};
  builder.Add(through);
  through.at = {-20, -5, 40};
  builder.Add(through);
  const Found found = find(builder.Body(), kMillimetre.partToKernel);
  EXPECT_EQ(found.round, 2u);
  EXPECT_TRUE(found.milled.empty());
}

// An edge of the block chamfered at 45 degrees: one plane meeting both neighbours in convex edges,
// no notch or step.
TEST(MillingFeaturesNoFalse, EdgeChamferIsNoNotch)
{
  for (const PartUnits units : {kMillimetre, kInch})
  {
    SCOPED_TRACE(units.name);
    FeatureBodyBuilder builder(units.partToKernel);
    builder.Block();
    builder.CutBeyondPlanes({{{47, 0, 40}, {std::sqrt(0.5), 0, std::sqrt(0.5)}}});
    const Found found = find(builder.Body(), units.partToKernel);
    EXPECT_EQ(found.round, 0u);
    for (const auto& f : found.milled)
      ADD_FAILURE() << f.readings.front().className;
  }
}

// Corner blends of a pocket and the round ends of a slot are never holes: the holes rule leaves
// them and they are walls of the milled feature.
TEST(MillingFeaturesNoFalse, CornerBlendsAndSlotEndsAreNoHoles)
{
  FeatureBodyBuilder builder(kMillimetre.partToKernel);
  builder.Block();
  builder.CutRoundedBox({-40, -30, 30}, {30, 20, 11}, 5);
  builder.CutBox({10, 0, 30}, {20, 10, 11});
  builder.CutCylinder({10, 5, 30}, {0, 0, 1}, 10, 11);
  builder.CutCylinder({30, 5, 30}, {0, 0, 1}, 10, 11);
  const Found found = find(builder.Body(), kMillimetre.partToKernel);
  EXPECT_EQ(found.round, 0u);
  ASSERT_EQ(found.milled.size(), 2u);
  std::multiset<std::string> classes;
  for (const auto& f : found.milled)
    classes.insert(f.readings.front().className);
  EXPECT_EQ(classes,
            (std::multiset<std::string>{"POCKET_RECTANGULAR_STRAIGHT", "SLOT_U_STRAIGHT"}));
}
} // namespace

namespace
{
// A pocket's frame and sizes stay as they were when another feature is cut beside it.
TEST(MillingFeaturesStable, FrameStaysWhenAnotherFeatureIsCut)
{
  FeatureBodyBuilder builder(kMillimetre.partToKernel);
  builder.Block();
  builder.CutRoundedBox({-30, -20, 30}, {40, 25, 11}, 4);
  const Found before = find(builder.Body(), kMillimetre.partToKernel);
  ASSERT_EQ(before.milled.size(), 1u);
  builder.CutBox({30, -41, 35}, {21, 82, 6});
  const Found after = find(builder.Body(), kMillimetre.partToKernel);
  ASSERT_EQ(after.milled.size(), 2u);
  const RoundReading& a = before.milled[0].readings[0];
  const auto          it =
      std::find_if(after.milled.begin(), after.milled.end(),
                   [&](const MillingFeature& f) { return f.readings[0].className == a.className; });
  ASSERT_NE(it, after.milled.end());
  const RoundReading& b = it->readings[0];
  for (const auto& [name, v] : a.values)
    EXPECT_NEAR(value(b, name), v, 1e-9) << name;
  for (int k = 0; k < 3; ++k)
  {
    EXPECT_NEAR(b.frame.origin[k], a.frame.origin[k], 1e-9);
    EXPECT_NEAR(b.frame.x[k], a.frame.x[k], 1e-9);
    EXPECT_NEAR(b.frame.z[k], a.frame.z[k], 1e-9);
  }
}
} // namespace

namespace
{
struct Expected
{
  const char* className;
  std::size_t floors, walls; // pieces: the crossing feature cuts some in two
  double      length, width, depth;
  Vec         origin;
};

// A slot through the block across a pocket cuts the pocket's walls, or its floor, in two: each
// feature is still found once, whole, with its own sizes.
TEST(MillingFeaturesCrossing, SlotAcrossAPocketGivesBothWhole)
{
  struct Crossing
  {
    const char* name;
    double      slotLow; // the slot's floor; the pocket's is at 30
    Expected    pocket, slot;
  };
  const Crossing cases[] = {
      {"slot deeper",
       22,
       {"POCKET_RECTANGULAR_STRAIGHT", 2, 6, 40, 30, 10, {0, 0, 40}},
       {"SLOT_RECTANGULAR_STRAIGHT", 1, 2, 100, 10, 18, {0, 0, 40}}},
      {"slot shallower",
       35,
       {"POCKET_RECTANGULAR_STRAIGHT", 1, 4, 40, 30, 10, {0, 0, 40}},
       {"SLOT_RECTANGULAR_STRAIGHT", 2, 4, 100, 10, 5, {0, 0, 40}}},
  };
  for (const Crossing& c : cases)
  {
    SCOPED_TRACE(c.name);
    FeatureBodyBuilder builder(kMillimetre.partToKernel);
    builder.Block();
    builder.CutBox({-20, -15, 30}, {40, 30, 11});
    builder.CutBox({-51, -5, c.slotLow}, {102, 10, 41 - c.slotLow});
    const Found found = find(builder.Body(), kMillimetre.partToKernel);
    EXPECT_EQ(found.round, 0u);
    ASSERT_EQ(found.milled.size(), 2u);
    for (const Expected* e : {&c.pocket, &c.slot})
    {
      const auto it = std::find_if(found.milled.begin(), found.milled.end(),
                                   [&](const MillingFeature& f)
                                   { return f.readings[0].className == e->className; });
      ASSERT_NE(it, found.milled.end()) << e->className;
      const RoundReading& r = it->readings[0];
      EXPECT_EQ(found.surfaces(r.faces.at("FACES_FLOOR")), e->floors);
      EXPECT_EQ(found.surfaces(r.faces.at("FACES_WALL")), e->walls);
      EXPECT_NEAR(value(r, "LENGTH"), e->length, 1e-6) << e->className;
      EXPECT_NEAR(value(r, "WIDTH"), e->width, 1e-6) << e->className;
      EXPECT_NEAR(value(r, "DEPTH"), e->depth, 1e-6) << e->className;
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(r.frame.origin[k], e->origin[k], 1e-6) << e->className;
    }
  }
}
} // namespace

namespace
{
// A pocket through the part has no floor: it is read from both ends, each reading as deep as the
// part is thick, with its frame at its own end.
TEST(MillingFeaturesPassage, ThroughPocketIsReadFromBothEnds)
{
  struct Passage
  {
    const char*                              name;
    std::function<void(FeatureBodyBuilder&)> build;
    const char*                              className;
    std::size_t                              walls;
    double                                   length, width, depth, cornerRadius;
    Vec                                      origin, z;
  };
  const Passage cases[] = {
      {"square corners",
       [](FeatureBodyBuilder& b) {
         b.CutBox({-15, -10, -1}, {30, 20, 42});
       },
       "POCKET_RECTANGULAR_STRAIGHT",
       4,
       30,
       20,
       40,
       0,
       {0, 0, 40},
       kDown},
      {"rounded corners",
       [](FeatureBodyBuilder& b) {
         b.CutRoundedBox({-10, -15, -1}, {20, 30, 42}, 4);
       },
       "POCKET_RECTANGULAR_STRAIGHT",
       8,
       30,
       20,
       40,
       4,
       {0, 0, 40},
       kDown},
      {"L outline",
       [](FeatureBodyBuilder& b)
       {
         b.CutBox({-20, -10, -1}, {40, 10, 42});
         b.CutBox({-20, -10, -1}, {10, 30, 42});
       },
       "POCKET_GENERAL_STRAIGHT",
       6,
       40,
       30,
       40,
       0,
       {0, 5, 40},
       kDown},
      {"through the side",
       [](FeatureBodyBuilder& b) {
         b.CutBox({-10, -41, 10}, {20, 82, 20});
       },
       "POCKET_RECTANGULAR_STRAIGHT",
       4,
       20,
       20,
       80,
       0,
       {0, 40, 20},
       {0, -1, 0}},
  };
  for (const Passage& c : cases)
  {
    SCOPED_TRACE(c.name);
    FeatureBodyBuilder builder(kMillimetre.partToKernel);
    builder.Block();
    c.build(builder);
    const Found found = find(builder.Body(), kMillimetre.partToKernel);
    EXPECT_EQ(found.round, 0u);
    ASSERT_EQ(found.milled.size(), 1u);
    ASSERT_EQ(found.milled[0].readings.size(), 2u);
    for (int end = 0; end < 2; ++end)
    {
      const RoundReading& r    = found.milled[0].readings[end];
      const double        sign = end == 0 ? 1.0 : -1.0;
      EXPECT_EQ(r.className, c.className);
      EXPECT_EQ(r.faces.count("FACES_FLOOR"), 0u);
      EXPECT_EQ(found.surfaces(r.faces.at("FACES_WALL")), c.walls);
      EXPECT_NEAR(value(r, "LENGTH"), c.length, 1e-6);
      EXPECT_NEAR(value(r, "WIDTH"), c.width, 1e-6);
      EXPECT_NEAR(value(r, "DEPTH"), c.depth, 1e-6);
      EXPECT_NEAR(value(r, "CORNER_RADIUS"), c.cornerRadius, 1e-6);
      for (int k = 0; k < 3; ++k)
      {
        EXPECT_NEAR(r.frame.z[k], sign * c.z[k], 1e-9) << "end " << end;
        // The far end lies the depth further along Z.
        const double far = end == 0 ? 0.0 : c.depth * c.z[k];
        EXPECT_NEAR(r.frame.origin[k], c.origin[k] + far, 1e-6) << "end " << end << " " << k;
      }
    }
  }
}
} // namespace

namespace
{
// A keyway cut along a bore: the bore is the interrupted hole, the keyway a slot of its own with
// its floor and two walls, as deep as it reaches beyond the bore's wall.
TEST(MillingFeaturesKeyway, KeywayAlongABoreIsASlotOfItsOwn)
{
  for (const bool onSide : {false, true})
  {
    SCOPED_TRACE(onSide ? "on the side" : "from the top");
    FeatureBodyBuilder builder(kMillimetre.partToKernel);
    builder.Block();
    RoundSpec bore;
    bore.at    = {0, 0, 40};
    bore.into  = kDown;
    bore.steps = {{20, 40}};
    builder.Add(bore);
    builder.CutBox({8, -3, -1}, {5, 6, 42});
    if (onSide)
      builder.TurnTopToSide();
    const Found found = find(builder.Body(), kMillimetre.partToKernel);
    EXPECT_EQ(found.round, 1u);
    ASSERT_EQ(found.milled.size(), 1u);
    const RoundReading& r = found.milled[0].readings.front();
    EXPECT_EQ(r.className, "SLOT_RECTANGULAR_STRAIGHT");
    EXPECT_EQ(found.surfaces(r.faces.at("FACES_FLOOR")), 1u);
    EXPECT_EQ(found.surfaces(r.faces.at("FACES_WALL")), 2u);
    // The bore's wall meets the keyway's walls at the chord of its width.
    const double edge = std::sqrt(10.0 * 10.0 - 3.0 * 3.0);
    EXPECT_NEAR(value(r, "LENGTH"), 40, 1e-6);
    EXPECT_NEAR(value(r, "WIDTH"), 6, 1e-6);
    EXPECT_NEAR(value(r, "DEPTH"), 13 - edge, 1e-6);
    const Vec origin = onSide ? Vec{20, 0, -edge} : Vec{edge, 0, 20};
    const Vec z      = onSide ? kDown : kX;
    for (int k = 0; k < 3; ++k)
    {
      EXPECT_NEAR(r.frame.origin[k], origin[k], 1e-6) << k;
      EXPECT_NEAR(r.frame.z[k], z[k], 1e-9) << k;
    }
  }
}
} // namespace

namespace
{
// A sheet 5 thick bent to an L, inner radius 3 and outer 8: the leg's inside running on into the
// bend is no step with a floor radius, and the bend's inside no hole.
TEST(MillingFeaturesNoFalse, InsideOfASheetsBendIsNoFeature)
{
  for (const PartUnits units : {kMillimetre, kInch})
  {
    SCOPED_TRACE(units.name);
    FeatureBodyBuilder builder(units.partToKernel);
    builder.Block();
    // The outside of the bend: the block's corner taken off and a cylinder of radius 8 put back.
    builder.CutBox({-51, -41, -1}, {9, 82, 9});
    RoundSpec outside;
    outside.kind  = RoundSpec::boss;
    outside.at    = {-42, 39, 8}; // from y = -40 to 40, as the block
    outside.into  = {0, 1, 0};
    outside.steps = {{16, 79}};
    builder.Add(outside);
    // The inside: what lies beyond both legs, rounded to radius 3 at the bend.
    builder.CutBox({-42, -41, 5}, {93, 82, 36});
    builder.CutBox({-45, -41, 8}, {96, 82, 33});
    builder.CutCylinder({-42, -41, 8}, {0, 1, 0}, 6, 82);
    const Found found = find(builder.Body(), units.partToKernel);
    EXPECT_EQ(found.round, 0u);
    for (const auto& f : found.milled)
      ADD_FAILURE() << f.readings.front().className;
  }
}
} // namespace
