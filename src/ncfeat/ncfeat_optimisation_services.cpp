#include "ncfeat/ncfeat_optimisation_services.h"

#include "foundation/ServiceRegistry.h"

namespace Vorn::OptimisationServices
{
namespace
{
using Registry = Cam::ServiceRegistry<Entries>;
Entries& entries()
{
  return Registry::Current();
}
} // namespace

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
  return entries();
}

bool IsProgramOrderGroup(const OM::Object* group)
{
  return group && entries().isProgramOrderGroup && entries().isProgramOrderGroup(group);
}

bool IsNewOperationType(const OPR* operation)
{
  return operation && entries().isNewOperationType && entries().isNewOperationType(operation);
}
} // namespace Vorn::OptimisationServices
