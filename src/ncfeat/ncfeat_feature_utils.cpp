// The feature utilities that work on NC feature records themselves (their load state, their
// geometry as CAM geometry items). They live with the records so that the feature object model
// reaches the record module only through these calls.
#include "cam/Camgeom.h"
#include "foundation/Cam_FeatureUtils.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "part/Pmi.h"
#include "part/UserAttribute.h"

namespace Vorn::Cam::FeatureUtils
{
namespace
{
// The display instances that carry a feature identifier, and the identifier's string attribute.
constexpr int         kFeatureIdentifierPmi = 42;
constexpr int         kStringAttribute      = 5;
constexpr const char* kIdentifierTitle      = "UFI";
} // namespace

bool EnsureFullyLoaded(NCFEAT* record)
{
  if (!record || !EnsureIsFullyLoaded(record->Tag()))
    return false;
  // Reading the geometry brings the entities of a partially loaded part in.
  std::vector<tag_t> geometry;
  record->GetGeometry(geometry);
  return record->IsFullyLoaded();
}

RING_header_s* GetGeomItems(const std::vector<tag_t>& entities, CMEM_pool_s* pool, double tolerance)
{
  if (entities.empty())
    return nullptr;
  RING_header_s* list = pool ? CAMGEOM_create_list_in_pool(pool, pool) : CAMGEOM_create_list();
  CAMGEOM_init_list_custom(list, 0, 0);
  const double tolerances[2] = {tolerance, tolerance};
  for (const tag_t entity : entities)
    NCFEAT_append_an_entity_to_camgeom_list(entity, nullptr, MATERIAL_SIDE_none, CAMGEOM_hole_open,
                                            tolerances, list);
  return list;
}

bool SetCustomFeatureName(IMachiningFeature* feature)
{
  auto* record = feature ? dynamic_cast<NCFEAT*>(feature->GetBaseOMObject()) : nullptr;
  if (!record)
    return false;
  for (const tag_t instance : record->CollectPmiDisplayInstances(true))
  {
    if (PMI_ask_type(instance) != kFeatureIdentifierPmi ||
        !Attr::HasUserAttribute(instance, UString(kIdentifierTitle), kStringAttribute))
      continue;
    UString identifier;
    if (!Attr::GetUserAttribute(instance, UString(kIdentifierTitle), &identifier) ||
        identifier.empty())
      continue;
    record->CheckedSetUserObjectName(identifier);
    return true;
  }
  return false;
}
} // namespace Vorn::Cam::FeatureUtils
