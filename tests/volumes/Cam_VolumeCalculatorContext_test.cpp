// What a calculator reads of its in-process situation: the operation's settings, its blank, the
// operation's tool by kind of tool, and the values it writes back into a feature, on real
// operations, tools and standard features.
#include "volumes/Cam_VolumeCalculatorBase.h"

#include "VolumeTestSupport.h"
#include "fbm/QivValues.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_BackBoreHole.h"
#include "foundation/Cam_BackChamferHole.h"
#include "foundation/Cam_Boss.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_HoleThrough.h"
#include "foundation/Cam_HoleThroughThread.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "part/Toler.h"
#include "process/Cam_AttributeValue.h"
#include "support/HistoryFixtures2.h"
#include "support/KernelFixtures.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "volumes/Cam_VolumeFactory.h"

#include <cmath>
#include <numbers>
#include <optional>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
// Used for two things: turning tool point angles given in degrees into the radians the tool specs
// take, and the volume of a round blank.
constexpr double kPi = std::numbers::pi;

// A calculator that builds nothing: its shared routines as a calculator uses them.
class Probe : public VolumeCalculatorBase
{
public:
  bool        CheckInput() override { return true; }
  // The using-declarations that follow lift the base's routines into the public section, so a test
  // can call them one at a time on a Probe made on the stack, with no volume being built around
  // them.
  const char* GetName() const override { return "Probe"; }
  using VolumeCalculatorBase::alignFeatureToMcs;
  using VolumeCalculatorBase::clearOwnValue;
  using VolumeCalculatorBase::getBlankBody;
  using VolumeCalculatorBase::getDistanceToOffsetPlane;
  using VolumeCalculatorBase::getFeatureBlankBody;
  using VolumeCalculatorBase::getFeatureCsys;
  using VolumeCalculatorBase::getOperationBlank;
  using VolumeCalculatorBase::getToolDiameter;
  using VolumeCalculatorBase::getToolTipAngle;
  using VolumeCalculatorBase::getToolTipDiameter;
  using VolumeCalculatorBase::getToolTipLength;
  using VolumeCalculatorBase::inferControlPointOffset;
  using VolumeCalculatorBase::inferDiametersFromThread;
  using VolumeCalculatorBase::inferFeatureParameters;
  using VolumeCalculatorBase::inferThreadFromFeature;
  using VolumeCalculatorBase::isDirectionChanged;
  using VolumeCalculatorBase::setFeatureAxes;
  using VolumeCalculatorBase::setFeatureCsysFromEngine;
  using VolumeCalculatorBase::setInferredDouble;

protected:
  std::vector<int> doCreateFeatureBodies() override { return {}; }
};

// Each test follows the same order: describe tools and operations, hand them over in one
// BuildOperations call, fetch an operation by its name through m_cam, then create features on it.
// A feature takes its operation when it is created, so the operations have to exist first. The
// part is in millimetres, and kernel lengths are scaled by vksfac() where a test needs both.
class CalculatorContextTest : public VolumeTest::CalculatorSession
{
public:
  void SetUp() override
  {
    SetUpSession(PART_millimetres);
    // The flag is a global that outlives the fixture object, so TearDown has to put it back or it
    // would stay on for the tests that run afterwards.
    RDEBUG__enabled = true;
  }
  void TearDown() override
  {
    RDEBUG__enabled = false;
    // An override replaces the base's TearDown, so the session is closed only because it is called
    // here by name.
    CalculatorSession::TearDown();
  }
  // Makes a new solid at every call, which is how one operation can be given two different blanks.
  // The checks use EXPECT because the ASSERT macros return without a value and do not compile in a
  // function that returns a tag.
  static tag_t Solid()
  {
    // The braces zero every component, so only the two unit components need setting: Z as the axis
    // and X as the reference direction.
    QB_AXIS2_sf_t basis{};
    basis.axis.coord[2]          = 1.0;
    basis.ref_direction.coord[0] = 1.0;
    QB_BODY_t body               = NULL_TAG;
    // The edge lengths go to the kernel as they stand, without the vksfac() factor, so they are
    // kernel units and not part millimetres.
    EXPECT_EQ(QB_BODY_create_solid_block(0.01, 0.01, 0.01, &basis, &body), 0);
    return FeatureUtils::CreateZqBody(body, 1, 0, false);
  }
};

// The mode behaves like two independent bits: 1 gives interrupted holes, 2 gives segments, 3 gives
// both and 0 neither. All four combinations are checked, so a query that compared with a single
// mode instead of testing its bit would fail on mode 3.
TEST_F(CalculatorContextTest, InterferenceModeSelectsSegmentsAndInterruptedHoles)
{
  struct Row
  {
    int  mode;
    bool segments, interrupted;
  };
  std::vector<::Vorn::Test::CamOperationSpec> operations;
  for (int mode = 0; mode <= 3; ++mode)
  {
    ::Vorn::Test::CamOperationSpec op{
        "MODE_" + std::to_string(mode), "Vorn::Cam::HoleDrilling", "", "", "", "", {}};
    // The mode travels as an integer parameter of the operation. The queries below receive only
    // the hole, so they can see it only through the operation the hole was created on.
    op.values.ints = {{7478, mode}};
    operations.push_back(op);
  }
  BuildOperations({}, operations);
  for (const Row& r :
       {Row{0, false, false}, Row{1, false, true}, Row{2, true, false}, Row{3, true, true}})
  {
    SCOPED_TRACE(r.mode);
    auto* hole = HoleThroughFactory::CreateFeature(
        NewRecord("ZQHOLE"), m_cam.Operation("MODE_" + std::to_string(r.mode)));
    EXPECT_EQ(UsesHoleSegments(hole), r.segments);
    EXPECT_EQ(IsInterruptedHoleOperation(hole), r.interrupted);
  }
  // A machining feature is created here without an operation, so there is no mode to read; both
  // queries have to answer false instead of failing.
  auto* machining = VolumeTest::Machining::Create(part(), "ZQHOLE");
  EXPECT_FALSE(UsesHoleSegments(machining));
  EXPECT_FALSE(IsInterruptedHoleOperation(machining));
}

// A hole is machined from its top when its sense is the default one, from its far end when the
// user reversed it.
TEST_F(CalculatorContextTest, FrameOfHolesBySense)
{
  ::Vorn::Test::CamOperationSpec drilling{"DRILLING", "Vorn::Cam::HoleDrilling", "", "", "", "",
                                          {}};
  drilling.values.strings = {{7496, {"FACES_CYLINDER_1"}}};
  BuildOperations({}, {drilling});
  OPR* op = m_cam.Operation("DRILLING");
  struct Row
  {
    const char* name;
    bool        back;
    bool        reversed; // the sense differs from the default
    bool        turned;   // the frame is the one at the far end
  };
  // A back hole that cannot be turned over is machined as a hole.
  for (const Row& r : {Row{"hole", false, false, false}, Row{"reversed hole", false, true, true},
                       Row{"back hole that cannot turn", true, false, false}})
  {
    SCOPED_TRACE(r.name);
    const std::vector<VolumeTest::Value> values = {{"Diameter_1", 10.0}, {"Depth", 20.0}};
    // The hole's size and place are those of the machining feature the operation's role names.
    auto* machining =
        Place(VolumeTest::Machining::Create(part(), r.back ? "ZQBACKBOREHOLE" : "ZQHOLE"), values);
    // Both arms are brought to the common base pointer, since a conditional expression needs one
    // type. The hole is placed with an empty value list, so the diameter 10 and depth 20 read
    // further down can only have come from the machining feature.
    InProcessFeature* hole  = r.back ? static_cast<InProcessFeature*>(Place(
                                           BackBoreHoleFactory::CreateFeature(machining, op), {}))
                                     : Place(HoleThroughFactory::CreateFeature(machining, op), {});
    // The opposite sense is worked out from the feature's own default and not written as a
    // constant, because kinds of hole need not share the same default.
    const auto        other = hole->GetDefaultSense() == IInProcessFeature::SENSE_ALIGNED
                                  ? IInProcessFeature::SENSE_REVERSED
                                  : IInProcessFeature::SENSE_ALIGNED;
    hole->SetSenseStatus(r.reversed ? other : hole->GetDefaultSense());
    Probe  probe;
    double diameter = 0.0, depth = 0.0;
    CSYS_s csys;
    ASSERT_TRUE(probe.getFeatureCsys(hole, diameter, depth, csys));
    EXPECT_DOUBLE_EQ(diameter, 10.0);
    EXPECT_DOUBLE_EQ(depth, 20.0);
    // With the top at z = 0 and a depth of 20, a turned frame starts at z = -20 and its Z axis
    // points down. Elements 6 to 8 of the matrix hold the Z axis, so element 8 is its z component:
    // 1 for the upright frame, -1 for the turned one.
    EXPECT_NEAR(csys.origin[2], r.turned ? -20.0 : 0.0, 1e-12);
    EXPECT_NEAR(csys.matrix[8], r.turned ? -1.0 : 1.0, 1e-12);
  }
}

// A back chamfer that can turn over (its role is the cylinder wall of a through hole) is machined
// from the far end in its default sense and from the top when the user reversed it.
TEST_F(CalculatorContextTest, BackHoleThatCanTurnByItsSense)
{
  const ::Vorn::Test::Fixture block = ::Vorn::Test::MakeBlockWithThroughHole(vksfac());
  tag_t                       wall  = NULL_TAG;
  // The wall is recognised by its surface type. A block with one through hole has a single
  // cylindrical face, so it does not matter that the loop keeps the last match; the assertion
  // after it stops the test if there was none.
  for (const tag_t face : VolumeCalculatorBase::getBodyFaces(block.body))
    if (VK_face_ask_type(face) == QB_CLASS_cyl)
      wall = face;
  ASSERT_NE(wall, NULL_TAG);
  ::Vorn::Test::CamOperationSpec drilling{"BACK", "Vorn::Cam::HoleDrilling", "", "", "", "", {}};
  drilling.values.strings = {{7496, {"FACES_CYLINDER_1"}}};
  BuildOperations({}, {drilling});
  OPR* op = m_cam.Operation("BACK");
  for (const bool reversed : {false, true})
  {
    SCOPED_TRACE(reversed ? "reversed" : "default sense");
    auto* machining = Place(VolumeTest::Machining::Create(part(), "ZQBACKCHAMFERHOLE"),
                            {{"Diameter_1", 10.0}, {"Depth", 20.0}});
    machining->AddAttributeBoolValue("IS_THROUGH", false, true);
    // The role has the same name as the one listed in the operation above. That shared name is
    // what ties the operation to this wall, so the two strings must be changed together.
    machining->AddRole(UString("FACES_CYLINDER_1"), {wall});
    BackChamferHole* hole = Place(BackChamferHoleFactory::CreateFeature(machining, op), {});
    // A precondition of the rows: the test before this one shows that a back hole which cannot
    // turn gets the upright frame of an ordinary hole, so without this check a wrong setup would
    // look like a wrong frame.
    ASSERT_TRUE(hole->CanFlipDirection());
    const auto other = hole->GetDefaultSense() == IInProcessFeature::SENSE_ALIGNED
                           ? IInProcessFeature::SENSE_REVERSED
                           : IInProcessFeature::SENSE_ALIGNED;
    hole->SetSenseStatus(reversed ? other : hole->GetDefaultSense());
    Probe  probe;
    double diameter = 0.0, depth = 0.0;
    CSYS_s csys;
    ASSERT_TRUE(probe.getFeatureCsys(hole, diameter, depth, csys));
    EXPECT_DOUBLE_EQ(diameter, 10.0);
    EXPECT_DOUBLE_EQ(depth, 20.0);
    // The signs are the reverse of an ordinary hole's: the default sense gives a Z axis of -1 and
    // the user's reversal brings it back to 1.
    EXPECT_NEAR(csys.matrix[8], reversed ? 1.0 : -1.0, 1e-12);
  }
}

// The plane the operation's offset puts beyond the feature: past its top when machined along its
// axis, past its bottom when machined against it; any other direction has none.
TEST_F(CalculatorContextTest, DistanceToTheOffsetPlaneAndTurnedAxes)
{
  ::Vorn::Test::CamOperationSpec offset{"OFFSET", "Vorn::Cam::HoleDrilling", "", "", "", "", {}};
  // Only this operation carries the offset of 3. PLAIN is built without the parameter, so its
  // feature has no offset plane at all.
  offset.values.doubles = {{7495, 3.0}};
  BuildOperations({}, {offset, {"PLAIN", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  auto* machining = Place(VolumeTest::Machining::Create(part(), "ZQHOLE"), {{"Depth", 20.0}});
  // Both in-process features sit on the same machining feature of depth 20, so the rows for the
  // two differ by the operation's offset and not by geometry.
  auto* hole  = Place(HoleThroughFactory::CreateFeature(machining, m_cam.Operation("OFFSET")), {});
  auto* plain = Place(HoleThroughFactory::CreateFeature(machining, m_cam.Operation("PLAIN")), {});
  struct Row
  {
    const char*                    name;
    InProcessFeature*              feature;
    IInProcessFeature::SenseStatus sense;
    double                         dz;
    // No value means that the query has to return false; the distance is then not looked at.
    std::optional<double>          distance;
  };
  const Math::Point3 point(0.0, 0.0, -5.0);
  // Worked for the point at z = -5. The top is at 0, so the plane along the axis lies at 0 + 3 =
  // 3, a distance of 8. The bottom is at -20, so the plane against the axis lies at -20 - 3 = -23,
  // a distance of 18. Looking down while the feature is machined upwards matches neither end, and
  // neither does a feature whose operation has no offset.
  for (const Row& r :
       {Row{"along the axis", hole, IInProcessFeature::SENSE_ALIGNED, 1.0, 8.0},
        Row{"against the axis, machined along it", hole, IInProcessFeature::SENSE_ALIGNED, -1.0,
            std::nullopt},
        Row{"against the axis, machined against it", hole, IInProcessFeature::SENSE_REVERSED, -1.0,
            18.0},
        Row{"no offset", plain, IInProcessFeature::SENSE_ALIGNED, 1.0, std::nullopt}})
  {
    SCOPED_TRACE(r.name);
    // The sense is set in every row because the first three share one feature and would otherwise
    // inherit the sense of the row before.
    r.feature->SetSenseStatus(r.sense);
    Probe  probe;
    double distance = -1.0;
    EXPECT_EQ(
        probe.getDistanceToOffsetPlane(r.feature, point, Math::Vector3(0.0, 0.0, r.dz), distance),
        r.distance.has_value());
    if (r.distance)
    {
      EXPECT_NEAR(distance, *r.distance, 1e-12);
    }
  }

  Probe probe;
  // The rows leave this hole reversed, so it is put back to the aligned sense first; the check
  // after it then depends on the axes alone.
  hole->SetSenseStatus(IInProcessFeature::SENSE_ALIGNED);
  EXPECT_FALSE(probe.isDirectionChanged(hole));
  Math::Point3  origin(0.0, 0.0, 0.0);
  // X cross Y is (0, 0, -1) here, so giving the frame a negative Y turns its Z axis down. The
  // sense stays aligned, which shows that the direction is judged from the feature's axes.
  Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, -1.0, 0.0);
  hole->SetCoordinateSystem(origin, x, y);
  EXPECT_TRUE(probe.isDirectionChanged(hole));
}

// A cleared own value gives way to the user's override; the override stays.
TEST_F(CalculatorContextTest, ClearedOwnValueLeavesTheOverride)
{
  BuildOperations({}, {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  auto* hole = Place(HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), m_cam.Operation("OP")),
                     {{"Diameter_1", 8.0}, {"Depth", 20.0}});
  // The diameter now holds two levels, its own 8 and the user's 7, while Depth has only its own
  // 20. The same clearing is then applied to both, so the override is the only difference between
  // them.
  ASSERT_TRUE(SetDoubleOverrideValue(hole->GetAttributeByName("Diameter_1"), 7.0));
  Probe::clearOwnValue(hole->GetAttributeByName("Diameter_1"));
  Probe::clearOwnValue(hole->GetAttributeByName("Depth"));
  double d = 0.0, depth = -1.0;
  EXPECT_TRUE(GetAttributeValue(hole->GetAttributeByName("Diameter_1"), d));
  EXPECT_DOUBLE_EQ(d, 7.0);
  // With its own value cleared and no override beneath the read, Depth has nothing left to give,
  // and the read answers false instead of returning 0 or the old 20.
  EXPECT_FALSE(GetAttributeValue(hole->GetAttributeByName("Depth"), depth));
}

// An operation gives its blank only when it has exactly one. None is a reported condition: the
// result is NULL_TAG and the operation receives a code. More than one is an error: the call
// throws, because there is no rule for choosing. A caller therefore has to handle both a null
// result and an exception.
TEST_F(CalculatorContextTest, BlankOfTheOperation)
{
  BuildOperations({}, {{"NONE", "Vorn::Cam::HoleDrilling", "", "", "", "", {}},
                       {"ONE", "Vorn::Cam::HoleDrilling", "", "", "", "", {}},
                       {"TWO", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  const tag_t solid = Solid();
  ASSERT_TRUE(m_cam.Operation("ONE")->set_tag_vla(3001, {solid}));
  ASSERT_TRUE(m_cam.Operation("TWO")->set_tag_vla(3001, {Solid(), Solid()}));
  Probe probe;
  probe.SetLogProgress(true);
  EXPECT_EQ(probe.getOperationBlank(m_cam.Operation("ONE")), solid);
  EXPECT_EQ(probe.getOperationBlank(m_cam.Operation("NONE")), NULL_TAG);
  // Comparing the whole list also proves that the code was raised once and that nothing else was
  // reported on the operation.
  EXPECT_EQ(Codes(m_cam.Operation("NONE")), std::vector<int>{3935037});
  try
  {
    probe.getOperationBlank(m_cam.Operation("TWO"));
    // Reached only when the call above returns normally, so a missing exception is a failure and
    // not a silent pass.
    ADD_FAILURE() << "two blanks were taken";
  }
  catch (const Error::Exception& error)
  {
    EXPECT_EQ(error.code(), 3935038);
    // The message has to name the operation, so that a user with many operations can find the one
    // with two blanks.
    EXPECT_NE(error.message().find("operation TWO"), std::string::npos) << error.message();
  }

  // A record's blank is that of the first operation that machines it, as a kernel body.
  auto* record = VolumeTest::Record::Create(m_part, "ZQHOLE");
  auto* hole   = HoleThroughFactory::CreateFeature(record, m_cam.Operation("ONE"));
  // The operation is told of both the in-process feature and the record. The blank is then asked
  // for through the record alone, which leads back to operation ONE by this link.
  m_cam.Operation("ONE")->AddInProcessFeature(hole);
  m_cam.Operation("ONE")->AddMachiningFeature(record->Tag());
  // The operation stores the tag of a solid while this routine answers with the kernel body behind
  // it, so the expected value is converted before comparing. The check that follows rules out the
  // case where both sides are null and equal.
  EXPECT_EQ(probe.getBlankBody(record), GetKernelBodyOfSolid(solid));
  EXPECT_NE(probe.getBlankBody(record), NULL_TAG);
  // A record that no operation machines has no blank: the answer is NULL_TAG with a line in the
  // log, and no exception.
  EXPECT_EQ(probe.getBlankBody(VolumeTest::Record::Create(m_part, "ZQHOLE")), NULL_TAG);
  EXPECT_TRUE(LogHas("No blank available for feature"));
}

// The tool by kind: what its diameter, point angle, tip diameter and tip length read as.
TEST_F(CalculatorContextTest, ToolGeometryByKindOfTool)
{
  struct Row
  {
    const char*           name;
    int                   type, subtype;
    // Tool parameters by number, copied as they stand into the tool's spec. Angles are in radians
    // here, whereas the expected angle below is in degrees.
    std::map<int, double> values;
    std::optional<double> diameter; // nullopt: the caller's value stays
    // The expected return value of the angle query. The angle itself is compared in either case,
    // since the query also writes its result when it answers false: 0 for the reamer and 180 for
    // the mill.
    bool                  angleOk;
    double                angle;
    // For the tip diameter and the tip length, no value means that the query has to return false.
    std::optional<double> tipDiameter;
    std::optional<double> tipLength;
  };
  const double           deg  = kPi / 180.0;
  // A drill's tip diameter is what remains of its diameter after the cone has widened over the tip
  // length: diameter - 2 * length * tan(angle / 2). For 8, 118 degrees and 1 this is 8 - 2 *
  // 1.664, about 4.67; for 90 degrees and 4 it is 8 - 2 * 4 * 1 = 0, the cone running down to the
  // axis. Without a tip length a drill answers neither tip query. The countersink reads its 45
  // degrees from another parameter than the drills do, and the back countersink reports 90
  // although no angle is among its values.
  const std::vector<Row> rows = {
      {"drill", 2, 0, {{1000, 8}, {1016, 118 * deg}}, 8.0, true, 118.0, std::nullopt, std::nullopt},
      {"drill with a tip length",
       2,
       0,
       {{1000, 8}, {1016, 118 * deg}, {1053, 1.0}},
       8.0,
       true,
       118.0,
       8.0 - 2.0 * std::tan(59.0 * deg),
       1.0},
      {"drill whose tip reaches the axis",
       2,
       0,
       {{1000, 8}, {1016, 90 * deg}, {1053, 4.0}},
       8.0,
       true,
       90.0,
       0.0,
       4.0},
      {"step drill without its drill diameter",
       2,
       12,
       {{1000, 8}, {1016, 118 * deg}},
       std::nullopt,
       true,
       118.0,
       std::nullopt,
       std::nullopt},
      {"reamer without a tip length",
       2,
       6,
       {{1000, 8}},
       8.0,
       false,
       0.0,
       std::nullopt,
       std::nullopt},
      {"countersink",
       2,
       2,
       {{1000, 20}, {1024, 45 * deg}},
       20.0,
       true,
       45.0,
       std::nullopt,
       std::nullopt},
      {"back countersink", 2, 14, {{1000, 20}, {1012, 6}, {1053, 2}}, 20.0, true, 90.0, 6.0, 2.0},
      {"boring bar with a corner radius",
       2,
       15,
       {{1000, 12}, {1005, 0.5}, {1027, 0.0}, {8701, 3}, {8702, 10}},
       12.0,
       true,
       180.0,
       12.0,
       7.0},
      {"mill",
       1,
       1,
       {{1000, 10}, {1003, 0}, {1004, 0}},
       10.0,
       false,
       180.0,
       std::nullopt,
       std::nullopt},
  };
  std::vector<::Vorn::Test::CamToolSpec>      tools;
  std::vector<::Vorn::Test::CamOperationSpec> operations;
  for (size_t i = 0; i < rows.size(); ++i)
  {
    ::Vorn::Test::CamToolSpec tool{"T" + std::to_string(i), rows[i].type, rows[i].subtype, "", {}};
    tool.values.doubles = rows[i].values;
    tools.push_back(tool);
    // Tool and operation are paired by index: operation OPi names tool Ti, and the second loop
    // finds row i again through that name. All of them go into a single BuildOperations call.
    operations.push_back(
        {"OP" + std::to_string(i), "Vorn::Cam::HoleDrilling", "", "", "", tool.name, {}});
  }
  operations.push_back({"NO_TOOL", "Vorn::Cam::HoleDrilling", "", "", "", "", {}});
  BuildOperations(tools, operations);
  for (size_t i = 0; i < rows.size(); ++i)
  {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    OPR*   op   = m_cam.Operation("OP" + std::to_string(i));
    auto*  hole = HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), op);
    Probe  probe;
    // No expected result is -1, so a value that is still -1 after a query shows that the query
    // wrote nothing.
    double diameter = -1.0, angle = -1.0, tipDiameter = -1.0, tipLength = -1.0;
    // The diameter query answers true in every row, even for the step drill, where the caller's -1
    // is left untouched. A true return therefore means that a tool was found, not that a diameter
    // was written, and callers should set a sensible start value.
    EXPECT_TRUE(probe.getToolDiameter(hole, op, diameter));
    EXPECT_DOUBLE_EQ(diameter, r.diameter.value_or(-1.0));
    EXPECT_EQ(probe.getToolTipAngle(hole, op, false, angle), r.angleOk);
    EXPECT_NEAR(angle, r.angle, 1e-9);
    EXPECT_EQ(probe.getToolTipDiameter(hole, op, tipDiameter), r.tipDiameter.has_value());
    if (r.tipDiameter)
    {
      EXPECT_NEAR(tipDiameter, *r.tipDiameter, 1e-9);
    }
    EXPECT_EQ(probe.getToolTipLength(hole, op, tipLength), r.tipLength.has_value());
    if (r.tipLength)
    {
      EXPECT_NEAR(tipLength, *r.tipLength, 1e-9);
    }
    // A tool that merely lacks a parameter is not worth a message: the false return says enough.
    // The feature receives a code only when there is no tool, as the last block shows.
    EXPECT_TRUE(Codes(hole).empty());
  }
  // No tool: every query answers false and the feature is told once per query.
  OPR*   op   = m_cam.Operation("NO_TOOL");
  auto*  hole = HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), op);
  Probe  probe;
  double value = 0.0;
  EXPECT_FALSE(probe.getToolDiameter(hole, op, value));
  // The code lands on the feature that was passed in, and a single query leaves a single entry.
  EXPECT_EQ(Codes(hole), std::vector<int>{3935055});
}

// An inferred value is written to the attribute's own level, beneath the user's override. The
// override goes on being the value that everyone reads, and a log line tells the user when the two
// disagree.
TEST_F(CalculatorContextTest, InferredValuesKeepTheUsersOverride)
{
  BuildOperations({}, {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  auto* hole = Place(HoleThroughFactory::CreateFeature(NewRecord("ZQHOLE"), m_cam.Operation("OP")),
                     {{"Diameter_1", 8.0}});
  IAttribute* d = hole->GetAttributeByName("Diameter_1");
  ASSERT_TRUE(SetDoubleOverrideValue(d, 10.0));
  Probe probe;
  probe.SetLogProgress(true);
  const std::string line =
      "Inferred parameter Diameter_1 value is different than user defined value.";
  struct Row
  {
    double inferred;
    bool   logged;
  };
  // The first value differs from the user's 10 by 5e-11 and counts as equal; the second differs by
  // 0.1 and is reported. The tolerance lies somewhere between the two.
  for (const Row& r : {Row{10.00000000005, false}, Row{10.1, true}})
  {
    SCOPED_TRACE(r.inferred);
    // The log is emptied for each row so that a line written by one row cannot answer for another.
    System::ListingWindow::Clear();
    EXPECT_TRUE(probe.setInferredDouble(hole, "Diameter_1", r.inferred));
    EXPECT_EQ(LogHas(line), r.logged);
    double own = 0.0, effective = 0.0;
    // This reads the own level directly, past the override. It holds the inferred number in both
    // rows, logged or not, so the message is a notice and does not stop the write. The ordinary
    // read below still gives 10.
    EXPECT_TRUE(AttributeValue::ReadLevel<IValueDouble>(d->GetValue(), own));
    EXPECT_DOUBLE_EQ(own, r.inferred);
    EXPECT_TRUE(GetAttributeValue(d, effective));
    EXPECT_DOUBLE_EQ(effective, 10.0);
  }
  // A name the feature does not have makes the call answer false, so a caller can tell that
  // nothing was stored.
  EXPECT_FALSE(probe.setInferredDouble(hole, "NO_SUCH_ATTRIBUTE", 1.0));
}

TEST_F(CalculatorContextTest, ThreadDiametersAndHandFromTheMachiningThread)
{
  BuildOperations({}, {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  OPR*                                 op     = m_cam.Operation("OP");
  // The attributes start at 0, which none of the expected results is, so whatever is read back
  // later must have been written by the inference.
  const std::vector<VolumeTest::Value> thread = {{"ThreadMajorDiameter", 0.0},
                                                 {"ThreadMinorDiameter", 0.0},
                                                 {"ThreadPitch", 0.0},
                                                 {"ThreadLength", 0.0}};
  auto*                                hole =
      Place(HoleThroughThreadFactory::CreateFeature(NewRecord("ZQHOLETHREAD"), op), thread);
  auto* boss =
      Place(BossFactory::CreateFeature(NewRecord("ZQBOSS"), op), {{"Diameter_1", 10.0},
                                                                  {"Height", 5.0},
                                                                  {"ThreadMajorDiameter", 0.0},
                                                                  {"ThreadMinorDiameter", 0.0}});
  Probe probe;
  struct Row
  {
    Feature* feature;
    double   major, minor;
  };
  // For the threaded hole the given 10 lies between the two diameters, five percent to each side:
  // 10.5 and 9.5. For the boss it is the minor diameter itself and the major one is larger, 11.
  // The kind of feature decides which rule applies.
  for (const Row& r : {Row{hole, 10.5, 9.5}, Row{boss, 11.0, 10.0}})
  {
    SCOPED_TRACE(r.feature->GetType().str());
    probe.inferDiametersFromThread(r.feature, 10.0);
    double major = 0.0, minor = 0.0;
    EXPECT_TRUE(GetAttributeValue(r.feature->GetAttributeByName("ThreadMajorDiameter"), major));
    EXPECT_TRUE(GetAttributeValue(r.feature->GetAttributeByName("ThreadMinorDiameter"), minor));
    EXPECT_NEAR(major, r.major, 1e-12);
    EXPECT_NEAR(minor, r.minor, 1e-12);
  }

  // The machining feature keeps its hand as text: "Left" makes a left-handed thread.
  auto* machining =
      Place(VolumeTest::Machining::Create(part(), "ZQHOLETHREAD"), {{"ThreadMajorDiameter", 10.0},
                                                                    {"ThreadMinorDiameter", 8.5},
                                                                    {"ThreadPitch", 1.5},
                                                                    {"ThreadLength", 15.0},
                                                                    {"TapDrillSize", 8.5}});
  // The two features store the same facts in different types. The machining feature has the form
  // and the hand as text, while the in-process one has the form as an integer and the hand as a
  // truth value, so the transfer has to translate and not just copy.
  machining->AddAttributeStringValue("ThreadForm", false, UString("Metric"));
  machining->AddAttributeStringValue("ThreadRightHanded", false, UString("Left"));
  auto* inProcess = HoleThroughThreadFactory::CreateFeature(NewRecord("ZQHOLETHREAD"), op);
  for (const char* name :
       {"ThreadMajorDiameter", "ThreadMinorDiameter", "ThreadPitch", "ThreadLength"})
    inProcess->AddAttributeDoubleValue(name, false, 0.0);
  // The pitch attribute stays but its value is removed, so the transfer also has to cope with a
  // target that exists and is empty.
  inProcess->GetAttributeByName("ThreadPitch")->GetValue()->Clear();
  inProcess->AddAttributeIntegerValue("ThreadForm", false, 0);
  // Starts as right-handed, the opposite of the expected result, so the false read below proves
  // that "Left" was translated and written.
  inProcess->AddAttributeBoolValue("ThreadRightHanded", false, true);
  double tapDrill = 0.0;
  ASSERT_TRUE(probe.inferThreadFromFeature(inProcess, machining, tapDrill));
  bool right = true;
  EXPECT_TRUE(GetBoolAttributeValue(inProcess->GetAttributeByName("ThreadRightHanded"), right));
  EXPECT_FALSE(right);
  double pitch = 0.0;
  EXPECT_TRUE(GetAttributeValue(inProcess->GetAttributeByName("ThreadPitch"), pitch));
  EXPECT_DOUBLE_EQ(pitch, 1.5);
}
} // namespace

// A hole made from the threaded wall of a part: its frame, depth and diameter measured on the wall
// as the machining feature's frame sees it (top at the end its Z points to), its thread data from
// the part's thread (M10 x 1.5, minor 8.376, length 15 on an 8.5 hole through a 20 plate).
TEST_F(CalculatorContextTest, HoleFrameAndThreadFromTheThreadedWall)
{
  const ::Vorn::Test::ModelFixture plate = ::Vorn::Test::MakeThreadedHole();
  // The threaded plate is reached through its own part, plate.part, whereas the operations and
  // features of this test belong to m_part. The work part is therefore set to m_part before any of
  // them is built.
  Part::Context::SetWorkPart(m_part);
  std::vector<tag_t> walls;
  // The wall is found through the plate's feature record and not by searching for a cylinder.
  // Exactly one face is required, because walls[0] is used as the whole wall below.
  ASSERT_EQ(FEAT_ask_kt_faces_of_frec(plate.part, plate.features[0], walls), 0);
  ASSERT_EQ(walls.size(), 1u);
  BuildOperations({}, {{"TAPPING", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  OPR* op = m_cam.Operation("TAPPING");
  struct Row
  {
    const char* name;
    bool        referenceDown; // the machining feature's Z points into the plate
    bool        reversed;      // the in-process feature's sense differs from the default
    double      originZ, axisZ;
  };
  // The plate reaches from z = 0 to z = 20. Seen from above, the top is at 20 with Z up. With the
  // reference turned down, the end that Z points to is the one at 0. Machining from the far end
  // arrives at the same frame by the other route: the reference stays up and the reversed sense
  // turns it.
  for (const Row& r : {Row{"seen from the top", false, false, 20.0, 1.0},
                       Row{"seen from the bottom", true, false, 0.0, -1.0},
                       Row{"machined from the far end", false, true, 0.0, -1.0}})
  {
    SCOPED_TRACE(r.name);
    auto*         machining = Place(VolumeTest::Machining::Create(part(), "ZQHOLETHREAD"), {});
    Math::Point3  origin(0.0, 0.0, 0.0);
    // The sign of Y alone turns the reference: X cross Y gives Z = 1 for a positive Y and Z = -1
    // for a negative one, and the frame stays right-handed.
    Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, r.referenceDown ? -1.0 : 1.0, 0.0);
    machining->SetCoordinateSystem(origin, x, y);
    // The thread attributes its knowledge class gives it.
    auto* thread =
        Place(HoleThroughThreadFactory::CreateFeature(machining, op), {{"Diameter_1", 0.0},
                                                                       {"ThreadMajorDiameter", 0.0},
                                                                       {"ThreadMinorDiameter", 0.0},
                                                                       {"ThreadPitch", 0.0},
                                                                       {"ThreadLength", 0.0}});
    // These start values differ from what the wall's thread should give: form 0 against 1, starts
    // 0 against 1, left against right, tapered against straight, and an empty call-out. A field
    // the inference skipped would show up as its start value.
    thread->AddAttributeIntegerValue("ThreadForm", false, 0);
    thread->AddAttributeIntegerValue("ThreadNrOfStarts", false, 0);
    thread->AddAttributeBoolValue("ThreadRightHanded", false, false);
    thread->AddAttributeBoolValue("ThreadTapered", false, true);
    thread->AddAttributeStringValue("ThreadTableCallOut", false, UString());
    const auto other = thread->GetDefaultSense() == IInProcessFeature::SENSE_ALIGNED
                           ? IInProcessFeature::SENSE_REVERSED
                           : IInProcessFeature::SENSE_ALIGNED;
    thread->SetSenseStatus(r.reversed ? other : thread->GetDefaultSense());
    Probe probe;
    // The inference receives a wall and an operation but no feature, so the thread it fills in has
    // to be set on the calculator beforehand.
    probe.SetFeature(thread);
    double diameter = 0.0, depth = 0.0;
    CSYS_s csys;
    ASSERT_TRUE(probe.inferFeatureParameters(walls[0], op, NULL_TAG, diameter, depth, csys));
    // The depth is measured on the wall and covers the full 20 of the plate. It is separate from
    // the thread length of 15, which comes from the thread's data and is checked below.
    EXPECT_NEAR(depth, 20.0, 1e-9);
    EXPECT_NEAR(diameter, 8.376, 1e-9); // a hole's thread is made at its minor diameter
    EXPECT_NEAR(csys.origin[0], 0.0, 1e-9);
    EXPECT_NEAR(csys.origin[1], 0.0, 1e-9);
    EXPECT_NEAR(csys.origin[2], r.originZ, 1e-9);
    EXPECT_NEAR(csys.matrix[8], r.axisZ, 1e-12);

    // Reads one thread attribute, reporting a failed read under the attribute's name. The start
    // value -1 is no valid result, so a failed read cannot pass the comparison that follows.
    auto number = [&](const char* name)
    {
      double v = -1.0;
      EXPECT_TRUE(GetAttributeValue(thread->GetAttributeByName(name), v)) << name;
      return v;
    };
    EXPECT_NEAR(number("Diameter_1"), 8.376, 1e-12);
    EXPECT_NEAR(number("ThreadMajorDiameter"), 10.0, 1e-12);
    EXPECT_NEAR(number("ThreadMinorDiameter"), 8.376, 1e-12);
    EXPECT_NEAR(number("ThreadPitch"), 1.5, 1e-12);
    EXPECT_NEAR(number("ThreadLength"), 15.0, 1e-12);
    bool    right = false, tapered = true;
    int     form = 0, starts = 0;
    UString callOut;
    EXPECT_TRUE(GetBoolAttributeValue(thread->GetAttributeByName("ThreadRightHanded"), right));
    EXPECT_TRUE(right);
    EXPECT_TRUE(GetBoolAttributeValue(thread->GetAttributeByName("ThreadTapered"), tapered));
    EXPECT_FALSE(tapered);
    EXPECT_TRUE(GetIntegerAttributeValue(thread->GetAttributeByName("ThreadNrOfStarts"), starts));
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(GetIntegerAttributeValue(thread->GetAttributeByName("ThreadForm"), form));
    EXPECT_EQ(form, 1); // "Metric" in the hole thread table
    EXPECT_TRUE(
        GetUStringAttributeValue(thread->GetAttributeByName("ThreadTableCallOut"), callOut));
    EXPECT_EQ(callOut, UString("M10x1.5"));
  }
}

// A drilling operation that measures from the tool's control point starts the in-process feature
// at its machining feature's top: the distance between them becomes its "ControlPointOffset".
TEST_F(CalculatorContextTest, ControlPointOffsetMovesTheStartToTheMachiningFeature)
{
  std::vector<::Vorn::Test::CamOperationSpec> operations;
  for (int option : {1, 2})
  {
    ::Vorn::Test::CamOperationSpec op{
        "CP_" + std::to_string(option), "Vorn::Cam::HoleDrilling", "", "", "", "", {}};
    // The two operations differ only in this option. Value 1 is the one that makes the inference
    // act; value 2 has to leave the feature alone.
    op.values.ints = {{7477, option}};
    operations.push_back(op);
  }
  BuildOperations({}, operations);
  auto* machining = Place(VolumeTest::Machining::Create(part(), "ZQHOLE"), {{"Depth", 20.0}});
  for (int option : {1, 2})
  {
    SCOPED_TRACE(option);
    auto*         hole = Place(HoleThroughFactory::CreateFeature(
                                   machining, m_cam.Operation("CP_" + std::to_string(option))),
                               {});
    // The in-process feature is placed 5 below its machining feature, whose top is at z = 0. This
    // gap is what the inference should find.
    Math::Point3  below(0.0, 0.0, -5.0);
    Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
    hole->SetCoordinateSystem(below, x, y);
    Probe probe;
    probe.SetFeature(hole);
    // The return value tells whether the feature was changed: true for option 1, false for option
    // 2.
    EXPECT_EQ(probe.inferControlPointOffset(hole), option == 1);
    Math::Point3 position;
    ASSERT_TRUE(hole->GetPosition(position));
    double offset = 0.0;
    if (option == 1)
    {
      EXPECT_TRUE(GetAttributeValue(hole->GetAttributeByName("ControlPointOffset"), offset));
      // The offset is 0 - (-5) = 5, and the feature has moved up by the same amount to z = 0. The
      // two belong together: start position minus offset still gives the old place at -5.
      EXPECT_NEAR(offset, 5.0, 1e-12);
      EXPECT_NEAR(position[2], 0.0, 1e-12);
    }
    else
    {
      // When the option does not apply, the attribute is not even created, so its absence can be
      // relied on as well as its value.
      EXPECT_EQ(hole->GetAttributeByName("ControlPointOffset"), nullptr);
      EXPECT_NEAR(position[2], -5.0, 1e-12);
    }
  }
}

// A feature's blank comes from the volume factory, which goes with the request: the next one
// makes a new factory, so no creator stays tied to the feature.
TEST_F(CalculatorContextTest, BlankOfAFeatureFromAFactoryThatGoesWithTheRequest)
{
  // The schemas and the entry are registered before the factory is first asked for, since the
  // blank request further down works through that factory.
  RegisterFeatureVolumeSchemas();
  RegisterFeatureVolumeEntry();
  auto*       hole   = Place(VolumeTest::Machining::Create(part(), "HOLE_ROUND_STRAIGHT"),
                             {{"DIAMETER", 10.0}, {"DEPTH", 20.0}});
  // The tag is kept and not the pointer, because the factory will be gone after the request; a tag
  // can still be looked up then, while a pointer would dangle.
  const tag_t before = VolumeFactory::GetInstance()->Tag();
  Probe       probe;
  probe.SetFeature(hole);
  const tag_t blank = probe.getFeatureBlankBody(hole);
  ASSERT_NE(blank, NULL_TAG);
  // A cylinder of diameter 10 and depth 20: pi * 5 * 5 * 20, about 1570.8 cubic millimetres.
  EXPECT_NEAR(GetBodyVolume(blank), kPi * 25.0 * 20.0, 1e-6);
  // The old tag no longer leads to an object, so the factory really was deleted. Code that needs
  // the factory after a request has to call GetInstance again instead of holding on to an earlier
  // result.
  EXPECT_EQ(TAG_ask_pointer_of_tag(before), nullptr);
  EXPECT_NE(VolumeFactory::GetInstance()->Tag(), before);
}

// A machining feature that can turn over (a through hole offered its bottom as second access) is
// turned to face the operation's machine coordinate system when its Z axis runs against the
// system's; the frame then starts at the feature's position, keeping its own axes.
TEST_F(CalculatorContextTest, MachiningFeatureTurnsToFaceTheMachineCoordinateSystem)
{
  // The second access direction is part of the feature type's description. It is changed and
  // installed before any record is created, as the records rely on it to be able to turn over.
  fake.types["ZQHOLE"].alternativeDirection = "BOTTOM";
  fake.Install();
  const tag_t block = ::Vorn::Test::MakeBlockWithThroughHole(vksfac()).body;
  ASSERT_EQ(Kernel::SetBodyPart(block, m_part), 0);
  // Makes a coordinate system at z = 40, the top of the hole. X stays fixed and the sign of Y
  // decides the Z axis, since X cross Y is (0, 0, zSign).
  auto frame = [&](double zSign)
  {
    const tag_t xform =
        XFORM_create_doubles(m_part, 1, Math::Point3(0.0, 0.0, 40.0), Math::Vector3(1.0, 0.0, 0.0),
                             Math::Vector3(0.0, zSign, 0.0), 1.0);
    return CSYSTEM_xform_create(m_part, 1, xform);
  };
  BuildOperations({}, {{"UP", "Vorn::Cam::HoleDrilling", "", "", "", "", {}},
                       {"DOWN", "Vorn::Cam::HoleDrilling", "", "", "", "", {}}});
  // The machine coordinate system is what separates the two operations: same place and same X,
  // with Z up for UP and down for DOWN.
  m_cam.Operation("UP")->set_eid_value(59, frame(1.0));
  m_cam.Operation("DOWN")->set_eid_value(59, frame(-1.0));
  for (const char* name : {"UP", "DOWN"})
  {
    SCOPED_TRACE(name);
    // A new record for each operation, because aligning may turn the feature itself and the second
    // pass has to start from the upright frame again.
    auto* record = VolumeTest::Record::CreateOnBody(m_part, "ZQHOLE", block);
    record->SetCsystem(frame(1.0)); // at the top, Z out of the hole
    record->AddAttributeDoubleValue("DEPTH", false, 40.0);
    // Without this ability the DOWN case could not turn at all, so it is made sure of before the
    // alignment is judged.
    ASSERT_TRUE(record->CanFlipDirection());
    const bool down = std::string(name) == "DOWN";
    Probe      probe;
    probe.SetFeature(record);
    // The frame handed in is unlike the feature's on purpose: it lies at (1, 2, 3) and is rotated
    // a quarter turn about Z, X being (0, 1, 0) and Y (-1, 0, 0). After the call it shows which
    // parts were replaced, the origin, and which were kept, the axes.
    CSYS_s csys = CSYSUtils::MakeCsys(Math::Point3(1.0, 2.0, 3.0), Math::Vector3(0.0, 1.0, 0.0),
                                      Math::Vector3(-1.0, 0.0, 0.0));
    probe.alignFeatureToMcs(m_cam.Operation(name), csys);
    Math::Vector3 z;
    ASSERT_TRUE(record->GetAxisZ(z));
    // The alignment changes the feature and not only the frame: for DOWN the record's own Z axis
    // is turned to -1, while for UP it already agrees and stays.
    EXPECT_NEAR(z[2], down ? -1.0 : 1.0, 1e-9);
    EXPECT_NEAR(csys.origin[0], 0.0, 1e-9);
    EXPECT_NEAR(csys.origin[2], down ? 0.0 : 40.0, 1e-9); // a turned hole starts at its bottom
    EXPECT_NEAR(csys.matrix[1], 1.0, 1e-12);              // the frame keeps its own axes
    // The kept Z axis is 1 for DOWN too, although the feature now points down. A caller may not
    // take the frame's direction as the feature's after this call.
    EXPECT_NEAR(csys.matrix[8], 1.0, 1e-12);
  }
}

// New axes keep the feature's origin; an engine frame (kernel units, looking into the material)
// places the feature at its origin with its X axis and the Z axis turned round.
TEST_F(CalculatorContextTest, FeatureFramesFromAxesAndFromTheEngine)
{
  auto*         feature = Place(VolumeTest::Machining::Create(part(), "ZQHOLE"), {});
  Math::Point3  origin(5.0, 6.0, 7.0);
  Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
  feature->SetCoordinateSystem(origin, x, y);
  // X cross Y of the new axes is again (0, 0, 1), a quarter turn about Z. The origin is not passed
  // in, so the 5 and 7 checked below must have been kept from the feature.
  ASSERT_TRUE(
      Probe::setFeatureAxes(Math::Vector3(0.0, 1.0, 0.0), Math::Vector3(-1.0, 0.0, 0.0), feature));
  Math::Point3  at;
  Math::Vector3 ax, az;
  ASSERT_TRUE(feature->GetPosition(at) && feature->GetAxisX(ax) && feature->GetAxisZ(az));
  EXPECT_NEAR(at[0], 5.0, 1e-12);
  EXPECT_NEAR(at[2], 7.0, 1e-12);
  EXPECT_NEAR(ax[1], 1.0, 1e-12);
  EXPECT_NEAR(az[2], 1.0, 1e-12);

  const double  s = vksfac();
  // The frame is given as origin, X axis and Z axis. The origin is scaled into kernel units with s
  // and has to come back as 10 and 20 in part units; the axes are unit vectors and need no
  // scaling.
  const QivCSys engine(QivXYZ{10.0 * s, 0.0, 20.0 * s}, QivXYZ{0.0, 1.0, 0.0},
                       QivXYZ{0.0, 0.0, 1.0});
  ASSERT_TRUE(Probe::setFeatureCsysFromEngine(engine, feature));
  ASSERT_TRUE(feature->GetPosition(at) && feature->GetAxisX(ax) && feature->GetAxisZ(az));
  EXPECT_NEAR(at[0], 10.0, 1e-9);
  EXPECT_NEAR(at[2], 20.0, 1e-9);
  EXPECT_NEAR(ax[1], 1.0, 1e-12);
  // The engine's Z looks into the material and the feature's looks out of it, so 1 becomes -1
  // while X stays. For a right-handed frame this means that Y changes sign as well.
  EXPECT_NEAR(az[2], -1.0, 1e-12);
  // Without a feature there is nothing to set, and the routine answers false instead of failing.
  EXPECT_FALSE(Probe::setFeatureAxes(x, y, nullptr));
}

// A machining feature made from the threaded wall keeps the thread form as the part names it;
// its frame is the wall's, at the feature's own place when it has one.
TEST_F(CalculatorContextTest, MachiningFeatureTakesTheThreadOfTheWallByName)
{
  const ::Vorn::Test::ModelFixture plate = ::Vorn::Test::MakeThreadedHole();
  Part::Context::SetWorkPart(m_part);
  std::vector<tag_t> walls;
  ASSERT_EQ(FEAT_ask_kt_faces_of_frec(plate.part, plate.features[0], walls), 0);
  ASSERT_EQ(walls.size(), 1u);
  ::Vorn::Test::CamOperationSpec anyAxis{"ANY", "Vorn::Cam::HoleDrilling", "", "", "", "", {}};
  anyAxis.values.ints = {{280, 29}};
  BuildOperations({}, {anyAxis});
  auto* record = VolumeTest::Record::Create(m_part, "ZQHOLETHREAD");
  record->AddAttributeDoubleValue("ThreadPitch", false, 0.0);
  // The form is a string attribute here, whereas the in-process thread in the tests above has an
  // integer. The attribute's type is what lets "Metric" be stored as the name and not as its
  // number in a table.
  record->AddAttributeStringValue("ThreadForm", false, UString());
  Probe probe;
  // The record itself is the calculator's feature this time; there is no in-process feature
  // between it and the wall.
  probe.SetFeature(record);
  double diameter = 0.0, depth = 0.0;
  CSYS_s csys;
  ASSERT_TRUE(probe.inferFeatureParameters(walls[0], m_cam.Operation("ANY"), NULL_TAG, diameter,
                                           depth, csys));
  EXPECT_NEAR(diameter, 8.376, 1e-9);
  EXPECT_NEAR(depth, 20.0, 1e-9);
  // Only the line of the axis is checked: the absolute value lets the frame point either way along
  // the wall.
  EXPECT_NEAR(std::fabs(csys.matrix[8]), 1.0, 1e-12); // along the wall's axis
  UString form;
  double  pitch = 0.0;
  EXPECT_TRUE(GetUStringAttributeValue(record->GetAttributeByName("ThreadForm"), form));
  EXPECT_EQ(form, UString("Metric"));
  EXPECT_TRUE(GetAttributeValue(record->GetAttributeByName("ThreadPitch"), pitch));
  // The pitch starts at 0, so 1.5 shows that the numbers of the thread are taken over together
  // with its name.
  EXPECT_NEAR(pitch, 1.5, 1e-12);
}

// A wall that carries no thread: the in-process thread takes its diameters around the drilling
// tool's diameter, its length from the wall and the right hand.
TEST_F(CalculatorContextTest, ThreadOfAPlainWallFollowsTheToolAndTheWall)
{
  const tag_t block = ::Vorn::Test::MakeBlockWithThroughHole(vksfac()).body;
  ASSERT_EQ(Kernel::SetBodyPart(block, m_part), 0);
  tag_t wall = NULL_TAG;
  for (const tag_t face : VolumeCalculatorBase::getBodyFaces(block))
    if (VK_face_ask_type(face) == QB_CLASS_cyl)
      wall = face;
  ::Vorn::Test::CamToolSpec tap{"TAP_8", 2, 0, "", {}};
  // The tool's diameter is 8 while the wall measures 10. The two are different on purpose, so that
  // each result below shows which of them it was taken from.
  tap.values.doubles = {{1000, 8.0}, {1001, 60.0}, {1016, 118.0 * kPi / 180.0}};
  BuildOperations({tap}, {{"TAPPING", "Vorn::Cam::HoleDrilling", "", "", "", "TAP_8", {}}});
  // The machining feature is placed without any values, so it cannot supply thread data, and the
  // wall has none either. That leaves the tool and the wall's geometry as sources.
  auto* machining = Place(VolumeTest::Machining::Create(part(), "ZQHOLETHREAD"), {});
  auto* thread =
      Place(HoleThroughThreadFactory::CreateFeature(machining, m_cam.Operation("TAPPING")),
            {{"ThreadMajorDiameter", 0.0},
             {"ThreadMinorDiameter", 0.0},
             {"ThreadPitch", 0.0},
             {"ThreadLength", 0.0}});
  thread->AddAttributeIntegerValue("ThreadForm", false, 0);
  // Starts as left-handed, so the true read at the end shows that the right hand was written as
  // the fallback.
  thread->AddAttributeBoolValue("ThreadRightHanded", false, false);
  Probe probe;
  probe.SetFeature(thread);
  double diameter = 0.0, depth = 0.0;
  CSYS_s csys;
  ASSERT_TRUE(probe.inferFeatureParameters(wall, m_cam.Operation("TAPPING"), NULL_TAG, diameter,
                                           depth, csys));
  EXPECT_NEAR(diameter, 10.0, 1e-9); // the wall's own
  double major = 0.0, minor = 0.0, length = 0.0;
  bool   right = false;
  EXPECT_TRUE(GetAttributeValue(thread->GetAttributeByName("ThreadMajorDiameter"), major));
  EXPECT_TRUE(GetAttributeValue(thread->GetAttributeByName("ThreadMinorDiameter"), minor));
  EXPECT_TRUE(GetAttributeValue(thread->GetAttributeByName("ThreadLength"), length));
  EXPECT_TRUE(GetBoolAttributeValue(thread->GetAttributeByName("ThreadRightHanded"), right));
  // Five percent to each side of the tool's 8: 8 * 1.05 = 8.4 and 8 * 0.95 = 7.6. Had the wall's
  // diameter been used, the results would be 10.5 and 9.5.
  EXPECT_NEAR(major, 8.4, 1e-12);
  EXPECT_NEAR(minor, 7.6, 1e-12);
  // With no thread to give a length, the thread is taken to run along the whole wall, which is 40
  // long.
  EXPECT_NEAR(length, 40.0, 1e-9);
  EXPECT_TRUE(right);
}
