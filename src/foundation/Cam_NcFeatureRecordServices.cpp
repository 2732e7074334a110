#include "foundation/Cam_NcFeatureRecordServices.h"

namespace Vorn::Cam::NcFeatureRecordServices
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

std::optional<bool> IsThrough(const OM::Object* record)
{
  if (!record || !entries().isThrough)
    return std::nullopt;
  return entries().isThrough(record);
}
} // namespace Vorn::Cam::NcFeatureRecordServices
