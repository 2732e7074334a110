// Transforms, coordinate systems, their matrices and directions.
#include "part/Xform.h"

#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Csystem.h"
#include "part/Dirr.h"
#include "part/ObjectErrors.h"
#include "part/Part.h"
#include "part/PartRoundTrip.h"
#include "sys/Error.h"
#include "sys/Tolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Vorn;
using Math::Point3;
using Math::Vector3;

namespace
{
// Absolute bound for each component, tight enough that only rounding error passes.
constexpr double kTol = 1e-12;

void expectNear(const Vector3& got, const Vector3& want, double tol = kTol)
{
  EXPECT_NEAR(got.X(), want.X(), tol);
  EXPECT_NEAR(got.Y(), want.Y(), tol);
  EXPECT_NEAR(got.Z(), want.Z(), tol);
}

// The point is rewrapped as a vector, so both overloads share one component-by-component check.
void expectNear(const Point3& got, const Point3& want, double tol = kTol)
{
  expectNear(Vector3(got.Data()), Vector3(want.Data()), tol);
}

// Answers 0 when the call returns normally, so a test expecting an error code also fails if
// nothing is raised. Exceptions of other types are not caught here and end the test.
int errorCodeOf(const std::function<void()>& call)
{
  try
  {
    call();
  }
  catch (const Error::Exception& e)
  {
    return e.code();
  }
  return 0;
}

class XformTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    RegisterSmartObjectClasses();
    OM::ResetSessionForTesting();
    // Made after the session reset, so the part belongs to the session the test body works in.
    m_part = PART_create_part("Fixture", PART_millimetres);
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  // World axes at the origin with scale 1. The second argument is the update option, 0 here.
  static tag_t identity()
  {
    return XFORM_create_doubles(NULL_TAG, 0, Point3(), Vector3(1, 0, 0), Vector3(0, 1, 0), 1.0);
  }

  // Objects the tests create with NULL_TAG as their part land in this one, which is how the save
  // test finds them again after reloading it.
  tag_t m_part = NULL_TAG;
};

// Component of the unit diagonal, about 0.7071: (1, 1, 0) has length sqrt(2), so each entry is
// divided by that.
const double kR = 1.0 / std::sqrt(2.0);
} // namespace

// Non-orthogonal, non-unit input gives the ortho-normal right-handed frame in which X keeps its
// direction and Y stays on the side of y in the plane of x and y (closed forms below).
TEST_F(XformTest, SetXyDirectionsGivesTheOrthonormalRightHandedFrame)
{
  // Worked row "diagonal X": X becomes (kR, kR, 0). The part of y = (0, 3, 0) along X is (1.5,
  // 1.5, 0), and taking it away leaves (-1.5, 1.5, 0), which normalises to (-kR, kR, 0). In "Y
  // below X" the remainder is (0, -2, 0), so Y points down and Z = X x Y turns to (0, 0, -1).
  const struct
  {
    const char* name;
    Vector3     x, y;
    Vector3     wantX, wantY, wantZ;
  } cases[] = {
      {"identity", {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"long and leaning", {2, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"diagonal X", {1, 1, 0}, {0, 3, 0}, {kR, kR, 0}, {-kR, kR, 0}, {0, 0, 1}},
      {"Y below X", {1, 0, 0}, {5, -2, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
      {"tilted", {0, 0, 4}, {1, 0, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
  };
  // One transform serves every row, so each result must come from the new directions alone and not
  // from the frame the previous row left behind.
  const tag_t xform = identity();
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    XFORM_set_xy_directions(xform, c.x, c.y);
    const Vector3 x = XFORM_ask_x_direction(xform), y = XFORM_ask_y_direction(xform),
                  z = XFORM_ask_z_direction(xform);
    expectNear(x, c.wantX);
    expectNear(y, c.wantY);
    expectNear(z, c.wantZ);
    // For unit, mutually perpendicular axes this triple product is 1 when right-handed and -1 when
    // left-handed.
    EXPECT_NEAR(Math::Dot(Math::Cross(x, y), z), 1.0, kTol); // right-handed
  }
}

// Parallel directions are refused at the angle tolerance: just inside it they give no frame and
// the transform keeps its old one; just outside they make a frame.
TEST_F(XformTest, NearlyParallelDirectionsAtTheAngleTolerance)
{
  // Read from the library instead of written as a number, so the inputs below stay on either side
  // of the limit if it changes. For such small angles, y = (1, k * tol, 0) leans from X by about k
  // * tol.
  const double tol = EQ_ask_angle_tolerance();
  // This starting frame has Z = (0, 1, 0) x (0, 0, 1) = (1, 0, 0). It differs from the frame asked
  // for below, so a partly applied refusal would show in the X or Z check.
  const tag_t  xform =
      XFORM_create_doubles(NULL_TAG, 0, Point3(1, 2, 3), Vector3(0, 1, 0), Vector3(0, 0, 1), 1.0);
  EXPECT_EQ(errorCodeOf(
                [&] {
                  XFORM_set_xy_directions(xform, {1, 0, 0}, {1, 0.5 * tol, 0});
                }),
            PartObjects::kErrorDegenerateFrame);
  expectNear(XFORM_ask_x_direction(xform), {0, 1, 0});
  expectNear(XFORM_ask_z_direction(xform), {1, 0, 0});

  // Removing the X part of y leaves (0, 2 * tol, 0), which still normalises to a full unit Y. The
  // origin is not touched by setting directions.
  XFORM_set_xy_directions(xform, {1, 0, 0}, {1, 2 * tol, 0});
  expectNear(XFORM_ask_y_direction(xform), {0, 1, 0});
  expectNear(XFORM_ask_point(xform), {1, 2, 3});
}

TEST_F(XformTest, BadInputRaisesAndMakesNothing)
{
  const double      nan    = std::numeric_limits<double>::quiet_NaN();
  // Counted after the fixture has made its part, so the comparison after the loop sees only what
  // the failing calls might leave behind.
  const std::size_t before = OM::ObjectCount();
  const struct
  {
    const char*           name;
    std::function<void()> call;
    int                   code;
  } cases[] = {
      {"zero X",
       [] {
         XFORM_create_doubles(NULL_TAG, 0, {}, {0, 0, 0}, {0, 1, 0}, 1.0);
       },
       PartObjects::kErrorDegenerateFrame},
      {"parallel",
       [] {
         // Opposite directions span no plane either, so they count as parallel.
         XFORM_create_doubles(NULL_TAG, 0, {}, {1, 0, 0}, {-3, 0, 0}, 1.0);
       },
       PartObjects::kErrorDegenerateFrame},
      {"NaN origin",
       [&] {
         XFORM_create_doubles(NULL_TAG, 0, {nan, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0);
       },
       PartObjects::kErrorNotFinite},
      {"zero scale",
       [] {
         XFORM_create_doubles(NULL_TAG, 0, {}, {1, 0, 0}, {0, 1, 0}, 0.0);
       },
       PartObjects::kErrorBadScale},
      {"update option",
       [] {
         // 3 is outside the accepted options; the other tests use 0 and 2.
         XFORM_create_doubles(NULL_TAG, 3, {}, {1, 0, 0}, {0, 1, 0}, 1.0);
       },
       PartObjects::kErrorBadUpdateOption},
      {"not a transform", [] { XFORM_ask_point(NULL_TAG); }, PartObjects::kErrorNotATransform},
      {"csys on nothing", [] { CSYSTEM_xform_create(NULL_TAG, 2, NULL_TAG); },
       PartObjects::kErrorNotATransform},
      {"zero direction",
       [] {
         // A length of 1e-12 is treated as zero, although the vector is not exactly null.
         DIRR_create_doubles(NULL_TAG, 0, {}, {0, 0, 1e-12});
       },
       PartObjects::kErrorDegenerateFrame},
      {"not a matrix",
       []
       {
         double m[9];
         MATRIX_ask_matrix(NULL_TAG, m);
       },
       PartObjects::kErrorNotAMatrix},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorCodeOf(c.call), c.code);
  }
  EXPECT_EQ(OM::ObjectCount(), before);
  const tag_t xform = identity();
  // One bad coordinate refuses the whole point, and the old origin stays.
  EXPECT_EQ(errorCodeOf(
                [&] {
                  XFORM_set_point(xform, {0, nan, 0});
                }),
            PartObjects::kErrorNotFinite);
  expectNear(XFORM_ask_point(xform), {0, 0, 0});
  // The tag names a live object of another class, so the lookup has to check the class and not
  // just whether the tag resolves. Asking for the matrix of an entity without one answers NULL_TAG
  // instead of raising.
  EXPECT_EQ(errorCodeOf([&] { DIRR_ask_direction(xform); }), PartObjects::kErrorNotADirection);
  EXPECT_EQ(ES_ask_matrix_tag_of_entity(xform), NULL_TAG);
}

TEST_F(XformTest, CoordinateSystemFollowsItsTransform)
{
  const tag_t xform =
      XFORM_create_doubles(NULL_TAG, 0, Point3(1, 2, 3), Vector3(1, 0, 0), Vector3(0, 1, 0), 1.0);
  const tag_t csysTag = CSYSTEM_xform_create(NULL_TAG, 2, xform);
  CSYSTEM*    csys    = AskCsystem(csysTag);
  auto*       parms   = dynamic_cast<CSYSTEM_xform_parms*>(csys->GetParms());
  ASSERT_NE(parms, nullptr);
  EXPECT_EQ(parms->GetXform(), xform);
  expectNear(parms->GetOrigin(), {1, 2, 3});
  expectNear(csys->GetOrigin(), {1, 2, 3});

  // Written in place, then updated as replaced: the system takes the new placement at once.
  XFORM_set_point(xform, {-4, 0, 10});
  // A quarter turn about Z: the new Z is (0, 1, 0) x (-1, 0, 0) = (0, 0, 1). The matrix holds the
  // axes one after another, X in entries 0 .. 2, Y in 3 .. 5 and Z in 6 .. 8.
  XFORM_set_xy_directions(xform, {0, 1, 0}, {-1, 0, 0});
  SO_update_called_from_replace(csysTag, 2);
  expectNear(csys->GetOrigin(), {-4, 0, 10});
  expectNear(parms->GetOrigin(), {-4, 0, 10});
  double m[9];
  MATRIX_ask_matrix(ES_ask_matrix_tag_of_entity(csysTag), m);
  expectNear(Vector3(m), {0, 1, 0});
  expectNear(Vector3(m + 3), {-1, 0, 0});
  expectNear(Vector3(m + 6), {0, 0, 1}); // the rotation axis callers read from entries 6 .. 8

  // Without the explicit replace, the update of the transform's change carries it over.
  XFORM_set_point(xform, {7, 7, 7});
  UPDATE_do_update();
  expectNear(csys->GetOrigin(), {7, 7, 7});

  // Handing the same parameters back re-evaluates too; those of another system are refused.
  XFORM_set_point(xform, {0, 0, 1});
  EXPECT_TRUE(csys->SetParms(parms));
  expectNear(csys->GetOrigin(), {0, 0, 1});
  // This system owns parameters of its own, so it refuses those belonging to csys.
  CSYSTEM* other = AskCsystem(CSYSTEM_xform_create(NULL_TAG, 2, identity()));
  EXPECT_FALSE(other->SetParms(parms));
}

// With update option 0 a system keeps its placement through updates until it is asked to update.
TEST_F(XformTest, SystemWithOptionZeroWaitsForTheReplaceUpdate)
{
  const tag_t xform   = identity();
  const tag_t csysTag = CSYSTEM_xform_create(NULL_TAG, 0, xform);
  XFORM_set_point(xform, {5, 0, 0});
  UPDATE_do_update();
  // The transform already stands at (5, 0, 0), yet the system still shows the origin from its
  // creation.
  expectNear(AskCsystem(csysTag)->GetOrigin(), {0, 0, 0});
  SO_update_called_from_replace(csysTag, 0);
  expectNear(AskCsystem(csysTag)->GetOrigin(), {5, 0, 0});
}

TEST_F(XformTest, DeletingTheSystemDeletesItsParametersAndMatrixNotTheTransform)
{
  const tag_t xform   = identity();
  const tag_t csysTag = CSYSTEM_xform_create(NULL_TAG, 2, xform);
  // Both tags are taken while the system exists, because it is the way to reach them and is gone
  // after the update.
  const tag_t parms   = AskCsystem(csysTag)->GetParms()->Tag();
  const tag_t matrix  = ES_ask_matrix_tag_of_entity(csysTag);
  UPDATE_log_entity_to_delete(csysTag);
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(csysTag), nullptr);
  EXPECT_EQ(TAG_ask_pointer_of_tag(parms), nullptr);
  EXPECT_EQ(TAG_ask_pointer_of_tag(matrix), nullptr);
  // The transform is an input the system refers to, not something it owns, so it outlives the
  // system.
  EXPECT_NE(TAG_ask_pointer_of_tag(xform), nullptr);
}

TEST_F(XformTest, UndoToMarkRestoresTransformAndSystem)
{
  const tag_t xform =
      XFORM_create_doubles(NULL_TAG, 2, Point3(1, 1, 1), Vector3(1, 0, 0), Vector3(0, 1, 0), 2.5);
  const tag_t csysTag = CSYSTEM_xform_create(NULL_TAG, 2, xform);
  // The mark comes after the transform and system are made and before they change, so undo must
  // keep both objects and roll back only their values.
  UNDO_mark_t mark    = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "Flip", &mark), 0);
  XFORM_set_point(xform, {0, 0, -10});
  // Turning y over makes Z = (0, 0, -1), so the Z checks after the undo tell the restored frame
  // from the changed one.
  XFORM_set_xy_directions(xform, {1, 0, 0}, {0, -1, 0});
  SO_update_called_from_replace(csysTag, 2);
  const tag_t made = CSYSTEM_xform_create(NULL_TAG, 2, xform);
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);

  expectNear(XFORM_ask_point(xform), {1, 1, 1});
  expectNear(XFORM_ask_z_direction(xform), {0, 0, 1});
  EXPECT_EQ(XFORM_ask_scale(xform), 2.5);
  // No update runs between the undo and this check: the system's own stored placement is restored
  // too.
  expectNear(AskCsystem(csysTag)->GetOrigin(), {1, 1, 1});
  double m[9];
  AskCsystem(csysTag)->GetMatrix(m);
  expectNear(Vector3(m + 6), {0, 0, 1});
  EXPECT_EQ(TAG_ask_pointer_of_tag(made), nullptr);
}

TEST_F(XformTest, SurviveSaveAndReload)
{
  // The axes are cyclically permuted, with Z = (0, 0, 1) x (1, 0, 0) = (0, 1, 0). A matrix saved
  // transposed would read (1, 0, 0) in entries 6 .. 8.
  const tag_t xform = XFORM_create_doubles(NULL_TAG, 0, Point3(10, 20, 30), Vector3(0, 0, 1),
                                           Vector3(1, 0, 0), 1.0);
  CSYSTEM_xform_create(NULL_TAG, 2, xform);
  DIRR_create_doubles(NULL_TAG, 0, Point3(1, 0, 0), Vector3(0, 0, -2));
  const tag_t part = Vorn::Test::ReloadInFreshSession(m_part, "csys.prt");

  // The reloaded objects are looked up by class in the new part, since tags from before the reload
  // are not relied on.
  const std::vector<tag_t> systems = PART_cycle_objects(part, CSYSTEM::ThisClassId);
  ASSERT_EQ(systems.size(), 1u);
  CSYSTEM* csys  = AskCsystem(systems[0]);
  auto*    parms = dynamic_cast<CSYSTEM_xform_parms*>(csys->GetParms());
  ASSERT_NE(parms, nullptr);
  const tag_t loadedXform = parms->GetXform();
  expectNear(XFORM_ask_point(loadedXform), {10, 20, 30});
  expectNear(XFORM_ask_x_direction(loadedXform), {0, 0, 1});
  expectNear(XFORM_ask_y_direction(loadedXform), {1, 0, 0});
  expectNear(XFORM_ask_z_direction(loadedXform), {0, 1, 0});
  expectNear(csys->GetOrigin(), {10, 20, 30});
  double m[9];
  MATRIX_ask_matrix(ES_ask_matrix_tag_of_entity(systems[0]), m);
  expectNear(Vector3(m + 6), {0, 1, 0});
  // The dependency link is restored as well: the one parent is the loaded transform, not the
  // parameters object.
  EXPECT_EQ(csys->GetParents(), std::vector<tag_t>{loadedXform});

  const std::vector<tag_t> directions = PART_cycle_objects(part, DIRR::ThisClassId);
  ASSERT_EQ(directions.size(), 1u);
  // A direction keeps the length it was given, here 2, unlike the axes of a transform.
  expectNear(DIRR_ask_direction(directions[0]), {0, 0, -2});
  expectNear(DIRR_ask_origin(directions[0]), {1, 0, 0});
}
