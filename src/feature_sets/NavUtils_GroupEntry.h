#pragma once
// Vorn::NavUtils::GroupEntry: a node of the navigator's tree, standing for one value of one
// column (its group attribute; the root has none). It lists its children, groups and leaves, by
// two-way references and owns none of them: destroying a group takes the groups below it along
// through the update log and leaves the leaves to their manager. Transient.

#include "feature_sets/NavUtils_Interfaces.h"
#include "foundation/schema/Schema.h"

namespace Vorn::NavUtils
{
class GroupEntry : public Cam::Schema::Generated<GroupEntry, OM::TaggedObject, IGroupEntry>
{
  MF_SCHEMA_CLASS(GroupEntry);

public:
  static constexpr const char* kClassName = "Vorn::NavUtils::GroupEntry";
  static int                   ThisClassId;
  static OM::AttributeId       m_childEntriesAttId, m_groupAttributeAttId;

  // One attribute, the group's own, whatever index is asked.
  int         GetAttributeCount() const override { return 1; }
  IAttribute* GetAttribute(int index) override;
  // Hidden when it has no children or every child is hidden.
  bool    IsFilteredOut() const override;
  bool    IsLeafEntry() const override { return false; }
  UString GetDisplayName() const override; // the group's value, "Root" without attribute

  int     GetChildEntryCount() const override;
  IEntry* GetChildEntry(int index) const override;
  void    AddChildEntry(IEntry* entry) override;
  // Forgets the children without deleting any of them.
  void RemoveAllChildEntries();

  // A group with its value and no children is out of date (3); every other one is up to date.
  OM::UpdateResult update() override;

protected:
  GroupEntry() = default;
  void implement_destroy();

private:
  friend struct GroupEntryFactory;
  friend const Cam::Schema::SchemaRegistration& RegisterGroupEntrySchema();
  OM::Vla<tag_t>                                m_childEntries;
  tag_t                                         m_groupAttribute = NULL_TAG;
};

struct GroupEntryFactory
{
  // The attribute may be null (the root).
  static GroupEntry* Create(OM::TaggedObject* owner, IAttribute* groupAttribute);
};

const Cam::Schema::SchemaRegistration& RegisterGroupEntrySchema();
} // namespace Vorn::NavUtils
