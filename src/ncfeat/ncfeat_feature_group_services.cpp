/*
 * Passes each question about legacy feature geometry groups to a registered callback, so the
 * record code needs no link to the subsystem that answers. Register fills the shared registry
 * entries, Reset empties them, and the other functions read whatever is current at the moment of
 * the call.
 */
#include "ncfeat/ncfeat_feature_group_services.h"

#include "foundation/ServiceRegistry.h"

namespace Vorn::FeatureGroupServices
{
namespace
{
using Registry = Cam::ServiceRegistry<Entries>;
}

void Register(const Entries& given)
{
  Registry::Register(given);
}

void Reset()
{
  Registry::Reset();
}

const Entries& Get()
{
  return Registry::Current();
}

bool IsLegacyGeometryGroup(const OM::Object* object)
{
  return object && Registry::Ask(&Entries::isLegacyGeometryGroup, object);
}

bool IsGroupData(const OM::Object* object)
{
  return object && Registry::Ask(&Entries::isGroupData, object);
}

bool IsMember(const OM::Object* group, const Cam::IFeature* feature)
{
  return group && feature && Registry::Ask(&Entries::isMember, group, feature);
}

void SetClassificationAttributes(Cam::FeatureProcessGeometry* group, int index,
                                 const std::vector<UString>& names)
{
  if (const auto& set = Registry::Current().setClassificationAttributes)
    set(group, index, names);
}
} // namespace Vorn::FeatureGroupServices

int MFM_ask_machined_status(Vorn::NCFEAT* record, tag_t group, int& status)
{
  // Set before the callback is looked up, so the fallback below also leaves -1 behind.
  status              = -1;
  const auto& entries = Vorn::FeatureGroupServices::Get();
  if (entries.askMachinedStatus)
    return entries.askMachinedStatus(record, group, status);
  // The fallback uses the callback's own codes: 1 for a null record, 2 for a group that is not a
  // legacy one.
  return record ? 2 : 1;
}
