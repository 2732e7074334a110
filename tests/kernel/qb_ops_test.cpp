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
// Plain copies of what a boolean answered, so a test can read them after the kernel's own records
// are freed. The code is what the call returned and the status comes from the result record; a
// refused boolean can pair code 0 with a failed status, so tests check both.
struct Outcome
{
  QB_ERROR_code_t    code   = 0;
  int                status = 0;
  std::vector<tag_t> bodies;
  std::vector<int>   reports;
};

// Runs one boolean and copies its result out before releasing the kernel's records. It checks
// nothing itself, so a test can use it for calls it wants refused. The options are taken by value,
// which lets a caller reuse or alter its own record between runs.
Outcome RunBoolean(tag_t target, std::vector<tag_t> tools, QB_BODY_boolean_o_t options)
{
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  Outcome        out;
  out.code   = QB_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options,
                                 &tracking, &results);
  out.status = results.result;
  // With no bodies the range is empty and so is the vector; refused runs rely on this when they
  // expect no bodies.
  out.bodies.assign(results.bodies, results.bodies + results.n_bodies);
  for (int i = 0; i < results.n_reports; ++i)
    out.reports.push_back(results.reports[i].type);
  // Free only after the copies above: the bodies and reports are read through pointers held by
  // these records.
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&results);
  return out;
}

// Sets the function alone and leaves the other options at their defaults, so a caller can change
// one more field, such as the non-manifold handling, before running it.
QB_BODY_boolean_o_t Unite()
{
  QB_BODY_boolean_o_t o;
  o.function = QB_boolean_unite;
  return o;
}

// The expectation here is not fatal, because gtest's ASSERT macros can't be used in a function
// that returns a value.
int BodyType(tag_t body)
{
  int type = 0;
  EXPECT_EQ(QB_BODY_ask_type(body, &type), 0);
  return type;
}

// Reads the code from the kernel's error record, so call it before any further kernel call that
// might fail and replace the code under test.
QB_ERROR_code_t LastCode()
{
  QB_ERROR_sf_t error{};
  QB_ERROR_ask_last(&error);
  return error.code;
}
} // namespace

// The same pair is united twice. The first run must leave both cubes untouched, since the second
// run uses them again with the option that keeps the non-manifold result.
TEST(Boolean, NonManifoldUniteIsRefusedThenKeptAsAGeneralBodyAndSplitIntoSolids)
{
  // Two cubes that share only an edge.
  const tag_t a     = Block(0.01, 0.01, 0.01);
  // Blocks are centred on their placement in x and y and rise from it in z. The first cube covers
  // -5 to 5 mm in x and y, the second 5 to 15, so they meet only on the vertical line x = y = 5
  // mm.
  const tag_t b     = Block(0.01, 0.01, 0.01, Basis(0.01, 0.01, 0));
  const auto  faces = Faces(a);

  const Outcome refused = RunBoolean(a, {b}, Unite());
  // The refusal is not a call error: the code stays 0, and only the status and the report show it.
  EXPECT_EQ(refused.code, 0);
  EXPECT_EQ(refused.status, QB_boolean_result_failed);
  EXPECT_EQ(refused.reports, std::vector<int>{QB_boolean_report_non_manifold});
  EXPECT_TRUE(refused.bodies.empty());
  EXPECT_TRUE(Alive(b));
  // Compares the vectors directly, so the order of the face tags must be unchanged as well as the
  // tags themselves.
  EXPECT_EQ(Faces(a), faces);

  QB_BODY_boolean_o_t keep = Unite();
  keep.non_manifold        = QB_boolean_non_manifold_keep_c;
  const Outcome kept       = RunBoolean(a, {b}, keep);
  ASSERT_EQ(kept.status, QB_boolean_result_success);
  // The result lives on under the target's tag and the tool is used up, which is why the next
  // expectations ask for the type of a and the death of b.
  ASSERT_EQ(kept.bodies, std::vector<tag_t>{a});
  EXPECT_EQ(BodyType(a), QB_BODY_type_general);
  EXPECT_FALSE(Alive(b));

  int        n      = 0;
  QB_BODY_t* pieces = nullptr;
  ASSERT_EQ(QB_BODY_make_manifold_bodies(a, nullptr, &n, &pieces), 0);
  ASSERT_EQ(n, 2);
  // The first piece takes over the tag of the general body, so a is from here on only one of the
  // two cubes.
  EXPECT_EQ(pieces[0], a);
  for (int i = 0; i < n; ++i)
  {
    EXPECT_EQ(BodyType(pieces[i]), QB_BODY_type_solid);
    // Each piece is a full cube again: 0.01 cubed is 1e-6 cubic metres.
    EXPECT_NEAR(Amount(pieces[i]), 1e-6, 1e-15);
  }
  // The first cube's faces kept their tags; the two bodies share no entity.
  const auto after = Faces(a);
  // Sets are compared here because only the tags matter after the split, not their order.
  EXPECT_EQ(std::set<tag_t>(faces.begin(), faces.end()),
            std::set<tag_t>(after.begin(), after.end()));
  // The edge that joined the cubes must now exist once in each body, so no edge tag of one may
  // turn up in the other.
  for (tag_t e : Edges(pieces[1]))
    for (tag_t mine : Edges(a))
      EXPECT_NE(e, mine);
  QB_MEMORY_free(pieces);
}

TEST(Boolean, TestSwitchAnswersTheGivenStatusAndReportsAndChangesNothing)
{
  const tag_t block    = Block(0.02, 0.02, 0.02);
  // The drill is 2 mm in radius and runs from z = -5 to 25 mm, past both ends of the 20 mm block,
  // so no end face of the tool lies on a block face.
  const tag_t tool     = Cylinder(0.002, 0.03, Basis(0, 0, -0.005));
  const int   report[] = {QB_boolean_report_faulty_input};
  QB_TEST_force_boolean_outcome(1, QB_boolean_result_failed, 1, report);
  // Default options are enough for a cut: the volume after the retry shows that they subtract.
  const Outcome forced = RunBoolean(block, {tool}, QB_BODY_boolean_o_t{});
  EXPECT_EQ(forced.code, 0);
  EXPECT_EQ(forced.status, QB_boolean_result_failed);
  EXPECT_EQ(forced.reports, std::vector<int>{QB_boolean_report_faulty_input});
  // Full volume and a living tool prove that the forced answer came without any modelling, which
  // the retry below depends on.
  EXPECT_NEAR(Amount(block), 8e-6, 1e-15);
  EXPECT_TRUE(Alive(tool));

  // Only the next call: the retry does the work.
  const Outcome retry = RunBoolean(block, {tool}, QB_BODY_boolean_o_t{});
  EXPECT_EQ(retry.status, QB_boolean_result_success);
  EXPECT_TRUE(retry.reports.empty());
  // Only the 20 mm of the drill inside the block counts: 8e-6 less pi * 0.002^2 * 0.02 = 2.51e-7
  // leaves about 7.75e-6 cubic metres.
  EXPECT_NEAR(Amount(block), 8e-6 - M_PI * 4e-6 * 0.02, 1e-12);
}

TEST(Boolean, UniteReverseAndRedundantTopology)
{
  // Two blocks side by side: one unite, then the split faces merge back into six.
  const tag_t    left  = Block(0.02, 0.01, 0.01, Basis(-0.01, 0, 0));
  // The left block covers x from -20 to 0 mm and the right one 0 to 20, so they share the whole
  // face at x = 0.
  const tag_t    right = Block(0.02, 0.01, 0.01, Basis(0.01, 0, 0));
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  ASSERT_EQ(QB_BODY_unite_bodies(left, 1, &right, nullptr, &tracking, &results), 0);
  EXPECT_EQ(results.result, QB_boolean_result_success);
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&results);
  // The shared face disappears, but the four long sides stay split at x = 0: two end faces and
  // four times two halves make ten.
  EXPECT_EQ(Faces(left).size(), 10u);
  int nSmooth = 0; // between the split faces of one plane
  for (tag_t e : Edges(left))
  {
    logical smooth = false;
    ASSERT_EQ(QB_EDGE_is_smooth(e, 0.01, &smooth), 0);
    nSmooth += smooth ? 1 : 0;
  }
  // One smooth edge per long side, at x = 0. These are the edges that the next step removes.
  EXPECT_EQ(nSmooth, 4);
  const tag_t first = Faces(left)[0];
  ASSERT_EQ(QB_TOPOL_delete_redundant_2(1, &left, nullptr, nullptr), 0);
  EXPECT_EQ(Faces(left).size(), 6u);
  // When two halves merge, the first face must keep its tag and its place in the list.
  EXPECT_EQ(Faces(left)[0], first);
  EXPECT_NEAR(Amount(left), 4e-6, 1e-15);

  const auto faces = Faces(left);
  ASSERT_EQ(QB_BODY_reverse_orientation(left), 0);
  EXPECT_EQ(Faces(left), faces);
  // The amount of a solid is signed by its orientation, so turning the faces inside out negates
  // 4e-6 and changes nothing else.
  EXPECT_NEAR(Amount(left), -4e-6, 1e-15);
}

// Each refusal is followed by work on the same two blocks, so a refused call that changed them
// would show up in the volume and the tool check at the end.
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
  // The offset is meant to land far beyond the tags handed out so far, giving one that belongs to
  // no entity.
  EXPECT_EQ(QB_BODY_reverse_orientation(tool + 100000), QB_ERROR_bad_tag);
  EXPECT_EQ(QB_TOPOL_delete_redundant_2(0, nullptr, nullptr, nullptr), QB_ERROR_bad_argument);
}

namespace
{
// Clashes one target with one tool where they stand, without a transform, and copies the records
// out before freeing the kernel's array. No clash gives an empty vector.
std::vector<QB_TOPOL_clash_t> Clash(tag_t target, tag_t tool)
{
  int               n       = 0;
  QB_TOPOL_clash_t* clashes = nullptr;
  EXPECT_EQ(QB_TOPOL_clash(1, &target, 0, 1, &tool, 0, nullptr, &n, &clashes), 0);
  std::vector<QB_TOPOL_clash_t> out(clashes, clashes + n);
  QB_MEMORY_free(clashes);
  return out;
}

// Drops which entities met and how often, so a test can state only the kinds of clash it expects.
std::set<int> Types(const std::vector<QB_TOPOL_clash_t>& clashes)
{
  std::set<int> types;
  for (const auto& c : clashes)
    types.insert(c.type);
  return types;
}

// In the result, coordinates 0 to 2 are the low corner and 3 to 5 the high one; the tests index it
// as axis and axis + 3.
QB_BOX_t BoxOf(tag_t topol)
{
  QB_BOX_t box{};
  EXPECT_EQ(QB_TOPOL_find_box(topol, &box), 0);
  return box;
}

// Block 100 x 100 x 50 mm (in metres) with a 20 x 20 x 10 pocket in the middle of its top.
tag_t PocketedBlock()
{
  // The block rises from z = 0 to 50 mm and the pocket tool fills 40 to 50, so the pocket floor
  // lies at 40 mm and its mouth is flush with the top.
  const tag_t part   = Block(0.1, 0.1, 0.05);
  const tag_t pocket = Block(0.02, 0.02, 0.01, Basis(0, 0, 0.04));
  // The part must keep its tag through the cut, since that tag is what is returned.
  EXPECT_EQ(Boolean(part, {pocket}, QB_boolean_subtract), std::vector<tag_t>{part});
  return part;
}
} // namespace

TEST(Clash, PocketBoxAbutsFloorAndWallsAndMeetsTheTopAlongEdgesOnly)
{
  const tag_t                    part = PocketedBlock();
  const tag_t                    box  = Block(0.02, 0.02, 0.01, Basis(0, 0, 0.04));
  // Grouped by the box's faces. Looking up a face without clashes gives an empty set, so a face
  // that was missed fails the comparison instead of being skipped.
  std::map<tag_t, std::set<int>> byToolFace;
  for (const auto& c : Clash(part, box))
    byToolFace[c.tool].insert(c.type);
  for (tag_t face : Faces(box))
  {
    // The box's top lies wholly at 50 mm, while its walls start at 40 mm and its bottom lies
    // there, so a low side above 49.9 mm picks out the top alone.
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
  // The target covers -10 to 10 mm in x and y and 0 to 20 in z. The tools then cover, in x, 10 to
  // 30, 0 to 20, -5 to 5 and 40 to 60 mm.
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
      // Swapping target and tool must swap the direction of the containment too.
      EXPECT_EQ(Types(Clash(tool, target)), std::set<int>{QB_TOPOL_clash_a_in_b});
    }
  }
  // Moved by its transform the apart tool interferes; the bodies stay where they are.
  const tag_t       target = Block(0.02, 0.02, 0.02);
  const tag_t       tool   = Block(0.02, 0.02, 0.02, Basis(0.05, 0, 0.005));
  // Moves the tool's x range from 40..60 to 0..20 mm, which overlaps the target's -10..10.
  const QB_VECTOR_t back{{-0.04, 0, 0}};
  QB_TRANSF_t       move = 0;
  ASSERT_EQ(QB_TRANSF_create_translation(&back, &move), 0);
  int               n       = 0;
  QB_TOPOL_clash_t* clashes = nullptr;
  ASSERT_EQ(QB_TOPOL_clash(1, &target, 0, 1, &tool, move, nullptr, &n, &clashes), 0);
  EXPECT_TRUE(Types({clashes, clashes + n}).count(QB_TOPOL_clash_interfere));
  QB_MEMORY_free(clashes);
  // Still the low side of the unmoved tool, 50 - 10 = 40 mm: the transform counts for the clash
  // only.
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
  // Convex are the block's 12 edges and the 4 of the rim; concave are 4 upright corners and 4
  // floor edges. Comparing whole maps also rules out a third kind.
  EXPECT_EQ(count,
            (std::map<int, int>{{QB_EDGE_convexity_convex, 16}, {QB_EDGE_convexity_concave, 8}}));

  // The middle of a cylinder face: on the radius, the normal pointing out of it.
  const tag_t cyl  = Cylinder(0.005, 0.02);
  const tag_t side = FacesOfClass(cyl, QB_CLASS_cyl).at(0);
  QB_UVBOX_t  uv{};
  ASSERT_EQ(QB_FACE_find_uvbox(side, &uv), 0);
  // Entries 0 and 2 bound u and entries 1 and 3 bound v. Here u is the angle, a full turn, and v
  // runs along the axis.
  EXPECT_NEAR(uv.param[2] - uv.param[0], 2 * M_PI, 1e-9);
  QB_SURF_t surf = 0;
  logical   same = false;
  ASSERT_EQ(QB_FACE_ask_oriented_surf(side, &surf, &same), 0);
  const QB_UV_t mid{{0.5 * (uv.param[0] + uv.param[2]), 0.5 * (uv.param[1] + uv.param[3])}};
  QB_VECTOR_t   p[2]{}, normal{};
  // One derivative in u and none in v fills two vectors: the point in p[0] and the u derivative in
  // p[1]. The array must have room for both.
  ASSERT_EQ(QB_SURF_eval_with_normal(surf, mid, 1, 0, false, p, &normal), 0);
  EXPECT_NEAR(std::hypot(p[0].coord[0], p[0].coord[1]), 0.005, 1e-12);
  EXPECT_NEAR(p[0].coord[2], 0.01, 1e-12);
  // The normal belongs to the surface, which may run against the face; the sign turns it into the
  // face's own normal.
  const double sign = same ? 1.0 : -1.0;
  // A unit normal times the radius vector gives +0.005 when it points away from the axis and
  // -0.005 when it points inwards.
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
  // For a sheet the amount is an area, here 2 * pi * radius * height.
  EXPECT_NEAR(Amount(sheet), 2 * M_PI * 0.005 * 0.02, 1e-12);
  logical smooth = true;
  EXPECT_EQ(QB_EDGE_is_smooth(Edges(cyl)[0], 0.0, &smooth), QB_ERROR_bad_angle);
}

namespace
{
constexpr double mm = 0.001; // the part is in millimetres, the kernel in metres

// Finds a face lying flat across the given axis at one place: its box must have no thickness
// there, within 1e-9. The sign of the normal along the axis must then agree with high. The first
// match is returned, or 0 if there is none, which callers should check before using the tag.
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

// Puts a mark on a face that later tests for by HasMark. The definition is looked up by name and
// created only when absent, so repeated calls in one session share it; the returned tag is needed
// to find the mark again.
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

// Needs both a successful call and a tag other than 0, since a face without the mark may be
// answered by a null attribute.
bool HasMark(tag_t face, tag_t def)
{
  QB_ATTRIB_t attrib = 0;
  return QB_ENTITY_ask_first_attrib(face, def, &attrib) == 0 && attrib != 0;
}
} // namespace

TEST(Clash, BoxSunkIntoAPlateOfManyHolesMeetsTheHolesUnderItOnly)
{
  // Holes of 3 at a pitch of 10 through a 40 thick plate; a 20 x 20 box sunk 5 into its top.
  const tag_t                            plate = Block(0.1, 0.1, 0.04);
  std::vector<tag_t>                     drills;
  std::vector<std::pair<double, double>> at;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j)
    {
      at.emplace_back(-0.015 + 0.01 * i, -0.01 + 0.01 * j);
      // The drills run from z = -1 to 41 mm, so they break through both faces of the 40 mm plate.
      drills.push_back(Cylinder(0.0015, 0.042, Basis(at.back().first, at.back().second, -0.001)));
    }
  ASSERT_EQ(Boolean(plate, drills, QB_boolean_subtract), std::vector<tag_t>{plate});
  const tag_t                    box = Block(0.02, 0.02, 0.01, Basis(0, 0, 0.035));
  std::map<tag_t, std::set<int>> byPlateFace;
  for (const auto& c : Clash(plate, box))
    byPlateFace[c.target].insert(c.type);
  int holesMet = 0;
  for (tag_t f : FacesOfClass(plate, QB_CLASS_cyl))
  {
    const QB_BOX_t b = BoxOf(f);
    const double   x = 0.5 * (b.coord[0] + b.coord[3]), y = 0.5 * (b.coord[1] + b.coord[4]);
    // A hole counts as soon as its 1.5 mm radius reaches the box's 10 mm half width. Centres at x
    // = -5 and 5 do and those at -15 and 15 do not, while y = -10, 0 and 10 all do: two times
    // three gives the six expected below.
    const bool     under = std::abs(x) < 0.01 + 0.0015 && std::abs(y) < 0.01 + 0.0015;
    EXPECT_EQ(byPlateFace[f], under ? std::set<int>{QB_TOPOL_clash_interfere} : std::set<int>{});
    holesMet += under ? 1 : 0;
  }
  EXPECT_EQ(holesMet, 6);
  EXPECT_TRUE(byPlateFace[FaceAt(plate, 2, 0.04, true)].count(QB_TOPOL_clash_interfere));
}

TEST(Local, OffsetAndSweepChangeTheVolumeByTheClosedFormAndKeepFaces)
{
  const tag_t block = Block(100 * mm, 100 * mm, 50 * mm);
  const tag_t top   = FaceAt(block, 2, 50 * mm, true);
  const tag_t side  = FaceAt(block, 0, 50 * mm, true);
  ASSERT_NE(top, 0u);
  ASSERT_NE(side, 0u);
  const tag_t def  = Marked(top);
  QB_MARK_t   mark = 0;
  // Set after the attribute is attached, so going back to it undoes the face moves but keeps the
  // mark on the top.
  ASSERT_EQ(QB_MARK_create(&mark), 0);
  const auto before = Faces(block);

  // A negative offset moves the face into the material, so the top goes from 50 down to 48 mm.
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
  // The side face is 100 x 48 after the offset, so 5 mm outwards adds 24000 to 480000 cubic mm.
  EXPECT_NEAR(Amount(block), (100 * 100 * 48 + 5 * 100 * 48) * 1e-9, 1e-15);
  ASSERT_EQ(QB_FACE_sweep(1, &top, QB_VECTOR_t{{0, 0, -4 * mm}}, nullptr), 0);
  // The strip the side added keeps its own top: only the old top moves down.
  EXPECT_NEAR(Amount(block), (100 * 100 * 44 + 5 * 100 * 48) * 1e-9, 1e-15);
  for (tag_t f : before)
    EXPECT_TRUE(Alive(f));

  // Going back undoes the offset and both sweeps in one step, and the face list must return in its
  // former order.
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
  // The floor faces up, out of the material, so a negative offset deepens the pocket. It removes
  // 20 x 20 x 2 = 800 cubic mm.
  EXPECT_NEAR(volume - Amount(part), 800 * 1e-9, 1e-15);
  EXPECT_NEAR(BoxOf(floor).coord[2], 38 * mm, 1e-12);
}

TEST(Local, SectionKeepsTheHalfItsSideAsks)
{
  for (const int side : {QB_section_keep_back, QB_section_keep_front})
  {
    SCOPED_TRACE(side);
    // A new block for each side, because the section changes the block it is given.
    const tag_t block = Block(20 * mm, 20 * mm, 20 * mm);
    tag_t       sheet = 0;
    const auto  at    = Basis(0, 0, 10 * mm);
    // The sheet is made only for its plane at half height; the section takes the surface, not the
    // sheet.
    ASSERT_EQ(QB_BODY_create_sheet_rectangle(0.05, 0.05, &at, &sheet), 0);
    QB_SURF_t surf = 0;
    ASSERT_EQ(QB_FACE_ask_surf(Faces(sheet)[0], &surf), 0);
    QB_BODY_section_with_surf_o_t options;
    options.side = side;
    QB_section_r_t halves{};
    ASSERT_EQ(QB_BODY_section_with_surf(block, surf, &options, &halves), 0);
    ASSERT_EQ(halves.n_first, 1);
    ASSERT_EQ(halves.n_second, 1);
    // The half that is kept stays in the block's own tag, and the other half comes back as a
    // separate body in second.
    EXPECT_EQ(halves.first[0], block);
    EXPECT_NEAR(Amount(block), 20 * 20 * 10 * 1e-9, 1e-15);
    const QB_BOX_t kept = BoxOf(block);
    // Keeping the back leaves the half from 0 to 10 mm, against the plane's upward direction;
    // keeping the front leaves 10 to 20.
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
  // Moving the top by -30 mm would take it past the bottom of a 20 mm block.
  const double zero = 0.0, through = -30 * mm, two = 2 * mm;
  struct Case
  {
    const char*     name;
    QB_ERROR_code_t code;
    QB_ERROR_code_t got;
  };
  // The kernel calls run while this array is being built, in the order written, and all act on the
  // same two bodies. The dead face must stay last, because the last error code is checked after
  // the loop.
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

namespace
{
// Makes an infinite line with a unit direction, so its parameter is the distance from the start,
// and gives back the bounds 0 to the length. The two points must differ, or the direction is
// divided by zero.
tag_t Line(QB_VECTOR_t from, QB_VECTOR_t to, QB_INTERVAL_t* bounds)
{
  const double dx = to.coord[0] - from.coord[0], dy = to.coord[1] - from.coord[1],
               dz  = to.coord[2] - from.coord[2];
  const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
  QB_LINE_sf_t sf{{from, {{dx / len, dy / len, dz / len}}}};
  tag_t        line = 0;
  EXPECT_EQ(QB_LINE_create(&sf, &line), 0);
  *bounds = {{0.0, len}};
  return line;
}

double EdgeLength(tag_t edge)
{
  QB_CURVE_t    curve = 0;
  QB_INTERVAL_t span{};
  EXPECT_EQ(QB_EDGE_ask_geometry(edge, &curve, &span), 0);
  double length = 0;
  EXPECT_EQ(QB_CURVE_find_length(curve, span, &length), 0);
  return length;
}

// Where an edge starts and ends as it runs.
std::pair<QB_VECTOR_t, QB_VECTOR_t> Ends(tag_t edge)
{
  QB_CURVE_t    curve = 0;
  QB_INTERVAL_t span{};
  logical       along = false;
  EXPECT_EQ(QB_EDGE_ask_geometry(edge, &curve, &span), 0);
  // The evaluation below follows the curve's parameter, and this flag tells whether the edge runs
  // the same way; if not, the two ends are swapped on return.
  EXPECT_EQ(QB_EDGE_ask_oriented_curve(edge, &curve, &along), 0);
  QB_VECTOR_t a[1]{}, b[1]{}, t{};
  EXPECT_EQ(QB_CURVE_eval_with_tangent(curve, span.value[0], 0, a, &t), 0);
  EXPECT_EQ(QB_CURVE_eval_with_tangent(curve, span.value[1], 0, b, &t), 0);
  return along ? std::pair(a[0], b[0]) : std::pair(b[0], a[0]);
}

double Distance(const QB_VECTOR_t& a, const QB_VECTOR_t& b)
{
  return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}
} // namespace

TEST(Ray, PicksTheDrillPointAtItsClosedFormDistance)
{
  // A 10 mm hole 20 mm deep with a 118 degree point into the top of a 40 mm cube.
  const double r = 5 * mm, half = 59.0 * M_PI / 180.0, tip = r / std::tan(half);
  // The block stands from z = 0 to 40 mm. The bore reaches from 20 to 41, past the top, and its
  // point goes down to 20 - 3.004 = 16.996 mm.
  const tag_t  block = Block(40 * mm, 40 * mm, 40 * mm);
  const tag_t  bore  = Cylinder(r, 21 * mm, Basis(0, 0, 20 * mm));
  tag_t        point = 0;
  const auto   apex  = Basis(0, 0, 20 * mm - tip);
  ASSERT_EQ(QB_BODY_create_solid_cone(0.0, tip, half, &apex, &point), 0);
  // Joined first, so that bore and point are cut from the block as one tool.
  ASSERT_EQ(Boolean(bore, {point}, QB_boolean_unite).size(), 1u);
  ASSERT_EQ(Boolean(block, {bore}, QB_boolean_subtract), std::vector<tag_t>{block});

  QB_BODY_pick_topols_o_t options;
  options.ray = {{{1 * mm, 0, 50 * mm}}, {{0, 0, -1}}};
  QB_BODY_pick_topols_r_t picks{};
  ASSERT_EQ(QB_BODY_pick_topols(1, &block, nullptr, &options, &picks), 0);
  ASSERT_GE(picks.n_topols, 2);
  EXPECT_EQ(SurfClass(picks.topols[0]), QB_CLASS_cone);
  // The ray falls through the open hole 1 mm off the axis and meets the cone at 16.996 + 0.601 =
  // 17.597 mm, so from 50 mm the distance is 32.403.
  EXPECT_NEAR(picks.distances[0], 50 * mm - (20 * mm - tip + 1 * mm / std::tan(half)), 1e-9);
  EXPECT_NEAR(picks.points[0].coord[0], 1 * mm, 1e-9);
  QB_BODY_pick_topols_r_f(&picks);

  // Backwards from below the block: nothing ahead; both ways finds the faces behind.
  options.ray = {{{1 * mm, 0, -10 * mm}}, {{0, 0, -1}}};
  ASSERT_EQ(QB_BODY_pick_topols(1, &block, nullptr, &options, &picks), 0);
  EXPECT_EQ(picks.n_topols, 0);
  QB_BODY_pick_topols_r_f(&picks);
  options.direction = QB_pick_both_ways;
  ASSERT_EQ(QB_BODY_pick_topols(1, &block, nullptr, &options, &picks), 0);
  ASSERT_GE(picks.n_topols, 1);
  // Faces behind the start of the ray are reported with negative distances.
  EXPECT_LT(picks.distances[0], 0.0);
  QB_BODY_pick_topols_r_f(&picks);
  options.method = 12345;
  EXPECT_EQ(QB_BODY_pick_topols(1, &block, nullptr, &options, &picks), QB_ERROR_bad_argument);
}

TEST(Wire, SectionOfPocketWallsGivesEdgesOfClosedFormLengthAndTheyTouchTheWalls)
{
  const tag_t        part = PocketedBlock();
  std::vector<tag_t> walls;
  for (tag_t f : Faces(part))
  {
    const QB_BOX_t b = BoxOf(f);
    // Height tells the faces apart: pocket walls are 10 mm high, the outer sides 50, and the level
    // faces have none.
    if (b.coord[5] - b.coord[2] > 9 * mm && b.coord[5] - b.coord[2] < 11 * mm)
      walls.push_back(f);
  }
  ASSERT_EQ(walls.size(), 4u);
  int        n      = 0;
  QB_BODY_t* sheets = nullptr;
  ASSERT_EQ(QB_FACE_make_sheet_bodies(4, walls.data(), nullptr, &n, &sheets, nullptr), 0);
  ASSERT_EQ(n, 1);
  // The tag is copied out before the array that holds it is freed.
  const tag_t wallSheet = sheets[0];
  QB_MEMORY_free(sheets);
  tag_t      cutter = 0;
  const auto mid    = Basis(0, 0, 45 * mm);
  ASSERT_EQ(QB_BODY_create_sheet_rectangle(50 * mm, 50 * mm, &mid, &cutter), 0);
  QB_imprint_r_t imprint{};
  // The cutter lies at half the pocket's depth and is wider than the pocket, so it crosses all
  // four walls; the imprint leaves matching edges on both bodies.
  ASSERT_EQ(QB_BODY_imprint_body(cutter, wallSheet, nullptr, &imprint), 0);
  double total = 0;
  for (int i = 0; i < imprint.n_target_edges; ++i)
    total += EdgeLength(imprint.target_edges[i]);
  EXPECT_EQ(imprint.n_target_edges, 4);
  EXPECT_NEAR(total, 80 * mm, 1e-9);
  EXPECT_EQ(imprint.n_tool_edges, 4);

  // The imprinted edges as wires: one closed loop, touching the walls.
  ASSERT_EQ(
      QB_EDGE_make_wire_bodies(imprint.n_target_edges, imprint.target_edges, 1e-7, &n, &sheets), 0);
  ASSERT_EQ(n, 1);
  const tag_t wire = sheets[0];
  QB_MEMORY_free(sheets);
  // Released only now, since the wire was built from the edge list this record holds.
  QB_imprint_r_f(&imprint);
  EXPECT_NEAR(Amount(wire), 80 * mm, 1e-9);
  QB_TOPOL_range_r_t range{};
  ASSERT_EQ(QB_TOPOL_range_array(1, &wire, 4, walls.data(), nullptr, &range), 0);
  EXPECT_EQ(range.result, QB_range_found);
  EXPECT_NEAR(range.distance, 0.0, 1e-9);

  // Reversing one edge breaks the chain; propagating from the first mends it.
  const auto edges   = Edges(wire);
  // Counts the joints where one edge's end meets another's start. A closed loop of four that runs
  // one way round has four.
  auto       chained = [&]
  {
    int linked = 0; // edges whose end is another's start
    for (tag_t a : Edges(wire))
      for (tag_t b : Edges(wire))
        linked += a != b && Distance(Ends(a).second, Ends(b).first) < 1e-9 ? 1 : 0;
    return linked;
  };
  ASSERT_EQ(edges.size(), 4u);
  int type = 0;
  ASSERT_EQ(QB_EDGE_ask_type(edges[0], &type), 0);
  EXPECT_EQ(type, QB_EDGE_type_open);
  EXPECT_EQ(chained(), 4);
  ASSERT_EQ(QB_EDGE_reverse_2(edges[2]), 0);
  // The reversed edge spoils the joint at each of its ends and leaves the two others.
  EXPECT_EQ(chained(), 2);
  ASSERT_EQ(QB_EDGE_propagate_orientation(edges[0]), 0);
  EXPECT_EQ(chained(), 4);
  const auto chain = Edges(wire);
  EXPECT_EQ(std::set<tag_t>(chain.begin(), chain.end()),
            std::set<tag_t>(edges.begin(), edges.end()));
  // The loop becomes a face of its own plane.
  int        nFaces = 0;
  QB_FACE_t* faces  = nullptr;
  ASSERT_EQ(QB_EDGE_make_faces_from_wire(1, &chain[0], nullptr, nullptr, &nFaces, &faces), 0);
  ASSERT_EQ(nFaces, 1);
  int status = 0;
  ASSERT_EQ(QB_FACE_attach_surf_fitting(1, faces, false, &status), 0);
  // Unchecked because the call was told not to check.
  EXPECT_EQ(status, QB_local_status_unchecked);
  QB_MEMORY_free(faces);
  // The wire's tag now names a sheet, so its amount changes from a length to an area, 20 x 20 mm.
  EXPECT_EQ(BodyType(wire), QB_BODY_type_sheet);
  EXPECT_NEAR(Amount(wire), 400 * mm * mm, 1e-12);
}

TEST(Wire, JoinsAGapBelowItsToleranceNotAbove)
{
  QB_INTERVAL_t bounds[2];
  const tag_t   lines[] = {Line({{0, 0, 0}}, {{0.01, 0, 0}}, &bounds[0]),
                           Line({{0.01, 2e-6, 0}}, {{0.01, 0.01, 0}}, &bounds[1])};
  tag_t         wire    = 0;
  // The lines miss each other by 2e-6 m, which lies between the two tolerances tried here.
  EXPECT_EQ(QB_CURVE_make_wire_body_2(2, lines, bounds, 1e-7, &wire), QB_ERROR_modelling_failed);
  ASSERT_EQ(QB_CURVE_make_wire_body_2(2, lines, bounds, 1e-5, &wire), 0);
  EXPECT_EQ(Edges(wire).size(), 2u);
  int          nv = 0;
  QB_VERTEX_t* v  = nullptr;
  ASSERT_EQ(QB_BODY_ask_vertices(wire, &nv, &v), 0);
  // Two free ends and one shared vertex: the gap has been closed, not bridged by a further edge.
  EXPECT_EQ(nv, 3);
  QB_MEMORY_free(v);
  // A curve given the other way round joins too.
  const tag_t back[] = {lines[0], Line({{0.01, 0.01, 0}}, {{0.01, 0, 0}}, &bounds[1])};
  // The second entry of bounds was rewritten while the array above was built, so it now belongs to
  // the reversed line.
  ASSERT_EQ(QB_CURVE_make_wire_body_2(2, back, bounds, 1e-7, &wire), 0);
  EXPECT_NEAR(Amount(wire), 0.02, 1e-12);
}

TEST(Wire, HelixAndVectors)
{
  // Two turns of radius 10 and pitch 5 about z.
  QB_POINT_t          start = 0;
  const QB_POINT_sf_t at{{{10 * mm, 0, 0}}};
  ASSERT_EQ(QB_POINT_create(&at, &start), 0);
  const QB_VECTOR_t axis{{0, 0, 1}}, origin{{0, 0, 0}};
  tag_t             helix = 0;
  ASSERT_EQ(
      QB_POINT_make_helical_curve(start, &axis, &origin, 1, {{0, 2}}, 5 * mm, 0, 1e-9, &helix), 0);
  // Its parameter counts turns: two turns end one full turn round, 10 up.
  int          n      = 0;
  QB_VECTOR_t* points = nullptr;
  ASSERT_EQ(QB_CURVE_output_vectors(helix, {{0, 2}}, 1e-6, &n, &points), 0);
  ASSERT_GE(n, 2);
  EXPECT_NEAR(Distance(points[0], at.position), 0.0, 1e-7);
  // Two turns at a pitch of 5 mm climb 10 mm and end above the start.
  EXPECT_NEAR(Distance(points[n - 1], QB_VECTOR_t{{10 * mm, 0, 10 * mm}}), 0.0, 1e-7);
  QB_MEMORY_free(points);
  double length = 0;
  ASSERT_EQ(QB_CURVE_find_length(helix, {{0, 2}}, &length), 0);
  // Unrolled, each turn is the slanted side of a triangle with the circumference and the pitch as
  // legs: twice 63.03 mm.
  EXPECT_NEAR(length, 2 * std::hypot(2 * M_PI * 10 * mm, 5 * mm), 1e-6);

  QB_VECTOR_t       unit{}, perp{};
  const QB_VECTOR_t slant{{3, 0, 4}};
  ASSERT_EQ(QB_VECTOR_normalise(&slant, &unit), 0);
  EXPECT_NEAR(unit.coord[2], 0.8, 1e-15);
  ASSERT_EQ(QB_VECTOR_perpendicular(&unit, &perp), 0);
  EXPECT_NEAR(perp.coord[0] * unit.coord[0] + perp.coord[2] * unit.coord[2] +
                  perp.coord[1] * unit.coord[1],
              0.0, 1e-15);
  EXPECT_EQ(QB_VECTOR_normalise(&origin, &unit), QB_ERROR_bad_vector);
}

// Each case sweeps the same mill along one path and compares the volume with a closed form. The
// last part checks that a refused sweep leaves no body behind.
TEST(SweptTool, FlatMillVolumesAcrossAlongAndRoundItsAxis)
{
  // A flat mill 10 across and 30 long, tip at the origin, axis +X.
  const QB_AXIS2_sf_t along{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
  const QB_VECTOR_t   axis{{1, 0, 0}};
  struct Case
  {
    const char* name;
    bool        arc;
    QB_VECTOR_t to;
    double      expected; // mm^3
  };
  const Case cases[] = {
      {"50 across", false, {{0, 50 * mm, 0}}, M_PI * 25 * 30 + 10 * 30 * 50},
      {"plunged 20", false, {{-20 * mm, 0, 0}}, M_PI * 25 * 50},
      // The section 10 x 30 round a radius of 20 for a quarter turn (Pappus), and the two halves
      // of the tool that stand out at the ends.
      {"quarter arc of radius 20", true, {}, 10 * 30 * (2 * M_PI * 20 / 4) + M_PI * 25 * 30},
      // A ramp 10 along the axis and 10 across: the tool's volume and the motion's length times
      // the area of the tool's shadow across it (25 pi cos 45 + 300 sin 45), Cauchy's formula.
      {"ramp 10 along and 10 across", false, {{10 * mm, 10 * mm, 0}},
       M_PI * 25 * 30 + 10 * (M_PI * 25 + 300)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    tag_t mill = 0;
    ASSERT_EQ(QB_BODY_create_solid_cyl(5 * mm, 30 * mm, &along, &mill), 0);
    tag_t         curve = 0;
    QB_INTERVAL_t span{};
    if (c.arc)
    {
      // The circle's centre is at y = 20 mm and its reference direction points back to the origin,
      // so the arc starts at the tool's tip like the straight paths do.
      const QB_CIRCLE_sf_t circle{{{{0, 20 * mm, 0}}, {{1, 0, 0}}, {{0, -1, 0}}}, 20 * mm};
      ASSERT_EQ(QB_CIRCLE_create(&circle, &curve), 0);
      span = {{0, M_PI / 2}};
    }
    else
      curve = Line({{0, 0, 0}}, c.to, &span);
    tag_t path = 0;
    ASSERT_EQ(QB_CURVE_make_wire_body_2(1, &curve, &span, 1e-8, &path), 0);
    tag_t swept = 0;
    ASSERT_EQ(QB_BODY_make_swept_tool(mill, path, &axis, 1e-5, &swept), 0);
    // Brought back to cubic mm, with a tolerance relative to the volume because the cases differ
    // in size.
    EXPECT_NEAR(Amount(swept) / (mm * mm * mm), c.expected, 1e-6 * c.expected);
    EXPECT_EQ(BodyType(swept), QB_BODY_type_solid);
    EXPECT_NEAR(Amount(mill), M_PI * 25 * 30 * 1e-9, 1e-15); // the tool stays
  }
  // A helix about the axis is refused and makes nothing.
  tag_t mill = 0, helix = 0, path = 0, swept = 0, start = 0;
  ASSERT_EQ(QB_BODY_create_solid_cyl(5 * mm, 30 * mm, &along, &mill), 0);
  const QB_POINT_sf_t at{{{0, 10 * mm, 0}}};
  const QB_VECTOR_t   centre{{0, 0, 0}};
  ASSERT_EQ(QB_POINT_create(&at, &start), 0);
  ASSERT_EQ(QB_POINT_make_helical_curve(start, &axis, &centre, 1, {{0, 1}}, 5 * mm, 0, 1e-9, &helix),
            0);
  const QB_INTERVAL_t span{{0, 1}};
  ASSERT_EQ(QB_CURVE_make_wire_body_2(1, &helix, &span, 1e-8, &path), 0);
  int        before = 0;
  QB_BODY_t* all    = nullptr;
  // Counted after the mill and the path exist, so anything more in the second count can only come
  // from the refused sweep.
  QB_SESSION_ask_entities(QB_CLASS_body, &before, &all);
  QB_MEMORY_free(all);
  EXPECT_EQ(QB_BODY_make_swept_tool(mill, path, &axis, 1e-5, &swept), QB_ERROR_modelling_failed);
  int after = 0;
  QB_SESSION_ask_entities(QB_CLASS_body, &after, &all);
  QB_MEMORY_free(all);
  EXPECT_EQ(after, before);
}

TEST(Sweep, ExtrudeBoundsAndSpinWithItsFacesAndCheck)
{
  // A 20 x 10 sheet extruded from 5 to 30 along z, then the same spun about an edge line.
  tag_t      sheet = 0;
  const auto base  = Basis();
  ASSERT_EQ(QB_BODY_create_sheet_rectangle(20 * mm, 10 * mm, &base, &sheet), 0);
  QB_BODY_extrude_o_t options;
  options.start.distance = 5 * mm;
  options.end.distance   = 30 * mm;
  const QB_VECTOR_t up{{0, 0, 1}};
  tag_t             solid = 0;
  ASSERT_EQ(QB_BODY_extrude(sheet, &up, &options, &solid), 0);
  // The distances are both measured from the sheet, so the solid is 30 - 5 = 25 mm high and starts
  // at 5.
  EXPECT_NEAR(Amount(solid), 20 * 10 * 25 * 1e-9, 1e-15);
  EXPECT_NEAR(BoxOf(solid).coord[2], 5 * mm, 1e-12);
  options.end.type = 99;
  EXPECT_EQ(QB_BODY_extrude(sheet, &up, &options, &solid), QB_ERROR_bad_argument);

  // The line x = 10 mm along y is one edge of the sheet, so the opposite edge travels round it at
  // a radius of 20.
  const QB_AXIS1_sf_t axis{{{10 * mm, 0, 0}}, {{0, 1, 0}}};
  int                 n     = 0;
  QB_FACE_t*          faces = nullptr;
  int                 check = 0;
  // Spins the sheet in place: its own tag names the solid afterwards.
  ASSERT_EQ(QB_BODY_spin(sheet, &axis, M_PI, true, &n, &faces, &check), 0);
  EXPECT_EQ(check, QB_local_check_ok);
  EXPECT_EQ(n, static_cast<int>(Faces(sheet).size()));
  QB_MEMORY_free(faces);
  EXPECT_NEAR(Amount(sheet), M_PI * 400 * 10 / 2 * 1e-9, 1e-15); // half a disc of radius 20
  // An angle of 7 is more than a full turn of about 6.283, and the check must then be reported as
  // not done.
  EXPECT_EQ(QB_BODY_spin(sheet, &axis, 7.0, true, &n, &faces, &check), QB_ERROR_bad_angle);
  EXPECT_EQ(check, QB_local_check_not_done);
}
