// Rule values made into geometry of the work part against the operation's machining coordinate
// system and the feature it machines, worked out by hand for a milling and a turning frame, and
// the feature comparisons on holes recognised on real parts.
#include "process/Cam_ProcessGeometryValues.h"

#include "cam/CamPlanes.h"
#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/GeometryGroups.h"
#include "cam/Opr.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "kernel/BoundBox.h"
#include "kernel/KernelBodies.h"
#include "kernel/KernelImport.h"
#include "ncfeat/NcfeatTestSupport.h"
#include "om/Undo.h"
#include "part/Csystem.h"
#include "part/Dirr.h"
#include "part/Expression.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/ScalarPoint.h"
#include "part/Xform.h"
#include "part/Zor.h"
#include "recognition/Cam_FeatureRecognizer.h"
#include "support/KernelFixtures.h"
#include "sys/Environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace Vorn;
using namespace Vorn::Cam;
namespace FPU = Vorn::Cam::FeatureProcessUtils;

namespace
{
constexpr double kPi = 3.14159265358979323846;

class ProcessGeometryValues : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    NcfeatTest::Session::SetUp();
    // The operations below are created by class id, so the classes have to be registered before
    // any test builds its frame.
    CamHost::RegisterCamClasses();
    // One test counts the recorded host calls exactly, so calls from earlier tests must be gone.
    ZOR::ClearRecordedCalls();
  }

  // An operation whose machining coordinate system (parameter 59) has these axes and origin.
  static OPR* operation(const Math::Point3& origin, const Math::Vector3& x, const Math::Vector3& y)
  {
    // Only X and Y are given; Z follows as their cross product. For the milling frame, (0,-1,0) x
    // (1,0,0) gives (0,0,1), and for the turning frame, (0,1,0) x (0,0,1) gives (1,0,0).
    const tag_t csys =
        CSYSTEM_xform_create(NULL_TAG, 2, XFORM_create_doubles(NULL_TAG, 0, origin, x, y, 1.0));
    auto* made = dynamic_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("OPERATION")));
    EXPECT_TRUE(made->set_tag_vla(59, {csys}));
    return made;
  }
  // A feature placed at the origin with these X and Y axes.
  IFeature* feature(Math::Point3 origin, Math::Vector3 x, Math::Vector3 y)
  {
    // The record is made in the current work part, so a test that switches parts must do so before
    // it calls this.
    auto* record =
        NcfeatTest::TestRecord::Create(CONTEXT_ask_work_part(), {smartObject()}, NULL_TAG);
    record->SetCsystem(
        CSYSTEM_xform_create(NULL_TAG, 2, XFORM_create_doubles(NULL_TAG, 0, origin, x, y, 1.0)));
    return Schema::GetInterface<IFeature>(record);
  }

  // Milling: the frame's Z is the work coordinate system's Z and its Y the work part's +X. The
  // feature's X axis, the reference direction, has local x = -1: the first value is negated.
  ParameterContext milling()
  {
    // The members are the group, the operation and the feature, in that order. With no group here,
    // the frame can come only from the operation.
    return {nullptr, operation({10, 20, 5}, {0, -1, 0}, {1, 0, 0}),
            feature({30, 40, 15}, {0, 1, 0}, {-1, 0, 0})};
  }
  // Turning: the frame's Z is the work part's +X, its Y the work coordinate system's Z. The face
  // is turned from the end: its axis points against the frame's Z, so the reference direction is
  // the frame's Z itself (local z = +1).
  ParameterContext turning(double scale = 1.0)
  {
    // The scale applies to the positions and not to the axes, so the same setup can be expressed
    // in another length unit.
    return {nullptr, operation({100 * scale, 0, 0}, {0, 1, 0}, {0, 0, 1}),
            feature({130 * scale, 0, 25 * scale}, {0, 0, 1}, {0, 1, 0})};
  }

  static Math::Point3 pointOf(tag_t point) { return POINT_ask_coordinates(point); }
  // Counts in the fixture's own part only; tests use it to show that undo or a refused call leaves
  // no object behind.
  std::size_t count(int classId) const { return PART_cycle_objects(m_part, classId).size(); }
};

void expectNear(const Math::Point3& got, const Math::Point3& expected, double tolerance)
{
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(got[i], expected[i], tolerance) << "coordinate " << i;
}
} // namespace

TEST_F(ProcessGeometryValues, TheWorkingPlaneFollowsTheFramesZOrY)
{
  EXPECT_EQ(FPU::GetWorkPlaneKind(milling()), 1);
  EXPECT_EQ(FPU::GetWorkPlaneKind(turning()), 2);
  // Against a work coordinate system turned so that its Z is the part's +X, the turning frame's Z
  // is the one that lies along it.
  const double turned[9]   = {0, 1, 0, 0, 0, 1, 1, 0, 0};
  // Each row is one axis, so the last row of the turned matrix, (1,0,0), is its Z.
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  WCS_set_orientation(turned);
  const int kindTurned = FPU::GetWorkPlaneKind(turning());
  // The orientation is shared state. The result is kept in a variable and the orientation restored
  // before anything is checked, so the later checks see the usual system again.
  WCS_set_orientation(identity);
  EXPECT_EQ(kindTurned, 1);
  // This frame's Z is (0,0,1) x (1,0,0) = (0,1,0) and its Y is (1,0,0). Only its X lies along the
  // work coordinate system's Z, and X is not considered.
  EXPECT_EQ(FPU::GetWorkPlaneKind({nullptr, operation({}, {0, 0, 1}, {1, 0, 0}), nullptr}), 0)
      << "neither Z nor Y along the work coordinate system's Z";
  EXPECT_EQ(FPU::GetWorkPlaneKind({}), 0);
  // Without its own frame the operation reads the group's.
  ParameterContext fromGroup = milling();
  // After the swap the operation stands in the group's place and the object is null, so the frame
  // must be found through the group.
  std::swap(fromGroup.group, fromGroup.object);
  EXPECT_EQ(FPU::GetWorkPlaneKind(fromGroup), 1);
}

TEST_F(ProcessGeometryValues, PositionsFromTwoValuesInTheWorkingPlaneAndThreeAsWritten)
{
  const struct
  {
    const char*         name;
    ParameterContext    context;
    std::vector<double> values;
    Math::Point3        expected;
  } cases[] = {
      // local (-7, 3, 10): origin - 7 X + 3 Y + 10 Z.
      {"milling", milling(), {7, 3}, {13, 27, 15}},
      // local (4, 25, 12): origin + 4 X + 25 Y + 12 Z.
      {"turning", turning(), {12, 4}, {112, 4, 25}},
      {"three values", milling(), {1, 2, 3}, {1, 2, 3}},
      {"three values need no frame", {}, {-4.5, 0, 2}, {-4.5, 0, 2}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    tag_t point = NULL_TAG;
    ASSERT_TRUE(FPU::CreatePointFromValues(c.context, c.values, point));
    ASSERT_NE(point, NULL_TAG);
    expectNear(pointOf(point), c.expected, 1e-9);
  }
  // Every coordinate is an expression of the part in millimetres, made through the host's
  // expression collection.
  const std::vector<tag_t> expressions = EXP_ask_exps_of_part(m_part);
  // Four points with three coordinates each. The first expression is the X of the first point,
  // hence the 13 checked below.
  ASSERT_EQ(expressions.size(), 12u);
  EXPECT_STREQ(EXP_ask_unit_type(EXP_ask_exp_of_tag(expressions[0]))->Name(), "mm");
  EXPECT_EQ(EXP_ask_value_text(EXP_ask_exp_of_tag(expressions[0])).str(), "13");
  int created = 0;
  // Journalled calls are left out, so the count covers only the calls made directly on the
  // collection, one for each expression.
  for (const ZOR::CallRecord& call : ZOR::RecordedCalls())
    created += call.interfaceName == "ZQOpen.ExpressionCollection" && !call.journalled;
  EXPECT_EQ(created, 12);
}

TEST_F(ProcessGeometryValues, APointFollowsItsExpressionsIsSavedAndIsUndone)
{
  UNDO_mark_t mark = 0;
  // The mark is set before the point is made, so that undoing to it removes the point with
  // everything made for it.
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "Point", &mark), 0);
  tag_t point = NULL_TAG;
  ASSERT_TRUE(FPU::CreatePointFromValues(milling(), {7, 3}, point));
  // The first expression is the X coordinate, 13. After the update the point stands at 50 with Y
  // and Z unchanged, which shows that it depends on the expression and did not just copy its
  // value.
  EXP_edit_value(EXP_ask_exp_of_tag(EXP_ask_exps_of_part(m_part).front()), 50.0);
  UPDATE_do_update();
  expectNear(pointOf(point), {50, 27, 15}, 1e-9);

  const std::string path = ::testing::TempDir() + "rule_point.prt";
  // A file left by an earlier run is removed first, so what is loaded must come from this save.
  std::remove(path.c_str());
  PartFile::Save(m_part, path);
  const tag_t              loaded = PartFile::Load(path);
  const std::vector<tag_t> points = PART_cycle_objects(loaded, SMART_POINT::ThisClassId);
  ASSERT_EQ(points.size(), 1u);
  expectNear(pointOf(points.front()), {50, 27, 15}, 1e-9);
  std::remove(path.c_str());

  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  // The loaded part is a separate one and still has its point; these counts look at the original
  // part only.
  EXPECT_EQ(count(SMART_POINT::ThisClassId), 0u);
  EXPECT_EQ(count(SCALAR::ThisClassId), 0u);
  EXPECT_TRUE(EXP_ask_exps_of_part(m_part).empty());
}

TEST_F(ProcessGeometryValues, AnInchPartGivesTheSamePointInKernelMetres)
{
  tag_t metric = NULL_TAG;
  ASSERT_TRUE(FPU::CreatePointFromValues(turning(), {12, 4}, metric));
  const Math::Point3 inMillimetres = pointOf(metric);

  const tag_t inch = PART_create_part("inch_part", PART_inches);
  // The inch part becomes the work part before turning() is called again, since features and
  // points are created in the work part.
  Part::Context::SetWorkPart(inch);
  const double perInch  = 1.0 / 25.4;
  tag_t        imperial = NULL_TAG;
  ASSERT_TRUE(FPU::CreatePointFromValues(turning(perInch), {12 * perInch, 4 * perInch}, imperial));
  EXPECT_EQ(PART_ask_part_of_object(imperial), inch);
  const std::vector<tag_t> expressions = EXP_ask_exps_of_part(inch);
  ASSERT_EQ(expressions.size(), 3u);
  EXPECT_STREQ(EXP_ask_unit_type(EXP_ask_exp_of_tag(expressions[0]))->Name(), "in");
  const Math::Point3 inInches = pointOf(imperial);
  // Each part's scale turns its own unit into kernel metres. The X of 112 mm is 0.112 m, and 112 /
  // 25.4 = 4.4094 in is 0.112 m as well.
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(inInches[i] * PART_ask_part_to_kernel_scale(inch),
                inMillimetres[i] * PART_ask_part_to_kernel_scale(m_part), 1e-9);
  // The fixture's part is made the work part again before the test ends.
  Part::Context::SetWorkPart(m_part);
}

TEST_F(ProcessGeometryValues, DirectionsFromTheWorkingPlaneOrAsWrittenWithTheirOrigin)
{
  const struct
  {
    const char*         name;
    ParameterContext    context;
    std::vector<double> values;
    Math::Vector3       vector;
    Math::Point3        origin;
  } cases[] = {
      // Local (-2, 5, 1) back to absolute: -2 X + 5 Y + Z; the origin is the frame's.
      {"milling", milling(), {2, 5}, {5, 2, 1}, {10, 20, 5}},
      // Local (5, 0, 2): 5 X + 2 Z.
      {"turning", turning(), {2, 5}, {2, 5, 0}, {100, 0, 0}},
      {"three values", milling(), {0, 0, -1}, {0, 0, -1}, {10, 20, 5}},
      {"six values", milling(), {1, 0, 0, 4, 5, 6}, {1, 0, 0}, {4, 5, 6}},
      {"without a frame at the work coordinate system", {}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    tag_t direction = NULL_TAG;
    ASSERT_TRUE(FPU::CreateDirectionFromValues(c.context, c.values, direction));
    const Math::Vector3 v = DIRR_ask_direction(direction);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(v[i], c.vector[i], 1e-12);
    expectNear(DIRR_ask_origin(direction), c.origin, 1e-12);
  }
  // Starts as a tag that is not null, so the check below proves that a failed call clears its
  // output.
  tag_t zero = 7;
  EXPECT_FALSE(FPU::CreateDirectionFromValues(milling(), {0, 0, 0}, zero));
  EXPECT_EQ(zero, NULL_TAG);
}

TEST_F(ProcessGeometryValues, TurningAnglesAreMirroredAgainstABackwardReference)
{
  const struct
  {
    const char*      name;
    ParameterContext context;
    double           degrees;
    double           radians;
  } cases[] = {
      {"90 against a negative reference", milling(), 90, kPi / 2},
      {"-90 against a negative reference", milling(), -90, 3 * kPi / 2},
      {"30 against a negative reference", milling(), 30, 5 * kPi / 6},
      {"180 against a negative reference", milling(), 180, 0},
      {"30 along a positive reference", turning(), 30, kPi / 6},
      {"-90 along a positive reference", turning(), -90, -kPi / 2},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    double radians = 99;
    ASSERT_TRUE(FPU::ConvertAngle(c.context, c.degrees, radians));
    EXPECT_NEAR(radians, c.radians, 1e-12);
  }
}

TEST_F(ProcessGeometryValues, APlaneThroughTheFeatureKeepsItsDistanceWithoutASignOfZero)
{
  const struct
  {
    double      distance;
    const char* text;
    // Printed with six decimals, both -0.0 and -1e-11 would read "-0.000000". The number alone
    // would not show this for -0.0, because it compares equal to 0.0, so the text is checked too.
    double      offset;
  } cases[] = {{-0.0, "0.000000", 0.0},
               {-1e-11, "0.000000", 0.0},
               {2.5, "2.500000", 2.5},
               {-3.25, "-3.250000", -3.25}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    tag_t plane = NULL_TAG;
    ASSERT_TRUE(FPU::CreatePlaneFromValues(turning(), c.distance, plane));
    auto* made = dynamic_cast<CAM_plane*>(OM_ask_object_of_tag(plane));
    ASSERT_NE(made, nullptr);
    double origin[3], normal[3];
    made->GetOrigin(origin);
    made->GetNormal(normal);
    // The plane sits at the feature's position with the feature's Z, (0,0,1) x (0,1,0) = (-1,0,0),
    // as its normal. The distance does not move the origin; it is stored separately as the offset.
    expectNear(Math::Point3(origin), {130, 0, 25}, 1e-12);
    expectNear(Math::Point3(normal), {-1, 0, 0}, 1e-12);
    UString text;
    ASSERT_TRUE(made->ask_string_value(CamHost::kParamPlaneOffsetExpression, &text));
    EXPECT_EQ(text.str(), c.text);
    EXPECT_EQ(made->ask_double_value(CamHost::kParamPlaneOffset), c.offset);
  }
}

TEST_F(ProcessGeometryValues, WithoutFrameOrFeatureNothingIsMade)
{
  // The group is already null in milling(), so clearing the object leaves no place to read a frame
  // from.
  ParameterContext noFrame   = milling();
  noFrame.object             = nullptr;
  ParameterContext noFeature = milling();
  noFeature.feature          = nullptr;
  for (const ParameterContext& context : {noFrame, noFeature, ParameterContext{}})
  {
    // The outputs start with values other than null, so a tag that comes back null was really
    // reset.
    tag_t         made  = 7;
    double        angle = 7;
    Math::Point3  point(7, 7, 7);
    Math::Vector3 vector(7, 7, 7);
    // Two values need both the frame and the feature, so each of the three contexts is refused.
    EXPECT_FALSE(FPU::CreatePointFromValues(context, {1, 2}, made));
    EXPECT_EQ(made, NULL_TAG);
    made = 7;
    EXPECT_FALSE(FPU::CreateDirectionFromValues(context, {1, 2}, made));
    EXPECT_EQ(made, NULL_TAG);
    EXPECT_FALSE(FPU::ConvertAngle(context, 30, angle));
    EXPECT_FALSE(FPU::MapPlanarPoint(context, 1, 2, point));
    EXPECT_FALSE(FPU::MapPlanarVector(context, 1, 2, vector));
  }
  tag_t plane = 7;
  EXPECT_FALSE(FPU::CreatePlaneFromValues(noFeature, 1.0, plane));
  EXPECT_EQ(plane, NULL_TAG);
  tag_t point = 7;
  EXPECT_FALSE(FPU::CreatePointFromValues(milling(), {1}, point)) << "one value is no position";
  EXPECT_EQ(point, NULL_TAG);
  // Values the rule engine could not compute.
  EXPECT_FALSE(FPU::CreatePointFromValues(milling(), {1, 2, std::nan("")}, point));
  EXPECT_FALSE(FPU::CreatePointFromValues(milling(), {HUGE_VAL, 2}, point));
  // The vector itself is valid here; the value that is not a number sits in the origin part, which
  // must be checked as well.
  EXPECT_FALSE(FPU::CreateDirectionFromValues(milling(), {0, 0, 1, std::nan(""), 0, 0}, point));
  EXPECT_FALSE(FPU::CreatePlaneFromValues(milling(), std::nan(""), plane));
  // A refused call must leave nothing half made: no expression, point, direction or plane remains
  // after all the failures above.
  EXPECT_TRUE(EXP_ask_exps_of_part(m_part).empty());
  EXPECT_EQ(count(SMART_POINT::ThisClassId), 0u);
  EXPECT_EQ(count(DIRR::ThisClassId), 0u);
  EXPECT_EQ(count(CAM_plane::ThisClassId), 0u);
}

TEST_F(ProcessGeometryValues, AReferenceAcrossTheWorkingPlaneGivesNoPlanarDirection)
{
  // The feature's X axis is the frame's Z: the first value has no sign to take.
  ParameterContext across = milling();
  across.feature          = feature({30, 40, 15}, {0, 0, 1}, {0, 1, 0});
  // With checking on, each refusal is also recorded as an assertion report. The two expected below
  // come from the vector and the angle.
  MACH__checking_level    = 1;
  Math::Vector3 vector(7, 7, 7);
  double        angle = 7;
  EXPECT_FALSE(FPU::MapPlanarVector(across, 1, 2, vector));
  EXPECT_FALSE(FPU::ConvertAngle(across, 30, angle));
  EXPECT_EQ(System::Assert::Reports().size(), 2u);
  Math::Point3 point;
  // With no sign for the first value, the values 1 and 2 are left unused and the result is the
  // feature's own position.
  ASSERT_TRUE(FPU::MapPlanarPoint(across, 1, 2, point)) << "a point stays the feature's";
  expectNear(point, {30, 40, 15}, 1e-12);
}

TEST_F(ProcessGeometryValues, FeaturesSideBySideAcrossADirection)
{
  IFeature* a = feature({0, 0, 10}, {1, 0, 0}, {0, 1, 0});
  IFeature* b = feature({30, 40, 10}, {1, 0, 0}, {0, 1, 0});
  IFeature* c = feature({30, 40, 12}, {1, 0, 0}, {0, 1, 0});
  // The offset (30,40,0) has no part along Z. For the feature at height 12 it is (30,40,2), which
  // has 2 along Z and fails.
  EXPECT_TRUE(FPU::IsOffsetPerpendicular(a, b, {0, 0, 1}));
  EXPECT_FALSE(FPU::IsOffsetPerpendicular(a, c, {0, 0, 1}));
  // The offset from a feature to itself is zero and so perpendicular to every direction.
  EXPECT_TRUE(FPU::IsOffsetPerpendicular(b, b, {0.3, 0.4, 0.5})) << "one position, any direction";
  EXPECT_FALSE(FPU::IsOffsetPerpendicular(a, nullptr, {0, 0, 1}));
}

namespace
{
const std::filesystem::path kParts =
    std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." / "shared" / "parts";
const std::string kBundled = std::string(MF_TEST_DATA_DIR) + "/../../data/fbm";

// Holes recognised on the real parts by the work part's recogniser.
class ProcessGeometryValuesOnRealParts : public ProcessGeometryValues
{
protected:
  void SetUp() override
  {
    ::setenv("TELV_CAM_FEATURE_DATA_DIR", (kBundled + "/").c_str(), 1);
    // The variable is set and the stored environment reset before the base class sets up, so that
    // what starts there already sees the bundled data directory.
    System::EnvironmentVariable::ResetForTests();
    ProcessGeometryValues::SetUp();
    RegisterFeatureRecognizerFactory();
    // A session that is already running is ended first, so the knowledge file is set on a fresh
    // one.
    CAM_session_end();
    CAM_session_start()->AskMachiningKnowledge()->SetSourceFilePath(
        UString(kBundled + "/machining_knowledge.xml"));
  }
  void TearDown() override
  {
    // The session goes first, while the part and the environment it was started with still exist.
    CAM_session_end();
    ProcessGeometryValues::TearDown();
    ::unsetenv("TELV_CAM_FEATURE_DATA_DIR");
    System::EnvironmentVariable::ResetForTests();
  }

  // The records recognised on the part's one body; empty (and skipped) without the file.
  std::vector<IFeature*> holesOf(const char* file)
  {
    const auto path = kParts / file;
    if (!std::filesystem::exists(path))
      return {};
    std::vector<tag_t> bodies;
    EXPECT_EQ(Kernel::ImportBodies(path.string(), bodies), 0);
    EXPECT_EQ(bodies.size(), 1u);
    // The expectation above does not stop the function, so this keeps the first body from being
    // read when none was imported.
    if (bodies.size() != 1)
      return {};
    // The body is attached to the fixture's part before recognition, which works on the work part.
    Vorn::Test::Check(Kernel::SetBodyPart(bodies[0], m_part), "part of the body");
    auto* recognizer = dynamic_cast<FeatureRecognizer*>(GetFeatureRecognizer());
    recognizer->Initialize();
    std::vector<UString> types;
    recognizer->GetParametricFeatureTypes(types);
    types.emplace_back("STEP"); // the stepped holes, of which a plain hole is the first
    std::vector<tag_t> found;
    recognizer->RecognizeFeatures(1, bodies.data(), types, {}, false, false, false, UString(),
                                  found);
    std::vector<IFeature*> features;
    // The order of recognition is kept, since the test picks holes by their index.
    for (const tag_t t : found)
      features.push_back(Schema::GetInterface<IFeature>(OM_ask_object_of_tag(t)));
    return features;
  }
};
} // namespace

TEST_F(ProcessGeometryValuesOnRealParts, TwoHolesOfThePlateAreTheSameFeatureSideBySide)
{
  const std::vector<IFeature*> plate = holesOf("bug3883_xr2-ct-214_plate.stp");
  if (plate.empty())
    GTEST_SKIP() << "shared parts folder absent: " << kParts;
  // Fatal, because the first two entries are used right after.
  ASSERT_EQ(plate.size(), 6u);
  EXPECT_TRUE(FPU::HaveSameVectors(plate[0], plate[1]));
  EXPECT_TRUE(FPU::IsSameFeature(plate[0], plate[1]))
      << plate[0]->GetFeatureName().str() << " " << plate[1]->GetFeatureName().str();
  EXPECT_TRUE(FPU::IsOffsetPerpendicular(plate[0], plate[1], {0, 0, 1}));
  Math::Point3 first, second;
  ASSERT_TRUE(plate[0]->GetPosition(first) && plate[1]->GetPosition(second));
  const Math::Vector3 between = second - first;
  // Along the line joining the two holes the offset has its full length, so it cannot be
  // perpendicular. The direction is divided by its length to make it a unit vector.
  EXPECT_FALSE(FPU::IsOffsetPerpendicular(plate[0], plate[1], between / between.Length()));

  const std::vector<IFeature*> bracket = holesOf("bug3883_xr2-ct-214_l-bracket.stp");
  // At least four, since the recogniser may report more than the holes that the test needs.
  ASSERT_GE(bracket.size(), 4u) << "its four holes";
  IFeature* alongX = nullptr;
  for (IFeature* hole : bracket)
  {
    Math::Vector3 z;
    // The absolute value accepts an axis pointing along +X or -X. If several holes match, the last
    // one is taken.
    if (hole->GetAxisZ(z) && std::fabs(std::fabs(z.X()) - 1.0) < 1e-6)
      alongX = hole;
  }
  ASSERT_NE(alongX, nullptr) << "a hole of the bracket along X";
  // The hole along X differs in its axis from the plate's first hole, and that alone must keep the
  // two from being the same feature.
  EXPECT_FALSE(FPU::HaveSameVectors(plate[0], alongX));
  EXPECT_FALSE(FPU::IsSameFeature(plate[0], alongX));
}
