// The calculators' run driver over real kernel bodies: the undo scope of a run, which failures
// come back as an empty result and which reach the caller, the part body's transform and the
// progress log.
#include "volumes/Cam_VolumeCalculatorBase.h"

#include "cam/Debugger.h"
#include "cam/ToolPath.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "part/Display.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "support/KernelFixtures.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Log.h"
#include "sys/StatusArea.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace Vorn;
using Vorn::Cam::VolumeCalculatorBase;

namespace
{
// The struct starts zeroed, so only the non-zero parts are set: the place along x, the axis along
// +z and the reference direction along +x. Primitives built on it stand upright.
QB_AXIS2_sf_t ZBasis(double x = 0.0)
{
  QB_AXIS2_sf_t basis{};
  basis.location.coord[0]      = x;
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  return basis;
}

// Size and place are in metres, the kernel's unit: Block(0.01) is a 10 mm cube of volume 1e-6. It
// is centred on x and on y = 0 and stands on z = 0, which the box checks further down rely on.
tag_t Block(double size, double x = 0.0)
{
  const QB_AXIS2_sf_t basis = ZBasis(x);
  QB_BODY_t           body  = NULL_TAG;
  Vorn::Test::Check(QB_BODY_create_solid_block(size, size, size, &basis, &body), "block");
  return body;
}

// The count covers the whole session, fixtures included, so tests compare it with a count taken
// before their own work and not with a fixed number. The kernel allocates the array and the caller
// has to free it.
int CountBodies()
{
  int          n        = 0;
  QB_ENTITY_t* entities = nullptr;
  Vorn::Test::Check(QB_SESSION_ask_entities(QB_CLASS_body, &n, &entities), "entities");
  QB_MEMORY_free(entities);
  return n;
}

// For a solid the amount is its volume in cubic metres, so expected values are products of metres:
// a 20 mm cube gives 8e-6.
double Volume(tag_t body)
{
  QB_TOPOL_eval_mass_props_o_t options;
  QB_MASS_PROPS_r_t            props{};
  Vorn::Test::Check(QB_TOPOL_eval_mass_props(1, &body, 0.99, &options, &props), "mass");
  return props.amount;
}

// A calculator whose check and construction are given by the test; it exposes the base's
// protected services the way a calculator uses them.
class ProbeCalculator : public VolumeCalculatorBase
{
public:
  // The check passes by default, so a test that sets only the construction gets as far as running
  // it.
  std::function<bool(ProbeCalculator&)>             check = [](ProbeCalculator&) { return true; };
  std::function<std::vector<int>(ProbeCalculator&)> build;
  // Raised before the construction is called, so a construction that throws is counted too, and
  // zero proves that it was never entered.
  int                                               builds = 0;

  bool        CheckInput() override { return check(*this); }
  const char* GetName() const override { return "ProbeCalculator"; }
  using VolumeCalculatorBase::addTemporaryEntity;
  using VolumeCalculatorBase::log;
  using VolumeCalculatorBase::showBodyInDebugger;
  using VolumeCalculatorBase::showTextInDebugger;

protected:
  // With no construction given the run yields no bodies, which lets tests use a probe just for its
  // services, such as log or SetPartBody.
  std::vector<int> doCreateFeatureBodies() override
  {
    ++builds;
    return build ? build(*this) : std::vector<int>{};
  }
};

class VolumeCalculatorBaseTest : public ::testing::Test
{
protected:
  // The log and the listing window outlive a test, and some tests compare their whole text or
  // expect it to be empty, so both are cleared here along with the object session.
  void SetUp() override
  {
    Part::RegisterPartClasses();
    OM::ResetSessionForTesting();
    System::Log::ClearAll();
    System::ListingWindow::Clear();
  }
  // The registered calculator entries are global. Without the reset, the face analysis registered
  // by one test would still answer in the next.
  void TearDown() override
  {
    Cam::VolumeCalculatorEntries::Reset();
    OM::ResetSessionForTesting();
  }
};
} // namespace

// The temporary is created inside the check itself, so the clean-up has to cover the check as well
// as the construction, which is never reached here.
TEST_F(VolumeCalculatorBaseTest, FailedInputCheckBuildsNothingAndDeletesTemporaries)
{
  ProbeCalculator calculator;
  tag_t           temporary = NULL_TAG;
  calculator.check          = [&](ProbeCalculator& self)
  {
    temporary = Block(0.01);
    self.addTemporaryEntity(temporary);
    return false;
  };
  EXPECT_TRUE(calculator.CreateFeatureBodies().empty());
  EXPECT_EQ(calculator.builds, 0);
  // Starts as true so that the expectation below can hold only if the kernel really wrote false.
  logical alive = 1;
  ASSERT_EQ(QB_ENTITY_is(temporary, &alive), 0);
  EXPECT_FALSE(alive);
}

// Both blocks are made in the same run; only registration as temporary tells them apart. The
// returned 20 mm cube survives with its volume of 8e-6, the registered 10 mm cube does not.
TEST_F(VolumeCalculatorBaseTest, SuccessfulRunKeepsItsBodiesAndDropsTemporaries)
{
  ProbeCalculator calculator;
  tag_t           temporary = NULL_TAG;
  calculator.build          = [&](ProbeCalculator& self)
  {
    temporary = Block(0.01);
    self.addTemporaryEntity(temporary);
    return std::vector<int>{static_cast<int>(Block(0.02))};
  };
  const std::vector<int> result = calculator.CreateFeatureBodies();
  ASSERT_EQ(result.size(), 1u);
  EXPECT_NEAR(Volume(result[0]), 8e-6, 1e-15);
  EXPECT_FALSE(QBPlus::EntityIsAlive(temporary));
}

// Three creations and a boolean, then an error: which errors come back as an empty result with
// the kernel as it was, and which reach the caller (also with the kernel as it was).
TEST_F(VolumeCalculatorBaseTest, ErrorsDuringARunRollBackTheKernelWork)
{
  // One row for each way an error can end a run. The flag for a refused kernel call makes the
  // construction leave a kernel error pending before it raises; the handled flag says whether the
  // caller gets an empty result or the exception.
  struct Case
  {
    const char* name;
    int         code;
    bool        refusedKernelCall; // a kernel error is pending when the error is raised
    bool        handled;
  };
  // The last two rows raise the same code and differ only in the pending kernel error, which is
  // what turns a thrown exception into an empty result. The first row needs no kernel error to be
  // handled.
  const Case cases[] = {
      {"library error", 3935040, false, true},
      {"foreign error", 580203, false, false},
      {"foreign error after a refused kernel call", 580203, true, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    System::Log::ClearAll();
    // Made before the run and placed a metre away, this block must outlast the rollback. It is
    // included in the count taken next, so a rollback that goes too far shows up just as one that
    // stops short.
    const tag_t  kept        = Block(0.03, 1.0);
    const int    bodiesAtRun = CountBodies();
    const double keptVolume  = Volume(kept);

    ProbeCalculator calculator;
    calculator.SetLogProgress(true);
    // The return type has to be spelled out: the body ends in a raise and has no return statement,
    // so it would otherwise be deduced as void and not fit the construction's signature.
    calculator.build = [&](ProbeCalculator&) -> std::vector<int>
    {
      const tag_t a = Block(0.02);
      const tag_t b = Block(0.01);
      (void)Block(0.005, 0.5);
      // The subtraction changes a body made earlier in the same run, so the rollback has to undo a
      // modification and not just delete new bodies.
      QB_BODY_boolean_o_t options;
      options.function = QB_boolean_subtract;
      QB_TRACK_r_t   tracking{};
      QB_boolean_r_t results{};
      Vorn::Test::Check(QB_BODY_boolean_2(a, 1, &b, &options, &tracking, &results), "boolean");
      QB_ENTITY_track_r_f(&tracking);
      QB_boolean_r_f(&results);
      if (c.refusedKernelCall)
      {
        const QB_AXIS2_sf_t basis = ZBasis();
        QB_BODY_t           none  = NULL_TAG;
        // A negative length makes the kernel refuse the block. The code is expected to be non-zero
        // and is not passed on, so the kernel error is still pending when the raise below happens.
        EXPECT_NE(QB_BODY_create_solid_block(-1.0, 1.0, 1.0, &basis, &none), 0);
      }
      ERROR_RAISE(c.code, "raised in the construction");
    };
    if (c.handled)
      EXPECT_TRUE(calculator.CreateFeatureBodies().empty());
    else
      EXPECT_THROW(calculator.CreateFeatureBodies(), Error::Exception);

    EXPECT_EQ(CountBodies(), bodiesAtRun);
    EXPECT_NEAR(Volume(kept), keptVolume, 1e-15);
    // The wording in the log follows the error code and not the outcome: in the third row the text
    // says "Not handled" although the caller receives an empty result.
    const std::string log = System::Log::SystemLogText();
    EXPECT_NE(log.find(std::string("Exception: raised in the construction - ") +
                       (c.code == 3935040 ? " : Handled" : " : Not handled") + " [rollback 1]"),
              std::string::npos)
        << log;
    // The kernel's own error line must appear in the refused row and be absent in the other two,
    // hence the comparison of two booleans.
    EXPECT_EQ(log.find("QB ERROR: QB_BODY_create_solid_block") != std::string::npos,
              c.refusedKernelCall)
        << log;
    // A kernel error left pending would be taken for a failure of the next run, and as the second
    // and third rows show, it changes how a foreign error is treated.
    QB_ERROR_sf_t last{};
    QB_ERROR_ask_last(&last);
    EXPECT_EQ(last.code, 0) << "the kernel error is cleared";
  }
}

// Setting the part body also sets the transform: an occurrence brings its placement in the
// assembly, a plain body clears whatever was set before. Both part units are run because the
// placement is given in part units and the kernel transform is in metres.
TEST_F(VolumeCalculatorBaseTest, PartBodyBringsItsOccurrenceTransform)
{
  for (const bool inch : {false, true})
  {
    SCOPED_TRACE(inch ? "inch" : "mm");
    OM::ResetSessionForTesting();
    const Vorn::Test::TwoOccurrences two = Vorn::Test::MakeTwoOccurrences(inch, 200.0);
    Part::Context::SetWorkPart(two.assembly);
    // The same body is used in two ways: here as seen through the second occurrence, which sits
    // 200 part units along x, and further down directly as the body of its own part.
    const tag_t moved = OCC_find_occurrence(two.occurrences[1], two.body.body);
    const tag_t given = Vorn::Test::MakeBlockWithThroughHole(0.001).body;

    ProbeCalculator calculator;
    // Something is set beforehand so that the result shows SetPartBody replacing it, not merely
    // filling an empty field.
    calculator.SetTransform(given);
    calculator.SetPartBody(moved);
    const tag_t transform = calculator.getTransform();
    ASSERT_NE(transform, NULL_TAG);
    QB_TRANSF_sf_t sf{};
    ASSERT_EQ(QB_TRANSF_ask(transform, &sf), 0);
    // The shift arrives in metres: 200 mm gives 0.2 and 200 inches give 5.08. The last column
    // holds the translation, and the 1 on the diagonal shows that neither a rotation nor a scale
    // came in.
    EXPECT_NEAR(sf.matrix[0][3], 200.0 * (inch ? 0.0254 : 0.001), 1e-12);
    EXPECT_NEAR(sf.matrix[1][3], 0.0, 1e-12);
    EXPECT_NEAR(sf.matrix[0][0], 1.0, 1e-12);

    // Set again, so that the null transform below proves that it was cleared. Without this line
    // the old occurrence transform would be the only thing to clear.
    calculator.SetTransform(given);
    calculator.SetPartBody(two.body.body);
    EXPECT_EQ(calculator.getTransform(), NULL_TAG) << "a body that is no occurrence";
  }
}

// Logging is off until asked for, and then goes both to the system log and to the listing window.
// A line is held to 4095 characters, so 5000 are cut, with the line break added after the cut in
// the system log.
TEST_F(VolumeCalculatorBaseTest, LogWritesOnlyWhenOnAndCutsLongLines)
{
  ProbeCalculator   calculator;
  const std::string long5000(5000, 'x');
  calculator.log("%s", long5000.c_str());
  EXPECT_TRUE(System::Log::SystemLogText().empty());
  EXPECT_TRUE(System::ListingWindow::Text().empty());

  calculator.SetLogProgress(true);
  // Closed on purpose, so that the line found in the window afterwards shows that logging opens it
  // when needed.
  BASE_LISTWIN_close_device();
  calculator.log("%s", long5000.c_str());
  EXPECT_EQ(System::Log::SystemLogText(), std::string(4095, 'x') + "\n");
  const std::vector<std::string> lines = System::ListingWindow::Lines();
  ASSERT_EQ(lines.size(), 1u) << "the listing window is opened for the line";
  EXPECT_EQ(lines[0].size(), 4095u);
}

namespace
{
// The base's shape routines as a calculator calls them.
class ShapesCalculator : public VolumeCalculatorBase
{
public:
  bool        CheckInput() override { return true; }
  const char* GetName() const override { return "Shapes"; }
  using VolumeCalculatorBase::checkSameBody;
  using VolumeCalculatorBase::contains;
  using VolumeCalculatorBase::createCircle;
  using VolumeCalculatorBase::createCone;
  using VolumeCalculatorBase::createCylinder;
  using VolumeCalculatorBase::createEntityInterrogator;
  using VolumeCalculatorBase::createHollowCylinder;
  using VolumeCalculatorBase::createLine;
  using VolumeCalculatorBase::createLinearPath;
  using VolumeCalculatorBase::createSheetFromEdges;
  using VolumeCalculatorBase::createSheetFromWire;
  using VolumeCalculatorBase::createTransform;
  using VolumeCalculatorBase::createWireBodies;
  using VolumeCalculatorBase::createWireBody;
  using VolumeCalculatorBase::getBodyVolume;
  using VolumeCalculatorBase::getEntityInterrogator;
  using VolumeCalculatorBase::getVolume;
  using VolumeCalculatorBase::groupSmoothFaces;
  using VolumeCalculatorBase::removeDisconnectedBodies;
  using VolumeCalculatorBase::rotateBody;
  using VolumeCalculatorBase::subtractFromBodies;
  using VolumeCalculatorBase::transformPoint;
  using VolumeCalculatorBase::translateBody;
  using VolumeCalculatorBase::uniteBodies;

protected:
  // Left empty because the tests on this class call the shape routines directly and never start a
  // run.
  std::vector<int> doCreateFeatureBodies() override { return {}; }
};

// The first three coordinates are the lowest corner and the last three the highest, in metres:
// index 2 is the bottom and index 5 the top along z.
QB_BOX_t BoxOf(tag_t body)
{
  QB_BOX_t box{};
  Vorn::Test::Check(QB_TOPOL_find_box(body, &box), "box");
  return box;
}

// The offsets go to the kernel as they are, in metres, so a caller thinking in part units has to
// scale them first.
tag_t Translation(double x, double y, double z)
{
  QB_VECTOR_t v{{x, y, z}};
  QB_TRANSF_t t = NULL_TAG;
  Vorn::Test::Check(QB_TRANSF_create_translation(&v, &t), "translation");
  return t;
}
} // namespace

// Primitives in part units: the kernel volume over the cube of the part-to-kernel factor is the
// closed form in part units, in a millimetre and an inch part alike.
TEST_F(VolumeCalculatorBaseTest, PrimitivesHaveTheirClosedFormsInPartUnits)
{
  for (const Vorn::Test::PartUnits& units : {Vorn::Test::kMillimetre, Vorn::Test::kInch})
  {
    SCOPED_TRACE(units.name);
    OM::ResetSessionForTesting();
    // The routines take their unit from the work part, so it has to be set before the first shape
    // is made; the same numbers then mean millimetres in one pass and inches in the other.
    Part::Context::SetWorkPart(
        PART_create_part("shapes", units.partToKernel == 0.001 ? PART_millimetres : PART_inches));
    const double     s  = units.partToKernel;
    const double     a  = 0.2; // half angle, radians
    // The radius at the wide end: the cone starts at diameter 10 and widens over its length of 20,
    // so 5 + 20 * tan(0.2) is about 9.05. The frustum formula below uses 5 and this radius.
    const double     r2 = 5.0 + 20.0 * std::tan(a);
    ShapesCalculator shapes;

    // The first argument is a diameter, as the radius squared of 25 in the volume shows. The
    // cylinder hangs down from its origin, from z = 0 to z = -20.
    const tag_t cylinder = shapes.createCylinder(10, 20, NULL_TAG);
    ASSERT_NE(cylinder, NULL_TAG);
    EXPECT_NEAR(Volume(cylinder) / (s * s * s), M_PI * 25 * 20, 1e-9 * 1570.8);
    EXPECT_NEAR(BoxOf(cylinder).coord[2] / s, -20.0, 1e-9);
    EXPECT_NEAR(BoxOf(cylinder).coord[5] / s, 0.0, 1e-9);

    const tag_t cone = shapes.createCone(10, 20, a, NULL_TAG);
    ASSERT_NE(cone, NULL_TAG);
    EXPECT_NEAR(Volume(cone) / (s * s * s), M_PI * 20 / 3 * (25 + 5 * r2 + r2 * r2), 1e-9 * 3000);
    EXPECT_NEAR(BoxOf(cone).coord[5] / s, 0.0, 1e-9);

    // Outer diameter, inner diameter and length: radii of 10 and 5 leave a ring area of pi * 75.
    const tag_t ring = shapes.createHollowCylinder(20, 10, 10, NULL_TAG);
    ASSERT_NE(ring, NULL_TAG);
    EXPECT_NEAR(Volume(ring) / (s * s * s), M_PI * (100 - 25) * 10, 1e-9 * 2356);

    // The sizes are in part units but the transform is in metres, so 5 is multiplied by the
    // factor. The top moves from 0 to 5.
    const tag_t moved = shapes.createCylinder(10, 20, Translation(0, 0, 5 * s));
    EXPECT_NEAR(BoxOf(moved).coord[5] / s, 5.0, 1e-9);

    // Impossible sizes are turned down before the kernel is asked. The unchanged body count shows
    // that nothing was left behind, and the clear kernel error that no refused call was made.
    const int before = CountBodies();
    for (const double bad : {0.0, 180.0})
      EXPECT_EQ(shapes.createCone(10, 20, bad, NULL_TAG), NULL_TAG);
    EXPECT_EQ(shapes.createCone(10, 0, a, NULL_TAG), NULL_TAG);
    EXPECT_EQ(CountBodies(), before);
    QB_ERROR_sf_t last{};
    QB_ERROR_ask_last(&last);
    EXPECT_EQ(last.code, 0) << "no kernel call was made";
  }
}

TEST_F(VolumeCalculatorBaseTest, UniteAndSubtractOverBodyLists)
{
  Part::Context::SetWorkPart(PART_create_part("lists", PART_millimetres));
  ShapesCalculator shapes;
  // Three 20 mm cubes overlapping along x by 10 mm: one body of 40 x 20 x 20.
  const int          before = CountBodies();
  // Along x the cubes cover -10 to 10, 0 to 20 and 10 to 30 mm, together 40 mm. The list is
  // rewritten in place to hold the one united body, and the count shows that the other two are
  // gone.
  std::vector<tag_t> overlapping{Block(0.02, 0.0), Block(0.02, 0.01), Block(0.02, 0.02)};
  shapes.uniteBodies(overlapping);
  ASSERT_EQ(overlapping.size(), 1u);
  EXPECT_NEAR(Volume(overlapping[0]), 0.04 * 0.02 * 0.02, 1e-15);
  EXPECT_EQ(CountBodies(), before + 1);

  // Bodies that do not touch stay separate: the list keeps two different tags, each with the
  // volume of its 10 mm cube, where a union could have returned one or failed.
  std::vector<tag_t> apart{Block(0.01, 0.1), Block(0.01, 0.2)};
  shapes.uniteBodies(apart);
  ASSERT_EQ(apart.size(), 2u);
  EXPECT_NE(apart[0], apart[1]);
  for (const tag_t body : apart)
    EXPECT_NEAR(Volume(body), 1e-6, 1e-15);

  // A 10 mm wall through the middle of a 30 mm cube leaves two pieces of 10 x 30 x 30.
  const tag_t   cube      = Block(0.03, 0.3);
  // Lowered by 5 mm so that the 40 mm wall sticks out 5 mm beyond the 30 mm cube at the top and
  // bottom, as it does in y. The cut then goes right through with no faces of the two bodies
  // coinciding at the rim.
  QB_AXIS2_sf_t basis     = ZBasis(0.3);
  basis.location.coord[2] = -0.005;
  tag_t wall              = NULL_TAG;
  Vorn::Test::Check(QB_BODY_create_solid_block(0.01, 0.04, 0.04, &basis, &wall), "wall");
  // The wall takes x 295 to 305 mm out of a cube that covers 285 to 315, so each piece is 10 mm
  // wide with a volume of 9e-6. One input body can thus come back as several.
  const std::vector<tag_t> parts = shapes.subtractFromBodies(wall, {cube});
  ASSERT_EQ(parts.size(), 2u);
  for (const tag_t piece : parts)
    EXPECT_NEAR(Volume(piece), 0.01 * 0.03 * 0.03, 1e-15);
  // The tool body still belongs to the caller after the cut. With no tool at all, the list comes
  // back as it was given.
  EXPECT_TRUE(QBPlus::EntityIsAlive(wall));
  EXPECT_EQ(shapes.subtractFromBodies(NULL_TAG, {cube}), std::vector<tag_t>{cube});
}

namespace
{
std::vector<tag_t> FacesOf(tag_t body)
{
  int        n     = 0;
  QB_FACE_t* faces = nullptr;
  Vorn::Test::Check(QB_BODY_ask_faces(body, &n, &faces), "faces");
  std::vector<tag_t> out(faces, faces + n);
  QB_MEMORY_free(faces);
  return out;
}

std::vector<tag_t> EdgesOf(tag_t body)
{
  int        n     = 0;
  QB_EDGE_t* edges = nullptr;
  Vorn::Test::Check(QB_BODY_ask_edges(body, &n, &edges), "edges");
  std::vector<tag_t> out(edges, edges + n);
  QB_MEMORY_free(edges);
  return out;
}

// The class belongs to the surface under the face and not to the face, hence the two lookups.
int SurfaceClass(tag_t face)
{
  QB_SURF_t surface = NULL_TAG;
  int       cls     = 0;
  Vorn::Test::Check(QB_FACE_ask_surf(face, &surface), "surface");
  Vorn::Test::Check(QB_ENTITY_ask_class(surface, &cls), "class");
  return cls;
}
} // namespace

// Faces and edges may be mixed as long as they share a body. An empty selection answers false, but
// one spread over two bodies raises an error, so callers cannot treat the two cases alike.
TEST_F(VolumeCalculatorBaseTest, SelectionMustLieOnOneBody)
{
  const tag_t one   = Vorn::Test::MakeBlockWithThroughHole(0.001).body;
  const tag_t other = Vorn::Test::MakeBlockWithThroughHole(0.001).body;
  const auto  faces = FacesOf(one);
  EXPECT_TRUE(ShapesCalculator::checkSameBody({faces[0], faces[1], EdgesOf(one)[0]}));
  EXPECT_FALSE(ShapesCalculator::checkSameBody({}));
  try
  {
    ShapesCalculator::checkSameBody({faces[0], EdgesOf(other)[0]});
    ADD_FAILURE() << "faces of two bodies were taken as one";
  }
  catch (const Error::Exception& error)
  {
    EXPECT_EQ(error.code(), 3935030);
  }
}

TEST_F(VolumeCalculatorBaseTest, InterrogatorOnlyForEntitiesWithAGeometryTypeAndKept)
{
  Part::Context::SetWorkPart(PART_create_part("interrogate", PART_millimetres));
  QB_AXIS2_sf_t basis    = ZBasis();
  tag_t         cylinder = NULL_TAG;
  Vorn::Test::Check(QB_BODY_create_solid_cyl(0.005, 0.01, &basis, &cylinder), "cylinder");
  tag_t wall = NULL_TAG;
  // The cylinder body has a side and two end faces, and the side is picked by its type so that the
  // test does not depend on the order in which the kernel lists them.
  for (const tag_t face : FacesOf(cylinder))
    if (VK_face_ask_type(face) == QB_CLASS_cyl)
      wall = face;
  ASSERT_NE(wall, NULL_TAG);
  const auto interrogator = ShapesCalculator::createEntityInterrogator(wall, NULL_TAG);
  ASSERT_NE(interrogator, nullptr);
  Cam::EntityDescriptor descriptor;
  ASSERT_TRUE(interrogator->GetDescriptor(descriptor));
  EXPECT_EQ(descriptor.kind, 1) << "cylinder";
  EXPECT_EQ(ShapesCalculator::createEntityInterrogator(cylinder, NULL_TAG), nullptr)
      << "a body has no geometry type";
  EXPECT_EQ(ShapesCalculator::createEntityInterrogator(NULL_TAG, NULL_TAG), nullptr);

  ShapesCalculator          calculator;
  Cam::IEntityInterrogator* kept = calculator.getEntityInterrogator(wall, NULL_TAG);
  ASSERT_NE(kept, nullptr);
  // This call names no entity, for which the static routine above returns null, yet the earlier
  // interrogator comes back. The calculator holds on to the first one it makes, so later arguments
  // do not replace it.
  EXPECT_EQ(calculator.getEntityInterrogator(NULL_TAG, NULL_TAG), kept);
}

// A motion stores where it ends, so the start point is not a motion of its own: the first ends at
// the far point and the second back at the start. Both are exactly the given coordinates, with no
// unit conversion.
TEST_F(VolumeCalculatorBaseTest, LinearPathRunsOutAndBackStraight)
{
  const std::unique_ptr<IMotionPath> path =
      ShapesCalculator::createLinearPath(Math::Point3(1, 2, 3), Math::Point3(11, 2, -7));
  ASSERT_EQ(path->AskCount(), 2);
  EXPECT_EQ(path->AskMotion(0).end, (std::array<double, 3>{11, 2, -7}));
  EXPECT_EQ(path->AskMotion(1).end, (std::array<double, 3>{1, 2, 3}));
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(path->AskMotion(i).kind, 0) << "straight";
}

TEST_F(VolumeCalculatorBaseTest, SlotSidesAndRoundEndsGroupAsOneSmoothBand)
{
  // A slot 20 long between two half-round ends of radius 5, 10 high: its sides and ends form one
  // band of area perimeter x height; top and bottom stay apart from it.
  Part::Context::SetWorkPart(PART_create_part("slot", PART_millimetres));
  // The block covers x -10 to 10 and y -5 to 5. A cylinder of radius 5 centred on each end face
  // adds a half-round that meets the long sides tangentially, which is what makes the band smooth.
  QB_AXIS2_sf_t basis  = ZBasis();
  tag_t         pocket = NULL_TAG;
  Vorn::Test::Check(QB_BODY_create_solid_block(0.02, 0.01, 0.01, &basis, &pocket), "block");
  std::vector<tag_t> ends;
  for (const double x : {-0.01, 0.01})
  {
    basis = ZBasis(x);
    // An empty slot is added first and the kernel writes the tag straight into it. The address is
    // used at once, because the next insertion may move the vector's storage.
    ends.emplace_back();
    Vorn::Test::Check(QB_BODY_create_solid_cyl(0.005, 0.01, &basis, &ends.back()), "end");
  }
  QB_BODY_boolean_o_t unite;
  unite.function = QB_boolean_unite;
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t united{};
  Vorn::Test::Check(QB_BODY_boolean_2(pocket, 2, ends.data(), &unite, &tracking, &united), "unite");
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&united);
  const auto                          faces = FacesOf(pocket);
  // Each group is stored under its own first face, which the loop below checks, so the key can
  // serve as the representative of the group.
  std::map<tag_t, std::vector<tag_t>> groups;
  ASSERT_TRUE(ShapesCalculator::groupSmoothFaces(faces, groups));
  size_t                    total = 0;
  const std::vector<tag_t>* band  = nullptr;
  // The members are added up to show that no face is lost or listed twice, while the group holding
  // the cylindrical faces is remembered by address. Meeting a second such group would mean that
  // the band was broken up.
  for (const auto& [key, members] : groups)
  {
    total += members.size();
    EXPECT_EQ(members.front(), key);
    for (const tag_t face : members)
      if (SurfaceClass(face) == QB_CLASS_cyl)
      {
        EXPECT_TRUE(band == nullptr || band == &members) << "all corners in one group";
        band = &members;
      }
  }
  EXPECT_EQ(total, faces.size()) << "every face in exactly one group";
  ASSERT_NE(band, nullptr);
  QB_TOPOL_eval_mass_props_o_t options;
  QB_MASS_PROPS_r_t            props{};
  ASSERT_EQ(QB_TOPOL_eval_mass_props(static_cast<int>(band->size()), band->data(), 0.99, &options,
                                     &props),
            0);
  // Two straight sides of 20 and a full circle of radius 5 give about 71.4 mm, so the band
  // measures about 714 square millimetres. The kernel's area is in square metres, hence the factor
  // 1e6.
  const double perimeter = 2 * 20 + 2 * M_PI * 5;
  EXPECT_NEAR(props.amount * 1e6, perimeter * 10, 1e-6);
}

TEST_F(VolumeCalculatorBaseTest, LinesAndArcsBetweenTheirPoints)
{
  Part::Context::SetWorkPart(PART_create_part("curves", PART_millimetres));
  ShapesCalculator           calculator;
  std::vector<tag_t>         curves;
  std::vector<QB_INTERVAL_t> intervals;
  // Curves and intervals are filled side by side, so one index picks a curve and the piece of it
  // that is meant. The kernel's length in metres is turned into millimetres.
  const auto                 lengthMm = [&](size_t i)
  {
    double length = 0.0;
    Vorn::Test::Check(QB_CURVE_find_length(curves[i], intervals[i], &length), "length");
    return length * 1e3;
  };
  const double origin[3] = {0, 0, 0}, x10[3] = {10, 0, 0}, y10[3] = {0, 10, 0};
  const double z[3] = {0, 0, 1};
  ASSERT_TRUE(calculator.createLine(origin, x10, curves, intervals));
  EXPECT_NEAR(lengthMm(0), 10.0, 1e-9);
  try
  {
    // Equal end points raise an error and must add nothing to the lists: the count of three and
    // the indices 1 and 2 used for the arcs below hold only then.
    calculator.createLine(x10, x10, curves, intervals);
    ADD_FAILURE() << "a line of no length was made";
  }
  catch (const Error::Exception& error)
  {
    EXPECT_EQ(error.code(), 3935054);
  }
  // A quarter circle from +x to +y about +z; reversed, the three quarters the other way.
  ASSERT_TRUE(calculator.createCircle(10, origin, z, x10, y10, false, curves, intervals));
  // The 10 is a radius here, so the full circle is 20 * pi: the quarter is about 15.7 mm and the
  // reversed arc about 47.1 mm. Both run between the same points, and only the flag chooses the
  // side.
  ASSERT_TRUE(calculator.createCircle(10, origin, z, x10, y10, true, curves, intervals));
  ASSERT_EQ(curves.size(), 3u);
  EXPECT_NEAR(lengthMm(1), M_PI * 20 / 4, 1e-9);
  EXPECT_NEAR(lengthMm(2), M_PI * 20 * 3 / 4, 1e-9);
}

TEST_F(VolumeCalculatorBaseTest, TranslationsRotationsAndTurnedDirections)
{
  Part::Context::SetWorkPart(PART_create_part("moves", PART_inches));
  ShapesCalculator calculator;
  const tag_t      cube = Block(0.0254); // one inch, centred on x = y = 0, standing on z = 0
  const double     z[3] = {0, 0, 1}, x[3] = {1, 0, 0}, origin[3] = {0, 0, 0};
  // The distance is in part units, here inches, along the given direction. The cube that stood on
  // z = 0 now reaches from 2 to 3 inches.
  calculator.translateBody(z, 2.0, cube);
  EXPECT_NEAR(BoxOf(cube).coord[2], 2 * 0.0254, 1e-12);
  // A quarter turn about the x axis through the origin takes z in [2, 3] inch to y in [-3, -2].
  calculator.rotateBody(origin, x, M_PI / 2, cube);
  EXPECT_NEAR(BoxOf(cube).coord[1], -3 * 0.0254, 1e-9);
  EXPECT_NEAR(BoxOf(cube).coord[4], -2 * 0.0254, 1e-9);
  EXPECT_NEAR(ShapesCalculator::getBodyVolume(cube), std::pow(0.0254, 3), 1e-15);
  // A face has no volume as a body, which is reported as -1 and not as an error, so callers have
  // to test for it. The general routine on the next line measures a face by its area instead.
  EXPECT_EQ(ShapesCalculator::getBodyVolume(FacesOf(cube)[0]), -1.0);
  EXPECT_GT(ShapesCalculator::getVolume(FacesOf(cube)[0]), 0.0);

  // Directions turn with the rotation and ignore the translation.
  QB_TRANSF_sf_t sf{};
  // A quarter turn about z together with a shift of 5 along x. Direction x must become y; if the
  // shift were applied as it is to a point, the first coordinate would come out as 5 and not 0.
  sf.matrix[0][1]  = -1.0;
  sf.matrix[1][0]  = 1.0;
  sf.matrix[2][2]  = 1.0;
  sf.matrix[0][3]  = 5.0;
  sf.matrix[3][3]  = 1.0;
  QB_TRANSF_t turn = NULL_TAG;
  ASSERT_EQ(QB_TRANSF_create(&sf, &turn), 0);
  const QB_VECTOR_t turned = ShapesCalculator::transformPoint(QB_VECTOR_t{{1, 0, 0}}, turn);
  EXPECT_NEAR(turned.coord[0], 0.0, 1e-15);
  EXPECT_NEAR(turned.coord[1], 1.0, 1e-15);
  // A null transform leaves the vector as it is.
  EXPECT_EQ(ShapesCalculator::transformPoint(QB_VECTOR_t{{1, 2, 3}}, NULL_TAG).coord[1], 2.0);

  // A coordinate system at (2, 0, 0) inch whose x axis is the part's y.
  const double y[3] = {0, 1, 0}, minusX[3] = {-1, 0, 0}, at[3] = {2, 0, 0};
  // The origin is given in part units and the three directions as x, y and z axes. They form a
  // right-handed set, since y crossed with minus x is z, so the result is a pure rotation and
  // shift.
  const tag_t  placed = ShapesCalculator::createTransform(at, y, minusX, z);
  ASSERT_NE(placed, NULL_TAG);
  QB_TRANSF_sf_t placedSf{};
  ASSERT_EQ(QB_TRANSF_ask(placed, &placedSf), 0);
  EXPECT_NEAR(placedSf.matrix[0][3], 2 * 0.0254, 1e-15);
  const QB_VECTOR_t xTurned = ShapesCalculator::transformPoint(QB_VECTOR_t{{1, 0, 0}}, placed);
  EXPECT_NEAR(xTurned.coord[1], 1.0, 1e-15);
}

namespace
{
// Stands in for the face analysis: a given face counts as closed against the body when their
// boxes meet.
class BoxContactAnalysis : public Cam::IFaceAnalysis
{
public:
  void SetLogProgress(bool) override {}
  // Every given face is compared with every body face, and those whose boxes meet are collected.
  // The transforms are ignored, so this holds only for bodies already placed in the same space.
  bool AskClosedAdjacent(const std::vector<tag_t>& faces, const tag_t*,
                         const std::vector<tag_t>& bodyFaces, const tag_t*,
                         std::vector<tag_t>&       closed) override
  {
    for (const tag_t face : faces)
      for (const tag_t other : bodyFaces)
      {
        const QB_BOX_t a = BoxOf(face), b = BoxOf(other);
        bool           meet = true;
        // Two boxes meet when they overlap along all three axes. The slack of 1e-9 m lets boxes
        // that only touch count as meeting.
        for (int i = 0; i < 3; ++i)
          meet = meet && a.coord[i] <= b.coord[i + 3] + 1e-9 && b.coord[i] <= a.coord[i + 3] + 1e-9;
        // A face can meet several faces of the body, but it is to be listed once.
        if (meet && !ShapesCalculator::contains(face, closed))
          closed.push_back(face);
      }
    return true;
  }
  void AskAdjacentFaces(const std::vector<tag_t>&, const std::vector<tag_t>&,
                        std::vector<tag_t>&) override
  {
  }
  bool ClassifyFacesByNormal(const std::vector<tag_t>&, const Math::Vector3&, std::vector<tag_t>&,
                             std::vector<tag_t>&, std::vector<tag_t>&) override
  {
    return true;
  }
  bool IsPlanarFace(tag_t) override { return false; }
  bool AskFaceMidPointAndNormal(tag_t, Math::Point3&, Math::Vector3&) override { return false; }
  bool IsNormalParallel(tag_t, const Math::Vector3&) override { return false; }
  bool IsNormalPerpendicular(tag_t, const Math::Vector3&) override { return false; }
  bool AskVertexCentroid(tag_t, Math::Point3&) override { return false; }
  bool GetLogProgress() const override { return false; }
};
} // namespace

TEST_F(VolumeCalculatorBaseTest, BodiesApartFromThePartAreDroppedOnlyWhenTheyCanBeJudged)
{
  const tag_t              part  = Block(0.02);
  const std::vector<tag_t> top   = {FacesOf(part)[0]};
  // The first cube lies within the part and shares its bottom plane, the second is a metre away. A
  // fresh pair is made for each half of the test because the second half deletes a body.
  const auto               pairs = [] { return std::vector<tag_t>{Block(0.01), Block(0.01, 1.0)}; };
  {
    // The library registers its face analysis when loaded: without it, nothing can be judged.
    Cam::VolumeCalculatorEntries::Reset();
    // With no analysis available the routine returns the list untouched: a body is dropped only on
    // evidence that it is apart, not for lack of an answer.
    ShapesCalculator         blind;
    const std::vector<tag_t> bodies = pairs();
    EXPECT_EQ(blind.removeDisconnectedBodies(top, bodies), bodies) << "no face analysis";
  }
  Cam::VolumeCalculatorEntries::Entries entries;
  entries.faceAnalysis = [] { return std::make_unique<BoxContactAnalysis>(); };
  // Registered before the next calculator is made and used, so that its face analysis can be had
  // from this factory.
  Cam::VolumeCalculatorEntries::Register(entries);
  ShapesCalculator         seeing;
  const std::vector<tag_t> bodies = pairs();
  // Dropping means more than leaving a body out of the result: the distant cube is deleted from
  // the kernel, so its tag must not be used again.
  EXPECT_EQ(seeing.removeDisconnectedBodies(FacesOf(part), bodies), std::vector<tag_t>{bodies[0]});
  EXPECT_FALSE(QBPlus::EntityIsAlive(bodies[1]));
  EXPECT_EQ(seeing.removeDisconnectedBodies(FacesOf(part), {bodies[0]}),
            std::vector<tag_t>{bodies[0]});
}

TEST_F(VolumeCalculatorBaseTest, WiresAndSheetsFromCurvesAndEdges)
{
  Part::Context::SetWorkPart(PART_create_part("wires", PART_millimetres));
  ShapesCalculator           calculator;
  std::vector<tag_t>         curves;
  std::vector<QB_INTERVAL_t> intervals;
  // The first corner is repeated at the end, so four lines between neighbours close the 10 by 5
  // rectangle: 30 mm around and 50 square millimetres inside.
  const double corners[5][3] = {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}, {0, 0, 0}};
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(calculator.createLine(corners[i], corners[i + 1], curves, intervals));
  // The intervals are used up by the call and the list is empty afterwards, so it cannot be reused
  // for a second wire.
  const tag_t wire = ShapesCalculator::createWireBody(curves, intervals);
  ASSERT_NE(wire, NULL_TAG);
  EXPECT_TRUE(intervals.empty());
  EXPECT_NEAR(ShapesCalculator::getVolume(wire) * 1e3, 30.0, 1e-9) << "the wire's length";
  // The same measuring routine gives a length for a wire and an area for a sheet, hence the factor
  // 1e3 above and 1e6 below.
  const tag_t sheet = ShapesCalculator::createSheetFromWire(wire);
  ASSERT_NE(sheet, NULL_TAG);
  EXPECT_NEAR(ShapesCalculator::getVolume(sheet) * 1e6, 50.0, 1e-9);

  // The top and bottom loops of a 20 mm cube: two wires; a sheet from them uses the first.
  const tag_t        cube = Block(0.02);
  std::vector<tag_t> loops;
  for (const tag_t face : FacesOf(cube))
  {
    const QB_BOX_t box = BoxOf(face);
    // Only the flat faces at the top and bottom have no height; the four sides are 20 mm high.
    // Each of the two brings four edges, eight in all.
    if (box.coord[5] - box.coord[2] < 1e-12)
    {
      int        n     = 0;
      QB_EDGE_t* edges = nullptr;
      ASSERT_EQ(QB_FACE_ask_edges(face, &n, &edges), 0);
      loops.insert(loops.end(), edges, edges + n);
      QB_MEMORY_free(edges);
    }
  }
  ASSERT_EQ(loops.size(), 8u);
  EXPECT_EQ(ShapesCalculator::createWireBodies(loops).size(), 2u);
  const int   before = CountBodies();
  // The eight edges form two separate loops, but one sheet comes back, of a single 20 by 20 mm
  // loop. The wire that is not used must not stay in the session.
  const tag_t square = ShapesCalculator::createSheetFromEdges(loops);
  ASSERT_NE(square, NULL_TAG);
  EXPECT_NEAR(ShapesCalculator::getVolume(square) * 1e6, 400.0, 1e-9);
  EXPECT_EQ(CountBodies(), before + 1) << "the second wire is deleted";
}

namespace
{
class RecordingDebugger : public Cam::IDebugBody
{
public:
  void ShowText(const char* text) override { texts.emplace_back(text); }
  void ShowBody(const char* label, tag_t body) override
  {
    labels.emplace_back(label);
    bodies.push_back(body);
    // Measured at once, because the copy is a temporary entity and no longer exists when the run
    // is over.
    volumes.push_back(Volume(body));
  }
  std::vector<std::string> texts, labels;
  std::vector<tag_t>       bodies;
  std::vector<double>      volumes;
};
} // namespace

TEST_F(VolumeCalculatorBaseTest, DebugObjectGetsCopiesAndProgressAsksTheDialog)
{
  ProbeCalculator calculator;
  tag_t           shown = NULL_TAG;
  calculator.build      = [&](ProbeCalculator& self)
  {
    // Kept outside the construction so that the test can afterwards tell the body itself from the
    // copy handed to the debug object.
    shown = Block(0.02);
    self.showBodyInDebugger("block", shown);
    self.showTextInDebugger("built");
    return std::vector<int>{static_cast<int>(shown)};
  };
  calculator.CreateFeatureBodies(); // no debug object: nothing happens

  RecordingDebugger debugger;
  // The registry keeps a plain pointer to a local object, so it is set back to null below, before
  // the object goes out of scope.
  Cam::SetDebugger("VolumeCalculatorDebugger", &debugger);
  // This switch and the flag set next are global. Both are put back right after the run, so that
  // later tests do not ask for dialogs.
  RDEBUG__enabled = true;
  System::Debug::SetFlag("CamCutVolume_ShowProgress", 1);
  System::MessageDialogs::Clear();
  Display::Recorder::Get().Clear();
  const std::vector<int> result = calculator.CreateFeatureBodies();
  System::Debug::UnsetFlag("CamCutVolume_ShowProgress");
  RDEBUG__enabled = false;
  Cam::SetDebugger("VolumeCalculatorDebugger", nullptr);

  ASSERT_EQ(debugger.bodies.size(), 1u);
  EXPECT_EQ(debugger.labels[0], "block");
  EXPECT_NE(debugger.bodies[0], shown) << "the debug object gets a copy";
  EXPECT_NEAR(debugger.volumes[0], 8e-6, 1e-15);
  EXPECT_FALSE(QBPlus::EntityIsAlive(debugger.bodies[0])) << "the copy is a temporary entity";
  EXPECT_TRUE(QBPlus::EntityIsAlive(shown));
  EXPECT_EQ(debugger.texts, std::vector<std::string>{"built"});
  const auto requests = System::MessageDialogs::Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, "ProbeCalculator");
  EXPECT_EQ(requests[0].text, "Resulting bodies\n" + std::to_string(result[0]) + " - ");
  // The result was shown as a preview of a copy while the dialog was open, then put away.
  const auto& recorder = Display::Recorder::Get();
  ASSERT_EQ(recorder.previewBodies.size(), 1u);
  const tag_t preview = recorder.previewBodies[0];
  EXPECT_NE(preview, static_cast<tag_t>(result[0]));
  EXPECT_FALSE(QBPlus::EntityIsAlive(preview));
  EXPECT_TRUE(QBPlus::EntityIsAlive(static_cast<tag_t>(result[0])));
  // The first call makes the preview visible and the second blanks it, in that order around the
  // dialog. The display is then regenerated for the preview, which is a copy, so deleting it
  // leaves the result alone.
  ASSERT_EQ(recorder.previewBlankCalls.size(), 2u);
  EXPECT_FALSE(recorder.previewBlankCalls[0].blank);
  EXPECT_TRUE(recorder.previewBlankCalls[1].blank);
  EXPECT_EQ(recorder.previewBlankCalls[1].bodies, std::vector<tag_t>{preview});
  EXPECT_EQ(recorder.regenerated, std::vector<tag_t>{preview});
}

// A sheet takes another way through the progress display than a solid: it is drawn itself, without
// a copy, under a temporary label that is deleted once the dialog is over.
TEST_F(VolumeCalculatorBaseTest, ProgressDrawsSheetsUnderALabelRemovedAfterTheDialog)
{
  ProbeCalculator calculator;
  calculator.build = [](ProbeCalculator&)
  {
    QB_AXIS2_sf_t basis = ZBasis();
    tag_t         sheet = NULL_TAG;
    Vorn::Test::Check(QB_BODY_create_sheet_rectangle(0.02, 0.01, &basis, &sheet), "sheet");
    return std::vector<int>{static_cast<int>(sheet)};
  };
  RDEBUG__enabled = true;
  System::Debug::SetFlag("CamCutVolume_ShowProgress", 1);
  Display::Recorder::Get().Clear();
  const std::vector<int> result = calculator.CreateFeatureBodies();
  System::Debug::UnsetFlag("CamCutVolume_ShowProgress");
  RDEBUG__enabled = false;

  const auto& recorder = Display::Recorder::Get();
  EXPECT_TRUE(recorder.previewBodies.empty()) << "a sheet is drawn, not previewed";
  ASSERT_EQ(recorder.deletedLabels.size(), 1u);
  // The recorder can still find a label after its deletion, so its contents can be checked once
  // the run is over: one item, the resulting sheet.
  const Display::TempLabel* label = recorder.FindLabel(recorder.deletedLabels[0]);
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(label->items.size(), 1u);
  EXPECT_EQ(label->items[0].entity, static_cast<tag_t>(result[0]));
  // Deleting the label removes just the drawing; the sheet is the run's result and has to survive.
  EXPECT_TRUE(QBPlus::EntityIsAlive(static_cast<tag_t>(result[0])));
}
