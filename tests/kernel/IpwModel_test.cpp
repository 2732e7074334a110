// The in-process workpiece model on kernel bodies (part units equal to kernel units here): a
// cutter of radius 1 and length 5 and its holder of radius 3 and length 5 above it, moved along
// their axis against a block 40 x 40 x 10 standing on z = 0.
#include "kernel/IpwModel.h"

#include "kernel/qb.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Runs a cutter and holder along straight lines near a block and compares the model's gouge,
// collision, ray and box answers with values that follow from the dimensions. The tool solids are
// built along x with the tip at x = 0, while the checks pass z as the tool axis. The Model helper
// loads the block and sets the tool before a check is made, and destroys the model at the end of
// the test.
tag_t alongX(double from, double radius, double length)
{
  const QB_AXIS2_sf_t basis{{{from, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
  tag_t               body = NULL_TAG;
  EXPECT_EQ(QB_BODY_create_solid_cyl(radius, length, &basis, &body), QB_ERROR_no_errors);
  return body;
}

// The basis point is the centre of the bottom face, so the block spans -20 to 20 in x and y and 0
// to height in z.
tag_t block(double height)
{
  const QB_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  tag_t               body = NULL_TAG;
  EXPECT_EQ(QB_BODY_create_solid_block(40, 40, height, &basis, &body), QB_ERROR_no_errors);
  return body;
}

struct Model
{
  IPW_MODEL_s* model = IPW_MODEL_create(1.0);
  Model(tag_t cutter, tag_t holder)
  {
    EXPECT_EQ(IPW_MODEL_load_geom(model, {block(10)}, {}), 0);
    IPW_MODEL_motion_s motion;
    motion.tool = {cutter, holder};
    EXPECT_EQ(IPW_MODEL_set_motion_info(model, motion), 0);
  }
  ~Model() { IPW_MODEL_destroy(model); }
};
} // namespace

TEST(IpwModel, StraightMotionsAlongTheToolAxis)
{
  const Model  m(alongX(0, 1, 5), alongX(5, 3, 5));
  const double up[3] = {0, 0, 1};
  // The points are positions of the tip, and the holder starts 5 above it. With the top at 10, a
  // tip at 7 cuts while the holder stays at 12; a tip at 3 brings the holder to 8, inside the
  // block. Contact alone, a tip at exactly 10, is no gouge.
  const struct
  {
    const char* name;
    double      from[3], to[3];
    bool        gouges, collides;
  } cases[] = {
      {"down to above the top", {0, 0, 30}, {0, 0, 12}, false, false},
      {"the cutter into the block, the holder above it", {0, 0, 30}, {0, 0, 7}, true, false},
      {"the holder down onto the top", {0, 0, 30}, {0, 0, 3}, true, true},
      {"beside the block", {25, 0, 30}, {25, 0, -20}, false, false},
      {"out of the block upwards, the holder from its top", {0, 0, 5}, {0, 0, 30}, true, false},
      {"just touching the top", {0, 0, 30}, {0, 0, 10}, false, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Starting from the opposite of the expected answer makes a call that never writes its result
    // fail.
    bool gouges = !c.gouges, collides = !c.collides;
    ASSERT_EQ(IPW_MODEL_gouge_check(m.model, c.from, c.to, up, &gouges), 0);
    EXPECT_EQ(gouges, c.gouges);
    ASSERT_EQ(IPW_MODEL_holder_collision(m.model, c.from, c.to, up, &collides), 0);
    EXPECT_EQ(collides, c.collides);
  }
  // This move goes 5 sideways as well as down, so it is not along z and must return the off-axis
  // code.
  const double from[3] = {0, 0, 30}, aside[3] = {5, 0, 20};
  bool         answer = false;
  EXPECT_EQ(IPW_MODEL_gouge_check(m.model, from, aside, up, &answer), kIpwModelMotionOffAxis);
}

// What a line found is dropped with the solids: a taller prior workpiece is met where the block
// was not.
TEST(IpwModel, NewSolidsAreCheckedAgain)
{
  const Model  m(alongX(0, 1, 5), NULL_TAG);
  const double up[3] = {0, 0, 1}, from[3] = {0, 0, 30}, to[3] = {0, 0, 12};
  bool         gouges = true;
  ASSERT_EQ(IPW_MODEL_gouge_check(m.model, from, to, up, &gouges), 0);
  EXPECT_FALSE(gouges);
  // The same motion is asked again: its tip stops at 12, which is 2 above the block but 3 below
  // the new top at 15. An answer kept from the first check would still say no gouge.
  ASSERT_EQ(IPW_MODEL_load_prior_ipw(m.model, {block(15)}), 0);
  ASSERT_EQ(IPW_MODEL_gouge_check(m.model, from, to, up, &gouges), 0);
  EXPECT_TRUE(gouges);

  bool         hit      = false;
  double       point[3] = {};
  const double down[3]  = {0, 0, -1};
  ASSERT_EQ(IPW_MODEL_ray_fire(m.model, from, down, &hit, point), 0);
  EXPECT_TRUE(hit);
  EXPECT_NEAR(point[2], 15.0, 1e-7);
  double box[6];
  ASSERT_EQ(IPW_MODEL_ask_maxmin(m.model, box), 0);
  EXPECT_NEAR(box[5], 15.0, 1e-3);
  EXPECT_NEAR(box[0], -20.0, 1e-3);
  IPW_MODEL_unload(m.model, 0);
  EXPECT_EQ(IPW_MODEL_ask_maxmin(m.model, box), kIpwModelEmpty);
}
