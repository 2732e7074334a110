/*
 * Exercises the behaviour shared by filters through CountAtLeast with a limit of 4. SetUp creates
 * four items and installs a callback that copies each diagnostic into reported, so a test can
 * evaluate first and then compare what was kept with what was reported. Rejections arrive with
 * severity 0 and failures with severity 2. The calls counter shows how many objects were really
 * tested.
 */
#include "fbm/Filter.h"

#include "fbm/TestFilters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorn;
using FbmTest::CountAtLeast;
using Mfg::Core::Filter;
using OmTest::Item;

namespace
{
struct Reported
{
  std::string filter;
  int         severity;
  tag_t       object;
  std::string text;
};

class FilterTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    OM::ResetSessionForTesting();
    // Against the limit of 4, the items at 0 and 1 are rejected and those at 2 and 3 pass.
    for (int count : {3, 1, 7, 5})
    {
      auto* item =
          static_cast<Item*>(OM::ObjectFactory::CreateObject(Item::ThisClassId, 0, nullptr));
      item->m_count = count;
      items.push_back(item);
    }
    filter.SetDiagnostics(
        [this](const UString& name, int severity, int object, const UString& text) {
          reported.push_back({name.str(), severity, tag_t(object), text.str()});
        });
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  std::vector<OM::Object*> items;
  CountAtLeast             filter{4};
  std::vector<Reported>    reported;
};
} // namespace

TEST_F(FilterTest, NameAndActiveFlag)
{
  EXPECT_EQ(filter.GetName(), "CountAtLeast");
  EXPECT_TRUE(filter.IsActive());
  filter.SetName("Deep holes");
  filter.SetActive(false);
  EXPECT_EQ(filter.GetName(), "Deep holes");
  EXPECT_FALSE(filter.IsActive());
}

TEST_F(FilterTest, ActiveFilterKeepsPassingObjectsInInputOrderAndReportsTheOthers)
{
  EXPECT_EQ(filter.Evaluate(items), (std::vector<OM::Object*>{items[2], items[3]}));
  EXPECT_TRUE(filter.Evaluate(items[2]));
  EXPECT_FALSE(filter.Evaluate(items[0]));
  // The cast gives the null an object pointer type, which selects the single-object form of
  // Evaluate.
  EXPECT_FALSE(filter.Evaluate(static_cast<OM::Object*>(nullptr)));

  // Two rejections of the list, then the single rejections of items[0] and of the null object.
  ASSERT_EQ(reported.size(), 4u);
  EXPECT_EQ(reported[0].object, items[0]->Tag());
  EXPECT_EQ(reported[1].object, items[1]->Tag());
  EXPECT_EQ(reported[2].object, items[0]->Tag());
  EXPECT_EQ(reported[3].object, NULL_TAG);
  for (const Reported& r : reported)
  {
    EXPECT_EQ(r.filter, "CountAtLeast");
    EXPECT_EQ(r.severity, 0);
    EXPECT_EQ(r.text, "did not pass");
  }
}

TEST_F(FilterTest, InactiveFilterPassesEverythingWithoutTesting)
{
  filter.SetActive(false);
  EXPECT_EQ(filter.Evaluate(items), items);
  EXPECT_TRUE(filter.Evaluate(items[1]));
  EXPECT_TRUE(filter.Evaluate(static_cast<OM::Object*>(nullptr)));
  // Zero calls shows that an inactive filter answers before it reaches its test, which is also why
  // a null object passes here.
  EXPECT_EQ(filter.calls, 0);
  EXPECT_TRUE(reported.empty());
}

TEST_F(FilterTest, FailedTestIsReportedAsErrorAndReachesTheCaller)
{
  // A count of -1 makes the test itself throw, which is a different outcome from a count that is
  // merely too low.
  static_cast<Item*>(items[1])->m_count = -1;
  try
  {
    filter.Evaluate(items);
    // Reached only if Evaluate returns normally; an exception of another type would leave the test
    // body and fail it too.
    FAIL() << "the host error must reach the caller";
  }
  catch (const Error::Exception& error)
  {
    EXPECT_EQ(error.code(), 3600004);
  }
  // items[0] was rejected before items[1] failed; nothing after the failure was tested.
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[1].severity, 2);
  EXPECT_EQ(reported[1].object, items[1]->Tag());
  EXPECT_NE(reported[1].text.find("3600004"), std::string::npos);
  EXPECT_NE(reported[1].text.find("unreadable"), std::string::npos);
  EXPECT_EQ(filter.calls, 2);
}

TEST_F(FilterTest, WithoutCallbackNothingIsReported)
{
  // Clears the callback installed by SetUp; the two rejected items then leave no trace in
  // reported.
  filter.SetDiagnostics(nullptr);
  EXPECT_EQ(filter.Evaluate(items).size(), 2u);
  EXPECT_TRUE(reported.empty());
}
