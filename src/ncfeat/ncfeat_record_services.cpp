/*
 * Registers a lambda for the through test that casts to the NC feature record; a null or foreign
 * object yields nullopt, distinct from a false answer.
 */
#include "ncfeat/ncfeat_record_services.h"

#include "foundation/Cam_NcFeatureRecordServices.h"
#include "ncfeat/NCFEAT.h"

namespace Vorn
{
void RegisterNcfeatRecordServices()
{
  Cam::NcFeatureRecordServices::Entries entries;
  entries.isThrough = [](const OM::Object* object) -> std::optional<bool>
  {
    const auto* record = dynamic_cast<const NCFEAT*>(object);
    if (!record)
      return std::nullopt;
    return record->IsThrough();
  };
  Cam::NcFeatureRecordServices::Register(entries);
}
} // namespace Vorn
