// Records that reference or extract geometry without being machinable features: datum planes,
// offsets, tapers, sews, direct edits, extracted geometry, curves and helixes guiding sweeps, and
// the meta record that owns what a library feature brought in. Built, saved and reloaded.
#include "modl/ReferenceParms.h"

#include "HistoryTestUtils.h"
#include "modl/History.h"
#include "modl/MetaParms.h"
#include "modl/SketchParms.h"
#include "modl/SweepParms.h"
#include "support/HistoryFixtures2.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::Test;

namespace
{
// One row of the table: what to create and what to expect after loading. The class id and values
// go into MODL_create_feature and are compared again with the loaded record.
struct Kind
{
  int                 classId;
  std::vector<double> values;
  bool                onParent; // works on the hole's body
  const char*         type;
};

// The order is relied on: the test pairs the records it makes with these rows by index, and takes
// the first one as the datum plane.
std::vector<Kind> kinds()
{
  return {{DATUM_PARMS::ThisClassId, {0, 0, 20, 0, 0, 1}, false, "DATUM_PLANE"},
          {OFFSET_PARMS::ThisClassId, {1.5}, true, "OFFSET_FACE"},
          {TAPER_PARMS::ThisClassId, {3}, true, "TAPER"},
          {SEW_PARMS::ThisClassId, {0.01}, true, "SEW"},
          {ModlDirectDB::BaseParms::ThisClassId, {2}, true, "MOVE_FACE"},
          {FEATURE_CURVE_PARMS::ThisClassId, {}, false, "CURVE"},
          {HELIX_feature_parms::ThisClassId, {10, 1.5, 5, 0}, false, "HELIX"}};
}
} // namespace

TEST(ReferenceParms, RecordsOfEveryKindBuildKeepTheBodyAndSurviveSaving)
{
  ModelFixture            m    = MakeThreadedHole("reference_kinds");
  const tag_t             hole = m.features[0];
  const std::vector<Kind> all  = kinds();
  std::vector<tag_t>      made;
  // Rows marked onParent refine the hole's body; the others stand alone and get no parent.
  for (const Kind& k : all)
    made.push_back(MODL_create_feature(m.part, k.classId, k.values, k.onParent ? hole : NULL_TAG));
  // Made outside the table because it has a body of its own, which needs separate checks.
  const tag_t extract = GEXP_create_frec(m.part, hole);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  // The refining records keep the body's shape; the extract is a second body of the same volume.
  const tag_t body = FREC_ask_body_of_frec(hole);
  EXPECT_NEAR(BodyVolumeMm3(body), m.volume, 1e-6 * m.volume);
  const tag_t copy = FREC_ask_body_of_frec(extract);
  ASSERT_NE(copy, NULL_TAG);
  EXPECT_NE(copy, body);
  EXPECT_NEAR(BodyVolumeMm3(copy), m.volume, 1e-6 * m.volume);
  EXPECT_TRUE(COPY_BODY_is_copy_frec(extract));
  EXPECT_TRUE(DATUM_PLANE_is_datum_frec(made[0]));
  EXPECT_FALSE(DATUM_PLANE_is_datum_frec(hole));

  const tag_t loaded = SaveAndReload(m.part, "reference_kinds");
  for (std::size_t i = 0; i < made.size(); ++i)
  {
    const Kind& k = all[i];
    SCOPED_TRACE(k.type);
    // Records are looked up again in the loaded part, since the tags in made belong to the part
    // that was saved.
    const tag_t again = SameRecordIn(loaded, made[i]);
    ASSERT_NE(again, NULL_TAG);
    const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(again);
    ASSERT_NE(parms, nullptr);
    EXPECT_TRUE(parms->IsKindOf(k.classId));
    // The doubles are compared exactly, so a value such as 1.5 or 0.01 must come back from the
    // file unrounded.
    EXPECT_EQ(parms->Values(), k.values);
    EXPECT_EQ(FREC_ask_type_text(again).str(), k.type);
  }
  EXPECT_TRUE(
      FREC_ask_parms_of_frec(SameRecordIn(loaded, extract))->IsKindOf(GEXP_parms::ThisClassId));
  // No failure list is asked for, as a return of 0 is enough. The extract's body is measured after
  // this update, so the loaded records must both update and keep the volume.
  EXPECT_EQ(MODL_update_part(loaded, nullptr, true), 0);
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(SameRecordIn(loaded, extract))), m.volume,
              1e-6 * m.volume);
}

TEST(ReferenceParms, ARefiningRecordWithoutParentIsRefused)
{
  const tag_t part = PART_create_part("refine_alone", PART_millimetres);
  // An offset works on its parent's body. Without one, creation itself raises the error, before
  // any update is run.
  EXPECT_THROW(MODL_create_feature(part, OFFSET_PARMS::ThisClassId, {1}), Error::Exception);
}

TEST(ReferenceParms, AHelixGuidesASweepAfterItsSketchAndStaysItsGuideAfterLoading)
{
  const tag_t         part   = PART_create_part("helix_sweep", PART_millimetres);
  std::vector<double> sketch = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  // A 10 x 10 square.
  sketch.insert(sketch.end(),
                {0, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0, 0, 10, 10, 0, 10, 0, 0, 0, 10, 0, 0, 0});
  // After nine leading values the sketch holds six for each line, a start and an end point. Four
  // lines make 33 values in all, and the last line ends where the first began, so the profile is
  // closed.
  const tag_t sk    = MODL_create_feature(part, SKETCH_PARMS::ThisClassId, sketch);
  const tag_t sweep = MODL_create_feature(part, SWEEP_extruded_parms::ThisClassId,
                                          {SWEEP_based_parms::kCreate, 0, 10}, NULL_TAG, sk);
  const tag_t helix = MODL_create_feature(part, HELIX_feature_parms::ThisClassId, {6, 1.5, 5, 0});
  // The first argument must be a sweep, and a sketch is not accepted as the guide. The parent list
  // below also shows that the refused calls left nothing behind.
  EXPECT_THROW(SWEEP_set_guide(sk, helix), Error::Exception);
  EXPECT_THROW(SWEEP_set_guide(sweep, sk), Error::Exception);
  SWEEP_set_guide(sweep, helix);
  // The sketch comes first and the guide after it; the same order is expected once the part is
  // loaded.
  EXPECT_EQ(SWEEP_ask_parent_features(sweep), (std::vector<tag_t>{sk, helix}));
  UpdateOrThrow(part);
  // The volume is that of the straight extrusion, 10 x 10 x 10: the guide is recorded as a parent
  // but does not change the size of the body.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(sweep)), 1000, 1e-3);

  const tag_t loaded = SaveAndReload(part, "helix_sweep");
  EXPECT_EQ(SWEEP_ask_parent_features(SameRecordIn(loaded, sweep)),
            (std::vector<tag_t>{SameRecordIn(loaded, sk), SameRecordIn(loaded, helix)}));
}

TEST(ReferenceParms, TheOwningInstanceIsTheNearestMetaRecordOwningTheRecord)
{
  ModelFixture m     = MakeThreadedHole("owning_instance");
  const tag_t  hole  = m.features[0];
  const tag_t  outer = MODL_create_feature(m.part, META_PARMS::ThisClassId, {});
  const tag_t  inner = MODL_create_feature(m.part, META_PARMS::ThisClassId, {});
  EXPECT_EQ(ModlFeature::GetOwningInstance(hole), NULL_TAG);
  // The chain runs from the hole to inner to outer. The answer is the nearest meta record above
  // the one asked about, so a meta record does not answer itself.
  FREC_set_owner(inner, outer);
  FREC_set_owner(hole, inner);
  EXPECT_EQ(ModlFeature::GetOwningInstance(hole), inner);
  EXPECT_EQ(ModlFeature::GetOwningInstance(inner), outer);
  EXPECT_EQ(ModlFeature::GetOwningInstance(outer), NULL_TAG);
  // A null tag may be asked about and gives a null answer.
  EXPECT_EQ(ModlFeature::GetOwningInstance(NULL_TAG), NULL_TAG);
}
