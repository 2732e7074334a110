// The stepped-hole adapter, built from attributes only: a two-step hole with a tip, and a
// STEP1HOLE type with three steps of which the last is a back step (reached from the far side).
#include "AdapterTestSupport.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_StepHoleAdapter.h"

#include <cmath>

using namespace Vorn;
using namespace Vorn::FeatureTest;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Every machining-area role of a hole of n steps.
std::vector<std::string> areaRoles(int n, bool step1Hole)
{
  std::vector<std::string> roles{"FACES_TOP_CHAMFER"};
  for (int i = 1; i <= n; ++i)
  {
    for (const char* area : {"TOP_CHAMFER", "CYLINDER", "BOTTOM_CHAMFER"})
      roles.push_back(std::string("FACES_") + area + "_" + std::to_string(i));
    if (i < n)
      roles.push_back("FACES_BOTTOM_" + std::to_string(i));
  }
  roles.push_back(step1Hole ? "FACES_BOTTOM_CHAMFER" : "FACES_BOTTOM");
  return roles;
}

double valueOf(const Cam::IAttribute* attribute)
{
  double value = std::nan("");
  Cam::GetAttributeValue(attribute, value);
  return value;
}
} // namespace

class StepHoleAdapterTest : public AdapterTestBase
{
protected:
  // Two steps, diameters 20 and 10: the first cylinder ends at 15, a 45 degree shoulder (4 long,
  // from 20 down to the 12 of step 2's 1 x 45 degree top chamfer), the second cylinder ends at
  // 30, a 0.5 deep bottom chamfer, then a 118 degree tip down to the total depth of 33.
  TestMachiningFeature* twoStepHole()
  {
    return Make("STEP2HOLE",
                {{"DIAMETER_1", 20.0},
                 {"DIAMETER_2", 10.0},
                 {"DEPTH_1", 15.0},
                 {"DEPTH_2", 30.0},
                 {"DEPTH", 33.0},
                 {"ANGLE_TOP_CHAMFER", 45.0},
                 {"DEPTH_TOP_CHAMFER", 1.0},
                 {"ANGLE_BOTTOM_1", 45.0},
                 {"ANGLE_TOP_CHAMFER_2", 45.0},
                 {"DEPTH_TOP_CHAMFER_2", 1.0},
                 {"DEPTH_BOTTOM_CHAMFER_2", 0.5},
                 {"ANGLE_BOTTOM_2", 59.0}},
                areaRoles(2, false));
  }

  // Three steps, the third a back step: diameters 10, 16, 10; cylinders end at 10 and 25; 45
  // degree shoulders; step 2's bottom chamfer (0.5 x 45) is machined from the far side; no
  // DEPTH_3, so the last step ends at the total depth 40, of which the final chamfer takes 1.
  TestMachiningFeature* backStepHole()
  {
    return Make("STEP3HOLE1",
                {{"DIAMETER_1", 10.0},
                 {"DIAMETER_2", 16.0},
                 {"DIAMETER_3", 10.0},
                 {"DEPTH_1", 10.0},
                 {"DEPTH_2", 25.0},
                 {"DEPTH", 40.0},
                 {"ANGLE_BOTTOM_1", 45.0},
                 {"ANGLE_BOTTOM_2", 45.0},
                 {"ANGLE_BOTTOM_CHAMFER_2", 45.0},
                 {"DEPTH_BOTTOM_CHAMFER_2", 0.5},
                 {"DEPTH_BOTTOM_CHAMFER", 1.0}},
                areaRoles(3, true));
  }

  struct AreaRow
  {
    const char* role;
    double      end;    // area end depth from the hole's top
    double      length; // the adapter's depth value
    double      start;  // location along -Z: the area's start, or its end when reversed
    bool        reversed;
  };
  void checkAreas(TestMachiningFeature* hole, const std::vector<AreaRow>& rows)
  {
    for (const AreaRow& row : rows)
    {
      SCOPED_TRACE(row.role);
      Cam::StepHoleAdapter adapter(hole, row.role);
      EXPECT_NEAR(adapter.GetAreaEndDepth(), row.end, 1e-12);
      double depth = -1.0;
      ASSERT_TRUE(adapter.GetDepthValue(depth));
      EXPECT_NEAR(depth, row.length, 1e-12);
      Math::Point3  p;
      Math::Vector3 x, y, z;
      ASSERT_TRUE(adapter.GetLocation(p, x, y, z));
      EXPECT_NEAR(p.Distance(Math::Point3(0.0, 0.0, -row.start)), 0.0, 1e-12);
      const double sense = row.reversed ? -1.0 : 1.0;
      EXPECT_NEAR((z - Math::Vector3(0.0, 0.0, sense)).Length(), 0.0, 1e-12);
      EXPECT_NEAR((y - Math::Vector3(0.0, sense, 0.0)).Length(), 0.0, 1e-12);
      EXPECT_NEAR((x - Math::Vector3(1.0, 0.0, 0.0)).Length(), 0.0, 1e-12);
    }
    EXPECT_FALSE(reported("Key Not found"));
    EXPECT_FALSE(reported("Area Not found"));
  }
};

TEST_F(StepHoleAdapterTest, TwoStepHoleAreasDepthsAndLocations)
{
  TestMachiningFeature*    hole = twoStepHole();
  Cam::StepHoleAdapter     adapter(hole, "FACES_CYLINDER_1");
  std::vector<std::string> names;
  for (const auto& [area, step] : adapter.GetMachiningAreas())
    names.push_back(Cam::StepHoleAdapter::GetAreaRoleName(area, step).str());
  EXPECT_EQ(names, areaRoles(2, false));

  EXPECT_NEAR(adapter.GetShoulderDepth(1), 4.0, 1e-12);
  EXPECT_NEAR(adapter.GetShoulderDepth(0), 2.5, 1e-12); // 33 - (0.5 + 30)

  checkAreas(hole, {
                       {"FACES_TOP_CHAMFER", 1.0, 1.0, 0.0, false},
                       {"FACES_TOP_CHAMFER_1", 1.0, 0.0, 1.0, false},
                       {"FACES_CYLINDER_1", 15.0, 15.0, 0.0, false}, // the first step end
                       {"FACES_BOTTOM_CHAMFER_1", 15.0, 0.0, 15.0, false},
                       {"FACES_BOTTOM_1", 19.0, 4.0, 15.0, false},
                       {"FACES_TOP_CHAMFER_2", 20.0, 1.0, 19.0, false},
                       {"FACES_CYLINDER_2", 30.5, 15.5, 15.0, false}, // 30.5 - 15
                       {"FACES_BOTTOM_CHAMFER_2", 30.5, 0.5, 30.0, false},
                       {"FACES_BOTTOM", 33.0, 2.5, 30.5, false},
                   });

  double length = 0, end = 0;
  ASSERT_TRUE(adapter.GetStepLength(1, length, end));
  EXPECT_NEAR(length, 15.0, 1e-12);
  ASSERT_TRUE(adapter.GetStepLength(2, length, end)); // the bottom chamfer belongs to the step
  EXPECT_NEAR(length, 15.5, 1e-12);
  EXPECT_NEAR(end, 30.5, 1e-12);

  // The tip below the last step: 2 x 59 degrees on diameter 10.
  Cam::StepHoleAdapter tip(hole, "FACES_BOTTOM");
  double               angle = 0, height = 0;
  ASSERT_TRUE(tip.GetTipAngleValue(angle, height));
  EXPECT_NEAR(angle, 118.0, 1e-12);
  EXPECT_NEAR(height, 5.0 / std::tan(59.0 * kPi / 180.0), 1e-12);
  EXPECT_FALSE(tip.IsThrough()); // no STEP1HOLE type

  // Step 2's top chamfer cone; a cylinder has none.
  double d1 = 0, d2 = 0;
  ASSERT_TRUE(Cam::StepHoleAdapter(hole, "FACES_TOP_CHAMFER_2").GetCone(d1, d2, angle, height));
  EXPECT_NEAR(d1, 12.0, 1e-12);
  EXPECT_NEAR(d2, 10.0, 1e-12);
  EXPECT_NEAR(angle, 90.0, 1e-12);
  EXPECT_NEAR(height, 1.0, 1e-12);
  EXPECT_FALSE(Cam::StepHoleAdapter(hole, "FACES_CYLINDER_2").GetCone(d1, d2, angle, height));

  // Attribute names by area: the first step's top chamfer falls back to the entry chamfer.
  EXPECT_EQ(Cam::StepHoleAdapter(hole, "FACES_TOP_CHAMFER_1").GetTopChamferAngle()->GetName().str(),
            "ANGLE_TOP_CHAMFER");
  EXPECT_EQ(Cam::StepHoleAdapter(hole, "FACES_TOP_CHAMFER_2").GetTopChamferAngle()->GetName().str(),
            "ANGLE_TOP_CHAMFER_2");
  EXPECT_EQ(Cam::StepHoleAdapter(hole, "FACES_TOP_CHAMFER").GetDepth()->GetName().str(),
            "DEPTH_TOP_CHAMFER");
  EXPECT_DOUBLE_EQ(valueOf(Cam::StepHoleAdapter(hole, "FACES_CYLINDER_2").GetDiameter()), 10.0);
  EXPECT_NE(Cam::StepHoleAdapter(hole, "FACES_CYLINDER_2").GetHole(), nullptr);
}

TEST_F(StepHoleAdapterTest, LastStepDepthFallsBackToTheTotalDepth)
{
  TestMachiningFeature* hole = Make(
      "STEP2HOLE", {{"DIAMETER_2", 10.0}, {"DEPTH_1", 15.0}, {"DEPTH", 33.0}}, areaRoles(2, false));
  EXPECT_EQ(Cam::StepHoleAdapter(hole, "FACES_CYLINDER_2").GetDepth()->GetName().str(), "DEPTH");
  EXPECT_EQ(Cam::StepHoleAdapter(hole, "FACES_CYLINDER_1").GetDepth()->GetName().str(), "DEPTH_1");

  // Without ANGLE_BOTTOM the tip is what lies below the last step's end; here that end is the
  // total depth itself, so there is no tip.
  double angle = 0, height = 0;
  EXPECT_FALSE(Cam::StepHoleAdapter(hole, "FACES_BOTTOM").GetTipAngleValue(angle, height));
  TestMachiningFeature* tipped = Make(
      "STEP2HOLE", {{"DIAMETER_2", 10.0}, {"DEPTH_1", 15.0}, {"DEPTH_2", 30.0}, {"DEPTH", 33.0}},
      areaRoles(2, false));
  ASSERT_TRUE(Cam::StepHoleAdapter(tipped, "FACES_BOTTOM").GetTipAngleValue(angle, height));
  EXPECT_NEAR(height, 3.0, 1e-12);
  EXPECT_NEAR(angle, 2.0 * std::atan(5.0 / 3.0) * 180.0 / kPi, 1e-9);
}

TEST_F(StepHoleAdapterTest, BackStepHoleAreasAndReversal)
{
  TestMachiningFeature* hole = backStepHole();
  Cam::StepHoleAdapter  cylinder(hole, "FACES_CYLINDER_3");
  EXPECT_NEAR(cylinder.GetShoulderDepth(1), 3.0, 1e-12);
  EXPECT_NEAR(cylinder.GetShoulderDepth(2), 3.5, 1e-12); // back-side chamfer widens the step
  EXPECT_EQ(cylinder.GetDepth()->GetName().str(), "DEPTH");

  checkAreas(hole, {
                       {"FACES_TOP_CHAMFER", 0.0, 0.0, 0.0, false},
                       {"FACES_CYLINDER_1", 10.0, 10.0, 0.0, false},
                       {"FACES_BOTTOM_1", 13.0, 3.0, 10.0, false},
                       {"FACES_CYLINDER_2", 29.0, 19.0, 10.0, false}, // ends past the shoulder
                       {"FACES_BOTTOM_CHAMFER_2", 25.5, 0.5, 25.5, true},
                       {"FACES_BOTTOM_2", 29.0, 3.5, 29.0, true},
                       {"FACES_TOP_CHAMFER_3", 29.0, 0.0, 29.0, true},
                       {"FACES_CYLINDER_3", 40.0, 11.0, 40.0, true}, // the total depth
                       {"FACES_BOTTOM_CHAMFER_3", 39.0, 0.0, 39.0, true},
                       {"FACES_BOTTOM_CHAMFER", 40.0, 1.0, 40.0, true},
                   });

  double length = 0, end = 0;
  ASSERT_TRUE(cylinder.GetStepLength(2, length, end));
  EXPECT_NEAR(length, 15.5, 1e-12);
  EXPECT_NEAR(end, 25.5, 1e-12);
  ASSERT_TRUE(cylinder.GetStepLength(3, length, end));
  EXPECT_NEAR(length, 14.5, 1e-12);
  EXPECT_NEAR(end, 40.0, 1e-12);

  // Only the last front step goes through to the back side.
  EXPECT_TRUE(Cam::StepHoleAdapter(hole, "FACES_CYLINDER_2").IsThrough());
  EXPECT_FALSE(Cam::StepHoleAdapter(hole, "FACES_CYLINDER_1").IsThrough());
  EXPECT_FALSE(cylinder.IsThrough());

  // An in-process feature machining against the hole's axis is reversed, except on the back step
  // of a one-back-step hole, which is machined from that side anyway.
  auto*         inProcess = TestInProcessFeature::Make(part(), "STEP3HOLE1", hole);
  Math::Point3  o;
  Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, -1.0, 0.0);
  ASSERT_TRUE(inProcess->SetCoordinateSystem(o, x, y));
  EXPECT_TRUE(Cam::StepHoleAdapter(hole, "FACES_CYLINDER_1").IsReversed(inProcess));
  EXPECT_FALSE(cylinder.IsReversed(inProcess));
}

TEST_F(StepHoleAdapterTest, EntryCone)
{
  struct Row
  {
    const char*                   name;
    std::map<std::string, double> values;
    bool                          ok;
    double                        d1, d2, angle, height;
  };
  const double kRound = 20.0 + 4.0 * (1.0 - std::sqrt(0.75)); // radius 2, 1 deep
  const Row    rows[] = {
         {"angled",
          {{"DIAMETER_1", 20.0},
           {"DEPTH_TOP_CHAMFER_1", 1.0},
           {"ANGLE_TOP_CHAMFER_1", 45.0},
           {"DEPTH_TOP_CHAMFER", 1.0},
           {"ANGLE_TOP_CHAMFER", 45.0}},
          true,
          24.0,
          22.0,
          90.0,
          1.0},
         {"rounded",
          {{"DIAMETER_1", 20.0},
           {"DEPTH_TOP_CHAMFER_1", 1.0},
           {"RADIUS_TOP_CHAMFER_1", 2.0},
           {"DEPTH_TOP_CHAMFER", 1.0},
           {"ANGLE_TOP_CHAMFER", 45.0}},
          true,
          kRound + 2.0,
          kRound,
          90.0,
          1.0},
         // Deeper than its radius: no such round exists; the cone is refused and nothing is spoilt.
         {"deeper than its radius",
          {{"DIAMETER_1", 20.0},
           {"DEPTH_TOP_CHAMFER_1", 3.0},
           {"RADIUS_TOP_CHAMFER_1", 2.0},
           {"DEPTH_TOP_CHAMFER", 1.0},
           {"ANGLE_TOP_CHAMFER", 45.0}},
          false,
          -1.0,
          20.0,
          -1.0,
          -1.0},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    Cam::StepHoleAdapter adapter(Make("STEP2HOLE", row.values, areaRoles(2, false)),
                                 "FACES_TOP_CHAMFER");
    double               d1 = -1.0, d2 = -1.0, angle = -1.0, height = -1.0;
    EXPECT_EQ(adapter.GetCone(d1, d2, angle, height), row.ok);
    for (double v : {d1, d2, angle, height})
      EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(d1, row.d1, 1e-12);
    EXPECT_NEAR(d2, row.d2, 1e-12);
    EXPECT_NEAR(angle, row.angle, 1e-12);
    EXPECT_NEAR(height, row.height, 1e-12);
  }
  EXPECT_TRUE(reported("Entry chamfer deeper than its radius"));
}

TEST_F(StepHoleAdapterTest, DepthValueNeedsARole)
{
  Cam::HoleAdapter adapter(twoStepHole());
  double           depth = -1.0;
  EXPECT_FALSE(adapter.GetDepthValue(depth));
  EXPECT_TRUE(reported("Never condition true: m_pRole == nullptr"));
  EXPECT_EQ(adapter.GetDiameter(), nullptr);
}
