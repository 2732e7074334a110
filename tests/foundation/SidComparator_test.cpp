// Ordering by journal identifier: entities with stable names, and entities known by handle.
#include "foundation/SidComparator.h"

#include "foundation/schema/Schema.h"
#include "om/Entity.h"
#include "om/ObjectStore.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace Vorn;
using namespace Vorn::Cam;

namespace Vorn::SidTest
{
// An entity with a stable journal name.
class Named : public Schema::Generated<Named, CSO>
{
  MF_SCHEMA_CLASS(Named);

public:
  static constexpr const char* kClassName = "Vorn::SidTest::Named";
  static int                   ThisClassId;
  UString                      m_sid;
  // An entity without a name of its own falls back to the host's identifier, which is how the test
  // gets entities known by handle.
  UString GetSid() const override { return m_sid.empty() ? CSO::GetSid() : m_sid; }

protected:
  Named() = default;
};
int Named::ThisClassId = 0;

// The function-local static registers the class once per process, although SetUp calls this before
// each test.
void Register()
{
  static const Schema::SchemaRegistration registration(
      "Vorn::SidTest::Named", 1, {Schema::Describe<Named>(100, 0x0, "Vorn::CSO")});
}
} // namespace Vorn::SidTest

namespace
{
using SidTest::Named;

class SidComparatorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    SidTest::Register();
    OM::ResetSessionForTesting();
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  static Named* named(const char* sid)
  {
    Named* n = Schema::NewObject<Named>();
    n->m_sid = sid;
    return n;
  }
};
} // namespace

TEST_F(SidComparatorTest, SortsTagsAndObjectsByJournalIdentifier)
{
  Named*             b = named("b");
  Named*             a = named("a");
  Named*             c = named("c");
  // Starts as b, a, c, so the sort has to move something to pass.
  std::vector<tag_t> tags{b->Tag(), a->Tag(), c->Tag()};
  std::sort(tags.begin(), tags.end(), SidComparator());
  EXPECT_EQ(tags, (std::vector<tag_t>{a->Tag(), b->Tag(), c->Tag()}));

  // Uses the comparator on object pointers instead of tags; inserting in reverse order shows that
  // the set orders by identifier and not by insertion.
  std::set<const OM::MethodicObject*, SidComparator> objects{c, b, a};
  EXPECT_EQ(std::vector<const OM::MethodicObject*>(objects.begin(), objects.end()),
            (std::vector<const OM::MethodicObject*>{a, b, c}));
  // An element must not come before itself: std::sort and std::set both require a strict weak
  // ordering.
  EXPECT_FALSE(SidComparator()(a->Tag(), a->Tag())); // strict

  // Known by handle, identifiers collate in creation order.
  Named* first  = named("");
  Named* second = named("");
  // Checked in both directions, because a comparator that always answered true would pass the
  // first check alone.
  EXPECT_TRUE(SidComparator()(first->Tag(), second->Tag()));
  EXPECT_FALSE(SidComparator()(second->Tag(), first->Tag()));
  // No object: the empty identifier, before every entity.
  EXPECT_TRUE(SidComparator()(NULL_TAG, first->Tag()));
  EXPECT_FALSE(SidComparator()(first->Tag(), NULL_TAG));
}
