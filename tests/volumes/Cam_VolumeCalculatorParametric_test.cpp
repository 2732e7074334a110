// The nominal shapes of the standard features, built from their attributes on real kernel bodies
// in millimetre and inch parts and measured by the kernel against their closed forms; the
// diagnostics a shape that cannot be made leaves; the factory's choice of shape.
#include "volumes/Cam_VolumeCalculatorParametric.h"

#include "VolumeTestSupport.h"
#include "foundation/Cam_BackBoreHole.h"
#include "foundation/Cam_Boss.h"
#include "foundation/Cam_CenterHole.h"
#include "foundation/Cam_ChamferHole.h"
#include "foundation/Cam_Groove.h"
#include "foundation/Cam_GrooveRadial.h"
#include "foundation/Cam_HoleThrough.h"
#include "foundation/Cam_HoleThroughThread.h"
#include "part/Toler.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace Vorn;
using namespace Vorn::Cam;
using Vorn::VolumeTest::Value;

namespace
{
constexpr double kPi = std::numbers::pi;

// The angle is the full angle of the point in degrees, so angle * kPi / 360 is half of it in
// radians. For diameter 10 and 118 degrees the height is 5 / tan(59 degrees) = 3.004; for the 6 mm
// pilot it is 1.803. An angle of 0 would divide by zero, so flat bottoms are written without this
// helper.
double tipHeight(double diameter, double angle)
{
  return diameter / 2.0 / std::tan(angle * kPi / 360.0);
}

// Low x, y, z and high x, y, z of a body in part units.
std::vector<double> box(int body)
{
  QB_BOX_t b{};
  // EXPECT rather than ASSERT, because the fatal macros of GoogleTest work only in functions
  // returning void. A failed query is reported and the function still returns six numbers.
  EXPECT_EQ(QB_TOPOL_find_box(static_cast<tag_t>(body), &b), 0);
  // Dividing by vksfac() takes the kernel's coordinates to part units, so the callers can compare
  // with the same plain numbers in both the millimetre and the inch run. The order is kept:
  // entries 0 to 2 are the low corner, 3 to 5 the high one.
  const double        f = 1.0 / vksfac();
  std::vector<double> out;
  for (double c : b.coord)
    out.push_back(c * f);
  return out;
}

// Runs each TEST_P once per part unit. SetUp builds the same three tools and four operations for
// every test, and the tests pick an operation by name to put a feature on. The dimensions are
// plain part units and are not converted, so one closed form serves both runs.
class ParametricShapeTest : public VolumeTest::CalculatorSession,
                            public ::testing::WithParamInterface<PART_units_t>
{
public:
  void SetUp() override
  {
    SetUpSession(GetParam());
    ::Vorn::Test::CamToolSpec drill{"DRILL", 2, 0, "", {}};
    // The tool takes its 118 degrees in radians, whereas the TIP_ANGLE attribute of the features
    // below is given in degrees.
    drill.values.doubles = {{1000, 10.0}, {1001, 80.0}, {1016, 118.0 * kPi / 180.0}};
    ::Vorn::Test::CamOperationSpec plain{"DRILLING", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL",
                                         {}};
    ::Vorn::Test::CamOperationSpec withIpw = plain;
    // The copy differs from DRILLING only in its name and one integer value. The two countersink
    // rows show what that changes: the same attributes give the whole frustum with this operation
    // and only the ring around the hole with the plain one.
    withIpw.name                           = "DRILLING_IPW";
    withIpw.values.ints                    = {{351, 1}};
    // A step drill: a pilot of 6 mm, 10 mm long with its point, then the body of 10 mm.
    ::Vorn::Test::CamToolSpec step{"STEP", 2, 12, "", {}};
    step.values.doubles = {
        {1000, 10.0}, {1001, 80.0}, {1176, 6.0}, {1177, 10.0}, {1016, 118.0 * kPi / 180.0}};
    ::Vorn::Test::CamOperationSpec stepDrilling{
        "STEP_DRILLING", "Vorn::Cam::HoleDrilling", "", "", "", "STEP", {}};
    // The same name is given to the tracking point that the step drill test sets on the tool, so
    // change the two together.
    stepDrilling.values.strings = {{7479, {"SHOULDER"}}};
    // A thread mill whose tip is 0.2 mm long.
    ::Vorn::Test::CamToolSpec mill{"THREAD_MILL", 1, 0, "", {}};
    // The tip length of 0.2 comes back as e in the closed form of the blind thread test.
    mill.values.doubles = {{1000, 6.0}, {1001, 40.0}, {1053, 0.2}};
    ::Vorn::Test::CamOperationSpec threading{
        "THREAD_MILLING", "Vorn::Cam::ThreadMilling", "", "", "", "THREAD_MILL", {}};
    BuildOperations({drill, step, mill}, {plain, withIpw, stepDrilling, threading});
    // The lookup goes by the names given above, so it has to follow BuildOperations.
    op    = m_cam.Operation("DRILLING");
    opIpw = m_cam.Operation("DRILLING_IPW");
  }

  // The shape of the feature as the base factory makes it (nothing subtracted).
  std::vector<int> Shape(IFeature* feature)
  {
    // The feature's own type selects the calculator, so a row chooses its shape through the
    // factory class and type string it creates the feature with.
    return Run(VolumeCalculatorFactory::CreateParametricFeatureBaseCalculator(feature,
                                                                              feature->GetType()));
  }

  OPR* op    = nullptr;
  OPR* opIpw = nullptr;
};

// One row of the shape table: how to make the feature and what its calculator must then give. The
// last two members have defaults, so a row that expects neither a diagnostic nor a position can
// stop after its volumes.
struct ShapeCase
{
  const char*                                         name;
  // Called only when the loop reaches the row, with the running test as argument, so each feature
  // is created in that test's own part.
  std::function<IFeature*(ParametricShapeTest&)>      make;
  // An empty list demands that no body is made at all.
  std::vector<double>                                 volumes;   // each body, part units
  // With 0 the feature must carry no code whatever; any other value must be among its codes, and
  // further codes are tolerated.
  int                                                 code  = 0; // the diagnostic, or 0 for none
  // Runs only when there is at least one body, so it may use b[0] unchecked.
  std::function<void(const std::vector<int>& bodies)> extra = {};
};

TEST_P(ParametricShapeTest, ShapesMatchTheirClosedForms)
{
  const double h118 = tipHeight(10.0, 118.0);
  // A third of base area times height: 25 pi * 3.004 / 3 = 78.65, which the 20 deep blind hole
  // adds to its cylinder of 1570.80.
  const double cone = kPi * 25.0 * h118 / 3.0;
  // The values are captured by copy because the returned function runs later, in the loop, when
  // the parameter of this lambda no longer exists.
  const auto   hole = [](std::vector<Value> values)
  {
    return [values](ParametricShapeTest& t) -> IFeature*
    { return Place(HoleThroughFactory::CreateFeature(t.NewRecord("ZQHOLE"), t.op), values); };
  };
  // Pre-drilled rows subtract the start radius from the cylinder alone: start diameter 4 leaves 25
  // - 4 = 21 times pi per unit of depth, and the tip still counts as a full cone. A start diameter
  // equal to the diameter gives no body and no code, a larger one no body and a code. A negative
  // tip angle still yields the flat-bottomed hole, together with its code.
  const std::vector<ShapeCase> cases = {
      {"blind hole with a drill point",
       hole({{"Diameter_1", 10}, {"Depth", 20}, {"TIP_ANGLE", 118}}),
       {kPi * 25.0 * 20.0 + cone},
       0,
       [h118](const std::vector<int>& b)
       {
         const std::vector<double> bb = box(b[0]);
         EXPECT_NEAR(bb[2], -(20.0 + h118), 1e-4);
         EXPECT_NEAR(bb[5], 0.0, 1e-4);
         // Pins the helper to a number written out by hand; otherwise a wrong tipHeight could hide
         // in expectations computed from it.
         EXPECT_NEAR(h118, 3.004, 5e-4);
       }},
      {"hole in a turned frame",
       [](ParametricShapeTest& t) -> IFeature*
       {
         auto*         f = Place(HoleThroughFactory::CreateFeature(t.NewRecord("ZQHOLE"), t.op),
                                 {{"Diameter_1", 10}, {"Depth", 20}, {"TIP_ANGLE", 118}});
         Math::Point3  origin(5.0, 0.0, 0.0);
         Math::Vector3 x(0.0, 1.0, 0.0), y(0.0, 0.0, 1.0);
         // Only the two in-plane axes are given; the hole's axis is their cross product, Y x Z =
         // +X. The hole runs against it, so its point lies at x = 5 - 20 - 3.004 = -18.004.
         f->SetCoordinateSystem(origin, x, y);
         return f;
       },
       {kPi * 25.0 * 20.0 + cone},
       0,
       [h118](const std::vector<int>& b)
       {
         // The axis is the part's +X: the hole runs from x = 5 down to its point.
         const std::vector<double> bb = box(b[0]);
         EXPECT_NEAR(bb[0], 5.0 - 20.0 - h118, 1e-4);
         EXPECT_NEAR(bb[3], 5.0, 1e-4);
         EXPECT_NEAR(bb[1], -5.0, 1e-4);
         EXPECT_NEAR(bb[5], 5.0, 1e-4);
       }},
      {"flat bottom at 0",
       hole({{"Diameter_1", 10}, {"Depth", 20}, {"TIP_ANGLE", 0}}),
       {kPi * 25.0 * 20.0}},
      {"flat bottom at 180",
       hole({{"Diameter_1", 10}, {"Depth", 20}, {"TIP_ANGLE", 180}}),
       {kPi * 25.0 * 20.0}},
      {"through hole ignores its tip",
       [](ParametricShapeTest& t) -> IFeature*
       {
         auto* f = Place(HoleThroughFactory::CreateFeature(t.NewRecord("ZQHOLE"), t.op),
                         {{"Diameter_1", 10}, {"Depth", 20}, {"TIP_ANGLE", 118}});
         // The last argument carries the value, as the blind thread test shows by passing false
         // there. The tip angle of 118 stays set on purpose: were it used, the volume would be
         // 78.65 too large.
         f->AddAttributeBoolValue("IS_THROUGH", false, true);
         return f;
       },
       {kPi * 25.0 * 20.0}},
      {"flat pre-drilled hole is a tube",
       hole({{"Diameter_1", 10}, {"Depth", 20}, {"START_DIAMETER", 4}, {"TIP_ANGLE", 0}}),
       {kPi * 21.0 * 20.0}},
      {"pre-drilled hole with its tip",
       hole({{"Diameter_1", 10}, {"Depth", 20}, {"START_DIAMETER", 4}, {"TIP_ANGLE", 118}}),
       {kPi * 21.0 * 20.0 + cone}},
      {"start diameter equal to the diameter",
       hole({{"Diameter_1", 10}, {"Depth", 20}, {"START_DIAMETER", 10}, {"TIP_ANGLE", 118}}),
       {}},
      {"negative tip angle",
       hole({{"Diameter_1", 10}, {"Depth", 20}, {"TIP_ANGLE", -5}}),
       {kPi * 25.0 * 20.0},
       3935074},
      {"start diameter above the diameter",
       hole({{"Diameter_1", 10}, {"Depth", 20}, {"START_DIAMETER", 12}}),
       {},
       3935081},
      {"back bore moved up by depth minus pre-drilled depth",
       [](ParametricShapeTest& t) -> IFeature*
       {
         // The shift is 20 - 5 = 15 along the axis, so the body spans -5 to 15 instead of -20 to
         // 0. The volume cannot show this, hence the box check.
         return Place(BackBoreHoleFactory::CreateFeature(t.NewRecord("ZQBACKBOREHOLE"), t.op),
                      {{"Diameter_1", 10}, {"Depth", 20}, {"PreDrillDepth", 5}, {"TIP_ANGLE", 0}});
       },
       {kPi * 25.0 * 20.0},
       0,
       [](const std::vector<int>& b)
       {
         const std::vector<double> bb = box(b[0]);
         EXPECT_NEAR(bb[2], -5.0, 1e-4);
         EXPECT_NEAR(bb[5], 15.0, 1e-4);
       }},
      {"centre hole",
       [](ParametricShapeTest& t) -> IFeature*
       {
         // No diameter is given: depth 3 and a 90 degree tip make a cone of radius 3, so its
         // volume is pi * 9 * 3 / 3 = 9 pi.
         return Place(CenterHoleFactory::CreateFeature(t.NewRecord("ZQHOLECENTER"), t.op),
                      {{"Depth", 3}, {"TIP_ANGLE", 90}});
       },
       {9.0 * kPi}},
      {"countersink with a workpiece is the frustum",
       [](ParametricShapeTest& t) -> IFeature*
       {
         // The height follows from the diameters and the angle: (10 - 5) / tan(45 degrees) = 5. A
         // frustum with radii 10 and 5 then holds 5 / 3 * 175 pi, about 291.67 pi.
         return Place(ChamferHoleFactory::CreateFeature(t.NewRecord("ZQHOLECHAMFER"), t.opIpw,
                                                        "ZQHOLECHAMFER"),
                      {{"Diameter_1", 10}, {"CSINK_DIAMETER", 20}, {"TIP_ANGLE", 90}});
       },
       // Wider than the 10 mm tool: a warning that leaves the shape alone.
       {kPi * 5.0 / 3.0 * (100.0 + 50.0 + 25.0)},
       3935112},
      {"countersink without a workpiece is the ring around the hole",
       [](ParametricShapeTest& t) -> IFeature*
       {
         // The same frustum less the hole's cylinder of radius 5 and height 5: 291.67 pi - 125 pi
         // = 166.67 pi.
         return Place(
             ChamferHoleFactory::CreateFeature(t.NewRecord("ZQHOLECHAMFER"), t.op, "ZQHOLECHAMFER"),
             {{"Diameter_1", 10}, {"CSINK_DIAMETER", 20}, {"TIP_ANGLE", 90}});
       },
       {kPi * 5.0 / 3.0 * (100.0 + 50.0 + 25.0) - kPi * 25.0 * 5.0},
       3935112},
      {"countersink not wider than its hole",
       [](ParametricShapeTest& t) -> IFeature*
       {
         return Place(
             ChamferHoleFactory::CreateFeature(t.NewRecord("ZQHOLECHAMFER"), t.op, "ZQHOLECHAMFER"),
             {{"Diameter_1", 10}, {"CSINK_DIAMETER", 10}, {"TIP_ANGLE", 90}});
       },
       {},
       3935082},
      {"through thread",
       [](ParametricShapeTest& t) -> IFeature*
       {
         // The ring between the two diameters: (25 - 18.0625) * 15 = 104.06 pi. Being through, it
         // has no extra ring at its end, unlike the blind thread tested further down.
         auto* f = Place(HoleThroughThreadFactory::CreateFeature(t.NewRecord("ZQHOLETHREAD"), t.op),
                         {{"ThreadMajorDiameter", 10},
                          {"ThreadMinorDiameter", 8.5},
                          {"ThreadLength", 15},
                          {"ThreadPitch", 1.5}});
         f->AddAttributeBoolValue("IS_THROUGH", false, true);
         return f;
       },
       {kPi * (25.0 - 8.5 * 8.5 / 4.0) * 15.0}},
      {"boss",
       [](ParametricShapeTest& t) -> IFeature*
       {
         // Thickness is added outside the radius of 5, giving an outer radius of 7 and a ring of
         // (49 - 25) * 5 = 120 pi.
         return Place(BossFactory::CreateFeature(t.NewRecord("ZQBOSS"), t.op),
                      {{"Diameter_1", 10}, {"THICKNESS", 2}, {"Height", 5}});
       },
       {kPi * (49.0 - 25.0) * 5.0}},
      {"boss without thickness",
       [](ParametricShapeTest& t) -> IFeature*
       {
         return Place(BossFactory::CreateFeature(t.NewRecord("ZQBOSS"), t.op),
                      {{"Diameter_1", 10}, {"Height", 5}});
       },
       {},
       3935073},
      {"linear groove",
       [](ParametricShapeTest& t) -> IFeature*
       {
         return Place(GrooveFactory::CreateFeature(t.NewRecord("ZQGROOVE"), t.op),
                      {{"LENGTH", 40}, {"WIDTH", 5}, {"DEPTH", 8}});
       },
       {1600.0},
       0,
       [](const std::vector<int>& b)
       {
         // The box shows how the groove sits in its frame: length centred on x, width running from
         // 0 to 5 in y, and depth centred on z rather than hanging below the origin.
         const std::vector<double> bb = box(b[0]), want = {-20, 0, -4, 20, 5, 4};
         for (int i = 0; i < 6; ++i)
           EXPECT_NEAR(bb[i], want[i], 1e-4) << i;
       }},
      {"radial groove ring",
       [](ParametricShapeTest& t) -> IFeature*
       {
         return Place(GrooveRadialFactory::CreateFeature(t.NewRecord("ZQGROOVERADIAL"), t.op),
                      {{"DIAMETER", 30}, {"START_DIAMETER", 20}, {"DEPTH", 8}});
       },
       {1000.0 * kPi},
       0,
       [](const std::vector<int>& b)
       {
         const std::vector<double> bb = box(b[0]);
         EXPECT_NEAR(bb[2], -8.0, 1e-4);
         EXPECT_NEAR(bb[5], 0.0, 1e-4);
       }},
      {"radial groove disc",
       [](ParametricShapeTest& t) -> IFeature*
       {
         // A start diameter of 0 is valid and means a full disc, 225 * 8 = 1800 pi, with no code.
         return Place(GrooveRadialFactory::CreateFeature(t.NewRecord("ZQGROOVERADIAL"), t.op),
                      {{"DIAMETER", 30}, {"START_DIAMETER", 0}, {"DEPTH", 8}});
       },
       {1800.0 * kPi}},
      {"radial groove whose start diameter is its diameter",
       [](ParametricShapeTest& t) -> IFeature*
       {
         // Unlike the hole row with equal diameters, which stays silent, this one must also leave
         // a code.
         return Place(GrooveRadialFactory::CreateFeature(t.NewRecord("ZQGROOVERADIAL"), t.op),
                      {{"DIAMETER", 30}, {"START_DIAMETER", 30}, {"DEPTH", 8}});
       },
       {},
       3935081},
  };
  for (const ShapeCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto* feature = dynamic_cast<Feature*>(c.make(*this));
    ASSERT_NE(feature, nullptr);
    // The shape has to be made before the codes are read further down, since making it is what
    // leaves the diagnostics.
    const std::vector<int>    bodies  = Shape(feature);
    const std::vector<double> volumes = Volumes(bodies);
    // Fatal, because the loop below indexes both lists by the same i. A mismatch also ends the
    // test, so later rows are not checked in that run.
    ASSERT_EQ(volumes.size(), c.volumes.size());
    for (size_t i = 0; i < volumes.size(); ++i)
      EXPECT_NEAR(volumes[i], c.volumes[i], 1e-6 * c.volumes[i]);
    const std::vector<int> codes = Codes(feature);
    // The streamed codes.front() is evaluated only when the expectation fails, that is, when the
    // list has an element.
    if (c.code)
      EXPECT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end());
    else
      EXPECT_TRUE(codes.empty()) << codes.front();
    if (c.extra && !bodies.empty())
      c.extra(bodies);
  }
}

// The calculator the factory makes for each feature type, and the switches it leaves set.
TEST_P(ParametricShapeTest, FactoryChoosesTheShapeByType)
{
  // One feature without attributes serves all rows: the type string passed in decides the
  // calculator, not the type of the feature itself.
  auto* hole = Place(HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), op), {});
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"ZQHOLE", "Hole"},
      {"ZQBACKBOREHOLE", "BackBoreHole"},
      {"ZQHOLETHREAD", "HoleThread"},
      {"ZQHOLECENTER", "HoleCenter"},
      {"ZQHOLECHAMFER", "HoleChamfer"},
      {"ZQBACKCHAMFERHOLE", "BackChamferHole"},
      {"ZQGROOVE", "GrooveLinear"},
      {"ZQGROOVERADIAL", "GrooveRadial"},
      {"ZQBOSS", "Boss"},
      {"ZQBOSSTHREAD", "Boss"},
  };
  for (const auto& [type, name] : rows)
  {
    SCOPED_TRACE(type);
    auto base = VolumeCalculatorFactory::CreateParametricFeatureBaseCalculator(hole, type);
    ASSERT_TRUE(base);
    EXPECT_STREQ(base->GetName(), name);
    // The base factory leaves the subtraction off, while the type factory below hands both of its
    // flags on to the shape.
    EXPECT_FALSE(dynamic_cast<VolumeCalculatorParametricFeature&>(*base).GetSubtractPrevious());
    auto typed =
        VolumeCalculatorFactory::CreateParametricFeatureTypeCalculator(hole, type, true, true);
    auto& shape = dynamic_cast<VolumeCalculatorParametricFeature&>(*typed);
    EXPECT_TRUE(shape.GetSubtractPrevious());
    EXPECT_TRUE(shape.GetSubtractOption());
  }
  // An unknown type yields an empty calculator from both factories, so callers have to test the
  // result before using it.
  EXPECT_FALSE(VolumeCalculatorFactory::CreateParametricFeatureBaseCalculator(hole, "ZQPOCKET"));
  EXPECT_FALSE(
      VolumeCalculatorFactory::CreateParametricFeatureTypeCalculator(hole, "ZQPOCKET", true, true));
  // A step drill's hole is the cutter at depth, whatever its type says.
  auto* stepped = Place(
      HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), m_cam.Operation("STEP_DRILLING")), {});
  EXPECT_STREQ(
      VolumeCalculatorFactory::CreateParametricFeatureCalculator(stepped, false, true)->GetName(),
      "CutterAtDepth");
}

// Two sub-holes of a counterbore give two bodies, each its own shape, not united.
TEST_P(ParametricShapeTest, CompositeHoleIsItsSubHolesApart)
{
  VolumeTest::Record* record = NewRecord("ZQHOLE");
  auto*         parent = Place(HoleThroughFactory::CreateFeature(record, op), {{"Diameter_1", 18}});
  auto*         bore   = Place(HoleThroughFactory::CreateFeature(record, op),
                               {{"Diameter_1", 18}, {"Depth", 6}, {"TIP_ANGLE", 0}});
  auto*         drill  = Place(HoleThroughFactory::CreateFeature(record, op),
                               {{"Diameter_1", 10}, {"Depth", 14}, {"TIP_ANGLE", 0}});
  // The drill's frame starts at the floor of the 6 deep bore, so the two shapes touch at z = -6
  // without overlapping.
  Math::Point3  lower(0.0, 0.0, -6.0);
  Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
  drill->SetCoordinateSystem(lower, x, y);
  std::vector<IFeature*> subs = {bore, drill};
  // The sub-features turn the result into a composite; the base factory makes a plain Hole for the
  // same type string. The parent's own diameter of 18 adds no body.
  parent->SetSubFeatures(subs);

  auto calculator = VolumeCalculatorFactory::CreateParametricFeatureTypeCalculator(parent, "ZQHOLE",
                                                                                   false, false);
  ASSERT_STREQ(calculator->GetName(), "Composite");
  const std::vector<double> volumes = Volumes(calculator->CreateFeatureBodies());
  ASSERT_EQ(volumes.size(), 2u);
  // Bodies come in the order of the sub-features: the bore with 81 * 6 = 486 pi, then the drill
  // with 25 * 14 = 350 pi.
  EXPECT_NEAR(volumes[0], 486.0 * kPi, 1e-6 * 486.0 * kPi);
  EXPECT_NEAR(volumes[1], 350.0 * kPi, 1e-6 * 350.0 * kPi);
  EXPECT_NEAR(Total(volumes), 836.0 * kPi, 1e-6 * 836.0 * kPi);
}

// A machining feature has no operation and no predecessors: with the subtraction asked for it
// keeps its whole nominal shape.
TEST_P(ParametricShapeTest, MachiningFeatureKeepsItsShapeWhenSubtractionIsAsked)
{
  // The attributes sit on the record itself and no operation is created, so there is nothing
  // before it to subtract even though both flags are true.
  auto*                     record = Place(VolumeTest::Machining::Create(part(), "ZQHOLE"),
                                           {{"Diameter_1", 10}, {"Depth", 20}, {"TIP_ANGLE", 0}});
  const std::vector<double> volumes =
      Volumes(Run(VolumeCalculatorFactory::CreateParametricFeatureCalculator(record, true, true)));
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_NEAR(volumes[0], kPi * 25.0 * 20.0, 1e-6 * kPi * 25.0 * 20.0);
}

// A step drill driven by its shoulder goes deeper by the tracking offset; what stands above the
// feature top is cut off, so the volume is the tool's solid from its tip up to the top.
TEST_P(ParametricShapeTest, StepDrillAtDepthIsItsSolidBelowTheTop)
{
  // Set before the calculator runs, as the offset of 5 takes the tip from the depth of 20 down to
  // 25.
  m_cam.Tool("STEP")->set_tracking_point({UString("SHOULDER"), 5.0});
  auto* hole = Place(
      HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), m_cam.Operation("STEP_DRILLING")),
      {{"Diameter_1", 10}, {"Depth", 20}, {"TIP_ANGLE", 118}});
  auto calculator = VolumeCalculatorFactory::CreateParametricFeatureCalculator(hole, false, false);
  ASSERT_STREQ(calculator->GetName(), "CutterAtDepth");
  const std::vector<int>    bodies  = calculator->CreateFeatureBodies();
  const std::vector<double> volumes = Volumes(bodies);
  ASSERT_EQ(volumes.size(), 1u);
  const double point = tipHeight(6.0, 118.0);
  // The pilot's 10 mm include its point: 8.197 of cylinder and 1.803 of cone at radius 3. The
  // remaining 25 - 10 = 15 are the body at radius 5. Together that is about 454.18 pi, or 1426.9.
  const double want  = kPi * 9.0 * (10.0 - point) + kPi * 9.0 * point / 3.0 + kPi * 25.0 * 15.0;
  EXPECT_NEAR(volumes[0], want, 1e-6 * want);
  const std::vector<double> bb = box(bodies[0]);
  EXPECT_NEAR(bb[2], -25.0, 1e-4);
  EXPECT_NEAR(bb[5], 0.0, 1e-4);
}

// A blind thread milled to its end: below the thread the tool's tip leaves a ring as tall as the
// tip, narrowing at the flank angle the pitch gives, outside the minor diameter.
TEST_P(ParametricShapeTest, BlindThreadEndsInTheRingTheToolTipLeaves)
{
  auto* thread = Place(HoleThroughThreadFactory::CreateFeature(NewRecord("ZQHOLETHREAD"),
                                                               m_cam.Operation("THREAD_MILLING")),
                       {{"ThreadMajorDiameter", 10},
                        {"ThreadMinorDiameter", 8.5},
                        {"ThreadLength", 15},
                        {"ThreadPitch", 1.5}});
  // Blind is what brings in the end ring; the through thread in the table has the same dimensions
  // and only the plain ring.
  thread->AddAttributeBoolValue("IS_THROUGH", false, false);
  const std::vector<double> volumes = Volumes(Shape(thread));
  ASSERT_EQ(volumes.size(), 1u);
  // The arctangent is 45 degrees here, which leaves 135 degrees and a half angle of 67.5.
  const double half = (kPi - std::atan(1.5 / 1.5)) / 2.0; // 135 degrees in all
  // The outer radius shrinks over the tip length from 5 to 5 - 0.2 * tan(67.5 degrees) = 4.517,
  // still outside the minor radius of 4.25.
  const double e = 0.2, r = 5.0 - e * std::tan(half);
  // A frustum with radii 5 and 4.517 less the minor cylinder of the same height: 4.533 pi - 3.6125
  // pi, about 0.92 pi on top of the thread's 104.06 pi.
  const double ring = kPi * e / 3.0 * (25.0 + 5.0 * r + r * r) - kPi * 4.25 * 4.25 * e;
  const double want = kPi * (25.0 - 4.25 * 4.25) * 15.0 + ring;
  EXPECT_NEAR(volumes[0], want, 1e-6 * want);
  EXPECT_TRUE(Codes(thread).empty());
}

// The suffix lambda calls everything but millimetres Inch. GoogleTest needs unique suffixes, so a
// further unit must get its own name there.
INSTANTIATE_TEST_SUITE_P(Units, ParametricShapeTest,
                         ::testing::Values(PART_millimetres, PART_inches),
                         [](const ::testing::TestParamInfo<PART_units_t>& row)
                         { return row.param == PART_millimetres ? "Millimetre" : "Inch"; });
} // namespace
