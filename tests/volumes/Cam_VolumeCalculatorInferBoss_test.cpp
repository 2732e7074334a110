// Bosses, threaded bosses, chamfered holes and back holes: the model depth each takes, the
// chamfer's tool length and small diameter, and the back bore's move to the far side of its
// pre-drilled hole, run as the update runs them on real operations, tools and features.
#include "volumes/Cam_VolumeCalculatorInferBoss.h"

#include "VolumeTestSupport.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_BackBoreHole.h"
#include "foundation/Cam_BackChamferHole.h"
#include "foundation/Cam_Boss.h"
#include "foundation/Cam_BossThread.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_ChamferHole.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_HoleThroughThread.h"
#include "foundation/Cam_IGeometry.h"
#include "modl/BlockParms.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "process/Cam_AttributeValue.h"
#include "support/KernelFixtures.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
// The calculators with the inference of the front kind left to the values given here, and the
// model depth the operation would take from the part.
template <class C> class Given : public C
{
public:
  using C::inferCylinderParameters;
  std::vector<std::pair<const char*, double>> inferred;
  double                                      modelDepth = -1.0;

  std::vector<int> InferParameters() override
  {
    for (const auto& [name, value] : inferred)
      this->setInferredDouble(this->getFeature(), name, value);
    return {};
  }
  bool GetModelDepth(double& depth) const override
  {
    depth = modelDepth;
    return modelDepth >= 0.0;
  }
};

double own(IFeature* feature, const char* name)
{
  double value = -1.0;
  AttributeValue::ReadLevel<IValueDouble>(
      AttributeValue::OwnLevel(feature->GetAttributeByName(name)), value);
  return value;
}

int CountBodies()
{
  int          n        = 0;
  QB_ENTITY_t* entities = nullptr;
  EXPECT_EQ(QB_SESSION_ask_entities(QB_CLASS_body, &n, &entities), 0);
  QB_MEMORY_free(entities);
  return n;
}

class VolumeCalculatorInferBossTest : public VolumeTest::CalculatorSession
{
public:
  void SetUp() override { SetUpSession(PART_millimetres); }

  // A machining feature whose frame has its origin at the point.
  VolumeTest::Record* Machined(const char* type, const Math::Point3& origin)
  {
    VolumeTest::Record* record = NewRecord(type);
    const tag_t         xform  = XFORM_create_doubles(m_part, 0, origin, Math::Vector3(1, 0, 0),
                                                      Math::Vector3(0, 1, 0), 1.0);
    record->SetCsystem(CSYSTEM_xform_create(m_part, 2, xform));
    return record;
  }
};

// With the depth taken from the model (12) a boss is that high, a threaded boss's thread that
// long, and a chamfer of diameter 10 at 90 degrees sinks to a countersink of 10 + 2 x 12.
TEST_F(VolumeCalculatorInferBossTest, ModelDepthSetsHeightThreadLengthAndCountersink)
{
  BuildOperations({{"DRILL", 2, 0, "", {{}, {{1000, 10.0}}, {}}}},
                  {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {}}});
  OPR* op = m_cam.Operation("OP");

  auto*                            boss = Place(BossFactory::CreateFeature(NewRecord("ZQBOSS"), op),
                                                {{"Diameter_1", 10}, {"THICKNESS", 2}, {"Height", 5}});
  Given<VolumeCalculatorInferBoss> bossCalculator;
  bossCalculator.modelDepth = 12.0;
  bossCalculator.SetFeature(WithGeometry(boss));
  const std::vector<double> volumes = Volumes(bossCalculator.CreateFeatureBodies());
  EXPECT_DOUBLE_EQ(own(boss, "Height"), 12.0);
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_NEAR(volumes[0], std::numbers::pi / 4.0 * (14.0 * 14.0 - 10.0 * 10.0) * 12.0, 1e-6);

  auto* bossThread = Place(BossThreadFactory::CreateFeature(NewRecord("ZQBOSSTHREAD"), op),
                           {{"Diameter_1", 10}, {"ThreadLength", 5}});
  Given<VolumeCalculatorInferBossThread> threadCalculator;
  threadCalculator.modelDepth = 12.0;
  EXPECT_TRUE(threadCalculator.ApplyModelDepth(bossThread));
  EXPECT_DOUBLE_EQ(own(bossThread, "ThreadLength"), 12.0);

  auto* chamfer =
      Place(ChamferHoleFactory::CreateFeature(NewRecord("ZQHOLECHAMFER"), op, "ZQHOLECHAMFER"),
            {{"Diameter_1", 10}, {"TIP_ANGLE", 90}, {"CSINK_DIAMETER", 12}});
  Given<VolumeCalculatorInferChamfer> chamferCalculator;
  chamferCalculator.modelDepth = 12.0;
  EXPECT_TRUE(chamferCalculator.ApplyModelDepth(chamfer));
  EXPECT_NEAR(own(chamfer, "CSINK_DIAMETER"), 34.0, 1e-12);
  chamfer->GetAttributeByName("TIP_ANGLE")->GetValue()->Clear();
  EXPECT_FALSE(chamferCalculator.ApplyModelDepth(chamfer));
  chamferCalculator.modelDepth = -1.0;
  EXPECT_FALSE(chamferCalculator.ApplyModelDepth(chamfer));
}

// The tool's chamfer length from its attribute set: countersink 20, diameter 12 at 90 degrees is
// 4; a diameter below half the countersink, or no set, gives the default of a millimetre part.
// The small diameter of a countersink of 20 at 90 degrees is the tool's tip diameter (4) where
// nothing limits the tool's reach, and 10 where its tip is 5 long.
TEST_F(VolumeCalculatorInferBossTest, ChamferLengthAndSmallDiameterFromTheTool)
{
  BuildOperations(
      {{"TIP4", 2, 14, "", {{}, {{1000, 20.0}, {1012, 4.0}}, {}}},
       {"SHORT", 2, 14, "", {{}, {{1000, 20.0}, {1012, 4.0}, {1053, 5.0}}, {}}}},
      {{"WIDE", "Vorn::Cam::HoleDrilling", "", "", "", "TIP4", {{{351, 1}}, {}, {}}},
       {"NARROW", "Vorn::Cam::HoleDrilling", "", "", "", "TIP4", {}},
       {"BARE", "Vorn::Cam::HoleDrilling", "", "", "", "TIP4", {}},
       {"TIPPED", "Vorn::Cam::HoleDrilling", "", "", "", "SHORT", {{{351, 1}}, {}, {}}}});
  const auto set = [&](const char* operation, double diameter)
  {
    auto* tool = Place(VolumeTest::Machining::Create(part(), "TOOL"),
                       {{"CSINK_DIAMETER", 20}, {"Diameter", diameter}, {"TIP_ANGLE", 90}});
    ASSERT_TRUE(m_cam.Operation(operation)->set_tag_vla(7455, {tool->Tag()}));
  };
  set("WIDE", 12.0);
  set("NARROW", 8.0);
  Given<VolumeCalculatorInferChamfer> calculator;
  EXPECT_NEAR(calculator.ToolChamferLength(m_cam.Operation("WIDE")), 4.0, 1e-12);
  EXPECT_DOUBLE_EQ(calculator.ToolChamferLength(m_cam.Operation("NARROW")), 1.0);
  EXPECT_DOUBLE_EQ(calculator.ToolChamferLength(m_cam.Operation("BARE")), 1.0);

  for (const auto& [operation, small] :
       std::vector<std::pair<const char*, double>>{{"WIDE", 4.0}, {"TIPPED", 10.0}})
  {
    SCOPED_TRACE(operation);
    OPR*  op = m_cam.Operation(operation);
    auto* chamfer =
        Place(ChamferHoleFactory::CreateFeature(NewRecord("ZQHOLECHAMFER"), op, "ZQHOLECHAMFER"),
              {{"Diameter_1", 10}, {"TIP_ANGLE", 90}, {"CSINK_DIAMETER", 20}});
    Given<VolumeCalculatorInferChamfer> chamferCalculator;
    chamferCalculator.SetFeature(chamfer);
    EXPECT_NEAR(chamferCalculator.ComputeChamferDiameter(chamfer, op, true, 20.0, 90.0), small,
                1e-9);
  }
}

// A back bore whose machining feature starts 15 from its origin: "PreDrillDepth" 15, the frame
// moved there and turned over, and the shape the back bore of that depth; the front hole's
// bodies made on the way do not survive.
TEST_F(VolumeCalculatorInferBossTest, BackBoreBehindItsPreDrilledHole)
{
  BuildOperations({{"BORE", 2, 0, "", {{}, {{1000, 10.0}}, {}}}},
                  {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "BORE", {}}});
  auto*         hole = Place(BackBoreHoleFactory::CreateFeature(
                                 Machined("ZQBACKBOREHOLE", {0.0, 0.0, -15.0}), m_cam.Operation("OP")),
                             {{"Diameter_1", 0}, {"Depth", 0}, {"PreDrillDepth", 0}, {"TIP_ANGLE", 0}});
  Math::Point3  origin(0.0, 0.0, 0.0);
  Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
  ASSERT_TRUE(hole->SetCoordinateSystem(origin, x, y));
  hole->SetSenseStatus(IInProcessFeature::SENSE_ALIGNED);
  Given<VolumeCalculatorInferBackBoreHole> calculator;
  calculator.inferred = {{"Diameter_1", 10.0}, {"Depth", 20.0}};
  calculator.SetFeature(WithGeometry(hole));
  const int              before = CountBodies();
  const std::vector<int> bodies = calculator.CreateFeatureBodies();
  ASSERT_EQ(bodies.size(), 1u);
  // Besides the answer only the volume the feature keeps of its own stays.
  std::vector<tag_t> kept;
  dynamic_cast<IGeometry*>(hole)->GetCutVolumes(kept);
  EXPECT_EQ(CountBodies(), before + 1 + static_cast<int>(kept.size()));
  EXPECT_NEAR(own(hole, "PreDrillDepth"), 15.0, 1e-9);
  const CSYS_s csys = CSYSUtils::GetFeatureCsys(hole);
  EXPECT_NEAR(csys.origin[2], -15.0, 1e-9);
  EXPECT_NEAR(csys.matrix[8], -1.0, 1e-12);
  EXPECT_NEAR(Volumes(bodies)[0], std::numbers::pi * 25.0 * 20.0, 1e-6);
}
// A block 50 thick drilled through at 10 and counterbored at 12 for 30 from its top: a thread of
// 20 on the 10 wall lies at the far end, so the threaded hole is machined from the bottom, its
// axis turned over; a thread along the whole hole stays where it is.
TEST_F(VolumeCalculatorInferBossTest, ThreadAtTheFarEndOfAThroughHole)
{
  const tag_t block =
      MODL_create_feature(m_part, BLOCK_feature_parms::ThisClassId, {-50, -50, 0, 100, 100, 50});
  MODL_create_feature(m_part, SIMPLE_HOLE_PARMS::ThisClassId, {0, 0, 50, 0, 0, -1, 10, 50, 0, 1},
                      block);
  MODL_create_feature(m_part, SIMPLE_HOLE_PARMS::ThisClassId, {0, 0, 50, 0, 0, -1, 12, 30, 0, 0},
                      block);
  ASSERT_EQ(MODL_update_part(m_part), 0);
  tag_t thread = NULL_TAG;
  for (const tag_t face : VolumeCalculatorBase::getBodyFaces(FREC_ask_body_of_frec(block)))
  {
    double       range[2];
    Math::Point3 high, low;
    VolumeCalculatorBase::getFacesExtent({face}, {}, {0, 0, 1}, range, high, low);
    if (VolumeCalculatorBase::getFaceType(face) == 4002 && range[1] < 0.031)
      thread = face;
  }
  ASSERT_NE(thread, NULL_TAG);
  BuildOperations({{"TAP", 2, 0, "", {{}, {{1000, 10.0}}, {}}}},
                  {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "TAP", {}}});
  for (const auto& [length, moved] :
       std::vector<std::pair<double, bool>>{{20.0, true}, {50.0, false}})
  {
    SCOPED_TRACE(length);
    auto* hole = Place(
        HoleThroughThreadFactory::CreateFeature(NewRecord("ZQHOLETHREAD"), m_cam.Operation("OP")),
        {{"Depth", 50},
         {"ThreadLength", length},
         {"ThreadPitch", 1.5},
         {"ThreadMajorDiameter", 12},
         {"ThreadMinorDiameter", 10.2}});
    ASSERT_TRUE(hole->AddAttributeIntegerValue("ThreadForm", false, 1));
    ASSERT_TRUE(hole->AddAttributeBoolValue("IS_THROUGH", false, true));
    Math::Point3  origin(0, 0, 50);
    Math::Vector3 x(1, 0, 0), y(0, 1, 0);
    ASSERT_TRUE(hole->SetCoordinateSystem(origin, x, y));
    ASSERT_TRUE(hole->InsertEntity(thread));
    Given<VolumeCalculatorInferHoleThread> calculator;
    calculator.SetFeature(hole);
    calculator.alignThreadStart(hole);
    const CSYS_s csys = CSYSUtils::GetFeatureCsys(hole);
    EXPECT_NEAR(csys.origin[2], moved ? 0.0 : 50.0, 1e-9);
    EXPECT_NEAR(csys.matrix[8], moved ? -1.0 : 1.0, 1e-12);
    EXPECT_NEAR(csys.matrix[0], 1.0, 1e-12);
  }
}
// A countersink of 90 degrees, 2 deep, on the wall of a hole of 10 is 14 wide; a drill narrower
// than that stops it at its own diameter, where its point is 6 deep, and leaves no inner
// diameter on a chamfered hole. Only cylinder faces are measured; the answer is always false.
TEST_F(VolumeCalculatorInferBossTest, CountersinkOnACylinderFace)
{
  const tag_t block =
      MODL_create_feature(m_part, BLOCK_feature_parms::ThisClassId, {-50, -50, 0, 100, 100, 50});
  MODL_create_feature(m_part, SIMPLE_HOLE_PARMS::ThisClassId, {0, 0, 50, 0, 0, -1, 10, 50, 0, 1},
                      block);
  ASSERT_EQ(MODL_update_part(m_part), 0);
  tag_t wall = NULL_TAG, plane = NULL_TAG;
  for (const tag_t face : VolumeCalculatorBase::getBodyFaces(FREC_ask_body_of_frec(block)))
    (VolumeCalculatorBase::getFaceType(face) == 4002 ? wall : plane) = face;
  ASSERT_NE(wall, NULL_TAG);
  BuildOperations({{"WIDE", 2, 0, "", {{}, {{1000, 20.0}}, {}}},
                   {"NARROW", 2, 0, "", {{}, {{1000, 12.0}}, {}}}},
                  {{"MILL", "PMOP", "", "", "", "WIDE", {}},
                   {"WIDE", "Vorn::Cam::HoleDrilling", "", "", "", "WIDE", {}},
                   {"NARROW", "Vorn::Cam::HoleDrilling", "", "", "", "NARROW", {}}});
  struct Row
  {
    const char* operation;
    bool        cylinder;
    double      depth, outer, inner;
  };
  for (const Row& r : {Row{"MILL", true, 2.0, 14.0, 10.0}, Row{"WIDE", true, 2.0, 14.0, 0.0},
                       Row{"NARROW", true, 6.0, 12.0, 0.0}, Row{"MILL", false, 2.0, -1.0, -1.0}})
  {
    SCOPED_TRACE(r.operation);
    OPR*  op = m_cam.Operation(r.operation);
    auto* chamfer =
        ChamferHoleFactory::CreateFeature(NewRecord("ZQHOLECHAMFER"), op, "ZQHOLECHAMFER");
    Given<VolumeCalculatorInferChamfer> calculator;
    calculator.SetFeature(chamfer);
    double depth = 2.0, outer = -1.0, inner = -1.0;
    EXPECT_FALSE(calculator.inferCylinderParameters(r.cylinder ? wall : plane, chamfer, op, 10.0,
                                                    90.0, depth, outer, inner));
    EXPECT_NEAR(depth, r.depth, 1e-12);
    EXPECT_NEAR(outer, r.outer, 1e-12);
    EXPECT_NEAR(inner, r.inner, 1e-12);
  }
}
// A boss of 20 in a ring of workpiece material whose bore is 19.95 wide, from 1 below the boss's
// top to 3 above it: measured from 9.98 off its axis, just inside its rim, the boss grows into
// the ring by 3; its machining feature gives no thickness, so the wall is 0.1 thick.
TEST_F(VolumeCalculatorInferBossTest, BossMeasuredFromInsideItsRim)
{
  BuildOperations({{"MILL", 2, 0, "", {{}, {{1000, 20.0}}, {}}}},
                  {{"GRID", "Vorn::Cam::HoleDrilling", "", "", "", "MILL", {{{351, 1}}, {}, {}}}});
  QB_AXIS2_sf_t basis{};
  basis.location.coord[2]      = -0.001;
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t ring = NULL_TAG, bore = NULL_TAG;
  ASSERT_EQ(QB_BODY_create_solid_cyl(0.015, 0.004, &basis, &ring), 0);
  basis.location.coord[2] = -0.002;
  ASSERT_EQ(QB_BODY_create_solid_cyl(0.009975, 0.006, &basis, &bore), 0);
  QB_BODY_boolean_o_t options;
  options.function = QB_boolean_subtract;
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  ASSERT_EQ(QB_BODY_boolean_2(ring, 1, &bore, &options, &tracking, &results), 0);
  QB_ENTITY_track_r_f(&tracking);
  QB_boolean_r_f(&results);
  ASSERT_TRUE(
      m_cam.Operation("GRID")->set_tag_vla(3001, {FeatureUtils::CreateZqBody(ring, 1, 0, true)}));
  auto* boss = Place(BossFactory::CreateFeature(NewRecord("ZQBOSS"), m_cam.Operation("GRID")),
                     {{"Diameter_1", 20}, {"Height", 5}, {"THICKNESS", 0}});
  VolumeCalculatorInferBoss calculator;
  calculator.SetFeature(WithGeometry(boss));
  const std::vector<double> volumes = Volumes(calculator.CreateFeatureBodies());
  EXPECT_NEAR(own(boss, "Height"), 8.0, 1e-6);
  EXPECT_DOUBLE_EQ(own(boss, "THICKNESS"), 0.1);
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_NEAR(volumes[0], std::numbers::pi / 4.0 * (20.2 * 20.2 - 20.0 * 20.0) * 8.0, 1e-4);
}
} // namespace

// A chamfered hole with no face to measure, cut on request of the host by a 10 mm drill of 90
// degrees: the chamfer is the tool's default length (1) outside half the tool's diameter, its
// angle the tool's, and the small diameter where a point of 90 degrees closes: a cone of top
// diameter 6 and height 3. The back chamfer hole has its own calculator.
TEST_F(VolumeCalculatorInferBossTest, ChamferWithoutFaceTakesTheToolsPoint)
{
  const double deg = std::numbers::pi / 180.0;
  BuildOperations({{"DRILL", 2, 0, "", {{}, {{1000, 10.0}, {1016, 90 * deg}}, {}}}},
                  {{"OP", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {{{351, 1}}, {}, {}}}});
  VolumeCalculatorFactory::RegisterAdjustToIPWEntries();
  OPR*  op = m_cam.Operation("OP");
  auto* chamfer =
      Place(ChamferHoleFactory::CreateFeature(Machined("ZQHOLECHAMFER", {}), op, "ZQHOLECHAMFER"),
            {{"Diameter_1", 0}, {"TIP_ANGLE", 0}, {"CSINK_DIAMETER", 0}, {"Depth", 0}});
  VolumeCalculatorFactory::Calculator calculator =
      VolumeCalculatorFactory::CreateAdjustTo3DGridIPWCalculator(WithGeometry(chamfer));
  ASSERT_TRUE(calculator);
  EXPECT_STREQ(calculator->GetName(), "InferChamfer");
  const std::vector<double> volumes = Volumes(calculator->CreateFeatureBodies());
  EXPECT_NEAR(own(chamfer, "CSINK_DIAMETER"), 6.0, 1e-9);
  EXPECT_NEAR(own(chamfer, "TIP_ANGLE"), 90.0, 1e-9);
  EXPECT_NEAR(own(chamfer, "Diameter_1"), 0.0, 1e-9);
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_NEAR(volumes[0], std::numbers::pi / 3.0 * 9.0 * 3.0, 1e-6);

  auto* back = Place(BackChamferHoleFactory::CreateFeature(Machined("ZQBACKCHAMFERHOLE", {}), op),
                     {{"Diameter_1", 0}, {"TIP_ANGLE", 0}, {"CSINK_DIAMETER", 0}});
  VolumeCalculatorFactory::Calculator backCalculator =
      VolumeCalculatorFactory::CreateAdjustTo3DGridIPWCalculator(back);
  ASSERT_TRUE(backCalculator);
  EXPECT_STREQ(backCalculator->GetName(), "InferBackChamferHole");
}

// The countersink cone of a Ø10 hole sunk to Ø20 at 90 degrees, 5 deep, milled: without tool
// the chamfer is the cone's; a tool of 60 degrees keeps its angle, is warned about, and cuts the
// narrower countersink 10 + 2 x 5 x tan 30 from the same bottom. The cone opens along the
// feature's axis, so the feature is turned over against its machining feature.
TEST_F(VolumeCalculatorInferBossTest, ChamferOnTheCountersinkCone)
{
  const double deg  = std::numbers::pi / 180.0;
  const tag_t  body = Vorn::Test::MakeCountersink(PART_ask_part_to_kernel_scale(m_part)).body;
  tag_t        cone = NULL_TAG;
  for (const tag_t face : VolumeCalculatorBase::getBodyFaces(body))
    if (VolumeCalculatorBase::getFaceType(face) == 4003)
      cone = face;
  ASSERT_NE(cone, NULL_TAG);
  BuildOperations(
      {{"POINT60", 2, 0, "", {{}, {{1000, 20.0}, {1016, 60 * deg}}, {}}}},
      {{"TOOL", "PMOP", "", "", "", "POINT60", {}}, {"NONE", "PMOP", "", "", "", "", {}}});
  struct Row
  {
    const char* operation;
    double      angleIn, angle, countersink;
    bool        warned;
  };
  for (const Row& r : {Row{"NONE", 90.0, 90.0, 20.0, false},
                       Row{"TOOL", 60.0, 60.0, 10.0 + 10.0 * std::tan(30.0 * deg), true}})
  {
    SCOPED_TRACE(r.operation);
    OPR*  op = m_cam.Operation(r.operation);
    auto* chamfer =
        Place(ChamferHoleFactory::CreateFeature(Machined("ZQHOLECHAMFER", {}), op, "ZQHOLECHAMFER"),
              {{"Diameter_1", 0}});
    Given<VolumeCalculatorInferChamfer> calculator;
    calculator.SetFeature(chamfer);
    double depth = 1.0, countersink = 0.0, small = 0.0, angle = r.angleIn;
    calculator.InferChamferOnCone(chamfer, op, cone, depth, countersink, small, angle);
    EXPECT_NEAR(depth, 5.0, 1e-9);
    EXPECT_NEAR(small, 10.0, 1e-9);
    EXPECT_NEAR(angle, r.angle, 1e-9);
    EXPECT_NEAR(countersink, r.countersink, 1e-9);
    const std::vector<int> codes = Codes(chamfer);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 3935084) > 0, r.warned);
    Math::Vector3 z;
    ASSERT_TRUE(chamfer->GetAxisZ(z));
    EXPECT_NEAR(z[2], -1.0, 1e-12);
  }
}
