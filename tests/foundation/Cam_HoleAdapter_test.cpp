// The hole adapter: its choice of delegate, the identified and standard hole attributes, tip
// heights and depths, and the location measured on a real hole wall.
#include "AdapterTestSupport.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_HoleAdapter.h"
#include "kernel/KernelBodies.h"
#include "support/KernelFixtures.h"

#include <cmath>

using namespace Vorn;
using namespace Vorn::FeatureTest;

namespace
{
// Needed because std::tan takes radians while the tip angles in this suite are in degrees.
constexpr double kPi = 3.14159265358979323846;

UString nameOf(const Cam::IAttribute* attribute)
{
  return attribute ? attribute->GetName() : UString("<none>");
}

// The result of GetAttributeValue is ignored. The value starts as NaN, which equals nothing, so an
// attribute that yields no number fails EXPECT_DOUBLE_EQ instead of passing by accident.
double valueOf(const Cam::IAttribute* attribute)
{
  double value = std::nan("");
  Cam::GetAttributeValue(attribute, value);
  return value;
}
} // namespace

class HoleAdapterTest : public AdapterTestBase
{
};

TEST_F(HoleAdapterTest, DelegateFollowsTheFeatureType)
{
  // Each delegate reads its own diameter attribute (names compare without regard to case):
  // DIAMETER_<step> for a stepped hole, the identified names, Diameter_1 for a standard hole.
  const std::map<std::string, double> values = {
      {"DIAMETER_2", 8.0}, {"C_BORE_DIAMETER", 18.0}, {"Diameter_1", 10.0}};
  // Each feature gets the same three attributes with different values, so the diameter that comes
  // back tells which delegate answered: 8 stepped, 18 identified, 10 standard.
  struct Row
  {
    const char* type;
    double      diameter;
  };
  const Row rows[] = {
      {"STEP3HOLE1", 8.0},           {"STEP2HOLE", 8.0},  {"COUNTER_BORE_HOLE", 18.0},
      {"TAPERED_HOLE", 18.0},        {"CAP_SCREW", 18.0}, {"ZQHOLE", 10.0},
      {"HOLE_ROUND_STRAIGHT", 10.0},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.type);
    // The role ends in 2 and so picks the step: for STEP3HOLE1 the adapter reads DIAMETER_2, which
    // is 8.0. The other delegates return their one diameter whatever the step.
    TestMachiningFeature* feature = Make(row.type, values, {"FACES_CYLINDER_2"});
    Cam::HoleAdapter      adapter(feature, "FACES_CYLINDER_2");
    EXPECT_DOUBLE_EQ(valueOf(adapter.GetDiameter()), row.diameter);
  }
  // Without an engine no type derives from "STEP": the stepped hole is read as a standard one.
  fake.engine = false;
  // Same type, role and values as the first row, which gave 8.0; with the engine off, Diameter_1
  // answers with 10.0.
  Cam::HoleAdapter standard(Make("STEP3HOLE1", values, {"FACES_CYLINDER_2"}), "FACES_CYLINDER_2");
  EXPECT_DOUBLE_EQ(valueOf(standard.GetDiameter()), 10.0);
}

TEST_F(HoleAdapterTest, InProcessFeatureWithRoleIsReadFromItsMachiningFeature)
{
  // The two features carry different diameters, 12 here and 6 on the in-process feature, so the
  // value shows which one was read.
  TestMachiningFeature* machining = Make("ZQHOLE", {{"Diameter", 12.0}});
  auto*                 inProcess = TestInProcessFeature::Make(part(), "ZQHOLE", machining);
  ASSERT_TRUE(inProcess->AddAttributeDoubleValue("Diameter", false, 6.0));
  // The role argument alone makes the difference: with it the adapter goes to the machining
  // feature, without it the in-process feature's own attribute answers.
  EXPECT_DOUBLE_EQ(valueOf(Cam::HoleAdapter(inProcess, "FACES_CYLINDER_1").GetDiameter()), 12.0);
  EXPECT_DOUBLE_EQ(valueOf(Cam::HoleAdapter(inProcess).GetDiameter()), 6.0);
}

TEST_F(HoleAdapterTest, IdentifiedHoleNamesAndHoleView)
{
  TestMachiningFeature* counterbore =
      Make("COUNTER_BORE_HOLE", {{"C_BORE_DEPTH", 6.0}, {"C_BORE_DIAMETER", 18.0}});
  Cam::HoleAdapter adapter(counterbore);
  EXPECT_EQ(nameOf(adapter.GetDepth()).str(), "C_BORE_DEPTH");
  EXPECT_EQ(nameOf(adapter.GetDiameter()).str(), "C_BORE_DIAMETER");
  EXPECT_NE(adapter.GetHole(), nullptr);
  double depth = 0.0;
  EXPECT_TRUE(adapter.GetDepthValue(depth));
  EXPECT_DOUBLE_EQ(depth, 6.0);
  EXPECT_EQ(adapter.GetTopChamferAngle(), nullptr);
  EXPECT_FALSE(adapter.IsThrough());
  // This hole has no tip angle attribute, so both the tip and the cone queries must return false.
  double angle = 0.0, tip = 0.0, d1 = 0, d2 = 0, h = 0;
  EXPECT_FALSE(adapter.GetTipAngleValue(angle, tip));
  EXPECT_FALSE(adapter.GetCone(d1, d2, angle, h));

  // The first name found wins; without a diameter there is no hole view.
  TestMachiningFeature* sunk =
      Make("COUNTER_SUNK_HOLE", {{"HOLE_DEPTH", 9.0}, {"DEPTH", 4.0}, {"C_SINK_ANGLE", 90.0}});
  // Both depth names are present, and DEPTH (4.0) is preferred to HOLE_DEPTH (9.0). The
  // countersink angle is handed out as the tip angle.
  Cam::HoleAdapter sunkAdapter(sunk);
  EXPECT_EQ(nameOf(sunkAdapter.GetDepth()).str(), "DEPTH");
  EXPECT_EQ(nameOf(sunkAdapter.GetTipAngle()).str(), "C_SINK_ANGLE");
  EXPECT_EQ(sunkAdapter.GetHole(), nullptr);
}

TEST_F(HoleAdapterTest, StandardHoleAttributes)
{
  TestMachiningFeature* hole = Make("ZQHOLE", {{"Depth", 20.0},
                                               {"Diameter", 10.0},
                                               {"START_DIAMETER", 11.0},
                                               {"TopChamferAngle", 45.0},
                                               {"TopChamferDepth", 1.0},
                                               {"BottomChamferDepth", 0.5},
                                               {"BottomChamferAngle", 30.0},
                                               {"BottomChamferRadius", 0.2},
                                               {"TIP_ANGLE", 118.0}});
  Cam::HoleAdapter      adapter(hole);
  EXPECT_EQ(nameOf(adapter.GetDiameter()).str(), "Diameter"); // no Diameter_1
  EXPECT_EQ(nameOf(adapter.GetStartDiameter()).str(), "START_DIAMETER");
  EXPECT_EQ(nameOf(adapter.GetTopChamferAngle()).str(), "TopChamferAngle");
  EXPECT_EQ(nameOf(adapter.GetTopChamferDepth()).str(), "TopChamferDepth");
  EXPECT_EQ(nameOf(adapter.GetBottomChamferDepth()).str(), "BottomChamferDepth");
  EXPECT_EQ(nameOf(adapter.GetBottomChamferAngle()).str(), "BottomChamferAngle");
  EXPECT_EQ(nameOf(adapter.GetBottomChamferRadius()).str(), "BottomChamferRadius");
  EXPECT_EQ(nameOf(adapter.GetTipAngle()).str(), "TIP_ANGLE");
  // A missing through attribute is not an error: the getter gives null and IsThrough reads it as
  // false.
  EXPECT_EQ(adapter.GetIsThrough(), nullptr);
  EXPECT_FALSE(adapter.IsThrough());
  EXPECT_NE(adapter.GetHole(), nullptr);
  // The attribute is added after the adapter was built and is still seen, so the adapter must look
  // attributes up on each call and not keep them from construction.
  ASSERT_TRUE(hole->AddAttributeBoolValue("IS_THROUGH", false, true));
  EXPECT_TRUE(adapter.IsThrough());
  // Once both names exist, Diameter_1 takes precedence over the plain Diameter found above.
  ASSERT_TRUE(hole->AddAttributeDoubleValue("Diameter_1", false, 9.0));
  EXPECT_EQ(nameOf(adapter.GetDiameter()).str(), "Diameter_1");
  double d1 = 0, d2 = 0, angle = 0, height = 0;
  EXPECT_FALSE(adapter.GetCone(d1, d2, angle, height));
}

TEST_F(HoleAdapterTest, TipHeightAndDepthWithoutTheTip)
{
  // Height of a cone tip is radius over the tangent of the half angle: 5 / tan(59°), about 3.004
  // for a diameter of 10 and a full angle of 118.
  const double kDrillTip = 5.0 / std::tan(59.0 * kPi / 180.0);
  // tipAngle is the attribute as stored; ok is the expected return of GetTipAngleValue, and the
  // last three are the expected outputs. In the interrupted row the stored 59 is doubled to 118,
  // and the depth is 30 - 3.004 = 26.996. Angles 0 and 180 both mean a flat bottom of height 0,
  // although 0 would divide by zero in the formula.
  struct Row
  {
    const char* name;
    const char* type;
    double      tipAngle;
    bool        ok;
    double      angle, height, depth;
  };
  const Row rows[] = {
      {"drill point", "ZQHOLE", 118.0, true, 118.0, kDrillTip, 30.0},
      // An interrupted straight hole keeps the half angle and its depth runs to the tip point.
      {"interrupted half angle", "HOLE_ROUND_INTERRUPTED_STRAIGHT", 59.0, true, 118.0, kDrillTip,
       30.0 - kDrillTip},
      {"flat 180", "ZQHOLE", 180.0, true, 180.0, 0.0, 30.0},
      {"flat 0", "ZQHOLE", 0.0, true, 0.0, 0.0, 30.0},
      {"out of range", "ZQHOLE", 200.0, false, -1.0, -1.0, 30.0},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    Cam::HoleAdapter adapter(
        Make(row.type, {{"Diameter_1", 10.0}, {"Depth", 30.0}, {"TIP_ANGLE", row.tipAngle}}));
    // The -1.0 start values matter for the 200 degree row: a refused angle must leave both outputs
    // untouched, while the depth is still answered.
    double angle = -1.0, height = -1.0, depth = -1.0;
    EXPECT_EQ(adapter.GetTipAngleValue(angle, height), row.ok);
    EXPECT_NEAR(angle, row.angle, 1e-12);
    EXPECT_NEAR(height, row.height, 1e-12);
    EXPECT_TRUE(adapter.GetDepthValue(depth));
    EXPECT_NEAR(depth, row.depth, 1e-12);
  }
  double           angle = 0, height = 0, depth = 0;
  // A valid angle is not enough: without a diameter there is no radius to compute the height from.
  // The depth fails because no depth attribute exists.
  Cam::HoleAdapter noDiameter(Make("ZQHOLE", {{"TIP_ANGLE", 118.0}}));
  EXPECT_FALSE(noDiameter.GetTipAngleValue(angle, height));
  EXPECT_FALSE(noDiameter.GetDepthValue(depth));
}

TEST_F(HoleAdapterTest, LocationFromTheRoleFace)
{
  const Vorn::Test::Fixture drilled =
      Vorn::Test::MakeBlindDrilledHole(PART_ask_part_to_kernel_scale(m_part), {}, 10.0, 25.0);
  ASSERT_EQ(Kernel::SetBodyPart(drilled.body, m_part), 0);
  int        n     = 0;
  QB_FACE_t* faces = nullptr;
  ASSERT_EQ(QB_BODY_ask_faces(drilled.body, &n, &faces), 0);
  tag_t wall = NULL_TAG;
  // Picks the cylindrical wall out of the body's faces; wall stays NULL_TAG if none qualifies,
  // which the assertion below catches.
  for (int i = 0; i < n; ++i)
    if (Cam::IEntityInterrogator::IsHoleGeometry(faces[i]))
      wall = faces[i];
  // The caller must free the array that the kernel returned. The tag in wall is a copy and stays
  // valid.
  QB_MEMORY_free(faces);
  ASSERT_NE(wall, NULL_TAG);

  // The feature's own frame is elsewhere; the role's wall places the hole on its axis.
  TestMachiningFeature* hole = Make("ZQHOLE", {{"Diameter", 10.0}});
  Math::Point3          far(50.0, 50.0, 50.0);
  Math::Vector3         x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
  ASSERT_TRUE(hole->SetCoordinateSystem(far, x, y));
  hole->AddRole("FACES_CYLINDER_1", {wall});

  Math::Point3  p;
  Math::Vector3 ax, ay, az;
  ASSERT_TRUE(Cam::HoleAdapter(hole, "FACES_CYLINDER_1").GetLocation(p, ax, ay, az));
  EXPECT_NEAR(p[0], 0.0, 1e-9);
  EXPECT_NEAR(p[1], 0.0, 1e-9);
  // Only the line of the axis is fixed, not its direction, hence the absolute value. The position
  // along the axis, p[2], is left unchecked for the same freedom.
  EXPECT_NEAR(std::fabs(az[2]), 1.0, 1e-12);
  // The frame must be right-handed, with Y equal to Z cross X, and X square to Z.
  EXPECT_NEAR((ay - Math::Cross(az, ax)).Length(), 0.0, 1e-12);
  EXPECT_NEAR(Math::Dot(ax, az), 0.0, 1e-12);

  // Without a role the feature's own frame answers.
  ASSERT_TRUE(Cam::HoleAdapter(hole).GetLocation(p, ax, ay, az));
  EXPECT_NEAR(p.Distance(far), 0.0, 1e-12);

  // A feature without faces counts as a hole.
  EXPECT_TRUE(Cam::HoleAdapter(Make("ZQHOLE", {})).IsHole());
}

TEST_F(HoleAdapterTest, NoDelegateAnswersNothingButIsHole)
{
  TestMachiningFeature* hole = Make("ZQHOLE", {{"Depth", 20.0}, {"Diameter", 10.0}});
  // The third argument suppresses the delegate, so even the depth and diameter present on the
  // feature are not found.
  Cam::HoleAdapter      bare(hole, "", true);
  EXPECT_EQ(bare.GetDepth(), nullptr);
  EXPECT_EQ(bare.GetDiameter(), nullptr);
  EXPECT_EQ(bare.GetHole(), nullptr);
  double depth = 0;
  EXPECT_FALSE(bare.GetDepthValue(depth));
  Math::Point3  p;
  Math::Vector3 ax, ay, az;
  EXPECT_FALSE(bare.GetLocation(p, ax, ay, az));
  // IsHole does not go through the delegate, so it still answers for the feature itself.
  EXPECT_TRUE(bare.IsHole());

  // A null feature is reported by an assertion but does not stop construction; the adapter then
  // answers null, and false for IsHole.
  Cam::HoleAdapter none(nullptr);
  EXPECT_TRUE(reported("Feature must be defined"));
  EXPECT_EQ(none.GetDepth(), nullptr);
  EXPECT_FALSE(none.IsHole());
}
