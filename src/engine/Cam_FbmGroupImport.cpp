// The object exchanger's import of the groups of the four CAM views and of operations into the
// engine.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/DBC.h"

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/ToolQuery.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivFbm.h"
#include "feature_groups/FBM_geom_tool_axis.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "om/ObjectStore.h"

#include <type_traits>

namespace Vorn::Cam
{
namespace
{
// Host entity types of groups.
constexpr int kGeometryGroup   = 105;
constexpr int kToolGroup       = 106;
constexpr int kGenericGroup    = 112;
constexpr int kProgramGroup    = 121;
constexpr int kSetup           = 122;
constexpr int kMethodGroup     = 128;
// importOperation tests this setting number and leaves out the add-on step when it is on; the
// other import steps run either way.
constexpr int kSettingNoAddOns = 2;

// Tool-axis parameters of geometry groups.
constexpr int kToolAxisType    = 280;
// The three axis types importGeometryGroupToolAxis handles: 0 and 1 both become a plain direction,
// 29 becomes a frame with tilt and rotation limits. For any other type it sets no axis on the
// engine group.
constexpr int kToolAxisOfMcs   = 0;
constexpr int kToolAxisFixed   = 1;
constexpr int kToolAxisRotary  = 29;
constexpr int kRotaryAxes      = 7490;
constexpr int kTiltMinimum     = 7491;
constexpr int kTiltMaximum     = 7492;
constexpr int kRotationMinimum = 7493;
constexpr int kRotationMaximum = 7494;

// Finds the engine's counterpart of a host group by comparing names, and answers the first match
// in list order or null. The name is the identity here: two host groups of one view with the same
// name end up on the same engine object. A null host group gives null.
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

// Without a current setup there is no list to search, so this and the sibling select methods
// answer null and the import methods go on to make a new object.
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

// Picks the importer by the group's host type and answers the engine group, known or newly made.
// The overload that fills a group calls this for the parent, so the two climb the view together,
// one level per call. Null means there is no engine group for it, and the caller then sets no
// parent.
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
    // For example, a generic group (112) whose root has type 121 goes on as a program group. With
    // no root, or when the group is its own root, the type becomes 0 and ends in the default
    // branch; using the group's own type there would only give 112 again.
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
  // The setup is no engine group, so the climb through the parents ends here and a group directly
  // below it gets no parent.
  case kSetup:
    return nullptr;
  default:
    DBC_ASSERT(false);
    return nullptr;
  }
}

// Fills an engine group that exists already: its parameters, the unused mark and its parent. The
// parent is imported on demand, which in turn imports the parent's parent, until a group has no
// parent, the setup is reached, or a group already known in the current setup is found.
void FbmObjectExchanger::importGroup(const PARAM* zqGroup, QivFbmGroup* fbmGroup) const
{
  DBC_REQUIRE((zqGroup != nullptr) && (fbmGroup != nullptr));
  if (!zqGroup || !fbmGroup)
    return;
  _paramExchanger.importParam(zqGroup, fbmGroup);
  // The unused mark goes by the exact class, so a class derived from NCGRP_null would not get it.
  fbmGroup->setIsUnused(zqGroup->ClassId() == NCGRP_null::ThisClassId);
  if (const PARAM* parent = zqGroup->ask_parent())
    if (QivFbmGroup* fbmParent = importGroup(parent))
      fbmGroup->setParent(fbmParent, "");
}

// Makes an empty engine group and gives it a holder: the current setup, or the exchanger's own
// list when there is none. A type missing from the object model is logged under typeName and kind
// and gives null; an object that is not of class Group also gives null, without a log entry from
// here.
template <class Group>
Group* FbmObjectExchanger::newGroup(const QivClass* type, const char* typeName,
                                    const char* kind) const
{
  if (!type)
  {
    getEngine()->logError(Vorn::Mfg::Core::E_UndefinedClassType, typeName, kind);
    return nullptr;
  }
  auto* group = dynamic_cast<Group*>(createObject(type));
  if (!group)
    return nullptr;
  // The holder is set before the caller fills the group, so the import of parents that follows
  // already runs with this group tied to its setup.
  if (_currentSetup)
    group->setSetup(_currentSetup);
  else
    _madeOutsideSetup.append(group);
  return group;
}

// Makes a group and fills it in one go. Feature groups do not come through here, because their
// filling also needs to know whether the content is wanted.
template <class Group>
Group* FbmObjectExchanger::makeGroup(const PARAM* zqGroup, const QivClass* type,
                                     const char* typeName, const char* kind) const
{
  auto* group = newGroup<Group>(type, typeName, kind);
  if (!group)
    return nullptr;
  // The choice is made at compile time: a geometry group needs its tool axis and type on top of
  // what importGroup sets, and the geometry overload accepts no other kind of group.
  if constexpr (std::is_same_v<Group, QivFbmGeometryGroup>)
    importGeometryGroup(zqGroup, group);
  else
    importGroup(zqGroup, group);
  return group;
}

// A group already known in the current setup is answered as it is, without reading its parameters
// again. The program, tool and geometry importers below follow the same pattern.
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
  // A feature geometry group is the engine's feature group, without its content here.
  if (const auto* featureGroup = dynamic_cast<const FeatureGeometry*>(zqGroup))
    return importFeatureGroup(featureGroup, false);
  return makeGroup<QivFbmGeometryGroup>(
      zqGroup, getCamEngine()->getObjectModel()->getGeometryGroupType(),
      QivFbmObjectModel::GeometryGroupTypeName, "Geometry Group Type");
}

// Shared by plain geometry groups and feature groups. importGroup has to run first, since the tool
// axis step reads the frame back from the engine group's own members.
void FbmObjectExchanger::importGeometryGroup(const PARAM*         zqGroup,
                                             QivFbmGeometryGroup* fbmGroup) const
{
  importGroup(zqGroup, fbmGroup);
  if (!zqGroup || !fbmGroup)
    return;
  importGeometryGroupToolAxis(zqGroup, fbmGroup);
  // Exactly these classes: a subclass of a workpiece is no workpiece of the engine's.
  const int omClass = zqGroup->ClassId();
  // A group of neither class keeps whatever type it had; nothing is reset here.
  if (omClass == MILL_geom::ThisClassId)
    fbmGroup->setType("1");
  else if (omClass == NCGEOM_orient::ThisClassId)
    fbmGroup->setType("2");
}
// Sets either a plain direction or a frame with angle limits, depending on the type the host
// answers. Each early return leaves the engine group's tool axis untouched.
void FbmObjectExchanger::importGeometryGroupToolAxis(const PARAM*         zqGroup,
                                                     QivFbmGeometryGroup* fbmGroup) const
{
  DBC_REQUIRE((zqGroup != nullptr) && (fbmGroup != nullptr));
  if (!zqGroup || !fbmGroup)
    return;
  // A group of a class without a tool axis has none of its own: it takes its parent's.
  if (!zqGroup->HasIndex(kToolAxisType))
    return;
  // Starts as +Z, so the array holds a valid direction before the call is given the chance to
  // change it.
  double    axis[3] = {0.0, 0.0, 1.0};
  const int type    = FBM_geom_ask_tool_axis(zqGroup, axis);
  if (type == kToolAxisOfMcs || type == kToolAxisFixed)
  {
    fbmGroup->setToolAxis(new QivVecDirection(QivUVector3(QivXYZ{axis[0], axis[1], axis[2]})));
    return;
  }
  if (type != kToolAxisRotary)
    return;
  // Rotary axes only where the group says the machine has them and the group has its frame.
  int rotary = 0;
  if (!zqGroup->ask_int_value(kRotaryAxes, &rotary) || rotary == 0)
    return;
  // The frame comes from the engine group and not from the host group, so the parameters must have
  // been imported by now. A missing value or one that is no coordinate system fails the cast, and
  // the group gets no rotary axis.
  const auto* frame =
      dynamic_cast<const QivCSys*>(fbmGroup->getMemberValue(QivFbmGeometryGroup::M_MCS));
  if (!frame)
    return;
  auto* direction = new QivCSysDirection(*frame);
  direction->setMinTiltAngle(zqGroup->ask_double_value(kTiltMinimum));
  direction->setMaxTiltAngle(zqGroup->ask_double_value(kTiltMaximum));
  direction->setMinRotationAngle(zqGroup->ask_double_value(kRotationMinimum));
  direction->setMaxRotationAngle(zqGroup->ask_double_value(kRotationMaximum));
  fbmGroup->setToolAxis(direction);
}

// ---- operations ----

namespace
{
// A geometry group holding this parameter gives its operations no geometry add-on.
constexpr int kNoGeometryAddOn = 3008;
// The operation's tool query object.
constexpr int kToolQuery = 5600;
} // namespace

// Finds the engine class for an operation in up to three steps: the class name of its parameters,
// then the class registered for its host subtype, then, with setting 4 on, the base operation
// type. If none fits, the first name is answered unchanged, so that importOperation can name it in
// its error.
UString FbmObjectExchanger::getFbmOperationTypeName(const OPR* zqOperation) const
{
  DBC_REQUIRE(zqOperation != nullptr);
  const FbmObjectModel* model = getCamEngine()->getObjectModel();
  if (!zqOperation || !model)
    return UString();
  const QivClass* base = model->getOperationType();
  UString         name = _paramExchanger.getFbmParamClassName(zqOperation);
  const QivClass* cls  = model->getClass(name.str());
  if (!dynamic_cast<const QivFbmOperationType*>(cls))
  {
    const QivClass* bySubtype =
        model->getClassByZqType(0, Vorn::Cam::FbmExchanger::getZqEntitySubtype(zqOperation->Tag()));
    // The subtype's class replaces the name only if it is an operation type derived from the base
    // type. The cast also guards the inherits call, since it fails when no class was found.
    if (dynamic_cast<const QivFbmOperationType*>(bySubtype) && bySubtype->inherits(base))
      name = UString(bySubtype->getName());
  }
  // The name is looked up again because the step before may have replaced it. With setting 4 off,
  // an unknown name stays unknown and importOperation refuses the operation.
  if (getSettings().getBool(4) &&
      !dynamic_cast<const QivFbmOperationType*>(model->getClass(name.str())))
    name = UString(base ? base->getName() : std::string());
  return name;
}

// Operations are matched by name within the current setup, as groups are; the first match counts.
QivFbmOperation* FbmObjectExchanger::selectOperation(const OPR* zqOperation) const
{
  if (!_currentSetup || !zqOperation)
    return nullptr;
  const auto match = QivFbmObject::byName(zqOperation->GetUserObjectName().str());
  for (QivFbmOperation* operation : _currentSetup->getOperations())
    if (match(operation))
      return operation;
  return nullptr;
}

// Answers the known operation unchanged, or makes one, hands it to its holder and fills it. An
// undefined operation type is logged and gives null, so callers must expect operations to be left
// out.
QivFbmOperation* FbmObjectExchanger::importOperation(const OPR* zqOperation) const
{
  DBC_REQUIRE(zqOperation != nullptr);
  if (!zqOperation)
    return nullptr;
  if (QivFbmOperation* known = selectOperation(zqOperation))
    return known;
  const FbmObjectModel* model = getCamEngine()->getObjectModel();
  const UString         name  = getFbmOperationTypeName(zqOperation);
  const QivClass*       type  = model ? model->getClass(name.str()) : nullptr;
  if (!dynamic_cast<const QivFbmOperationType*>(type))
  {
    getEngine()->logError(Vorn::Mfg::Core::E_UndefinedClassType, name.utf8(), "Operation Type");
    return nullptr;
  }
  auto* fbmOperation = dynamic_cast<QivFbmOperation*>(createObject(type));
  if (!fbmOperation)
    return nullptr;
  if (_currentSetup)
    fbmOperation->setSetup(_currentSetup);
  else
    _madeOutsideSetup.append(fbmOperation);
  importOperation(zqOperation, fbmOperation);
  return fbmOperation;
}

// Fills an existing operation step by step. Parameters come first, so that what the later steps
// set, such as parents, tool and tool query, is written after them.
void FbmObjectExchanger::importOperation(const OPR*       zqOperation,
                                         QivFbmOperation* fbmOperation) const
{
  DBC_REQUIRE(zqOperation != nullptr);
  DBC_REQUIRE(fbmOperation != nullptr);
  if (!zqOperation || !fbmOperation)
    return;
  _paramExchanger.importParam(zqOperation, fbmOperation);
  importOperationParents(zqOperation, fbmOperation);
  importOperationFeatures(zqOperation, fbmOperation);
  importOperationTool(zqOperation, fbmOperation);
  importOperationToolQuery(zqOperation, fbmOperation);
  importOperationPosition(zqOperation, fbmOperation);
  // Setting 2 keeps the add-ons out (an operation the rules only classify).
  if (!getSettings().getBool(kSettingNoAddOns))
    importOperationAddOns(zqOperation, fbmOperation, AddOnEverything);
}

// Keeps the order of the tags. A tag that is no operation, or an operation that cannot be
// imported, is passed over, so the list can be shorter than the tags and must not be matched to
// them by index.
void FbmObjectExchanger::importOperations(const std::vector<tag_t>&     tags,
                                          QivObjList<QivFbmOperation*>& out) const
{
  for (const tag_t tag : tags)
  {
    const auto* zqOperation = dynamic_cast<const OPR*>(TAG_ask_pointer_of_tag(tag));
    DBC_ASSERT(zqOperation != nullptr);
    if (QivFbmOperation* operation = zqOperation ? importOperation(zqOperation) : nullptr)
      out.append(operation);
  }
}

// Parent 0 is the method, 1 the program and 2 the geometry group; the tool is set by
// importOperationTool instead. Besides the links, the group names are stored where the operation
// class has a member for them. The geometry group's parameters may in addition be copied into an
// add-on object.
void FbmObjectExchanger::importOperationParents(const OPR*       zqOperation,
                                                QivFbmOperation* fbmOperation) const
{
  DBC_REQUIRE((zqOperation != nullptr) && (fbmOperation != nullptr));
  if (!zqOperation || !fbmOperation)
    return;
  const auto named = [&](const char* member, const QivFbmGroup* group)
  {
    // The group is null when its import failed, and not every operation class needs to declare the
    // name members, so both are checked before writing.
    if (group && fbmOperation->getClass()->getMember(member))
      setObjectMemberValue(fbmOperation, member, new QivString(QivUcString(group->getName())));
  };
  if (const PARAM* method = zqOperation->ask_nth_parent(0))
  {
    fbmOperation->setMethodGroup(importMethodGroup(method));
    named(QivFbmOperation::M_MethodGroupName, fbmOperation->getMethodGroup());
  }
  if (const PARAM* program = zqOperation->ask_nth_parent(1))
  {
    fbmOperation->setProgramGroup(importProgramGroup(program));
    named(QivFbmOperation::M_ProgramGroupName, fbmOperation->getProgramGroup());
  }
  const PARAM* geometry = zqOperation->ask_nth_parent(2);
  if (!geometry)
    return;
  fbmOperation->setGeometryGroup(importGeometryGroup(geometry));
  named(QivFbmOperation::M_GeometryGroupName, fbmOperation->getGeometryGroup());
  const QivClassMember* addOn =
      fbmOperation->getClass()->getMember(QivFbmOperation::M_GeometryParentName, true);
  // Every geometry group class has the cut-area index; a group that holds cut-area faces of its
  // own carries its geometry itself and brings no add-on.
  if (!addOn || geometry->ask_param_status(kNoGeometryAddOn) == 1)
    return;
  const UString className = _paramExchanger.getFbmParamClassName(geometry);
  if (className.empty())
    return;
  const QivClass* cls = getModel()->getClass(className.str());
  if (!cls)
  {
    // With setting 4 on, a missing add-on class is accepted silently, just as a missing operation
    // class then falls back to the base type. Either way the operation is kept, without the
    // add-on.
    if (!getSettings().getBool(4))
      getEngine()->logError(Vorn::Mfg::Core::E_UndefinedClassType, className.utf8(),
                            "Geometry Add-on Type");
    return;
  }
  // The member declares which class it accepts; a geometry class that does not fit is skipped
  // without an error.
  if (!cls->isCompatible(addOn->getType()))
    return;
  if (QivObject* value = createObject(cls))
  {
    _paramExchanger.importParam(geometry, value);
    setObjectMemberValue(fbmOperation, addOn->getName(), value);
  }
}

// Machining features become the operation's inputs and in-process features its outputs. Each
// output is also linked to the machining feature it belongs to.
void FbmObjectExchanger::importOperationFeatures(const OPR*       zqOperation,
                                                 QivFbmOperation* fbmOperation) const
{
  DBC_REQUIRE((zqOperation != nullptr) && (fbmOperation != nullptr));
  if (!zqOperation || !fbmOperation)
    return;
  // A feature made here comes with a link for the caller: the operation's lists and the current
  // setup hold it, or else the exchanger does.
  const auto imported = [this](const IFeature* feature) -> QivFbmFeature*
  {
    // This has to be asked before importFeature: afterwards a feature made just now could no
    // longer be told from one known before, and only the new one brings a link to give back.
    const bool     known      = selectFeature(feature) != nullptr;
    QivFbmFeature* fbmFeature = importFeature(feature);
    if (fbmFeature && !known)
    {
      if (!_currentSetup)
        _madeOutsideSetup.append(fbmFeature);
      // The caller's link is given up only after the exchanger's list has taken the feature when
      // there is no setup, so it has a holder before it enters the operation's lists.
      fbmFeature->purge();
    }
    return fbmFeature;
  };
  for (const tag_t tag : zqOperation->GetMachiningFeatures())
    if (const auto* feature = dynamic_cast<const IFeature*>(TAG_ask_pointer_of_tag(tag)))
      if (QivFbmFeature* fbmFeature = imported(feature))
        fbmOperation->getInputFeatures().append(fbmFeature);
  // What the operation leaves behind: each in-process feature, tied to the feature it machines.
  for (OM::Object* object : zqOperation->GetInProcessFeatures())
  {
    const auto* camFeature = dynamic_cast<const Feature*>(object);
    if (!camFeature)
      continue;
    QivFbmFeature* fbmOutput = imported(camFeature);
    if (fbmOutput)
      fbmOperation->getOutputFeatures().append(fbmOutput);
    const auto*        inProcess          = dynamic_cast<const IInProcessFeature*>(object);
    IMachiningFeature* zqMachiningFeature = inProcess ? inProcess->GetFeature() : nullptr;
    DBC_ASSERT(zqMachiningFeature != nullptr, "zqMachiningFeature != nullptr");
    const auto* machined = dynamic_cast<const IFeature*>(zqMachiningFeature);
    // An in-process feature without a machining feature stays in the output list; only the link is
    // missing.
    if (!machined)
      continue;
    QivFbmFeature* fbmMachined = imported(machined);
    if (fbmOutput && fbmMachined)
      fbmOutput->setMachiningFeature(fbmMachined);
  }
}

// The operation's position is the frame of its first in-process feature; further ones do not
// count. Without in-process features, or when the feature has no position to give, the operation's
// position is not set.
void FbmObjectExchanger::importOperationPosition(const OPR*       zqOperation,
                                                 QivFbmOperation* fbmOperation) const
{
  DBC_REQUIRE((zqOperation != nullptr) && (fbmOperation != nullptr));
  if (!zqOperation || !fbmOperation)
    return;
  const std::vector<OM::Object*> inProcess = zqOperation->GetInProcessFeatures();
  if (inProcess.empty())
    return;
  const auto* feature = dynamic_cast<const IFeature*>(inProcess.front());
  DBC_ASSERT(feature != nullptr, "zqFeature != nullptr");
  Math::Point3  origin;
  Math::Vector3 x, z;
  if (!feature || !_getZqFeaturePosition(feature, origin, x, z, true))
    return;
  const QivCSys position(QivXYZ{origin.X(), origin.Y(), origin.Z()}, QivXYZ{x.X(), x.Y(), x.Z()},
                         QivXYZ{z.X(), z.Y(), z.Z()});
  fbmOperation->setPosition(&position);
}

// An operation without a tool keeps its tool member as it was, whereas a tool whose import fails
// sets it to null.
void FbmObjectExchanger::importOperationTool(const OPR*       zqOperation,
                                             QivFbmOperation* fbmOperation) const
{
  DBC_REQUIRE((zqOperation != nullptr) && (fbmOperation != nullptr));
  if (!zqOperation || !fbmOperation)
    return;
  const CUTTER* tool = zqOperation->ask_cutter();
  if (!tool)
    return;
  QivFbmTool* fbmTool = importTool(tool);
  fbmOperation->setTool(fbmTool);
  // The tool importers give the caller a link; the current setup holds the tool (the exchanger
  // while there is none), an operation does not.
  if (fbmTool)
  {
    // The exchanger's list must take the tool before purge gives up the caller's link.
    if (!_currentSetup)
      _madeOutsideSetup.append(fbmTool);
    fbmTool->purge();
  }
}

// Copies the text of the host's query object, not the object itself. Nothing is set when the
// operation class lacks the parameter, when it has no value, or when the tag leads to no query.
void FbmObjectExchanger::importOperationToolQuery(const OPR*       zqOperation,
                                                  QivFbmOperation* fbmOperation) const
{
  DBC_REQUIRE((zqOperation != nullptr) && (fbmOperation != nullptr));
  if (!zqOperation || !fbmOperation || !zqOperation->HasIndex(kToolQuery))
    return;
  tag_t query = NULL_TAG;
  if (!zqOperation->ask_eid_value(kToolQuery, &query))
    return;
  if (const auto* tq = dynamic_cast<const QRY_query*>(TAG_ask_pointer_of_tag(query)))
    fbmOperation->setToolQuery(QivUcString(tq->AskText()));
}

// ---- feature groups ----

QivFbmFeatureGroup* FbmObjectExchanger::selectFeatureGroup(const FeatureGeometry* zqGroup) const
{
  if (!_currentSetup)
    return nullptr;
  return byName<QivFbmFeatureGroup>(_currentSetup->getFeatureGroups(), zqGroup);
}

// Answers the known group or makes one. withContent decides whether features and operations are
// read too. A group first met as the geometry parent of an operation exists without content; a
// later call with true fills that same object instead of making a second one.
QivFbmFeatureGroup* FbmObjectExchanger::importFeatureGroup(const FeatureGeometry* zqGroup,
                                                           bool                   withContent) const
{
  DBC_REQUIRE(zqGroup != nullptr, "zqFeatureGroup != nullptr");
  if (!zqGroup)
    return nullptr;
  if (QivFbmFeatureGroup* known = selectFeatureGroup(zqGroup))
  {
    if (withContent)
      importFeatureGroup(zqGroup, known, true);
    return known;
  }
  auto* group =
      newGroup<QivFbmFeatureGroup>(getCamEngine()->getObjectModel()->getFeatureGroupType(),
                                   QivFbmObjectModel::FeatureGroupTypeName, "Feature Group Type");
  if (!group)
    return nullptr;
  importFeatureGroup(zqGroup, group, withContent);
  return group;
}

// Geometry data comes first, then the features, then the operations, so that importing an
// operation in the current setup can find the group and its features already there. Safe to repeat
// on a group that has content: members already in its lists are not appended again.
void FbmObjectExchanger::importFeatureGroup(const FeatureGeometry* zqGroup,
                                            QivFbmFeatureGroup* fbmGroup, bool withContent) const
{
  DBC_REQUIRE(zqGroup != nullptr, "zqFeatureGroup != nullptr");
  DBC_REQUIRE(fbmGroup != nullptr, "fbmFeatureGroup != nullptr");
  if (!zqGroup || !fbmGroup)
    return;
  importGeometryGroup(zqGroup, fbmGroup);
  if (!withContent)
    return;
  std::vector<tag_t> features;
  zqGroup->GetFeatures(features);
  for (const tag_t tag : features)
  {
    const auto* feature = dynamic_cast<const IFeature*>(TAG_ask_pointer_of_tag(tag));
    if (!feature)
      continue;
    // As for an operation's features, asked before the import, because only a feature made by this
    // call brings a link to give up.
    const bool     known      = selectFeature(feature) != nullptr;
    QivFbmFeature* fbmFeature = importFeature(feature);
    if (!fbmFeature)
      continue;
    if (!fbmGroup->getFeatures().contains(fbmFeature))
      fbmGroup->appendFeature(fbmFeature);
    if (!known)
    {
      if (!_currentSetup)
        _madeOutsideSetup.append(fbmFeature);
      fbmFeature->purge(); // the group and the setup hold it
    }
  }
  std::vector<tag_t> operations;
  zqGroup->GetOperations(operations);
  for (const tag_t tag : operations)
  {
    const auto* operation = dynamic_cast<const OPR*>(TAG_ask_pointer_of_tag(tag));
    if (!operation)
      continue;
    QivFbmOperation* fbmOperation = importOperation(operation);
    if (!fbmOperation)
      continue;
    // Without a current setup the operation's import cannot find this group by name and may have
    // tied the operation to a separate object; this puts it under the group being filled.
    if (fbmOperation->getFeatureGroup() != fbmGroup)
      fbmOperation->setGeometryGroup(fbmGroup);
    if (fbmOperation->getClass()->getMember(QivFbmOperation::M_FeatureGroupName))
      setObjectMemberValue(fbmOperation, QivFbmOperation::M_FeatureGroupName,
                           new QivString(QivUcString(fbmGroup->getName())));
    if (!fbmGroup->getOperations().contains(fbmOperation))
      fbmGroup->appendOperation(fbmOperation);
  }
  // Runs last, once both lists are complete, because it works on the operations the group now
  // holds.
  fbmGroup->setOperationIOFeatures();
}

// Imports whole feature groups with their content for the host's current setup, then merges,
// refreshes and sorts them. The current setup is set for the length of this call and cleared at
// the end, so afterwards the select methods find nothing until a setup is set again.
void FbmObjectExchanger::importFeatureGroups(const std::vector<tag_t>&        tags,
                                             QivObjList<QivFbmFeatureGroup*>& out)
{
  SETUP* zqSetup = SETUP_ask_current_setup();
  if (zqSetup)
    setCurrentZqSetup(zqSetup);
  // Tags that are no feature geometry group, and groups that fail to import, are left out of the
  // list.
  for (const tag_t tag : tags)
    if (const auto* group = dynamic_cast<const FeatureGeometry*>(TAG_ask_pointer_of_tag(tag)))
      if (QivFbmFeatureGroup* fbmGroup = importFeatureGroup(group, true))
        out.append(fbmGroup);
  // Merging needs all groups imported, and it may change the list, so the refresh and the sorting
  // follow in a loop of their own.
  QivFbmFeatureGroup::mergeWithReversedOperations(out);
  // The first program group of the setup sets the order of the operations. With no setup or no
  // program group the operations stay in the order in which they were imported and merged.
  const QivFbmProgramGroup* program =
      _currentSetup ? _currentSetup->getProgramGroups().getFirst() : nullptr;
  for (QivFbmFeatureGroup* group : out)
  {
    // A merged group holds the operations of both sides: their inputs are made again.
    group->setOperationIOFeatures();
    if (program)
      group->sortOperations(program);
  }
  _currentSetup = nullptr;
}
} // namespace Vorn::Cam
