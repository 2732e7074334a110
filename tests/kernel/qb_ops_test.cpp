// Kernel operations of the cut-volume calculators: booleans with their reports, manifold pieces,
// clash, in-place face changes, sections, rays, wires and tool solids.
#include "KernelTestUtil.h"

#include "kernel/qb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace Vorn::Test;

namespace
{
struct Outcome
{
  QB_ERROR_code_t    code   = 0;
  int                status = 0;
  std::vector<tag_t> bodies;
  std::vector<int>   reports;
};

Outcome RunBoolean(tag_t target, std::vector<tag_t> tools, QB_BODY_boolean_o_t options)
{
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  Outcome        out;
  out.code   = QB_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options,
                                 &tracking, &results);
  out.status = results.result;
  out.bodies.assign(results.bodies, results.bodies + results.n_bodies);
  for (int i = 0; i < results.n_reports; ++i)
    out.reports.push_back(results.reports[i].type);
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&results);
  return out;
}

QB_BODY_boolean_o_t Unite()
{
  QB_BODY_boolean_o_t o;
  o.function = QB_boolean_unite;
  return o;
}

int BodyType(tag_t body)
{
  int type = 0;
  EXPECT_EQ(QB_BODY_ask_type(body, &type), 0);
  return type;
}

QB_ERROR_code_t LastCode()
{
  QB_ERROR_sf_t error{};
  QB_ERROR_ask_last(&error);
  return error.code;
}
} // namespace

TEST(Boolean, NonManifoldUniteIsRefusedThenKeptAsAGeneralBodyAndSplitIntoSolids)
{
  // Two cubes that share only an edge.
  const tag_t a     = Block(0.01, 0.01, 0.01);
  const tag_t b     = Block(0.01, 0.01, 0.01, Basis(0.01, 0.01, 0));
  const auto  faces = Faces(a);

  const Outcome refused = RunBoolean(a, {b}, Unite());
  EXPECT_EQ(refused.code, 0);
  EXPECT_EQ(refused.status, QB_boolean_result_failed);
  EXPECT_EQ(refused.reports, std::vector<int>{QB_boolean_report_non_manifold});
  EXPECT_TRUE(refused.bodies.empty());
  EXPECT_TRUE(Alive(b));
  EXPECT_EQ(Faces(a), faces);

  QB_BODY_boolean_o_t keep = Unite();
  keep.non_manifold        = QB_boolean_non_manifold_keep_c;
  const Outcome kept       = RunBoolean(a, {b}, keep);
  ASSERT_EQ(kept.status, QB_boolean_result_success);
  ASSERT_EQ(kept.bodies, std::vector<tag_t>{a});
  EXPECT_EQ(BodyType(a), QB_BODY_type_general);
  EXPECT_FALSE(Alive(b));

  int        n      = 0;
  QB_BODY_t* pieces = nullptr;
  ASSERT_EQ(QB_BODY_make_manifold_bodies(a, nullptr, &n, &pieces), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(pieces[0], a);
  for (int i = 0; i < n; ++i)
  {
    EXPECT_EQ(BodyType(pieces[i]), QB_BODY_type_solid);
    EXPECT_NEAR(Amount(pieces[i]), 1e-6, 1e-15);
  }
  // The first cube's faces kept their tags; the two bodies share no entity.
  const auto after = Faces(a);
  EXPECT_EQ(std::set<tag_t>(faces.begin(), faces.end()),
            std::set<tag_t>(after.begin(), after.end()));
  for (tag_t e : Edges(pieces[1]))
    for (tag_t mine : Edges(a))
      EXPECT_NE(e, mine);
  QB_MEMORY_free(pieces);
}

TEST(Boolean, TestSwitchAnswersTheGivenStatusAndReportsAndChangesNothing)
{
  const tag_t block    = Block(0.02, 0.02, 0.02);
  const tag_t tool     = Cylinder(0.002, 0.03, Basis(0, 0, -0.005));
  const int   report[] = {QB_boolean_report_faulty_input};
  QB_TEST_force_boolean_outcome(1, QB_boolean_result_failed, 1, report);
  const Outcome forced = RunBoolean(block, {tool}, QB_BODY_boolean_o_t{});
  EXPECT_EQ(forced.code, 0);
  EXPECT_EQ(forced.status, QB_boolean_result_failed);
  EXPECT_EQ(forced.reports, std::vector<int>{QB_boolean_report_faulty_input});
  EXPECT_NEAR(Amount(block), 8e-6, 1e-15);
  EXPECT_TRUE(Alive(tool));

  // Only the next call: the retry does the work.
  const Outcome retry = RunBoolean(block, {tool}, QB_BODY_boolean_o_t{});
  EXPECT_EQ(retry.status, QB_boolean_result_success);
  EXPECT_TRUE(retry.reports.empty());
  EXPECT_NEAR(Amount(block), 8e-6 - M_PI * 4e-6 * 0.02, 1e-12);
}

TEST(Boolean, UniteReverseAndRedundantTopology)
{
  // Two blocks side by side: one unite, then the split faces merge back into six.
  const tag_t    left  = Block(0.02, 0.01, 0.01, Basis(-0.01, 0, 0));
  const tag_t    right = Block(0.02, 0.01, 0.01, Basis(0.01, 0, 0));
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  ASSERT_EQ(QB_BODY_unite_bodies(left, 1, &right, nullptr, &tracking, &results), 0);
  EXPECT_EQ(results.result, QB_boolean_result_success);
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&results);
  EXPECT_EQ(Faces(left).size(), 10u);
  int nSmooth = 0; // between the split faces of one plane
  for (tag_t e : Edges(left))
  {
    logical smooth = false;
    ASSERT_EQ(QB_EDGE_is_smooth(e, 0.01, &smooth), 0);
    nSmooth += smooth ? 1 : 0;
  }
  EXPECT_EQ(nSmooth, 4);
  const tag_t first = Faces(left)[0];
  ASSERT_EQ(QB_TOPOL_delete_redundant_2(1, &left, nullptr, nullptr), 0);
  EXPECT_EQ(Faces(left).size(), 6u);
  EXPECT_EQ(Faces(left)[0], first);
  EXPECT_NEAR(Amount(left), 4e-6, 1e-15);

  const auto faces = Faces(left);
  ASSERT_EQ(QB_BODY_reverse_orientation(left), 0);
  EXPECT_EQ(Faces(left), faces);
  EXPECT_NEAR(Amount(left), -4e-6, 1e-15);
}

TEST(Boolean, RefusedOptionsGiveTheKernelCodeAndChangeNothing)
{
  const tag_t         block = Block(0.02, 0.02, 0.02);
  const tag_t         tool  = Block(0.01, 0.01, 0.04);
  QB_BODY_boolean_o_t bad;
  bad.non_manifold = 12345;
  EXPECT_EQ(RunBoolean(block, {tool}, bad).code, QB_ERROR_bad_argument);
  EXPECT_EQ(LastCode(), QB_ERROR_bad_argument);
  QB_BODY_boolean_o_t fuzzy;
  fuzzy.fuzzy.value[0] = -1.0;
  EXPECT_EQ(RunBoolean(block, {tool}, fuzzy).code, QB_ERROR_bad_argument);
  EXPECT_NEAR(Amount(block), 8e-6, 1e-15);
  EXPECT_TRUE(Alive(tool));
  EXPECT_EQ(QB_BODY_reverse_orientation(tool + 100000), QB_ERROR_bad_tag);
  EXPECT_EQ(QB_TOPOL_delete_redundant_2(0, nullptr, nullptr, nullptr), QB_ERROR_bad_argument);
}

namespace
{
std::vector<QB_TOPOL_clash_t> Clash(tag_t target, tag_t tool)
{
  int               n       = 0;
  QB_TOPOL_clash_t* clashes = nullptr;
  EXPECT_EQ(QB_TOPOL_clash(1, &target, 0, 1, &tool, 0, nullptr, &n, &clashes), 0);
  std::vector<QB_TOPOL_clash_t> out(clashes, clashes + n);
  QB_MEMORY_free(clashes);
  return out;
}

std::set<int> Types(const std::vector<QB_TOPOL_clash_t>& clashes)
{
  std::set<int> types;
  for (const auto& c : clashes)
    types.insert(c.type);
  return types;
}

QB_BOX_t BoxOf(tag_t topol)
{
  QB_BOX_t box{};
  EXPECT_EQ(QB_TOPOL_find_box(topol, &box), 0);
  return box;
}

// Block 100 x 100 x 50 mm (in metres) with a 20 x 20 x 10 pocket in the middle of its top.
tag_t PocketedBlock()
{
  const tag_t part   = Block(0.1, 0.1, 0.05);
  const tag_t pocket = Block(0.02, 0.02, 0.01, Basis(0, 0, 0.04));
  EXPECT_EQ(Boolean(part, {pocket}, QB_boolean_subtract), std::vector<tag_t>{part});
  return part;
}
} // namespace

TEST(Clash, PocketBoxAbutsFloorAndWallsAndMeetsTheTopAlongEdgesOnly)
{
  const tag_t                    part = PocketedBlock();
  const tag_t                    box  = Block(0.02, 0.02, 0.01, Basis(0, 0, 0.04));
  std::map<tag_t, std::set<int>> byToolFace;
  for (const auto& c : Clash(part, box))
    byToolFace[c.tool].insert(c.type);
  for (tag_t face : Faces(box))
  {
    const bool top = BoxOf(face).coord[2] > 0.0499;
    if (top)
      EXPECT_EQ(byToolFace[face], std::set<int>{QB_TOPOL_clash_abut_no_class});
    else // against its own floor or wall face to face, the edges it shares with the others
      EXPECT_EQ(byToolFace[face],
                (std::set<int>{QB_TOPOL_clash_abut_no_class, QB_TOPOL_clash_abut_b_out_a}));
  }
}

TEST(Clash, TypesOfBoxesByPlacement)
{
  struct Case
  {
    const char*   name;
    QB_AXIS2_sf_t place;
    double        size;
    std::set<int> types;
  };
  const Case cases[] = {
      {"touching along an edge", Basis(0.02, 0.02, 0), 0.02, {QB_TOPOL_clash_abut_no_class}},
      {"interfering", Basis(0.01, 0.01, 0.005), 0.02, {QB_TOPOL_clash_interfere}},
      {"inside", Basis(0, 0, 0.005), 0.01, {QB_TOPOL_clash_b_in_a}},
      {"apart", Basis(0.05, 0, 0), 0.02, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const tag_t target = Block(0.02, 0.02, 0.02);
    const tag_t tool   = Block(c.size, c.size, c.size, c.place);
    EXPECT_EQ(Types(Clash(target, tool)), c.types);
    if (c.types == std::set<int>{QB_TOPOL_clash_b_in_a})
    {
      EXPECT_EQ(Types(Clash(tool, target)), std::set<int>{QB_TOPOL_clash_a_in_b});
    }
  }
  // Moved by its transform the apart tool interferes; the bodies stay where they are.
  const tag_t       target = Block(0.02, 0.02, 0.02);
  const tag_t       tool   = Block(0.02, 0.02, 0.02, Basis(0.05, 0, 0.005));
  const QB_VECTOR_t back{{-0.04, 0, 0}};
  QB_TRANSF_t       move = 0;
  ASSERT_EQ(QB_TRANSF_create_translation(&back, &move), 0);
  int               n       = 0;
  QB_TOPOL_clash_t* clashes = nullptr;
  ASSERT_EQ(QB_TOPOL_clash(1, &target, 0, 1, &tool, move, nullptr, &n, &clashes), 0);
  EXPECT_TRUE(Types({clashes, clashes + n}).count(QB_TOPOL_clash_interfere));
  QB_MEMORY_free(clashes);
  EXPECT_NEAR(BoxOf(tool).coord[0], 0.04, 1e-12);
  EXPECT_EQ(QB_TOPOL_clash(1, &target, 0, 0, &tool, 0, nullptr, &n, &clashes),
            QB_ERROR_bad_argument);
}

TEST(Face, EdgeConvexityParametersAndEvaluation)
{
  // Outer block and pocket rim convex, pocket corners and floor edges concave.
  const tag_t        part = PocketedBlock();
  std::map<int, int> count;
  for (tag_t e : Edges(part))
  {
    int convexity = 0;
    ASSERT_EQ(QB_EDGE_ask_convexity(e, &convexity), 0);
    ++count[convexity];
  }
  EXPECT_EQ(count,
            (std::map<int, int>{{QB_EDGE_convexity_convex, 16}, {QB_EDGE_convexity_concave, 8}}));

  // The middle of a cylinder face: on the radius, the normal pointing out of it.
  const tag_t cyl  = Cylinder(0.005, 0.02);
  const tag_t side = FacesOfClass(cyl, QB_CLASS_cyl).at(0);
  QB_UVBOX_t  uv{};
  ASSERT_EQ(QB_FACE_find_uvbox(side, &uv), 0);
  EXPECT_NEAR(uv.param[2] - uv.param[0], 2 * M_PI, 1e-9);
  QB_SURF_t surf = 0;
  logical   same = false;
  ASSERT_EQ(QB_FACE_ask_oriented_surf(side, &surf, &same), 0);
  const QB_UV_t mid{{0.5 * (uv.param[0] + uv.param[2]), 0.5 * (uv.param[1] + uv.param[3])}};
  QB_VECTOR_t   p[2]{}, normal{};
  ASSERT_EQ(QB_SURF_eval_with_normal(surf, mid, 1, 0, false, p, &normal), 0);
  EXPECT_NEAR(std::hypot(p[0].coord[0], p[0].coord[1]), 0.005, 1e-12);
  EXPECT_NEAR(p[0].coord[2], 0.01, 1e-12);
  const double sign = same ? 1.0 : -1.0;
  EXPECT_NEAR(sign * (normal.coord[0] * p[0].coord[0] + normal.coord[1] * p[0].coord[1]), 0.005,
              1e-12);
  EXPECT_NEAR(std::hypot(p[1].coord[0], p[1].coord[1]), 0.005, 1e-12); // du, radius per radian
  EXPECT_EQ(QB_SURF_eval_with_normal(surf, mid, 2, 0, false, p, &normal), QB_ERROR_bad_argument);

  // Checks: a sound face, edge and transform have no fault; a one-face sheet copies the face.
  int n = -1;
  ASSERT_EQ(QB_FACE_check(side, nullptr, &n, nullptr), 0);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(QB_EDGE_check(Edges(cyl)[0], nullptr, &n, nullptr), 0);
  EXPECT_EQ(n, 0);
  QB_TRANSF_t       move = 0;
  const QB_VECTOR_t v{{1, 2, 3}};
  ASSERT_EQ(QB_TRANSF_create_translation(&v, &move), 0);
  ASSERT_EQ(QB_TRANSF_check(move, &n, nullptr), 0);
  EXPECT_EQ(n, 0);
  tag_t sheet = 0;
  ASSERT_EQ(QB_FACE_make_sheet_body(side, &sheet), 0);
  EXPECT_EQ(BodyType(sheet), QB_BODY_type_sheet);
  EXPECT_NEAR(Amount(sheet), 2 * M_PI * 0.005 * 0.02, 1e-12);
  logical smooth = true;
  EXPECT_EQ(QB_EDGE_is_smooth(Edges(cyl)[0], 0.0, &smooth), QB_ERROR_bad_angle);
}

namespace
{
constexpr double mm = 0.001; // the part is in millimetres, the kernel in metres

tag_t FaceAt(tag_t body, int axis, double at, bool high)
{
  for (tag_t f : Faces(body))
  {
    const QB_BOX_t box = BoxOf(f);
    if (std::abs(box.coord[axis] - at) < 1e-9 && std::abs(box.coord[axis + 3] - at) < 1e-9)
    {
      QB_SURF_t surf = 0;
      logical   same = false;
      EXPECT_EQ(QB_FACE_ask_oriented_surf(f, &surf, &same), 0);
      QB_VECTOR_t normal{};
      QB_VECTOR_t p{{box.coord[0], box.coord[1], box.coord[2]}};
      logical     sense = false;
      EXPECT_EQ(QE_outsur(surf, &p, &normal, &sense), 0);
      const double n = (sense ? 1 : -1) * normal.coord[axis];
      if ((n > 0) == high)
        return f;
    }
  }
  return 0;
}

tag_t Marked(tag_t face)
{
  QB_ATTDEF_t def = 0;
  EXPECT_EQ(QB_ATTDEF_find("local op mark", &def), 0);
  if (def == 0)
  {
    const int            owners[] = {QB_CLASS_face};
    const int            fields[] = {QB_FIELD_type_int_c};
    const QB_ATTDEF_sf_t sf{"local op mark", QB_ATTDEF_class_01, 1, owners, 1, fields};
    EXPECT_EQ(QB_ATTDEF_create(&sf, &def), 0);
  }
  QB_ATTRIB_t attrib = 0;
  EXPECT_EQ(QB_ATTRIB_create_empty(face, def, &attrib), 0);
  return def;
}

bool HasMark(tag_t face, tag_t def)
{
  QB_ATTRIB_t attrib = 0;
  return QB_ENTITY_ask_first_attrib(face, def, &attrib) == 0 && attrib != 0;
}
} // namespace

TEST(Local, OffsetAndSweepChangeTheVolumeByTheClosedFormAndKeepFaces)
{
  const tag_t block = Block(100 * mm, 100 * mm, 50 * mm);
  const tag_t top   = FaceAt(block, 2, 50 * mm, true);
  const tag_t side  = FaceAt(block, 0, 50 * mm, true);
  ASSERT_NE(top, 0u);
  ASSERT_NE(side, 0u);
  const tag_t def  = Marked(top);
  QB_MARK_t   mark = 0;
  ASSERT_EQ(QB_MARK_create(&mark), 0);
  const auto before = Faces(block);

  const double       offset = -2 * mm;
  QB_TOPOL_local_r_t local{};
  ASSERT_EQ(QB_FACE_offset_2(1, &top, &offset, 1e-8, nullptr, nullptr, &local), 0);
  EXPECT_EQ(local.status, QB_local_status_ok);
  QB_TOPOL_local_r_f(&local);
  EXPECT_NEAR(Amount(block), 100 * 100 * 48 * 1e-9, 1e-15);
  EXPECT_NEAR(BoxOf(top).coord[5], 48 * mm, 1e-12);
  EXPECT_TRUE(HasMark(top, def));

  // Swept outwards by 5 along x, then inwards by 4.
  ASSERT_EQ(QB_FACE_sweep(1, &side, QB_VECTOR_t{{5 * mm, 0, 0}}, nullptr), 0);
  EXPECT_NEAR(Amount(block), (100 * 100 * 48 + 5 * 100 * 48) * 1e-9, 1e-15);
  ASSERT_EQ(QB_FACE_sweep(1, &top, QB_VECTOR_t{{0, 0, -4 * mm}}, nullptr), 0);
  // The strip the side added keeps its own top: only the old top moves down.
  EXPECT_NEAR(Amount(block), (100 * 100 * 44 + 5 * 100 * 48) * 1e-9, 1e-15);
  for (tag_t f : before)
    EXPECT_TRUE(Alive(f));

  ASSERT_EQ(QB_MARK_goto(mark), 0);
  EXPECT_NEAR(Amount(block), 100 * 100 * 50 * 1e-9, 1e-15);
  EXPECT_EQ(Faces(block), before);
  EXPECT_TRUE(HasMark(top, def));
  QB_MARK_delete(mark);
}

TEST(Local, PocketFloorOffsetDeeperRemovesItsPrism)
{
  const tag_t part  = PocketedBlock();
  const tag_t floor = FaceAt(part, 2, 40 * mm, true);
  ASSERT_NE(floor, 0u);
  const double volume = Amount(part);
  const double offset = -2 * mm;
  ASSERT_EQ(QB_FACE_offset_2(1, &floor, &offset, 1e-8, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(volume - Amount(part), 800 * 1e-9, 1e-15);
  EXPECT_NEAR(BoxOf(floor).coord[2], 38 * mm, 1e-12);
}

TEST(Local, SectionKeepsTheHalfItsSideAsks)
{
  for (const int side : {QB_section_keep_back, QB_section_keep_front})
  {
    SCOPED_TRACE(side);
    const tag_t block = Block(20 * mm, 20 * mm, 20 * mm);
    tag_t       sheet = 0;
    const auto  at    = Basis(0, 0, 10 * mm);
    ASSERT_EQ(QB_BODY_create_sheet_rectangle(0.05, 0.05, &at, &sheet), 0);
    QB_SURF_t surf = 0;
    ASSERT_EQ(QB_FACE_ask_surf(Faces(sheet)[0], &surf), 0);
    QB_BODY_section_with_surf_o_t options;
    options.side = side;
    QB_section_r_t halves{};
    ASSERT_EQ(QB_BODY_section_with_surf(block, surf, &options, &halves), 0);
    ASSERT_EQ(halves.n_first, 1);
    ASSERT_EQ(halves.n_second, 1);
    EXPECT_EQ(halves.first[0], block);
    EXPECT_NEAR(Amount(block), 20 * 20 * 10 * 1e-9, 1e-15);
    const QB_BOX_t kept = BoxOf(block);
    EXPECT_NEAR(kept.coord[2], side == QB_section_keep_back ? 0.0 : 10 * mm, 1e-9);
    EXPECT_NEAR(Amount(halves.second[0]), 20 * 20 * 10 * 1e-9, 1e-15);
    QB_section_r_f(&halves);
  }
}

TEST(Local, RefusedMovesGiveTheKernelCodeAndChangeNothing)
{
  const tag_t  block = Block(20 * mm, 20 * mm, 20 * mm);
  const tag_t  top   = FaceAt(block, 2, 20 * mm, true);
  const tag_t  cyl   = Cylinder(5 * mm, 10 * mm);
  const tag_t  round = FacesOfClass(cyl, QB_CLASS_cyl).at(0);
  const double zero = 0.0, through = -30 * mm, two = 2 * mm;
  struct Case
  {
    const char*     name;
    QB_ERROR_code_t code;
    QB_ERROR_code_t got;
  };
  const Case cases[] = {
      {"offset 0", QB_ERROR_distance_le_0,
       QB_FACE_offset_2(1, &top, &zero, 0, nullptr, nullptr, nullptr)},
      {"through the body", QB_ERROR_modelling_failed,
       QB_FACE_offset_2(1, &top, &through, 0, nullptr, nullptr, nullptr)},
      {"not planar", QB_ERROR_modelling_failed,
       QB_FACE_offset_2(1, &round, &two, 0, nullptr, nullptr, nullptr)},
      {"zero sweep", QB_ERROR_bad_vector, QB_FACE_sweep(1, &top, QB_VECTOR_t{{0, 0, 0}}, nullptr)},
      {"sweep along the face", QB_ERROR_bad_vector,
       QB_FACE_sweep(1, &top, QB_VECTOR_t{{1 * mm, 0, 0}}, nullptr)},
      {"dead face", QB_ERROR_bad_tag,
       QB_FACE_sweep(1, std::vector<tag_t>{top + 100000}.data(), QB_VECTOR_t{{0, 0, 1}}, nullptr)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.code);
  }
  EXPECT_EQ(LastCode(), QB_ERROR_bad_tag);
  EXPECT_NEAR(Amount(block), 8e-6, 1e-15);
  EXPECT_NEAR(Amount(cyl), M_PI * 25e-6 * 0.01, 1e-15);
}
