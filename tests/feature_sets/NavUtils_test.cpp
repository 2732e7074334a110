// The navigator framework driven through a small manager of plain leaves: grouping by columns,
// filtering by criteria in order, group state, and the filter's list operations with undo.
#include "feature_sets/NavUtils_Attribute.h"
#include "feature_sets/NavUtils_Filter.h"
#include "feature_sets/NavUtils_GroupEntry.h"
#include "feature_sets/schema/NavUtils_Schema.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vorn::NavUtils
{
namespace
{
// A leaf of fixed attributes, as a navigator's rows are.
class TestLeaf : public Cam::Schema::Generated<TestLeaf, OM::TaggedObject, ILeafEntry>
{
  MF_SCHEMA_CLASS(TestLeaf);

public:
  static constexpr const char* kClassName = "Vorn::NavUtils::TestLeaf";
  // The class id and the attribute ids are handed to the registration in registerTestLeaf, which
  // therefore has to run before the first leaf is made.
  static int                   ThisClassId;
  static OM::AttributeId       m_attributesAttId, m_filteredOutAttId;

  int         GetAttributeCount() const override { return int(m_attributes.size()); }
  // Searches by the attribute's own index, not by its place in the list, and skips tags whose
  // object is gone. A column the leaf lacks gives null, which the cases with columns 7 and 9 rely
  // on.
  IAttribute* GetAttribute(int index) override
  {
    for (tag_t t : m_attributes)
      if (auto* a = dynamic_cast<IAttribute*>(TAG_ask_pointer_of_tag(t));
          a && a->GetIndex() == index)
        return a;
    return nullptr;
  }
  bool    IsFilteredOut() const override { return m_filteredOut; }
  bool    IsLeafEntry() const override { return true; }
  UString GetDisplayName() const override { return UString("leaf"); }
  void    SetFilteredOut(bool filteredOut) override
  {
    Cam::Schema::SetMember(this, m_filteredOut, filteredOut);
  }

  // The position of a text becomes its column number: {"A", "X"} gives a leaf with A in column 0
  // and X in column 1. The columns named in the test tables are these positions.
  static TestLeaf* Make(const std::vector<std::string>& texts)
  {
    auto* leaf = Cam::Schema::NewObject<TestLeaf>();
    for (std::size_t i = 0; i < texts.size(); ++i)
      OM::PointerVla::SetTwoWayPointerValue(
          leaf, m_attributesAttId, int(i),
          StringAttributeFactory::Create(nullptr, int(i), UString("column"), UString(texts[i])));
    return leaf;
  }

  OM::Vla<tag_t> m_attributes;
  bool           m_filteredOut = false;

protected:
  TestLeaf() = default;
};
int             TestLeaf::ThisClassId = 0;
OM::AttributeId TestLeaf::m_attributesAttId, TestLeaf::m_filteredOutAttId;

void registerTestLeaf()
{
  using namespace OM;
  namespace S                               = Cam::Schema;
  static const AttributeDescription kRows[] = {
      S::Row<&TestLeaf::m_attributes>(TestLeaf::m_attributesAttId, "m_attributes", 0x80000000u,
                                      0x604201, TypeWord(kTypeReference, kDimensionVariable),
                                      kRefWordReference, TaggedObject::kClassName),
      S::Row<&TestLeaf::m_filteredOut>(TestLeaf::m_filteredOutAttId, "m_filteredOut", 0x80000001u,
                                       kAttTransient, TypeWord(kTypeLogical)),
  };
  // A function-local static is initialised once, so calling this from every SetUp registers the
  // class a single time.
  static const S::SchemaRegistration registration(
      TestLeaf::kClassName, 0,
      {S::Describe<TestLeaf>(0x80000001u, kClassTransient, kRows, TaggedObject::kClassName, 0)});
}

// Holds the entries, root, filter and grouping columns that the framework asks for. GroupEntries,
// FilterEntries and UndoFilterOfEntries are inherited from IManager and reach this state through
// the overrides. The pointers are not owned: nothing here deletes the objects behind them.
class TestManager : public IManager
{
public:
  // Forgets the objects without destroying them. The next GetRootObject call then makes a new
  // root, so groups of an earlier case do not show up in the next tree.
  void Reset()
  {
    m_entries.clear();
    m_root   = nullptr;
    m_filter = nullptr;
    m_columns.clear();
  }
  void AddEntry(ILeafEntry* leaf) override { m_entries.push_back(leaf); }
  void AddEntries(const std::vector<ILeafEntry*>& leaves) override
  {
    m_entries.insert(m_entries.end(), leaves.begin(), leaves.end());
  }
  void         RemoveAllEntries() override { m_entries.clear(); }
  // Replaces the content of out, whereas AddEntries appends to the stored list.
  void         GetAllEntries(std::vector<ILeafEntry*>& out) override { out = m_entries; }
  IGroupEntry* CreateGroupEntry(IAttribute* attribute) override
  {
    return GroupEntryFactory::Create(nullptr, attribute);
  }
  IGroupEntry* GetRootObject() override
  {
    // Made on first use. The null attribute sets the root apart from a value group, which shows
    // the text of its attribute.
    if (!m_root)
      m_root = GroupEntryFactory::Create(nullptr, nullptr);
    return m_root;
  }
  IFilter* GetFilter() override { return m_filter; }
  void     SetFilter(IFilter* filter) override { m_filter = filter; }
  void     GetGroupElements(std::vector<int>& out) const override { out = m_columns; }
  void     SetGroupElements(const std::vector<int>& columns) override { m_columns = columns; }

  std::vector<ILeafEntry*> m_entries;
  NavUtils::GroupEntry*    m_root   = nullptr;
  IFilter*                 m_filter = nullptr;
  std::vector<int>         m_columns;
};

// The tree as text: "Root{A{leaf,leaf},B{leaf}}".
std::string treeText(IEntry* entry)
{
  std::string text  = entry->GetDisplayName().str();
  // An entry that is not a group ends the recursion with its bare name. A group always gets
  // braces, so one without children would read "Root{}".
  auto*       group = dynamic_cast<IGroupEntry*>(entry);
  if (!group)
    return text;
  text += "{";
  for (int i = 0; i < group->GetChildEntryCount(); ++i)
    text += (i ? "," : "") + treeText(group->GetChildEntry(i));
  return text + "}";
}

class NavigatorFramework : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterNavigatorFrameworkSchemas();
    registerTestLeaf();
    OM::ResetSessionForTesting();
    PART_create_part("navigator", PART_millimetres);
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  void add(const std::vector<std::string>& texts) { m_manager.AddEntry(TestLeaf::Make(texts)); }
  // Gives one digit per entry in the order of adding, 1 for hidden: "010" says that only the
  // second of three is filtered out.
  std::string hidden()
  {
    std::string text;
    for (ILeafEntry* leaf : m_manager.m_entries)
      text += leaf->IsFilteredOut() ? "1" : "0";
    return text;
  }

  TestManager m_manager;
};

TEST_F(NavigatorFramework, GroupsByColumnsInLevelOrder)
{
  struct Case
  {
    const char*      name;
    std::vector<int> columns;
    const char*      tree;
  };
  // Groups stand in the order in which their text first appears. For {1, 0}, column 1 puts entries
  // 1, 3 and 4 under X and entry 2 under Y, then column 0 splits X into A with two leaves and B
  // with one. No leaf has a column 7, so that column adds no level and column 0 groups directly
  // below the root.
  const Case cases[] = {
      {"no grouping", {}, "Root{leaf,leaf,leaf,leaf}"},
      {"equal texts join", {0}, "Root{A{leaf,leaf},a{leaf},B{leaf}}"}, // case makes a group
      {"two levels", {0, 1}, "Root{A{X{leaf,leaf}},a{Y{leaf}},B{X{leaf}}}"},
      {"column order is level order", {1, 0}, "Root{X{A{leaf,leaf},B{leaf}},Y{a{leaf}}}"},
      {"a missing column stays at its level", {7, 0}, "Root{A{leaf,leaf},a{leaf},B{leaf}}"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Entries pile up in the manager, so without the reset each case would also group the leaves
    // of the cases before it.
    m_manager.Reset();
    add({"A", "X"});
    add({"a", "Y"});
    add({"A", "X"});
    add({"B", "X"});
    m_manager.SetGroupElements(c.columns);
    m_manager.GroupEntries();
    EXPECT_EQ(treeText(m_manager.GetRootObject()), c.tree);
  }
}

TEST_F(NavigatorFramework, CriteriaHideOrKeepInOrder)
{
  using Op = IFilterCriterion::CriterionOperator;
  struct Criterion
  {
    int         column;
    Op          op;
    const char* pattern;
  };
  struct Case
  {
    const char*            name;
    std::vector<Criterion> criteria;
    const char*            hidden; // per entry: DRILLING/A, FACE_MILLING/A, DRILLING/B
  };
  // In the case with two criteria, the first keeps the entries with A in column 1 and hides
  // DRILLING/B. The second then hides DRILLING/A, so only FACE_MILLING/A stays: "101". Patterns
  // cover the whole text, so "DRILL" without a star leaves DRILLING visible, and "*" matches even
  // the empty text of an absent column.
  const Case cases[] = {
      {"no criteria shows all", {}, "000"},
      {"operator 0 hides matches", {{0, Op::kHideMatching, "FACE*"}}, "010"},
      {"other operators hide the rest", {{0, Op::kShowMatching, "FACE*"}}, "101"},
      {"first hiding criterion wins",
       {{1, Op::kShowMatching, "A"}, {0, Op::kHideMatching, "DRILL*"}},
       "101"},
      {"the whole text must match", {{0, Op::kHideMatching, "DRILL"}}, "000"},
      {"an absent column reads as empty", {{9, Op::kHideMatching, "*"}}, "111"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    m_manager.Reset();
    add({"DRILLING", "A"});
    add({"FACE_MILLING", "A"});
    add({"DRILLING", "B"});
    Filter* filter = FilterFactory::Create(UString("user"));
    for (const Criterion& k : c.criteria)
      filter->AddFilterCriterion(
          StringFilterCriterionFactory::Create(k.column, k.op, UString(k.pattern)));
    m_manager.SetFilter(filter);
    m_manager.FilterEntries();
    EXPECT_EQ(hidden(), c.hidden);
    // Undoing shows every entry again, whatever the filter had hidden.
    m_manager.UndoFilterOfEntries();
    EXPECT_EQ(hidden(), "000");
  }
}

TEST_F(NavigatorFramework, CriteriaOfAnotherValueTypeKeepTheFlag)
{
  // A criterion that tests no text leaves the match flag true: with operator 0 it hides every
  // entry, with any other operator none.
  for (int op : {0, 1})
  {
    SCOPED_TRACE(op);
    m_manager.Reset();
    add({"DRILLING"});
    add({"FACE_MILLING"});
    Filter*                filter    = FilterFactory::Create(UString("user"));
    // The pattern fits neither entry. If the text were still tested, operator 0 would hide none
    // and operator 1 both, the reverse of what is expected below.
    StringFilterCriterion* criterion = StringFilterCriterionFactory::Create(
        0, IFilterCriterion::CriterionOperator(op), UString("nothing matches this"));
    // Has to differ from the value type that the factory gives, under which the pattern is tested.
    criterion->SetValueType(5);
    filter->AddFilterCriterion(criterion);
    m_manager.SetFilter(filter);
    m_manager.FilterEntries();
    EXPECT_EQ(hidden(), op == 0 ? "11" : "00");
  }
}

TEST_F(NavigatorFramework, GroupStateFollowsItsChildren)
{
  GroupEntry* root = static_cast<GroupEntry*>(m_manager.GetRootObject());
  EXPECT_TRUE(root->IsFilteredOut()) << "an empty root is hidden";
  EXPECT_EQ(root->GetDisplayName().str(), "Root");
  add({"A"});
  add({"A"});
  m_manager.SetGroupElements({0});
  m_manager.GroupEntries();
  // Both leaves have the text A, so they share one group, the root's only child.
  auto* group = dynamic_cast<GroupEntry*>(root->GetChildEntry(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetAttributeCount(), 1);
  // A group returns its single attribute for any index, unlike a leaf, which gives null for a
  // column it lacks.
  EXPECT_EQ(group->GetAttribute(42)->GetStringValue().str(), "A");
  // The state of a group is worked out from its children: one visible leaf keeps it shown, and
  // once both are hidden the group and the root above it are hidden too.
  m_manager.m_entries[0]->SetFilteredOut(true);
  EXPECT_FALSE(group->IsFilteredOut());
  m_manager.m_entries[1]->SetFilteredOut(true);
  EXPECT_TRUE(group->IsFilteredOut());
  EXPECT_TRUE(root->IsFilteredOut());
  EXPECT_EQ(group->update(), OM::UpdateResult::Unchanged);
  // The root has one child, so index 1 is just past the end; it throws and does not return null.
  EXPECT_THROW(root->GetChildEntry(1), Error::Exception);

  // Destroying the root takes the groups below it and leaves the leaves.
  const tag_t groupTag = group->Tag();
  // Both tags are read before the deletion, because they are what can still be looked up once the
  // objects may be gone.
  const tag_t leafTag  = m_manager.m_entries[0]->GetBaseOMObject()->Tag();
  // Logging only marks the root; the deletion takes place in the update that follows.
  UPDATE_log_object_to_delete(root);
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(groupTag), nullptr);
  EXPECT_NE(TAG_ask_pointer_of_tag(leafTag), nullptr);
  // The leaves outlive the groups, so an attribute of the first one can still serve as the value
  // of a new group.
  GroupEntry* empty = GroupEntryFactory::Create(nullptr, m_manager.m_entries[0]->GetAttribute(0));
  EXPECT_EQ(empty->update(), OM::UpdateResult::OutOfDate) << "a value group without children";
}

TEST_F(NavigatorFramework, FilterListOperationsUndo)
{
  using Op       = IFilterCriterion::CriterionOperator;
  Filter* filter = FilterFactory::Create(UString("user"));
  // Each criterion has a one-letter pattern, so the joined string shows the order of the list.
  auto    text   = [&]
  {
    std::string out;
    for (int i = 0; i < filter->GetFilterCriterionCount(); ++i)
      out += static_cast<StringFilterCriterion*>(filter->GetFilterCriterion(i))
                 ->GetFilterString()
                 .str();
    return out;
  };
  // The list grows as "a", "ba", "bac", "bdac": b goes in at 0, index 99 lies past the end and
  // appends c, and d goes in at 1, pushing a and c back.
  filter->AddFilterCriterion(StringFilterCriterionFactory::Create(0, Op::kHideMatching, "a"));
  filter->AddFilterCriterionBasedOnIndex(
      StringFilterCriterionFactory::Create(0, Op::kHideMatching, "b"), 0);
  filter->AddFilterCriterionBasedOnIndex(
      StringFilterCriterionFactory::Create(0, Op::kHideMatching, "c"), 99); // appends
  filter->AddFilterCriterionBasedOnIndex(
      StringFilterCriterionFactory::Create(0, Op::kHideMatching, "d"), 1);
  EXPECT_EQ(text(), "bdac");

  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "remove", &mark), 0);
  // The tag is taken first, since the removal destroys the criterion it belongs to.
  const tag_t       removedTag = filter->GetFilterCriterion(1)->GetBaseOMObject()->Tag();
  // What comes back is a copy with the same pattern and operator, not the criterion that was in
  // the list.
  IFilterCriterion* copy       = filter->RemoveFilterCriterion(1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<StringFilterCriterion*>(copy)->GetFilterString().str(), "d");
  EXPECT_EQ(copy->GetRelationalOperator(), IFilterCriterion::kMatchesPattern);
  EXPECT_EQ(TAG_ask_pointer_of_tag(removedTag), nullptr) << "removing destroys the criterion";
  // After d is gone the list is "bac", so index 0 is b and "ac" remains.
  filter->DeleteFilterCriterion(0);
  EXPECT_EQ(text(), "ac");
  // With two criteria left, 2 is the first index past the end. This call and the one with -1 throw
  // and leave the list as it was.
  EXPECT_THROW(filter->DeleteFilterCriterion(2), Error::Exception);
  EXPECT_THROW(filter->RemoveFilterCriterion(-1), Error::Exception);
  EXPECT_EQ(text(), "ac");
  // The mark was set before both changes, so one undo brings back d and b at their old places.
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_EQ(text(), "bdac");
}
} // namespace
} // namespace Vorn::NavUtils
