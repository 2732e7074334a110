// Records of the holes of a hole package: the package's form data as attributes per form kind,
// update refreshing only what the record still has, faces, direction and position of one hole of
// a package and of an instance of it.
#include "ncfeat/NCFEAT_advanced_hole.h"

#include "HolePackageFixture.h"
#include "NcfeatTestSupport.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "kernel/EntityInterrogator.h"
#include "modl/InstanceSet.h"
#include "om/Update.h"
#include "part/Csystem.h"
#include "part/Expression.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "support/HistoryFixtures2.h"
#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

using namespace Vorn;
using ModlFeature::HolePackageDefinition;
using ModlFeature::HolePackageParms;

namespace
{
// Builds hole packages, makes records for single holes or their instances, and compares the
// attributes, status, faces and placement of those records with the package. The attribute and
// update tests use makePackage with a chosen form kind, while the placement and reload tests use a
// ready-made package fixture. Update tests edit the package's parameters first and then run the
// update, either by logging the record itself or by updating the part. The fixture's fake
// recogniser must be installed before any record is made, which SetUp takes care of.
constexpr double kTol = 1e-9;
using NcfeatTest::definition;
using NcfeatTest::holeType;
using NcfeatTest::makePackage;
using NcfeatTest::Package;

class NcfeatAdvancedHoleTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    m_recognizer.featureTypeOf = &holeType;
    m_recognizer.Install();
  }

  // Makes the record for p.holes[hole], counted from 0. With instance left at NULL_TAG the record
  // stands for the hole itself; otherwise it stands for that instance, though feature and body are
  // still those of the original hole. The work part is switched first, because each package lives
  // in a part of its own.
  NCFEAT_advanced_hole* record(const Package& p, int hole, tag_t instance = NULL_TAG)
  {
    Part::Context::SetWorkPart(p.part);
    return NCFEAT_advanced_holeFactory::object(p.part, UString("HOLE"), p.holes[hole], instance,
                                               FREC_ask_body_of_frec(p.holes[hole]), {}, false);
  }
  // Logs the record itself, so its update runs even if no change in the package would have reached
  // it.
  static void hostUpdate(NCFEAT* r)
  {
    UPDATE_log_object_to_update(r);
    UPDATE_do_update();
  }
  // True as soon as the name exists, even without a value; hasOwnValue tells the two apart.
  static bool has(const NCFEAT& r, const char* name)
  {
    return r.GetAttributeByName(UString(name)) != nullptr;
  }
  static double number(const NCFEAT& r, const char* name)
  {
    // NAN makes a failed read fail the caller's comparison as well, since no tolerance accepts it.
    double value = NAN;
    EXPECT_TRUE(r.ask_attribute_double_value(UString(name), value)) << name;
    return value;
  }
  static std::string text(const NCFEAT& r, const char* name)
  {
    UString value;
    EXPECT_TRUE(r.ask_attribute_string_value(UString(name), value)) << name;
    return value.str();
  }
  // False for a missing attribute as well as for one that keeps its name but has lost its value,
  // so callers check has() too.
  static bool hasOwnValue(const NCFEAT& r, const char* name)
  {
    const Cam::IAttribute* a = r.GetAttributeByName(UString(name));
    return a && a->GetValue() && a->GetValue()->IsSet();
  }

  // A member, so that it lives as long as the test that has it installed.
  CamTest::FakeFeatureRecognizer m_recognizer;
};

// ---- attributes per form kind ----

struct KindCase
{
  const char*              label;
  int                      formKind;
  // Fills the three relief values before the package is made; otherwise they stay as the
  // definition leaves them.
  bool                     relief;
  // Names only are checked here, not values. A name in neither list is not tested for that kind.
  std::vector<const char*> present;
  std::vector<const char*> absent;
};

TEST_F(NcfeatAdvancedHoleTest, PackageAttributesFollowTheFormKind)
{
  // The form's attributes that a general hole must lack. TOLERANCE and DEPTH LIMIT are left out,
  // because the loop expects them for each kind.
  const std::vector<const char*> all     = {"STANDARD",
                                            "SCREW TYPE",
                                            "SCREW SIZE",
                                            "SIZE",
                                            "FIT",
                                            "RADIAL ENGAGE",
                                            "START CHAMFER OFFSET",
                                            "RELIEF CHAMFER OFFSET",
                                            "END CHAMFER DIAMETER",
                                            "END CHAMFER OFFSET",
                                            "END CHAMFER ANGLE",
                                            "NECK CHAMFER OFFSET",
                                            "RELIEF DEPTH"};
  // The same form values appear under different names. The size is SCREW SIZE for kind 1 but SIZE
  // for 2 and 3; the fit is FIT for 1 and 3 but RADIAL ENGAGE for 2; the first end chamfer value
  // is an offset for 1 and 3 but a diameter for 2.
  const KindCase                 cases[] = {
                      {"general holes carry only tolerance and depth limit", 0, false, {}, all},
                      {"screw clearance",
                       1,
                       false,
                       {"STANDARD", "SCREW TYPE", "SCREW SIZE", "FIT", "START CHAMFER OFFSET", "END CHAMFER OFFSET",
                        "END CHAMFER ANGLE", "NECK CHAMFER OFFSET"},
                       {"SIZE", "RADIAL ENGAGE", "END CHAMFER DIAMETER", "RELIEF CHAMFER OFFSET", "RELIEF DEPTH"}},
                      {"threaded",
                       2,
                       false,
                       {"SIZE", "RADIAL ENGAGE", "END CHAMFER DIAMETER", "END CHAMFER ANGLE"},
                       {"SCREW SIZE", "FIT", "END CHAMFER OFFSET"}},
                      {"another kind",
                       3,
                       false,
                       {"SIZE", "FIT", "END CHAMFER OFFSET"},
                       {"SCREW SIZE", "RADIAL ENGAGE", "END CHAMFER DIAMETER"}},
                      {"a relief makes the start chamfer the relief's",
                       1,
                       true,
                       {"RELIEF CHAMFER OFFSET", "RELIEF CHAMFER ANGLE", "RELIEF DEPTH", "RELIEF ANGLE",
                        "RELIEF DIAMETER"},
                       {"START CHAMFER OFFSET", "START CHAMFER ANGLE"}},
  };
  for (const KindCase& c : cases)
  {
    SCOPED_TRACE(c.label);
    HolePackageDefinition d = definition(c.formKind);
    if (c.relief)
    {
      d.relief[0] = 2.0;
      d.relief[1] = 30;
      d.relief[2] = 8.0;
    }
    // Made only after the relief is filled in, since the package takes its form data from d at
    // creation.
    const Package         p = makePackage(d);
    NCFEAT_advanced_hole* r = record(p, 0);
    EXPECT_NEAR(number(*r, "TOLERANCE"), 0.01, kTol);
    // The definition's depth limit of 0 reads as VALUE; the tests below cover 2, UNTIL NEXT, and
    // 3, THROUGH BODY.
    EXPECT_EQ(text(*r, "DEPTH LIMIT"), "VALUE");
    for (const char* name : c.present)
      EXPECT_TRUE(has(*r, name)) << name;
    for (const char* name : c.absent)
      EXPECT_FALSE(has(*r, name)) << name;
  }
}

TEST_F(NcfeatAdvancedHoleTest, PackageAttributeValuesComeFromTheForm)
{
  HolePackageDefinition d = definition(2);
  d.depthLimit            = 3;
  d.relief[0]             = 2.0;
  d.relief[1]             = 30;
  d.relief[2]             = 8.0;
  const Package         p = makePackage(d);
  NCFEAT_advanced_hole* r = record(p, 1);
  EXPECT_EQ(text(*r, "DEPTH LIMIT"), "THROUGH BODY");
  EXPECT_EQ(text(*r, "STANDARD"), "ISO");
  EXPECT_EQ(text(*r, "SCREW TYPE"), "Metric Coarse");
  EXPECT_EQ(text(*r, "SIZE"), "M8x1.25");
  // This is the definition's fit, which a threaded hole shows under this name.
  EXPECT_EQ(text(*r, "RADIAL ENGAGE"), "Normal");
  // The start chamfer pair 0.5 and 90, renamed because a relief is present.
  EXPECT_NEAR(number(*r, "RELIEF CHAMFER OFFSET"), 0.5, kTol);
  EXPECT_NEAR(number(*r, "RELIEF CHAMFER ANGLE"), 90.0, kTol);
  EXPECT_NEAR(number(*r, "END CHAMFER DIAMETER"), 9.0, kTol);
  EXPECT_NEAR(number(*r, "END CHAMFER ANGLE"), 120.0, kTol);
  EXPECT_NEAR(number(*r, "NECK CHAMFER OFFSET"), 0.25, kTol);
  EXPECT_NEAR(number(*r, "NECK CHAMFER ANGLE"), 45.0, kTol);
  // The relief array holds depth, angle and diameter in that order: 2, 30 and 8.
  EXPECT_NEAR(number(*r, "RELIEF DEPTH"), 2.0, kTol);
  EXPECT_NEAR(number(*r, "RELIEF ANGLE"), 30.0, kTol);
  EXPECT_NEAR(number(*r, "RELIEF DIAMETER"), 8.0, kTol);
}

// ---- update ----

TEST_F(NcfeatAdvancedHoleTest, UpdateRefreshesOnlyTheAttributesTheRecordHas)
{
  const Package         p = makePackage(definition(2));
  NCFEAT_advanced_hole* r = record(p, 0);
  // Removed by hand, so that the update has a gap it must not fill.
  ASSERT_TRUE(r->RemoveAttributeByName(UString("STANDARD")));
  // Asking for the coordinate system makes it exist before the update, which gives a tag to
  // compare with afterwards.
  const tag_t csysBefore = r->GetCoordinateSystem() ? r->GetCoordinateSystem()->Tag() : NULL_TAG;
  ASSERT_NE(csysBefore, NULL_TAG);

  HolePackageParms* parms = p.Parms();
  // The offset is held by an expression, so the edit goes through it: 0.5 becomes 0.75.
  EXP_edit_value(EXP_ask_exp_of_tag(parms->GetStartChamfer().offset), 0.75);
  // Switches the end chamfer off, which should empty its attributes without removing them.
  parms->SetValue(HolePackageParms::kEndChamferOff, 1.0);
  parms->SetValue(HolePackageParms::kDepthLimit, 2.0);

  hostUpdate(r);
  EXPECT_EQ(r->GetStatus(), NCFEAT::kChangedAndUpdated);
  EXPECT_NEAR(number(*r, "START CHAMFER OFFSET"), 0.75, kTol);
  EXPECT_EQ(text(*r, "DEPTH LIMIT"), "UNTIL NEXT");
  // A deleted attribute stays deleted; a switched-off chamfer keeps its names without value.
  EXPECT_FALSE(has(*r, "STANDARD"));
  EXPECT_TRUE(has(*r, "END CHAMFER DIAMETER"));
  EXPECT_FALSE(hasOwnValue(*r, "END CHAMFER DIAMETER"));
  EXPECT_FALSE(hasOwnValue(*r, "END CHAMFER ANGLE"));
  // The neck chamfer was not switched off, so its value has to survive.
  EXPECT_TRUE(hasOwnValue(*r, "NECK CHAMFER OFFSET"));
  // The coordinate system is made again at the next request.
  const CSYSTEM* rebuilt = r->GetCoordinateSystem();
  ASSERT_NE(rebuilt, nullptr);
  // A new tag proves that the old system was dropped and not merely adjusted.
  EXPECT_NE(rebuilt->Tag(), csysBefore);

  // Converting an older record writes the package's attributes as a new record gets them.
  r->ZQ8ConvertAttributes();
  // Unlike the update, the conversion puts back the attribute removed above.
  EXPECT_EQ(text(*r, "STANDARD"), "ISO");
}

TEST_F(NcfeatAdvancedHoleTest, APackageChangeReachesItsRecordsThroughThePartsUpdate)
{
  const Package         p = makePackage(definition(1));
  NCFEAT_advanced_hole* r = record(p, 1);
  // Establishes the starting status, so that the later change can only come from the package edit.
  ASSERT_EQ(r->GetStatus(), NCFEAT::kUpToDate);
  EXP_edit_value(EXP_ask_exp_of_tag(p.Parms()->GetStartChamfer().offset), 0.75);
  // The record is never logged here. The part's update carries the edit through the model, and the
  // update after it lets the record catch up.
  Vorn::Test::UpdateOrThrow(p.part);
  UPDATE_do_update();
  EXPECT_EQ(r->GetStatus(), NCFEAT::kChangedAndUpdated);
  EXPECT_NEAR(number(*r, "START CHAMFER OFFSET"), 0.75, kTol);
}

TEST_F(NcfeatAdvancedHoleTest, UpdateLeavesSizeAndFitOfOtherKindsAlone)
{
  const Package         p    = makePackage(definition(3));
  NCFEAT_advanced_hole* r    = record(p, 0);
  const tag_t           size = EXP_create_string_exp(p.part, "other_size", UString("M10"));
  // Puts a new expression in the form data's size slot. For kind 3 the record's update does not
  // follow it, so SIZE keeps M8x1.25 and the status does not change.
  p.Parms()->m_formData[2]   = size;
  hostUpdate(r);
  EXPECT_EQ(r->GetStatus(), NCFEAT::kUpToDate);
  EXPECT_EQ(text(*r, "SIZE"), "M8x1.25");
}

// ---- faces and placement ----

// The axis point of the record's cylindrical face, in part units.
bool cylinderAxis(const std::vector<tag_t>& entities, double point[3], int* cylinders)
{
  *cylinders = 0;
  for (const tag_t e : entities)
  {
    Cam::EntityDescriptor descriptor;
    auto                  interrogator = Cam::IEntityInterrogatorFactory::Create(e, NULL_TAG, 3);
    // Entities without an interrogator or descriptor are skipped, so a list that also contains
    // edges can be passed in.
    if (interrogator && interrogator->GetDescriptor(descriptor) && descriptor.kind == 1)
    {
      ++*cylinders;
      // Each cylinder overwrites the point, so it is meaningful only when exactly one was found.
      interrogator->GetPosition(point);
    }
  }
  // False for none and for several alike; the caller prints the count to tell which.
  return *cylinders == 1;
}

std::vector<tag_t> facesOf(NCFEAT_advanced_hole& r, tag_t frec)
{
  int    count = 0;
  tag_t* faces = nullptr;
  r.GetFacesOfFeature(r.ask_feature_body_tag(), frec, &count, &faces);
  std::vector<tag_t> out(faces, faces + count);
  // The array belongs to the caller, so it is copied into the vector before being freed.
  SM_free(faces);
  return out;
}

TEST_F(NcfeatAdvancedHoleTest, FacesAndPlacementOfOneHoleAmongThree)
{
  const Vorn::Test::ModelFixture m = Vorn::Test::MakeHolePackage();
  // The fixture lists the package first and its three holes after it.
  const Package         p{m.part, m.features[0], {m.features[1], m.features[2], m.features[3]}};
  NCFEAT_advanced_hole* r = record(p, 1);

  const std::vector<tag_t> faces = facesOf(*r, p.holes[1]);
  EXPECT_EQ(faces.size(), 2u); // wall and drill point
  double axis[3];
  int    cylinders = 0;
  ASSERT_TRUE(cylinderAxis(faces, axis, &cylinders)) << cylinders;
  // Only x and y are compared, because the position of a cylinder may lie anywhere along its axis.
  EXPECT_NEAR(axis[0], 0.0, 1e-6);
  EXPECT_NEAR(axis[1], 20.0, 1e-6);

  Math::Vector3 direction;
  Math::Point3  position;
  ASSERT_TRUE(r->GetModelingFeatureDirection(direction));
  ASSERT_TRUE(r->GetModelingFeaturePosition(position));
  EXPECT_TRUE(direction.Equals(Math::Vector3(0, 0, 1), kTol)); // out of the material
  EXPECT_TRUE(position.Equals(Math::Point3(0, 20, 20), kTol));
  // Without an instance, the hole's own feature record gives the name.
  EXPECT_EQ(r->GetNamingFrec(), FREC_ask_frec(p.holes[1]));
}

TEST_F(NcfeatAdvancedHoleTest, AnInstanceOfAPackageHoleGivesItsOwnFacesAndPlacement)
{
  const Vorn::Test::ModelFixture m = Vorn::Test::MakeHolePackage();
  const Package      p{m.part, m.features[0], {m.features[1], m.features[2], m.features[3]}};
  std::vector<tag_t> instances;
  // A count of 2 includes the original, so one instance is created. The step of -40 in y takes the
  // hole from y 20 to y -20.
  ISET_create_iset(p.part, ISET_linear_parms::ThisClassId, {2, 0, -40, 0}, p.holes[1], &instances);
  Vorn::Test::UpdateOrThrow(p.part);
  // Fatal on mismatch, since instances[0] is used from here on.
  ASSERT_EQ(instances.size(), 1u);

  NCFEAT_advanced_hole*    plain    = record(p, 1);
  NCFEAT_advanced_hole*    instance = record(p, 1, instances[0]);
  // The original hole's tag is passed, yet the faces must be the instance's; the record itself
  // knows which instance it stands for.
  const std::vector<tag_t> entities = facesOf(*instance, p.holes[1]);
  double                   axis[3];
  int                      cylinders = 0;
  // Exactly one cylinder also shows that the original hole's wall is not in the list.
  ASSERT_TRUE(cylinderAxis(entities, axis, &cylinders)) << cylinders;
  EXPECT_NEAR(axis[0], 0.0, 1e-6);
  EXPECT_NEAR(axis[1], -20.0, 1e-6);
  EXPECT_GT(entities.size(), 2u); // the instance's edges follow its faces

  Math::Vector3 direction;
  Math::Point3  position;
  ASSERT_TRUE(instance->GetModelingFeatureDirection(direction));
  ASSERT_TRUE(instance->GetModelingFeaturePosition(position));
  EXPECT_TRUE(direction.Equals(Math::Vector3(0, 0, 1), kTol));
  EXPECT_TRUE(position.Equals(Math::Point3(0, -20, 20), kTol));

  EXPECT_EQ(instance->GetNamingFrec(), FREC_ask_frec(instances[0]));
  // Both records share hole and package, so the instance alone makes them differ.
  EXPECT_FALSE(instance->IsEqual(static_cast<const Cam::IFeature*>(plain)));
  auto* dup = dynamic_cast<NCFEAT_advanced_hole*>(instance->create_dup(""));
  ASSERT_NE(dup, nullptr);
  // The duplicate has to carry the instance over, or it would fall back to the original hole and
  // fail the comparison below.
  EXPECT_EQ(dup->GetInstanceFrec(), instances[0]);
  EXPECT_TRUE(dup->IsEqual(static_cast<const Cam::IFeature*>(instance)));

  // Suppressing the instance suppresses its record only.
  EXPECT_FALSE(instance->IsSuppressed());
  SUP_set_suppress_frec(instances[0], true);
  // The answer follows the flag directly, with no update in between.
  EXPECT_TRUE(instance->IsSuppressed());
  EXPECT_FALSE(plain->IsSuppressed());
  // Restored so that the query below sees an unsuppressed instance.
  SUP_set_suppress_frec(instances[0], false);

  std::vector<tag_t> uda;
  instance->GetUdaFeatures(uda);
  // Attributes may sit on the instance or on the package, so both must be among the features
  // returned.
  EXPECT_NE(std::find(uda.begin(), uda.end(), instances[0]), uda.end());
  EXPECT_NE(std::find(uda.begin(), uda.end(), p.package), uda.end());
}
TEST_F(NcfeatAdvancedHoleTest, SavedRecordComesBackWithItsInstanceAndAttributes)
{
  const Vorn::Test::ModelFixture m = Vorn::Test::MakeHolePackage("saved_package");
  const Package      p{m.part, m.features[0], {m.features[1], m.features[2], m.features[3]}};
  std::vector<tag_t> instances;
  ISET_create_iset(p.part, ISET_linear_parms::ThisClassId, {2, 0, -40, 0}, p.holes[1], &instances);
  Vorn::Test::UpdateOrThrow(p.part);
  // The returned pointer is not kept, because the session reset below would leave it stale; the
  // record is found again by class.
  record(p, 1, instances[0]);
  const std::string path =
      (std::filesystem::temp_directory_path() / "ncfeat_advanced_hole.prt").string();
  PartFile::Save(p.part, path);
  OM::ResetSessionForTesting();

  const tag_t part = PartFile::Load(path);
  std::filesystem::remove(path);
  Part::Context::SetWorkPart(part);
  const std::vector<tag_t> records = PART_cycle_objects(part, NCFEAT_advanced_hole::ThisClassId);
  ASSERT_EQ(records.size(), 1u);
  auto* loaded = OM::TagToTypedPointer<NCFEAT_advanced_hole>(records.front());
  ASSERT_NE(loaded, nullptr);
  // Tags from before the reset cannot be compared, so the test asks whether the loaded tag still
  // denotes an instance.
  ASSERT_TRUE(ISET_is_an_instance_frec(loaded->GetInstanceFrec()));
  EXPECT_EQ(text(*loaded, "SIZE"), "M8x1.25");
  EXPECT_NEAR(number(*loaded, "START CHAMFER OFFSET"), 0.5, kTol);

  Math::Point3 position;
  ASSERT_TRUE(loaded->GetModelingFeaturePosition(position));
  // Again 20 - 40 = -20 in y, now worked out from the loaded model.
  EXPECT_TRUE(position.Equals(Math::Point3(0, -20, 20), kTol));
  // The loaded package still drives the record.
  FREC_set_sew_tol(ModlFeature::HolePackageUtils::AskPackageOfFeature(loaded->ask_feature_tag()),
                   0.05);
  // Called directly instead of through the update log, to see its return value: 1 when the new
  // tolerance has been taken over.
  EXPECT_EQ(static_cast<int>(loaded->update()), 1);
  EXPECT_NEAR(number(*loaded, "TOLERANCE"), 0.05, kTol);
}
} // namespace
