#pragma once
// Vorn::NavUtils: the interfaces of a navigator, a flat set of leaf entries, each carrying a fixed
// row of column values (attributes), that a manager arranges into a tree of group entries by a
// chosen sequence of columns and filters by a list of criteria. The framework knows nothing of
// what the rows stand for; the feature-to-operation navigator is built on it.
//
// Entries, groups and attributes are object-model objects that live only while the part is open;
// a filter and its criteria are stored with the object that owns them. The interfaces answer
// object-model objects; nothing here is deleted with delete.

#include "om/Object.h"
#include "sys/UString.h"

#include <memory>
#include <vector>

namespace Vorn::NavUtils
{
class IAttribute : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::NavUtils::IAttribute";
  enum ValueType : int
  {
    kText = 0,
    kTag  = 1,
  };

  virtual UString   GetName() const        = 0;
  virtual int       GetIndex() const       = 0; // the column
  virtual ValueType GetValueType() const   = 0;
  virtual UString   GetStringValue() const = 0;
  virtual tag_t     GetTagValue() const    = 0;
  // True when the two values put their entries in one group.
  virtual bool Compare(const IAttribute* other) const = 0;

protected:
  ~IAttribute() override = default;
};

class IEntry : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::NavUtils::IEntry";

  virtual int         GetAttributeCount() const = 0;
  virtual IAttribute* GetAttribute(int index)   = 0;
  virtual bool        IsFilteredOut() const     = 0;
  virtual bool        IsLeafEntry() const       = 0;
  virtual UString     GetDisplayName() const    = 0;

protected:
  ~IEntry() override = default;
};

class ILeafEntry : public virtual IEntry
{
public:
  static constexpr const char* kInterfaceName = "Vorn::NavUtils::ILeafEntry";

  virtual void SetFilteredOut(bool filteredOut) = 0;

protected:
  ~ILeafEntry() override = default;
};

class IGroupEntry : public virtual IEntry
{
public:
  static constexpr const char* kInterfaceName = "Vorn::NavUtils::IGroupEntry";

  virtual int     GetChildEntryCount() const     = 0;
  virtual IEntry* GetChildEntry(int index) const = 0; // raises the index error out of range
  virtual void    AddChildEntry(IEntry* entry)   = 0;

protected:
  ~IGroupEntry() override = default;
};

class IFilterCriterion : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::NavUtils::IFilterCriterion";
  enum ValueType : int
  {
    kTextValue = 0,
  };
  // Stored with the criterion; matching does not consult it.
  enum RelationalOperator : int
  {
    kMatchesPattern = 0,
  };
  // Hide the entries that match (0), or keep only those that match (any other value).
  enum CriterionOperator : int
  {
    kHideMatching = 0,
    kShowMatching = 1,
  };

  // A new criterion like this one, owned by no one yet; null when the kind cannot be copied.
  virtual IFilterCriterion*  Copy() const                                           = 0;
  virtual int                GetIndex() const                                       = 0;
  virtual ValueType          GetValueType() const                                   = 0;
  virtual RelationalOperator GetRelationalOperator() const                          = 0;
  virtual CriterionOperator  GetCriterionOperator() const                           = 0;
  virtual bool               MeetsFilterCriterionString(const UString& value) const = 0;

protected:
  ~IFilterCriterion() override = default;
};

class IFilter : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::NavUtils::IFilter";

  virtual UString           GetName() const                                 = 0;
  virtual void              AddFilterCriterion(IFilterCriterion* criterion) = 0;
  virtual int               GetFilterCriterionCount() const                 = 0;
  virtual IFilterCriterion* GetFilterCriterion(int index) const             = 0;

protected:
  ~IFilter() override = default;
};

// The manager of a navigator. The implementing class keeps the entries, the root, the filter and
// the grouping; placing and filtering entries is done here, on top of those operations, so every
// navigator groups and filters alike.
class IManager
{
public:
  IManager();
  virtual ~IManager();
  IManager(const IManager&)            = delete;
  IManager& operator=(const IManager&) = delete;

  virtual void AddEntry(ILeafEntry* leaf)                         = 0;
  virtual void AddEntries(const std::vector<ILeafEntry*>& leaves) = 0;
  virtual void RemoveAllEntries()                                 = 0;
  virtual void GetAllEntries(std::vector<ILeafEntry*>& out)       = 0;
  // A new group standing for the attribute's value; null when none can be made.
  virtual IGroupEntry* CreateGroupEntry(IAttribute* attribute)           = 0;
  virtual IGroupEntry* GetRootObject()                                   = 0;
  virtual IFilter*     GetFilter()                                       = 0;
  virtual void         SetFilter(IFilter* filter)                        = 0;
  virtual void         GetGroupElements(std::vector<int>& out) const     = 0;
  virtual void         SetGroupElements(const std::vector<int>& columns) = 0;

  // Every entry placed in the tree, filtered, or shown again, in GetAllEntries order.
  void GroupEntries();
  void FilterEntries();
  void UndoFilterOfEntries();

protected:
  // Places one leaf below the root: one level per group element, joining the first child group of
  // that column whose value compares equal, else a new group appended to the level.
  void GroupEntry(ILeafEntry* leaf);
  // Decides whether one leaf is hidden by the filter's criteria, in order.
  void FilterEntry(ILeafEntry* leaf);

private:
  // Text and tag values find their group through an index of each node's children instead of a
  // scan, so placing n leaves in n groups stays near linear; the index only proposes, Compare
  // decides, and it is rebuilt whenever a node's children changed behind its back.
  struct GroupIndex;
  std::unique_ptr<GroupIndex> m_groupIndex;
  // GroupEntry below a root and with the group elements already asked for.
  void placeEntry(ILeafEntry* leaf, IGroupEntry* root, const std::vector<int>& columns);
};
} // namespace Vorn::NavUtils
