#include "om/ObjectStore.h"

#include "om/OmTestFamily.h"
#include "om/OmTestSession.h"
#include "om/Undo.h"
#include "sys/Error.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::OM;
using OmTest::Item;
using OmTest::Leaf;
using OmTest::MakeItem;

namespace
{
class ObjectStoreTest : public OmTest::FamilySession
{
protected:
  static void expectIndexError(const std::function<void()>& call)
  {
    try
    {
      call();
      ADD_FAILURE() << "no index error";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), kErrorIndexOutOfRange);
    }
  }
};
} // namespace

TEST_F(ObjectStoreTest, CreatesByClassIdWithDefaultsAndFreshTags)
{
  Item* a = MakeItem();
  Leaf* b = static_cast<Leaf*>(MakeItem(Leaf::ThisClassId));
  EXPECT_EQ(a->m_count, 5);
  EXPECT_DOUBLE_EQ(a->m_length, 2.5);
  EXPECT_EQ(b->m_extra, 7);
  EXPECT_NE(a->Tag(), NULL_TAG);
  EXPECT_GT(b->Tag(), a->Tag());
  EXPECT_EQ(TAG_ask_pointer_of_tag(a->Tag()), a);
  EXPECT_EQ(TAG_ask_pointer_of_tag(NULL_TAG), nullptr);
  EXPECT_EQ(TAG_ask_tag_loaded(b->Tag()), 1);
  EXPECT_TRUE(b->IsOfClass(Leaf::ThisClassId));
  EXPECT_FALSE(b->IsOfClass(Item::ThisClassId));
  EXPECT_TRUE(b->IsKindOf(Item::ThisClassId));
  EXPECT_EQ(DynamicCast<Leaf>(static_cast<Object*>(a)), nullptr);
  EXPECT_EQ(TagToTypedPointer<Item>(b->Tag()), b);

  // A deleted object's tag names nothing, and it is not given out again.
  const tag_t gone = a->Tag();
  OM_delete_object(a);
  EXPECT_EQ(TAG_ask_pointer_of_tag(gone), nullptr);
  EXPECT_EQ(TAG_ask_tag_loaded(gone), 0);
  EXPECT_GT(MakeItem()->Tag(), b->Tag());

  try
  {
    ObjectFactory::CreateObject(FindClassByName("Vorn::CSO")->classId, 1, nullptr);
    FAIL();
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), kErrorAbstractClass);
  }
}

TEST_F(ObjectStoreTest, VariableArraysGrowShrinkAndCheckIndexes)
{
  Item* a = MakeItem();
  Item* b = MakeItem();
  EXPECT_EQ(OM_vask_array_length(a, Item::m_partsAttId), 0);
  // Element setter contract: index == count appends; count + 1 raises and changes nothing.
  PointerVla::SetTwoWayPointerValue(a, Item::m_partsAttId, 0, b);
  EXPECT_EQ(OM_vask_array_length(a, Item::m_partsAttId), 1);
  expectIndexError([&] { PointerVla::SetTwoWayPointerValue(a, Item::m_partsAttId, 2, b); });
  EXPECT_EQ(OM_vask_array_length(a, Item::m_partsAttId), 1);
  expectIndexError([&] { PointerVla::GetPointerValue(a, Item::m_partsAttId, 1); });
  EXPECT_EQ(PointerVla::GetPointerValue(a, Item::m_partsAttId, 0), b);

  OM_vset_array_length(a, Item::m_valuesAttId, 4);
  EXPECT_EQ(a->m_values, (std::vector<double>{0, 0, 0, 0}));
  a->m_values = {1, 2, 3, 4};
  OM_remove_elems(a, Item::m_valuesAttId, 1, 2);
  EXPECT_EQ(a->m_values, (std::vector<double>{1, 4}));
  expectIndexError([&] { OM_remove_elems(a, Item::m_valuesAttId, 1, 2); });
  expectIndexError([&] { ThrowIndexOutOfRange(3, 0, 3); });
}

TEST_F(ObjectStoreTest, LinksKeepListOrderAndAreUnique)
{
  Item* a = MakeItem();
  Item* b = MakeItem();
  Item* c = MakeItem();
  EXPECT_TRUE(OM_add_link(a, Item::m_linksAttId, c->Tag()));
  EXPECT_TRUE(OM_add_link(a, Item::m_linksAttId, b->Tag()));
  EXPECT_FALSE(OM_add_link(a, Item::m_linksAttId, c->Tag()));
  EXPECT_EQ(OM_ask_link_count(a, Item::m_linksAttId), 2);
  EXPECT_EQ(OM_ask_links(a, Item::m_linksAttId), (std::vector<tag_t>{c->Tag(), b->Tag()}));
  EXPECT_TRUE(OM_has_link(a, Item::m_linksAttId, b->Tag()));
  EXPECT_TRUE(OM_remove_link(a, Item::m_linksAttId, c->Tag()));
  EXPECT_FALSE(OM_remove_link(a, Item::m_linksAttId, c->Tag()));
  EXPECT_EQ(OM_ask_referencing_objects(c).size(), 0u);
  OM_remove_all_links(a, Item::m_linksAttId);
  EXPECT_EQ(OM_ask_link_count(a, Item::m_linksAttId), 0);
  // Link calls on something that is not a reference set are refused.
  EXPECT_THROW(OM_add_link(a, Item::m_partsAttId, b->Tag()), Error::Exception);
}

TEST_F(ObjectStoreTest, ReverseReferencesFollowEveryKindOfReference)
{
  Item* target = MakeItem();
  Item* one    = MakeItem();
  Leaf* two    = static_cast<Leaf*>(MakeItem(Leaf::ThisClassId));
  SetReferencedObject(one, Item::m_otherAttId, target);
  OM_add_link(two, Item::m_linksAttId, target->Tag());
  TagVla::SetTwoWayTagValue(two, Item::m_partsAttId, 0, target->Tag());

  auto refs = OM_ask_referencing_objects(target);
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_EQ(refs[0].object, one);
  EXPECT_EQ(refs[0].attribute, Item::m_otherAttId);
  EXPECT_EQ(refs[1].attribute, Item::m_linksAttId);
  EXPECT_EQ(refs[2].attribute, Item::m_partsAttId);
  EXPECT_EQ(OM_ask_referencing_top_objects(target, 0).size(), 2u);
  EXPECT_EQ(OM_ask_referencing_top_objects(target, Leaf::ThisClassId), (std::vector<Object*>{two}));

  // Overwriting and removing references updates the index.
  SetReferencedObject(one, Item::m_otherAttId, NULL_TAG);
  OM_remove_reference(two, Item::m_partsAttId, target);
  EXPECT_EQ(OM_vask_array_length(two, Item::m_partsAttId), 0);
  refs = OM_ask_referencing_objects(target);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].object, two);
  // A reference setter refuses a non-reference attribute and leaves the value.
  EXPECT_THROW(SetReferencedObject(one, Item::m_countAttId, target), Error::Exception);
  EXPECT_EQ(one->m_count, 5);
}

TEST_F(ObjectStoreTest, GenericValuesAndOptionalAttributes)
{
  Item* a = MakeItem();
  SetAttributeValue(a, Item::m_titleAttId, Value{{UString("Tasche")}});
  SetAttributeValue(a, Item::m_fixedAttId, Value{{1, 2, 3}});
  EXPECT_EQ(a->m_title, UString("Tasche"));
  EXPECT_EQ(a->m_fixed, (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(GetAttributeValue(a, Item::m_lengthAttId), Value{{2.5}});
  // Wrong element type or count is refused, nothing written.
  EXPECT_THROW(SetAttributeValue(a, Item::m_fixedAttId, Value{{1, 2}}), Error::Exception);
  EXPECT_THROW(SetAttributeValue(a, Item::m_countAttId, Value{{2.0}}), Error::Exception);
  EXPECT_EQ(a->m_count, 5);
  OM_set_string(a, Item::m_labelAttId, "pocket");
  EXPECT_EQ(OM_ask_string(a, Item::m_labelAttId), "pocket");

  EXPECT_FALSE(OM_is_opt_att_present(a, Item::m_oldAttId));
  OM_set_opt_att(a, Item::m_oldAttId, Value{{42}});
  EXPECT_TRUE(OM_is_opt_att_present(a, Item::m_oldAttId));
  EXPECT_EQ(OM_ask_opt_att(a, Item::m_oldAttId), Value{{42}});
  OM_remove_opt_att(a, Item::m_oldAttId);
  EXPECT_FALSE(OM_is_opt_att_present(a, Item::m_oldAttId));
  // An attribute of another class is refused.
  EXPECT_THROW(GetAttributeValue(a, Leaf::m_extraAttId), Error::Exception);
}

TEST_F(ObjectStoreTest, DuplicateCopiesStoredDataAndName)
{
  Item* a     = MakeItem();
  a->m_count  = 9;
  a->m_values = {1.5};
  a->m_cache  = a;
  a->SetName("Hole 1");
  auto* copy = static_cast<Item*>(a->create_dup());
  EXPECT_NE(copy->Tag(), a->Tag());
  EXPECT_EQ(copy->m_count, 9);
  EXPECT_EQ(copy->m_values, a->m_values);
  EXPECT_EQ(copy->m_cache, nullptr); // transient data stay with the original
  EXPECT_EQ(copy->GetName(), UString("Hole 1"));
  EXPECT_EQ(copy->GetInterfaceByName("Vorn::Cam::IFeature"), nullptr);

  // copy writes the stored values into an object of the same class only.
  Item* other = MakeItem();
  a->copy(other);
  EXPECT_EQ(other->m_count, 9);
  EXPECT_EQ(other->m_cache, nullptr);
  EXPECT_THROW(a->copy(static_cast<Item*>(MakeItem(Leaf::ThisClassId))), Error::Exception);
  a->unload_data();
  EXPECT_FALSE(a->is_loaded());
  EXPECT_TRUE(a->load());
  EXPECT_TRUE(a->is_loaded());
}

TEST_F(ObjectStoreTest, SubObjectsAnswerForTheirOwnerAndDieWithIt)
{
  Item* target = MakeItem();
  auto* leaf   = static_cast<Leaf*>(MakeItem(Leaf::ThisClassId));
  auto* sub =
      static_cast<OmTest::Sub*>(ObjectFactory::CreateObject(OmTest::Sub::ThisClassId, 1, nullptr));
  sub->init_object(leaf->Tag());
  PointerVla::SetTwoWayPointerValue(leaf, Leaf::m_subsAttId, 0, sub);
  SetReferencedObject(sub, OmTest::Sub::m_targetAttId, target);
  EXPECT_EQ(OM_ask_subobject_owner(sub), leaf->Tag());
  // The reference is the sub-object's, the top object that refers is its owner.
  EXPECT_EQ(OM_ask_referencing_objects(target).front().object, sub);
  EXPECT_EQ(OM_ask_referencing_top_objects(target, 0), (std::vector<Object*>{leaf}));
  EXPECT_TRUE(OM_ask_referencing_top_objects(target, OmTest::Sub::ThisClassId).empty());

  const tag_t subTag = sub->Tag();
  OM_delete_object(leaf);
  EXPECT_EQ(TAG_ask_pointer_of_tag(subTag), nullptr);
  EXPECT_TRUE(OM_ask_referencing_objects(target).empty());
}

namespace
{
// A foreign service of the test: its "entities" are the tags in `live`; its hook makes an Item
// under the entity's own tag and counts its calls.
std::vector<tag_t> g_live;
int                g_hookCalls = 0;
Object*            makeForeignItem(tag_t tag)
{
  ++g_hookCalls;
  if (std::find(g_live.begin(), g_live.end(), tag) == g_live.end())
    return nullptr;
  return CreateForeignObject(Item::ThisClassId, tag, NULL_TAG);
}

class ForeignObjectTest : public OmTest::FamilySession
{
protected:
  void SetUp() override
  {
    FamilySession::SetUp();
    g_live      = {kFirstForeignTag + 10, kFirstForeignTag + 11, kFirstForeignTag + 12};
    g_hookCalls = 0;
    SetForeignObjectHook(&makeForeignItem);
  }
  void TearDown() override
  {
    SetForeignObjectHook(nullptr);
    FamilySession::TearDown();
  }
};
} // namespace

TEST_F(ForeignObjectTest, AReferenceOrAnAskMakesTheObjectUnderTheForeignTag)
{
  const tag_t first = g_live[0], second = g_live[1], dead = kFirstForeignTag + 99;
  EXPECT_EQ(TAG_ask_pointer_of_tag(first), nullptr);
  EXPECT_EQ(g_hookCalls, 0) << "looking a tag up makes nothing";

  Item* holder = MakeItem();
  OM_add_link(holder, Item::m_linksAttId, first);
  OM_add_link(holder, Item::m_linksAttId, dead);
  Object* made = TAG_ask_pointer_of_tag(first);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Tag(), first);
  ASSERT_EQ(OM_ask_referencing_objects(made).size(), 1u);
  EXPECT_EQ(OM_ask_referencing_objects(made)[0].object, holder);
  EXPECT_EQ(TAG_ask_pointer_of_tag(dead), nullptr);
  EXPECT_EQ(OM_ask_links(holder, Item::m_linksAttId), (std::vector<tag_t>{first, dead}));

  EXPECT_EQ(OM_ask_object_of_tag(second)->Tag(), second);
  EXPECT_EQ(OM_ask_object_of_tag(dead), nullptr);
  EXPECT_EQ(OM_ask_object_of_tag(holder->Tag()), holder);
  EXPECT_LT(MakeItem()->Tag(), kFirstForeignTag) << "own tags never enter the foreign range";

  // A foreign tag already taken, and a tag of the object model's own range.
  for (const tag_t refused : {first, holder->Tag() + 100})
  {
    SCOPED_TRACE(refused);
    try
    {
      CreateForeignObject(Item::ThisClassId, refused, NULL_TAG);
      ADD_FAILURE() << "made";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), kErrorUnknownTag);
    }
  }
}

// Undo removes an object made in the step without asking the hook again while it replays; the
// reference restored by undo to an object made before the mark finds it.
TEST_F(ForeignObjectTest, UndoNeitherKeepsNorRemakesObjectsOfTheStep)
{
  Item*       holder = MakeItem();
  const tag_t before = g_live[0], during = g_live[1];
  OM_add_link(holder, Item::m_linksAttId, before);
  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "link", &mark), 0);
  OM_add_link(holder, Item::m_linksAttId, during);
  OM_remove_link(holder, Item::m_linksAttId, before);
  ASSERT_NE(TAG_ask_pointer_of_tag(during), nullptr);
  const int calls = g_hookCalls;

  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_EQ(g_hookCalls, calls);
  EXPECT_EQ(TAG_ask_pointer_of_tag(during), nullptr);
  EXPECT_EQ(OM_ask_links(holder, Item::m_linksAttId), std::vector<tag_t>{before});
  ASSERT_EQ(OM_ask_referencing_objects(TAG_ask_pointer_of_tag(before)).size(), 1u);
}
