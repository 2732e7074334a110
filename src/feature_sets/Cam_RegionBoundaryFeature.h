#pragma once
// Vorn::Cam::RegionBoundaryFeature: an NC feature record for a region of a part that no recogniser
// names, picked as the edges that bound it and one face inside it. Its faces are what its geometry
// rule (Cam_RegionBoundaryRule) finds, so they are found again, not kept, when the part changes;
// the record therefore stays valid while its faces are rebuilt. It adds no data of its own and is
// never cloned.

#include "ncfeat/NCFEAT.h"

namespace Vorn
{
class SC_collector;
}

namespace Vorn::Cam
{
class RegionBoundaryRule;

class RegionBoundaryFeature : public Schema::Generated<RegionBoundaryFeature, NCFEAT>
{
  MF_SCHEMA_CLASS(RegionBoundaryFeature);

public:
  static constexpr const char* kClassName = "Vorn::Cam::RegionBoundaryFeature";
  static int                   ThisClassId;

  // Region boundary features are not cloned: null.
  IFeature* Clone(OM::TaggedObject* owner) const override;
  bool      DerivesLinks() const override { return true; }

  RegionBoundaryRule* GetRegionBoundaryRule() const;

protected:
  RegionBoundaryFeature() = default;

  void InitCreateFeature(OM::TaggedObject* owner, const UString& name, SC_collector* collector,
                         tag_t seed);

private:
  friend struct RegionBoundaryFeatureFactory;
  friend const Schema::SchemaRegistration& RegisterRegionBoundaryFeatureSchema();
};

struct RegionBoundaryFeatureFactory
{
  // A new feature owned by owner whose faces are the region that the collector's edges enclose
  // around the seed face; updated once, so it has its faces on return.
  static RegionBoundaryFeature* CreateFeature(OM::TaggedObject* owner, const UString& name,
                                              SC_collector* collector, tag_t seed);
};

// Registers the schema "Vorn::Cam::RegionBoundaryFeature" (done at load; tests may call it again).
const Schema::SchemaRegistration& RegisterRegionBoundaryFeatureSchema();
} // namespace Vorn::Cam
