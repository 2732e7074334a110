/*
 * Registers the NC feature classes, base schemas first and record services last, while the
 * library's static objects are initialised.
 */
#include "ncfeat/schema/ncfeat_load.h"

#include "foundation/schema/foundation_load.h"
#include "ncfeat/ncfeat_record_services.h"
#include "ncfeat/schema/NCFEAT_Schema.h"

namespace Vorn
{
void RegisterNcfeatClasses()
{
  Cam::RegisterFoundationClasses();
  RegisterNCFEAT_LISTSchema();
  RegisterNCFEATSchema();
  RegisterNcfeatRecordServices();
}

namespace
{
// The comma expression turns the void call into an initialiser.
[[maybe_unused]] const bool kRegistered = (RegisterNcfeatClasses(), true);
}
} // namespace Vorn
