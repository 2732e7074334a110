#include "ncfeat/ncfeat_optimisation_services.h"

namespace Vorn::OptimisationServices
{
namespace
{
Entries& entries()
{
  static Entries registered;
  return registered;
}
} // namespace

void Register(const Entries& given)
{
  entries() = given;
}

void Reset()
{
  entries() = Entries{};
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
