// Stepped hole and pocket volumes on real kernel bodies: steps, transitions, chamfers, threads and
// pocket tips measured against their closed-form volumes, and a kept creator following an edited
// step and a moved feature.
#include "volumes/Cam_SteppedFeatureVolume.h"

#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "foundation/FeatureTestSupport.h"
#include "kernel/QBPlus.h"
#include "om/Update.h"
#include "sys/StatusArea.h"

#include <cmath>
#include <map>
#include <numbers>
#include <string>

using namespace Vorn;
using Cam::Feature;
using Cam::SteppedFeatureVolume;

namespace
{
constexpr double kPi = std::numbers::pi;

// The kernel measures in cubic metres, and 1e9 converts to cubic millimetres: 1.5e-6 becomes 1500.
double volumeMm(int body)
{
  QB_TOPOL_eval_mass_props_o_t options;
  QB_MASS_PROPS_r_t            props{};
  const QB_TOPOL_t             topol = static_cast<QB_TOPOL_t>(body);
  EXPECT_EQ(QB_TOPOL_eval_mass_props(1, &topol, 0.99, &options, &props), 0);
  return props.amount * 1e9;
}

// Counts the solids the kernel separates the body into; 1 means that the steps hang together. Only
// the array is freed here, since TearDown deletes whatever bodies remain in the session.
int lumps(int body)
{
  int                       n      = 0;
  QB_BODY_t*                pieces = nullptr;
  QB_BODY_make_manifold_o_t options;
  EXPECT_EQ(QB_BODY_make_manifold_bodies(static_cast<QB_BODY_t>(body), &options, &n, &pieces), 0);
  QB_MEMORY_free(pieces);
  return n;
}

// Frustum of radii r1 and r2 over height h.
double frustum(double r1, double r2, double h)
{
  // Equal radii give a cylinder and r2 = 0 a full cone: frustum(5, 0, 5) is 25 * 5 / 3 = 41.67
  // times pi.
  return kPi * h / 3.0 * (r1 * r1 + r1 * r2 + r2 * r2);
}

// Registers what stepped volumes need on top of the base fixture, and offers helpers that build a
// feature from named values and edit one of them.
class SteppedFeatureVolumeTest : public FeatureTest::FeatureTestBase
{
protected:
  void SetUp() override
  {
    FeatureTestBase::SetUp();
    Cam::RegisterFeatureVolumeSchemas();
    Cam::RegisterFeatureVolumeEntry();
    // The type is defined here because feature() gives it to the features it makes.
    fake.DefineType("STEP2HOLE", "STEP1HOLE");
  }
  void TearDown() override
  {
    Cam::VolumeCalculatorEntries::Reset();
    // The kernel outlives the object-model session: the bodies the tests made go with them.
    int          n      = 0;
    QB_ENTITY_t* bodies = nullptr;
    QB_SESSION_ask_entities(QB_CLASS_body, &n, &bodies);
    // The tags are copied first, because the kernel's array is freed before the bodies are
    // deleted.
    std::vector<tag_t> made(bodies, bodies + n);
    QB_MEMORY_free(bodies);
    QBPlus::DeleteBrevikEntityList(made);
    FeatureTestBase::TearDown();
  }

  // Builds a feature in the test part with its axes along x and y. The map hands over the
  // attributes sorted by name, not in the order written in the test, so DEPTH is added before
  // DIAMETER_1.
  Feature* feature(const std::map<std::string, double>& values, Math::Point3 origin = {0, 0, 0})
  {
    Feature* f = Cam::FeatureFactory::CreateFeature(part());
    f->SetType(UString("STEP2HOLE"));
    for (const auto& [name, value] : values)
      EXPECT_TRUE(f->AddAttributeDoubleValue(UString(name), false, value));
    Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    EXPECT_TRUE(f->SetCoordinateSystem(origin, x, y));
    return f;
  }
  // Edits an existing attribute and then runs the update, so the change is carried through before
  // the next volume is asked for. A failed assertion leaves only this helper, not the calling
  // test.
  static void set(Feature* f, const char* name, double value)
  {
    ASSERT_TRUE(Cam::SetDoubleAttributeValue(f->GetAttributeByName(UString(name)), value));
    UPDATE_do_update();
  }
};
} // namespace

// Builds a new feature and creator for each row, then compares the body's volume, its number of
// pieces and the last depth with values worked out by hand.
TEST_F(SteppedFeatureVolumeTest, StepsTransitionsChamfersThreadsAndTipsMatchTheirVolumes)
{
  struct Case
  {
    const char*                   what;
    SteppedFeatureVolume::Type    type;
    std::map<std::string, double> values;
    double                        volume;
    double                        lastDepth;
  };
  // The second step has no depth of its own and runs down to DEPTH, from 10 to 30 when the
  // shoulder is flat.
  const std::map<std::string, double> twoSteps = {
      {"DIAMETER_1", 20}, {"DEPTH_1", 10}, {"DIAMETER_2", 10}, {"DEPTH", 30}};
  auto with = [&](std::map<std::string, double> extra)
  {
    std::map<std::string, double> values = twoSteps;
    // insert keeps a value that is already present, so extra can add attributes but cannot change
    // those of twoSteps.
    values.insert(extra.begin(), extra.end());
    return values;
  };
  // Volumes are sums of radius squared times height. The flat shoulder gives 100 * 10 + 25 * 20 =
  // 1500 times pi. The thread's major diameter of 12 replaces the second step's 10, hence 36 * 20.
  // In the counterbore the second step is 20 - 6 = 14 high, which gives 350. A chamfer with a
  // radius but no angle adds nothing.
  const Case cases[] = {
      {"flat shoulder", SteppedFeatureVolume::kHole, with({{"ANGLE_BOTTOM_1", 90}}), 1500.0 * kPi,
       30},
      // A 45 degree transition 5 deep; the second step starts below it.
      {"conical transition", SteppedFeatureVolume::kHole, with({{"ANGLE_BOTTOM_1", 45}}),
       1000.0 * kPi + frustum(10, 5, 5) + 25.0 * 15.0 * kPi, 30},
      {"threaded second step", SteppedFeatureVolume::kHole,
       with({{"ANGLE_BOTTOM_1", 90}, {"THREAD_DIAMETER_NR", 2}, {"THREAD_MAJOR_DIAMETER", 12}}),
       1000.0 * kPi + 36.0 * 20.0 * kPi, 30},
      {"counterbore",
       SteppedFeatureVolume::kHole,
       {{"DIAMETER_1", 18},
        {"DEPTH_1", 6},
        {"DIAMETER_2", 10},
        {"DEPTH", 20},
        {"ANGLE_BOTTOM_1", 90}},
       (486.0 + 350.0) * kPi,
       20},
      // The tip cone runs from depth 20 to its point at 25, half-angle 45 degrees.
      {"one-step pocket",
       SteppedFeatureVolume::kPocket,
       {{"DIAMETER_1", 10}, {"DEPTH_1", 20}, {"DEPTH", 25}},
       500.0 * kPi + frustum(5, 0, 5),
       20},
      // A 45 degree chamfer 1 deep widens the top of the step to 12.
      {"conical top chamfer",
       SteppedFeatureVolume::kHole,
       {{"DIAMETER_1", 10}, {"DEPTH", 20}, {"DEPTH_TOP_CHAMFER_1", 1}, {"ANGLE_TOP_CHAMFER_1", 45}},
       500.0 * kPi + frustum(6, 5, 1) - 25.0 * kPi,
       20},
      {"chamfer by radius only",
       SteppedFeatureVolume::kHole,
       {{"DIAMETER_1", 10}, {"DEPTH", 20}, {"DEPTH_TOP_CHAMFER_1", 1}, {"RADIUS_TOP_CHAMFER_1", 2}},
       500.0 * kPi,
       20},
  };
  for (const Case& c : cases)
  {
    SteppedFeatureVolume* creator =
        Cam::SteppedFeatureVolumeFactory::Create(feature(c.values), c.type);
    const std::vector<int> bodies = creator->CreateVolume();
    // A single body is expected whatever the number of steps, and the next check rules out the 0
    // that stands for no body.
    ASSERT_EQ(bodies.size(), 1u) << c.what;
    ASSERT_NE(bodies[0], 0) << c.what;
    EXPECT_NEAR(volumeMm(bodies[0]), c.volume, 1e-3) << c.what;
    // The volume alone would not show this: two steps that fail to join add up to the same figure.
    EXPECT_EQ(lumps(bodies[0]), 1) << c.what;
    // For the pocket this is 20, the end of the cylinder, not the 25 where the tip ends.
    EXPECT_NEAR(creator->GetLastDepth(), c.lastDepth, 1e-9) << c.what;
  }
}

TEST_F(SteppedFeatureVolumeTest, QuotedFiguresOfTheTransitionAndThePocket)
{
  auto* transition = Cam::SteppedFeatureVolumeFactory::Create(feature({{"DIAMETER_1", 20},
                                                                       {"DEPTH_1", 10},
                                                                       {"DIAMETER_2", 10},
                                                                       {"DEPTH", 30},
                                                                       {"ANGLE_BOTTOM_1", 45}}),
                                                              SteppedFeatureVolume::kHole);
  // Fixed figures, independent of the frustum helper: 1000 + 291.67 + 375 = 1666.67 times pi is
  // 5235.99.
  EXPECT_NEAR(volumeMm(transition->CreateVolume()[0]), 5235.99, 0.005);
  auto* pocket = Cam::SteppedFeatureVolumeFactory::Create(
      feature({{"DIAMETER_1", 10}, {"DEPTH_1", 20}, {"DEPTH", 25}}), SteppedFeatureVolume::kPocket);
  EXPECT_NEAR(volumeMm(pocket->CreateVolume()[0]), 1701.70, 0.005);
  // No bottom angle is given here, yet the expected volume is that of a flat shoulder: 836 times
  // pi is 2626.37.
  auto* counterbore = Cam::SteppedFeatureVolumeFactory::Create(
      feature({{"DIAMETER_1", 18}, {"DEPTH_1", 6}, {"DIAMETER_2", 10}, {"DEPTH", 20}}),
      SteppedFeatureVolume::kHole);
  EXPECT_NEAR(volumeMm(counterbore->CreateVolume()[0]), 2626.37, 0.005);
}

TEST_F(SteppedFeatureVolumeTest, NoNumberedAttributesGiveTheListOfNoBody)
{
  SteppedFeatureVolume* creator = Cam::SteppedFeatureVolumeFactory::Create(
      feature({{"DEPTH", 20}}), SteppedFeatureVolume::kHole);
  // The list is not empty but holds one 0, so a caller has to test the entry and not just the
  // size.
  EXPECT_EQ(creator->CreateVolume(), std::vector<int>{0});
  EXPECT_EQ(creator->GetStepCount(), 0);
}

TEST_F(SteppedFeatureVolumeTest, KeptCreatorFollowsAnEditedStepAndAMovedFeature)
{
  // The same feature goes through the factory three times: as made, with a changed diameter and at
  // a new origin. The volume must follow the edits although the creator is kept.
  Feature*            hole    = feature({{"DIAMETER_1", 18},
                                         {"DEPTH_1", 6},
                                         {"DIAMETER_2", 10},
                                         {"DEPTH", 20},
                                         {"ANGLE_BOTTOM_1", 90}});
  Cam::VolumeFactory* factory = Cam::VolumeFactory::GetInstance();
  std::vector<int>    bodies  = factory->CreateVolume(hole);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NEAR(volumeMm(bodies[0]), 836.0 * kPi, 1e-3);

  // The first step, which a rescan from the last step count would not read again.
  set(hole, "DIAMETER_1", 16);
  bodies = factory->CreateVolume(hole);
  // The first step now has radius 8, giving 64 * 6 = 384; the second step is unchanged at 25 * 14
  // = 350.
  EXPECT_NEAR(volumeMm(bodies[0]), (384.0 + 350.0) * kPi, 1e-3);

  Math::Point3  origin{30, 0, 0};
  Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
  ASSERT_TRUE(hole->SetCoordinateSystem(origin, x, y));
  bodies = factory->CreateVolume(hole);
  QB_BOX_t box{};
  ASSERT_EQ(QB_TOPOL_find_box(static_cast<QB_TOPOL_t>(bodies[0]), &box), 0);
  // The feature is placed in millimetres but the box is in metres. Around x = 30 a radius of 8
  // spans 22 to 38, which gives 0.022 and 0.038. The hole goes down from its origin, so its lowest
  // z is -0.020.
  EXPECT_NEAR(box.coord[0], 0.022, 1e-9);
  EXPECT_NEAR(box.coord[3], 0.038, 1e-9);
  EXPECT_NEAR(box.coord[2], -0.020, 1e-9);
  // One creator after three calls shows that the factory reused it for this feature.
  EXPECT_EQ(factory->GetFeatureVolumeCreatorsRange().size(), 1u);
}

TEST_F(SteppedFeatureVolumeTest, DebugProgressShowsEachBodyAndDepthAndLeavesNothingBehind)
{
  SteppedFeatureVolume* creator = Cam::SteppedFeatureVolumeFactory::Create(
      feature({{"DIAMETER_1", 18}, {"DEPTH_1", 6}, {"DIAMETER_2", 10}, {"DEPTH", 20}}),
      SteppedFeatureVolume::kHole);
  // The debug texts arrive as message dialogs, so older requests are removed before the run.
  System::MessageDialogs::Clear();
  RDEBUG__enabled               = true;
  const std::vector<int> bodies = creator->CreateVolume();
  // The flag is global, so it is switched off before the assertions; one that ends the test early
  // cannot leave it on for later tests.
  RDEBUG__enabled               = false;
  std::vector<std::string> texts;
  for (const auto& request : System::MessageDialogs::Requests())
    texts.push_back(request.text);
  ASSERT_EQ(bodies.size(), 1u);
  // The same body tag is expected after both steps, so the second step has to be joined into the
  // first step's body, not put in a new one.
  const std::vector<std::string> expected = {"Set body 0",
                                             "Set last depth 0.000000",
                                             "Set last depth 6.000000",
                                             "Set body " + std::to_string(bodies[0]),
                                             "Set last depth 20.000000",
                                             "Set body " + std::to_string(bodies[0])};
  // Bodies of 0 are not shown; the others are, in build order.
  std::vector<std::string> shown;
  for (const std::string& text : expected)
    if (text != "Set body 0")
      shown.push_back(text);
  EXPECT_EQ(texts, shown);
  int          n        = 0;
  QB_ENTITY_t* entities = nullptr;
  QB_SESSION_ask_entities(QB_CLASS_body, &n, &entities);
  QB_MEMORY_free(entities);
  // This counts the bodies of the whole kernel session, so it relies on TearDown having removed
  // those of earlier tests.
  EXPECT_EQ(n, 1) << "no preview copy is left";
  EXPECT_NEAR(volumeMm(bodies[0]), 836.0 * kPi, 1e-3);
}

// A second step that does not touch the first keeps its volume: the top chamfer of a wider second
// step given by its radius alone is not built, so the step's cylinder starts the chamfer's depth
// below the first step's end. Both pieces come back, and no kernel body is left that nobody holds.
TEST_F(SteppedFeatureVolumeTest, ASecondStepApartFromTheFirstKeepsItsVolume)
{
  // Counting the bodies beforehand lets the last check measure only what this test adds.
  int          before   = 0;
  QB_ENTITY_t* entities = nullptr;
  QB_SESSION_ask_entities(QB_CLASS_body, &before, &entities);
  QB_MEMORY_free(entities);
  Feature* hole = feature({{"DIAMETER_1", 10},
                           {"DEPTH_1", 10},
                           {"DIAMETER_2", 20},
                           {"DEPTH", 30},
                           {"ANGLE_BOTTOM_1", 90},
                           {"DEPTH_TOP_CHAMFER_2", 2},
                           {"RADIUS_TOP_CHAMFER_2", 1}});
  const std::vector<int> bodies = Cam::VolumeFactory::GetInstance()->CreateVolume(hole);
  double                 total  = 0.0;
  // The pieces are added up, so the check does not depend on how they are divided among the
  // returned bodies.
  for (const int body : bodies)
  {
    ASSERT_NE(body, 0);
    total += volumeMm(body);
  }
  // 10 wide from 0 to 10, then 20 wide from 12 to 30.
  EXPECT_NEAR(total, 25.0 * 10.0 * kPi + 100.0 * 18.0 * kPi, 1e-3);
  int after = 0;
  QB_SESSION_ask_entities(QB_CLASS_body, &after, &entities);
  QB_MEMORY_free(entities);
  // The session may grow only by the bodies handed back; any further one would be a leftover of
  // the construction.
  EXPECT_EQ(after - before, static_cast<int>(bodies.size()));
}
