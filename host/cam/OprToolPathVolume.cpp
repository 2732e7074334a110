/*
 * Finds the feature record of kind TOOL_PATH_VOLUME among the top objects that reference the
 * operation; the first match wins, and no match gives null.
 */
#include "cam/Opr.h"

#include "modl/FeatureRecord.h"
#include "om/ObjectStore.h"

#include <cstring>

Vorn::FEATURE_RECORD* OPR::GetToolPathVolume() const
{
  for (Vorn::OM::Object* object :
       OM_ask_referencing_top_objects(this, Vorn::FEATURE_RECORD::ThisClassId))
    if (auto* record = dynamic_cast<Vorn::FEATURE_RECORD*>(object))
      if (const FEATURE_PARMS* parms = record->Parms();
          parms && std::strcmp(parms->KindName(), "TOOL_PATH_VOLUME") == 0)
        return record;
  return nullptr;
}
