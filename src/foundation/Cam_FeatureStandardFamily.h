#pragma once
// The standard feature family as a whole: its registration with the host and the factory of the
// feature lists that hold its features.

#include "foundation/schema/Schema.h"

namespace Vorn::OM
{
class TaggedObject;
}

namespace Vorn::Cam
{
class IFeatureSetMutator;

// Registers the classes of the family below FeatureStandard (done at load; tests may call it
// again). Registers FeatureStandard first.
const Schema::SchemaRegistration& RegisterFeatureStandardFamilySchema();

struct StandardFeatureSetFactory
{
  // A new feature list in owner, or in the work part when owner is null; its mutator view, null
  // when no list could be made.
  static IFeatureSetMutator* MakeFeatureList(OM::TaggedObject* owner);
};
} // namespace Vorn::Cam
