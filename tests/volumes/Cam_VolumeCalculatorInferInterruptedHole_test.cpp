// Interrupted holes: a blind drilled hole that a slot or a cross hole cuts across, so that its wall
// is two pieces of a real kernel body; the host's request for the cut volume gives one solid per
// piece. A plain hole drilled away from the origin keeps its place when the engine finds it again.
#include "volumes/Cam_VolumeCalculatorInferInterruptedHole.h"

#include "VolumeTestSupport.h"
#include "cam/CamModuleRoot.h"
#include "cam/CamSession.h"
#include "cam/MachiningKnowledge.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_HoleThrough.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_SubFeature.h"
#include "kernel/KernelBodies.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "recognition/Cam_FeatureRecognizer.h"
#include "support/KernelFixtures.h"
#include "sys/Environment.h"
#include "volumes/Cam_BodyVolume.h"
#include "volumes/Cam_VolumeCalculatorBase.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kTop = 60.0;

// The faces of the body on the hole's axis: its cylinder of the hole's diameter and its point,
// both turning about the vertical through x = y = 0 (a cross hole's wall turns about x).
std::vector<tag_t> HoleFaces(tag_t body, double diameter)
{
  std::vector<tag_t> faces;
  for (const tag_t face : VolumeCalculatorBase::getBodyFaces(body))
  {
    int    type     = 0;
    double point[3] = {}, dir[3] = {}, radius = 0.0;
    VK_face_ask_data(face, &type, point, dir, nullptr, &radius, nullptr, nullptr);
    const bool onAxis = std::fabs(std::fabs(dir[2]) - 1.0) < 1e-9 && std::fabs(point[0]) < 1e-9 &&
                        std::fabs(point[1]) < 1e-9;
    if (onAxis && (type == QB_CLASS_cone ||
                   (type == QB_CLASS_cyl && std::fabs(radius - diameter * 0.0005) < 1e-9)))
      faces.push_back(face);
  }
  return faces;
}

// Lowest and highest z of a body, part units.
std::pair<double, double> Extent(tag_t body)
{
  QB_BOX_t box{};
  EXPECT_EQ(QB_TOPOL_find_box(body, &box), 0);
  return {box.coord[2] * 1000.0, box.coord[5] * 1000.0};
}

const double kPoint = 5.0 / std::tan(59.0 * kDeg); // the Ø10 drill's 118 degree point
const double kArea  = std::numbers::pi * 25.0;

// What cuts across the Ø10 hole 40 deep, and the depths below the top where its wall pieces end:
// the upper piece reaches down to `upperEnd`, the lower one starts at `lowerStart`. A wall piece
// ends where the face of the piece ends along the axis, its deepest (or shallowest) point.
struct Interruption
{
  const char* name;
  tag_t (*build)();
  tag_t (*alone)(); // the block cut by the interruption only, without the Ø10 hole
  double upperEnd, lowerStart;
};

// Kernel solids in part millimetres: a block centred on x = y = 0 from z, and a cylinder.
tag_t Box(double cx, double cy, double z, double lx, double ly, double lz)
{
  const QB_AXIS2_sf_t basis = {{{cx * 0.001, cy * 0.001, z * 0.001}}, {{0, 0, 1}}, {{1, 0, 0}}};
  tag_t               body  = NULL_TAG;
  Vorn::Test::Check(QB_BODY_create_solid_block(lx * 0.001, ly * 0.001, lz * 0.001, &basis, &body),
                    "box");
  return body;
}

// What is left of the target after the tools are taken away.
tag_t Subtract(tag_t target, const std::vector<tag_t>& tools)
{
  QB_PARTITION_t partition = NULL_TAG;
  Vorn::Test::Check(QB_ENTITY_ask_partition(target, &partition), "partition");
  for (const tag_t tool : tools)
    Vorn::Test::Check(QB_BODY_change_partition(tool, partition), "partition");
  QB_BODY_boolean_o_t options;
  options.function = QB_boolean_subtract;
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  Vorn::Test::Check(QB_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(),
                                      &options, &tracking, &results),
                    "subtract");
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&results);
  return target;
}

// A slot between depths 15 and 27: flat ends.
tag_t Slot()
{
  return Vorn::Test::MakeSlottedBlindHole(0.001, {100.0, 80.0, kTop}, 10.0, 40.0, 15.0, 12.0).body;
}

// A Ø12 through hole whose axis crosses the Ø10's at depth 21: the wall pieces end in saddles,
// at depths 15 and 27 in the plane of both axes and 21 -+ sqrt(6² - 5²) at right angles to it.
tag_t CrossHole()
{
  return Vorn::Test::MakeCrossDrilledBlindHole(0.001, {100.0, 80.0, kTop}, 10.0, 40.0, 21.0, 12.0)
      .body;
}

tag_t SlotAlone()
{
  return Subtract(Box(0, 0, 0, 100, 80, kTop), {Box(0, 10.0 - 25.5, kTop - 27.0, 102, 51, 12)});
}

tag_t CrossHoleAlone()
{
  const QB_AXIS2_sf_t basis = {{{-0.051, 0.0, (kTop - 21.0) * 0.001}}, {{1, 0, 0}}, {{0, 0, 1}}};
  tag_t               cross = NULL_TAG;
  Vorn::Test::Check(QB_BODY_create_solid_cyl(0.006, 0.102, &basis, &cross), "cross hole");
  return Subtract(Box(0, 0, 0, 100, 80, kTop), {cross});
}

const Interruption kInterruptions[] = {
    {"Slot", Slot, SlotAlone, 15.0, 27.0},
    {"CrossHole", CrossHole, CrossHoleAlone, 21.0 - std::sqrt(11.0), 21.0 + std::sqrt(11.0)},
};
} // namespace

class VolumeCalculatorInferInterruptedHoleTest : public VolumeTest::CalculatorSession
{
public:
  void SetUp() override { SetUpSession(PART_millimetres); }

  // The Ø10 hole 40 deep from the top of a block 60 high, with its 118 degree point, crossed by a
  // slot between depths 15 and 27 (or what `build` makes); the machining feature on the hole's
  // faces with its frame on the top, Z out of the material.
  HoleThrough* Hole(const char* operation, tag_t (*build)() = Slot)
  {
    const tag_t body = build();
    Kernel::SetBodyPart(body, m_part);
    auto* record = VolumeTest::Record::CreateOnFaces(m_part, "ZQHOLE", HoleFaces(body, 10.0), body);
    EXPECT_TRUE(record->AddAttributeDoubleValue("Diameter_1", false, 10.0));
    EXPECT_TRUE(record->AddAttributeDoubleValue("Depth", false, 40.0));
    EXPECT_TRUE(record->AddAttributeDoubleValue("TIP_ANGLE", false, 118.0));
    Math::Point3  top(0.0, 0.0, kTop);
    Math::Vector3 x(1, 0, 0), y(0, 1, 0);
    record->SetCoordinateSystem(top, x, y);
    HoleThrough* hole = Place(HoleThroughFactory::CreateFeature(record, m_cam.Operation(operation)),
                              {{"Diameter_1", 0.0}, {"Depth", 0.0}, {"TIP_ANGLE", 0.0}});
    hole->SetCoordinateSystem(top, x, y);
    EXPECT_TRUE(hole->AddAttributeBoolValue("IS_THROUGH", false, false));
    return hole;
  }
};

class InterruptedHoleCases : public VolumeCalculatorInferInterruptedHoleTest,
                             public testing::WithParamInterface<Interruption>
{
};

// Operation parameter 7478 = 1: one solid per piece of the wall, the first the drill's diameter
// down to where its wall piece ends, the last from where the lower piece starts to the hole's point
// with the drill's point; they do not touch and stay two bodies. Every in-process feature of an
// earlier operation of the setup interferes with the interrupted hole.
TEST_P(InterruptedHoleCases, OneBodyPerPieceOfTheWall)
{
  const Interruption&                          cut   = GetParam();
  const std::vector<::Vorn::Test::CamToolSpec> tools = {
      {"DRILL", 2, 0, "", {{}, {{1000, 10.0}, {1001, 80.0}, {1016, 118 * kDeg}}, {}}}};
  BuildOperations(
      tools,
      {{"EARLIER", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {}},
       {"INTERRUPTED", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {{{7478, 1}}, {}, {}}}});
  VolumeCalculatorFactory::RegisterAdjustToIPWEntries();
  Part::Context::SetRootPart(m_part);
  HoleThrough* earlier = Hole("EARLIER", cut.build);
  HoleThrough* hole    = Hole("INTERRUPTED", cut.build);

  VolumeCalculatorInferInterruptedHole interrupted;
  interrupted.SetFeature(hole);
  std::vector<IInProcessFeature*> predecessors;
  interrupted.GetInterferingPredecessors(predecessors);
  EXPECT_EQ(predecessors, std::vector<IInProcessFeature*>{earlier});

  ASSERT_TRUE(hole->CreateCutVolume());
  std::vector<tag_t> bodies;
  hole->GetCutVolumes(bodies);
  ASSERT_EQ(bodies.size(), 2u);
  std::sort(bodies.begin(), bodies.end(),
            [](tag_t a, tag_t b) { return Extent(a).second > Extent(b).second; });
  // Down to the end of the upper wall piece.
  EXPECT_NEAR(Extent(bodies[0]).second, kTop, 1e-6);
  EXPECT_NEAR(Extent(bodies[0]).first, kTop - cut.upperEnd, 1e-6);
  EXPECT_NEAR(Cam::GetBodyVolume(bodies[0]), kArea * cut.upperEnd, 1e-3);
  // From the start of the lower piece to the hole's point.
  EXPECT_NEAR(Extent(bodies[1]).second, kTop - cut.lowerStart, 1e-6);
  EXPECT_NEAR(Extent(bodies[1]).first, kTop - 40.0 - kPoint, 1e-6);
  EXPECT_NEAR(Cam::GetBodyVolume(bodies[1]), kArea * (40.0 - cut.lowerStart) + kArea * kPoint / 3.0,
              1e-3);
  // Together they take away what the drill does where the interruption left wall: the block cut
  // by the interruption alone, less the two bodies, is the part, no sliver of wall left over (a
  // body stopped where the cross hole first opens the wall would leave 45.6 of wall at each end;
  // the measure of the saddle-faced part is good to about 1e-6 of it).
  const tag_t left = Subtract(cut.alone(), {VolumeCalculatorBase::copyBody(bodies[0]),
                                            VolumeCalculatorBase::copyBody(bodies[1])});
  EXPECT_NEAR(Cam::GetBodyVolume(left), Cam::GetBodyVolume(cut.build()), 1.0);
  double diameter = 0.0, angle = 0.0;
  EXPECT_TRUE(GetAttributeValue(hole->GetAttributeByName("Diameter_1"), diameter));
  EXPECT_TRUE(GetAttributeValue(hole->GetAttributeByName("TIP_ANGLE"), angle));
  EXPECT_DOUBLE_EQ(diameter, 10.0);
  EXPECT_NEAR(angle, 118.0, 1e-9);
  EXPECT_EQ(hole->GetGeometryStatus(), FTR_GEOMETRY_GENERATED);
}

// Parameter 7478 = 3 also asks for hole segments: the pieces become segments only where the
// knowledge engine finds them on the bodies; without a recogniser in the session the hole is not
// split, its segment status says so, and the pieces stay its own volume.
TEST_F(VolumeCalculatorInferInterruptedHoleTest, SegmentsNeedTheEngine)
{
  const std::vector<::Vorn::Test::CamToolSpec> tools = {
      {"DRILL", 2, 0, "", {{}, {{1000, 10.0}, {1001, 80.0}, {1016, 118 * kDeg}}, {}}}};
  BuildOperations(
      tools, {{"SEGMENTS", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {{{7478, 3}}, {}, {}}}});
  VolumeCalculatorFactory::RegisterAdjustToIPWEntries();
  Part::Context::SetRootPart(m_part);
  HoleThrough* hole = Hole("SEGMENTS");
  hole->CreateCutVolume();
  std::vector<tag_t> bodies;
  hole->GetCutVolumes(bodies);
  std::vector<IFeature*> segments;
  hole->GetSubFeatures(segments);
  EXPECT_TRUE(segments.empty());
  EXPECT_EQ(hole->GetGeometryStatus(), FTR_GEOMETRY_FAILED);
  ASSERT_EQ(bodies.size(), 2u);
  const double area = kArea, point = kPoint;
  double       total = 0.0;
  for (const tag_t body : bodies)
  {
    EXPECT_TRUE(QBPlus::EntityIsAlive(body));
    total += Cam::GetBodyVolume(body);
  }
  EXPECT_NEAR(total, area * (15.0 + 13.0) + area * point / 3.0, 1e-3);
}

namespace
{
const std::string kBundled = std::string(MF_TEST_DATA_DIR) + "/../../data/fbm";
} // namespace

// Parameter 7478 = 3 with the recogniser of the work part started on the bundled knowledge: the
// hole that the slot crosses is found as an interrupted hole, the drill's two pieces of it are
// found by the engine as hole segments and become the hole's sub-features, each with the cut
// volume of the piece it drills; the hole keeps no volume of its own.
TEST_P(InterruptedHoleCases, SegmentsFoundByTheEngineCarryTheVolume)
{
  const Interruption& cut = GetParam();
  ::setenv("TELV_CAM_FEATURE_DATA_DIR", (kBundled + "/").c_str(), 1);
  System::EnvironmentVariable::ResetForTests();
  Cam::RegisterFeatureRecognizerFactory();
  CAM_session_start()->AskMachiningKnowledge()->SetSourceFilePath(
      UString(kBundled + "/machining_knowledge.xml"));
  const std::vector<::Vorn::Test::CamToolSpec> tools = {
      {"DRILL", 2, 0, "", {{}, {{1000, 10.0}, {1001, 80.0}, {1016, 118 * kDeg}}, {}}}};
  BuildOperations(
      tools, {{"SEGMENTS", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {{{7478, 3}}, {}, {}}}});
  VolumeCalculatorFactory::RegisterAdjustToIPWEntries();
  Part::Context::SetRootPart(m_part);
  const tag_t body = cut.build();
  Kernel::SetBodyPart(body, m_part);

  auto* recognizer = dynamic_cast<FeatureRecognizer*>(
      PART_establish_cam_module_root(m_part)->GetFeatureRecognizer(true));
  ASSERT_NE(recognizer, nullptr);
  recognizer->Initialize();
  std::vector<tag_t> records;
  recognizer->RecognizeFeatures(1, &body, {UString("HOLE_ROUND_INTERRUPTED_STRAIGHT")}, {}, false,
                                false, false, UString(), records);
  ASSERT_EQ(records.size(), 1u);
  auto* record = OM::TagToTypedPointer<NCFEAT>(records.front());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::string(record->GetType().utf8()), "HOLE_ROUND_INTERRUPTED_STRAIGHT");

  OPR*         drilling = m_cam.Operation("SEGMENTS");
  HoleThrough* hole     = HoleThroughFactory::CreateFeature(record, drilling);
  ASSERT_NE(hole, nullptr);
  drilling->AddMachiningFeature(record->Tag());
  drilling->AddInProcessFeature(hole);
  ASSERT_TRUE(hole->CreateCutVolume());

  std::vector<tag_t> own;
  hole->GetCutVolumes(own);
  EXPECT_TRUE(own.empty());
  std::vector<IFeature*> segments;
  hole->GetSubFeatures(segments);
  ASSERT_EQ(segments.size(), 2u);
  struct Piece
  {
    double top, bottom, volume;
  };
  const Piece pieces[] = {{kTop, kTop - cut.upperEnd, kArea * cut.upperEnd},
                          {kTop - cut.lowerStart, kTop - 40.0 - kPoint,
                           kArea * (40.0 - cut.lowerStart) + kArea * kPoint / 3.0}};
  for (std::size_t i = 0; i < segments.size(); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_NE(dynamic_cast<SubFeature*>(segments[i]), nullptr);
    EXPECT_EQ(std::string(segments[i]->GetType().utf8()), "ZQHOLE");
    std::vector<tag_t> volume;
    dynamic_cast<IGeometry*>(segments[i])->GetCutVolumes(volume);
    ASSERT_EQ(volume.size(), 1u);
    EXPECT_NEAR(Extent(volume[0]).second, pieces[i].top, 1e-6);
    EXPECT_NEAR(Extent(volume[0]).first, pieces[i].bottom, 1e-6);
    EXPECT_NEAR(Cam::GetBodyVolume(volume[0]), pieces[i].volume, 1e-3);
  }
  bool   through = true;
  double depth = 0.0, angle = 0.0;
  EXPECT_TRUE(GetBoolAttributeValue(segments[1]->GetAttributeByName("IS_THROUGH"), through));
  EXPECT_FALSE(through);
  EXPECT_TRUE(GetAttributeValue(segments[1]->GetAttributeByName("TIP_ANGLE"), angle));
  EXPECT_NEAR(angle, 118.0, 1e-6);
  EXPECT_TRUE(GetAttributeValue(hole->GetAttributeByName("Depth"), depth));
  EXPECT_NEAR(depth, 40.0, 1e-6);
  EXPECT_EQ(hole->GetGeometryStatus(), FTR_GEOMETRY_GENERATED);
  ::unsetenv("TELV_CAM_FEATURE_DATA_DIR");
  System::EnvironmentVariable::ResetForTests();
}

INSTANTIATE_TEST_SUITE_P(Interruptions, InterruptedHoleCases, testing::ValuesIn(kInterruptions),
                         [](const testing::TestParamInfo<Interruption>& param)
                         { return std::string(param.param.name); });

// A plain Ø10 hole drilled through a 100 x 80 x 20 plate away from the origin, its workpiece the
// 3D grid of the undrilled plate, with the recogniser of the work part started on the bundled
// knowledge: the engine finds the inferred cylinder again and the feature keeps its place, so the
// cut volume lies in the plate and is the whole hole.
TEST_F(VolumeCalculatorInferInterruptedHoleTest,
       AHoleOffTheOriginFoundAgainByTheEngineStaysInThePlate)
{
  ::setenv("TELV_CAM_FEATURE_DATA_DIR", (kBundled + "/").c_str(), 1);
  System::EnvironmentVariable::ResetForTests();
  Cam::RegisterFeatureRecognizerFactory();
  CAM_session_start()->AskMachiningKnowledge()->SetSourceFilePath(
      UString(kBundled + "/machining_knowledge.xml"));
  const std::vector<::Vorn::Test::CamToolSpec> tools = {
      {"DRILL", 2, 0, "", {{}, {{1000, 10.0}, {1001, 50.0}, {1016, 118 * kDeg}}, {}}}};
  BuildOperations(tools, {{"DRILLING", "Vorn::Cam::HoleDrilling", "", "", "", "DRILL", {}}});
  VolumeCalculatorFactory::RegisterAdjustToIPWEntries();
  Part::Context::SetRootPart(m_part);

  constexpr double    kX = -30.0, kY = -25.0, kThickness = 20.0;
  const QB_AXIS2_sf_t basis = {{{kX * 0.001, kY * 0.001, -0.001}}, {{0, 0, 1}}, {{1, 0, 0}}};
  tag_t               drill = NULL_TAG;
  Vorn::Test::Check(QB_BODY_create_solid_cyl(0.005, 0.022, &basis, &drill), "drill");
  const tag_t plate = Subtract(Box(0, 0, 0, 100, 80, kThickness), {drill});
  Kernel::SetBodyPart(plate, m_part);
  const tag_t blank = Box(0, 0, 0, 100, 80, kThickness);
  Kernel::SetBodyPart(blank, m_part);
  auto* recognizer = dynamic_cast<FeatureRecognizer*>(
      PART_establish_cam_module_root(m_part)->GetFeatureRecognizer(true));
  ASSERT_NE(recognizer, nullptr);
  recognizer->Initialize();

  std::vector<tag_t> wall;
  for (const tag_t face : VolumeCalculatorBase::getBodyFaces(plate))
  {
    int    type     = 0;
    double point[3] = {}, dir[3] = {}, radius = 0.0;
    VK_face_ask_data(face, &type, point, dir, nullptr, &radius, nullptr, nullptr);
    if (type == QB_CLASS_cyl && std::fabs(radius - 0.005) < 1e-9)
      wall.push_back(face);
  }
  ASSERT_EQ(wall.size(), 1u);
  auto* record = VolumeTest::Record::CreateOnFaces(m_part, "ZQHOLE", wall, plate);
  EXPECT_TRUE(record->AddAttributeDoubleValue("Diameter_1", false, 10.0));
  EXPECT_TRUE(record->AddAttributeDoubleValue("Depth", false, kThickness));
  EXPECT_TRUE(record->AddAttributeBoolValue("IS_THROUGH", false, true));
  Math::Point3  top(kX, kY, kThickness);
  Math::Vector3 x(1, 0, 0), y(0, 1, 0);
  record->SetCoordinateSystem(top, x, y);
  OPR* drilling = m_cam.Operation("DRILLING");
  ASSERT_TRUE(drilling->set_int_value(351, 1));
  ASSERT_TRUE(drilling->set_tag_vla(3001, {blank}));
  HoleThrough* hole = Place(HoleThroughFactory::CreateFeature(record, drilling),
                            {{"Diameter_1", 0.0}, {"Depth", 0.0}, {"TIP_ANGLE", 0.0}});
  hole->SetCoordinateSystem(top, x, y);
  EXPECT_TRUE(hole->AddAttributeBoolValue("IS_THROUGH", false, true));
  drilling->AddMachiningFeature(record->Tag());
  drilling->AddInProcessFeature(hole);
  ASSERT_TRUE(hole->CreateCutVolume());

  std::vector<tag_t> volume;
  hole->GetCutVolumes(volume);
  ASSERT_EQ(volume.size(), 1u);
  QB_BOX_t inside{}, around{};
  ASSERT_EQ(QB_TOPOL_find_box(volume[0], &inside), 0);
  ASSERT_EQ(QB_TOPOL_find_box(blank, &around), 0);
  for (int i = 0; i < 3; ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_GE(inside.coord[i], around.coord[i] - 1e-9);
    EXPECT_LE(inside.coord[i + 3], around.coord[i + 3] + 1e-9);
  }
  EXPECT_NEAR(Cam::GetBodyVolume(volume[0]), std::numbers::pi * 25.0 * kThickness, 1e-6);
  ::unsetenv("TELV_CAM_FEATURE_DATA_DIR");
  System::EnvironmentVariable::ResetForTests();
}
