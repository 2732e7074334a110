/*
 * Forwards registration and both questions to one registry instantiated for Entries; a null group
 * or operation answers false by short circuit, so the registered functions are not asked about
 * null.
 */
#include "ncfeat/ncfeat_optimisation_services.h"

#include "foundation/ServiceRegistry.h"

namespace Vorn::OptimisationServices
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

bool IsProgramOrderGroup(const OM::Object* group)
{
  return group && Registry::Ask(&Entries::isProgramOrderGroup, group);
}

bool IsNewOperationType(const OPR* operation)
{
  return operation && Registry::Ask(&Entries::isNewOperationType, operation);
}
} // namespace Vorn::OptimisationServices
