#pragma once
// Vorn::Cam::IFeatureSet: an ordered set of machining features with a list of common attributes,
// as every reader of a feature set sees it (geometry groups, the feature-set utilities, the
// engine's exchangers). The order of GetFeatures is the order the user sees.
//
// Answered by "Vorn::Cam::IFeatureSet". Operations that a class does not implement raise 580203
// (see foundation/schema/Schema.h).

#include "om/Object.h"
#include "sys/UString.h"

#include <vector>

namespace Vorn::Cam
{
class IAttribute;
class IFeature;

class IFeatureSet : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IFeatureSet";

  // The first common attribute of that name (host string equality); null when none.
  virtual IAttribute* GetAttributeByName(const UString& name) const;
  // Null for an empty slot; the host's index error outside 0 .. count-1.
  virtual IAttribute* GetAttribute(int index) const;
  virtual int         GetAttributeCount() const;
  // One entry per slot, in order; null for an empty slot (callers skip nulls).
  virtual std::vector<IFeature*> GetFeatures() const;
  // A new set in the owner (the work part for none) holding this set's features and attributes.
  virtual IFeatureSet* Clone(OM::TaggedObject* owner) const;
  // Adds the source's features that are not here yet and takes over its attributes.
  virtual bool Copy(const IFeatureSet* source);

protected:
  IFeatureSet()           = default;
  ~IFeatureSet() override = default;
};
} // namespace Vorn::Cam
