#pragma once
// Vorn::Cam::IFeatureListMutator: the positional changes of an ordered feature set, with which the
// user reorders the features of a geometry group (and so the order in which they are machined).
//
// Answered by "Vorn::Cam::IFeatureListMutator". Operations that a class does not implement raise
// 580203 (see foundation/schema/Schema.h).

#include "om/Object.h"

namespace Vorn::Cam
{
class IFeature;

class IFeatureListMutator : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IFeatureListMutator";

  // Puts the feature at index (index == count appends). False for an index outside 0 .. count,
  // a feature of another part or one already in the list.
  virtual bool InsertFeatureAt(int index, IFeature* feature);
  // Exchanges the places of the two features; false, with nothing changed, when either is not in
  // the list. A feature swapped with itself gives true.
  virtual bool SwapFeatures(IFeature* first, IFeature* second);

protected:
  IFeatureListMutator()           = default;
  ~IFeatureListMutator() override = default;
};
} // namespace Vorn::Cam
