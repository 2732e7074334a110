/*
 * Checks that work logged on objects waits for an update and is then carried out in a set way:
 * changes go to referrers, deletions run hooks and settle the references left behind, and queued
 * updates run once per object. The test items append their hook calls to one static list,
 * Item::s_records, and take their answers from other static members. A test therefore sets those
 * first, logs its work, runs the update and then reads the list. End callbacks and callback
 * reasons are checked last.
 */
#include "om/Update.h"

#include "om/Callback.h"
#include "om/OmTestFamily.h"
#include "om/OmTestSession.h"
#include "om/Store.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::OM;
using OmTest::HookRecord;
using OmTest::Item;
using OmTest::MakeItem;

namespace
{
class UpdateTest : public OmTest::FamilySession
{
protected:
  // Picks the calls of one hook and keeps their order, so an index into the result is the place in
  // that hook's own sequence.
  static std::vector<HookRecord> records(const std::string& hook)
  {
    std::vector<HookRecord> out;
    for (const HookRecord& r : Item::s_records)
      if (r.hook == hook)
        out.push_back(r);
    return out;
  }
};
} // namespace

TEST_F(UpdateTest, ChangeNotifiesReferrersWithFlagsAndPassesOn)
{
  Item* body    = MakeItem();
  Item* feature = MakeItem();
  Item* group   = MakeItem();
  SetReferencedObject(feature, Item::m_otherAttId, body);
  OM_add_link(group, Item::m_linksAttId, feature->Tag());

  // Two changes logged for one object before the update reach the referrer as one call with the
  // flags combined: 0x40000 | 0x1 = 0x40001.
  UPDATE_log_object_changed(body, 0x40000);
  UPDATE_log_object_changed(body, 0x1);
  EXPECT_TRUE(UPDATE_is_object_logged(body));
  EXPECT_TRUE(records("notify").empty()); // nothing runs before the update
  UPDATE_do_update();
  auto notes = records("notify");
  ASSERT_EQ(notes.size(), 1u); // the feature does not pass the change on
  EXPECT_EQ(notes[0].holder, feature->Tag());
  EXPECT_EQ(notes[0].attribute, "m_other");
  EXPECT_EQ(notes[0].other, body->Tag());
  EXPECT_EQ(notes[0].flags, 0x40001u);
  EXPECT_FALSE(UPDATE_is_object_logged(body));

  Item::s_records.clear();
  // With s_pass set, feature hands the change on, so group hears of it too, with feature rather
  // than body named as the changed object.
  Item::s_pass = true;
  UPDATE_log_object_changed(body, 0x2);
  UPDATE_do_update();
  notes = records("notify");
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1].holder, group->Tag());
  EXPECT_EQ(notes[1].attribute, "m_links");
  EXPECT_EQ(notes[1].other, feature->Tag());
}

TEST_F(UpdateTest, ReferenceCyclesEndWhenChangesArePassedOn)
{
  Item* a = MakeItem();
  Item* b = MakeItem();
  SetReferencedObject(a, Item::m_otherAttId, b);
  SetReferencedObject(b, Item::m_otherAttId, a);
  Item::s_pass = true;
  // The change of a reaches b, b passes it on to a, and there it ends instead of going round
  // again, hence two calls.
  UPDATE_log_object_changed(a, 0x4);
  UPDATE_do_update();
  EXPECT_EQ(records("notify").size(), 2u);
}

// What each action code does to the referrer and its reference.
struct ActionCase
{
  const char*             name;
  OM_deleted_ref_action_t action;
  int                     partsLeft; // elements of m_parts after the deletion
  // When true, partsLeft is not looked at, as there is no holder left to read.
  bool                    holderDeleted;
  bool                    holderUpdated;
};

class DeleteActionTest : public UpdateTest, public ::testing::WithParamInterface<ActionCase>
{
};

TEST_P(DeleteActionTest, DeletionRunsHooksAndAppliesTheAction)
{
  const ActionCase& c      = GetParam();
  Item*             holder = MakeItem();
  Item*             keep   = MakeItem();
  Item*             doomed = MakeItem();
  SetReferencedObject(holder, Item::m_otherAttId, doomed);
  // doomed is referenced in three ways, by m_other, by slot 1 of m_parts and by a link, while keep
  // in slot 0 has to survive whatever the action does.
  PointerVla::SetTwoWayPointerValue(holder, Item::m_partsAttId, 0, keep);
  PointerVla::SetTwoWayPointerValue(holder, Item::m_partsAttId, 1, doomed);
  OM_add_link(holder, Item::m_linksAttId, doomed->Tag());
  const tag_t holderTag = holder->Tag(), doomedTag = doomed->Tag();
  Item::s_action = c.action;

  UPDATE_log_object_to_delete(doomed);
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(doomedTag));
  EXPECT_NE(TAG_ask_pointer_of_tag(doomedTag), nullptr); // deferred
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(doomedTag), nullptr);
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(doomedTag));

  // destroy runs on the deleted object before the referrer hears of it, once per reference.
  ASSERT_GE(Item::s_records.size(), 4u);
  EXPECT_EQ(Item::s_records[0].hook, "destroy");
  EXPECT_EQ(Item::s_records[0].holder, doomedTag);
  auto deleted = records("deleted");
  ASSERT_EQ(deleted.size(), 3u);
  EXPECT_EQ(deleted[0].attribute, "m_other");
  EXPECT_EQ(deleted[0].other, doomedTag);
  EXPECT_EQ(deleted[1].attribute, "m_parts");
  EXPECT_EQ(deleted[2].attribute, "m_links");

  auto* h = static_cast<Item*>(TAG_ask_pointer_of_tag(holderTag));
  EXPECT_EQ(h == nullptr, c.holderDeleted);
  if (h)
  {
    EXPECT_EQ(h->m_other, NULL_TAG);
    // m_parts starts as {keep, doomed}. Nulling in place keeps the slot and leaves 2 elements,
    // while removal closes the gap and leaves 1. m_other and the links lose the reference in both
    // cases.
    EXPECT_EQ(static_cast<int>(h->m_parts.size()), c.partsLeft);
    EXPECT_EQ(h->m_parts.front(), keep->Tag());
    EXPECT_TRUE(h->m_links.links.empty());
  }
  EXPECT_EQ(UPDATE_is_entity_updated(holderTag), c.holderUpdated);
  // keep is referenced from m_parts alone, so its reverse reference must go when the action
  // deletes the holder.
  EXPECT_TRUE(OM_ask_referencing_objects(keep).size() == (h ? 1u : 0u));
}

INSTANTIATE_TEST_SUITE_P(
    Actions, DeleteActionTest,
    ::testing::Values(ActionCase{"Remove", OM_deleted_ref_remove, 1, false, false},
                      ActionCase{"DeleteReferrer", OM_deleted_ref_delete_referrer, 1, true, false},
                      ActionCase{"UpdateReferrer", OM_deleted_ref_update_referrer, 1, false, true},
                      ActionCase{"NullInPlace", OM_deleted_ref_null, 2, false, false}),
    [](const ::testing::TestParamInfo<ActionCase>& row) { return std::string(row.param.name); });

TEST_F(UpdateTest, UpdateQueuedDuringUpdateRunsOnce)
{
  Item* a            = MakeItem();
  Item* b            = MakeItem();
  Item::s_updateLogs = b->Tag(); // a's update() logs b, b's update() logs b again
  // a is logged twice before the update and b twice during it, once by a and once by itself. Both
  // still run once, and b joins the update already under way.
  UPDATE_log_object_to_update(a);
  UPDATE_log_object_to_update(a);
  UPDATE_do_update();
  auto ups = records("update");
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(ups[0].holder, a->Tag());
  EXPECT_EQ(ups[1].holder, b->Tag());
  EXPECT_TRUE(UPDATE_is_entity_updated(b->Tag()));
  EXPECT_FALSE(UPDATE_is_in_update());
}

// The update result decides whether an out-of-date object is up to date after its update; asleep
// and dumb objects are not updated at all, so their state stays whatever update() would answer.
TEST_F(UpdateTest, TheUpdateResultDecidesWhetherAnOutOfDateObjectIsUpToDate)
{
  constexpr std::uint8_t kAlive = 0, kAsleep = 1, kOutOfDate = 3, kGotDumb = 4;
  struct Case
  {
    const char*  what;
    std::uint8_t before;
    UpdateResult answer;
    bool         updated;
    std::uint8_t after;
  };
  const Case cases[] = {
      {"unchanged counts up to date", kOutOfDate, UpdateResult::Unchanged, true, kAlive},
      {"updated counts up to date", kOutOfDate, UpdateResult::Updated, true, kAlive},
      {"out of date stays out of date", kOutOfDate, UpdateResult::OutOfDate, true, kOutOfDate},
      {"an unknown number reads as out of date", kOutOfDate, static_cast<UpdateResult>(2), true,
       kOutOfDate},
      {"out of date never makes an alive object stale", kAlive, UpdateResult::OutOfDate, true,
       kAlive},
      {"asleep objects are not updated", kAsleep, UpdateResult::Unchanged, false, kAsleep},
      {"dumb objects are not updated", kGotDumb, UpdateResult::Updated, false, kGotDumb},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Item::s_records.clear();
    // A fresh item for each row keeps one row's state out of the next. The state is written
    // directly, so asleep and dumb can be set up without the calls that would lead there.
    Item* item                 = MakeItem();
    ObjectAccess::State(*item) = c.before;
    Item::s_updateResult       = c.answer;
    UPDATE_log_object_to_update(item);
    UPDATE_do_update();
    EXPECT_EQ(records("update").size(), c.updated ? 1u : 0u);
    EXPECT_EQ(ObjectAccess::State(*item), c.after);
  }
}

TEST_F(UpdateTest, EndCallbacksAndReasons)
{
  int   ends   = 0;
  void* handle = UPDATE_add_update_end_cb([](void* data) { ++*static_cast<int*>(data); }, &ends);
  // Nothing is logged, yet the end callback runs, for the hidden update as well as for the plain
  // one, which makes 2 calls.
  UPDATE_do_update();
  UPDATE_do_update_hidden();
  EXPECT_EQ(ends, 2);
  CALLBACK_remove_function(handle);
  UPDATE_do_update();
  EXPECT_EQ(ends, 2);

  EXPECT_GT(CALLBACK_ask_reason_number("cam object update"), 0);
  // 0 stands for an unknown name, so it can't be used as the number of a reason.
  EXPECT_EQ(CALLBACK_ask_reason_number("no such reason"), 0);
  const int reason = CALLBACK_ask_reason_number("Feature observes less");
  int       seen   = 0;
  void*     h      = CALLBACK_add_function(
               reason,
               [](int, void* callData, void* client)
               { *static_cast<int*>(client) += *static_cast<int*>(callData); },
               &seen);
  // The callback adds the call data to the client data, 0 + 3 = 3, which shows that both pointers
  // arrive.
  int data = 3;
  CALLBACK_call_list(reason, &data);
  EXPECT_EQ(seen, 3);
  CALLBACK_remove_function(h);
  EXPECT_EQ(CALLBACK_ask_function_count(reason), 0);
}
