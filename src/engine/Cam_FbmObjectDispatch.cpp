// The object exchanger's choice of import or export by the kind of object: operations, tools,
// features, workpiece geometry groups and setups, tried in that order.
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/DBC.h"

#include "cam/Cutter.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "fbm/QivFbm.h"
#include "foundation/Cam_IFeature.h"
#include "om/ObjectStore.h"

namespace Vorn::Cam
{
namespace
{
// Setting 4: stubs of base types stand for classes the knowledge lacks, so every import gives an
// object.
constexpr int kSettingBaseTypeStubs = 4;

// The null tag is answered here without a lookup, so callers can cast the result directly and get
// null for every kind.
OM::Object* objectOf(tag_t tag)
{
  return tag != NULL_TAG ? TAG_ask_pointer_of_tag(tag) : nullptr;
}

// Turns a failed export, which hands back a null pointer, into NULL_TAG. It works for any host
// type that has Tag().
template <class Host> tag_t tagOf(const Host* host)
{
  return host ? host->Tag() : NULL_TAG;
}
} // namespace

// The precondition of the import and export methods that take a tag. A new kind has to be added
// here as well as in their branches, or their checks would reject it.
bool FbmObjectExchanger::isObject(const tag_t& object) const
{
  DBC_REQUIRE(object != NULL_TAG);
  OM::Object* o = objectOf(object);
  return dynamic_cast<OPR*>(o) || dynamic_cast<CUTTER*>(o) || dynamic_cast<IFeature*>(o) ||
         dynamic_cast<MILL_geom*>(o) || dynamic_cast<SETUP*>(o);
}

// Creates a new engine object through the importer of the first kind that matches, so the order of
// the branches matters for an object that fits more than one. A null tag, or an object of no
// listed kind, gives null.
QivFbmObject* FbmObjectExchanger::importObject(const tag_t& object) const
{
  DBC_REQUIRE(object != NULL_TAG && isObject(object));
  OM::Object*   o      = objectOf(object);
  QivFbmObject* result = nullptr;
  if (const auto* operation = dynamic_cast<const OPR*>(o))
    result = importOperation(operation);
  else if (const auto* tool = dynamic_cast<const CUTTER*>(o))
    result = importMacTool(tool);
  else if (const auto* feature = dynamic_cast<const IFeature*>(o))
    result = importFeature(feature);
  else if (const auto* workpiece = dynamic_cast<const MILL_geom*>(o))
    result = importGeometryGroup(workpiece);
  else if (const auto* setup = dynamic_cast<const SETUP*>(o))
    result = importSetup(setup, 0);
  // A null result is accepted only while setting 4 is off, because only then may a class be
  // lacking without a stub in its place.
  DBC_ASSERT(result != nullptr || !getSettings().getBool(kSettingBaseTypeStubs),
             "fbmObject != nullptr");
  return result;
}

// Fills an engine object the caller already has. The two sides must be of the same kind: the tag
// of a cutter together with an engine operation passes through every branch and changes nothing.
void FbmObjectExchanger::importObject(const tag_t& object, QivFbmObject* fbmObject) const
{
  DBC_REQUIRE(object != NULL_TAG && isObject(object));
  DBC_REQUIRE(fbmObject != nullptr);
  OM::Object* o = objectOf(object);
  if (!o || !fbmObject)
    return;
  // Both sides are tested in one condition, so a mismatch moves on to the next pair and never
  // calls an importer with a null host object.
  if (auto* fbmOperation = dynamic_cast<QivFbmOperation*>(fbmObject);
      fbmOperation && dynamic_cast<const OPR*>(o))
    importOperation(dynamic_cast<const OPR*>(o), fbmOperation);
  else if (auto* fbmTool = dynamic_cast<QivFbmTool*>(fbmObject);
           fbmTool && dynamic_cast<const CUTTER*>(o))
    importMacTool(dynamic_cast<const CUTTER*>(o), fbmTool);
  else if (auto* fbmFeature = dynamic_cast<QivFbmFeature*>(fbmObject);
           fbmFeature && dynamic_cast<const IFeature*>(o))
    importFeature(dynamic_cast<const IFeature*>(o), fbmFeature);
  else if (auto* fbmGroup = dynamic_cast<QivFbmGeometryGroup*>(fbmObject);
           fbmGroup && dynamic_cast<const MILL_geom*>(o))
    importGeometryGroup(dynamic_cast<const MILL_geom*>(o), fbmGroup);
  else if (auto* fbmSetup = dynamic_cast<QivFbmSetup*>(fbmObject);
           fbmSetup && dynamic_cast<const SETUP*>(o))
    importSetup(dynamic_cast<const SETUP*>(o), fbmSetup, 0);
}

// Exports without a given host object and returns the tag of the result. NULL_TAG does not always
// mean failure, since a setup gives it too.
tag_t FbmObjectExchanger::exportObject(const QivFbmObject* fbmObject) const
{
  DBC_REQUIRE(fbmObject != nullptr);
  if (const auto* fbmOperation = dynamic_cast<const QivFbmOperation*>(fbmObject))
    return tagOf(exportOperation(fbmOperation));
  if (const auto* fbmTool = dynamic_cast<const QivFbmTool*>(fbmObject))
    return tagOf(exportMacTool(fbmTool));
  // The cast to the host's base object provides the Tag() that tagOf calls, and it keeps a null
  // result null.
  if (const auto* fbmFeature = dynamic_cast<const QivFbmFeature*>(fbmObject))
    return tagOf(dynamic_cast<const OM::Object*>(exportFeature(fbmFeature)));
  // A setup's export fills the CAM setup and makes no host object of its own.
  if (const auto* fbmSetup = dynamic_cast<const QivFbmSetup*>(fbmObject))
    exportSetup(fbmSetup, 0);
  return NULL_TAG;
}

// Writes into the host object the caller names. As in the import, engine and host kinds must pair
// up, and an unequal pair is left unchanged.
void FbmObjectExchanger::exportObject(const QivFbmObject* fbmObject, const tag_t& object) const
{
  DBC_REQUIRE(fbmObject != nullptr);
  DBC_REQUIRE(object != NULL_TAG && isObject(object));
  // The object is looked up again after the checks, so a tag without an object ends here even
  // where the checks do not stop the program.
  OM::Object* o = objectOf(object);
  if (!o || !fbmObject)
    return;
  if (const auto* fbmOperation = dynamic_cast<const QivFbmOperation*>(fbmObject);
      fbmOperation && dynamic_cast<OPR*>(o))
    exportOperation(fbmOperation, dynamic_cast<OPR*>(o));
  else if (const auto* fbmTool = dynamic_cast<const QivFbmTool*>(fbmObject);
           fbmTool && dynamic_cast<CUTTER*>(o))
    exportMacTool(fbmTool, dynamic_cast<CUTTER*>(o));
  else if (const auto* fbmFeature = dynamic_cast<const QivFbmFeature*>(fbmObject);
           fbmFeature && dynamic_cast<IFeature*>(o))
    exportFeature(fbmFeature, dynamic_cast<IFeature*>(o));
  else if (const auto* fbmSetup = dynamic_cast<const QivFbmSetup*>(fbmObject);
           fbmSetup && dynamic_cast<SETUP*>(o))
    exportSetup(fbmSetup, dynamic_cast<SETUP*>(o), 0);
}
} // namespace Vorn::Cam
