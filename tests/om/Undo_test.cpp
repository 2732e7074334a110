/*
 * Checks that undoing to a mark brings a session back to its state at that mark, first for one
 * edit that mixes a change, a creation and a deletion, then for nested marks. The order matters:
 * set the mark, log the object, then write its members, since a write made before the log could
 * not be taken back. Deletions wait for the update, so the first test runs one before it undoes.
 */
#include "om/Undo.h"

#include "om/OmTestFamily.h"
#include "om/OmTestSession.h"
#include "om/Update.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::OM;
using OmTest::Item;
using OmTest::MakeItem;

namespace
{
class UndoTest : public OmTest::FamilySession
{
};
} // namespace

TEST_F(UndoTest, UndoToMarkRestoresValuesCreationsAndDeletions)
{
  Item* holder = MakeItem();
  Item* target = MakeItem();
  Item* other  = MakeItem();
  // target gets two kinds of referrer, a plain reference and a link, so the undo has both to
  // rebuild along with the object.
  SetReferencedObject(holder, Item::m_otherAttId, target);
  OM_add_link(other, Item::m_linksAttId, target->Tag());
  holder->m_values = {1.0, 2.0};
  holder->SetName("Pocket");
  const tag_t holderTag = holder->Tag(), targetTag = target->Tag();

  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "Edit", &mark), 0);
  // Overwrite an attribute the way library setters do: log, then write the member.
  OM__log(holder);
  EXPECT_TRUE(IsLoggedForUndo(holder));
  holder->m_count  = 99;
  holder->m_values = {3.0};
  holder->SetName("Renamed");
  Item* created = MakeItem();
  SetReferencedObject(created, Item::m_otherAttId, holder);
  const tag_t createdTag = created->Tag();
  UPDATE_log_object_to_delete(target);
  UPDATE_do_update();
  ASSERT_EQ(TAG_ask_pointer_of_tag(targetTag), nullptr);
  ASSERT_EQ(holder->m_other, NULL_TAG);
  // The one referrer is created, and its reference has to vanish with it on undo.
  ASSERT_EQ(OM_ask_referencing_objects(holder).size(), 1u);

  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_EQ(TAG_ask_pointer_of_tag(createdTag), nullptr);
  auto* h = static_cast<Item*>(TAG_ask_pointer_of_tag(holderTag));
  auto* t = static_cast<Item*>(TAG_ask_pointer_of_tag(targetTag));
  ASSERT_NE(h, nullptr);
  ASSERT_NE(t, nullptr); // back under its old tag
  EXPECT_EQ(h->m_count, 5);
  EXPECT_EQ(h->m_values, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(h->GetName(), UString("Pocket"));
  EXPECT_EQ(h->m_other, targetTag);
  EXPECT_TRUE(OM_has_link(TAG_ask_pointer_of_tag(other->Tag()), Item::m_linksAttId, targetTag));
  // Reverse references are as they were at the mark.
  auto refs = OM_ask_referencing_objects(t);
  ASSERT_EQ(refs.size(), 2u);
  // The order of the two referrers is left open, so the sums of the tags are compared.
  EXPECT_EQ(refs[0].object->Tag() + refs[1].object->Tag(), holderTag + other->Tag());
  EXPECT_TRUE(OM_ask_referencing_objects(h).empty());
  EXPECT_EQ(UNDO_ask_marks().size(), 1u); // the mark stays
}

TEST_F(UndoTest, DeletingAMarkKeepsTheWorkAndNestedMarksUndoInOrder)
{
  Item*       a     = MakeItem();
  UNDO_mark_t outer = 0, inner = 0;
  UNDO_set_mark(UNDO_visible, "Outer", &outer);
  OM__log(a);
  a->m_count = 1;
  UNDO_set_mark(UNDO_invisible, "Inner", &inner);
  // a is logged a second time with m_count at 1. Deleting the inner mark must not leave 1 as the
  // value to return to: the undo to outer gives 5, the count a new item starts with.
  OM__log(a);
  a->m_count       = 2;
  Item*       b    = MakeItem();
  const tag_t bTag = b->Tag();
  ASSERT_EQ(UNDO_delete_mark(inner), 0);
  EXPECT_EQ(a->m_count, 2);
  EXPECT_NE(TAG_ask_pointer_of_tag(bTag), nullptr);
  ASSERT_EQ(UNDO_undo_to_mark(outer), 0);
  EXPECT_EQ(a->m_count, 5);
  EXPECT_EQ(TAG_ask_pointer_of_tag(bTag), nullptr);
  EXPECT_EQ(UNDO_undo_to_mark(inner), kErrorBadMark);
  EXPECT_EQ(UNDO_delete_mark(12345), kErrorBadMark);
  EXPECT_EQ(UNDO_delete_mark(outer), 0);
  EXPECT_TRUE(UNDO_ask_marks().empty());
}
