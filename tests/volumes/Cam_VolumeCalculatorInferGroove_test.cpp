// Grooves fitted to the in-process workpiece by a groove-milling operation: run as the update runs
// them, on machining grooves, real tools and faceted workpiece blocks.
#include "volumes/Cam_VolumeCalculatorInferGroove.h"

#include "VolumeTestSupport.h"
#include "fbm/QivClass.h"
#include "fbm/QivFbm.h"
#include "fbm/QivValues.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_Groove.h"
#include "foundation/Cam_GrooveRadial.h"
#include "process/Cam_AttributeValue.h"
#include "recognition/Cam_FeatureRecognizer.h"

#include <cmath>
#include <numbers>
#include <optional>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
// A block of the blank in millimetres: x and y ranges, z from bottom to top.
tag_t Block(double x0, double x1, double y0, double y1, double z0, double z1)
{
  QB_AXIS2_sf_t basis{};
  basis.location.coord[0]      = (x0 + x1) / 2.0 * 0.001;
  basis.location.coord[1]      = (y0 + y1) / 2.0 * 0.001;
  basis.location.coord[2]      = z0 * 0.001;
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t body               = NULL_TAG;
  EXPECT_EQ(QB_BODY_create_solid_block((x1 - x0) * 0.001, (y1 - y0) * 0.001, (z1 - z0) * 0.001,
                                       &basis, &body),
            0);
  return body;
}

// The block with a bore of the radius about the z axis.
tag_t Bored(double radius)
{
  const tag_t   block = Block(-30, 30, -30, 30, -20, 0);
  QB_AXIS2_sf_t basis{};
  basis.location.coord[2]      = -0.021;
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t bore               = NULL_TAG;
  EXPECT_EQ(QB_BODY_create_solid_cyl(radius * 0.001, 0.022, &basis, &bore), 0);
  QB_BODY_boolean_o_t options;
  options.function = QB_boolean_subtract;
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  EXPECT_EQ(QB_BODY_boolean_2(block, 1, &bore, &options, &tracking, &results), 0);
  QB_ENTITY_track_r_f(&tracking);
  QB_boolean_r_f(&results);
  return block;
}

double own(IFeature* feature, const char* name)
{
  double value = -1.0;
  AttributeValue::ReadLevel<IValueDouble>(
      AttributeValue::OwnLevel(feature->GetAttributeByName(name)), value);
  return value;
}

bool has(const std::vector<int>& codes, int code)
{
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

class VolumeCalculatorInferGrooveTest : public VolumeTest::CalculatorSession
{
public:
  void SetUp() override { SetUpSession(PART_millimetres); }

  // The operation's tool has the lower corner radius (none when negative).
  void Operations(const std::vector<std::pair<const char*, Vorn::Test::CamParamValues>>& operations,
                  double lowerRadius = 0.0)
  {
    Vorn::Test::CamParamValues tool{{}, {{1000, 4.0}}, {}};
    if (lowerRadius >= 0.0)
      tool.doubles[1013] = lowerRadius;
    std::vector<Vorn::Test::CamOperationSpec> specs;
    for (const auto& [name, values] : operations)
      specs.push_back({name, "GrooveMilling", "", "", "", "MILL", values});
    BuildOperations({{"MILL", 2, 0, "", tool}}, specs);
  }

  void Grid(const char* operation, tag_t body)
  {
    const tag_t blank = FeatureUtils::CreateZqBody(body, 1, 0, true);
    ASSERT_TRUE(m_cam.Operation(operation)->set_int_value(351, 1));
    ASSERT_TRUE(m_cam.Operation(operation)->set_tag_vla(3001, {blank}));
  }

  // A machining groove on the part's origin with the part's axes.
  VolumeTest::Record* Machined(const char* type)
  {
    VolumeTest::Record* record = NewRecord(type);
    const tag_t xform = XFORM_create_doubles(m_part, 0, Math::Point3{}, Math::Vector3(1, 0, 0),
                                             Math::Vector3(0, 1, 0), 1.0);
    record->SetCsystem(CSYSTEM_xform_create(m_part, 2, xform));
    return record;
  }

  IFeature* Linear(const char* operation, double length, double width, double depth,
                   double radius = 0.0)
  {
    VolumeTest::Record* machining = Machined("ZQGROOVE");
    for (auto [name, value] : std::vector<std::pair<const char*, double>>{
             {"LENGTH", length}, {"WIDTH", width}, {"DEPTH", depth}, {"RADIUS", radius}})
      EXPECT_TRUE(machining->AddAttributeDoubleValue(name, false, value));
    return Place(GrooveFactory::CreateFeature(machining, m_cam.Operation(operation)),
                 {{"LENGTH", 0},
                  {"WIDTH", 0},
                  {"DEPTH", 0},
                  {"RADIUS_OUTER_FLOOR", 0},
                  {"RADIUS_OUTER_TOP", 0}});
  }

  IFeature* Radial(const char* operation, double diameter, double length, double depth)
  {
    VolumeTest::Record* machining = Machined("ZQGROOVERADIAL");
    for (auto [name, value] : std::vector<std::pair<const char*, double>>{
             {"DIAMETER", diameter}, {"LENGTH", length}, {"DEPTH", depth}, {"BOTTOM_RADIUS", 0}})
      EXPECT_TRUE(machining->AddAttributeDoubleValue(name, false, value));
    return WithGeometry(
        Place(GrooveRadialFactory::CreateFeature(machining, m_cam.Operation(operation)),
              {{"DIAMETER", 0},
               {"START_DIAMETER", 0},
               {"DEPTH", 0},
               {"RADIUS_OUTER_FLOOR", 0},
               {"RADIUS_OUTER_TOP", 0}}));
  }

  template <class C> std::vector<int> Run(IFeature* feature)
  {
    C calculator;
    calculator.SetLogProgress(true);
    calculator.SetFeature(feature);
    return calculator.CreateFeatureBodies();
  }
};

// The operation's stock comes off the machining groove's size: the floor stock off floor and top,
// the groove wall stock (3018) off the width of a linear groove, the wall stock (265) off each
// side of a radial ring, whose middle stays where it was.
TEST_F(VolumeCalculatorInferGrooveTest, StockComesOffTheGroove)
{
  Operations({{"FLOOR1", {{}, {{264, 1.0}}, {}}},
              {"FLOOR4", {{}, {{264, 4.0}}, {}}},
              {"FLOOR5", {{}, {{264, 5.0}}, {}}},
              {"TINY", {{}, {{264, 1e-7}}, {}}},
              {"WALL2", {{}, {{3018, 2.0}, {265, 2.0}}, {}}},
              {"WALL6", {{}, {{265, 6.0}}, {}}}});
  struct Row
  {
    const char* name;
    bool        radial;
    const char* operation;
    const char* attribute;
    double      value;
    int         code; // 0: none of the stock codes
    double      originZ;
  };
  const std::vector<Row> rows = {
      {"linear depth less floor and top", false, "FLOOR1", "DEPTH", 6.0, 0, 0.0},
      {"linear stock above half the depth", false, "FLOOR4", "DEPTH", 0.0, 3935062, 0.0},
      {"linear stock within the tolerance", false, "TINY", "DEPTH", 8.0, 0, 0.0},
      {"linear width less the groove wall stock", false, "WALL2", "WIDTH", 3.0, 0, 0.0},
      {"radial depth keeps its middle", true, "FLOOR1", "DEPTH", 6.0, 0, -1.0},
      {"radial depth taken whole", true, "FLOOR5", "DEPTH", 0.0, 3935062, -4.0},
      {"radial diameter less the wall stock", true, "WALL2", "DIAMETER", 26.0, 0, 0.0},
      {"radial wall stock above the width", true, "WALL6", "DIAMETER", 20.0, 3935059, 0.0},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    System::ListingWindow::Clear();
    IFeature* groove =
        r.radial ? Radial(r.operation, 20.0, 5.0, 8.0) : Linear(r.operation, 40.0, 5.0, 8.0);
    std::vector<int> bodies = r.radial ? Run<VolumeCalculatorInferGrooveRadial>(groove)
                                       : Run<VolumeCalculatorInferGrooveLinear>(groove);
    Volumes(bodies);
    EXPECT_NEAR(own(groove, r.attribute), r.value, 1e-9);
    const std::vector<int> codes = Codes(dynamic_cast<OM::Object*>(groove));
    for (int code : {3935059, 3935062})
      EXPECT_EQ(has(codes, code), code == r.code) << code;
    if (r.code == 3935062)
    {
      EXPECT_TRUE(LogHas("Floor and Top stock (2 * "));
    }
    if (r.code == 3935059)
    {
      EXPECT_TRUE(LogHas("Wall Stock (6.000000) exceeds feature width (5.000000)"));
    }
    if (r.radial)
    {
      EXPECT_NEAR(CSYSUtils::GetFeatureCsys(groove).origin[2], r.originZ, 1e-9);
      EXPECT_NEAR(own(groove, "START_DIAMETER"), 20.0, 1e-9);
    }
  }
}

// A linear groove cut down into a block from its top face (origin on the top, width along -z): its
// open side is carried up to the top of the workpiece, 2 above, and its ends to the block's sides,
// 2 beyond the end at +x and 1 short of the end at -x. The body is the fitted box.
TEST_F(VolumeCalculatorInferGrooveTest, LinearGrooveFittedToTheWorkpiece)
{
  Operations({{"GRID", {{}, {{264, 1.0}}, {}}}});
  Grid("GRID", Block(-19, 22, -10, 10, -20, 2));
  IFeature*              groove = Linear("GRID", 40.0, 5.0, 8.0);
  const std::vector<int> bodies = Run<VolumeCalculatorInferGrooveLinear>(groove);
  EXPECT_NEAR(own(groove, "WIDTH"), 7.0, 1e-6);
  EXPECT_NEAR(own(groove, "LENGTH"), 41.0, 1e-6);
  EXPECT_NEAR(own(groove, "DEPTH"), 6.0, 1e-9);
  const CSYS_s csys = CSYSUtils::GetFeatureCsys(groove);
  EXPECT_NEAR(csys.origin[0], 1.5, 1e-6);
  EXPECT_NEAR(csys.origin[2], 2.0, 1e-6);
  EXPECT_TRUE(LogHas("Set LENGTH = 41.000000, Increased value to IPW with distance 1.000000 in "
                     "direction (1.0,0.0,0.0)"));
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NEAR(Volumes(bodies)[0], 41.0 * 7.0 * 6.0, 1e-3);
}

// A radial groove of diameter 30 in a bore: the ring starts where the bore wall is met; a bore
// wider than the groove leaves nothing to cut and the machining groove's values stand; an axis in
// material makes the ring a disc.
TEST_F(VolumeCalculatorInferGrooveTest, RadialGrooveOpensFromTheBoreWall)
{
  Operations({{"GRID", {{}, {{265, 2.0}}, {}}}});
  struct Row
  {
    const char* name;
    double      bore; // 0: no bore
    double      start, diameter;
    bool        machined;
  };
  const std::vector<Row> rows = {
      {"bore wall 12 from the axis", 12.0, 24.0, 26.0, false},
      {"bore wall beyond the groove", 16.0, 30.0, 30.0, true},
      {"axis in material", 0.0, 0.0, 26.0, false},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    Grid("GRID", r.bore > 0.0 ? Bored(r.bore) : Block(-30, 30, -30, 30, -20, 0));
    IFeature* groove = Radial("GRID", 20.0, 5.0, 8.0);
    Volumes(Run<VolumeCalculatorInferGrooveRadial>(groove));
    EXPECT_NEAR(own(groove, "START_DIAMETER"), r.start, 1e-6);
    EXPECT_NEAR(own(groove, "DIAMETER"), r.diameter, 1e-6);
    EXPECT_EQ(has(Codes(dynamic_cast<OM::Object*>(groove)), 3935049), r.machined);
  }
}

// The tool's corner radius becomes the groove's; a smaller one gouges the corner unless the stock
// covers the difference.
TEST_F(VolumeCalculatorInferGrooveTest, ToolCornerRadiusChecks)
{
  BuildOperations({{"R1", 2, 0, "", {{}, {{1000, 4.0}, {1013, 1.0}}, {}}},
                   {"R3", 2, 0, "", {{}, {{1000, 4.0}, {1013, 3.0}}, {}}},
                   {"NONE", 2, 0, "", {{}, {{1000, 4.0}}, {}}}},
                  {{"BARE1", "GrooveMilling", "", "", "", "R1", {}},
                   {"STOCK1", "GrooveMilling", "", "", "", "R1", {{}, {{264, 1.5}}, {}}},
                   {"BARE3", "GrooveMilling", "", "", "", "R3", {}},
                   {"BARE", "GrooveMilling", "", "", "", "NONE", {}}});
  struct Row
  {
    const char* name;
    const char* operation;
    bool        gouges;
    double      radius;
  };
  const std::vector<Row> rows = {
      {"smaller without stock", "BARE1", true, 1.0},
      {"smaller covered by the floor stock", "STOCK1", false, 1.0},
      {"larger", "BARE3", false, 3.0},
      {"no radius on the tool", "BARE", true, 0.0},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    IFeature* groove = Linear(r.operation, 40.0, 5.0, 8.0, 2.0);
    Volumes(Run<VolumeCalculatorInferGrooveLinear>(groove));
    EXPECT_NEAR(own(groove, "RADIUS_OUTER_FLOOR"), r.radius, 1e-12);
    const std::vector<int> codes = Codes(dynamic_cast<OM::Object*>(groove));
    EXPECT_EQ(has(codes, 3935044), r.gouges);
    EXPECT_TRUE(has(codes, 3935046)); // the tool has no upper radius: 0 against 2
  }
}
} // namespace

namespace
{
// A linear groove calculator whose engine knows the groove by one reading only, from its own side
// or from the side its Z axis points to (as a groove through a wall is found from the wall's far
// side); the reading is chosen by the recogniser's own rule for the directions and reversal.
class OneSidedGroove : public VolumeCalculatorInferGrooveLinear
{
public:
  QivClass              type{"feature", "ZQGROOVE", nullptr};
  double                side = 1.0; // -1: the reading is from the groove's own side
  std::optional<QivXYZ> readingX, readingZ;
  std::size_t           selected = 0;
  OneSidedGroove()
  {
    type.appendMember(QivFbmFeature::M_Position, QivCSysClass::getInstance());
    type.setFactory([](const QivClass* cls) { return new QivFbmFeature(cls); });
  }
  std::vector<QivFbmFeature*> findFeaturesWithDirections(const std::vector<tag_t>&,
                                                         const std::vector<UString>&,
                                                         const Math::Vector3& x,
                                                         const Math::Vector3& z) override
  {
    // The reading stays where the engine first found it, whatever the groove's frame is now.
    if (!readingZ)
    {
      readingX = QivXYZ{-side * x[0], -side * x[1], -side * x[2]};
      readingZ = QivXYZ{side * z[0], side * z[1], side * z[2]};
    }
    auto* reading = static_cast<QivFbmFeature*>(type.createObject());
    reading->setPosition(QivCSys({0, 0, 0}, *readingX, *readingZ));
    reading->link();
    QivFbmFeature* chosen =
        FeatureRecognizer::SelectFbmFeatureByDirections(reading, &z, &x, AllowReverse());
    if (!chosen)
    {
      reading->purge();
      return {};
    }
    ++selected;
    return {chosen};
  }
};
} // namespace

// Recognition on the groove's body that can only read it from the other side (the engine's Z along
// the groove's own) is taken reversed, since a groove may be turned over; the recognised position
// turns the groove's frame over and the groove is flipped back, so that it keeps the direction it
// had, as it does when the engine reads it from its own side. (The run recognises twice, before
// and after what earlier operations removed; each flip exchanges the top and floor values, so
// they end as they were.)
TEST_F(VolumeCalculatorInferGrooveTest, GrooveFoundFromTheOtherSideKeepsItsDirection)
{
  struct Row
  {
    const char* name;
    double      side;
  };
  std::vector<Math::Vector3> after;
  for (const Row& r : {Row{"own side", -1.0}, Row{"other side", 1.0}})
  {
    SCOPED_TRACE(r.name);
    // A session of its own: the other groove would have machined this one before.
    TearDown();
    SetUpSession(PART_millimetres);
    Operations({{"GRID", {{}, {{264, 1.0}}, {}}}});
    Grid("GRID", Block(-19, 22, -10, 10, -20, 2));
    IFeature*      groove = Linear("GRID", 40.0, 5.0, 8.0);
    OneSidedGroove calculator;
    calculator.side = r.side;
    calculator.SetFeature(groove);
    EXPECT_EQ(calculator.CreateFeatureBodies().size(), 1u);
    EXPECT_EQ(calculator.selected, 2u);
    Math::Vector3 z;
    ASSERT_TRUE(groove->GetAxisZ(z));
    after.push_back(z);
  }
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NEAR((after[0] - after[1]).Length(), 0.0, 1e-9);
  EXPECT_NEAR(after[0][1], 1.0, 1e-9);
}
