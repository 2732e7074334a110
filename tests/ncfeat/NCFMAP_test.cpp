// Per-operation feature maps and their tag lists and integers, driven as the record drives them:
// find-or-create by index, the 0 and -1 answers of lookups, replacement and removal of smart
// objects through the host's update log, the map going with its operation, save and reload.
#include "ncfeat/NCFMAP.h"

#include "NcfeatTestSupport.h"
#include "cam/Opr.h"
#include "ncfeat/NCFINT_data.h"
#include "ncfeat/NCFMAP_data.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

using namespace Vorn;

namespace
{
// Every test starts with one operation and its empty map. Smart objects come from the session
// base, and deletions take effect only when a test runs the update.
class NcfmapTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    m_operation = PARAM_create(OPR::ThisClassId, UString("OP_1"));
    // The map is created for the operation's tag and then linked to it with set_param; ask_param
    // answers from that link.
    m_map       = NCFMAPFactory::object(m_operation->Tag());
    m_map->set_param(m_operation);
  }

  // Asks for the length first to size the buffer, then reads the tags. The count starts at -1 so
  // that a call that fails to write it is caught, and an index without a list gives an empty
  // vector.
  std::vector<tag_t> tagsOf(int index) const
  {
    std::vector<tag_t> tags(static_cast<std::size_t>(m_map->ask_num_map_tags(index)));
    int                count = -1;
    m_map->ask_map_tags(index, tags.data(), &count);
    EXPECT_EQ(count, static_cast<int>(tags.size()));
    return tags;
  }

  PARAM*  m_operation = nullptr;
  NCFMAP* m_map       = nullptr;
};
} // namespace

TEST_F(NcfmapTest, AppendCreatesOneListPerIndexAndLookupsOfMissingDataAnswerZeroOrMinusOne)
{
  EXPECT_EQ(m_map->ask_param(), m_operation);
  EXPECT_EQ(m_map->ask_num_map_data(), 0);
  EXPECT_EQ(m_map->ask_nth_map_data(0), nullptr);
  EXPECT_EQ(m_map->ask_num_map_tags(5), 0);
  EXPECT_EQ(m_map->ask_nth_map_tag(5, 0), NULL_TAG);
  // A position lookup answers -1 for "not found" because 0 is a valid position. The integer lookup
  // below does the same, since 0 can be a stored value.
  EXPECT_EQ(m_map->ask_map_tag_nth(5, 1), -1);
  EXPECT_EQ(m_map->ask_int_data(NCFMAP::kOperationStatusKey), -1);
  int count = -1;
  m_map->ask_map_tags(5, nullptr, &count);
  EXPECT_EQ(count, 0);

  const tag_t t = smartObject(), u = smartObject();
  // The first append for index 5 creates its list and the second extends it; index 7 gets a list
  // of its own. The same object u may stand in both.
  m_map->append_map_tag(5, t);
  ASSERT_EQ(m_map->ask_num_map_data(), 1);
  NCFMAP_data* data = m_map->ask_nth_map_data(0);
  EXPECT_EQ(data->ask_index(), 5);
  m_map->append_map_tag(5, u);
  m_map->append_map_tag(7, u);
  EXPECT_EQ(m_map->ask_num_map_data(), 2);
  EXPECT_EQ(tagsOf(5), (std::vector<tag_t>{t, u}));
  EXPECT_EQ(m_map->ask_map_tag_nth(5, u), 1);
  EXPECT_EQ(m_map->ask_map_tag_nth(5, smartObject()), -1);
  EXPECT_EQ(m_map->ask_nth_map_tag(5, 1), u);
  // A missing list answers quietly with a null tag, but a position past the end of an existing
  // list throws: list 5 holds positions 0 and 1, so 2 is refused.
  EXPECT_ANY_THROW(m_map->ask_nth_map_tag(5, 2)) << "beyond an existing list: index error";
  EXPECT_ANY_THROW(m_map->ask_nth_map_data(2));

  EXPECT_TRUE(m_map->set_int_data(NCFMAP::kOperationStatusKey, 2));
  // Setting a key again replaces its value, so three writes to two keys leave two entries.
  EXPECT_TRUE(m_map->set_int_data(NCFMAP::kOperationStatusKey, 3));
  EXPECT_TRUE(m_map->set_int_data(1, 0));
  EXPECT_EQ(m_map->ask_int_data(NCFMAP::kOperationStatusKey), 3);
  EXPECT_EQ(m_map->ask_int_data(1), 0);
  EXPECT_EQ(OM_vask_array_length(m_map, NCFMAP::int_dataAttId), 2) << "one integer per key";
}

TEST_F(NcfmapTest, SetTagsLogsReplacedSmartObjectsAndTheUpdateLeavesTheNewOnes)
{
  const tag_t a = smartObject(), b = smartObject(), c = smartObject(), d = smartObject();
  const tag_t abc[] = {a, b, c};
  m_map->set_map_tags(3, abc, 3);
  EXPECT_EQ(tagsOf(3), (std::vector<tag_t>{a, b, c}));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(a));

  // Fewer tags: the old ones are logged, the new ones written from position 0; b stays in the
  // list and must survive the update.
  const tag_t db[] = {d, b};
  m_map->set_map_tags(3, db, 2);
  // Only objects that drop out of the list are logged. Going from {a, b, c} to {d, b} logs a and
  // c, while b is kept although its position changes.
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(a));
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(c));
  EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(b));
  UPDATE_do_update();
  EXPECT_FALSE(alive(a));
  EXPECT_FALSE(alive(c));
  EXPECT_TRUE(alive(b));
  EXPECT_EQ(tagsOf(3), (std::vector<tag_t>{d, b}));
  // The list for index 3 is reused, not joined by a second one.
  EXPECT_EQ(m_map->ask_num_map_data(), 1);
}

TEST_F(NcfmapTest, RemovingATagTakesANullElementAtOnceAndALiveOneThroughTheUpdate)
{
  const tag_t a = smartObject(), b = smartObject();
  const tag_t tags[] = {a, NULL_TAG, b};
  m_map->set_map_tags(2, tags, 3);
  // The null element has no object to delete, so it goes without an update and b moves from
  // position 2 to 1.
  m_map->remove_nth_map_tag(2, 1);
  EXPECT_EQ(tagsOf(2), (std::vector<tag_t>{a, b}));
  m_map->remove_nth_map_tag(2, 0);
  EXPECT_EQ(tagsOf(2), (std::vector<tag_t>{a, b})) << "a live tag is only logged";
  EXPECT_TRUE(UPDATE_is_entity_logged_to_delete(a));
  UPDATE_do_update();
  // Deleting a in the update also takes its element out of the list.
  EXPECT_EQ(tagsOf(2), (std::vector<tag_t>{b}));
  m_map->remove_nth_map_tag(9, 0); // no list: nothing
  EXPECT_ANY_THROW(m_map->remove_nth_map_tag(2, 4));
}

TEST_F(NcfmapTest, RemoveByIndexDeletesTheListThroughTheUpdate)
{
  const tag_t a = smartObject();
  m_map->append_map_tag(1, a);
  m_map->append_map_tag(2, smartObject());
  // The list's tag is kept so that its deletion can be checked once the map no longer finds it.
  const tag_t list = m_map->FindMapData(1)->Tag();
  m_map->remove_map_by_index(1);
  m_map->remove_map_by_index(8); // no list: nothing
  // Removal only logs the list, so both are still counted until the update runs.
  EXPECT_EQ(m_map->ask_num_map_data(), 2);
  UPDATE_do_update();
  EXPECT_FALSE(alive(list));
  EXPECT_EQ(m_map->ask_num_map_data(), 1);
  EXPECT_EQ(m_map->ask_num_map_tags(1), 0);
  EXPECT_EQ(m_map->ask_num_map_tags(2), 1);
}

TEST_F(NcfmapTest, DeletingTheOperationDeletesItsMap)
{
  m_map->append_map_tag(1, smartObject());
  // Taken before the deletion, because afterwards the map can be checked only by its tag.
  const tag_t map = m_map->Tag();
  m_operation->delete_object();
  UPDATE_do_update();
  EXPECT_FALSE(alive(map));
}

// Undo to a mark brings back the replaced smart objects and the list as it was.
TEST_F(NcfmapTest, UndoRestoresReplacedTagsAndTheirObjects)
{
  const tag_t a = smartObject(), b = smartObject();
  m_map->append_map_tag(3, a);
  UNDO_mark_t mark = 0;
  // The mark is set after a was appended, so undoing to it must give back the list {a} and not an
  // empty map.
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "replace", &mark), 0);
  m_map->set_map_tags(3, &b, 1);
  m_map->set_int_data(NCFMAP::kOperationStatusKey, 2);
  UPDATE_do_update();
  // Makes sure a is really gone before the undo; otherwise finding it alive afterwards would prove
  // nothing.
  ASSERT_FALSE(alive(a));
  ASSERT_EQ(tagsOf(3), std::vector<tag_t>{b});

  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_TRUE(alive(a));
  EXPECT_EQ(tagsOf(3), std::vector<tag_t>{a});
  // The integer was first set after the mark, so the undo removes the entry and the lookup answers
  // -1 again.
  EXPECT_EQ(m_map->ask_int_data(NCFMAP::kOperationStatusKey), -1);
}

TEST_F(NcfmapTest, ListsAndIntegersSurviveSaveAndReload)
{
  const tag_t a = smartObject(), b = smartObject();
  const tag_t ab[] = {a, b};
  m_map->set_map_tags(4, ab, 2);
  m_map->set_int_data(NCFMAP::kOperationStatusKey, 1);
  const std::string path = ::testing::TempDir() + "ncfmap_reload.prt";
  PartFile::Save(m_part, path);

  // Drops the session's objects, so what follows must come from the file. The map is therefore
  // looked up afresh in the loaded part and the fixture's pointers are not used again.
  OM::ResetSessionForTesting();
  const tag_t part = PartFile::Load(path);
  const auto  maps = PART_cycle_objects(part, NCFMAP::ThisClassId);
  ASSERT_EQ(maps.size(), 1u);
  auto* map = OM::TagToTypedPointer<NCFMAP>(maps[0]);
  ASSERT_NE(map->ask_param(), nullptr);
  EXPECT_EQ(map->ask_param()->GetName(), UString("OP_1"));
  EXPECT_EQ(map->ask_num_map_tags(4), 2);
  // Resolving the second tag to an item shows that the referenced objects were reloaded too, not
  // just the length of the list.
  EXPECT_NE(OM::TagToTypedPointer<OmTest::Item>(map->ask_nth_map_tag(4, 1)), nullptr);
  EXPECT_EQ(map->ask_int_data(NCFMAP::kOperationStatusKey), 1);
  std::remove(path.c_str());
}
