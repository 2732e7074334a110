// Holes and bosses found on bodies built by Booleans, against the sizes they were built with:
// class, faces, values, frame, and the volume the values close on against what the modeller
// removed.
#include "support/FeatureBodies.h"
#include "support/KernelFixtures.h"

#include "fbm/RoundFeatureFinder.h"
#include "kernel/FaceGraph.h"
#include "kernel/KernelBench.h"
#include "kernel/KernelImport.h"
#include "kernel/qb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

using namespace Vorn::Test;
using Vorn::Mfg::Core::FindRoundFeatures;
using Vorn::Mfg::Core::RoundFeature;
using Vorn::Mfg::Core::RoundFinderOptions;
using Vorn::Mfg::Core::RoundReading;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Asks for the body's face graph and runs the finder on it, with results scaled back to part
// units. It returns a value, so it can't use a fatal assertion: a failed graph is recorded as an
// error and gives an empty result, which callers expecting features then reject by count.
std::vector<RoundFeature> find(tag_t body, double partToKernel, double ratio = 0.0)
{
  std::shared_ptr<const Vorn::Kernel::FaceGraph> graph;
  EXPECT_EQ(Vorn::Kernel::AskFaceGraph(body, graph), 0);
  RoundFinderOptions options;
  options.kernelToPart          = 1.0 / partToKernel;
  options.lengthToDiameterRatio = ratio;
  return graph ? FindRoundFeatures(*graph, options) : std::vector<RoundFeature>{};
}

// A missing name reads as 0, so an expected value of 0, such as a FLOOR_RADIUS, also matches a
// reading that doesn't carry it.
double value(const RoundReading& r, const std::string& name)
{
  const auto it = r.values.find(name);
  return it == r.values.end() ? 0.0 : it->second;
}

// The volume a hole's values describe: steps, entry cone, shoulders square, point or flat end.
double closedFormVolume(const RoundReading& r)
{
  // Volume of a cone stump. For radii 5 and 10 over a height of 5 it gives 5/3 * (25 + 50 + 100) =
  // 291.67 times pi.
  auto frustum = [](double r0, double r1, double h)
  { return kPi * h / 3 * (r0 * r0 + r0 * r1 + r1 * r1); };
  if (r.className == "HOLE_ROUND_STRAIGHT" || r.className == "POCKET_ROUND_STRAIGHT")
  {
    const double rad = value(r, "DIAMETER") / 2, tip = value(r, "TIP_ANGLE");
    // Height of the drill point below DEPTH, which here ends where the full diameter ends. For
    // diameter 8 and a tip of 118 degrees it is 4 / tan(59) = 2.40. A flat end is set to exactly 0
    // rather than taken from the tangent at 90 degrees. The reading must carry a TIP_ANGLE, since
    // a missing one reads as 0 and would make the height infinite.
    const double h = tip >= 180.0 ? 0.0 : rad / std::tan(tip / 2 * kPi / 180.0);
    return kPi * rad * rad * value(r, "DEPTH") + kPi * rad * rad * h / 3;
  }
  if (r.className == "ZQGROOVERADIAL")
  {
    const double outer = value(r, "DIAMETER") / 2, inner = value(r, "FLOOR_DIAMETER") / 2;
    // The floor is wider than the wall in a bore and narrower on a boss, hence the absolute value.
    // Diameters 20 and 26 with width 3 give (169 - 100) * 3 = 207 times pi.
    return kPi * std::fabs(outer * outer - inner * inner) * value(r, "WIDTH");
  }
  double volume = 0.0, top = 0.0;
  // The entry cone widens from the first step's radius towards the opening. With radius 5, 45
  // degrees and depth 1 it is 6 wide at the top. DEPTH_1 is measured from the opening, so top
  // moves to the cone's lower end to keep that stretch from being counted twice.
  if (const double c = value(r, "DEPTH_TOP_CHAMFER"); c > 0)
  {
    const double rad = value(r, "DIAMETER_1") / 2;
    volume += frustum(rad, rad + c * std::tan(value(r, "ANGLE_TOP_CHAMFER") * kPi / 180.0), c);
    top = c;
  }
  // Walks the numbered steps until a number is missing. DEPTH_n is the distance from the opening
  // to the end of step n, so each step adds only the part below the previous end. The counterbore
  // 18 to 8 and 10 to 40 gives 81 * 8 + 25 * 32 = 1448 times pi.
  for (int n = 1; r.values.count("DIAMETER_" + std::to_string(n)) > 0; ++n)
  {
    const double rad = value(r, "DIAMETER_" + std::to_string(n)) / 2;
    const double end = value(r, "DEPTH_" + std::to_string(n));
    volume += kPi * rad * rad * (end - top);
    top = end;
  }
  return volume;
}

// What one feature's first reading must say. The origin lies at the opening, or on top of a boss,
// and z points from there into the material. Only the names listed in values are compared, so a
// row may leave some out.
struct Expected
{
  const char*                   className;
  int                           faces;
  std::map<std::string, double> values;
  Vec                           origin, z;
  // Switched off where the closed form can't equal the removed volume, for instance when two
  // readings share a bore, a slot takes part of the hole, or a boss adds material.
  bool                          checkVolume = true;
};

struct Case
{
  const char*                              name;
  std::function<void(FeatureBodyBuilder&)> build;
  Expected                                 expected;
  // Depth to diameter limit below which a blind round hole is classed as a pocket. With 1.0, 5 /
  // 30 is a pocket and 12 / 10 stays a hole; with 0 the flat blind holes here stay holes.
  double                                   ratio = 0.0;
  // Further features the body carries (the other end's counterbore, a groove and its bore).
  std::vector<Expected> others = {};
};

// Describes a hole by the point of its opening and its direction. Each step is a diameter and its
// own length, unlike the expected DEPTH_n values, which add up from the opening. Rows for a boss
// change the kind afterwards.
RoundSpec hole(Vec at, Vec into, std::vector<HoleStep> steps,
               RoundSpec::End end = RoundSpec::through)
{
  RoundSpec s;
  s.at    = at;
  s.into  = into;
  s.steps = std::move(steps);
  s.end   = end;
  return s;
}

// Defined ahead of kCases because its rows copy these vectors while they are initialised.
const Vec kDown{0, 0, -1}, kUp{0, 0, 1};

// The row name becomes part of the test name and of the STEP file name, so it must be unique and
// made of letters and digits. Positions are in part units; the default block has its top at z 40
// and its bottom at z 0.
const Case kCases[] = {
    {"Through",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       b.Add(hole({10, 5, 40}, kDown, {{10, 40}}));
     },
     {"STEP1HOLE", 1, {{"DIAMETER_1", 10}, {"DEPTH_1", 40}, {"DEPTH", 40}}, {10, 5, 40}, kDown}},
    {"BlindFlat",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       // The flat end adds a floor face to the wall, which makes two faces and a tip angle of 180.
       b.Add(hole({20, 20, 40}, kDown, {{10, 20}}, RoundSpec::flat));
     },
     {"HOLE_ROUND_STRAIGHT",
      2,
      {{"DIAMETER", 10}, {"DEPTH", 20}, {"TIP_ANGLE", 180}},
      {20, 20, 40},
      kDown}},
    {"BlindDrilled",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       // DEPTH stops at 15, where the full diameter ends; the point reaches another 2.40 below it.
       b.Add(hole({-20, 10, 40}, kDown, {{8, 15}}, RoundSpec::point));
     },
     {"HOLE_ROUND_STRAIGHT",
      2,
      {{"DIAMETER", 8}, {"DEPTH", 15}, {"TIP_ANGLE", 118}},
      {-20, 10, 40},
      kDown}},
    {"Counterbore",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       // Three faces: the wide wall, the shoulder and the bore. The second step is 32 long and so
       // ends at 8 + 32 = 40.
       b.Add(hole({0, 0, 40}, kDown, {{18, 8}, {10, 32}}));
     },
     {"STEP2HOLE",
      3,
      {{"DIAMETER_1", 18},
       {"DEPTH_1", 8},
       {"DIAMETER_2", 10},
       {"DEPTH_2", 40},
       {"DEPTH", 40},
       {"ANGLE_BOTTOM_1", 90}},
      {0, 0, 40},
      kDown}},
    {"Countersink",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       RoundSpec s  = hole({0, 0, 40}, kDown, {{10, 35}});
       // The entry cone comes before the first step, so the step is only 35 long and the hole
       // still ends at 40. DEPTH_1 includes the cone.
       s.entryDepth = 5;
       b.Add(s);
     },
     {"STEP1HOLE",
      2,
      {{"DIAMETER_1", 10},
       {"DEPTH_1", 40},
       {"DEPTH", 40},
       {"ANGLE_TOP_CHAMFER", 45},
       {"DEPTH_TOP_CHAMFER", 5}},
      {0, 0, 40},
      kDown}},
    {"ChamferedBlind",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       RoundSpec s  = hole({0, 0, 40}, kDown, {{10, 19}}, RoundSpec::flat);
       // 1 of cone and 19 of wall give DEPTH_1 of 20; cone, wall and floor are the three faces.
       s.entryDepth = 1;
       b.Add(s);
     },
     {"STEP1POCKET",
      3,
      {{"DIAMETER_1", 10},
       {"DEPTH_1", 20},
       {"DEPTH", 20},
       {"ANGLE_TOP_CHAMFER", 45},
       {"DEPTH_TOP_CHAMFER", 1},
       {"ANGLE_BOTTOM_1", 90}},
      {0, 0, 40},
      kDown}},
    // Counterbored from both ends: one stepped hole from each opening, each narrowing to the
    // bore they share; the hole read from +Z holds the bore.
    {"CounterboredFromBothEnds",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       // From the top the bore ends at 8 + 26 = 34, from the bottom at 6 + 26 = 32. Both depths
       // include the shared bore, so adding the volumes would count it twice. Its face belongs to
       // the upper hole alone, hence three faces against two.
       b.Add(hole({0, 0, 40}, kDown, {{18, 8}, {10, 26}, {14, 6}}));
     },
     {"STEP2HOLE",
      3,
      {{"DIAMETER_1", 18}, {"DEPTH_1", 8}, {"DIAMETER_2", 10}, {"DEPTH_2", 34}, {"DEPTH", 34}},
      {0, 0, 40},
      kDown,
      false},
     0.0,
     {{"STEP2HOLE",
       2,
       {{"DIAMETER_1", 14}, {"DEPTH_1", 6}, {"DIAMETER_2", 10}, {"DEPTH_2", 32}, {"DEPTH", 32}},
       {0, 0, 0},
       kUp,
       false}}},
    {"CounterboredFromBothEndsOnSide",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       b.Add(hole({0, 0, 40}, kDown, {{18, 8}, {10, 26}, {14, 6}}));
       // Turns the finished body so that a point (x, y, z) goes to (z, y, -x): the opening at (0,
       // 0, 40) moves to (40, 0, 0) and down becomes -X. It comes last because the features are
       // placed in the unturned position.
       b.TurnTopToSide();
     },
     {"STEP2HOLE",
      3,
      {{"DIAMETER_1", 18}, {"DEPTH_1", 8}, {"DIAMETER_2", 10}, {"DEPTH_2", 34}, {"DEPTH", 34}},
      {40, 0, 0},
      {-1, 0, 0},
      false},
     0.0,
     {{"STEP2HOLE",
       2,
       {{"DIAMETER_1", 14}, {"DEPTH_1", 6}, {"DIAMETER_2", 10}, {"DEPTH_2", 32}, {"DEPTH", 32}},
       {0, 0, 0},
       {1, 0, 0},
       false}}},
    // Stepped twice from the top and once from the bottom.
    {"SteppedFromBothEnds",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       // From the top the steps end at 5, 15 and 30, from the bottom at 10 and 10 + 15 = 25. The
       // upper hole has three walls and two shoulders, the lower one its wall and its shoulder.
       b.Add(hole({0, 0, 40}, kDown, {{24, 5}, {16, 10}, {10, 15}, {20, 10}}));
     },
     {"STEP3HOLE",
      5,
      {{"DIAMETER_1", 24},
       {"DEPTH_1", 5},
       {"DIAMETER_2", 16},
       {"DEPTH_2", 15},
       {"DIAMETER_3", 10},
       {"DEPTH_3", 30},
       {"DEPTH", 30}},
      {0, 0, 40},
      kDown,
      false},
     0.0,
     {{"STEP2HOLE",
       2,
       {{"DIAMETER_1", 20}, {"DEPTH_1", 10}, {"DIAMETER_2", 10}, {"DEPTH_2", 25}, {"DEPTH", 25}},
       {0, 0, 0},
       kUp,
       false}}},
    // A ring groove in a through bore: the bore stays one hole of its two pieces.
    {"GrooveInBore",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       b.Add(hole({0, 0, 40}, kDown, {{20, 40}}));
       // Cuts from z 15 to 18, so the groove's origin is at 18, on the side nearest the bore's
       // opening. Its depth is (26 - 20) / 2 = 3. The bore counts its full 40 and the groove only
       // the ring outside it, so the two volumes add up to what was removed.
       b.CutCylinder({0, 0, 15}, {0, 0, 1}, 26, 3);
     },
     {"STEP1HOLE", 2, {{"DIAMETER_1", 20}, {"DEPTH_1", 40}, {"DEPTH", 40}}, {0, 0, 40}, kDown},
     0.0,
     {{"ZQGROOVERADIAL",
       3,
       {{"DIAMETER", 20}, {"FLOOR_DIAMETER", 26}, {"WIDTH", 3}, {"DEPTH", 3}, {"FLOOR_RADIUS", 0}},
       {0, 0, 18},
       kDown}}},
    {"GrooveInBoreOnSide",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       b.Add(hole({0, 0, 40}, kDown, {{20, 40}}));
       b.CutCylinder({0, 0, 15}, {0, 0, 1}, 26, 3);
       b.TurnTopToSide();
     },
     {"STEP1HOLE", 2, {{"DIAMETER_1", 20}, {"DEPTH_1", 40}, {"DEPTH", 40}}, {40, 0, 0}, {-1, 0, 0}},
     0.0,
     {{"ZQGROOVERADIAL",
       3,
       {{"DIAMETER", 20}, {"FLOOR_DIAMETER", 26}, {"WIDTH", 3}, {"DEPTH", 3}},
       {18, 0, 0},
       {-1, 0, 0}}}},
    // A full round groove in a bore: one torus between the bore's pieces.
    {"RoundFloorGrooveInBore",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       b.Add(hole({0, 0, 40}, kDown, {{20, 40}}));
       // A tube of diameter 4 on a ring of diameter 20 reaches out to 24 and from z 18 to 22. The
       // closed form assumes a square groove, so the volume isn't compared.
       b.CutTorusRing({0, 0, 20}, {0, 0, 1}, 20, 4);
     },
     {"STEP1HOLE",
      2,
      {{"DIAMETER_1", 20}, {"DEPTH_1", 40}, {"DEPTH", 40}},
      {0, 0, 40},
      kDown,
      false},
     0.0,
     {{"ZQGROOVERADIAL",
       2,
       {{"DIAMETER", 20}, {"FLOOR_DIAMETER", 24}, {"WIDTH", 4}, {"DEPTH", 2}, {"FLOOR_RADIUS", 2}},
       {0, 0, 22},
       kDown,
       false}}},
    // A groove turned round a boss: the boss stays whole, as high as it stands.
    {"GrooveOnBoss",
     [](FeatureBodyBuilder& b)
     {
       b.Block(100, 80, 10);
       RoundSpec s = hole({5, -5, 10}, kDown, {{30, 25}});
       // The boss stands on the base plate at z 10 and rises 25 to z 35, where its origin is
       // expected. The direction still points down, from the top into the material.
       s.kind      = RoundSpec::boss;
       b.Add(s);
       // The cutter reaches out to diameter 40 to clear the boss of 30, and leaves a core of 24
       // between z 20 and 24. The wall falls into two pieces, which with the top make three faces.
       b.CutRing({5, -5, 20}, {0, 0, 1}, 24, 40, 4);
     },
     {"BOSS_ROUND_STRAIGHT", 3, {{"DIAMETER", 30}, {"HEIGHT", 25}}, {5, -5, 35}, kDown, false},
     0.0,
     {{"ZQGROOVERADIAL",
       3,
       {{"DIAMETER", 30}, {"FLOOR_DIAMETER", 24}, {"WIDTH", 4}, {"DEPTH", 3}},
       {5, -5, 24},
       kDown,
       false}}},
    {"GrooveOnBossOnSide",
     [](FeatureBodyBuilder& b)
     {
       b.Block(100, 80, 10);
       RoundSpec s = hole({5, -5, 10}, kDown, {{30, 25}});
       s.kind      = RoundSpec::boss;
       b.Add(s);
       b.CutRing({5, -5, 20}, {0, 0, 1}, 24, 40, 4);
       b.TurnTopToSide();
     },
     {"BOSS_ROUND_STRAIGHT",
      3,
      {{"DIAMETER", 30}, {"HEIGHT", 25}},
      {35, -5, -5},
      {-1, 0, 0},
      false},
     0.0,
     {{"ZQGROOVERADIAL",
       3,
       {{"DIAMETER", 30}, {"FLOOR_DIAMETER", 24}, {"WIDTH", 4}, {"DEPTH", 3}},
       {24, -5, -5},
       {-1, 0, 0},
       false}}},
    {"Interrupted",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       // The slot covers z 15 to 25 and y up to 10, so it takes the whole circumference of the
       // bore, whose wall reaches only to y 5. That leaves two wall pieces, and DEPTH runs across
       // the gap. The box overshoots the block by 1 so that no faces coincide there.
       b.CutBox({-51, -41, 15}, {102, 51, 10});
       b.Add(hole({-30, 0, 40}, kDown, {{10, 40}}));
     },
     {"HOLE_ROUND_INTERRUPTED_STRAIGHT",
      2,
      {{"DIAMETER", 10}, {"DEPTH", 40}, {"TIP_ANGLE", 180}},
      {-30, 0, 40},
      kDown,
      false}},
    // Blind, with its point below the slot: read from the opening whichever way the walls run.
    {"InterruptedBlind",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       b.CutBox({-51, -41, 15}, {102, 51, 10});
       // The full diameter ends at z 10, below the slot's floor at 15, so the faces are two walls
       // and the point. For an interrupted hole DEPTH runs to the tip, 30 + 3.00, where an
       // uninterrupted one stops at the end of the full diameter.
       b.Add(hole({-30, 0, 40}, kDown, {{10, 30}}, RoundSpec::point));
     },
     {"HOLE_ROUND_INTERRUPTED_STRAIGHT",
      3,
      {{"DIAMETER", 10}, {"DEPTH", 30 + 5 / std::tan(59 * kPi / 180)}, {"TIP_ANGLE", 118}},
      {-30, 0, 40},
      kDown,
      false}},
    // A bore keyed along its length: its wall covers less than a turn, still the bore a tool
    // follows round; the keyway is a slot of its own (the milling finder's).
    {"KeyedBore",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       b.Add(hole({0, 0, 40}, kDown, {{20, 40}}));
       // The key opens the wall between y -3 and 3. At radius 10 that takes about 35 degrees and
       // leaves one wall face of about 325.
       b.CutBox({8, -3, -1}, {5, 6, 42});
     },
     {"HOLE_ROUND_INTERRUPTED_STRAIGHT",
      1,
      {{"DIAMETER", 20}, {"DEPTH", 40}, {"TIP_ANGLE", 180}},
      {0, 0, 40},
      kDown,
      false}},
    // A through bore with a flat along its whole length, on the side of the block.
    {"BoreWithAFlatOnSide",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       b.Add(hole({0, 0, 40}, kDown, {{16, 40}}));
       // The box starts at x 6 inside a bore of radius 8, so the wall loses about 83 degrees and
       // keeps about 277.
       b.CutBox({6, -10, -1}, {5, 20, 42});
       b.TurnTopToSide();
     },
     {"HOLE_ROUND_INTERRUPTED_STRAIGHT",
      1,
      {{"DIAMETER", 16}, {"DEPTH", 40}, {"TIP_ANGLE", 180}},
      {40, 0, 0},
      {-1, 0, 0},
      false}},
    {"RoundPocket",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       b.Add(hole({0, 0, 40}, kDown, {{30, 5}}, RoundSpec::flat));
     },
     {"POCKET_ROUND_STRAIGHT",
      2,
      {{"DIAMETER", 30}, {"DEPTH", 5}, {"TIP_ANGLE", 180}},
      {0, 0, 40},
      kDown},
     1.0},
    {"DeepBoreIsNoPocket",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       b.Add(hole({0, 0, 40}, kDown, {{10, 12}}, RoundSpec::flat));
     },
     {"HOLE_ROUND_STRAIGHT", 2, {{"DIAMETER", 10}, {"DEPTH", 12}}, {0, 0, 40}, kDown},
     1.0},
    {"Boss",
     [](FeatureBodyBuilder& b)
     {
       b.Block(100, 80, 10);
       RoundSpec s = hole({5, -5, 10}, kDown, {{20, 15}});
       s.kind      = RoundSpec::boss;
       b.Add(s);
     },
     {"BOSS_ROUND_STRAIGHT", 2, {{"DIAMETER", 20}, {"HEIGHT", 15}}, {5, -5, 25}, kDown, false}},
    {"AxisX",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       b.Add(hole({50, 10, 20}, {-1, 0, 0}, {{8, 100}}));
     },
     {"STEP1HOLE", 1, {{"DIAMETER_1", 8}, {"DEPTH", 100}}, {50, 10, 20}, {-1, 0, 0}}},
    {"AxisY",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       b.Add(hole({10, 40, 20}, {0, -1, 0}, {{6, 12}}, RoundSpec::point));
     },
     {"HOLE_ROUND_STRAIGHT",
      2,
      {{"DIAMETER", 6}, {"DEPTH", 12}, {"TIP_ANGLE", 118}},
      {10, 40, 20},
      {0, -1, 0}}},
    {"Tilted",
     [](FeatureBodyBuilder& b)
     {
       b.Block();
       // The direction isn't of unit length, and the expected z is divided by its length, the root
       // of 0.09 + 0.04 + 1. The top face cuts the opening at a slant, so the closed form doesn't
       // match the volume.
       b.Add(hole({-20, -10, 40}, {0.3, 0.2, -1}, {{8, 10}}, RoundSpec::flat));
     },
     {"HOLE_ROUND_STRAIGHT",
      2,
      {{"DIAMETER", 8}, {"DEPTH", 10}, {"TIP_ANGLE", 180}},
      {-20, -10, 40},
      {0.3 / std::sqrt(1.13), 0.2 / std::sqrt(1.13), -1 / std::sqrt(1.13)},
      false}},
    {"IntoCylinder",
     [](FeatureBodyBuilder& b)
     {
       b.Shaft(40, 100);
       // The opening lies on the shaft's curved surface, at radius 20. Depth is measured from that
       // highest line, and the curved rim keeps the closed form from matching.
       b.Add(hole({50, 0, 20}, kDown, {{8, 10}}, RoundSpec::flat));
     },
     {"HOLE_ROUND_STRAIGHT",
      2,
      {{"DIAMETER", 8}, {"DEPTH", 10}, {"TIP_ANGLE", 180}},
      {50, 0, 20},
      kDown,
      false}},
};

class FindFeaturesCorrectness : public testing::TestWithParam<Case>
{
protected:
  enum class Copy
  {
    none,
    freeForm,
    step
  };

  // Every feature expected found once (told apart by class and opening) and nothing else; faces
  // counted as surfaces where the copy splits them.
  void check(Copy copy, double tolerance)
  {
    const Case& c = GetParam();
    for (const PartUnits units : {kMillimetre, kInch})
    {
      // The slow file round trip runs in millimetres only; the other copies run in both units.
      if (copy == Copy::step && units.partToKernel != kMillimetre.partToKernel)
        continue;
      SCOPED_TRACE(units.name);
      FeatureBodyBuilder builder(units.partToKernel);
      c.build(builder);
      tag_t body =
          copy == Copy::freeForm ? Vorn::Kernel::FreeFormCopy(builder.Body()) : builder.Body();
      if (copy == Copy::step)
        body = ThroughStepFile(builder.Body(),
                               testing::TempDir() + "round_" + c.name + "_" + units.name + ".step",
                               units.partToKernel);
      ASSERT_NE(body, NULL_TAG);
      // find returns no graph, so it is asked for here as well: the STEP branch needs it to look
      // up the surface group of each face.
      std::shared_ptr<const Vorn::Kernel::FaceGraph> graph;
      ASSERT_EQ(Vorn::Kernel::AskFaceGraph(body, graph), 0);
      const auto                   found = find(body, units.partToKernel, c.ratio);
      std::vector<const Expected*> expected{&c.expected};
      for (const Expected& e : c.others)
        expected.push_back(&e);
      std::string listing;
      for (const RoundFeature& f : found)
        listing += " " + f.readings.front().className;
      // Equal counts together with a match for each expected feature rule out extra ones. The
      // listing shows the classes found when the counts differ.
      ASSERT_EQ(found.size(), expected.size()) << listing;
      double volume = 0.0;
      bool   closed = true;
      for (const Expected* e : expected)
      {
        SCOPED_TRACE(e->className);
        // The class alone isn't enough, since a hole stepped from both ends can give STEP2HOLE
        // twice; the opening tells them apart. The three axis differences are summed, hence three
        // times the tolerance.
        const auto it = std::find_if(found.begin(), found.end(),
                                     [&](const RoundFeature& f)
                                     {
                                       const RoundReading& r = f.readings.front();
                                       return r.className == e->className &&
                                              std::fabs(r.frame.origin[0] - e->origin[0]) +
                                                      std::fabs(r.frame.origin[1] - e->origin[1]) +
                                                      std::fabs(r.frame.origin[2] - e->origin[2]) <
                                                  3 * tolerance;
                                     });
        ASSERT_NE(it, found.end()) << "no feature of the class at the opening";
        const RoundReading& r = it->readings.front();
        if (copy == Copy::step)
        {
          // A split wall counts once per surface group. The check is an upper limit because
          // expected faces can lie on one surface, as the two pieces of a grooved bore do.
          std::set<int> groups;
          for (tag_t f : it->faces)
            groups.insert(graph->faces[graph->FaceIndex(f)].group);
          EXPECT_LE(groups.size(), static_cast<std::size_t>(e->faces));
        }
        else
          EXPECT_EQ(it->faces.size(), static_cast<std::size_t>(e->faces));
        for (const auto& [name, v] : e->values)
          EXPECT_NEAR(value(r, name), v, tolerance) << name;
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(r.frame.z[k], e->z[k], copy == Copy::none ? 1e-9 : 1e-4) << "axis " << k;
        volume += closedFormVolume(r);
        // One feature without a volume check turns it off for the whole body, since the removed
        // volume can't be divided among features.
        closed = closed && e->checkVolume;
      }
      if (closed && copy == Copy::none)
      {
        // Compared relative to the removed volume, so shallow and deep holes are held to the same
        // precision.
        const double removed = builder.StockVolume() - builder.Volume();
        EXPECT_NEAR(volume, removed, 1e-6 * removed);
      }
    }
  }
};

TEST_P(FindFeaturesCorrectness, FindsTheBuiltFeatureAndNothingElse)
{
  check(Copy::none, 1e-6);
}

// The same bodies as other systems often write them: every surface and curve free-form (closed
// faces with their seams). The canonical forms found again give the same within 1e-4.
TEST_P(FindFeaturesCorrectness, FindsTheSameOnTheFreeFormBody)
{
  check(Copy::freeForm, 1e-4);
}

// The bodies of the shapes machine shops meet most through a STEP file, free-form and with their
// larger faces split (the file round trip is slow: these rows only).
class FindFeaturesThroughStep : public FindFeaturesCorrectness
{
};

TEST_P(FindFeaturesThroughStep, FindsTheSameThroughStep)
{
  check(Copy::step, 1e-4);
}

// Copies the chosen rows out of kCases. A name that matches no row is dropped without a message,
// so renaming a row there needs the same change here.
std::vector<Case> throughStep()
{
  const std::set<std::string> names{"CounterboredFromBothEnds",
                                    "SteppedFromBothEnds",
                                    "GrooveInBore",
                                    "RoundFloorGrooveInBore",
                                    "GrooveOnBoss",
                                    "Boss",
                                    "KeyedBore"};
  std::vector<Case>           rows;
  for (const Case& c : kCases)
    if (names.count(c.name))
      rows.push_back(c);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Bodies, FindFeaturesCorrectness, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param)
                         { return param.param.name; });
INSTANTIATE_TEST_SUITE_P(Bodies, FindFeaturesThroughStep, testing::ValuesIn(throughStep()),
                         [](const testing::TestParamInfo<Case>& param)
                         { return param.param.name; });

// A through hole can be read from either end; the other reading is its alternative, frame reversed.
TEST(FindFeaturesReadings, ThroughHoleHasItsOtherEndAsAlternative)
{
  FeatureBodyBuilder builder(kMillimetre.partToKernel);
  builder.Block();
  builder.Add(hole({0, 0, 40}, kDown, {{18, 8}, {10, 32}}));
  const auto found = find(builder.Body(), kMillimetre.partToKernel);
  ASSERT_EQ(found.size(), 1u);
  // From the far side the counterbore is a back step: not the primary reading.
  ASSERT_EQ(found[0].readings.size(), 1u);
  FeatureBodyBuilder plain(kMillimetre.partToKernel);
  plain.Block();
  plain.Add(hole({0, 0, 40}, kDown, {{10, 40}}));
  const auto both = find(plain.Body(), kMillimetre.partToKernel);
  ASSERT_EQ(both.size(), 1u);
  ASSERT_EQ(both[0].readings.size(), 2u);
  // The second reading opens at the bottom, z 0, and points up.
  EXPECT_NEAR(both[0].readings[1].frame.origin[2], 0.0, 1e-9);
  EXPECT_NEAR(both[0].readings[1].frame.z[2], 1.0, 1e-12);
}

// A blind drilled hole crossed at right angles by a through hole of a larger diameter: its wall
// pieces end in saddles. The blind hole is read as interrupted from its opening, and the cross
// hole is a hole of its own.
TEST(FindFeaturesReadings, CrossDrilledHoleIsInterruptedAndTheCrossHoleIsItsOwn)
{
  FeatureBodyBuilder builder(kMillimetre.partToKernel);
  builder.Block();
  builder.Add(hole({0, 0, 40}, kDown, {{10, 30}}, RoundSpec::point));
  // The cross hole covers z 13 to 25 and is wider than the blind one, so it parts the wall
  // completely. The lower piece ends at z 10, where the point begins, which gives three faces.
  builder.Add(hole({50, 0, 19}, {-1, 0, 0}, {{12, 100}}));
  const auto found = find(builder.Body(), kMillimetre.partToKernel);
  ASSERT_EQ(found.size(), 2u);
  // Points into found, which must stay unchanged meanwhile. Two features of one class would share
  // an entry, and one of the two count checks below would then fail.
  std::map<std::string, const RoundFeature*> byClass;
  for (const RoundFeature& f : found)
    byClass[f.readings.front().className] = &f;
  ASSERT_EQ(byClass.count("HOLE_ROUND_INTERRUPTED_STRAIGHT"), 1u);
  ASSERT_EQ(byClass.count("STEP1HOLE"), 1u);
  const RoundReading& blind = byClass["HOLE_ROUND_INTERRUPTED_STRAIGHT"]->readings.front();
  EXPECT_EQ(byClass["HOLE_ROUND_INTERRUPTED_STRAIGHT"]->faces.size(), 3u);
  EXPECT_NEAR(value(blind, "DIAMETER"), 10, 1e-6);
  EXPECT_NEAR(value(blind, "DEPTH"), 30 + 5 / std::tan(59 * kPi / 180), 1e-6);
  EXPECT_NEAR(value(blind, "TIP_ANGLE"), 118, 1e-6);
  EXPECT_NEAR(blind.frame.origin[2], 40, 1e-6);
  EXPECT_NEAR(blind.frame.z[2], -1, 1e-9);
  const RoundReading& cross = byClass["STEP1HOLE"]->readings.front();
  EXPECT_NEAR(value(cross, "DIAMETER_1"), 12, 1e-6);
  EXPECT_NEAR(value(cross, "DEPTH"), 100, 1e-6);
  // A through hole may be read from either side, so the sign of its direction is left open and the
  // x of its origin isn't checked.
  EXPECT_NEAR(std::fabs(cross.frame.z[0]), 1, 1e-9);
  EXPECT_NEAR(cross.frame.origin[1], 0, 1e-6);
  EXPECT_NEAR(cross.frame.origin[2], 19, 1e-6);
}

// A row sets either build or fixture and leaves the other empty; build is tried first, and a row
// with neither would throw when fixture is called.
struct FalseCase
{
  const char*                              name;
  std::function<void(FeatureBodyBuilder&)> build;
  std::function<tag_t()>                   fixture;
};

const FalseCase kNoFeatures[] = {
    {"SlotEnds",
     [](FeatureBodyBuilder& b)
     {
       // A slot with round ends: the two cylinders leave half walls at x -20 and 20, which must
       // not be taken for holes.
       b.Block();
       b.CutBox({-20, -5, 30}, {40, 10, 11});
       b.CutCylinder({-20, 0, 30}, {0, 0, 1}, 10, 11);
       b.CutCylinder({20, 0, 30}, {0, 0, 1}, 10, 11);
     },
     nullptr},
    {"CornerBlends", nullptr, [] { return MakeRoundedPocket(kMillimetre.partToKernel).body; }},
    {"HalfHoleAtTheEdge", nullptr,
     [] { return MakeTwoTouchingCylinders(kMillimetre.partToKernel, {}, 10.0, 20.0, 50.0).body; }},
    {"ShaftOuterCylinder", [](FeatureBodyBuilder& b) { b.Shaft(40, 100); }, nullptr},
    {"OuterCone", nullptr, [] { return MakeFrustum(kMillimetre.partToKernel).body; }},
};

TEST(FindFeaturesCorrectnessNoFalse, FindsNothingOnFacesThatAreNoHoleOrBoss)
{
  for (const FalseCase& c : kNoFeatures)
  {
    SCOPED_TRACE(c.name);
    FeatureBodyBuilder builder(kMillimetre.partToKernel);
    tag_t              body = NULL_TAG;
    if (c.build)
    {
      c.build(builder);
      body = builder.Body();
    }
    else
      body = c.fixture();
    EXPECT_TRUE(find(body, kMillimetre.partToKernel).empty());
  }
}

// A wall split in two faces is still one hole, each half in it once.
TEST(FindFeaturesCorrectnessSplit, WallOfTwoFacesIsOneHole)
{
  const Fixture f     = MakeTwoTouchingCylinders(kMillimetre.partToKernel);
  const auto    found = find(f.body, kMillimetre.partToKernel);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].faces.size(), 2u);
  EXPECT_NEAR(value(found[0].readings[0], "DIAMETER_1"), 10.0, 1e-6);
}

TEST(FindFeaturesBadInput, DeadTagsAndSheetsAreRefusedWithTheKernelsError)
{
  std::shared_ptr<const Vorn::Kernel::FaceGraph> graph;
  EXPECT_EQ(Vorn::Kernel::AskFaceGraph(NULL_TAG, graph), QB_ERROR_bad_tag);
  tag_t               sheet = NULL_TAG;
  const QB_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  Check(QB_BODY_create_sheet_circle(0.01, &basis, &sheet), "sheet");
  EXPECT_EQ(Vorn::Kernel::AskFaceGraph(sheet, graph), QB_ERROR_wrong_class);
  QB_ERROR_sf_t error{};
  // Read right after the refused call, before another kernel error can take its place.
  QB_ERROR_ask_last(&error);
  EXPECT_STREQ(error.message, "the body is not a solid");
  // Neither refused call may hand out a graph.
  EXPECT_EQ(graph, nullptr);
}
} // namespace
