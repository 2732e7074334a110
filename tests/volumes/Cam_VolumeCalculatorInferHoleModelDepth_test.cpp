// Holes drilled to the model depth: the drill comes down the hole's axis in the tool-path checker
// until it touches the hole's faces of a real kernel body; without a checker for the shrunken
// tool the depth is searched by plunges against the operation's part geometry.
#include "volumes/Cam_VolumeCalculatorInferHoleModelDepth.h"

#include "VolumeTestSupport.h"
#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_HoleThrough.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "process/Cam_AttributeValue.h"
#include "support/KernelFixtures.h"
#include "sys/Assert.h"
#include "volumes/Cam_VolumeCalculatorBase.h"

#include <cmath>
#include <numbers>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kTop = 40.0; // the fixtures' blocks are 40 high

// The faces of the body within the hole's radius of its axis (the hole's own faces).
std::vector<tag_t> HoleFaces(tag_t body, double diameter)
{
  std::vector<tag_t> faces;
  for (const tag_t face : VolumeCalculatorBase::getBodyFaces(body))
  {
    double box[6] = {};
    VK_face_ask_data(face, nullptr, nullptr, nullptr, box, nullptr, nullptr, nullptr);
    if (box[3] - box[0] <= diameter * 0.001 + 1e-9)
      faces.push_back(face);
  }
  return faces;
}

double Value(IFeature* feature, const char* name)
{
  double value = -1.0;
  EXPECT_TRUE(GetAttributeValue(feature->GetAttributeByName(name), value)) << name;
  return value;
}

bool Through(IFeature* feature)
{
  bool through = false;
  EXPECT_TRUE(GetBoolAttributeValue(feature->GetAttributeByName("IS_THROUGH"), through));
  return through;
}
} // namespace

class VolumeCalculatorInferHoleModelDepthTest : public VolumeTest::CalculatorSession
{
public:
  void SetUp() override { SetUpSession(PART_millimetres); }

  // The machining feature on the hole's faces of the body, its frame on the hole's top with Z
  // out of the material, and its in-process feature of the operation.
  HoleThrough* Hole(const char* operation, tag_t body, double diameter, double depth)
  {
    Kernel::SetBodyPart(body, m_part);
    auto* record =
        VolumeTest::Record::CreateOnFaces(m_part, "ZQHOLE", HoleFaces(body, diameter), body);
    EXPECT_TRUE(record->AddAttributeDoubleValue("Diameter_1", false, diameter));
    EXPECT_TRUE(record->AddAttributeDoubleValue("DEPTH", false, depth));
    EXPECT_TRUE(record->AddAttributeDoubleValue("TIP_ANGLE", false, 118.0));
    Math::Point3  top(0.0, 0.0, kTop);
    Math::Vector3 x(1, 0, 0), y(0, 1, 0);
    record->SetCoordinateSystem(top, x, y);
    HoleThrough* hole = Place(HoleThroughFactory::CreateFeature(record, m_cam.Operation(operation)),
                              {{"Diameter_1", 0.0}, {"Depth", 0.0}, {"TIP_ANGLE", 0.0}});
    EXPECT_TRUE(hole->AddAttributeBoolValue("IS_THROUGH", false, false));
    return hole;
  }

  static ::Vorn::Test::CamOperationSpec Drilling(const char* name, const char* tool,
                                                 const char* trackingPoint = nullptr)
  {
    ::Vorn::Test::CamOperationSpec op{name, "Vorn::Cam::HoleDrilling", "", "", "",
                                      tool, {{{264, 1}}, {}, {}}};
    if (trackingPoint)
      op.values.strings = {{7479, {trackingPoint}}};
    return op;
  }
};

// A blind hole Ø10 with its cylinder 25 deep and a 118 degree point: the drill comes down until
// its point touches; with the shoulder as tracking point the shoulder distance is added; in a
// through hole it meets nothing and takes the machining feature's depth and the shoulder.
TEST_F(VolumeCalculatorInferHoleModelDepthTest, DepthWhereTheToolComingDownTouches)
{
  BuildOperations(
      {{"DRILL", 2, 0, "", {{}, {{1000, 10.0}, {1001, 60.0}, {1016, 118 * kDeg}, {8702, 4.0}}, {}}},
       {"BLUNT", 2, 0, "", {{}, {{1000, 10.0}, {1001, 60.0}, {1016, 140 * kDeg}}, {}}}},
      {Drilling("TIP", "DRILL"), Drilling("SHOULDER", "DRILL", "SYS_CL_SHOULDER"),
       Drilling("WIDE", "BLUNT")});
  const double point = 5.0 / std::tan(59.0 * kDeg);
  // A blunter drill meets the hole's point at its rim: the tool shrunk by 0.001 only, which comes
  // down again onto the cone the coarse tool touched.
  const double rim = 25.0 + 0.001 / std::tan(59.0 * kDeg) + 4.999 / std::tan(70.0 * kDeg);
  struct Row
  {
    const char* name;
    const char* operation;
    bool        blind;
    double      depth;
    bool        through;
  };
  const std::vector<Row> rows = {
      {"tip tracking", "TIP", true, 25.0 + point, false},
      {"the rim of a blunter drill", "WIDE", true, rim, false},
      {"shoulder tracking", "SHOULDER", true, 25.0 + point + 4.0, false},
      {"through: the feature's depth and the shoulder", "TIP", false, 40.0 + 4.0, true},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    const tag_t  body = r.blind ? Vorn::Test::MakeBlindDrilledHole(0.001, {}, 10.0, 25.0).body
                                : Vorn::Test::MakeBlockWithThroughHole(0.001, {}, 10.0).body;
    HoleThrough* hole = Hole(r.operation, body, 10.0, r.blind ? 25.0 : 40.0);
    VolumeCalculatorInferHoleModelDepth infer;
    infer.SetFeature(hole);
    EXPECT_TRUE(infer.InferParameters().empty());
    // Contact is told by the kernel's face sections, within a few thousandths; the coarse tool
    // alone would leave the blunter drill 0.009 deeper.
    EXPECT_NEAR(Value(hole, "Depth"), r.depth, 5e-3);
    EXPECT_EQ(Through(hole), r.through);
    EXPECT_DOUBLE_EQ(Value(hole, "Diameter_1"), 10.0);
    EXPECT_NEAR(Value(hole, "TIP_ANGLE"), std::string(r.operation) == "WIDE" ? 140.0 : 118.0, 1e-9);
    EXPECT_NEAR(CSYSUtils::GetFeatureCsys(hole).origin[2], kTop, 1e-9);
  }
}

// A micro drill (Ø0.05) cannot be shrunk for the contact search: the depth is searched by plunges
// of the drill itself against the operation's part geometry, down to the machining feature's
// depth, and a result within 0.2 of the hole cylinder's depth (10) is rounded to it; one further
// away loses both values of parameter 109, but never goes below nothing.
TEST_F(VolumeCalculatorInferHoleModelDepthTest, SearchedDepthSnapsToTheCylinder)
{
  ::Vorn::Test::CamOperationSpec op = Drilling("MICRO", "MICRO");
  op.values.strings                 = {{7496, {"FACES_CYLINDER_1"}}};
  BuildOperations({{"MICRO", 2, 0, "", {{}, {{1000, 0.05}, {1001, 60.0}, {1016, 118 * kDeg}}, {}}}},
                  {op});
  OPR* drilling = m_cam.Operation("MICRO");
  struct Row
  {
    const char* name;
    double      floor;         // depth of the flat floor below the top
    double      allowance[2];  // parameter 109
    double      depth, within; // expected "Depth" and how close
    const char* logged;        // a log line, or null
  };
  const std::vector<Row> rows = {
      {"rounded to the cylinder", 9.85, {0.5, 0.25}, 10.0, 1e-9, "Rounded depth from 9.8"},
      {"0.25 away: less both allowances", 9.75, {0.5, 0.25}, 9.75 - 0.75, 0.011, nullptr},
      {"allowances beyond the depth", 9.75, {10.0, 5.0}, 0.0, 1e-9, nullptr},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    System::ListingWindow::Clear();
    const tag_t body = Vorn::Test::MakeFlatBottomedHole(0.001, {}, 1.0, r.floor).body;
    ASSERT_TRUE(drilling->set_tag_vla(3000, {body}));
    ASSERT_TRUE(drilling->set_2d_value(109, r.allowance));
    HoleThrough*                        hole = Hole("MICRO", body, 1.0, 10.0);
    VolumeCalculatorInferHoleModelDepth infer;
    infer.SetFeature(hole);
    infer.SetLogProgress(true);
    EXPECT_TRUE(infer.InferParameters().empty());
    EXPECT_NEAR(Value(hole, "Depth"), r.depth, r.within);
    EXPECT_FALSE(Through(hole));
    if (r.logged)
    {
      EXPECT_TRUE(LogHas(r.logged));
      EXPECT_TRUE(LogHas("to 10.000000"));
    }
    EXPECT_FALSE(LogHas("Model depth failed"));
  }
}
