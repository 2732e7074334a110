// The gate identified features pass, on records of real modelling histories: requested types,
// selected faces, features inside or equal to others, the union of existing features, and the
// light form that only keeps equal features out.

#include "recognition/Cam_FeatureRecognizer.h"

#include "cam/CamSession.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "modl/BlockParms.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "ncfeat/NCFEAT_ftr.h"
#include "ncfeat/NCFEAT_standard.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "support/HistoryFixtures2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Vorn
{
namespace
{
using Cam::FeatureRecognizer;

// Passes records of modelling histories one by one to ValidateAndAddFeature and checks three
// things: its answer, the caller's list of features, and the identified records left in the part.
// BeginIdentification comes before the adds of each run, since it brings the requested types and
// selected faces they are judged by. The list carries over from add to add, so an earlier entry
// can decide the fate of a later one, or be replaced by it. Where a test makes several runs, kept
// records are deleted in between, because features already in the part also take part in the
// decision.
class TestRecognizer : public FeatureRecognizer
{
public:
  using FeatureRecognizer::BeginIdentification;
};

// Derives from the light form, so that add(), which takes the common base by reference, puts it
// through the same calls as the full recogniser.
class LightRecognizer : public Cam::LightWeightFtrRecognizer
{
public:
  using FeatureRecognizer::BeginIdentification;
};

// Hole, boss and a coordinate system grouped in a user-defined feature on a plate.
class FeatureRecognizerValidationTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterNCFEATSchema();
    RegisterNCFEAT_LISTSchema();
    OM::ResetSessionForTesting();
    CamTest::FakeFeatureRecognizer::MakeWorkPart();
    m_model = Vorn::Test::MakeUserDefinedFeatureSet();
    // Root and work part must both be the model's part, since recordsInPart() counts there.
    Part::Context::SetRootPart(m_model.part);
    Part::Context::SetWorkPart(m_model.part);
    CAM_session_start();
    m_body = FREC_ask_body_of_frec(m_model.base);
  }
  void TearDown() override
  {
    CAM_session_end();
    OM::ResetSessionForTesting();
  }
  // The indexes follow the order of the fixture's feature list: 0 is the hole, 1 the boss, 3 the
  // user-defined feature grouping them.
  FEATURE_RECORD* hole() const { return FREC_ask_frec(m_model.features[0]); }
  FEATURE_RECORD* boss() const { return FREC_ask_frec(m_model.features[1]); }
  FEATURE_RECORD* udf() const { return FREC_ask_frec(m_model.features[3]); }

  // Passes m_body as it is at the time of the call, so a test that changes the model or the part
  // has to set m_body first.
  bool add(FeatureRecognizer& r, FEATURE_RECORD* record, MFM_source_type_e source,
           std::vector<tag_t>& features, tag_t definingBody = NULL_TAG)
  {
    return r.ValidateAndAddFeature(definingBody, record, source, {}, NULL_TAG, m_body, features);
  }
  static bool        alive(tag_t tag) { return OM_ask_object_of_tag(tag) != nullptr; }
  // The tag must name a live NCFEAT, since the result of the cast is used without a check.
  static std::string typeOf(tag_t tag)
  {
    return dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag))->GetType().str();
  }
  // Records of identified features in the work part.
  size_t recordsInPart() const
  {
    // Counts over the whole part, not over the caller's list, so a rejected record that was not
    // deleted shows up as a surplus.
    size_t n = 0;
    for (const tag_t t : PART_cycle_objects(m_model.part))
      if (dynamic_cast<NCFEAT_ftr*>(OM_ask_object_of_tag(t)))
        ++n;
    return n;
  }

  Vorn::Test::ModelFixture m_model;
  tag_t                    m_body = NULL_TAG;
  TestRecognizer           m_recognizer;
};

TEST_F(FeatureRecognizerValidationTest, AFeatureHoldingAnotherReplacesItAndOneInsideIsDropped)
{
  // Both types are requested, so neither record can be dropped for its type and only containment
  // decides.
  const std::vector<UString> types{UString("SIMPLE_HOLE"), UString("LOCATING_PIN")};
  // The hole first: the user-defined feature that holds its faces takes its place.
  {
    m_recognizer.BeginIdentification(types, {}, false);
    std::vector<tag_t> features;
    ASSERT_TRUE(add(m_recognizer, hole(), MFM_SOURCE_MODEL_FEATURE, features));
    // Copied before the next add, which takes this entry out of the list.
    const tag_t holeRecord = features.at(0);
    EXPECT_EQ(typeOf(holeRecord), "SIMPLE_HOLE");
    ASSERT_TRUE(add(m_recognizer, udf(), MFM_SOURCE_UDF_MEMBER, features));
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(typeOf(features[0]), "LOCATING_PIN");
    EXPECT_FALSE(alive(holeRecord));
    for (const tag_t t : features)
      OM_delete_object(OM_ask_object_of_tag(t));
  }
  // The hole after it lies inside: dropped and deleted.
  {
    m_recognizer.BeginIdentification(types, {}, false);
    std::vector<tag_t> features;
    ASSERT_TRUE(add(m_recognizer, udf(), MFM_SOURCE_UDF_MEMBER, features));
    // Taken with the user-defined feature already recorded, so the rejected hole must leave the
    // count unchanged.
    const size_t before = recordsInPart();
    EXPECT_FALSE(add(m_recognizer, hole(), MFM_SOURCE_MODEL_FEATURE, features));
    EXPECT_EQ(features.size(), 1u);
    EXPECT_EQ(recordsInPart(), before);
  }
}

TEST_F(FeatureRecognizerValidationTest, EqualFeaturesAreKeptOnce)
{
  // The block only supplies a second body, used as the defining body in the last add.
  const tag_t block =
      MODL_create_feature(m_model.part, BLOCK_feature_parms::ThisClassId, {300, 0, 0, 10, 10, 10});
  Vorn::Test::UpdateOrThrow(m_model.part);
  // Asked again after the update, so that the adds use the body the model has now.
  m_body = FREC_ask_body_of_frec(m_model.base);
  m_recognizer.BeginIdentification({UString("SIMPLE_HOLE")}, {}, false);
  std::vector<tag_t> features;
  ASSERT_TRUE(add(m_recognizer, hole(), MFM_SOURCE_MODEL_FEATURE, features));
  const size_t records = recordsInPart();
  // The same feature again: listed already, and no second record is left in the part.
  EXPECT_TRUE(add(m_recognizer, hole(), MFM_SOURCE_MODEL_FEATURE, features));
  // The answer true means the feature is in the list, not that it was added: the second add
  // succeeds and the size stays 1.
  EXPECT_EQ(features.size(), 1u);
  EXPECT_EQ(recordsInPart(), records);
  // Another record on the same faces (defined by another body) is dropped.
  EXPECT_FALSE(
      add(m_recognizer, hole(), MFM_SOURCE_MODEL_FEATURE, features, FREC_ask_body_of_frec(block)));
  EXPECT_EQ(features.size(), 1u);
  EXPECT_EQ(recordsInPart(), records);
}

TEST_F(FeatureRecognizerValidationTest, TypesNotAskedForAndFeaturesOffTheSelectionAreDropped)
{
  std::vector<tag_t> bossFaces;
  FEAT_ask_kt_faces_of_frec(NULL_TAG, m_model.features[1], bossFaces);
  ASSERT_FALSE(bossFaces.empty());
  // An empty type list lets nothing through, while an empty face list sets no limit. In the last
  // row both types are requested but only one boss face is selected: the hole is dropped, and the
  // boss stays though its other faces are not selected.
  const struct
  {
    std::vector<UString> types;
    std::vector<tag_t>   faces;
    bool                 holeKept, bossKept;
  } cases[] = {
      {{UString("SIMPLE_HOLE"), UString("BOSS")}, {}, true, true},
      {{UString("BOSS")}, {}, false, true},
      {{}, {}, false, false},
      {{UString("SIMPLE_HOLE"), UString("BOSS")}, {bossFaces[0]}, false, true},
  };
  for (const auto& c : cases)
  {
    m_recognizer.BeginIdentification(c.types, c.faces, true);
    std::vector<tag_t> features;
    EXPECT_EQ(add(m_recognizer, hole(), MFM_SOURCE_MODEL_FEATURE, features), c.holeKept);
    EXPECT_EQ(add(m_recognizer, boss(), MFM_SOURCE_MODEL_FEATURE, features), c.bossKept);
    EXPECT_EQ(features.size(), size_t(c.holeKept) + size_t(c.bossKept));
    EXPECT_EQ(recordsInPart(), features.size());
    // Without this the next row would start with records in the part, and its count would not
    // match its own list.
    for (const tag_t t : features)
      OM_delete_object(OM_ask_object_of_tag(t));
  }
}

TEST_F(FeatureRecognizerValidationTest, AThreadedHoleIsNoSimpleHoleOfTheHistory)
{
  const Vorn::Test::ModelFixture threaded = Vorn::Test::MakeThreadedHole();
  Part::Context::SetRootPart(threaded.part);
  Part::Context::SetWorkPart(threaded.part);
  m_body               = FREC_ask_body_of_frec(threaded.base);
  // Hides the fixture's hole(), which would give the record of the plate's hole instead.
  FEATURE_RECORD* hole = FREC_ask_frec(threaded.features[0]);
  for (const char* type : {"SIMPLE_HOLE", "THREADED_SIMPLE_HOLE"})
  {
    // One type per run, so the same record is refused as SIMPLE_HOLE and accepted as
    // THREADED_SIMPLE_HOLE.
    m_recognizer.BeginIdentification({UString(type)}, {}, false);
    std::vector<tag_t> features;
    EXPECT_EQ(add(m_recognizer, hole, MFM_SOURCE_MODEL_FEATURE, features),
              std::string(type) == "THREADED_SIMPLE_HOLE")
        << type;
    for (const tag_t t : features)
      OM_delete_object(OM_ask_object_of_tag(t));
  }
}

TEST_F(FeatureRecognizerValidationTest, ExactlyTheUnionOfExistingFeaturesIsDropped)
{
  // Features of the part made before the run: the hole alone, then the hole and the boss.
  const tag_t holeRecord = NCFEAT_standardFactory::object(m_model.part, UString("SIMPLE_HOLE"),
                                                          m_model.features[0], m_body, {})
                               ->Tag();
  const std::vector<UString> types{UString("LOCATING_PIN")};
  m_recognizer.BeginIdentification(types, {}, false);
  std::vector<tag_t> features;
  // The existing hole covers only part of the user-defined feature's faces, so the feature is
  // kept. Unlike an entry of the list, the hole record is not replaced by the larger feature.
  ASSERT_TRUE(add(m_recognizer, udf(), MFM_SOURCE_UDF_MEMBER, features));
  EXPECT_TRUE(alive(holeRecord));
  // Removed so that the second run meets only the hole and the boss, not an equal feature left
  // from the first.
  OM_delete_object(OM_ask_object_of_tag(features[0]));

  const tag_t bossRecord =
      NCFEAT_standardFactory::object(m_model.part, UString("BOSS"), m_model.features[1], m_body, {})
          ->Tag();
  // Begun again once the boss record exists, so both records precede this run. Together they match
  // the user-defined feature, which is now dropped although neither has the requested type.
  m_recognizer.BeginIdentification(types, {}, false);
  features.clear();
  EXPECT_FALSE(add(m_recognizer, udf(), MFM_SOURCE_UDF_MEMBER, features));
  EXPECT_TRUE(features.empty());
  EXPECT_TRUE(alive(holeRecord));
  EXPECT_TRUE(alive(bossRecord));
}

TEST_F(FeatureRecognizerValidationTest, TheLightFormKeepsEveryFeatureButEqualOnes)
{
  LightRecognizer light;
  // No types are requested, which makes the full recogniser drop everything; the light form still
  // keeps the features.
  light.BeginIdentification({}, {}, false);
  std::vector<tag_t> features;
  EXPECT_TRUE(add(light, hole(), MFM_SOURCE_MODEL_FEATURE, features));
  EXPECT_TRUE(add(light, udf(), MFM_SOURCE_UDF_MEMBER, features));
  EXPECT_TRUE(add(light, hole(), MFM_SOURCE_MODEL_FEATURE, features));
  // Three adds give two entries: the hole inside the user-defined feature stays, and only its
  // repetition adds nothing.
  ASSERT_EQ(features.size(), 2u);
  EXPECT_EQ(recordsInPart(), 2u);
  for (const tag_t t : features)
  {
    EXPECT_TRUE(alive(t));
    EXPECT_EQ(typeOf(t), "IdentifiedFeature");
  }
}
} // namespace
} // namespace Vorn
