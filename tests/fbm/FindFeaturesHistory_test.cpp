// Holes and bosses found on modelled parts stay what they are through the part's life: a save and
// reload gives the same features and frames, a change in the history moves or resizes them, a
// symbolic thread on a wall makes the threaded kind.
#include "support/ModelFixtures.h"

#include "fbm/MillingFeatureFinder.h"
#include "fbm/RoundFeatureFinder.h"
#include "kernel/FaceGraph.h"
#include "kernel/qb.h"
#include "modl/BossParms.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/SketchParms.h"
#include "modl/SweepParms.h"
#include "modl/SymbolicThread.h"
#include "part/PartFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

using namespace Vorn;
using namespace Vorn::Test;
using Vorn::Mfg::Core::FindRoundFeatures;
using Vorn::Mfg::Core::RoundFeature;
using Vorn::Mfg::Core::RoundFinderOptions;

namespace
{
// The features of the part's one solid history body (a thread adds wire bodies of its arcs),
// ordered along x.
std::vector<RoundFeature> findOn(tag_t part)
{
  std::vector<tag_t> solids;
  for (tag_t b : MODL_ask_history_bodies(part))
    if (int type = 0; QB_BODY_ask_type(b, &type) == 0 && type == QB_BODY_type_solid)
      solids.push_back(b);
  // The count check does not stop the test. With no solid body at all, `at(0)` below throws, so
  // the test ends there and no missing element is read.
  EXPECT_EQ(solids.size(), 1u);
  std::shared_ptr<const Kernel::FaceGraph> graph;
  EXPECT_EQ(Kernel::AskFaceGraph(solids.at(0), graph), 0);
  std::vector<RoundFeature> found = FindRoundFeatures(*graph, RoundFinderOptions{});
  // Tests pick features by index, so the order has to come from geometry and not from the finder.
  // Index 0 is the feature whose first reading has the smallest origin x. A test that moves a hole
  // must keep it on the same side of its neighbours, or its index changes.
  std::sort(found.begin(), found.end(),
            [](const RoundFeature& a, const RoundFeature& b)
            { return a.readings[0].frame.origin[0] < b.readings[0].frame.origin[0]; });
  return found;
}

// Looks in the first reading only. A missing name gives -1, which no expected size here equals, so
// the comparison fails with a readable number and nothing is thrown.
double value(const RoundFeature& f, const char* name)
{
  const auto it = f.readings[0].values.find(name);
  return it == f.readings[0].values.end() ? -1.0 : it->second;
}

TEST(FindFeaturesHistory, PlateOfModelledHolesGivesEachHoleWithItsSizes)
{
  const ModelFixture m     = MakePlateWithHoles("find_plate");
  const auto         found = findOn(m.part);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].readings[0].className, "STEP1HOLE");
  EXPECT_EQ(found[1].readings[0].className, "STEP2HOLE");
  EXPECT_EQ(found[2].readings[0].className, "STEP1HOLE");
  // The counterbored hole is read from the top down: step 1 is the wide part, 18 across and 6
  // deep, and step 2 the 10 bore below it.
  EXPECT_NEAR(value(found[1], "DIAMETER_1"), 18.0, 1e-6);
  EXPECT_NEAR(value(found[1], "DEPTH_1"), 6.0, 1e-6);
  EXPECT_NEAR(value(found[1], "DIAMETER_2"), 10.0, 1e-6);
  EXPECT_NEAR(value(found[2], "DEPTH_TOP_CHAMFER"), 5.0, 1e-6);
  EXPECT_NEAR(value(found[2], "ANGLE_TOP_CHAMFER"), 45.0, 1e-6);
  for (const RoundFeature& f : found)
  {
    // All three frames sit in the plane z = 20 where the holes open, with Z pointing down into the
    // plate.
    EXPECT_NEAR(f.readings[0].frame.origin[2], 20.0, 1e-9);
    EXPECT_NEAR(f.readings[0].frame.z[2], -1.0, 1e-12);
  }
}

TEST(FindFeaturesHistory, SaveAndReloadGiveTheSameFeaturesAndFrames)
{
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "fbm-find";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "holes.prt").string();
  // The path is the same on each run, so a file left by an earlier one is removed first. What is
  // loaded below can then only come from this save.
  std::filesystem::remove(path);
  const ModelFixture m      = MakePlateWithHoles("find_saved");
  const auto         before = findOn(m.part);
  PartFile::Save(m.part, path);
  const auto after = findOn(PartFile::Load(path));
  // Has to be an ASSERT: the loop indexes `after` by the size of `before`.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i)
  {
    EXPECT_EQ(after[i].readings[0].className, before[i].readings[0].className);
    // Compares the whole maps exactly: the same names and equal doubles, with no tolerance. Only
    // the frames below are allowed 1e-9.
    EXPECT_EQ(after[i].readings[0].values, before[i].readings[0].values);
    for (int k = 0; k < 3; ++k)
    {
      EXPECT_NEAR(after[i].readings[0].frame.origin[k], before[i].readings[0].frame.origin[k],
                  1e-9);
      EXPECT_NEAR(after[i].readings[0].frame.x[k], before[i].readings[0].frame.x[k], 1e-9);
      EXPECT_NEAR(after[i].readings[0].frame.z[k], before[i].readings[0].frame.z[k], 1e-9);
    }
  }
}

// A change to a record, and where the found feature shows it.
struct Edit
{
  // Serves both as the trace label and as the name given to the fixture's part.
  const char* name;
  // Counts in the order of the fixture's records, while `feature` below counts along x in the
  // result of findOn. The two agree in the present rows but are separate numberings.
  int         record; // index into the fixture's features
  // An index that has meaning only for the parameter class of the chosen record, so a row must
  // pair the two: record 1 is the counterbored hole and takes CBORE_HOLE_PARMS.
  int         parameter;
  double      value;
  int         feature; // index of the changed feature, along x
  // Null means that the origin's x is compared and not a named value.
  const char* attribute;
  double      expected;
};

// Each row changes one parameter. In the last one the counterbore depth goes from 6 to 8, and
// DEPTH_1 of feature 1 must then read 8. The moved hole at x = -20 is still expected first along
// x.
const Edit kEdits[] = {
    {"MovedHoleMovesItsOrigin", 0, HOLE_PARMS::kX, -20.0, 0, nullptr, -20.0},
    {"NewDiameterIsItsDiameter", 0, HOLE_PARMS::kDiameter, 12.0, 0, "DIAMETER_1", 12.0},
    {"CounterboreDeeper", 1, CBORE_HOLE_PARMS::kCboreDepth, 8.0, 1, "DEPTH_1", 8.0},
};

TEST(FindFeaturesHistory, AHistoryChangeShowsInTheFoundFeature)
{
  for (const Edit& e : kEdits)
  {
    SCOPED_TRACE(e.name);
    // A new plate for each row, so that one edit does not carry over into the next.
    const ModelFixture m = MakePlateWithHoles(e.name);
    FREC_ask_parms_of_frec(m.features[e.record])->SetValue(e.parameter, e.value);
    // The update has to come between the new value and the search. findOn then asks for the body
    // and its face graph again, so nothing read before the change is reused.
    UpdateOrThrow(m.part);
    const auto found = findOn(m.part);
    ASSERT_EQ(found.size(), 3u);
    const double got = e.attribute == nullptr ? found[e.feature].readings[0].frame.origin[0]
                                              : value(found[e.feature], e.attribute);
    EXPECT_NEAR(got, e.expected, 1e-9);
  }
}

TEST(FindFeaturesHistory, ALengthenedBlindHoleIsFoundLonger)
{
  const ModelFixture m     = MakeBlindDrilledPart("find_blind", 25.0);
  auto               found = findOn(m.part);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].readings[0].className, "HOLE_ROUND_STRAIGHT");
  // DEPTH follows the record's depth parameter one to one, 25 here and 30 after the edit, with the
  // 118 degree tip reported separately.
  EXPECT_NEAR(value(found[0], "DEPTH"), 25.0, 1e-9);
  EXPECT_NEAR(value(found[0], "TIP_ANGLE"), 118.0, 1e-9);
  FREC_ask_parms_of_frec(m.features[0])->SetValue(HOLE_PARMS::kDepth, 30.0);
  UpdateOrThrow(m.part);
  found = findOn(m.part);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NEAR(value(found[0], "DEPTH"), 30.0, 1e-9);
}

TEST(FindFeaturesHistory, BossOfTheHistoryAndItsNewDiameter)
{
  const ModelFixture m     = MakePlateWithBoss("find_boss");
  auto               found = findOn(m.part);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].readings[0].className, "BOSS_ROUND_STRAIGHT");
  EXPECT_NEAR(value(found[0], "HEIGHT"), 15.0, 1e-9);
  FREC_ask_parms_of_frec(m.features[0])->SetValue(BOSS_PARMS::kDiameter, 24.0);
  UpdateOrThrow(m.part);
  found = findOn(m.part);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NEAR(value(found[0], "DIAMETER"), 24.0, 1e-9);
}

TEST(FindFeaturesHistory, SymbolicThreadOnTheWallMakesTheThreadedKind)
{
  const ModelFixture m     = MakePlateWithHoles("find_thread");
  const auto         plain = findOn(m.part);
  ASSERT_EQ(plain.size(), 3u);
  // The thread is attached to a face tag taken from the first search, so that search must run
  // before the thread exists. The 10 and the 1.5 in the list agree with the callout M10x1.5.
  THD_create_symb_thd(plain[0].faces.front(), {10, 8.376, 1.5, 60, 15, 1, 1}, "Metric", "Cut",
                      "M10x1.5");
  UpdateOrThrow(m.part);
  const auto found = findOn(m.part);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].readings[0].className, "STEP1HOLE_THREAD");
  // The neighbouring hole has no thread and must keep its plain class.
  EXPECT_EQ(found[1].readings[0].className, "STEP2HOLE");
}
} // namespace

TEST(FindFeaturesHistory, AHoleMadeABossChangesItsClass)
{
  const ModelFixture m = MakePlateWithHoles("find_hole_to_boss");
  ASSERT_EQ(findOn(m.part).front().readings[0].className, "STEP1HOLE");
  // The hole's record is suppressed, not deleted, and the boss is added as a new record on the
  // same base body. Three features are expected afterwards: the two remaining holes and the boss.
  SUP_set_suppress_frec(m.features[0], true);
  MODL_create_feature(m.part, BOSS_PARMS::ThisClassId, {-30, 0, 20, 0, 0, 1, 10, 8}, m.base);
  UpdateOrThrow(m.part);
  const auto found = findOn(m.part);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].readings[0].className, "BOSS_ROUND_STRAIGHT");
  EXPECT_NEAR(found[0].readings[0].frame.origin[0], -30.0, 1e-9);
  // A boss has its origin at its free end: it starts at z = 20 and is 8 high, so 28. A hole has
  // its origin at z = 20 itself.
  EXPECT_NEAR(found[0].readings[0].frame.origin[2], 28.0, 1e-9);
  EXPECT_NEAR(value(found[0], "HEIGHT"), 8.0, 1e-9);
}

namespace
{
// Round features are searched first and their faces handed over as taken, which keeps a hole's
// wall out of the milled features. Both searches must use the same graph. The result is not
// sorted, so a test that expects several features has to tell them apart by class.
std::vector<Mfg::Core::MillingFeature> millingOn(tag_t part)
{
  std::vector<tag_t> solids;
  for (tag_t b : MODL_ask_history_bodies(part))
    if (int type = 0; QB_BODY_ask_type(b, &type) == 0 && type == QB_BODY_type_solid)
      solids.push_back(b);
  EXPECT_EQ(solids.size(), 1u);
  std::shared_ptr<const Kernel::FaceGraph> graph;
  EXPECT_EQ(Kernel::AskFaceGraph(solids.at(0), graph), 0);
  Mfg::Core::MillingFinderOptions options;
  for (const RoundFeature& f : FindRoundFeatures(*graph, RoundFinderOptions{}))
    options.taken.insert(options.taken.end(), f.faces.begin(), f.faces.end());
  return Mfg::Core::FindMillingFeatures(*graph, options);
}

// `a` is the reference: each of its values must be present in `b`, and `at` throws if a name is
// missing. Names found only in `b` are not compared.
void expectSameFrame(const Mfg::Core::RoundReading& a, const Mfg::Core::RoundReading& b)
{
  EXPECT_EQ(a.className, b.className);
  for (const auto& [name, v] : a.values)
    EXPECT_NEAR(b.values.at(name), v, 1e-9) << name;
  for (int k = 0; k < 3; ++k)
  {
    EXPECT_NEAR(a.frame.origin[k], b.frame.origin[k], 1e-9);
    EXPECT_NEAR(a.frame.x[k], b.frame.x[k], 1e-9);
    EXPECT_NEAR(a.frame.z[k], b.frame.z[k], 1e-9);
  }
}

// The modelled pocket with its corner radii, the hole in its floor no part of it; the same frame
// when found again and after a save and reload.
TEST(FindFeaturesHistory, ModelledPocketKeepsItsFrameThroughFindsAndReload)
{
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "fbm-find";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "pocket.prt").string();
  std::filesystem::remove(path);
  const ModelFixture m     = MakePocketedPlate("find_pocket");
  const auto         first = millingOn(m.part);
  ASSERT_EQ(first.size(), 1u);
  // A reference into `first`, which therefore has to stay unchanged until the last comparison; the
  // later searches go into variables of their own.
  const auto& r = first[0].readings[0];
  EXPECT_EQ(r.className, "POCKET_RECTANGULAR_STRAIGHT");
  EXPECT_NEAR(r.values.at("LENGTH"), 40.0, 1e-6);
  EXPECT_NEAR(r.values.at("WIDTH"), 30.0, 1e-6);
  EXPECT_NEAR(r.values.at("DEPTH"), 10.0, 1e-6);
  EXPECT_NEAR(r.values.at("CORNER_RADIUS"), 5.0, 1e-6);
  EXPECT_NEAR(r.frame.z[2], -1.0, 1e-12);
  const auto again = millingOn(m.part);
  ASSERT_EQ(again.size(), 1u);
  expectSameFrame(r, again[0].readings[0]);
  PartFile::Save(m.part, path);
  const auto reloaded = millingOn(PartFile::Load(path));
  ASSERT_EQ(reloaded.size(), 1u);
  expectSameFrame(r, reloaded[0].readings[0]);
}

// A step the history cuts beside the pocket, later than it, leaves the pocket's frame and sizes
// as they were; the step is found with its own.
TEST(FindFeaturesHistory, AStepAddedLaterLeavesThePocketsFrame)
{
  const ModelFixture m      = MakePocketedPlate("find_pocket_step");
  const auto         before = millingOn(m.part);
  ASSERT_EQ(before.size(), 1u);
  // A rectangle over the plate's right end and past its sides, cut 6 deep from the top.
  std::vector<double> sketch      = {0, 0, 25, 1, 0, 0, 0, 0, 1};
  // Each row holds a start point and an end point in its middle four numbers. Every line starts
  // where the one before it ends and the last returns to (35, -45), so the profile is closed.
  const double        lines[4][6] = {{0, 35, -45, 60, -45, 0},
                                     {0, 60, -45, 60, 45, 0},
                                     {0, 60, 45, 35, 45, 0},
                                     {0, 35, 45, 35, -45, 0}};
  for (const auto& line : lines)
    sketch.insert(sketch.end(), line, line + 6);
  // The sketch record must exist before the sweep, which takes its tag as the profile.
  const tag_t profile = MODL_create_feature(m.part, SKETCH_PARMS::ThisClassId, sketch);
  MODL_create_feature(m.part, SWEEP_extruded_parms::ThisClassId,
                      {SWEEP_based_parms::kSubtract, -6, 0}, m.base, profile);
  UpdateOrThrow(m.part);
  const auto after = millingOn(m.part);
  ASSERT_EQ(after.size(), 2u);
  // The order of the two features is not relied on. Whatever is not the step is compared with the
  // earlier pocket, class included, so an unexpected third kind fails too.
  for (const auto& f : after)
  {
    const auto& r = f.readings[0];
    if (r.className == "SIDE_NOTCH_STRAIGHT")
    {
      // Sizes are those of the metal removed, not of the larger sketch: 80 between the plate's
      // sides although the lines run from -45 to 45, and 15 from x = 35 to the plate's end at 50
      // although they reach 60.
      EXPECT_NEAR(r.values.at("LENGTH"), 80.0, 1e-9);
      EXPECT_NEAR(r.values.at("WIDTH"), 15.0, 1e-9);
      EXPECT_NEAR(r.values.at("DEPTH"), 6.0, 1e-9);
    }
    else
      expectSameFrame(before[0].readings[0], r);
  }
}
} // namespace
