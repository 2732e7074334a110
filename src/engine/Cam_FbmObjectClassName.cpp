// The engine class that stands for a host object, as the knowledge editor asks for it.
#include "engine/Cam_FbmEngineExchangers.h"

#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "foundation/Cam_IFeature.h"
#include "om/ObjectStore.h"

namespace Vorn::Cam
{
UString FbmObjectExchanger::getFbmClassName(const tag_t& zqObject) const
{
  OM::Object* object = zqObject == NULL_TAG ? nullptr : OM_ask_object_of_tag(zqObject);
  if (!object)
    return UString();
  if (const auto* operation = dynamic_cast<const OPR*>(object))
    return getFbmOperationTypeName(operation);
  if (const auto* tool = dynamic_cast<const CUTTER*>(object))
    return getFbmToolTypeName(tool);
  if (const auto* feature = dynamic_cast<const IFeature*>(object))
    return getFbmFeatureTypeName(feature);
  return UString();
}
} // namespace Vorn::Cam
