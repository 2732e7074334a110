// Tools: kind, dimensions that are unset until written, tracking points, and the tool solid
// measured by the kernel against the closed form of cylinder plus cone.

#include "cam/CamTestSession.h"
#include "cam/Cutter.h"
#include "kernel/qb.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace Vorn;

namespace
{
// Checks cutting tools from their stored dimensions to the solid built from them. A tool gets its
// type and subtype, then dimensions by index in the units of the work part, and CreateToolSolid
// turns these into a kernel body in metres. The tests compare the measured volume with a formula
// worked out by hand, and expect an exception when a dimension is missing or the shape is
// impossible. The test deletes each body it made.
constexpr double kPi = 3.14159265358979323846;

// Returns cubic metres. The check is an EXPECT because a fatal assertion cannot be used in a
// function that returns a value.
double volumeOf(tag_t body)
{
  QB_MASS_PROPS_r_t            props{};
  QB_TOPOL_eval_mass_props_o_t options;
  const QB_TOPOL_t             topol = body;
  EXPECT_EQ(QB_TOPOL_eval_mass_props(1, &topol, 0.99, &options, &props), 0);
  return props.amount;
}

class CutterTest : public Vorn::Test::CamSession
{
protected:
  // The tool is created in the current work part, so a test that needs certain units sets that
  // part before calling this.
  CUTTER* make(int type, int subtype)
  {
    auto* tool = static_cast<CUTTER*>(PARAM_create(CUTTER::ThisClassId, UString("T")));
    tool->set_type(type, subtype);
    return tool;
  }
};
} // namespace

TEST_F(CutterTest, KindDimensionsAndTrackingPoints)
{
  CUTTER* drill = make(2, 12);
  EXPECT_EQ(CUTTER_ask_type(drill), 2);
  EXPECT_EQ(CUTTER_ask_subtype(drill), 12);
  EXPECT_EQ(CUTTER_ask_type(nullptr), 0);
  double d = 1.0;
  // A dimension that was not written is reported as missing through the return value, rather than
  // passing for a value of 0.
  EXPECT_FALSE(drill->ask_double_value(1176, &d));
  EXPECT_TRUE(drill->set_double_value(1176, 8.0));
  EXPECT_TRUE(drill->ask_double_value(1176, &d));
  EXPECT_EQ(d, 8.0);

  drill->set_tracking_point({UString("SYS_CL_TIP"), 0.0});
  drill->set_tracking_point({UString("SYS_CL_SHOULDER_TIP"), 4.2});
  // Writing the same name again replaces its offset: two points remain and the second reads 4.5.
  drill->set_tracking_point({UString("SYS_CL_SHOULDER_TIP"), 4.5});
  ASSERT_EQ(drill->ask_tracking_points().size(), 2u);
  double offset = 0.0;
  EXPECT_TRUE(drill->ask_tracking_point(UString("SYS_CL_SHOULDER_TIP"), &offset));
  EXPECT_EQ(offset, 4.5);
  EXPECT_FALSE(drill->ask_tracking_point(UString("NONE"), &offset));
}

TEST_F(CutterTest, DrillSolidIsCylinderPlusCone)
{
  struct Case
  {
    const char*  name;
    PART_units_t units;
    double       diameter, length, pointAngleDeg;
  };
  const Case cases[] = {{"mm drill 118", PART_millimetres, 10.0, 50.0, 118.0},
                        {"mm drill 90", PART_millimetres, 6.0, 30.0, 90.0},
                        {"inch drill 135", PART_inches, 0.5, 3.0, 135.0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Set before the tool is made, because the part's units decide how 10.0 or 0.5 is read.
    Part::Context::SetWorkPart(PART_create_part(c.name, c.units));
    CUTTER* drill = make(2, 0);
    ASSERT_TRUE(drill->set_double_value(1000, c.diameter));
    ASSERT_TRUE(drill->set_double_value(1001, c.length));
    // Angles are stored in radians, while the table gives degrees.
    ASSERT_TRUE(drill->set_double_value(1016, c.pointAngleDeg * kPi / 180.0));
    const tag_t body = drill->CreateToolSolid();
    ASSERT_NE(body, NULL_TAG);
    const double s        = c.units == PART_inches ? 0.0254 : 0.001;
    const double r        = 0.5 * c.diameter * s;
    // The length includes the point. For 10 mm and 118 degrees the tip is 5 / tan(59), about 3.00
    // mm, which leaves a cylinder of about 47.00 mm out of 50.
    const double tip      = r / std::tan(0.5 * c.pointAngleDeg * kPi / 180.0);
    const double expected = kPi * r * r * (c.length * s - tip) + kPi * r * r * tip / 3.0;
    EXPECT_NEAR(volumeOf(body), expected, expected * 1e-6);
    QB_ENTITY_delete(1, &body);
  }
}

TEST_F(CutterTest, SolidsOfEachKindRevolveTheirProfileAboutXFromTheTip)
{
  struct Case
  {
    const char*                         name;
    int                                 type, subtype;
    std::vector<std::pair<int, double>> values; // part units (mm), angles in degrees
    double                              volume; // mm^3, closed form
  };
  const double tip118 = 3.0 / std::tan(59.0 * kPi / 180.0); // a 6 mm pilot's point
  const double r = 5.0, rc = 2.0;
  // Radii squared are 25 for the 10 mm body and 9 for a 6 mm pilot. The step drill has its pilot
  // for 15 mm, point included, and 35 mm of body. The 90 degree countersink has a cone 5 high, as
  // tan(45) is 1, and 25 of cylinder. The counterbore has a flat pilot 5 long. The boring bar gets
  // a point angle, yet its volume is that of the plain cylinder. The ball mill's corner radius
  // equals its radius, which makes a half sphere.
  const Case   cases[] = {
        {"step drill",
         2,
         12,
         {{1000, 10}, {1001, 50}, {1176, 6}, {1177, 15}, {1016, 118}},
         kPi * 9 * tip118 / 3 + kPi * 9 * (15 - tip118) + kPi * 25 * 35},
        {"countersink 90",
         2,
         2,
         {{1000, 10}, {1001, 30}, {1024, 90}},
         kPi * 25 * 5 / 3 + kPi * 25 * 25},
        {"counterbore",
         2,
         14,
         {{1000, 10}, {1001, 30}, {1012, 6}, {1053, 5}},
         kPi * 9 * 5 + kPi * 25 * 25},
        {"boring bar", 2, 15, {{1000, 10}, {1001, 30}, {1016, 118}}, kPi * 25 * 30},
        // Pappus: the rectangle and the quarter disc of the rounded corner turned about the axis.
        {"corner mill",
         1,
         1,
         {{1000, 10}, {1001, 30}, {1005, rc}},
         kPi * 25 * (30 - rc) +
             2 * kPi *
                 ((r - rc) * rc * (r - rc) / 2 + kPi * rc * rc / 4 * (r - rc + 4 * rc / (3 * kPi)))},
        {"ball mill",
         1,
         1,
         {{1000, 10}, {1001, 30}, {1005, 5}},
         2.0 / 3.0 * kPi * 125 + kPi * 25 * 25},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Part::Context::SetWorkPart(PART_create_part(c.name, PART_millimetres));
    CUTTER* tool = make(c.type, c.subtype);
    // Indices 1016 and 1024 hold angles and are converted to radians; the other values go in as
    // millimetres.
    for (const auto& [index, value] : c.values)
      ASSERT_TRUE(tool->set_double_value(index, index == 1016 || index == 1024 ? value * kPi / 180.0
                                                                               : value));
    const tag_t body = tool->CreateToolSolid();
    // The table is in cubic millimetres and the kernel in cubic metres, hence 1e-9. The further
    // 1e-6 is a relative tolerance.
    EXPECT_NEAR(volumeOf(body), c.volume * 1e-9, c.volume * 1e-9 * 1e-6);
    QB_BOX_t box{};
    ASSERT_EQ(QB_TOPOL_find_box(body, &box), 0);
    EXPECT_NEAR(box.coord[0], 0.0, 1e-6); // the tip on the origin, the axis +X
    // coord[3] and coord[4] are the upper x and y bounds, so this one is the 5 mm radius of the
    // body.
    EXPECT_NEAR(box.coord[4], 5e-3, 1e-6);
    EXPECT_NEAR(box.coord[3], 0.03, 0.021); // up to the length: 30 or 50
    QB_ENTITY_delete(1, &body);
  }
}

TEST_F(CutterTest, MillSolidIsACylinderAndMissingDimensionsRaise)
{
  CUTTER* mill = make(1, 1);
  // Nothing is set yet. The second attempt has the diameter but no length, so either gap alone is
  // enough to raise.
  EXPECT_THROW(mill->CreateToolSolid(), Error::Exception);
  ASSERT_TRUE(mill->set_double_value(1000, 12.0));
  EXPECT_THROW(mill->CreateToolSolid(), Error::Exception);
  ASSERT_TRUE(mill->set_double_value(1001, 75.0));
  const tag_t body = mill->CreateToolSolid();
  EXPECT_NEAR(volumeOf(body), kPi * 0.006 * 0.006 * 0.075, 1e-12);
  QB_ENTITY_delete(1, &body);

  CUTTER* stubby = make(2, 0);
  ASSERT_TRUE(stubby->set_double_value(1000, 10.0));
  ASSERT_TRUE(stubby->set_double_value(1001, 2.0));
  // A 30 degree point on a 10 mm drill is 5 / tan(15) long, about 18.7 mm, against a tool length
  // of 2 mm. The cylinder behind it would have a negative length.
  ASSERT_TRUE(stubby->set_double_value(1016, 30.0 * kPi / 180.0));
  try
  {
    stubby->CreateToolSolid();
    ADD_FAILURE() << "a point longer than the tool must be refused";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), CamHost::kErrorToolSolid);
  }
}
