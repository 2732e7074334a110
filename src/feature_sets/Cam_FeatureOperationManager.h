#pragma once
// Vorn::Cam::FeatureOperationManager: the feature-to-operation navigator of an assembly that
// machines several component parts. It lists, for each component part occurrence given, every
// visible operation of the component's setup with each feature it machines, arranges the list by
// the user's grouping and filter (both stored with the manager; the entries and the tree are
// made again whenever the navigator is filled), and makes in the work part the linked
// counterparts of the operations and features the user picks: an operation copied under groups
// that mirror the component's, and a realised feature for each feature.
//
// Components that cannot be validated or loaded, or have no setup, give no entries and no error.

#include "feature_sets/Cam_FeatureOperationEntry.h"
#include "feature_sets/NavUtils_Interfaces.h"
#include "foundation/schema/Schema.h"

class NCGRP;
class PARAM;

namespace Vorn::NavUtils
{
class Filter;
}

namespace Vorn::Cam
{
class FeatureOperationManager : public Schema::Generated<FeatureOperationManager, OM::TaggedObject>,
                                public NavUtils::IManager
{
  MF_SCHEMA_CLASS(FeatureOperationManager);

public:
  static constexpr const char* kClassName = "Vorn::Cam::FeatureOperationManager";
  static int                   ThisClassId;
  static OM::AttributeId       m_groupElementsAttId, m_filterAttId, m_entriesAttId, m_rootAttId,
      m_applyFilterAttId;

  // ---- NavUtils::IManager ----
  // Appends, places each leaf in the tree and, while the filter applies at once, filters it.
  void AddEntry(NavUtils::ILeafEntry* leaf) override;
  void AddEntries(const std::vector<NavUtils::ILeafEntry*>& leaves) override;
  // Deletes every entry through the update.
  void                   RemoveAllEntries() override;
  void                   GetAllEntries(std::vector<NavUtils::ILeafEntry*>& out) override;
  NavUtils::IGroupEntry* CreateGroupEntry(NavUtils::IAttribute* attribute) override;
  NavUtils::IGroupEntry* GetRootObject() override;
  NavUtils::IFilter*     GetFilter() override;
  // Takes a filter of the framework's own class (owned from then on; the one before is
  // deleted); anything else is ignored.
  void SetFilter(NavUtils::IFilter* filter) override;
  void GetGroupElements(std::vector<int>& out) const override;
  void SetGroupElements(const std::vector<int>& columns) override;

  // ---- the navigator ----
  void AddComponents(const std::vector<tag_t>& partOccurrences);
  // Deletes the groups below the root and empties it; the entries stay.
  void RemoveAllGroupingNodes();
  // Links the leaf, or every leaf below a group that is neither linked nor hidden, depth first.
  // A null group is found or made from the operation's own parent of that kind: the program
  // group, the machine group, the geometry group (for the entry's occurrence alone) and the
  // method group. A failure (a copy the host refuses) takes back what the failing entry made,
  // leaves the parameter-update flag as it was and is raised again.
  void CreateLinkedObjects(NavUtils::IEntry* entry, NCGRP* programGroup, NCGRP* machineGroup,
                           NCGRP* geometryGroup, NCGRP* methodGroup);
  bool IsInitialized() const { return !m_entries.empty(); }
  bool IsApplyFilter() const { return m_applyFilter; }
  void SetApplyFilter(bool apply);

protected:
  FeatureOperationManager() = default;
  void InitCreate(OM::TaggedObject* owner);

private:
  friend struct FeatureOperationManagerFactory;
  friend const Schema::SchemaRegistration& RegisterNavigatorSchemas();

  void CreateLinkedObjectsForEntry(FeatureOperationEntry* entry, NCGRP* programGroup,
                                   NCGRP* machineGroup, NCGRP* geometryGroup, NCGRP* methodGroup);
  void AddEntriesInOnePartOccurrence(tag_t partOccurrence);
  void linkEntry(FeatureOperationEntry* entry, NCGRP* const groups[4]);
  void collectLeaves(NavUtils::IEntry* entry, std::vector<FeatureOperationEntry*>& out);

  OM::Vla<int>   m_groupElements;
  tag_t          m_filter = NULL_TAG;
  OM::Vla<tag_t> m_entries;
  tag_t          m_root        = NULL_TAG;
  bool           m_applyFilter = true;
};

struct FeatureOperationManagerFactory
{
  static FeatureOperationManager* Create(OM::TaggedObject* owner);
};

// The work part's counterpart of a component group, found or made (with the groups above it that
// are missing, top down); kind is the operation's parent slot (0 method, 1 program, 2 geometry,
// 3 machine). With occurrenceSpecific only a counterpart made for this occurrence counts.
NCGRP* FindOrCreateLinkedGroup(PARAM* group, tag_t partOccurrence, int kind,
                               bool occurrenceSpecific);
} // namespace Vorn::Cam
