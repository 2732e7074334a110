// The host's kernel extensions on real fixtures: topology as the host sees it, face data, loops,
// convexity, ray picks and extreme points.
#include "KernelTestUtil.h"
#include "support/FeatureBodies.h"
#include "support/KernelFixtures.h"

#include "kernel/qb.h"
#include "kernel/vk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Vorn::Test;

namespace
{
std::vector<std::vector<tag_t>> Loops(int (*ask)(tag_t, tag_t), tag_t face)
{
  tag_t list = 0;
  EXPECT_EQ(QE_crlist(QB_CLASS_list, &list), 0);
  EXPECT_EQ(ask(face, list), 0);
  int n = 0;
  QE_lenlst(list, &n);
  std::vector<std::vector<tag_t>> loops;
  for (int i = 0; i < n; ++i)
  {
    tag_t sub = 0;
    QE_gtinli(list, i, &sub);
    int m = 0;
    QE_lenlst(sub, &m);
    loops.emplace_back();
    for (int j = 0; j < m; ++j)
    {
      tag_t e = 0;
      QE_gtinli(sub, j, &e);
      loops.back().push_back(e);
    }
  }
  EXPECT_EQ(QE_delent(list), 0);
  return loops;
}

int PeripheryCount(tag_t face)
{
  tag_t list = 0;
  EXPECT_EQ(QE_crlist(QB_CLASS_list, &list), 0);
  EXPECT_EQ(VK_face_ask_periph_edges(face, list), 0);
  int n = 0;
  QE_lenlst(list, &n);
  QE_delent(list);
  return n;
}

tag_t TopFace(tag_t body, double z)
{
  for (tag_t f : Faces(body))
  {
    double   n[3];
    QB_BOX_t box{};
    QB_TOPOL_find_box(f, &box);
    if (VK_get_planar_face_normal(f, n) == 1 && n[2] > 0.5 && std::abs(box.coord[5] - z) < 1e-9)
      return f;
  }
  return 0;
}
} // namespace

TEST(HostKernel, ThroughHoleCylinderShowsTwoCircularEdgesAndNoSeam)
{
  const Fixture            hole = MakeBlockWithThroughHole(kMillimetre.partToKernel);
  const std::vector<tag_t> cyls = FacesOfClass(hole.body, QB_CLASS_cyl);
  ASSERT_EQ(cyls.size(), 1u);
  const tag_t        cyl = cyls[0];
  std::vector<tag_t> edges;
  ASSERT_EQ(VK_face_ask_edges_sm(cyl, edges), 0);
  ASSERT_EQ(edges.size(), 2u);
  for (tag_t e : edges)
  {
    EXPECT_EQ(VK_edge_ask_type(e), QB_CLASS_circle);
    double r = 0;
    ASSERT_EQ(VK_curve_ask_radius(e, &r), 0);
    EXPECT_NEAR(r, 0.005, 1e-12);
    QB_VERTEX_t v[2] = {1, 1};
    ASSERT_EQ(QB_EDGE_ask_vertices(e, v), 0);
    EXPECT_EQ(v[0], QB_ENTITY_null); // no ring vertex on a closed circle
    EXPECT_EQ(VK_edge_ask_body_sm(e), hole.body);
    EXPECT_EQ(vkcnvx(e), VK_convexity_convex); // the rims of a hole are convex edges
  }
  // The block has 12 straight edges and the two circles; 8 vertices.
  EXPECT_EQ(Edges(hole.body).size(), 14u);
  int          n  = 0;
  QB_VERTEX_t* vs = nullptr;
  ASSERT_EQ(QB_BODY_ask_vertices(hole.body, &n, &vs), 0);
  QB_MEMORY_free(vs);
  EXPECT_EQ(n, 8);

  // The cylinder wraps round: two other loops, no periphery; the top face has its periphery and
  // the hole's circle as a hole loop.
  EXPECT_EQ(PeripheryCount(cyl), 0);
  EXPECT_EQ(Loops(VK_face_ask_other_loops, cyl).size(), 2u);
  EXPECT_TRUE(Loops(VK_face_ask_hole_loops, cyl).empty());
  const tag_t top = TopFace(hole.body, 0.04);
  ASSERT_NE(top, 0u);
  EXPECT_EQ(PeripheryCount(top), 4);
  const auto holes = Loops(VK_face_ask_hole_loops, top);
  ASSERT_EQ(holes.size(), 1u);
  ASSERT_EQ(holes[0].size(), 1u);
  EXPECT_NE(std::find(edges.begin(), edges.end(), holes[0][0]), edges.end());

  // A concave cylinder: its normal points against the surface's.
  int    type = 0, normDir = 0;
  double point[3], dir[3], box[6], radius = 0, radData = 0;
  ASSERT_EQ(VK_face_ask_data(cyl, &type, point, dir, box, &radius, &radData, &normDir), 0);
  EXPECT_EQ(type, 4002);
  EXPECT_NEAR(radius, 0.005, 1e-12);
  EXPECT_NEAR(std::abs(dir[2]), 1.0, 1e-12);
  EXPECT_EQ(normDir, -1);
  EXPECT_NEAR(box[5] - box[2], 0.04, 1e-9);
  EXPECT_EQ(VK_face_ask_type(hole.body), VK_face_type_none);
  std::vector<tag_t> around;
  ASSERT_EQ(VK_face_ask_adjacent_faces(cyl, around), 0);
  EXPECT_EQ(around.size(), 2u);
}

TEST(HostKernel, RayThroughTheHoleAxisMeetsWallsAndSidesAtSignedDistances)
{
  const Fixture  hole      = MakeBlockWithThroughHole(kMillimetre.partToKernel);
  const double   origin[3] = {0, 0, 0.02}, dir[3] = {1, 0, 0};
  VK_BODY_picked picked;
  ASSERT_EQ(VK_BODY_pick_topols({hole.body}, origin, dir, VK_BODY_pick_options(), picked), 0);
  ASSERT_EQ(picked.GetFaces().size(), 4u);
  ASSERT_EQ(picked.GetDistances().size(), 4u);
  const double expected[4] = {-0.05, -0.005, 0.005, 0.05};
  const int    classes[4]  = {QB_CLASS_plane, QB_CLASS_cyl, QB_CLASS_cyl, QB_CLASS_plane};
  for (int i = 0; i < 4; ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_NEAR(picked.GetDistances()[static_cast<std::size_t>(i)], expected[i], 1e-9);
    EXPECT_EQ(SurfClass(picked.GetFaces()[static_cast<std::size_t>(i)]), classes[i]);
  }
  // Straight down the axis the ray meets nothing.
  const double above[3] = {0, 0, 0.1}, down[3] = {0, 0, -1};
  ASSERT_EQ(VK_BODY_pick_topols({hole.body}, above, down, VK_BODY_pick_options(), picked), 0);
  EXPECT_TRUE(picked.GetFaces().empty());
}

// A plate of 25 through holes: its top and bottom faces have more inner loops than a ray tests
// one by one. A ray down a hole meets nothing, a ray on the web between holes meets top and
// bottom, and a ray a hair outside a hole's rim still meets both while one a hair inside does not.
TEST(HostKernel, RaysDownAPerforatedPlateMeetOnlyTheMaterial)
{
  FeatureBodyBuilder     builder(0.001);
  std::vector<RoundSpec> holes;
  builder.Block(50, 50, 40);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
    {
      RoundSpec s;
      s.at    = {-20.0 + 10 * i, -20.0 + 10 * j, 40};
      s.steps = {{4, 40}};
      holes.push_back(s);
    }
  builder.CutAll(holes);
  const tag_t  body    = builder.Body();
  const double down[3] = {0, 0, -1};
  struct Case
  {
    double x, y; // millimetres, on the plate
    int    faces;
  };
  const Case cases[] = {
      {-20, -20, 0},             // a hole's axis
      {10, 0, 0},                // another hole's axis
      {-15, -20, 2},             // the web between two holes
      {25 - 1e-3, 25 - 1e-3, 2}, // a corner of the plate
      {12 + 1e-4, 0, 2},         // just outside a hole's rim
      {12 - 1e-4, 0, 0},         // just inside it
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    const double   origin[3] = {c.x * 0.001, c.y * 0.001, 0.05};
    VK_BODY_picked picked;
    ASSERT_EQ(VK_BODY_pick_topols({body}, origin, down, VK_BODY_pick_options(), picked), 0);
    ASSERT_EQ(static_cast<int>(picked.GetFaces().size()), c.faces);
    if (c.faces == 2)
    {
      EXPECT_NEAR(picked.GetDistances()[0], 0.01, 1e-9);
      EXPECT_NEAR(picked.GetDistances()[1], 0.05, 1e-9);
      EXPECT_EQ(SurfClass(picked.GetFaces()[0]), QB_CLASS_plane);
    }
  }
}

TEST(HostKernel, ExtremePointsSettleTiesAlongTheFrame)
{
  const Fixture hole = MakeBlockWithThroughHole(kMillimetre.partToKernel);
  struct Case
  {
    const char* name;
    double      dirs[9];
    double      expected[3];
  };
  // The block's top is a tie along z: settled along x, then y. Against z with x reversed and y
  // as the frame of -z gives: X = (1, 0, 0), Y = (0, -1, 0).
  const Case cases[] = {
      {"TopThenXThenY", {0, 0, 1, 1, 0, 0, 0, 1, 0}, {0.05, 0.04, 0.04}},
      {"TopThenMinusXThenMinusY", {0, 0, 1, -1, 0, 0, 0, -1, 0}, {-0.05, -0.04, 0.04}},
      {"BottomFrameOfMinusZ", {0, 0, -1, 1, 0, 0, 0, -1, 0}, {0.05, -0.04, 0.0}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    double p[3];
    ASSERT_EQ(VK_ask_extreme_point(hole.body, c.dirs, p), 0);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(p[i], c.expected[i], 1e-12);
  }
  // The hole face: its lowest circle, then furthest along x.
  const tag_t  cyl     = FacesOfClass(hole.body, QB_CLASS_cyl)[0];
  const double down[9] = {0, 0, -1, 1, 0, 0, 0, -1, 0};
  double       p[3];
  ASSERT_EQ(VK_ask_extreme_point(cyl, down, p), 0);
  EXPECT_NEAR(p[0], 0.005, 1e-12);
  EXPECT_NEAR(p[1], 0.0, 1e-12);
  EXPECT_NEAR(p[2], 0.0, 1e-12);
  const double zero[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  EXPECT_EQ(VK_ask_extreme_point(cyl, zero, p), QB_ERROR_bad_vector);
}

TEST(HostKernel, ExtremePointOfASphereLiesInsideItsFace)
{
  // A ball: a half disc (arc and its diameter on the z axis) spun a full turn about z.
  const double   r = 0.01;
  QB_CIRCLE_sf_t arcSf{{{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}, r};
  QB_LINE_sf_t   lineSf{{{{0, 0, -r}}, {{0, 0, 1}}}};
  QB_CURVE_t     curves[2];
  ASSERT_EQ(QB_CIRCLE_create(&arcSf, &curves[0]), 0);
  ASSERT_EQ(QB_LINE_create(&lineSf, &curves[1]), 0);
  const QB_INTERVAL_t bounds[2] = {{{-M_PI / 2, M_PI / 2}}, {{0.0, 2 * r}}};
  tag_t               wire = 0, ball = 0;
  ASSERT_EQ(QB_CURVE_make_wire_body_2(2, curves, bounds, 1e-8, &wire), 0);
  ASSERT_EQ(QB_BODY_make_sheet_from_wire(wire, &ball), 0);
  const QB_AXIS1_sf_t axis{{{0, 0, 0}}, {{0, 0, 1}}};
  ASSERT_EQ(QB_BODY_spin(ball, &axis, 2 * M_PI), 0);
  EXPECT_NEAR(Amount(ball), 4.0 / 3.0 * M_PI * r * r * r, 1e-12 * r * r * r);
  const double k       = 1.0 / std::sqrt(3.0);
  double       dirs[9] = {k, k, k, 0, 0, 0, 0, 0, 0};
  double       frame[9];
  frame[0] = 1.0 / std::sqrt(2.0);
  frame[1] = -frame[0];
  frame[2] = 0.0;
  for (int i = 0; i < 3; ++i)
  {
    dirs[3 + i] = frame[i];
    dirs[6 + i] = i == 2 ? 1.0 : 0.0;
  }
  double p[3];
  ASSERT_EQ(VK_ask_extreme_point(ball, dirs, p), 0);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(p[i], r * k, 1e-12);
}

TEST(HostKernel, BossEdgesAndSolidEntities)
{
  const Fixture boss    = MakeBossOnPlate(kMillimetre.partToKernel);
  const tag_t   cyl     = FacesOfClass(boss.body, QB_CLASS_cyl)[0];
  int           normDir = 0;
  ASSERT_EQ(VK_face_ask_data(cyl, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &normDir),
            0);
  EXPECT_EQ(normDir, 1);
  std::vector<tag_t> edges;
  ASSERT_EQ(VK_face_ask_edges_sm(cyl, edges), 0);
  ASSERT_EQ(edges.size(), 2u);
  int convex = 0, concave = 0;
  for (tag_t e : edges)
  {
    convex += vkcnvx(e) == VK_convexity_convex;
    concave += vkcnvx(e) == VK_convexity_concave;
  }
  EXPECT_EQ(convex, 1);  // the boss's top rim
  EXPECT_EQ(concave, 1); // where the boss meets the plate

  int type = 0, subtype = 0;
  ASSERT_TRUE(ES_solid_ask_type_and_subtype(cyl, &type, &subtype));
  EXPECT_EQ(type, 70);
  EXPECT_EQ(subtype, 2);
  EXPECT_EQ(ES_solid_ask_body(cyl), boss.body);
  EXPECT_EQ(ES_solid_ask_brevik_tag(cyl), cyl);
  EXPECT_EQ(VK_ask_ptag_of_kt_eid(cyl), cyl);
  EXPECT_EQ(VK_face_ask_body_sm(cyl), boss.body);
  EXPECT_EQ(ES_solid_ask_body(12345), NULL_TAG);
  QB_SURF_t   surf = 0;
  QB_CYL_sf_t sf{};
  ASSERT_EQ(QB_FACE_ask_surf(cyl, &surf), 0);
  ASSERT_EQ(QB_CYL_ask(surf, &sf), 0);
  EXPECT_NEAR(sf.radius, 0.01, 1e-12);
  QB_PLANE_sf_t plane{};
  EXPECT_EQ(QB_PLANE_ask(surf, &plane), QB_ERROR_wrong_class);
}
