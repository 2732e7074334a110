/*
 * Checks a filter list that is itself a filter, working on six items made fresh for each test.
 * SetUp holds the same object through two pointers: list evaluates, names and switches it, while
 * edit adds and looks up its members. An object passes when the active members accept it in turn,
 * so a later member sees just what the earlier ones kept. The tests also cover lists that are
 * switched off, empty or nested, and the refusal of a list that would contain itself.
 */
#include "fbm/IFilterList.h"

#include "fbm/TestFilters.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vorn;
using Memory::DynamicCast;
using Memory::SharedPtr;
using Mfg::Core::IFilter;
using Mfg::Core::IFilterList;
using OmTest::Item;

namespace
{
class FilterListTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    // Reset before the items are made and again in TearDown, so a test doesn't depend on what the
    // one before it left in the session.
    OM::ResetSessionForTesting();
    // count, flag: passes CountAtLeast(4) and FlagSet only for the 7 and the 9.
    const std::vector<std::pair<int, bool>> rows = {{9, true},  {1, true},  {7, true},
                                                    {5, false}, {2, false}, {4, true}};
    for (const auto& [rowCount, rowFlag] : rows)
    {
      auto* item =
          static_cast<Item*>(OM::ObjectFactory::CreateObject(Item::ThisClassId, 0, nullptr));
      item->m_count = rowCount;
      item->m_flag  = rowFlag;
      items.push_back(item);
    }
    list = IFilterList::FilterListFactory("Candidates", true);
    edit = DynamicCast<IFilterList>(list);
    // A fatal failure in SetUp makes the framework skip the test body, so the tests use edit
    // without checking it again.
    ASSERT_TRUE(edit);
    // The count filter goes in first; the expected order of diagnostics and the index of flag in
    // the GetFilter test both rest on this.
    ASSERT_TRUE(edit->AddFilter(count));
    ASSERT_TRUE(edit->AddFilter(flag));
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  std::vector<OM::Object*>         items;
  SharedPtr<FbmTest::CountAtLeast> count{new FbmTest::CountAtLeast(4)};
  SharedPtr<FbmTest::FlagSet>      flag{new FbmTest::FlagSet()};
  SharedPtr<IFilter>               list;
  SharedPtr<IFilterList>           edit;
};
} // namespace

TEST_F(FilterListTest, KeepsInInputOrderTheObjectsThatPassBothFilters)
{
  EXPECT_EQ(list->GetName(), "Candidates");
  EXPECT_EQ(edit->GetFilterCount(), 2);
  // 9, 7 and 4 pass both; the list keeps them as they came, not in filter order.
  EXPECT_EQ(list->Evaluate(items), (std::vector<OM::Object*>{items[0], items[2], items[5]}));
  std::vector<bool> single;
  // The single-object form must agree with the list form: true at 0, 2 and 5, the same items that
  // Evaluate keeps.
  for (OM::Object* item : items)
    single.push_back(list->Evaluate(item));
  EXPECT_EQ(single, (std::vector<bool>{true, false, true, false, false, true}));
}

TEST_F(FilterListTest, InactiveFilterPassesEverything)
{
  struct Case
  {
    const char*              name;
    bool                     countActive, flagActive, listActive;
    std::vector<std::size_t> kept;
  };
  const Case cases[] = {
      {"count filter off: flag decides", false, true, true, {0, 1, 2, 5}},
      {"flag filter off: count decides", true, false, true, {0, 2, 3, 5}},
      {"both off", false, false, true, {0, 1, 2, 3, 4, 5}},
      {"list off", true, true, false, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // All three flags are set in each round, so no case inherits a state from the one before.
    count->SetActive(c.countActive);
    flag->SetActive(c.flagActive);
    list->SetActive(c.listActive);
    std::vector<OM::Object*> expected;
    for (std::size_t i : c.kept)
      expected.push_back(items[i]);
    EXPECT_EQ(list->Evaluate(items), expected);
    // items[4] has count 2 and no flag, so it fails both filters and passes only with the list off
    // or both members off.
    EXPECT_EQ(list->Evaluate(items[4]), !c.listActive || (!c.countActive && !c.flagActive));
  }
}

TEST_F(FilterListTest, EmptyListPassesEverything)
{
  SharedPtr<IFilter> empty = IFilterList::FilterListFactory("", false);
  // Switched on explicitly, so that passing everything comes from having no members and not from
  // being inactive.
  empty->SetActive(true);
  EXPECT_EQ(empty->GetName(), "");
  EXPECT_EQ(empty->Evaluate(items), items);
  EXPECT_TRUE(empty->Evaluate(items[1]));
}

TEST_F(FilterListTest, MembersReportTheirOwnDiagnostics)
{
  std::vector<std::pair<std::string, tag_t>> dropped;
  // The callback holds a reference to dropped, so dropped must outlive the evaluation below.
  auto record = [&dropped](const UString& name, int, int object, const UString&)
  { dropped.emplace_back(name.str(), tag_t(object)); };
  count->SetDiagnostics(record);
  flag->SetDiagnostics(record);
  list->Evaluate(items);
  // The count filter drops 1 and 2; the flag filter sees only what the count filter kept.
  const std::vector<std::pair<std::string, tag_t>> expected = {
      {"CountAtLeast", items[1]->Tag()},
      {"CountAtLeast", items[4]->Tag()},
      {"FlagSet", items[3]->Tag()},
  };
  EXPECT_EQ(dropped, expected);
}

TEST_F(FilterListTest, RefusesFiltersThatWouldMakeEvaluationLoop)
{
  SharedPtr<IFilter> outer     = IFilterList::FilterListFactory("Outer", true);
  auto               outerEdit = DynamicCast<IFilterList>(outer);
  EXPECT_FALSE(outerEdit->AddFilter(SharedPtr<IFilter>()));
  EXPECT_FALSE(outerEdit->AddFilter(outer));
  ASSERT_TRUE(outerEdit->AddFilter(list));
  // flag is a member of list, not of outer itself, so Holds has to look into nested lists.
  EXPECT_TRUE(outerEdit->Holds(flag.get()));
  EXPECT_FALSE(edit->AddFilter(outer)); // outer holds list
  EXPECT_EQ(edit->GetFilterCount(), 2);
  EXPECT_EQ(outer->Evaluate(items).size(), 3u);
}

TEST_F(FilterListTest, GetFilterOutsideTheListIsEmpty)
{
  // Indexes start at 0: count is 0, flag is 1, and 2 is already one past the end.
  EXPECT_EQ(edit->GetFilter(1).get(), flag.get());
  EXPECT_FALSE(edit->GetFilter(2));
  EXPECT_FALSE(edit->GetFilter(-1));
}
