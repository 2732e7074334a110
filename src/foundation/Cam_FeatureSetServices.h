#pragma once
// What the machining feature object model asks of the feature containers and feature geometry
// groups, which the feature-set subsystem builds: a new feature list in an owner, and the
// operations and features of a feature geometry group.
//
// The feature-set subsystem registers its implementations here when it is loaded; until it has,
// every call answers none (a null list, nothing appended), which the callers take as "no such
// container". Registering again replaces the entries; Reset empties them (library unload, tests).

#include "sys/Types.h"

#include <functional>
#include <vector>

namespace Vorn::OM
{
class Object;
class TaggedObject;
} // namespace Vorn::OM

namespace Vorn::Cam
{
class FeatureList;
class IFeature;

namespace FeatureSetServices
{
struct Entries
{
  // A new feature list initialised in the owner (the current work part for none), or null.
  std::function<FeatureList*(OM::TaggedObject* owner)> createFeatureList;
  // The feature list as an object of the object model (for its interface look-up).
  std::function<OM::Object*(FeatureList* list)> featureListObject;
  // Appends the group's operation tags, in member order.
  std::function<void(const OM::Object* group, std::vector<tag_t>& operations)> groupOperations;
  // Appends the group's features.
  std::function<void(const OM::Object* group, std::vector<IFeature*>& features)> groupFeatures;
  // Whether the object is a feature list (Vorn::Cam::FeatureList or a subclass).
  std::function<bool(const OM::Object* object)> isFeatureList;
  // Whether the object is a cylindrical geometry group (Vorn::Cam::CylindricalGeometry).
  std::function<bool(const OM::Object* object)> isCylindricalGeometry;
};

void           Register(const Entries& entries);
void           Reset();
const Entries& Get();
// The class tests above; false while unregistered and for a null object.
bool IsFeatureList(const OM::Object* object);
bool IsCylindricalGeometry(const OM::Object* object);
} // namespace FeatureSetServices

struct FeatureListFactory
{
  // A new feature list in the owner; null while no feature-set subsystem is registered, or when it
  // cannot make one.
  static FeatureList* Create(OM::TaggedObject* owner);
};

struct FeatureGeometryGroups
{
  // The operations (not cleared first) and the features of a feature geometry group (a
  // cylindrical geometry group too); nothing is appended for a null group.
  static void GetOperations(const OM::Object* group, std::vector<tag_t>& operations);
  static void GetFeatures(const OM::Object* group, std::vector<IFeature*>& features);
};
} // namespace Vorn::Cam
