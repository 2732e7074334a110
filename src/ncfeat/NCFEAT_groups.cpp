// The geometry groups that hold an NC feature record, found through the feature lists that refer
// to it: the legacy feature geometry groups through their group data and NCFEAT_LIST lists, and
// the cylindrical geometry groups through their feature lists.
#include "ncfeat/NCFEAT.h"

#include "cam/Param.h"
#include "foundation/Cam_FeatureSetServices.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT_LIST.h"
#include "ncfeat/ncfeat_feature_group_services.h"
#include "om/ObjectStore.h"

#include <algorithm>

namespace Vorn
{
namespace
{
// The CAM objects that own an object: those whose parameters refer to it.
std::vector<OM::Object*> ownersOf(const OM::Object* object)
{
  return OM_ask_referencing_top_objects(object, ::PARAM::ThisClassId);
}
} // namespace

void NCFEAT::GetGeometryGroups(std::vector<tag_t>& groups)
{
  const Cam::IFeature* self = Cam::Schema::GetInterface<Cam::IFeature>(this);
  for (OM::Object* list : OM_ask_referencing_top_objects(this, NCFEAT_LIST::ThisClassId))
    for (OM::Object* data : OM_ask_referencing_top_objects(list, 0))
    {
      if (!FeatureGroupServices::IsGroupData(data))
        continue;
      for (OM::Object* owner : ownersOf(data))
        if (FeatureGroupServices::IsLegacyGeometryGroup(owner) &&
            FeatureGroupServices::IsMember(owner, self))
          groups.push_back(owner->Tag());
    }

  for (OM::Object* list : OM_ask_referencing_top_objects(this, 0))
  {
    if (!Cam::FeatureSetServices::IsFeatureList(list))
      continue;
    for (OM::Object* owner : ownersOf(list))
    {
      if (!Cam::FeatureSetServices::IsCylindricalGeometry(owner))
        continue;
      std::vector<Cam::IFeature*> features;
      Cam::FeatureGeometryGroups::GetFeatures(owner, features);
      if (std::find(features.begin(), features.end(), self) != features.end())
        groups.push_back(owner->Tag());
    }
  }
}
} // namespace Vorn
