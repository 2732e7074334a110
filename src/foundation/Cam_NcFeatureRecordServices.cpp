/*
 * Holds the registered entries in one ServiceRegistry that all functions here share, so Register
 * and Reset change what later IsThrough calls answer.
 */
#include "foundation/Cam_NcFeatureRecordServices.h"

#include "foundation/ServiceRegistry.h"

namespace Vorn::Cam::NcFeatureRecordServices
{
namespace
{
using Registry = ServiceRegistry<Entries>;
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

std::optional<bool> IsThrough(const OM::Object* record)
{
  const Entries& entries = Registry::Current();
  // Calling an empty std::function would throw.
  if (!record || !entries.isThrough)
    return std::nullopt;
  return entries.isThrough(record);
}
} // namespace Vorn::Cam::NcFeatureRecordServices
