// Feature records: names, order, chains, kinds, parameter access and refused creations.
#include "modl/FeatureRecord.h"

#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/DatumCsysParms.h"
#include "modl/FaceLabels.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/MetaParms.h"
#include "modl/SketchParms.h"
#include "modl/SweepParms.h"
#include "part/Part.h"
#include "support/ModelFixtures.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorn;
using namespace Vorn::Test;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Gives the code of the exception that f raises, or 0 if it raises none, so a call that wrongly
// succeeds fails the comparison with a nonzero code. Exceptions of other types pass through to the
// test framework.
int raisedCode(const std::function<void()>& f)
{
  try
  {
    f();
  }
  catch (const Error::Exception& e)
  {
    return e.code();
  }
  return 0;
}
} // namespace

TEST(FeatureRecord, NamesOrderChainsAndKinds)
{
  const ModelFixture m = MakePlateWithHoles("names");
  // The number in brackets counts records along the history, not per kind: the countersink is 4 as
  // the fourth record although it is the first of its kind.
  EXPECT_EQ(FREC_ask_proper_name(m.base).str(), "BLOCK(1)");
  EXPECT_EQ(FREC_ask_proper_name(m.features[2]).str(), "CSUNK_HOLE(4)");
  EXPECT_EQ(FREC_ask_displayed_legacy_name(m.features[0]).str(), "SIMPLE_HOLE(2)");
  FREC_set_custom_name(m.features[0], UString::FromUtf8("PILOT"));
  // A custom name takes the place of the generated one for display and can be used for lookup,
  // while unnamed records are still found by their generated name.
  EXPECT_EQ(FREC_ask_displayed_legacy_name(m.features[0]).str(), "PILOT");
  EXPECT_EQ(FREC_ask_frec_from_name(m.part, "PILOT"), m.features[0]);
  EXPECT_EQ(FREC_ask_frec_from_name(m.part, "CBORE_HOLE(3)"), m.features[1]);

  // The sign follows the order in the history: negative if the first comes earlier, positive if
  // later, 0 for the same record.
  EXPECT_EQ(FREC_sort_frecs(m.base, m.features[0]), -1);
  EXPECT_EQ(FREC_sort_frecs(m.features[2], m.features[1]), 1);
  EXPECT_EQ(FREC_sort_frecs(m.base, m.base), 0);
  std::vector<tag_t> cycled;
  // A null tag starts the cycle and also ends it.
  for (tag_t t = ES_cycle_frecs(m.part, NULL_TAG); t != NULL_TAG; t = ES_cycle_frecs(m.part, t))
    cycled.push_back(t);
  EXPECT_EQ(cycled, (std::vector<tag_t>{m.base, m.features[0], m.features[1], m.features[2]}));

  const tag_t meta = MODL_create_feature(m.part, META_PARMS::ThisClassId, {});
  FREC_set_owner(m.features[1], meta);
  tag_t root = NULL_TAG, foundMeta = NULL_TAG;
  FREC_ask_root_and_meta_of_frec(m.features[1], &root, &foundMeta);
  EXPECT_EQ(root, m.base);
  EXPECT_EQ(foundMeta, meta);
  EXPECT_TRUE(FREC_is_a_meta_frec(meta));
  FREC_ask_root_and_meta_of_frec(m.features[0], &root, &foundMeta);
  // The variable still held the meta record from the call before, so this also shows that the
  // output is cleared for a record without an owner.
  EXPECT_EQ(foundMeta, NULL_TAG);
  // Suppressing the meta record suppresses what it owns.
  SUP_set_suppress_frec(meta, true);
  EXPECT_TRUE(SUP_is_feature_suppressed(m.features[1]));
  // Suppression is inherited from the owner here: the hole counts as suppressed while its own flag
  // stays 0.
  EXPECT_EQ(FREC_ask_suppress_flag(m.features[1]), 0);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  EXPECT_TRUE(FREC_ask_top_faces(m.features[1]).empty());

  const auto* hole = dynamic_cast<HOLE_PARMS*>(FREC_ask_parms_of_frec(m.features[0]));
  ASSERT_NE(hole, nullptr);
  // A class counts as its own kind and as the kind of its base, but not as that of a sibling.
  EXPECT_TRUE(hole->IsKindOf(SIMPLE_HOLE_PARMS::ThisClassId));
  EXPECT_TRUE(hole->IsKindOf(HOLE_PARMS::ThisClassId));
  EXPECT_FALSE(hole->IsKindOf(CBORE_HOLE_PARMS::ThisClassId));
  double dir[3];
  hole->GetHoleDirection(dir);
  EXPECT_EQ(dir[2], -1.0);
  tag_t body = NULL_TAG;
  ASSERT_EQ(FREC_ask_body_eid(m.features[0], &body), 0);
  // A hole changes the body of its base instead of making one, so both records answer with the
  // same body.
  EXPECT_EQ(body, FREC_ask_body_of_frec(m.base));

  const tag_t csys =
      MODL_create_feature(m.part, DATUM_CSYS_parms::ThisClassId, {0, 0, 20, 1, 0, 0, 0, 1, 0});
  EXPECT_TRUE(DATUM_CSYS_is_csys_frec(csys));
  EXPECT_FALSE(DATUM_CSYS_is_csys_frec(m.base));
  ASSERT_EQ(MODL_update_part(m.part), 0);
  EXPECT_EQ(FREC_ask_body_of_frec(csys), NULL_TAG);
}

TEST(FeatureRecord, ExtrudedSketchOfLinesAndArcIsABaseBodyWithSketchMembers)
{
  const tag_t part = PART_create_part("extrude", PART_millimetres);
  // 40 x 20 rectangle closed over the top by a half circle of radius 20.
  std::vector<double> sketch = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Six values per curve. A line is 0, its two end points and a final 0; the arc is 1, centre (20,
  // 20), radius 20 and the angles 0 and 180. The four curves run head to tail and close the
  // outline, with no line between rectangle and half circle.
  sketch.insert(sketch.end(),
                {0, 0, 0, 40, 0, 0, 0, 40, 0, 40, 20, 0, 1, 20, 20, 20, 0, 180, 0, 0, 20, 0, 0, 0});
  const tag_t sk = MODL_create_feature(part, SKETCH_PARMS::ThisClassId, sketch);
  const tag_t ex = MODL_create_feature(part, SWEEP_extruded_parms::ThisClassId,
                                       {SWEEP_based_parms::kCreate, 0, 10}, NULL_TAG, sk);
  UpdateOrThrow(part);
  const tag_t body = FREC_ask_body_of_frec(ex);
  ASSERT_NE(body, NULL_TAG);
  // The profile is 40 * 20 plus half of pi * 20 * 20, extruded by 10 mm: about 14283.2 mm3.
  EXPECT_NEAR(BodyVolumeMm3(body), 10 * (800 + 200 * kPi), 1e-6 * 10000);
  // Four side faces, one per curve, and the two ends.
  EXPECT_EQ(BodyFaceCount(body), 6);
  EXPECT_TRUE(SWEEP_is_a_sweep_frec(ex));
  EXPECT_EQ(SWEEP_ask_parent_features(ex), std::vector<tag_t>{sk});
  const tag_t wire = FREC_ask_body_of_frec(sk);
  ASSERT_NE(wire, NULL_TAG);
  std::vector<tag_t> edges;
  VK_body_ask_edges_sm(wire, edges);
  ASSERT_EQ(edges.size(), 4u);
  for (tag_t e : edges)
    EXPECT_EQ(ES_find_sketch_of_member(e), sk);
  std::vector<tag_t> solidFaces;
  VK_body_ask_faces_sm(body, solidFaces);
  for (tag_t f : solidFaces)
    EXPECT_EQ(MODL_ask_feature_of_rm_entity(f), ex);
  // Membership belongs to the wire edges of the sketch; a face of the solid made from it is not a
  // member.
  EXPECT_EQ(ES_find_sketch_of_member(solidFaces[0]), NULL_TAG);
}

TEST(FeatureRecord, BadCreationsAreRefusedAndCreateNothing)
{
  const tag_t part = PART_create_part("refused", PART_millimetres);
  const tag_t block =
      MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 10, 10, 10});
  // Taken after the block exists, so that whatever a refused call leaves in the part changes the
  // count at the end.
  const size_t count = PART_cycle_objects(part).size();
  struct Case
  {
    const char*           what;
    std::function<void()> create;
    int                   code;
  };
  const Case cases[] = {
      {"too few values",
       [&] {
         MODL_create_feature(part, SIMPLE_HOLE_PARMS::ThisClassId, {1, 2}, block);
       },
       Modl::kErrorBadParameter},
      {"hole without parent",
       [&] {
         // The ten values are complete here, so the missing parent is the reason for the refusal;
         // the case before has the parent but too few values.
         MODL_create_feature(part, SIMPLE_HOLE_PARMS::ThisClassId,
                             {0, 0, 10, 0, 0, -1, 2, 0, 0, 1});
       },
       Modl::kErrorBadParameter},
      {"abstract class", [&] { MODL_create_feature(part, HOLE_PARMS::ThisClassId, {}, block); },
       Modl::kErrorBadParameter},
      {"sweep without sketch",
       [&] {
         MODL_create_feature(part, SWEEP_extruded_parms::ThisClassId, {0, 0, 1});
       },
       Modl::kErrorBadParameter},
      {"not a record", [&] { FREC_ask_proper_name(part); }, Modl::kErrorNotARecord},
  };
  for (const Case& c : cases)
  {
    // Names the failing case in the output, since all of them share one check.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(raisedCode(c.create), c.code);
  }
  EXPECT_EQ(PART_cycle_objects(part).size(), count);
}
