/*
 * Checks identifiers built from object handles, naming contexts that compare by value, and
 * interfaces that log the calls made on them. An interface is looked up by name, and each Call on
 * it adds a record that RecordedCalls gives back in call order. That record list is shared by all
 * interfaces and outlives a single test, so the fixture clears it together with the object session
 * before and after each test.
 */
#include "part/Zor.h"

#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Vorn;
using OmTest::Item;
using OmTest::MakeItem;

namespace
{
class ZorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    OM::ResetSessionForTesting();
    ZOR::ClearRecordedCalls();
  }
  void TearDown() override
  {
    ZOR::ClearRecordedCalls();
    OM::ResetSessionForTesting();
  }
};
} // namespace

// Identifiers by handle have a fixed width, so collating them gives creation order even when
// the tags cross a power of ten.
TEST_F(ZorTest, HandleIdentifiersCollateInCreationOrder)
{
  std::vector<Item*> items;
  for (int i = 0; i < 12; ++i)
    items.push_back(MakeItem());
  std::vector<UString> sids;
  for (Item* item : items)
  {
    ASSERT_TRUE(ZOR_can_use_handle_sid(item));
    const UString sid = item->GetSid();
    EXPECT_EQ(sid, ZOR_ask_sid_by_handle(item));
    EXPECT_EQ(sid.length(), 10u);
    sids.push_back(sid);
  }
  std::vector<UString> sorted = sids;
  // Reversed first, so the sort has to rebuild the creation order and cannot pass by leaving the
  // input as it was.
  std::reverse(sorted.begin(), sorted.end());
  std::sort(sorted.begin(), sorted.end(), UString::CollatingComparator());
  EXPECT_EQ(sorted, sids);
  EXPECT_FALSE(ZOR_can_use_handle_sid(nullptr));
  EXPECT_TRUE(ZOR_ask_sid_by_handle(nullptr).empty());
}

TEST_F(ZorTest, NamingContextIsPartAndName)
{
  const ZOR_naming_context_t a = ZOR_create_naming_context(7, ".CAMFeatures");
  EXPECT_EQ(a.part, 7u);
  EXPECT_EQ(a.name, UString(".CAMFeatures"));
  EXPECT_EQ(a, ZOR_create_naming_context(7, ".CAMFeatures"));
  // The name is the same, so the part alone is enough to make two contexts differ.
  EXPECT_FALSE(a == ZOR_create_naming_context(8, ".CAMFeatures"));
}

TEST_F(ZorTest, InterfacesRecordWhatTheyAreTold)
{
  ZOR::Interface* features =
      ZOR::ClassInitializer::GetJournalledInterface("ZQOpen.Features.Feature");
  ASSERT_NE(features, nullptr);
  // A second lookup of the same name gives the same object, so callers may compare or keep the
  // pointer.
  EXPECT_EQ(features, ZOR::ClassInitializer::GetJournalledInterface("ZQOpen.Features.Feature"));
  EXPECT_TRUE(features->IsJournalled());
  ZOR::Interface* object = ZOR::ClassInitializer::GetUnjournalledInterface("ZQOpen.IZQObject");
  ASSERT_NE(object, nullptr);
  EXPECT_FALSE(object->IsJournalled());
  EXPECT_EQ(ZOR::ClassInitializer::GetJournalledInterface(""), nullptr);
  EXPECT_EQ(ZOR::ClassInitializer::GetUnjournalledInterface(nullptr), nullptr);

  features->Call("Add", {41});
  object->Call("SetName", {41}, {"HOLE_1"});
  const std::vector<ZOR::CallRecord>& calls = ZOR::RecordedCalls();
  // Both interfaces write to one list, whether journalled or not; the flag is only carried along
  // in the record.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].interfaceName, "ZQOpen.Features.Feature");
  EXPECT_TRUE(calls[0].journalled);
  EXPECT_EQ(calls[0].operation, "Add");
  EXPECT_EQ(calls[0].tags, std::vector<tag_t>{41});
  EXPECT_EQ(calls[1].interfaceName, "ZQOpen.IZQObject");
  EXPECT_EQ(calls[1].texts, std::vector<std::string>{"HOLE_1"});
  ZOR::ClearRecordedCalls();
  EXPECT_TRUE(ZOR::RecordedCalls().empty());
}
