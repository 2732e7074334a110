#pragma once
// Vorn::Cam::FeatureContainerUtils: operations on the feature sets of operations and feature
// geometry groups: counting, erasing (from the part, not only from the set), displaying and listing
// their features, comparing two sets and finding the first feature. The geometry groups use them
// for display, suppressed geometry and their listing; the host and the legacy groups call them
// directly.
//
// Every operation reports failure by its result; contract texts go to the host assertion facility
// and do not stop the operation.

#include <vector>

class PARAM;

namespace Vorn::Cam
{
class IFeature;
class IFeatureSet;
class IFeatureSetMutator;
class FeatureOperation;

class FeatureContainerUtils
{
public:
  FeatureContainerUtils()                                        = default;
  FeatureContainerUtils(const FeatureContainerUtils&)            = default;
  FeatureContainerUtils& operator=(const FeatureContainerUtils&) = default;
  virtual ~FeatureContainerUtils()                               = default;

  // While an operation or a feature geometry group is made from a template (source) the copy
  // context kept on the new object (target) maps the template's entities to the new part's: the
  // template's features are instantiated there and given to the target (an operation also takes
  // the sense status and attributes of the template's in-process features). Nothing is copied when
  // the context is missing, refuses the target or lacks a counterpart of an entity; an operation
  // that took copies has its feature and attribute sets (7239, 7455) marked linked to their origin.
  // The result is whether the template's attribute set (7455) went to the target as a copy of its
  // own (the target holding that parameter set), for a group also that features were copied; false
  // for an operation and a group.
  static bool CloneContainers(PARAM* source, PARAM* target);
  // Features of the set that are suppressed; 0 for a null set.
  static int CountSuppressedFeatures(const IFeatureSet* set);
  // Each feature's links in the customer's hole and boss colour and the display mode; in modes 1
  // and 2 also the feature's number (from 1) at the origin of its coordinate system. False for a
  // null set.
  static bool DisplayFeatures(const IFeatureSet* set, int mode);
  // The set's common attributes and, per feature, its number, coordinate system and attributes in
  // the listing window.
  static void DumpFeatureSet(const IFeatureSet* set);
  // Remove (from the last to the first) and delete: the common attributes, every feature, or the
  // suppressed features only. The number removed; 0 when the mutator is no feature set.
  static int EraseAttributes(IFeatureSetMutator* mutator);
  static int EraseFeatures(IFeatureSetMutator* mutator);
  static int EraseSuppressedFeatures(IFeatureSetMutator* mutator);
  // The feature of the operation's first in-process feature; null when it has none.
  static IFeature* GetFirstFeature(const FeatureOperation* operation);
  // The first feature of the set that is not suppressed; null for none or a null set.
  static IFeature* GetFirstFeature(const IFeatureSet* set);
  // Same common attributes and features, in the same order.
  static bool IsEqual(const IFeatureSet* first, const IFeatureSet* second);

private:
  static int eraseFeatures(IFeatureSetMutator* mutator, bool suppressedOnly);
};
} // namespace Vorn::Cam
