// Holding an object across calls without owning it: safe tags and safe references read none once
// the object is deleted, never another object, and the object again when undo brings it back.

#include "om/SafeReference.h"

#include "om/OmTestFamily.h"
#include "om/OmTestSession.h"
#include "om/Undo.h"
#include "om/Update.h"

#include <gtest/gtest.h>

#include <map>

using namespace Vorn;
using namespace Vorn::OM;
using OmTest::Item;
using OmTest::MakeItem;

namespace
{
class SafeReferenceTest : public OmTest::FamilySession
{
};
} // namespace

TEST_F(SafeReferenceTest, ADeletedObjectReadsNoneAndUndoBringsItBack)
{
  Item*             item = MakeItem();
  const tag_t       tag  = item->Tag();
  SafeTag           held(item);
  CoreSafeReference reference(item);
  EXPECT_EQ(held.Get(), tag);
  EXPECT_EQ(reference.Get(), item);
  EXPECT_EQ(reference.GetAs<Item>(), item);

  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "Delete", &mark), 0);
  UPDATE_log_object_to_delete(item);
  UPDATE_do_update();
  EXPECT_EQ(held.Get(), NULL_TAG);
  EXPECT_FALSE(held.IsAlive());
  EXPECT_EQ(held.Held(), tag) << "still ordered by the tag it was given";
  EXPECT_EQ(reference.Get(), nullptr);
  EXPECT_FALSE(reference.IsValid());
  Item* other = MakeItem();
  EXPECT_NE(other->Tag(), tag) << "a new object never takes the old tag";
  EXPECT_EQ(reference.Get(), nullptr);

  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_EQ(held.Get(), tag);
  ASSERT_NE(reference.Get(), nullptr);
  EXPECT_EQ(reference.Tag(), tag);

  reference.Release();
  EXPECT_EQ(reference.Get(), nullptr);
  EXPECT_NE(TAG_ask_pointer_of_tag(tag), nullptr) << "releasing leaves the object alone";
  EXPECT_EQ(SafeTag().Get(), NULL_TAG);
  EXPECT_EQ(CoreSafeReference(nullptr).Get(), nullptr);
}

TEST_F(SafeReferenceTest, SafeTagsKeyAMapOfObjectsSomeOfWhichGo)
{
  std::map<SafeTag, int> cache;
  Item*                  kept = MakeItem();
  Item*                  gone = MakeItem();
  cache[SafeTag(kept)]        = 1;
  cache[SafeTag(gone)]        = 2;
  OM_delete_object(gone);
  int alive = 0;
  for (const auto& [key, value] : cache)
    alive += key.IsAlive() ? value : 0;
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(cache.count(SafeTag(kept->Tag())), 1u);
}
