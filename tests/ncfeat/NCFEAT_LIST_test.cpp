// The feature list's membership: insertion order without duplicates, removal keeping the order
// (and its assertion for a record that is not a member), members deleted through the update log
// (the list keeps the survivors, and goes with its last member), save and reload.
#include "ncfeat/NCFEAT_LIST.h"

#include "NcfeatTestSupport.h"
#include "cam/Opr.h"
#include "kernel/vk.h"
#include "part/Dirr.h"
#include "part/Display.h"
#include "part/Part.h"
#include "part/PartColour.h"
#include "part/PartFile.h"
#include "part/SmartObject.h"
#include "support/KernelFixtures.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

using namespace Vorn;

namespace
{
// Each test fills a feature list in the session's part, changes it or its members, and reads the
// result back through members() or the display recorder. Plain smart objects serve where only
// membership matters, and TestRecord objects where map tags or faces are involved. The first
// record appended acts as the representative, whose map tags the list passes on to the others.
// Deletions are only logged at first, so the tests run the update before they look at which
// objects are left.
class FeatureListTest : public NcfeatTest::Session
{
protected:
  static std::vector<tag_t> members(const NCFEAT_LIST* list)
  {
    std::vector<tag_t> out;
    list->ask_feature_list(out);
    return out;
  }
};
} // namespace

TEST_F(FeatureListTest, MembersInInsertionOrderOnceEach)
{
  NCFEAT_LIST* list = NCFEAT_LISTFactory::object(m_part);
  EXPECT_EQ(list->ask_entity_type(), 111);
  EXPECT_EQ(list->ask_entity_subtype(), 14);
  EXPECT_EQ(list->ask_num_of_features(), 0);
  const tag_t a = smartObject(), b = smartObject(), c = smartObject();
  list->append_to_feature_list(a);
  list->append_to_feature_list(b);
  // The second append of a is ignored and does not move it to the end: the order stays a, b, c,
  // not b, a, c.
  list->append_to_feature_list(a);
  list->append_to_feature_list(c);
  EXPECT_EQ(members(list), (std::vector<tag_t>{a, b, c}));
  EXPECT_TRUE(UPDATE_is_entity_logged(b)) << "a new member is logged changed";
  EXPECT_TRUE(list->is_member_of_list(b));
  EXPECT_FALSE(list->is_member_of_list(smartObject()));

  list->remove_from_feature_list(b);
  EXPECT_EQ(members(list), (std::vector<tag_t>{a, c}));
  list->empty_list_wo_feature_delete();
  EXPECT_EQ(list->ask_num_of_features(), 0);
  EXPECT_TRUE(alive(a) && alive(c)) << "emptying the list leaves the records";
}

TEST_F(FeatureListTest, RemovingANonMemberChangesNothingAndAssertsWhenChecking)
{
  NCFEAT_LIST* list = NCFEAT_LISTFactory::object(m_part);
  const tag_t  a    = smartObject();
  list->append_to_feature_list(a);
  // The same list serves both passes, because a refused removal must leave it holding just a.
  // Level 0 stays silent and level 1 gives one report.
  for (int level : {0, 1})
  {
    SCOPED_TRACE(level);
    MACH__checking_level = level;
    // Cleared on each pass so that the count below belongs to this removal alone.
    System::Assert::ClearReports();
    list->remove_from_feature_list(smartObject());
    EXPECT_EQ(members(list), std::vector<tag_t>{a});
    const auto reports = System::Assert::Reports();
    // Fatal on mismatch, since reports[0] is read next.
    ASSERT_EQ(reports.size(), level ? 1u : 0u);
    if (level)
    {
      EXPECT_NE(reports[0].text.find("The feature to be removed is not found in feature list."),
                std::string::npos)
          << reports[0].text;
    }
  }
}

TEST_F(FeatureListTest, DeletedMembersLeaveAndTheLastTakesTheListWithIt)
{
  NCFEAT_LIST* list = NCFEAT_LISTFactory::object(m_part);
  const tag_t  a = smartObject(), b = smartObject();
  list->append_to_feature_list(a);
  list->append_to_feature_list(b);
  // Taken while the list exists; after the last member goes, only the tag may be used to ask about
  // it, not the pointer.
  const tag_t listTag = list->Tag();
  // Settles what creation and the appends logged, so the next updates deal with the deletions
  // alone.
  UPDATE_do_update();

  UPDATE_log_entity_to_delete(a);
  UPDATE_do_update();
  // Must hold before the list pointer is used again on the next line.
  ASSERT_TRUE(alive(listTag));
  EXPECT_EQ(members(list), std::vector<tag_t>{b});

  UPDATE_log_entity_to_delete(b);
  UPDATE_do_update();
  EXPECT_FALSE(alive(listTag));
}

// Records machined alike: the representative's map tags are kept on every member.
TEST_F(FeatureListTest, RepresentativeMapTagsAreKeptOnEveryMember)
{
  using NcfeatTest::TestRecord;
  auto*        op     = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("OP_1")));
  const tag_t  face   = smartObject();
  TestRecord*  rep    = TestRecord::Create(m_part, {face}, NULL_TAG);
  TestRecord*  member = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
  NCFEAT_LIST* list   = NCFEAT_LISTFactory::object(m_part);
  // An empty list answers with NULL_TAG and a count of 0 instead of failing.
  EXPECT_EQ(list->ask_representative_feature(), NULL_TAG);
  EXPECT_EQ(list->ask_num_map_tags(op, 2), 0);

  const tag_t start = DIRR_create_doubles(m_part, 2, Math::Point3{0, 0, 0}, Math::Vector3{1, 0, 0});
  // Set on the record before it joins the list, so member can only get the tag through the appends
  // below.
  rep->set_map_tags(op, 2, &start, 1);
  list->append_to_feature_list(rep->Tag());
  list->append_to_feature_list(member->Tag());
  EXPECT_EQ(list->ask_representative_feature(), rep->Tag());
  ASSERT_EQ(member->ask_num_map_tags(op, 2), 1) << "the representative's map data are copied";
  // The tag differs because the member holds a copy, not the representative's own object.
  EXPECT_NE(member->ask_nth_map_tag(op, 2, 0), start);

  // New tags for the index: each member gets its own copy of a smart object.
  const tag_t a    = DIRR_create_doubles(m_part, 2, Math::Point3{0, 0, 0}, Math::Vector3{0, 1, 0});
  const tag_t b    = DIRR_create_doubles(m_part, 2, Math::Point3{0, 0, 0}, Math::Vector3{0, 0, 1});
  const tag_t ab[] = {a, b};
  EXPECT_TRUE(list->set_map_tags(op, 3, ab, 2));
  EXPECT_EQ(list->ask_num_map_tags(op, 3), 2);
  std::vector<tag_t> repTags(2);
  list->ask_map_tags(op, 3, repTags.data());
  // The representative keeps the very tags passed in; the members' copies have to be compared by
  // content instead.
  EXPECT_EQ(repTags, (std::vector<tag_t>{a, b}));
  ASSERT_EQ(member->ask_num_map_tags(op, 3), 2);
  // Position 1 was filled from b, which points along Z, so a Z of 1 shows that the copies keep
  // their order.
  EXPECT_NEAR(DIRR_ask_direction(member->ask_nth_map_tag(op, 3, 1)).Z(), 1.0, 1e-12);

  // Walking the representative's tags: SO parents must be live entities of the representative.
  EXPECT_FALSE(list->is_so_from_rep_featr(a)) << "no parent on the representative";
  // The face was given to rep when it was created, so as a parent it ties the smart object to the
  // representative.
  OM::TagToTypedPointer<SmartObject>(a)->SetParents({face});
  OM::TagToTypedPointer<SmartObject>(b)->SetParents({face});
  EXPECT_TRUE(list->is_so_from_rep_featr(a));
  EXPECT_FALSE(list->is_so_from_rep_featr(face)) << "not a smart object";
  // NULL_TAG starts the walk and also ends it: forwards it gives a, b, NULL_TAG, backwards b, a,
  // NULL_TAG.
  EXPECT_EQ(list->ask_next_map_tag(op, 3, NULL_TAG), a);
  EXPECT_EQ(list->ask_next_map_tag(op, 3, a), b);
  EXPECT_EQ(list->ask_next_map_tag(op, 3, b), NULL_TAG) << "after the last";
  EXPECT_EQ(list->ask_prev_map_tag(op, 3, NULL_TAG), b);
  EXPECT_EQ(list->ask_prev_map_tag(op, 3, b), a);
  EXPECT_EQ(list->ask_prev_map_tag(op, 3, a), NULL_TAG);

  // Removing by tag takes the same position out of every member, through the update.
  list->remove_map_by_tag(op, 3, a);
  // Of the two tags set at index 3, one is left on each record.
  EXPECT_EQ(rep->ask_num_map_tags(op, 3), 1);
  EXPECT_EQ(member->ask_num_map_tags(op, 3), 1);
  // Count 0 removes the index from every member.
  EXPECT_TRUE(list->set_map_tags(op, 3, nullptr, 0));
  EXPECT_EQ(rep->ask_num_map_tags(op, 3), 0);
  EXPECT_EQ(member->ask_num_map_tags(op, 3), 0);
  // Takes no index: it clears what op still has, here the tag at index 2 set at the start.
  list->remove_map_by_param(op);
  EXPECT_EQ(rep->ask_num_map_tags(op, 2), 0);
  EXPECT_EQ(member->ask_num_map_tags(op, 2), 0);

  UPDATE_log_object_to_delete(rep);
  // No update has run, so rep still exists, yet the list stops naming it at once and does not put
  // member in its place.
  EXPECT_EQ(list->ask_representative_feature(), NULL_TAG) << "logged for deletion";
}

TEST_F(FeatureListTest, MembersSurviveSaveAndReload)
{
  NCFEAT_LIST* list = NCFEAT_LISTFactory::object(m_part);
  const tag_t  a = smartObject(), b = smartObject();
  list->append_to_feature_list(b);
  list->append_to_feature_list(a);
  const std::string path = ::testing::TempDir() + "ncfeat_list_reload.prt";
  PartFile::Save(m_part, path);

  // Everything from the old session is gone after this, including list, a and b; only the path
  // carries over.
  OM::ResetSessionForTesting();
  const tag_t part  = PartFile::Load(path);
  const auto  lists = PART_cycle_objects(part, NCFEAT_LIST::ThisClassId);
  ASSERT_EQ(lists.size(), 1u);
  const auto loaded = members(OM::TagToTypedPointer<NCFEAT_LIST>(lists[0]));
  ASSERT_EQ(loaded.size(), 2u);
  // Each reloaded tag must resolve to an object of the original class, not just be a stored
  // number.
  for (tag_t t : loaded)
    EXPECT_NE(OM::TagToTypedPointer<OmTest::Item>(t), nullptr);
  std::remove(path.c_str());
}

// Displaying the list highlights each member's entities temporarily in the part's geometry
// colour; the "do not display" mode (3) draws nothing.
TEST_F(FeatureListTest, DisplayHighlightsEveryMemberInThePartsGeometryColour)
{
  using NcfeatTest::TestRecord;
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(1.0);
  std::vector<tag_t>        faces;
  VK_body_ask_faces_sm(block.body, faces);
  ASSERT_GE(faces.size(), 2u);
  NCFEAT_LIST* list = NCFEAT_LISTFactory::object(m_part);
  // One distinct face per record, so a drawn entity shows which member it came from.
  list->append_to_feature_list(TestRecord::Create(m_part, {faces[0]}, block.body)->Tag());
  list->append_to_feature_list(TestRecord::Create(m_part, {faces[1]}, block.body)->Tag());
  CP_set_part_geom_color(m_part, 5);
  // Flattens the recorded labels into entity and colour pairs in drawing order, leaving out items
  // of other kinds.
  const auto drawn = []
  {
    std::vector<std::pair<tag_t, int>> entities;
    for (const Display::TempLabel& label : Display::Recorder::Get().labels)
      for (const Display::TempItem& item : label.items)
        if (item.kind == Display::TempKind::Entity)
          entities.emplace_back(item.entity, item.colour);
    return entities;
  };
  // The recorder is shared, so earlier drawings are dropped first. Mode 3 adds nothing, so no
  // second clear is needed before mode 0.
  Display::Recorder::Get().Clear();
  list->display(3);
  EXPECT_TRUE(drawn().empty());
  list->display(0);
  EXPECT_EQ(drawn(), (std::vector<std::pair<tag_t, int>>{{faces[0], 5}, {faces[1], 5}}));
}
