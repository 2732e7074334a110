// The object exchanger's import of the groups of the four CAM views into the engine.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/DBC.h"

#include "cam/Ncgrp.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivFbm.h"

#include <type_traits>

namespace Vorn::Cam
{
namespace
{
// Host entity types of groups.
constexpr int kGeometryGroup = 105;
constexpr int kToolGroup     = 106;
constexpr int kGenericGroup  = 112;
constexpr int kProgramGroup  = 121;
constexpr int kSetup         = 122;
constexpr int kMethodGroup   = 128;

template <class Group, class List> Group* byName(const List& groups, const PARAM* zqGroup)
{
  if (!zqGroup)
    return nullptr;
  const auto match = QivFbmObject::byName(zqGroup->GetUserObjectName().str());
  for (Group* group : groups)
    if (match(group))
      return group;
  return nullptr;
}
} // namespace

QivFbmMethodGroup* FbmObjectExchanger::selectMethodGroup(const PARAM* zqGroup) const
{
  return _currentSetup ? byName<QivFbmMethodGroup>(_currentSetup->getMethodGroups(), zqGroup)
                       : nullptr;
}

QivFbmProgramGroup* FbmObjectExchanger::selectProgramGroup(const PARAM* zqGroup) const
{
  return _currentSetup ? byName<QivFbmProgramGroup>(_currentSetup->getProgramGroups(), zqGroup)
                       : nullptr;
}

QivFbmGeometryGroup* FbmObjectExchanger::selectGeometryGroup(const PARAM* zqGroup) const
{
  return _currentSetup ? byName<QivFbmGeometryGroup>(_currentSetup->getGeometryGroups(), zqGroup)
                       : nullptr;
}

QivFbmToolGroup* FbmObjectExchanger::selectToolGroup(const PARAM* zqGroup) const
{
  return _currentSetup ? byName<QivFbmToolGroup>(_currentSetup->getToolGroups(), zqGroup) : nullptr;
}

QivFbmGroup* FbmObjectExchanger::importGroup(const PARAM* zqGroup) const
{
  DBC_REQUIRE(zqGroup != nullptr);
  if (!zqGroup)
    return nullptr;
  int type = zqGroup->ask_entity_type();
  if (type == kGenericGroup)
  {
    // A group of no kind of its own is of the kind of the view it lives in.
    const auto*  group = dynamic_cast<const NCGRP*>(zqGroup);
    const NCGRP* root  = group ? group->ask_root() : nullptr;
    type               = root && root != group ? root->ask_entity_type() : 0;
  }
  switch (type)
  {
  case kGeometryGroup:
    return importGeometryGroup(zqGroup);
  case kToolGroup:
    return importToolGroup(zqGroup);
  case kProgramGroup:
    return importProgramGroup(zqGroup);
  case kMethodGroup:
    return importMethodGroup(zqGroup);
  case kSetup:
    return nullptr;
  default:
    DBC_ASSERT(false);
    return nullptr;
  }
}

void FbmObjectExchanger::importGroup(const PARAM* zqGroup, QivFbmGroup* fbmGroup) const
{
  DBC_REQUIRE((zqGroup != nullptr) && (fbmGroup != nullptr));
  if (!zqGroup || !fbmGroup)
    return;
  _paramExchanger.importParam(zqGroup, fbmGroup);
  fbmGroup->setIsUnused(zqGroup->ClassId() == NCGRP_null::ThisClassId);
  if (const PARAM* parent = zqGroup->ask_parent())
    if (QivFbmGroup* fbmParent = importGroup(parent))
      fbmGroup->setParent(fbmParent, "");
}

template <class Group>
Group* FbmObjectExchanger::makeGroup(const PARAM* zqGroup, const QivClass* type,
                                     const char* typeName, const char* kind) const
{
  if (!type)
  {
    getEngine()->logError(Vorn::Mfg::Core::E_UndefinedClassType, typeName, kind);
    return nullptr;
  }
  auto* group = dynamic_cast<Group*>(createObject(type));
  if (!group)
    return nullptr;
  if (_currentSetup)
    group->setSetup(_currentSetup);
  else
    _madeOutsideSetup.append(group);
  if constexpr (std::is_same_v<Group, QivFbmGeometryGroup>)
    importGeometryGroup(zqGroup, group);
  else
    importGroup(zqGroup, group);
  return group;
}

QivFbmMethodGroup* FbmObjectExchanger::importMethodGroup(const PARAM* zqGroup) const
{
  DBC_REQUIRE(zqGroup != nullptr);
  if (QivFbmMethodGroup* known = selectMethodGroup(zqGroup))
    return known;
  return makeGroup<QivFbmMethodGroup>(zqGroup,
                                      getCamEngine()->getObjectModel()->getMethodGroupType(),
                                      QivFbmObjectModel::MethodGroupTypeName, "Method Group Type");
}

QivFbmProgramGroup* FbmObjectExchanger::importProgramGroup(const PARAM* zqGroup) const
{
  DBC_REQUIRE(zqGroup != nullptr);
  if (QivFbmProgramGroup* known = selectProgramGroup(zqGroup))
    return known;
  return makeGroup<QivFbmProgramGroup>(
      zqGroup, getCamEngine()->getObjectModel()->getProgramGroupType(),
      QivFbmObjectModel::ProgramGroupTypeName, "Program Group Type");
}

QivFbmToolGroup* FbmObjectExchanger::importToolGroup(const PARAM* zqGroup) const
{
  DBC_REQUIRE(zqGroup != nullptr);
  if (QivFbmToolGroup* known = selectToolGroup(zqGroup))
    return known;
  return makeGroup<QivFbmToolGroup>(zqGroup, getCamEngine()->getObjectModel()->getToolGroupType(),
                                    QivFbmObjectModel::ToolGroupTypeName,
                                    "machine tool group Type");
}

QivFbmGeometryGroup* FbmObjectExchanger::importGeometryGroup(const PARAM* zqGroup) const
{
  DBC_REQUIRE(zqGroup != nullptr);
  if (QivFbmGeometryGroup* known = selectGeometryGroup(zqGroup))
    return known;
  return makeGroup<QivFbmGeometryGroup>(
      zqGroup, getCamEngine()->getObjectModel()->getGeometryGroupType(),
      QivFbmObjectModel::GeometryGroupTypeName, "Geometry Group Type");
}

void FbmObjectExchanger::importGeometryGroup(const PARAM*         zqGroup,
                                             QivFbmGeometryGroup* fbmGroup) const
{
  importGroup(zqGroup, fbmGroup);
  if (!zqGroup || !fbmGroup)
    return;
  // Exactly these classes: a subclass of a workpiece is no workpiece of the engine's.
  const int omClass = zqGroup->ClassId();
  if (omClass == MILL_geom::ThisClassId)
    fbmGroup->setType("1");
  else if (omClass == NCGEOM_orient::ThisClassId)
    fbmGroup->setType("2");
}
} // namespace Vorn::Cam
