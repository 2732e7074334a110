/*
 * Routes questions about the in-process workpiece to the functions currently held in one shared
 * registry. The wrappers test that their own entry is set before calling it, so a partly filled
 * set of entries works as well as a complete one. The registry is asked afresh on every call, so a
 * registration or reset takes effect at once.
 */
#include "foundation/Cam_IPWServices.h"

#include "engine/DBC.h"
#include "foundation/ServiceRegistry.h"

namespace Vorn::Cam
{
namespace
{
using Registry = ServiceRegistry<IPWServices::Entries>;
IPWServices::Entries& entries()
{
  return Registry::Current();
}
} // namespace

namespace IPWServices
{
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
} // namespace IPWServices

void IPW::GetOperations(SETUP* pSetup, std::vector<OM::Object*>& operations)
{
  // Cleared before the checks, so a null setup or an absent entry leaves an empty list and not the
  // caller's old contents.
  operations.clear();
  DBC_REQUIRE(pSetup != nullptr);
  if (pSetup && entries().operations)
    entries().operations(pSetup, operations);
}

void IPW::CreateOrUpdateToolPathVolume(OPR* pOperation, IFeature* feature)
{
  DBC_REQUIRE(pOperation);
  if (pOperation && entries().toolPathVolume)
    entries().toolPathVolume(pOperation, feature);
}

bool IPW::OperationGridHoldsFacetBody(const OPR* operation)
{
  return operation && entries().gridHoldsFacetBody && entries().gridHoldsFacetBody(operation);
}

FEATURE_RECORD* CutVolumeRecords::Create(const IFeature* feature, PARAM* operation)
{
  // Feature and operation are handed on unchecked; the registered function has to cope with a null
  // in either.
  return entries().createCutRecord ? entries().createCutRecord(feature, operation) : nullptr;
}

void CutVolumeRecords::GetFaces(const OM::Object* parms, std::vector<tag_t>& faces)
{
  if (parms && entries().faces)
    entries().faces(parms, faces);
}

tag_t CutVolumeRecords::GetIPW(const OM::Object* parms)
{
  return parms && entries().ipw ? entries().ipw(parms) : NULL_TAG;
}

bool CutVolumeRecords::GetIsBlanked(const OM::Object* parms)
{
  return parms && entries().isBlanked && entries().isBlanked(parms);
}
} // namespace Vorn::Cam
