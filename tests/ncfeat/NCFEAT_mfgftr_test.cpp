// Recognised-feature records: creation with the search method, the method of records that stored
// none, and the duplicate that a copy of the feature starts from.
#include "ncfeat/NCFEAT_mfgftr.h"

#include "NcfeatTestSupport.h"
#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/BossParms.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "support/KernelFixtures.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>
#include <vector>

using namespace Vorn;

namespace
{
class RecognisedRecordTest : public NcfeatTest::Session
{
protected:
  static std::vector<tag_t> geometry(const NCFEAT* record)
  {
    std::vector<tag_t> out;
    record->GetGeometry(out);
    return out;
  }
};
} // namespace

TEST_F(RecognisedRecordTest, CreatedWithItsSearchMethodAndOneWhenNoneIsStored)
{
  const tag_t a = smartObject(), b = smartObject(), body = smartObject();
  for (const NCFEAT::SearchMethod method : {0, 1, 2, 3, 4})
  {
    SCOPED_TRACE(method);
    NCFEAT_mfgftr* record =
        NCFEAT_mfgftrFactory::object(m_part, UString("SIMPLE_HOLE"), {a, b}, body, method);
    EXPECT_EQ(record->AskSearchMethod(), method);
    EXPECT_EQ(geometry(record), (std::vector<tag_t>{a, b}));
    EXPECT_EQ(record->ask_feature_body_tag(), body);
    EXPECT_EQ(record->GetType(), UString("SIMPLE_HOLE"));
    EXPECT_EQ(record->GetName(), UString("SIMPLE_HOLE")) << "no feature tag: the type";
    if (method == NCFEAT_mfgftr::kManual)
    {
      EXPECT_EQ(record->GetCsystem(), NULL_TAG) << "a manual hole has no coordinate system";
    }
  }
  // Records of releases that stored no method were found by the knowledge engine.
  auto* older = static_cast<NCFEAT_mfgftr*>(
      OM::ObjectFactory::CreateObject(NCFEAT_mfgftr::ThisClassId, 1, nullptr));
  EXPECT_EQ(older->AskSearchMethod(), 1);
}

// A copy of the feature (IFeature::Clone) starts from the duplicate: a new recognised record in the
// work part on the same faces and body, found the same way, with the same attribute features.
TEST_F(RecognisedRecordTest, CloneIsARecognisedRecordOnTheSameGeometry)
{
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(1.0);
  std::vector<tag_t>        faces;
  VK_body_ask_faces_sm(block.body, faces);
  ASSERT_GE(faces.size(), 2u);
  NCFEAT_mfgftr* source =
      NCFEAT_mfgftrFactory::object(m_part, UString("POCKET"), {faces[1], faces[0]}, block.body, 2);
  source->SetUserObjectName(UString("POCKET_7"));
  const tag_t uda = smartObject();
  source->SetUdaFeatures({uda});

  Cam::IFeature* clone = source->Clone(source);
  ASSERT_NE(clone, nullptr);
  auto* copy = dynamic_cast<NCFEAT_mfgftr*>(clone->GetBaseOMObject());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, source);
  EXPECT_EQ(copy->ClassId(), NCFEAT_mfgftr::ThisClassId);
  EXPECT_EQ(copy->GetType(), UString("POCKET"));
  EXPECT_EQ(geometry(copy), (std::vector<tag_t>{faces[1], faces[0]}));
  EXPECT_EQ(copy->ask_feature_body_tag(), block.body);
  EXPECT_EQ(copy->AskSearchMethod(), 2);
  std::vector<tag_t> udaFeatures;
  copy->GetUdaFeatures(udaFeatures);
  EXPECT_EQ(udaFeatures, std::vector<tag_t>{uda});
  EXPECT_EQ(PART_ask_part_of_object(copy->Tag()), m_part);
}

namespace Vorn
{
namespace
{
// A hole and a boss on a plate, grouped in a user-defined feature set that an outer feature set
// holds; a recognised record on the hole's wall.
TEST_F(RecognisedRecordTest, ModellingFeatureIsTheRecordBehindAFaceOrTheGroupItStandsFor)
{
  const tag_t part = PART_create_part("groups", PART_millimetres);
  const tag_t plate =
      MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 200, 200, 10});
  const tag_t hole = MODL_create_feature(part, SIMPLE_HOLE_PARMS::ThisClassId,
                                         {-30, 0, 10, 0, 0, -1, 10, 0, 0, 1.0}, plate);
  const tag_t boss =
      MODL_create_feature(part, BOSS_PARMS::ThisClassId, {20, 0, 10, 0, 0, 1, 20, 15}, plate);
  const tag_t udf   = FSET_create_fset(part, {hole, boss}, UDFS_parms::ThisClassId);
  const tag_t outer = FSET_create_fset(part, {udf});
  Vorn::Test::UpdateOrThrow(part);
  Part::Context::SetWorkPart(part);
  const tag_t        body = FREC_ask_body_of_frec(plate);
  tag_t              wall = NULL_TAG;
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);
  for (const tag_t face : faces)
    if (VK_face_ask_type(face) == 4002 && FEAT_ask_frecs_of_face(face) == std::vector<tag_t>{hole})
      wall = face;
  ASSERT_NE(wall, NULL_TAG);
  NCFEAT_mfgftr* record =
      NCFEAT_mfgftrFactory::object(part, UString("SIMPLE_HOLE"), {wall}, body, 1);

  struct Case
  {
    const char* name;
    bool        outerHasAttribute;
    tag_t       standsFor;
  } cases[] = {
      {"the user-defined set stands for its member", false, udf},
      {"an outer set with attributes stands for it", true, outer},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    if (c.outerHasAttribute)
      Attr::SetUserAttribute(outer, UString("CUSTOMER"), UString("ACME"));
    for (const tag_t frec : {plate, hole, boss, udf, outer})
      EXPECT_EQ(record->IsModelingFeature(FREC_ask_frec(frec)), frec == c.standsFor) << frec;
  }
  EXPECT_FALSE(record->IsModelingFeature(nullptr));
}
} // namespace
} // namespace Vorn
