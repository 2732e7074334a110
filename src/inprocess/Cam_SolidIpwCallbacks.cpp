#include "inprocess/Cam_SolidIpwCallbacks.h"

#include "inprocess/Cam_SolidIpw.h"
#include "inprocess/Cam_ToolPathVolume.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "modl/BooleanParms.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "om/Update.h"
#include "part/DependentObjects.h"
#include "part/Part.h"

#include <algorithm>

namespace Vorn::Cam
{
namespace
{
// What the general reporter answers from: the records of the IPW part it was last asked about, by
// tag, in the solid IPW's order. The list is built again when a question concerns another part or
// an update has run since (records may have been deleted or made), so no record that is gone is
// ever reached.
struct Relevance
{
  SolidIpw           ipw;
  tag_t              part = NULL_TAG;
  std::vector<tag_t> ordered;
  bool               stale = true;
};

Relevance& relevance()
{
  static Relevance state;
  return state;
}

void forgetOrdering(void*)
{
  relevance().stale = true;
}

// The faces of the restricted scope, ordered by tag; empty outside a scope.
std::set<tag_t> g_restrictedFaces;

[[maybe_unused]] const bool g_registered = RegisterSolidIpwCallback();

tag_t partOfEntity(tag_t entity)
{
  if (const PART_part* part = Part::GetPartOfObject(entity))
    return part->Tag();
  const tag_t body = ES_solid_ask_body(entity);
  return body != NULL_TAG ? Kernel::AskBodyPart(body) : NULL_TAG;
}
} // namespace

bool RegisterSolidIpwCallback()
{
  PEM_RegisterCallbackToReportDependentObjects(&SolidIpw::IsRelevantForSolidIpw);
  UPDATE_add_update_end_cb(&forgetOrdering, nullptr);
  return true;
}

bool SolidIpw::IsRelevantForSolidIpw(tag_t entity, std::vector<tag_t>& dependents,
                                     std::vector<UString>& names)
{
  const tag_t part = partOfEntity(entity);
  PART_part*  pPart = part != NULL_TAG ? Part::GetPartOfObject(part) : nullptr;
  if (!pPart)
    return false;
  Relevance& state = relevance();
  if (part != state.part || state.stale)
  {
    state.part = part;
    state.ipw.InitializeOrdering(pPart);
    state.ordered.clear();
    for (const FEATURE_RECORD* record : state.ipw.m_vecOrderedFrecs)
      state.ordered.push_back(record->Tag());
    state.stale = false;
  }
  bool result = false;
  for (tag_t tag : state.ordered)
  {
    FEATURE_RECORD* pGroup = FREC_ask_frec(tag);
    if (!pGroup || !FSET_FrecIsFeatureGroup(tag) || !state.ipw.GetToolSweepFeature(pGroup))
      continue;
    FEATURE_RECORD* pSubtract = state.ipw.GetSubtractFeature(pGroup);
    if (!pSubtract)
      continue;
    const auto* pBoolean = dynamic_cast<const ModlFeature::BooleanParameters*>(pSubtract->Parms());
    if (!pBoolean)
      continue;
    const std::set<tag_t> faces = GetRelevantToolFaces(pBoolean);
    if (faces.count(entity) == 0)
      continue;
    dependents.push_back(pSubtract->Tag());
    names.push_back(pGroup->GetUserObjectName());
    result = true;
  }
  return result;
}

bool IsInRestrictedFaceSet(tag_t entity, std::vector<tag_t>&, std::vector<UString>&)
{
  return g_restrictedFaces.count(entity) != 0;
}

RestrictedDependentsScope::RestrictedDependentsScope(const std::set<tag_t>& faces)
{
  if (&faces != &g_restrictedFaces)
    g_restrictedFaces = faces;
  PEM_UnregisterCallbackToReportDependentObjects(&SolidIpw::IsRelevantForSolidIpw);
  PEM_RegisterCallbackToReportDependentObjects(&IsInRestrictedFaceSet);
}

RestrictedDependentsScope::~RestrictedDependentsScope()
{
  g_restrictedFaces.clear();
  PEM_UnregisterCallbackToReportDependentObjects(&IsInRestrictedFaceSet);
  PEM_RegisterCallbackToReportDependentObjects(&SolidIpw::IsRelevantForSolidIpw);
}
} // namespace Vorn::Cam
