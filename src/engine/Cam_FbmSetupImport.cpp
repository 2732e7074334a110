// The object exchanger's import of a whole CAM setup into one engine setup.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/DBC.h"

#include "cam/Cutter.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivFbm.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

namespace Vorn::Cam
{
namespace
{
// Bits of the flags argument, combined by or; a value of 0 stands for every part. With 5,
// operations (1) and features (4) are imported and the groups and tools stay out. The setup export
// tests the same bits as plain numbers (32, 2, 1, 4), so a value changed here has to change there
// too.
enum SetupParts : int
{
  kOperations        = 1,
  kMachineTools      = 2,
  kFeatures          = 4,
  kMethodGroups      = 8,
  kProgramGroups     = 16,
  kGeometryGroups    = 32,
  kMachineToolGroups = 64,
};

const PARAM* paramOf(tag_t tag)
{
  return dynamic_cast<const PARAM*>(TAG_ask_pointer_of_tag(tag));
}
} // namespace

// Makes the engine setup from the model's setup type and lets the overload below fill it. Without
// that type the error is logged and null comes back. An exception while filling purges the
// half-filled setup and goes on to the caller.
QivFbmSetup* FbmObjectExchanger::importSetup(const SETUP* zqSetup, int flags) const
{
  DBC_REQUIRE(zqSetup != nullptr);
  const FbmObjectModel* model = getCamEngine()->getObjectModel();
  const QivClass*       type  = model ? model->getSetupType() : nullptr;
  if (!type)
  {
    getEngine()->logError(Vorn::Mfg::Core::E_UndefinedClassType, QivFbmObjectModel::SetupTypeName,
                          "Setup Type");
    return nullptr;
  }
  auto* fbmSetup = dynamic_cast<QivFbmSetup*>(createObject(type));
  if (fbmSetup && zqSetup)
    try
    {
      importSetup(zqSetup, fbmSetup, flags);
    }
    catch (...)
    {
      // A setup the engine refuses (a group named as its parent) goes with what it was given.
      _currentSetup = nullptr;
      fbmSetup->purge();
      throw;
    }
  return fbmSetup;
}

void FbmObjectExchanger::importSetup(const SETUP* zqSetup, QivFbmSetup* fbmSetup, int flags) const
{
  DBC_REQUIRE((zqSetup != nullptr) && (fbmSetup != nullptr));
  if (!zqSetup || !fbmSetup)
    return;
  // The importers called below are handed only the host object; this member tells which engine
  // setup is being filled while they run, so it is set before the first of them and reset at the
  // end.
  _currentSetup = fbmSetup;
  fbmSetup->setExtTag(static_cast<long>(zqSetup->Tag()));
  _paramExchanger.importParam(zqSetup, fbmSetup);
  const tag_t zqPart = PART_ask_part_of_object(zqSetup->Tag());
  DBC_ASSERT(zqPart != NULL_TAG);

  const auto wanted  = [&](int bit) { return flags == 0 || (flags & bit) != 0; };
  const auto members = [&](int view, int omClass)
  { return getZqGroupMembers(zqSetup->ask_root(view), omClass, true); };
  if (wanted(kMethodGroups))
    for (tag_t tag : members(SETUP_method_view, NCMTHD::ThisClassId))
      if (const PARAM* group = paramOf(tag))
        importMethodGroup(group);
  if (wanted(kProgramGroups))
    for (tag_t tag : members(SETUP_program_view, NCTASK::ThisClassId))
      if (const PARAM* group = paramOf(tag))
        importProgramGroup(group);
  if (wanted(kGeometryGroups))
    for (tag_t tag : members(SETUP_geometry_view, NCGEOM::ThisClassId))
      if (const PARAM* group = paramOf(tag))
        importGeometryGroup(group);
  if (wanted(kMachineToolGroups))
    for (tag_t tag : members(SETUP_machine_view, NCMCT::ThisClassId))
      if (const PARAM* group = paramOf(tag))
        importToolGroup(group);
  if (wanted(kMachineTools))
    importMacTools(nullptr);
  if (wanted(kOperations))
    for (tag_t tag : members(SETUP_program_view, OPR::ThisClassId))
      if (const auto* operation = dynamic_cast<const OPR*>(TAG_ask_pointer_of_tag(tag)))
        importOperation(operation);
  // Features are looked up in the part and not in a view of the setup, so a setup without a part
  // gets everything but its features.
  if (wanted(kFeatures) && zqPart != NULL_TAG)
    for (tag_t tag : PART_cycle_objects(zqPart, NCFEAT::ThisClassId))
      if (const auto* feature = dynamic_cast<const IFeature*>(TAG_ask_pointer_of_tag(tag)))
      {
        // A feature made here comes with a link for the caller; the setup holds it.
        const bool known = selectFeature(feature) != nullptr;
        if (QivFbmFeature* fbmFeature = importFeature(feature); fbmFeature && !known)
          fbmFeature->purge();
      }
  std::set<tag_t>& imported = _importedTags[fbmSetup];
  // A repeated import into the same setup replaces the earlier record, so tags of objects the
  // setup has since lost do not linger.
  imported.clear();
  const auto record = [&imported](const auto& list)
  {
    for (const QivFbmObject* object : list)
      if (TAG(object) != NULL_TAG)
        imported.insert(TAG(object));
  };
  record(fbmSetup->getGroups());
  record(fbmSetup->getGeometryGroups());
  record(fbmSetup->getTools());
  record(fbmSetup->getOperations());
  record(fbmSetup->getFeatures());
  fbmSetup->setMachine(getMachine(zqSetup));
  _currentSetup = nullptr;
}

// Tells the export's deletion sweeps whether a host object may be dropped when the engine setup no
// longer carries it. If the import recorded tags 10 and 11 and the host gained 12 later, 12 is
// left alone, while 11 is logged for deletion once the engine has dropped it. A setup without any
// record counts as covering everything; one with an empty record covers nothing.
bool FbmObjectExchanger::isCoveredByImport(const QivFbmSetup* fbmSetup, tag_t tag) const
{
  const auto it = _importedTags.find(fbmSetup);
  return it == _importedTags.end() || it->second.count(tag) != 0;
}
} // namespace Vorn::Cam
