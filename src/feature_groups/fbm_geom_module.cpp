// Module functions of the feature geometry groups beside the classification.
#include "feature_groups/fbm_geom_module.h"

#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/fbm_geom.h"
#include "feature_groups/mfm.h"

#include "cam/Kbe.h"
#include "cam/Param.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "sys/Memory.h"

#include <algorithm>

using namespace Vorn;

namespace
{
constexpr int kKinds[] = {FBM_geom_user_defined, FBM_geom_standard, FBM_geom_edge,  FBM_geom_face,
                          FBM_geom_point,        FBM_geom_arc,      FBM_geom_mfgftr};

NCFEAT* ncfeatOf(tag_t tag)
{
  return dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
}

Cam::IFeature* featureOf(tag_t tag)
{
  NCFEAT* record = ncfeatOf(tag);
  return record ? Cam::Schema::GetInterface<Cam::IFeature>(record) : nullptr;
}
} // namespace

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

void FBM_geom_copy_access_vectors(PARAM* source, PARAM* target)
{
  auto* from = dynamic_cast<FBM_geom*>(source);
  auto* to   = dynamic_cast<FBM_geom*>(target);
  if (!from || !to)
    return;
  for (const int kind : kKinds)
  {
    NCFEAT* fromRep = ncfeatOf(from->ask_rep_feature_of_type(kind));
    NCFEAT* toRep   = ncfeatOf(to->ask_rep_feature_of_type(kind));
    const int count = fromRep && toRep ? from->ask_num_of_access_vecs(kind) : 0;
    if (count <= 0)
      continue;
    std::vector<tag_t> tags(static_cast<std::size_t>(count), NULL_TAG);
    from->ask_access_vecs(kind, tags.data());
    for (tag_t& tag : tags)
      tag = tag ? fromRep->map_smart_tag(tag, toRep) : NULL_TAG;
    to->set_access_vecs(kind, count, tags.data());
  }
}

void FBM_geom_remove_access_vectors(PARAM* group, PARAM* param)
{
  auto* geometry = dynamic_cast<FBM_geom*>(group);
  if (!geometry || !param)
    return;
  FBM_geom_data*     data = FBM_geom_ask_fbm_geom_data(geometry);
  std::vector<tag_t> reps;
  geometry->ask_rep_features(reps);
  for (const tag_t rep : reps)
    if (rep)
      data->remove_map_by_index(param, rep, FBM_geom::kAccessVectorMapIndex);
}

void FBM_geom_clear_other_types(PARAM* group, int count, const int* kinds)
{
  auto* geometry = dynamic_cast<FBM_geom*>(group);
  if (!geometry)
    return;
  std::vector<int> own(static_cast<std::size_t>(geometry->ask_num_of_types()), 0);
  geometry->ask_list_of_types(own.data());
  const std::vector<int> kept(kinds, kinds + (kinds && count > 0 ? count : 0));
  for (const int kind : own)
    if (std::find(kept.begin(), kept.end(), kind) == kept.end())
      geometry->set_nc_features(kind, 0, nullptr, NULL_TAG);
}

void FBM_geom_set_nc_features_from_group(PARAM* group, RING_header_s* cls, tag_t source)
{
  auto* geometry = dynamic_cast<FBM_geom*>(group);
  if (!geometry)
    return;
  if (!cls || !cls->first)
  {
    for (const int kind : kKinds)
      geometry->set_nc_features(kind, 0, nullptr, NULL_TAG);
    return;
  }
  for (RING_node_s* t = cls->first; t; t = t->next)
  {
    RING_header_s*     ring = RING_ask_node_subring(t);
    std::vector<tag_t> tags;
    for (RING_node_s* f = ring ? ring->first : nullptr; f; f = f->next)
      tags.push_back(FBM_geom_ask_tag_of_node(f));
    if (tags.empty())
      continue;
    geometry->set_nc_features(FBM_geom_ask_type_of_ring(ring), static_cast<int>(tags.size()),
                              tags.data(), source);
    geometry->update_classification_data(tags.front());
  }
}

void FBM_geom_create_nc_features(PARAM* group)
{
  FBM_geom_data* data = FBM_geom_ask_fbm_geom_data(group);
  if (!data || !data->GetFeatures().empty())
    return;
  tag_t* selected = nullptr;
  int    count    = 0;
  MFM_ask_selected_fea_list(&selected, &count);
  const std::vector<tag_t> tags(selected, selected + count);
  SM_free(selected);
  bool first = true;
  for (const tag_t tag : tags)
    if (Cam::IFeature* feature = featureOf(tag))
    {
      if (first)
        data->SetName(feature->GetType());
      first = false;
      if (!data->GetNcfeatListOfNcfeat(tag))
        data->InsertFeature(feature);
    }
  if (!data->GetFeatures().empty())
    return;
  const std::vector<tag_t> bodies = group->GetGeometry(3000, 70, 0);
  const std::vector<tag_t> areas  = group->GetGeometry(3008, 70, 2);
  if (bodies.empty())
    return;
  tag_t* made = nullptr;
  int    n    = 0;
  MFM_create_nc_features_from_ktfs(
      data->GetUserObjectName().utf8(), bodies.data(), static_cast<int>(bodies.size()),
      areas.empty() ? nullptr : areas.data(), static_cast<int>(areas.size()), &made, &n);
  for (int i = 0; i < n; ++i)
    if (Cam::IFeature* feature = featureOf(made[i]))
      data->InsertFeature(feature);
  SM_free(made);
}
