/*
 * Finds the knowledge engine and turns a JSON request into a target for the editor commands
 * derived from this class. The engine is reached through the CAM module root and its feature
 * recogniser, and a missing link gives null. A request is parsed into a temporary map, its keys
 * are tried in a fixed order, and the outcome is an object tag, a class name or nothing. The
 * temporary map is purged on return, so whatever outlives it is copied out first.
 */
#include "editor/Cam_FbmEngineCommand.h"

#include "cam/CamModuleRoot.h"
#include "cam/Opr.h"
#include "fbm/FbmExchanger.h"
#include "fbm/QivException.h"
#include "fbm/QivJSON.h"
#include "fbm/QivValues.h"
#include "om/Entity.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "recognition/Cam_FeatureRecognizer.h"
#include "sys/Log.h"

namespace Vorn::Cam
{
namespace
{
// The cast makes a value of another type look like a missing one, so a number under a text key is
// passed over without an error.
const QivString* stringValue(const QivObjectMap& request, const char* key)
{
  return dynamic_cast<const QivString*>(request.getValue(key));
}
const QivInteger* integerValue(const QivObjectMap& request, const char* key)
{
  return dynamic_cast<const QivInteger*>(request.getValue(key));
}

// The first operation of the part, in host order, of that name. Operations of every class count:
// a drilling operation has a host subtype of its own and is an operation all the same.
tag_t findOperation(tag_t part, const std::string& name)
{
  for (const tag_t entity : PART_cycle_objects(part, 0, 100))
  {
    const auto* operation = dynamic_cast<const OPR*>(TAG_ask_pointer_of_tag(entity));
    if (operation && operation->GetUserObjectName().str() == name)
      return entity;
  }
  return NULL_TAG;
}
} // namespace

void PurgeObjectMap::operator()(QivObjectMap* map) const
{
  if (map)
    map->purge();
}

FbmEngine* FbmEngineCommand::GetFbmEngine()
{
  CAM_module_root* root = PART_ask_cam_module_root();
  if (!root)
    return nullptr;
  auto* recognizer = dynamic_cast<FeatureRecognizer*>(root->GetFeatureRecognizer(true));
  return recognizer ? recognizer->GetFbmEngine() : nullptr;
}

FbmEngineCommand::RequestTarget FbmEngineCommand::FindRequestTarget(const UString& request,
                                                                    bool           acceptClass,
                                                                    bool           wantParameters,
                                                                    const char*    commandName)
{
  RequestTarget target;
  ObjectMapPtr  parsed;
  try
  {
    QivObject* value = QivJSONReader::fromJSON(request.str(), QivObjectMapClass::getInstance());
    // A valid JSON text may still give a value that is not a map. The cast then leaves parsed
    // empty and nothing owns the value, so it has to be purged by hand.
    parsed.reset(dynamic_cast<QivObjectMap*>(value));
    if (!parsed && value)
      value->purge();
  }
  catch (const QivException& e)
  {
    // Requests come from outside: a damaged one is no object of the part, not a failure.
    devlog << "Vorn::Cam::" << commandName << "::CanExecute() - the request is no JSON object - "
           << e.getMessage() << std::endl;
    return target;
  }
  if (!parsed)
    return target;
  const tag_t workPart = CONTEXT_ask_work_part();
  // The first usable key decides alone. A request with an "operation" text that matches no
  // operation ends with NULL_TAG, even if it also carries "class" or "type" and "object".
  if (const QivString* operation = stringValue(*parsed, "operation"))
    target.object = findOperation(workPart, operation->getValue().str());
  else if (const QivString* cls = acceptClass ? stringValue(*parsed, "class") : nullptr)
  {
    // Returning here means that a class request carries no parameters, whatever wantParameters
    // says.
    target.className = UString(cls->getValue().str());
    return target;
  }
  else
  {
    const QivInteger* type = integerValue(*parsed, "type");
    const QivString*  name = stringValue(*parsed, "object");
    const QivInteger* sub  = integerValue(*parsed, "subtype");
    if (type && type->getValue() != 0 && name)
      target.object = Mfg::Core::FbmExchanger::getZqEntity(
          workPart, static_cast<int>(type->getValue()), sub ? static_cast<int>(sub->getValue()) : 0,
          name->getValue().str());
  }
  // The copy is needed because the "parameters" map belongs to parsed, which is purged when this
  // function returns. A request without such a map leaves target.parameters null although the
  // object was found.
  if (wantParameters && target.object != NULL_TAG)
    if (const auto* parameters = dynamic_cast<const QivObjectMap*>(parsed->getValue("parameters")))
      target.parameters.reset(static_cast<QivObjectMap*>(parameters->copy()));
  return target;
}
} // namespace Vorn::Cam
