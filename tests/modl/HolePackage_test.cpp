// Hole packages of three holes: each hole's faces and location, the form kind's data and
// chamfers, package membership, holes of a patterned package hole, suppression through the
// package, and packages saved, reloaded and updated.
#include "modl/HolePackage.h"

#include "HistoryTestUtils.h"
#include "modl/BlockParms.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/InstanceSet.h"
#include "om/ObjectStore.h"
#include "part/Expression.h"
#include "support/HistoryFixtures2.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

using namespace Vorn;
using namespace Vorn::Test;
using namespace ModlFeature;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Gives null for a record with other parameters. The helpers and tests use the result without a
// check, so pass only package records.
const HolePackageParms* package(tag_t frec)
{
  return dynamic_cast<const HolePackageParms*>(FREC_ask_parms_of_frec(frec));
}

std::string text(tag_t expression)
{
  return ExpDq::AskValueOfStringExp(EXP_ask_exp_of_tag(expression)).str();
}

double value(tag_t expression)
{
  return EXP_ask_value_of_exp(EXP_ask_exp_of_tag(expression));
}

// Used on a fresh package, on a reloaded one and after a full replay, so it relies on nothing but
// the record. An ASSERT in here ends only this helper, and the calling test goes on.
void expectHoles(tag_t packageFrec)
{
  const std::vector<HolePackageHole> holes = package(packageFrec)->GetHoles();
  ASSERT_EQ(holes.size(), 3u);
  // Positions in mm on the top of the plate at z = 20. The order matters, because hole i is
  // compared with row i.
  const double at[3][2] = {{-30, 0}, {0, 20}, {30, 0}};
  for (int i = 0; i < 3; ++i)
  {
    SCOPED_TRACE(i);
    // The stored locations are compared exactly, while the walls further down are read back from
    // the kernel in metres and so get a tolerance.
    EXPECT_EQ(holes[i].location[0], at[i][0]);
    EXPECT_EQ(holes[i].location[1], at[i][1]);
    EXPECT_EQ(holes[i].location[2], 20);
    EXPECT_EQ(HolePackageUtils::AskPackageOfFeature(holes[i].hole), packageFrec);
    std::vector<tag_t> faces, edges;
    ASSERT_EQ(
        HolePackageUtils::HolePackageGetInstanceObjects(holes[i].hole, NULL_TAG, &faces, &edges),
        0);
    // Wall and drill point, the wall standing at the location.
    EXPECT_EQ(faces.size(), 2u);
    EXPECT_FALSE(edges.empty());
    // CylindersOf leaves out faces that are not cylindrical, so one wall remains of the two faces.
    // Its radius of 3.4 is half the diameter of 6.8.
    const std::vector<Cylinder> walls = CylindersOf(holes[i].hole);
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_NEAR(walls[0].x, at[i][0], 1e-6);
    EXPECT_NEAR(walls[0].y, at[i][1], 1e-6);
    EXPECT_NEAR(walls[0].radius, 3.4, 1e-9);
  }
}
} // namespace

TEST(HolePackage, ThreeHolesGiveTheirFacesLocationsAndTheFormData)
{
  const ModelFixture m   = MakeHolePackage("package");
  const tag_t        pkg = m.features[0];
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), m.volume, 1e-6 * m.volume);
  EXPECT_EQ(BodyFaceCount(FREC_ask_body_of_frec(m.base)), m.faces);
  expectHoles(pkg);

  const HolePackageParms* p = package(pkg);
  EXPECT_EQ(p->GetFormKind(), 2);
  EXPECT_EQ(p->GetDepthLimit(), 0);
  EXPECT_EQ(p->GetSewTolerance(), 0.01);
  // Readers of the record take the tolerance through the object model.
  const Vorn::OM::Value tol =
      Vorn::OM::GetAttributeValue(FREC_ask_frec(pkg), FEATURE_RECORD::sew_tolAttId);
  ASSERT_EQ(tol.items.size(), 1u);
  EXPECT_EQ(std::get<double>(tol.items[0]), 0.01);
  EXPECT_EQ(FREC_ask_sew_tol(m.features[1]), 0.0); // a hole of its own gives none
  // The form data holds tags of string expressions and not the text itself, which is why each
  // field is read through text().
  const HolePackageFormData form = p->GetFormData();
  EXPECT_EQ(text(form.standard), "ISO");
  EXPECT_EQ(text(form.screwType), "Metric Coarse");
  EXPECT_EQ(text(form.size), "M8x1.25");
  EXPECT_EQ(text(form.fit), "0.75D");
  // Asserted, because the offset and angle expressions are read right after it. A chamfer that is
  // not active has NULL_TAG for its offset, as the end chamfer shows.
  ASSERT_TRUE(p->GetStartChamfer().IsActive());
  EXPECT_EQ(value(p->GetStartChamfer().offset), 0.5);
  EXPECT_EQ(value(p->GetStartChamfer().angle), 90);
  EXPECT_FALSE(p->GetEndChamfer().IsActive());
  EXPECT_EQ(p->GetEndChamfer().offset, NULL_TAG);
  EXPECT_FALSE(p->GetNeckChamfer().IsActive());
  EXPECT_FALSE(p->GetRelief().IsActive());

  // Starts at 1 because features[0] is the package itself. The first hole is not a slave member,
  // but the ones after it are.
  for (std::size_t i = 1; i < m.features.size(); ++i)
  {
    EXPECT_TRUE(HolePackageUtils::HOLE_is_a_hole_frec(m.features[i]));
    EXPECT_EQ(HolePackageUtils::HolePackageIsASlaveMember(m.features[i]), i > 1);
    double dir[3];
    // The cast is unchecked and holds only for records with HOLE_PARMS, so the loop must stay on
    // the single holes.
    static_cast<const HOLE_PARMS*>(FREC_ask_parms_of_frec(m.features[i]))->GetHoleDirection(dir);
    EXPECT_EQ(dir[2], -1);
  }
  EXPECT_TRUE(HolePackageUtils::HOLE_is_a_hole_frec(pkg));
  EXPECT_FALSE(HolePackageUtils::HOLE_is_a_hole_frec(m.base));
  EXPECT_EQ(HolePackageUtils::AskPackageOfFeature(m.base), NULL_TAG);
}

TEST(HolePackage, InstanceObjectsOfAPatternedPackageHoleAndSuppressionThroughThePackage)
{
  const ModelFixture m    = MakeHolePackage("package_pattern");
  const tag_t        hole = m.features[1];
  std::vector<tag_t> instances;
  // The pattern is made from one hole of the package and not from the package. Its copy is a
  // record of its own, whose wall stands at y = -20.
  ISET_create_iset(m.part, ISET_linear_parms::ThisClassId, {2, 0, -20, 0}, hole, &instances);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  std::vector<tag_t> faces, edges;
  // With an instance given, the faces are those of the copy. With NULL_TAG, as in expectHoles,
  // they are those of the hole itself.
  ASSERT_EQ(HolePackageUtils::HolePackageGetInstanceObjects(hole, instances.at(0), &faces, &edges),
            0);
  ASSERT_EQ(faces.size(), 2u);
  for (tag_t f : faces)
    EXPECT_EQ(MODL_ask_feature_of_rm_entity(f), instances[0]);
  const std::vector<Cylinder> walls = CylindersOf(instances[0]);
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_NEAR(walls[0].y, -20, 1e-6);
  // The copy belongs to features[1], so asking another hole for it has to fail with a non-zero
  // code, as does asking for a record that is no hole.
  EXPECT_NE(
      HolePackageUtils::HolePackageGetInstanceObjects(m.features[2], instances[0], &faces, &edges),
      0);
  EXPECT_NE(HolePackageUtils::HolePackageGetInstanceObjects(m.base, NULL_TAG, &faces, &edges), 0);

  SUP_set_suppress_frec(m.features[0], true);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  // Only the package was suppressed, yet the full 160000 cubic mm are back: its holes went with
  // it, and so did the patterned copy.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), 100 * 80 * 20, 1e-3);
}

TEST(HolePackage, EditingThePackageDiameterChangesEveryHole)
{
  const ModelFixture m = MakeHolePackage("package_diameter");
  const tag_t        d = package(m.features[0])->GetDiameterExpression();
  ASSERT_NE(d, NULL_TAG);
  EXPECT_EQ(FREC_ask_parms_of_frec(m.features[0])->Value(HolePackageParms::kDiameter), 6.8);
  EXPECT_EQ(value(package(m.features[0])->GetDepthExpression()), 15);
  // One edit of the package's expression has to reach every hole, giving each wall a radius of 4.
  EXP_edit_value(EXP_ask_exp_of_tag(d), 8.0);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  for (std::size_t i = 1; i < m.features.size(); ++i)
  {
    const std::vector<Cylinder> walls = CylindersOf(m.features[i]);
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_NEAR(walls[0].radius, 4, 1e-9);
  }
}

TEST(HolePackage, PackageSurvivesSaveReloadAndUpdate)
{
  const ModelFixture m    = MakeHolePackage("package_saved");
  const tag_t        part = SaveAndReload(m.part, "package_saved");
  // Tags of the saved part mean nothing in the loaded one, so the records are found again by their
  // time stamps.
  const tag_t        pkg  = SameRecordIn(part, m.features[0]);
  const tag_t        base = SameRecordIn(part, m.base);
  expectHoles(pkg);
  EXPECT_EQ(text(package(pkg)->GetFormData().size), "M8x1.25");
  EXPECT_EQ(value(package(pkg)->GetStartChamfer().offset), 0.5);
  EXPECT_EQ(package(pkg)->GetSewTolerance(), 0.01);
  ASSERT_EQ(MODL_update_part(part, nullptr, true), 0);
  expectHoles(pkg);
  EXPECT_EQ(package(pkg)->GetSewTolerance(), 0.01);
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(base)), m.volume, 1e-6 * m.volume);
  // The holes are still bound to the package's depth: 5 shallower each.
  EXP_edit_value(EXP_ask_exp_of_tag(package(pkg)->GetDepthExpression()), 10.0);
  ASSERT_EQ(MODL_update_part(part), 0);
  // Each hole loses 5 mm of its cylinder. The drill point only moves up and keeps its volume, so
  // the gain is 3 * pi * 11.56 * 5, about 544.8 cubic mm.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(base)) - m.volume, 3 * kPi * 3.4 * 3.4 * 5,
              1e-6 * m.volume);
}

TEST(HolePackage, ABadSewingToleranceIsRefusedAndMakesNothing)
{
  const tag_t part = PART_create_part("package_bad_tolerance", PART_millimetres);
  const tag_t base =
      MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 80, 20});
  // NaN is tried as well because every ordered comparison with it is false, so a plain test for
  // less than zero would let it through.
  for (const double bad : {-0.01, std::nan("")})
  {
    SCOPED_TRACE(bad);
    HolePackageDefinition d;
    d.sewTolerance = bad;
    // A try block instead of EXPECT_THROW, because the error code is checked too.
    try
    {
      HolePackageUtils::CreateHolePackage(part, base, d, SIMPLE_HOLE_PARMS::ThisClassId,
                                          {0, 0, 20, 0, 0, -1, 6.8, 15, 118, 0}, {{0, 0, 20}});
      ADD_FAILURE() << "a bad sewing tolerance was taken";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), Modl::kErrorBadParameter);
    }
    // Only the block is left, so the refusal came before any package or hole record was added, or
    // took such records away again.
    EXPECT_EQ(FREC_ask_frecs_of_part(part).size(), 1u);
  }
  // The direct setter refuses a negative tolerance as well and leaves the old value of 0 in place.
  EXPECT_THROW(FREC_set_sew_tol(base, -1.0), Error::Exception);
  EXPECT_EQ(FREC_ask_sew_tol(base), 0.0);
}
