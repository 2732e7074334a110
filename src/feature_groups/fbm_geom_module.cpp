// Module functions of the feature geometry groups beside the classification.
#include "feature_groups/fbm_geom_module.h"

#include "feature_groups/FBM_geom.h"

#include "cam/Kbe.h"
#include "cam/Param.h"

using namespace Vorn;

void FBM_geom_ask_multiple_types(PARAM* group, std::vector<UString>& types)
{
  types.clear();
  if (!group)
    return;
  if (group->is_object_kbe_adopted())
    CAM_KBE_ask_string_list_attr_value(group->Tag(), "feature_types", types);
  else
    group->ask_string_vla(FBM_geom::kTemplateTypesIndex, &types);
}
