// The calculators that reshape bodies with one kernel operation, on real kernel bodies in a
// millimetre part: spin, sweep, offset, trim and sheets, with their input checks.
#include "volumes/Cam_VolumeCalculatorSweeps.h"

#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "volumes/Cam_FaceAnalysis.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace Vorn;
namespace Factory = Vorn::Cam::VolumeCalculatorFactory;

namespace
{
constexpr double kPi = std::numbers::pi;

// Measures a sheet's area with power 2 or a solid's volume with power 3. The kernel works in
// metres, so the amount is divided by 0.001 to that power: a 10 mm cube is 1e-6 cubic metres, and
// 1e-6 / 1e-9 = 1000.
double amountMm(tag_t body, int power)
{
  QB_TOPOL_eval_mass_props_o_t options;
  QB_MASS_PROPS_r_t            props{};
  const QB_TOPOL_t             topol = body;
  EXPECT_EQ(QB_TOPOL_eval_mass_props(1, &topol, 0.99, &options, &props), 0);
  return props.amount / std::pow(0.001, power);
}

// A block of edge size (mm) standing on z = base (mm), centred on the z axis.
tag_t block(double size, double base = 0.0)
{
  QB_AXIS2_sf_t basis{};
  // The location is the centre of the block's bottom face, not of its volume: size 10 at base 0
  // spans -5 to 5 in x and y and 0 to 10 in z.
  basis.location.coord[2]      = base * 0.001;
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t body               = NULL_TAG;
  EXPECT_EQ(QB_BODY_create_solid_block(size * 0.001, size * 0.001, size * 0.001, &basis, &body), 0);
  return body;
}

// The face of the body whose normal is +Z (the top).
tag_t topOf(tag_t body)
{
  int        n     = 0;
  QB_FACE_t* faces = nullptr;
  EXPECT_EQ(QB_BODY_ask_faces(body, &n, &faces), 0);
  tag_t top      = NULL_TAG;
  auto  analysis = Cam::FaceAnalysis::Create();
  for (int i = 0; i < n; ++i)
  {
    Math::Point3  p;
    Math::Vector3 normal;
    // Planarity is tested first, so the normal is only asked of flat faces. The limit 0.999 allows
    // a tilt of about 2.5 degrees; with no match the result is NULL_TAG.
    if (analysis->IsPlanarFace(faces[i]) &&
        analysis->AskFaceMidPointAndNormal(faces[i], p, normal) && normal[2] > 0.999)
      top = faces[i];
  }
  QB_MEMORY_free(faces);
  return top;
}

// Gives each test a fresh session with a millimetre work part. The tests leave their bodies
// behind, and TearDown deletes them.
class SweepsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Part::RegisterPartClasses();
    OM::ResetSessionForTesting();
    Part::Context::SetWorkPart(PART_create_part("sweeps", PART_millimetres));
    Cam::RegisterFaceAnalysisEntry();
  }
  void TearDown() override
  {
    int          n      = 0;
    QB_ENTITY_t* bodies = nullptr;
    // Asks the session for every body, so blocks, sheets and results go without each test keeping
    // a list. The tags are copied before the kernel's array is freed, and the bodies are deleted
    // before the session is reset.
    QB_SESSION_ask_entities(QB_CLASS_body, &n, &bodies);
    std::vector<tag_t> made(bodies, bodies + n);
    QB_MEMORY_free(bodies);
    QBPlus::DeleteBrevikEntityList(made);
    Cam::VolumeCalculatorEntries::Reset();
    OM::ResetSessionForTesting();
  }
};
} // namespace

TEST_F(SweepsTest, SpinTurnsACopyOfTheProfileAndRefusesAnglesOutsideAFullTurn)
{
  // A 5 x 10 rectangle in the XZ plane from radius 10 to 15 and height 0 to 10.
  QB_AXIS2_sf_t basis{};
  // The centre is at x 12.5 and z 5. With the normal along -Y and the reference along X, the
  // second side runs along Z, so 5 x 10 covers x 10 to 15 and z 0 to 10.
  basis.location               = QB_VECTOR_t{{0.0125, 0.0, 0.005}};
  basis.axis.coord[1]          = -1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t profile            = NULL_TAG;
  ASSERT_EQ(QB_BODY_create_sheet_rectangle(0.005, 0.010, &basis, &profile), 0);
  const double area = amountMm(profile, 2);
  ASSERT_NEAR(area, 50.0, 1e-9);

  const std::vector<int> ring =
      Factory::CreateSpinSheetCalculator(static_cast<int>(profile), 2.0 * kPi, {0, 0, 0}, {0, 0, 1})
          ->CreateFeatureBodies();
  ASSERT_EQ(ring.size(), 1u);
  // A full turn gives a ring of outer radius 15, inner radius 10 and height 10. The same volume
  // follows from the area 50 carried round a circle of radius 12.5.
  EXPECT_NEAR(amountMm(static_cast<tag_t>(ring[0]), 3), kPi * (225.0 - 100.0) * 10.0, 1e-6);
  EXPECT_NEAR(amountMm(profile, 2), area, 1e-9) << "the profile is left as it was";
  EXPECT_NEAR(kPi * 125.0 * 10.0, 3926.99, 0.005);

  // No turn at all and 7.0, just over a full turn of about 6.283, are both refused with an empty
  // result.
  for (const double angle : {0.0, 7.0})
    EXPECT_TRUE(
        Factory::CreateSpinSheetCalculator(static_cast<int>(profile), angle, {0, 0, 0}, {0, 0, 1})
            ->CreateFeatureBodies()
            .empty())
        << angle;
  // The angle is valid here; the axis of zero length is what gets refused.
  EXPECT_TRUE(
      Factory::CreateSpinSheetCalculator(static_cast<int>(profile), kPi, {0, 0, 0}, {0, 0, 0})
          ->CreateFeatureBodies()
          .empty());
}

TEST_F(SweepsTest, OffsetMovesFacesByPartUnitsAndRefusesNoDistance)
{
  const tag_t body = block(10);
  const tag_t top  = topOf(body);
  EXPECT_TRUE(Factory::CreateOffsetFacesCalculator({top}, 0.0)->CreateFeatureBodies().empty());
  EXPECT_NEAR(amountMm(body, 3), 1000.0, 1e-6);
  // A negative distance moves the face against its outward normal, so the top sinks by 2 mm and a
  // layer of 10 x 10 x 2 = 200 goes.
  const std::vector<int> offset =
      Factory::CreateOffsetFacesCalculator({top}, -2.0)->CreateFeatureBodies();
  // The result is the input body's own tag: the offset changes the body in place, where spin works
  // on a copy.
  ASSERT_EQ(offset, std::vector<int>{static_cast<int>(body)});
  EXPECT_NEAR(amountMm(body, 3), 1000.0 - 2.0 * 100.0, 1e-6);

  EXPECT_TRUE(Factory::CreateSweepFacesCalculator({top}, {0, 0, 0})->CreateFeatureBodies().empty());
  EXPECT_NEAR(amountMm(body, 3), 800.0, 1e-6) << "a sweep of no length changes nothing";
}

// A square sheet of 30 mm through the point (mm) with its normal along the axis.
tag_t plane(Math::Point3 point, Math::Vector3 axis, Math::Vector3 reference)
{
  QB_AXIS2_sf_t basis{};
  for (int i = 0; i < 3; ++i)
  {
    // Only the point is scaled to metres; the axis and reference are directions and must stay unit
    // vectors at right angles to each other.
    basis.location.coord[i]      = point[i] * 0.001;
    basis.axis.coord[i]          = axis[i];
    basis.ref_direction.coord[i] = reference[i];
  }
  QB_BODY_t sheet = NULL_TAG;
  // A side of 30 mm, 15 each way from the point, spans the block's 14.14 mm diagonal and its
  // height of 10, so a diagonal cut goes right through.
  EXPECT_EQ(QB_BODY_create_sheet_rectangle(0.03, 0.03, &basis, &sheet), 0);
  int        n     = 0;
  QB_FACE_t* faces = nullptr;
  EXPECT_EQ(QB_BODY_ask_faces(sheet, &n, &faces), 0);
  // The face still belongs to its sheet body, which must live as long as the face is used;
  // TearDown deletes it.
  const tag_t face = n > 0 ? faces[0] : NULL_TAG;
  QB_MEMORY_free(faces);
  return face;
}

TEST_F(SweepsTest, TrimKeepsWhatLiesBehindEachPlanarFace)
{
  // About 0.7071, which makes (r, -r, 0) and (r, r, 0) unit vectors.
  const double r = std::sqrt(0.5);
  // When planar is false the point, normal and reference are not read, and the loop takes a
  // cylinder's wall as the trimming face.
  struct Case
  {
    const char*   what;
    Math::Point3  point;
    Math::Vector3 normal, reference;
    bool          planar;
    double        volume;
  };
  // The diagonal plane runs through the block's corners, so no corner stands off it.
  const Case cases[] = {
      {"a diagonal plane keeps one half", {0, 0, 0}, {r, -r, 0}, {r, r, 0}, true, 500.0},
      {"a plane with nothing behind it gives the body back",
       {100, 0, 0},
       {-1, 0, 0},
       {0, 1, 0},
       true,
       1000.0},
      {"a face that is no plane leaves the body as it is", {}, {}, {}, false, 1000.0},
  };
  for (const Case& c : cases)
  {
    // Each case trims a block of its own, so one cut cannot carry over into the next volume.
    const tag_t body = block(10);
    tag_t       face = NULL_TAG;
    if (c.planar)
      face = plane(c.point, c.normal, c.reference);
    else
    {
      QB_AXIS2_sf_t basis{};
      // The cylinder has radius 4 and runs from z -10 to 5, so its wall passes through the block.
      // The unchanged volume thus shows that the face was ignored, not that it missed.
      basis.location.coord[2]      = -0.01;
      basis.axis.coord[2]          = 1.0;
      basis.ref_direction.coord[0] = 1.0;
      QB_BODY_t cylinder           = NULL_TAG;
      ASSERT_EQ(QB_BODY_create_solid_cyl(0.004, 0.015, &basis, &cylinder), 0);
      int        n     = 0;
      QB_FACE_t* faces = nullptr;
      QB_BODY_ask_faces(cylinder, &n, &faces);
      auto analysis = Cam::FaceAnalysis::Create();
      for (int i = 0; i < n; ++i)
        if (!analysis->IsPlanarFace(faces[i]))
          face = faces[i];
      QB_MEMORY_free(faces);
    }
    ASSERT_NE(face, NULL_TAG) << c.what;
    const std::vector<int> trimmed =
        Factory::CreateTrimFacesCalculator({static_cast<int>(body)}, {face})->CreateFeatureBodies();
    ASSERT_EQ(trimmed.size(), 1u) << c.what;
    EXPECT_NEAR(amountMm(static_cast<tag_t>(trimmed[0]), 3), c.volume, 1e-6) << c.what;
  }
  EXPECT_TRUE(
      Factory::CreateTrimFacesCalculator({}, {topOf(block(10))})->CreateFeatureBodies().empty());

  // Two planes with nothing behind them: one copy comes back and no copy of a copy stays behind.
  const tag_t    body      = block(10);
  const tag_t    beyond    = plane({100, 0, 0}, {-1, 0, 0}, {0, 1, 0});
  const tag_t    above     = plane({0, 0, 100}, {0, 0, -1}, {1, 0, 0});
  QB_PARTITION_t partition = NULL_TAG;
  // Counting the bodies of the block's partition before and after shows copies that the returned
  // list would not reveal.
  ASSERT_EQ(QB_ENTITY_ask_partition(body, &partition), 0);
  auto live = [&]
  {
    int        n      = 0;
    QB_BODY_t* bodies = nullptr;
    EXPECT_EQ(QB_PARTITION_ask_bodies(partition, &n, &bodies), 0);
    QB_MEMORY_free(bodies);
    return n;
  };
  // Counted after the block and both sheets are made, so the difference holds only what the trim
  // leaves.
  const int              before = live();
  const std::vector<int> kept =
      Factory::CreateTrimFacesCalculator({static_cast<int>(body)}, {beyond, above})
          ->CreateFeatureBodies();
  ASSERT_EQ(kept.size(), 1u);
  // The returned body is a copy and the input stays alive beside it. With two planes that each cut
  // everything away, exactly one more body may remain.
  EXPECT_NE(kept[0], static_cast<int>(body));
  EXPECT_NEAR(amountMm(static_cast<tag_t>(kept[0]), 3), 1000.0, 1e-6);
  EXPECT_EQ(live(), before + 1);
}
