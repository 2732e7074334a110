// The feature list's membership: insertion order without duplicates, removal keeping the order
// (and its assertion for a record that is not a member), members deleted through the update log
// (the list keeps the survivors, and goes with its last member), save and reload.
#include "ncfeat/NCFEAT_LIST.h"

#include "NcfeatTestSupport.h"
#include "part/Part.h"
#include "part/PartFile.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

using namespace Vorn;

namespace
{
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
  for (int level : {0, 1})
  {
    SCOPED_TRACE(level);
    MACH__checking_level = level;
    System::Assert::ClearReports();
    list->remove_from_feature_list(smartObject());
    EXPECT_EQ(members(list), std::vector<tag_t>{a});
    const auto reports = System::Assert::Reports();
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
  const tag_t listTag = list->Tag();
  UPDATE_do_update();

  UPDATE_log_entity_to_delete(a);
  UPDATE_do_update();
  ASSERT_TRUE(alive(listTag));
  EXPECT_EQ(members(list), std::vector<tag_t>{b});

  UPDATE_log_entity_to_delete(b);
  UPDATE_do_update();
  EXPECT_FALSE(alive(listTag));
}

TEST_F(FeatureListTest, MembersSurviveSaveAndReload)
{
  NCFEAT_LIST* list = NCFEAT_LISTFactory::object(m_part);
  const tag_t  a = smartObject(), b = smartObject();
  list->append_to_feature_list(b);
  list->append_to_feature_list(a);
  const std::string path = ::testing::TempDir() + "ncfeat_list_reload.prt";
  PartFile::Save(m_part, path);

  OM::ResetSessionForTesting();
  const tag_t part  = PartFile::Load(path);
  const auto  lists = PART_cycle_objects(part, NCFEAT_LIST::ThisClassId);
  ASSERT_EQ(lists.size(), 1u);
  const auto loaded = members(OM::TagToTypedPointer<NCFEAT_LIST>(lists[0]));
  ASSERT_EQ(loaded.size(), 2u);
  for (tag_t t : loaded)
    EXPECT_NE(OM::TagToTypedPointer<OmTest::Item>(t), nullptr);
  std::remove(path.c_str());
}
