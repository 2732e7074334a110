#include "inprocess/Cam_SolidIpwCallbacks.h"

#include "inprocess/Cam_SolidIpw.h"
#include "inprocess/Cam_ToolPathVolume.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "modl/BooleanParms.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "part/DependentObjects.h"
#include "part/Part.h"

#include <algorithm>

namespace Vorn::Cam
{
namespace
{
// What the general reporter answers from: the solid IPW's order of the records of the part it is
// asked about, made again on every question, so a record deleted since is never reached and one
// made since is not missed.
SolidIpw& ordering()
{
  static SolidIpw ipw;
  return ipw;
}

// The faces of the restricted scope, ordered by tag; empty outside a scope.
std::set<tag_t> g_restrictedFaces;

// The reporters are registered while the library is loaded and taken back when it is unloaded,
// so the modelling service never calls into code that is gone.
struct Registration
{
  Registration() { RegisterSolidIpwCallback(); }
  ~Registration()
  {
    PEM_UnregisterCallbackToReportDependentObjects(&IsInRestrictedFaceSet);
    PEM_UnregisterCallbackToReportDependentObjects(&SolidIpw::IsRelevantForSolidIpw);
  }
} g_registration;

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
  return true;
}

bool SolidIpw::IsRelevantForSolidIpw(tag_t entity, std::vector<tag_t>& dependents,
                                     std::vector<UString>& names)
{
  const tag_t part = partOfEntity(entity);
  PART_part*  pPart = part != NULL_TAG ? Part::GetPartOfObject(part) : nullptr;
  if (!pPart)
    return false;
  SolidIpw& ipw = ordering();
  ipw.InitializeOrdering(pPart);
  std::vector<tag_t> ordered;
  for (const FEATURE_RECORD* record : ipw.m_vecOrderedFrecs)
    ordered.push_back(record->Tag());
  bool result = false;
  for (tag_t tag : ordered)
  {
    FEATURE_RECORD* pGroup = FREC_ask_frec(tag);
    if (!pGroup || !FSET_FrecIsFeatureGroup(tag) || !ipw.GetToolSweepFeature(pGroup))
      continue;
    FEATURE_RECORD* pSubtract = ipw.GetSubtractFeature(pGroup);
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
