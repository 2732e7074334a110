// The object exchanger's machine and material classes: the engine class the knowledge defines
// for the machine a setup runs on and for the material of a workpiece.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/DBC.h"

#include "cam/CamSession.h"
#include "cam/Ncgrp.h"
#include "cam/Setup.h"
#include "cam/ToolRetrieval.h"
#include "fbm/QivFbm.h"
#include "om/ObjectStore.h"

namespace Vorn::Cam
{
namespace
{
// Host parameters: a machine's description, a workpiece's material object.
constexpr int kMachineDescription = 2027;
constexpr int kWorkpieceMaterial  = 4000;

// The value of the attribute in the record of the object's library reference, when the library
// has exactly one root class (only then is the class of the record unambiguous).
UString libraryName(const FbmRSetExchanger& rset, const Vorn::DBC* library, const PARAM* object,
                    const char* attribute)
{
  UString name;
  if (!library || !object)
    return name;
  const std::list<FbmRSetExchanger::DbClass> roots = rset.getDbClasses(library, nullptr, false);
  UString                                    libref;
  if (roots.size() == 1 && LIB_ask_libref_of_ktobject(object, &libref) && !libref.empty())
    rset.getDbObjectAttrValue(library, roots.front(), UString(attribute), libref, name);
  return name;
}

// The class of that name in the package, when it is one of the base's classes.
const QivFbmClass* classNamed(const FbmObjectModel* model, const char* package, const char* base,
                              const UString& name)
{
  if (!model || name.empty())
    return nullptr;
  const QivClass* cls = model->getClass(package, FbmObjectModel::mapName2DbName(name.str()));
  const QivClass* top = model->getClass(base);
  if (!cls || (top && !cls->inherits(top)))
    return nullptr;
  return dynamic_cast<const QivFbmClass*>(cls);
}
} // namespace

const QivFbmClass* FbmObjectExchanger::getMachine(const SETUP* zqSetup) const
{
  DBC_REQUIRE(zqSetup != nullptr);
  if (!zqSetup)
    return nullptr;
  const auto* machine = dynamic_cast<const NCMCT*>(zqSetup->ask_root(SETUP_machine_view));
  if (!machine)
    return nullptr;
  const CAM_session* session = CAM_session_ask_current();
  UString name = libraryName(_rsetExchanger, session ? session->AskMachineLibrary() : nullptr,
                             machine, "Description");
  if (name.empty())
    machine->ask_string_value(kMachineDescription, &name);
  if (name.empty())
    name = machine->GetName();
  return classNamed(getCamEngine()->getObjectModel(), QivFbmObjectModel::MachinePackageName,
                    QivFbmObjectModel::MachineTypeName, name);
}

const QivFbmClass* FbmObjectExchanger::getMachine(const QivFbmSetup* fbmSetup) const
{
  DBC_REQUIRE(fbmSetup != nullptr);
  if (!fbmSetup)
    return nullptr;
  const auto* zqSetup =
      dynamic_cast<const SETUP*>(TAG_ask_pointer_of_tag(static_cast<tag_t>(fbmSetup->getExtTag())));
  return zqSetup ? getMachine(zqSetup) : nullptr;
}

const QivFbmClass* FbmObjectExchanger::getMaterial(const NCGEOM* zqGroup) const
{
  DBC_REQUIRE(zqGroup != nullptr);
  tag_t materialTag = NULL_TAG;
  if (!zqGroup || !zqGroup->ask_eid_value(kWorkpieceMaterial, &materialTag))
    return nullptr;
  const auto* material = dynamic_cast<const PARAM*>(TAG_ask_pointer_of_tag(materialTag));
  if (!material)
    return nullptr;
  UString name;
  if (dynamic_cast<const CAMMAT*>(material))
  {
    const CAM_session* session = CAM_session_ask_current();
    name = libraryName(_rsetExchanger, session ? session->AskMaterialLibrary() : nullptr, material,
                       "matname");
  }
  if (name.empty())
    name = material->GetName();
  return classNamed(getCamEngine()->getObjectModel(), QivFbmObjectModel::MaterialPackageName,
                    QivFbmObjectModel::MaterialTypeName, name);
}

const QivFbmClass* FbmObjectExchanger::getMaterial(const QivFbmGeometryGroup* fbmGroup) const
{
  DBC_REQUIRE(fbmGroup != nullptr);
  if (!fbmGroup)
    return nullptr;
  const auto* zqGroup = dynamic_cast<const NCGEOM*>(
      TAG_ask_pointer_of_tag(static_cast<tag_t>(fbmGroup->getExtTag())));
  return zqGroup ? getMaterial(zqGroup) : nullptr;
}
} // namespace Vorn::Cam
