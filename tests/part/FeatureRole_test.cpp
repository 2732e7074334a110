/*
 * Exercises a named role that an owner object holds over an ordered list of entities. The fixture
 * makes a part, a root item that owns the roles and four items that serve as faces; roles come
 * from the factory and are compared by the tags they list. The tests cover reading and replacing
 * the list, equality, deletion of a member, undo, and a save and reload, where objects are
 * identified by creation order because the old pointers no longer apply.
 */
#include "part/FeatureRole.h"

#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/PartRoundTrip.h"

#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::Cam;
using OmTest::Item;
using OmTest::MakeItem;

namespace
{
class FeatureRoleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Both class registrations come before the first object is made, as the items and roles are
    // created through them.
    OmTest::RegisterTestFamily();
    RegisterFeatureRoleClass();
    OM::ResetSessionForTesting();
    // The part must exist before the items: MakeItem takes no part, and the reload test expects
    // all five items in this one.
    m_part = PART_create_part("Block", PART_millimetres);
    m_root = MakeItem();
    for (Item*& e : m_faces)
      e = MakeItem();
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  // Turns face indices into tags in the order given and keeps repeats, so {0, 1, 1} yields the
  // same tag twice.
  std::vector<tag_t> faces(std::initializer_list<int> indices) const
  {
    std::vector<tag_t> out;
    for (int i : indices)
      out.push_back(m_faces[i]->Tag());
    return out;
  }
  // Starts from an empty list because GetEntities adds to what the vector already holds.
  static std::vector<tag_t> entitiesOf(const FeatureRole* role)
  {
    std::vector<tag_t> out;
    role->GetEntities(out);
    return out;
  }

  tag_t m_part = NULL_TAG;
  Item* m_root = nullptr;
  Item* m_faces[4]{};
};
} // namespace

TEST_F(FeatureRoleTest, KeepsItsNameAndEntitiesInOrder)
{
  FeatureRole* role = FeatureRoleFactory::CreateRole(m_root, "FACES_CYLINDER_1", faces({2, 0}));
  ASSERT_NE(role, nullptr);
  EXPECT_EQ(role->GetName(), UString("FACES_CYLINDER_1"));
  EXPECT_EQ(OM_ask_subobject_owner(role), m_root->Tag());
  EXPECT_TRUE(role->HasEntities());
  EXPECT_TRUE(role->HasEntity(m_faces[0]->Tag()));
  EXPECT_FALSE(role->HasEntity(m_faces[1]->Tag()));
  std::vector<tag_t> got = {42};
  role->GetEntities(got); // appends
  EXPECT_EQ(got, (std::vector<tag_t>{42, m_faces[2]->Tag(), m_faces[0]->Tag()}));

  // Setting replaces the whole list; an empty list is allowed and leaves a role without entities.
  role->SetEntities(faces({1}));
  EXPECT_EQ(entitiesOf(role), faces({1}));
  role->SetEntities({});
  EXPECT_FALSE(role->HasEntities());

  // A role may have neither owner nor entities, but an empty name is refused with a null pointer.
  FeatureRole* empty = FeatureRoleFactory::CreateRole(nullptr, "GEOMETRY", {});
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->HasEntities());
  EXPECT_EQ(FeatureRoleFactory::CreateRole(m_root, "", faces({0})), nullptr);
}

TEST_F(FeatureRoleTest, EqualityByNameAndEntitiesInAnyOrder)
{
  FeatureRole* a = FeatureRoleFactory::CreateRole(m_root, "FACES_BOTTOM", faces({0, 1, 2}));
  const struct
  {
    const char*        name;
    std::vector<tag_t> entities;
    bool               equal;
  } cases[] = {
      {"FACES_BOTTOM", faces({0, 1, 2}), true},  {"FACES_BOTTOM", faces({2, 0, 1}), true},
      {"faces_bottom", faces({0, 1, 2}), false}, // role names compare exactly
      {"FACES_BOTTOM", faces({0, 1}), false},    {"FACES_BOTTOM", faces({0, 1, 3}), false},
      {"FACES_BOTTOM", faces({0, 1, 1}), false},
  };
  // Equality is tested from both sides because a one-way check would miss repeats: each entity of
  // {0, 1, 1} is in {0, 1, 2}, but not the reverse.
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    FeatureRole* b = FeatureRoleFactory::CreateRole(m_root, c.name, c.entities);
    EXPECT_EQ(a->IsEqual(b), c.equal);
    EXPECT_EQ(b->IsEqual(a), c.equal);
  }
  EXPECT_FALSE(a->IsEqual(nullptr));
}

// The role holds its entities as references: a deleted entity drops out of it.
TEST_F(FeatureRoleTest, DeletedEntityLeavesTheRole)
{
  FeatureRole* role = FeatureRoleFactory::CreateRole(m_root, "FACES_TOP", faces({0, 1, 2}));
  // Deletion takes two steps, logging and then the update, so the role is read after the second;
  // the remaining entities keep their order.
  UPDATE_log_object_to_delete(m_faces[1]);
  UPDATE_do_update();
  EXPECT_EQ(entitiesOf(role), faces({0, 2}));
}

TEST_F(FeatureRoleTest, UndoToMarkRestoresNameAndEntities)
{
  FeatureRole* role = FeatureRoleFactory::CreateRole(m_root, "FACES_TOP", faces({0, 1}));
  UNDO_mark_t  mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "Roles", &mark), 0);
  role->SetName("FACES_WALL");
  role->SetEntities(faces({3}));
  // Only the tag is kept, because the undo removes this role and a pointer to it would dangle; the
  // tag then resolves to null.
  const tag_t made = FeatureRoleFactory::CreateRole(m_root, "NEW", faces({2}))->Tag();
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_EQ(role->GetName(), UString("FACES_TOP"));
  EXPECT_EQ(entitiesOf(role), faces({0, 1}));
  EXPECT_EQ(TAG_ask_pointer_of_tag(made), nullptr);
}

TEST_F(FeatureRoleTest, SurvivesSaveAndReload)
{
  FeatureRoleFactory::CreateRole(m_root, "FACES_CYLINDER_1", faces({3, 1}));
  const tag_t part = Vorn::Test::ReloadInFreshSession(m_part, "roles.prt");

  // Items in creation order: root, then the four faces.
  const std::vector<tag_t> items = PART_cycle_objects(part, Item::ThisClassId);
  ASSERT_EQ(items.size(), 5u);
  const std::vector<tag_t> roles = PART_cycle_objects(part, FeatureRole::ThisClassId);
  ASSERT_EQ(roles.size(), 1u);
  auto* role = OM::TagToTypedPointer<FeatureRole>(roles[0]);
  ASSERT_NE(role, nullptr);
  EXPECT_EQ(role->GetName(), UString("FACES_CYLINDER_1"));
  // The root is items[0], so face i is items[i + 1]: faces 3 and 1 come back as items[4] and
  // items[2], in the stored order.
  EXPECT_EQ(entitiesOf(role), (std::vector<tag_t>{items[4], items[2]}));
  EXPECT_EQ(OM_ask_subobject_owner(role), items[0]);
}
