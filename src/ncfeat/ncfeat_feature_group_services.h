#pragma once
// What the NC feature records ask of the legacy feature geometry groups and the feature manager:
// which objects are legacy feature geometry groups and their group data (the data objects that
// refer to the NCFEAT_LIST lists a group keeps its records in), whether a group counts a feature
// as its member, and the machined status of a record in a group.
//
// The feature-group subsystem registers its answers here when it is loaded; until it has, no
// object is such a group or group data, and the machined status answers 2 (not a legacy group)
// with status -1, and classification names go nowhere. Registering again replaces the entries;
// Reset empties them.
#include "sys/Types.h"
#include "sys/UString.h"

#include <functional>
#include <vector>

namespace Vorn
{
class NCFEAT;
namespace OM
{
class Object;
}
namespace Cam
{
class IFeature;
class FeatureProcessGeometry;
} // namespace Cam
} // namespace Vorn

namespace Vorn::FeatureGroupServices
{
struct Entries
{
  std::function<bool(const OM::Object* object)> isLegacyGeometryGroup; // FBM_geom
  std::function<bool(const OM::Object* object)> isGroupData;           // FBM_geom_data
  std::function<bool(const OM::Object* group, const Cam::IFeature* feature)> isMember;
  // 0 with the status set, 1 for a null record, 2 when the group is not a legacy group.
  std::function<int(NCFEAT* record, tag_t group, int& status)> askMachinedStatus;
  // FBM_geom::SetClassificationAttributes: the attribute names by which a feature process group
  // classifies its features.
  std::function<void(Cam::FeatureProcessGeometry* group, int index,
                     const std::vector<UString>& names)>
      setClassificationAttributes;
};

void           Register(const Entries& entries);
void           Reset();
const Entries& Get();

bool IsLegacyGeometryGroup(const OM::Object* object);
bool IsGroupData(const OM::Object* object);
bool IsMember(const OM::Object* group, const Cam::IFeature* feature);
// Nothing happens while the feature-group subsystem is not loaded.
void SetClassificationAttributes(Cam::FeatureProcessGeometry* group, int index,
                                 const std::vector<UString>& names);
} // namespace Vorn::FeatureGroupServices

// The machined status (Cam::FtrOperationStatus) of the record in a legacy feature geometry group;
// status is -1 unless the answer is 0.
int MFM_ask_machined_status(Vorn::NCFEAT* record, tag_t group, int& status);
