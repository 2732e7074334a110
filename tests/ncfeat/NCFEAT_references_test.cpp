// What a record does when something it refers to is deleted by the host's update: losing one of
// several links is nothing, losing the last makes it not valid silently, losing its feature makes
// it not valid and tells the user once.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "ncfeat/ncfeat_update_information.h"
#include "om/Object.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/ReferenceTransfer.h"
#include "support/KernelFixtures.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
using NcfeatTest::TestRecord;

class NcfeatReferencesTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    NcfeatUpdateInformation::Register([this](const char* text) { m_lines.push_back(text); });
  }
  void TearDown() override
  {
    NcfeatUpdateInformation::Register(nullptr);
    Session::TearDown();
  }
  static void hostDelete(tag_t tag)
  {
    UPDATE_log_object_to_delete(TAG_ask_pointer_of_tag(tag));
    UPDATE_do_update();
  }

  std::vector<std::string> m_lines;
};
} // namespace

TEST_F(NcfeatReferencesTest, LosingTheLastLinkMakesTheRecordNotValidSilently)
{
  const tag_t a = smartObject(), b = smartObject();
  TestRecord* record = TestRecord::Create(m_part, {a, b}, NULL_TAG);
  hostDelete(a);
  EXPECT_EQ(record->GetLinkCount(), 1);
  EXPECT_EQ(record->GetStatusImpl(), NCFEAT::kUpToDate);
  hostDelete(b);
  EXPECT_EQ(record->GetLinkCount(), 0);
  EXPECT_EQ(record->GetStatusImpl(), NCFEAT::kNotValid);
  EXPECT_TRUE(m_lines.empty());
}

TEST_F(NcfeatReferencesTest, LosingTheFeatureTellsTheUserOnce)
{
  const tag_t feature = smartObject(), body = smartObject();
  TestRecord* record = TestRecord::Create(m_part, {smartObject()}, body);
  record->set_feature_tag(feature);
  OM::UserObjectName::Set(record, UString("POCKET_1"));
  hostDelete(feature);
  ASSERT_NE(TAG_ask_pointer_of_tag(record->Tag()), nullptr) << "the record stays";
  EXPECT_EQ(record->GetStatusImpl(), NCFEAT::kNotValid);
  EXPECT_EQ(record->ask_feature_tag(), NULL_TAG);
  EXPECT_EQ(m_lines, (std::vector<std::string>{
                         "Feature POCKET_1 is marked as deleted because its source object is "
                         "deleted."}));
  hostDelete(body);
  EXPECT_EQ(m_lines.size(), 1u) << "already not valid";
}

TEST_F(NcfeatReferencesTest, ANameWithFormatCharactersIsWrittenAsItIs)
{
  const tag_t feature = smartObject();
  TestRecord* record  = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
  record->set_feature_tag(feature);
  OM::UserObjectName::Set(record, UString("P%s%n"));
  hostDelete(feature);
  ASSERT_EQ(m_lines.size(), 1u);
  EXPECT_EQ(m_lines[0], "Feature P%s%n is marked as deleted because its source object is deleted.");
}

// A kernel body deleted by the user takes its faces' objects through the update log: the records
// on its faces lose their links and become not valid; the one that also stands on the body drops
// it. Both stay in the part, and the user hears of it at most once.
TEST_F(NcfeatReferencesTest, ADeletedKernelBodyTakesTheRecordsOnItsFaces)
{
  const tag_t block =
      Vorn::Test::MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(m_part)).body;
  Vorn::Test::Check(Kernel::SetBodyPart(block, m_part), "body ownership");
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(block, faces);
  ASSERT_GE(faces.size(), 2u);
  TestRecord* onFaces = TestRecord::Create(m_part, {faces[0], faces[1]}, NULL_TAG);
  TestRecord* onBody  = TestRecord::Create(m_part, {faces[1]}, block);
  ASSERT_EQ(onFaces->GetLinkCount(), 2);

  ASSERT_EQ(QB_ENTITY_delete(1, &block), 0);
  UPDATE_do_update();
  for (TestRecord* record : {onFaces, onBody})
  {
    ASSERT_NE(TAG_ask_pointer_of_tag(record->Tag()), nullptr) << "the record stays";
    EXPECT_EQ(record->GetLinkCount(), 0);
    EXPECT_EQ(record->GetStatusImpl(), NCFEAT::kNotValid);
  }
  EXPECT_EQ(onBody->ask_feature_body_tag(), NULL_TAG);
  EXPECT_LE(m_lines.size(), 1u);
}

// When the host moves the references of an entity onto its successor, the record's follow (its
// links and its body), while holders that do not ask for it keep the old entity.
TEST_F(NcfeatReferencesTest, TransferredReferencesFollowTheSuccessorIntoTheRecord)
{
  const tag_t old = smartObject(), successor = smartObject(), kept = smartObject();
  TestRecord* record = TestRecord::Create(m_part, {kept, old}, old);
  auto*       other  = OM::TagToTypedPointer<OmTest::Item>(smartObject());
  OM::SetReferencedObject(other, OmTest::Item::m_otherAttId, old);

  EXPECT_EQ(PART_transfer_references(old, successor), 2);
  EXPECT_EQ(record->GetLinkCount(), 2);
  EXPECT_TRUE(record->HasEntity(successor));
  EXPECT_FALSE(record->HasEntity(old));
  EXPECT_TRUE(record->HasEntity(kept));
  EXPECT_EQ(record->ask_feature_body_tag(), successor);
  EXPECT_EQ(other->m_other, old);

  // A successor the record already links is not linked twice.
  EXPECT_EQ(PART_transfer_references(kept, successor), 1);
  EXPECT_EQ(record->GetLinkCount(), 1);
  EXPECT_EQ(PART_transfer_references(successor, successor), 0);
}

namespace
{
// The hole's wall (its one cylinder) and the wall's edge with the lowest label of the hole.
std::pair<tag_t, tag_t> wallAndEdgeOf(tag_t body, tag_t hole)
{
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);
  tag_t wall = NULL_TAG, edge = NULL_TAG;
  for (const tag_t face : faces)
    if (VK_face_ask_type(face) == QB_CLASS_cyl && FEAT_ask_frecs_of_face(face) == std::vector{hole})
      wall = face;
  std::vector<tag_t> edges;
  VK_face_ask_edges_sm(wall, edges);
  int lowest = 0;
  for (const tag_t e : edges)
    if (EREF_edge_label_s_t label; EREF_ask_edge_label_of_edge(e, &label) && label.frec == hole &&
                                   (lowest == 0 || label.label < lowest))
    {
      lowest = label.label;
      edge   = e;
    }
  return {wall, edge};
}

double radiusMm(tag_t face)
{
  int    type = 0;
  double point[3], axis[3], radius = 0.0;
  VK_face_ask_data(face, &type, point, axis, nullptr, &radius, nullptr, nullptr);
  return radius * 1000.0;
}
} // namespace

// The history builds a resized hole anew: its wall and edges get new tags, and the body too when
// the whole history is replayed. What a record holds follows them by their labels, while a holder
// that does not ask to follow loses the old wall when the update deletes it. A suppressed hole
// leaves nothing to follow: the record loses its links and becomes not valid.
TEST_F(NcfeatReferencesTest, WhatARecordHoldsOfAModelledHoleFollowsItThroughTheHistorysReplay)
{
  for (const bool wholeHistory : {false, true})
  {
    SCOPED_TRACE(wholeHistory ? "replayed from the start" : "replayed from the hole");
    const Vorn::Test::ModelFixture m    = Vorn::Test::MakeBlindDrilledPart("replayed_hole");
    const tag_t                    hole = m.features.front();
    const tag_t                    body = FREC_ask_body_of_frec(m.base);
    const auto [wall, edge]             = wallAndEdgeOf(body, hole);
    ASSERT_NE(edge, NULL_TAG);
    TestRecord* record = TestRecord::Create(m.part, {wall, edge}, body);
    auto*       other  = OM::TagToTypedPointer<OmTest::Item>(smartObject());
    OM::SetReferencedObject(other, OmTest::Item::m_otherAttId, wall);

    FREC_ask_parms_of_frec(hole)->SetValue(HOLE_PARMS::kDiameter, 12.0);
    ASSERT_EQ(MODL_update_part(m.part, nullptr, wholeHistory), 0);
    UPDATE_do_update();
    const tag_t bodyNow = FREC_ask_body_of_frec(m.base);
    EXPECT_EQ(bodyNow != body, wholeHistory);
    const auto [wallNow, edgeNow] = wallAndEdgeOf(bodyNow, hole);
    EXPECT_NE(wallNow, wall);
    EXPECT_NE(edgeNow, edge);
    EXPECT_NEAR(radiusMm(wallNow), 6.0, 1e-9);
    EXPECT_EQ(record->GetLinkCount(), 2);
    EXPECT_TRUE(record->HasEntity(wallNow));
    EXPECT_TRUE(record->HasEntity(edgeNow));
    EXPECT_EQ(record->ask_feature_body_tag(), bodyNow);
    EXPECT_EQ(record->GetStatusImpl(), NCFEAT::kUpToDate);
    EXPECT_FALSE(alive(other->m_other));

    SUP_set_suppress_frec(hole, true);
    ASSERT_EQ(MODL_update_part(m.part), 0);
    UPDATE_do_update();
    EXPECT_EQ(record->GetLinkCount(), 0);
    EXPECT_EQ(record->GetStatusImpl(), NCFEAT::kNotValid);
  }
}
