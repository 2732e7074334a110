// Older hole making as the host's operation asks it while it generates: a block 100 x 100 x 40 with
// a blind hole (diameter 10, 20 deep, 118 degree point) at x = -25 and a through hole (diameter 10)
// at x = 25, both NC features of a feature geometry group with an HMOP under it and a 10 mm drill
// of 118 degrees mounted. Expected values are closed forms of that block.
#include "feature_groups/hmop.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/CutterHolder.h"
#include "cam/GeometryGroups.h"
#include "cam/Hmop.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/ToolPath.h"
#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/mfm.h"
#include "foundation/Cam_IFeature.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/NcfeatTestSupport.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Dirr.h"
#include "part/Xform.h"
#include "support/KernelFixtures.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Vorn;
using Math::Point3;
using Math::Vector3;

namespace
{
constexpr double kPi       = 3.14159265358979323846;
constexpr double kTipAngle = 118.0 * kPi / 180.0;
const double     kShoulder = 5.0 / std::tan(59.0 * kPi / 180.0); // 3.004 of the 10 mm drill
constexpr double kTol      = 1e-3;
// Where a tool meets a face it is told within the kernel's precision, a few thousandths.
constexpr double kContact = 5e-3;

QB_AXIS2_sf_t at(double x, double y, double z)
{
  return QB_AXIS2_sf_t{{{x, y, z}}, {{0.0, 0.0, 1.0}}, {{1.0, 0.0, 0.0}}};
}

tag_t block(double cx, double cy, double z, double lx, double ly, double lz)
{
  tag_t               body  = NULL_TAG;
  const QB_AXIS2_sf_t basis = at(cx * 1e-3, cy * 1e-3, z * 1e-3);
  Test::Check(QB_BODY_create_solid_block(lx * 1e-3, ly * 1e-3, lz * 1e-3, &basis, &body), "block");
  return body;
}

tag_t cylinder(double x, double z, double r, double h)
{
  tag_t               body  = NULL_TAG;
  const QB_AXIS2_sf_t basis = at(x * 1e-3, 0.0, z * 1e-3);
  Test::Check(QB_BODY_create_solid_cyl(r * 1e-3, h * 1e-3, &basis, &body), "cylinder");
  return body;
}

tag_t cone(double x, double z, double r, double h)
{
  tag_t               body  = NULL_TAG;
  const QB_AXIS2_sf_t basis = at(x * 1e-3, 0.0, z * 1e-3);
  Test::Check(QB_BODY_create_solid_cone(r * 1e-3, h * 1e-3, 59.0 * kPi / 180.0, &basis, &body),
              "cone");
  return body;
}

void combine(tag_t target, std::vector<tag_t> tools, int function)
{
  QB_BODY_boolean_o_t options;
  options.function = function;
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  Test::Check(QB_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options,
                                &tracking, &results),
              "fixture boolean");
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&results);
}

// The faces of the body that lie on the hole at x (within its radius of the axis).
std::vector<tag_t> holeFaces(tag_t body, double x)
{
  int        n     = 0;
  QB_FACE_t* faces = nullptr;
  Test::Check(QB_BODY_ask_faces(body, &n, &faces), "faces");
  std::vector<tag_t> out;
  for (int i = 0; i < n; ++i)
  {
    const int  kind         = Cam::IEntityInterrogator::GetGeometryTypeOfEntity(faces[i]);
    double     p[3]         = {};
    const auto interrogator = Cam::IEntityInterrogatorFactory::Create(faces[i], NULL_TAG, 1);
    if ((kind == 1 || kind == 3) && interrogator && interrogator->GetPosition(p) &&
        std::abs(p[0] - x) < 1e-6)
      out.push_back(faces[i]);
  }
  QB_MEMORY_free(faces);
  return out;
}

class HoleMaking : public NcfeatTest::Session
{
protected:
  static constexpr double kBlind = -25.0, kThrough = 25.0, kTop = 40.0;

  void SetUp() override
  {
    NcfeatTest::Session::SetUp();
    CamHost::RegisterCamClasses();
    RegisterFeatureGroupSchema();
    Mfm::RegisterServices();
    CAM_session_start();
    m_setup = SETUP_create();

    m_body = block(0, 0, 0, 100, 100, 40);
    combine(m_body,
            {cylinder(kBlind, kTop - 20.0, 5.0, 21.0),
             cone(kBlind, kTop - 20.0 - kShoulder, 0.0, kShoulder),
             cylinder(kThrough, -1.0, 5.0, 42.0)},
            QB_boolean_subtract);
    Kernel::SetBodyPart(m_body, m_part);

    m_group = FBM_geom::Create(m_part);
    m_group->SetName(UString("HOLES"));
    EXPECT_TRUE(m_setup->ask_root(SETUP_geometry_view)->insert(nullptr, m_group));
    m_blind   = hole("BLIND", kBlind);
    m_through = hole("THROUGH", kThrough);
    EXPECT_TRUE(m_group->InsertFeature(Cam::Schema::GetInterface<Cam::IFeature>(m_blind)));
    EXPECT_TRUE(m_group->InsertFeature(Cam::Schema::GetInterface<Cam::IFeature>(m_through)));

    m_op = static_cast<HMOP*>(PARAM_create(HMOP::ThisClassId, UString("DRILLING")));
    EXPECT_TRUE(m_op->set_nth_parent(2, m_group));
    m_op->set_tag_vla(3000, {m_body});
    m_drill = drill("DRILL_10", 10.0);
    EXPECT_TRUE(m_op->set_cutter(m_drill));
  }
  void TearDown() override
  {
    HMOP_unload_geom(m_op);
    CAM_session_end();
    NcfeatTest::Session::TearDown();
  }

  NCFEAT_mfgftr* hole(const char* name, double x)
  {
    NCFEAT_mfgftr* f =
        NCFEAT_mfgftrFactory::object(m_part, UString("STEP1HOLE"), holeFaces(m_body, x), m_body, 1);
    f->SetName(UString(name));
    f->SetCsystem(
        CSYSTEM_xform_create(m_part, 1,
                             XFORM_create_doubles(m_part, 1, Point3(x, 0, kTop), Vector3(1, 0, 0),
                                                  Vector3(0, 1, 0), 1.0)));
    return f;
  }
  CUTTER* drill(const char* name, double diameter, double flutes = 35.0, int subtype = 0)
  {
    auto* tool = static_cast<CUTTER*>(PARAM_create(CUTTER::ThisClassId, UString(name)));
    tool->set_type(2, subtype);
    tool->set_double_value(1000, diameter);
    tool->set_double_value(1001, 60.0);
    tool->set_double_value(1016, kTipAngle);
    tool->set_double_value(1002, flutes);
    return tool;
  }
  // A new value of a parameter drops what the record derived from the old one.
  void set(int index, double value)
  {
    HMOP_unload_geom(m_op);
    ASSERT_TRUE(m_op->set_double_length(index, value) || m_op->set_double_value(index, value))
        << index;
  }
  void setInt(int index, int value)
  {
    HMOP_unload_geom(m_op);
    ASSERT_TRUE(m_op->set_int_value(index, value)) << index;
  }
  static void expectPoint(const Point3& p, double x, double y, double z, const char* what)
  {
    EXPECT_NEAR(p.X(), x, kTol) << what;
    EXPECT_NEAR(p.Y(), y, kTol) << what;
    EXPECT_NEAR(p.Z(), z, kTol) << what;
  }

  SETUP*         m_setup   = nullptr;
  tag_t          m_body    = NULL_TAG;
  FBM_geom*      m_group   = nullptr;
  NCFEAT_mfgftr* m_blind   = nullptr;
  NCFEAT_mfgftr* m_through = nullptr;
  HMOP*          m_op      = nullptr;
  CUTTER*        m_drill   = nullptr;
};

// The three axis modes, and the cache of the last axis: it answers for the feature with whether
// the axis was found, and only while the mode and the vector are those it was found with. (A
// cache that answered true would have drilled a hole whose axis was not found along Z.)
TEST_F(HoleMaking, HoleAxisByModeAndTheCachedFlag)
{
  const tag_t down = DIRR_create_doubles(m_part, 0, Point3(kBlind, 0, kTop), Vector3(0, 0, 2));
  const struct
  {
    const char* name;
    int         mode;
    Vector3     vector;
    bool        mapped;
    bool        found;
    Vector3     axis;
  } cases[] = {
      {"1: the vector, made unit", 1, Vector3(0, 3, 0), false, true, Vector3(0, 1, 0)},
      {"1: a zero vector is no axis", 1, Vector3(0, 0, 0), false, false, Vector3(0, 0, 1)},
      {"2: the map first", 2, Vector3(1, 0, 0), true, true, Vector3(0, 0, 1)},
      {"2: without map the vector", 2, Vector3(1, 0, 0), false, true, Vector3(1, 0, 0)},
      {"0: the map", 0, Vector3(1, 0, 0), true, true, Vector3(0, 0, 1)},
      {"another mode: none", 7, Vector3(1, 0, 0), false, false, Vector3(0, 0, 1)},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    HMOP_unload_geom(m_op);
    m_blind->remove_map_by_param(m_op);
    if (c.mapped)
      m_blind->set_map_tags(m_op, kHmopMapHoleAxis, &down, 1);
    m_op->set_int_value(5217, c.mode);
    m_op->set_3d_value(5206, c.vector.Data());
    for (const char* call : {"first call", "second call, from the cache"})
    {
      Vector3 axis;
      EXPECT_EQ(HMOP_ask_hole_axis(m_op, m_blind, &axis), c.found) << call;
      EXPECT_NEAR((axis - c.axis).Length(), 0.0, 1e-12) << call;
    }
  }
  // A new vector is asked again, without unloading: the cache was found with the old one.
  m_blind->remove_map_by_param(m_op);
  m_op->set_int_value(5217, 1);
  m_op->set_3d_value(5206, Vector3(0, 0, 0).Data());
  Vector3 axis;
  EXPECT_FALSE(HMOP_ask_hole_axis(m_op, m_blind, &axis));
  m_op->set_3d_value(5206, Vector3(0, 0, 5).Data());
  EXPECT_TRUE(HMOP_ask_hole_axis(m_op, m_blind, &axis));
  EXPECT_NEAR(axis.Z(), 1.0, 1e-12);
}

// Mode 0 without a map: the operation cannot map the feature, and the library's error is raised.
TEST_F(HoleMaking, UnmappedAxisInMappedModeRaises3225004)
{
  setInt(5217, 0);
  Vector3 axis;
  try
  {
    HMOP_ask_hole_axis(m_op, m_blind, &axis);
    FAIL() << "no error raised";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), 3225004);
    EXPECT_EQ(e.message(), "Hole Axis can not be mapped.");
  }
  EXPECT_STREQ(ERROR_decode(3225004), "Hole Axis mapping fail");
  EXPECT_STREQ(ERROR_decode(3225008), "Hole Depth not defined");
}

// The top is the highest level of the hole's faces on its axis; a top limit below it is ignored,
// one above it taken; clearance and retract stand above the top by their distances.
TEST_F(HoleMaking, TopClearanceAndRetract)
{
  Point3 top, clearance, retract, change;
  ASSERT_TRUE(HMOP_ask_hole_top(m_op, m_through, &top));
  expectPoint(top, kThrough, 0, kTop, "top");
  set(5202, 5.0);
  set(5204, 7.0);
  set(5213, 2.0);
  ASSERT_TRUE(HMOP_ask_clr_pos(m_op, m_through, &clearance));
  expectPoint(clearance, kThrough, 0, kTop + 5.0, "clearance");
  ASSERT_TRUE(HMOP_ask_ret_pos(m_op, m_through, &retract));
  expectPoint(retract, kThrough, 0, kTop + 7.0, "retract");
  ASSERT_TRUE(HMOP_ask_ret_pos_on_tool_axis_change(m_op, m_through, &change));
  expectPoint(change, kThrough, 0, kTop + 9.0, "retract on a tool-axis change");
  setInt(5223, 1);
  set(5224, 11.0);
  ASSERT_TRUE(HMOP_ask_clr_pos(m_op, m_through, &clearance));
  expectPoint(clearance, kThrough, 0, kTop + 11.0, "the alternative clearance");

  for (const auto& [z, expected] : {std::pair{30.0, kTop}, std::pair{45.0, 45.0}})
  {
    const double origin[3] = {0, 0, z}, normal[3] = {0, 0, 1};
    m_op->set_eid_value(856, CAM_create_plane(origin, normal)->Tag());
    HMOP_unload_geom(m_op);
    ASSERT_TRUE(HMOP_ask_hole_top(m_op, m_blind, &top));
    expectPoint(top, kBlind, 0, expected, "top limit");
  }
}

// The cut depth point: a through hole goes to its bottom, 851 below and the drill's shoulder with
// 5216 = 1 (40 + 3.004 below the top); the blind hole stops where the drill's point meets its
// floor, 852 moving it; by distance it is 5211 below the top.
TEST_F(HoleMaking, CutDepthPoints)
{
  const struct
  {
    const char*                         name;
    bool                                blind;
    std::vector<std::pair<int, double>> values;
    double                              z;
  } cases[] = {
      {"through: the bottom", false, {}, 0.0},
      {"through: 851 below", false, {{851, 1.5}}, -1.5},
      {"through: to the shoulder", false, {{5216, 1}, {851, 1.5}}, -1.5 - kShoulder},
      {"blind: the point on the floor", true, {}, kTop - 20.0 - kShoulder},
      {"blind: 852 below the floor when negative", true, {{852, -1.0}}, kTop - 21.0 - kShoulder},
      {"by distance", true, {{5219, 1}, {5218, 1}, {5211, 12.0}}, kTop - 12.0},
      {"by distance to the shoulder",
       true,
       {{5219, 1}, {5218, 1}, {5211, 12.0}, {5216, 1}},
       kTop - 12.0 - kShoulder},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    for (const int index : {851, 852, 5211})
      set(index, 0.0);
    for (const int index : {5216, 5218, 5219})
      setInt(index, 0);
    for (const auto& [index, value] : c.values)
      if (index >= 5216)
        setInt(index, static_cast<int>(value));
      else
        set(index, value);
    NCFEAT_mfgftr* feature = c.blind ? m_blind : m_through;
    Point3         point;
    ASSERT_TRUE(HMOP_ask_cut_depth_point(m_op, feature, &point));
    EXPECT_NEAR(point.X(), c.blind ? kBlind : kThrough, kTol);
    EXPECT_NEAR(point.Y(), 0.0, kTol);
    EXPECT_NEAR(point.Z(), c.z, kContact);
  }
}

// The top of the prior workpiece: a blank 5 mm over the block puts it 5 above the hole's top,
// found to the search step; without blank there is none and the clearance stands on the hole.
TEST_F(HoleMaking, InProcessWorkpieceTop)
{
  setInt(351, 1);
  set(5202, 3.0);
  Point3 top, clearance;
  EXPECT_FALSE(HMOP_ask_ipw_top(m_op, m_through, nullptr, &top)) << "no workpiece, no material";
  ASSERT_TRUE(HMOP_ask_clr_pos(m_op, m_through, &clearance));
  expectPoint(clearance, kThrough, 0, kTop + 3.0, "clearance without workpiece");

  const tag_t blank = block(0, 0, 0, 100, 100, 45);
  Kernel::SetBodyPart(blank, m_part);
  m_op->set_tag_vla(3001, {blank});
  HMOP_unload_geom(m_op);
  const double step = HMOP_ask_ipw_step(m_op);
  ASSERT_TRUE(HMOP_ask_ipw_top(m_op, m_through, nullptr, &top));
  EXPECT_NEAR(top.Z(), 45.0, step);
  ASSERT_TRUE(HMOP_ask_clr_pos(m_op, m_through, &clearance));
  EXPECT_NEAR(clearance.Z(), top.Z() + 3.0, 1e-9);

  // With the workpiece used but its top not output, the depth starts at the hole's top.
  Point3 depth;
  set(5211, 10.0);
  setInt(5219, 1);
  setInt(5218, 1);
  ASSERT_TRUE(HMOP_ask_cut_depth_point(m_op, m_blind, &depth));
  EXPECT_NEAR(depth.Z(), kTop - 10.0, kTol);
  setInt(5222, 1);
  ASSERT_TRUE(HMOP_ask_cut_depth_point(m_op, m_blind, &depth));
  EXPECT_NEAR(depth.Z(), 45.0 - 10.0, step + kTol);
}

TEST_F(HoleMaking, DeltaAndStepOfTheTolerances)
{
  const struct
  {
    double pair[2], delta, step;
  } cases[] = {{{0.0, 0.0}, 0.001, 0.0001}, {{0.02, 0.04}, 0.03, 0.003}};
  for (const auto& c : cases)
  {
    m_op->set_2d_value(109, c.pair);
    EXPECT_NEAR(HMOP_ask_delta(m_op), c.delta, 1e-15);
    EXPECT_NEAR(HMOP_ask_ipw_step(m_op), c.step, 1e-15);
  }
}

// The host's generation: per feature in the group's order a rapid to the clearance point, a feed
// to the cut depth point, a rapid to the retract point.
TEST_F(HoleMaking, PathPerFeatureFromTheServices)
{
  // A feature without faces or origin has no top: it is left out of the path.
  NCFEAT_mfgftr* bare = NCFEAT_mfgftrFactory::object(m_part, UString("STEP1HOLE"), {}, m_body, 1);
  ASSERT_TRUE(m_group->InsertFeature(Cam::Schema::GetInterface<Cam::IFeature>(bare)));
  Point3 top;
  EXPECT_FALSE(HMOP_ask_hole_top(m_op, bare, &top));
  set(5202, 5.0);
  set(5204, 5.0);
  ASSERT_TRUE(OPR_generate_tool_path(m_op));
  std::vector<PATH_motion_record_s> feeds;
  std::vector<int>                  types;
  for (PATH_event* event : OPR_ask_tool_path(m_op)->ask_events())
    if (auto* motion = dynamic_cast<PATH_motion*>(event))
    {
      types.push_back(motion->ask_motion_type());
      if (motion->ask_motion_type() == 2)
        feeds.push_back(motion->ask_record());
    }
  EXPECT_EQ(types, (std::vector<int>{1, 2, 1, 1, 2, 1}));
  ASSERT_EQ(feeds.size(), 2u);
  EXPECT_NEAR(feeds[0].end[0], kBlind, kTol);
  EXPECT_NEAR(feeds[0].end[2], kTop - 20.0 - kShoulder, kContact);
  EXPECT_NEAR(feeds[1].end[0], kThrough, kTol);
  EXPECT_NEAR(feeds[1].end[2], 0.0, kTol);
  EXPECT_EQ(HMOP_ask_geom(m_op), nullptr) << "the generation releases what it cached";
}

// The tool checks: nothing asked is valid; the flutes must exceed the depth (the through hole
// needs 40 and the shoulder); the holder stops above a boss beside the hole.
TEST_F(HoleMaking, ToolValidity)
{
  EXPECT_TRUE(HMOP_is_tool_valid(m_op, nullptr, false, false, false)) << "no check, no geometry";
  EXPECT_NEAR(HMOP_ask_maximum_hole_depth(m_op), 40.0, kTol);
  // The through hole alone: its depth is its height (the tool passes its wall).
  ASSERT_TRUE(m_group->RemoveFeature(Cam::Schema::GetInterface<Cam::IFeature>(m_blind)));
  setInt(5216, 1);
  const double needed = 40.0 + kShoulder;
  const struct
  {
    const char* name;
    double      flutes;
    bool        valid;
  } cases[] = {{"flutes longer than the depth", needed + 0.5, true},
               {"flutes as long as the depth", needed, false},
               {"flutes shorter", needed - 1.0, false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    m_drill->set_double_value(1002, c.flutes);
    EXPECT_EQ(HMOP_is_tool_valid(m_op, m_drill, true, false, false), c.valid);
  }
  m_drill->set_double_value(1002, 50.0);
  EXPECT_TRUE(HMOP_is_tool_valid(m_op, m_drill, false, true, false)) << "reaches without holder";
  m_drill->set_double_value(CamHost::kParamHolderDiameter, 30.0);
  m_drill->set_double_value(CamHost::kParamHolderLength, 40.0);
  m_drill->set_double_value(CamHost::kParamHolderOffset, 30.0);
  EXPECT_FALSE(HMOP_is_tool_valid(m_op, m_drill, false, true, false))
      << "the holder 30 above the tip cannot follow it 43 deep";
}

TEST_F(HoleMaking, OversizeResize)
{
  CUTTER* step = drill("STEP", 12.0, 35.0, 12);
  step->set_double_value(1176, 8.0);
  ASSERT_TRUE(m_op->set_cutter(step));
  EXPECT_EQ(HMOP_ask_resize_of_oversize_tool(m_op), 0.0) << "no oversize tool";
  m_op->set_logical_value(1822, true);
  EXPECT_EQ(HMOP_ask_resize_of_oversize_tool(m_op), 0.0) << "no 1823";
  m_op->set_double_value(1823, 10.0);
  EXPECT_NEAR(HMOP_ask_resize_of_oversize_tool(m_op), -0.8, 1e-12) << "subtype 12: of 1176";
  ASSERT_TRUE(m_op->set_cutter(m_drill));
  EXPECT_NEAR(HMOP_ask_resize_of_oversize_tool(m_op), -1.0, 1e-12) << "others: of 1000";
}

// The holder test: off unless 5550; a holder beside a boss 30 high collides on the way down, one
// clear of it does not; without tool the host's internal error.
TEST_F(HoleMaking, HolderCollision)
{
  EXPECT_FALSE(HMOP_is_holder_collide_with_geometry(m_op, m_through)) << "5550 off";
  m_op->set_logical_value(5550, true);
  const tag_t boss = cylinder(kThrough + 15.0, kTop, 6.0, 30.0);
  Kernel::SetBodyPart(boss, m_part);
  m_op->set_tag_vla(3000, {m_body, boss});
  m_drill->set_double_value(CamHost::kParamHolderLength, 40.0);
  m_drill->set_double_value(CamHost::kParamHolderOffset, 45.0);
  const struct
  {
    const char* name;
    double      holder;
    bool        collides;
  } cases[] = {{"holder over the boss", 30.0, true}, {"holder clear of it", 12.0, false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    HMOP_unload_geom(m_op);
    m_drill->set_double_value(CamHost::kParamHolderDiameter, c.holder);
    EXPECT_EQ(HMOP_is_holder_collide_with_geometry(m_op, m_through), c.collides);
  }
  ASSERT_TRUE(m_op->set_cutter(nullptr));
  HMOP_unload_geom(m_op);
  try
  {
    HMOP_is_holder_collide_with_geometry(m_op, m_through);
    FAIL() << "no error raised";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_NE(e.message().find("Fail to get the tool -- NULL cutter "), std::string::npos);
  }
}
} // namespace
