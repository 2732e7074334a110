/*
 * Forwards registration, reset and lookup to one ServiceRegistry instantiated for Entries, so all
 * three act on the same set.
 */
#include "optimisation/ncoptim_output_services.h"

#include "foundation/ServiceRegistry.h"

namespace Vorn::NcoptimOutputServices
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
} // namespace Vorn::NcoptimOutputServices
