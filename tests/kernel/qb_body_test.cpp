// Bodies: primitives, profiles, transforms, booleans, measurement and checks.
#include "KernelTestUtil.h"

#include "kernel/qb.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorn::Test;

// Compares measured amounts with hand formulas. The amount is a volume for a solid and an area for
// a sheet, so the body type is checked alongside it.
TEST(Body, PrimitivesMeasureAsTheirClosedForms)
{
  const tag_t block = Block(0.1, 0.08, 0.04, Basis(1, 2, 3));
  EXPECT_NEAR(Amount(block), 0.1 * 0.08 * 0.04, 1e-15);
  QB_BOX_t box{};
  ASSERT_EQ(QB_TOPOL_find_box(block, &box), 0);
  EXPECT_NEAR(box.coord[0], 1 - 0.05, 1e-12); // centred in x and y, standing on z
  // The box holds the three low coordinates first and then the three high ones, so index 4 is the
  // high y: 2 + 0.08 / 2 = 2.04.
  EXPECT_NEAR(box.coord[4], 2 + 0.04, 1e-12);
  EXPECT_NEAR(box.coord[2], 3.0, 1e-12);
  EXPECT_NEAR(box.coord[5], 3.04, 1e-12);

  tag_t               cone  = 0;
  const QB_AXIS2_sf_t basis = Basis();
  ASSERT_EQ(QB_BODY_create_solid_cone(0.01, 0.02, M_PI / 6, &basis, &cone), 0);
  // The cone widens with height from radius 0.01 at the half angle of 30 degrees: 0.01 + 0.02 *
  // 0.577 = 0.0215. The next check is the volume of a frustum with these two radii, about 1.63e-5.
  const double r2 = 0.01 + 0.02 * std::tan(M_PI / 6);
  EXPECT_NEAR(Amount(cone), M_PI * 0.02 / 3 * (1e-4 + 0.01 * r2 + r2 * r2), 1e-15);
  int type = 0;
  ASSERT_EQ(QB_BODY_ask_type(cone, &type), 0);
  EXPECT_EQ(type, QB_BODY_type_solid);

  tag_t circle = 0, rect = 0;
  ASSERT_EQ(QB_BODY_create_sheet_circle(0.01, &basis, &circle), 0);
  ASSERT_EQ(QB_BODY_create_sheet_rectangle(0.03, 0.02, &basis, &rect), 0);
  EXPECT_NEAR(Amount(circle), M_PI * 1e-4, 1e-15);
  EXPECT_NEAR(Amount(rect), 6e-4, 1e-15);
  ASSERT_EQ(QB_BODY_ask_type(rect, &type), 0);
  EXPECT_EQ(type, QB_BODY_type_sheet);
}

// Builds a solid in two ways: wire to sheet to extrusion, each step giving a new body, and a spin
// that turns the sheet into the solid under its own tag.
TEST(Body, ProfilesExtrudeAndSpin)
{
  // A closed wire of four lines makes a sheet; extruded it is a box.
  const double  pts[4][2] = {{0, 0}, {0.03, 0}, {0.03, 0.02}, {0, 0.02}};
  QB_CURVE_t    lines[4];
  QB_INTERVAL_t bounds[4];
  for (int i = 0; i < 4; ++i)
  {
    const double* a   = pts[i];
    // The modulo joins the last point back to the first, which closes the wire.
    const double* b   = pts[(i + 1) % 4];
    const double  len = std::hypot(b[0] - a[0], b[1] - a[1]);
    // The direction is divided by the length so that the line's parameter measures distance and
    // the interval from 0 to len ends exactly on the next point. The second line starts at (0.03,
    // 0), runs along (0, 1) and stops at 0.02.
    QB_LINE_sf_t  sf{{{{a[0], a[1], 0}}, {{(b[0] - a[0]) / len, (b[1] - a[1]) / len, 0}}}};
    ASSERT_EQ(QB_LINE_create(&sf, &lines[i]), 0);
    bounds[i] = {{0.0, len}};
  }
  tag_t wire = 0, sheet = 0, solid = 0;
  ASSERT_EQ(QB_CURVE_make_wire_body_2(4, lines, bounds, 1e-8, &wire), 0);
  int type = 0;
  ASSERT_EQ(QB_BODY_ask_type(wire, &type), 0);
  EXPECT_EQ(type, QB_BODY_type_wire);
  // For a wire the amount is its length: 0.03 + 0.02 + 0.03 + 0.02 = 0.1.
  EXPECT_NEAR(Amount(wire), 0.1, 1e-15);
  ASSERT_EQ(QB_BODY_make_sheet_from_wire(wire, &sheet), 0);
  const QB_VECTOR_t path{{0, 0, 0.05}};
  ASSERT_EQ(QB_BODY_extrude(sheet, &path, nullptr, &solid), 0);
  EXPECT_NEAR(Amount(solid), 0.03 * 0.02 * 0.05, 1e-15);
  // Two caps and one side for each of the four lines.
  EXPECT_EQ(Faces(solid).size(), 6u);

  // Spinning the rectangle x in [0.01, 0.03] about the y axis gives a tube.
  tag_t               ring  = 0;
  // The rectangle is centred on this origin, so a width and height of 0.02 put it at x from 0.01
  // to 0.03 and y from 0 to 0.02, clear of the axis.
  const QB_AXIS2_sf_t basis = {{{0.02, 0.01, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  ASSERT_EQ(QB_BODY_create_sheet_rectangle(0.02, 0.02, &basis, &ring), 0);
  const QB_AXIS1_sf_t axis{{{0, 0, 0}}, {{0, 1, 0}}};
  ASSERT_EQ(QB_BODY_spin(ring, &axis, 2 * M_PI), 0);
  // Ring area times height: outer radius 0.03 squared less inner radius 0.01 squared, times pi,
  // times 0.02.
  EXPECT_NEAR(Amount(ring), M_PI * (9e-4 - 1e-4) * 0.02, 1e-15);
  EXPECT_EQ(QB_BODY_spin(ring, &axis, 0.0), QB_ERROR_bad_angle);
}

// Tags taken before the move are compared with those after it as whole vectors, so the order of
// faces and edges must hold as well as the tags.
TEST(Body, TransformKeepsEveryTagAndMovesTheBody)
{
  const tag_t              body   = Block(0.02, 0.02, 0.02);
  const std::vector<tag_t> faces  = Faces(body);
  const std::vector<tag_t> edges  = Edges(body);
  QB_TRANSF_t              transf = 0;
  // Rows times column vectors, with the translation in the last column: a quarter turn about z,
  // then 0.5 along x. This gives x' = 0.5 - y, so y from -0.01 to 0.01 becomes x from 0.49 to
  // 0.51.
  QB_TRANSF_sf_t           sf{{{0, -1, 0, 0.5}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  ASSERT_EQ(QB_TRANSF_create(&sf, &transf), 0);
  QB_TRACK_r_t tracking{};
  ASSERT_EQ(QB_BODY_transform_2(body, transf, 1e-8, &tracking), 0);
  // The tracking record owns storage that has to be released with its own call, also when nothing
  // in it is read.
  QB_TOPOL_track_r_f(&tracking);
  EXPECT_EQ(Faces(body), faces);
  EXPECT_EQ(Edges(body), edges);
  QB_BOX_t box{};
  ASSERT_EQ(QB_TOPOL_find_box(body, &box), 0);
  EXPECT_NEAR(box.coord[0], 0.49, 1e-12);
  EXPECT_NEAR(box.coord[3], 0.51, 1e-12);
  EXPECT_NEAR(Amount(body), 8e-6, 1e-18);

  // Here x' = x + y, which changes angles, so the transform is refused on creation and no body is
  // ever touched by it.
  QB_TRANSF_sf_t skew{{{1, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  EXPECT_EQ(QB_TRANSF_create(&skew, &transf), QB_ERROR_bad_transform);
}

TEST(Body, ReflectionMirrorsTheBodyAndKeepsTagsAndAttributes)
{
  // A block x in [0.01, 0.05] with a blind hole at x = 0.02, mirrored in the plane x = 0.005:
  // x' = 0.01 - x, so the block lies in [-0.04, 0] and the hole at x = -0.01.
  const tag_t body = Block(0.04, 0.02, 0.02, Basis(0.03, 0, 0));
  // The tool runs from z = 0.01 to 0.03 while the block ends at 0.02, so the hole is 0.01 deep and
  // opens at the top. That depth is the last factor in the volume below.
  const tag_t tool = Cylinder(0.004, 0.02, Basis(0.02, 0, 0.01));
  ASSERT_EQ(Boolean(body, {tool}, QB_boolean_subtract), std::vector<tag_t>{body});
  const double volume = 0.04 * 0.02 * 0.02 - M_PI * 0.004 * 0.004 * 0.01;
  ASSERT_NEAR(Amount(body), volume, 1e-15);
  const std::vector<tag_t> walls = FacesOfClass(body, QB_CLASS_cyl);
  ASSERT_EQ(walls.size(), 1u);

  QB_ATTDEF_t    def      = 0;
  const int      owners[] = {QB_CLASS_face};
  const int      fields[] = {QB_FIELD_type_int_c};
  QB_ATTDEF_sf_t defSf{"Test/MirroredFaceMark", QB_ATTDEF_class_01, 1, owners, 1, fields};
  // Created without a lookup first, so the name must not already be defined when the test runs.
  ASSERT_EQ(QB_ATTDEF_create(&defSf, &def), 0);
  QB_ATTRIB_t attrib = 0;
  const int   mark   = 42;
  ASSERT_EQ(QB_ATTRIB_create_empty(walls[0], def, &attrib), 0);
  ASSERT_EQ(QB_ATTRIB_set_ints(attrib, 0, 1, &mark), 0);

  const std::vector<tag_t> faces  = Faces(body);
  const std::vector<tag_t> edges  = Edges(body);
  QB_TRANSF_t              mirror = 0;
  QB_TRANSF_sf_t           sf{{{-1, 0, 0, 0.01}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  ASSERT_EQ(QB_TRANSF_create(&sf, &mirror), 0);
  // Reads the matrix back to show that the reflection is stored as given, including its sign and
  // its offset.
  QB_TRANSF_sf_t back{};
  ASSERT_EQ(QB_TRANSF_ask(mirror, &back), 0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(back.matrix[r][c], sf.matrix[r][c], 1e-12);
  QB_TRACK_r_t tracking{};
  ASSERT_EQ(QB_BODY_transform_2(body, mirror, 1e-8, &tracking), 0);
  QB_TOPOL_track_r_f(&tracking);

  EXPECT_EQ(Faces(body), faces);
  EXPECT_EQ(Edges(body), edges);
  EXPECT_NEAR(Amount(body), volume, 1e-15); // positive: the faces still point outwards
  int                    n      = -1;
  QB_BODY_check_fault_t* faults = nullptr;
  ASSERT_EQ(QB_BODY_check(body, 10, &n, &faults), 0);
  EXPECT_EQ(n, 0);
  QB_MEMORY_free(faults);
  QB_BOX_t box{};
  ASSERT_EQ(QB_TOPOL_find_box(body, &box), 0);
  EXPECT_NEAR(box.coord[0], -0.04, 1e-12);
  EXPECT_NEAR(box.coord[3], 0.0, 1e-12);

  QB_MASS_PROPS_r_t props{};
  // Measures the hole wall alone, through the tag it had before the mirroring. Its centre must be
  // at x = 0.01 - 0.02 = -0.01 and halfway up the hole, z = (0.01 + 0.02) / 2 = 0.015; its amount
  // is the area 2 * pi * r * h.
  ASSERT_EQ(QB_TOPOL_eval_mass_props(1, &walls[0], 1.0, nullptr, &props), 0);
  EXPECT_NEAR(props.c_of_g.coord[0], -0.01, 1e-9);
  EXPECT_NEAR(props.c_of_g.coord[2], 0.015, 1e-9);
  EXPECT_NEAR(props.amount, 2 * M_PI * 0.004 * 0.01, 1e-12);
  int          count   = 0;
  QB_ATTRIB_t* attribs = nullptr;
  ASSERT_EQ(QB_ENTITY_ask_attribs(walls[0], def, &count, &attribs), 0);
  ASSERT_EQ(count, 1);
  int value = 0;
  EXPECT_EQ(QB_ATTRIB_ask_nth_int(attribs[0], 0, 0, &value), 0);
  EXPECT_EQ(value, mark);
  QB_MEMORY_free(attribs);

  // Mirrored twice it is back where it was.
  ASSERT_EQ(QB_BODY_transform_2(body, mirror, 1e-8, nullptr), 0);
  ASSERT_EQ(QB_TOPOL_find_box(body, &box), 0);
  // The low side comes from the high side of the mirrored block: 0.01 - 0 = 0.01.
  EXPECT_NEAR(box.coord[0], 0.01, 1e-12);
  EXPECT_NEAR(Amount(body), volume, 1e-15);

  // A shear or a non-uniform scale is still refused.
  QB_TRANSF_sf_t stretch{{{-1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  EXPECT_EQ(QB_TRANSF_create(&stretch, &mirror), QB_ERROR_bad_transform);
}

// Marks each face of a block with its index, then builds bodies from different selections. The
// marks show which source face each new face came from, while body type and amount show whether
// the selection closed.
TEST(Body, FacesMakeSheetBodiesOrASolidWhenTheyClose)
{
  const tag_t              block = Block(0.04, 0.02, 0.01);
  const std::vector<tag_t> faces = Faces(block);
  ASSERT_EQ(faces.size(), 6u);
  QB_ATTDEF_t    def      = 0;
  const int      owners[] = {QB_CLASS_face};
  const int      fields[] = {QB_FIELD_type_int_c};
  QB_ATTDEF_sf_t defSf{"Test/SheetFaceMark", QB_ATTDEF_class_01, 1, owners, 1, fields};
  ASSERT_EQ(QB_ATTDEF_create(&defSf, &def), 0);
  for (int i = 0; i < 6; ++i)
  {
    QB_ATTRIB_t attrib = 0;
    ASSERT_EQ(QB_ATTRIB_create_empty(faces[i], def, &attrib), 0);
    ASSERT_EQ(QB_ATTRIB_set_ints(attrib, 0, 1, &i), 0);
  }
  // Gives -1 unless the face has exactly one mark, so a lost or doubled mark cannot pass for index
  // 0.
  const auto mark = [&](tag_t face)
  {
    int          count = 0, value = -1;
    QB_ATTRIB_t* attribs = nullptr;
    EXPECT_EQ(QB_ENTITY_ask_attribs(face, def, &count, &attribs), 0);
    if (count == 1)
    {
      EXPECT_EQ(QB_ATTRIB_ask_nth_int(attribs[0], 0, 0, &value), 0);
    }
    QB_MEMORY_free(attribs);
    return value;
  };
  // Copies the returned bodies into a vector and frees the kernel's array, so callers own nothing.
  // Tracking is optional, and whoever passes a record must release it.
  const auto make = [](std::vector<tag_t> from, QB_TRACK_r_t* tracking = nullptr)
  {
    int        n      = 0;
    QB_BODY_t* bodies = nullptr;
    EXPECT_EQ(QB_FACE_make_sheet_bodies(static_cast<int>(from.size()), from.data(), nullptr, &n,
                                        &bodies, tracking),
              0);
    std::vector<tag_t> result(bodies, bodies + n);
    QB_MEMORY_free(bodies);
    return result;
  };
  const auto areaOf = [](tag_t face) { return Amount(face); };

  // All six faces close: a solid of the block's volume, valid, its faces marked as their sources.
  QB_TRACK_r_t             tracking{};
  const std::vector<tag_t> solid = make(faces, &tracking);
  ASSERT_EQ(solid.size(), 1u);
  int type = 0;
  ASSERT_EQ(QB_BODY_ask_type(solid[0], &type), 0);
  EXPECT_EQ(type, QB_BODY_type_solid);
  EXPECT_NEAR(Amount(solid[0]), 0.04 * 0.02 * 0.01, 1e-15);
  int n = -1;
  // Only the number of faults is wanted here, so no list is asked for and none has to be freed.
  ASSERT_EQ(QB_BODY_check(solid[0], 10, &n, nullptr), 0);
  EXPECT_EQ(n, 0);
  const std::vector<tag_t> copied = Faces(solid[0]);
  ASSERT_EQ(copied.size(), 6u);
  // Twelve and not 24: neighbouring faces share their edge in the new body instead of each
  // bringing a copy.
  EXPECT_EQ(Edges(solid[0]).size(), 12u);
  for (int i = 0; i < 6; ++i)
  {
    EXPECT_EQ(mark(copied[i]), i); // listed in the order given
    EXPECT_NEAR(areaOf(copied[i]), areaOf(faces[i]), 1e-15);
  }
  // One record for each face, edge and vertex of the block, 26 in all. The faces come first, in
  // the order given, which the loop below relies on.
  EXPECT_EQ(tracking.n_track_records, 6 + 12 + 8);
  for (int i = 0; i < 6; ++i)
  {
    EXPECT_EQ(tracking.track_records[i].track, QB_TOPOL_track_copy);
    EXPECT_EQ(tracking.track_records[i].original_entities[0], faces[i]);
    EXPECT_EQ(tracking.track_records[i].product_entities[0], copied[i]);
  }
  QB_TOPOL_track_r_f(&tracking);
  EXPECT_EQ(Faces(block), faces); // the source stays as it was
  EXPECT_NEAR(Amount(block), 0.04 * 0.02 * 0.01, 1e-15);

  // Faces that do not close make sheets, one per set that shares edges.
  std::vector<tag_t> sides;
  // Picks faces by area: the long sides have 0.04 * 0.01 = 4e-4, the short ones 2e-4, and top and
  // bottom 8e-4, so the tolerance cannot mix them up.
  for (tag_t f : faces)
    if (SurfClass(f) == QB_CLASS_plane && std::abs(areaOf(f) - 0.04 * 0.01) < 1e-12)
      sides.push_back(f);
  ASSERT_EQ(sides.size(), 2u); // the two long sides face each other
  const std::vector<tag_t> apart = make(sides);
  ASSERT_EQ(apart.size(), 2u);
  for (tag_t sheet : apart)
  {
    ASSERT_EQ(QB_BODY_ask_type(sheet, &type), 0);
    EXPECT_EQ(type, QB_BODY_type_sheet);
    EXPECT_NEAR(Amount(sheet), 0.04 * 0.01, 1e-15);
  }
  // Leaving out one face opens the box, but the other five still hang together by shared edges, so
  // they give one sheet and not five.
  std::vector<tag_t>       five(faces.begin(), faces.begin() + 5);
  const std::vector<tag_t> open = make(five);
  ASSERT_EQ(open.size(), 1u);
  ASSERT_EQ(QB_BODY_ask_type(open[0], &type), 0);
  EXPECT_EQ(type, QB_BODY_type_sheet);
  EXPECT_EQ(Faces(open[0]).size(), 5u);

  // The wall of a cylinder alone is open (its seam bounds it twice, its circles once).
  const tag_t              cyl  = Cylinder(0.01, 0.02);
  const std::vector<tag_t> wall = make(FacesOfClass(cyl, QB_CLASS_cyl));
  ASSERT_EQ(wall.size(), 1u);
  ASSERT_EQ(QB_BODY_ask_type(wall[0], &type), 0);
  EXPECT_EQ(type, QB_BODY_type_sheet);
  EXPECT_NEAR(Amount(wall[0]), 2 * M_PI * 0.01 * 0.02, 1e-12);
  // With both end discs the cylinder closes, and the amount changes from the wall's area to the
  // volume pi * r * r * h.
  const std::vector<tag_t> drum = make(Faces(cyl));
  ASSERT_EQ(drum.size(), 1u);
  EXPECT_NEAR(Amount(drum[0]), M_PI * 1e-4 * 0.02, 1e-12);

  // Faces of two bodies never share an edge: a sheet of each, in the order given.
  const tag_t              other  = Block(0.01, 0.01, 0.01, Basis(1, 0, 0));
  // The face of the other block goes first, so the order of the result can be told apart: 0.01 *
  // 0.01 = 1e-4 for the first piece, mark 0 for the second.
  const std::vector<tag_t> pieces = make({Faces(other)[0], faces[0]});
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_NEAR(Amount(pieces[0]), 1e-4, 1e-15);
  EXPECT_EQ(mark(Faces(pieces[1])[0]), 0);

  // Refused: no faces, a face twice, something that is not a face.
  int        count  = 0;
  QB_BODY_t* bodies = nullptr;
  EXPECT_EQ(QB_FACE_make_sheet_bodies(0, faces.data(), nullptr, &count, &bodies, nullptr),
            QB_ERROR_bad_argument);
  const tag_t twice[] = {faces[0], faces[0]};
  EXPECT_EQ(QB_FACE_make_sheet_bodies(2, twice, nullptr, &count, &bodies, nullptr),
            QB_ERROR_bad_argument);
  // The tag is a body. The test asks only for some error here, not for a particular code.
  EXPECT_NE(QB_FACE_make_sheet_bodies(1, &block, nullptr, &count, &bodies, nullptr), 0);
  // After the refusals the outputs are still empty, so there is nothing to free.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(bodies, nullptr);
}

// The target keeps its tag through intersect and unite, however many tools are used, so the result
// is compared with the target itself.
TEST(Body, IntersectAndUniteWithManyTools)
{
  const tag_t a = Block(0.04, 0.04, 0.04);
  // Covers x from 0 to 0.04 while the first block covers -0.02 to 0.02, so the common part is 0.02
  // wide.
  const tag_t b = Block(0.04, 0.04, 0.04, Basis(0.02, 0, 0));
  ASSERT_EQ(Boolean(a, {b}, QB_boolean_intersect), std::vector<tag_t>{a});
  EXPECT_NEAR(Amount(a), 0.02 * 0.04 * 0.04, 1e-15);

  const tag_t plate = Block(0.1, 0.1, 0.01);
  const tag_t p1    = Cylinder(0.005, 0.01, Basis(-0.02, 0, 0.01));
  // Both pegs stand on the plate's top at z = 0.01 and touch it without overlapping, so the
  // volumes simply add up.
  const tag_t p2    = Cylinder(0.005, 0.01, Basis(0.02, 0, 0.01));
  ASSERT_EQ(Boolean(plate, {p1, p2}, QB_boolean_unite), std::vector<tag_t>{plate});
  EXPECT_NEAR(Amount(plate), 1e-4 + 2 * M_PI * 25e-6 * 0.01, 1e-15);

  // Subtracting everything leaves no body; the target goes with it.
  const tag_t small = Block(0.01, 0.01, 0.01);
  // Reaches from z = -0.05 to 0.05 and past the small block on all sides, so nothing of the target
  // is left.
  const tag_t big   = Block(0.1, 0.1, 0.1, Basis(0, 0, -0.05));
  EXPECT_TRUE(Boolean(small, {big}, QB_boolean_subtract).empty());
  EXPECT_FALSE(Alive(small));
}

TEST(Body, AlignedBoxesAndChecks)
{
  const tag_t body = Block(0.1, 0.08, 0.04);
  // The same block seen in a frame turned 90 degrees about z.
  QB_TOPOL_find_nabox_o_t options;
  // Origin, z axis, then x axis. The frame's x runs along world y and its y along world -x, so the
  // extents 0.1 and 0.08 swap while the height stays. The box is given in frame coordinates, hence
  // the checks on differences between high and low.
  options.frame = {{{0, 0, 0}}, {{0, 0, 1}}, {{0, 1, 0}}};
  QB_NABOX_r_t box{};
  ASSERT_EQ(QB_TOPOL_find_nabox(1, &body, &options, &box), 0);
  EXPECT_NEAR(box.high[0] - box.low[0], 0.08, 1e-12);
  EXPECT_NEAR(box.high[1] - box.low[1], 0.1, 1e-12);
  EXPECT_NEAR(box.high[2] - box.low[2], 0.04, 1e-12);

  int                    n      = -1;
  QB_BODY_check_fault_t* faults = nullptr;
  ASSERT_EQ(QB_BODY_check(body, 10, &n, &faults), 0);
  EXPECT_EQ(n, 0);
  QB_MEMORY_free(faults);

  QB_MASS_PROPS_r_t props{};
  // Despite the array's name the second entry is the body that owns the first; a face and a body
  // in one call are refused.
  const tag_t       faces[] = {Faces(body)[0], body};
  EXPECT_EQ(QB_TOPOL_eval_mass_props(2, faces, 1.0, nullptr, &props), QB_ERROR_bad_argument);
}
