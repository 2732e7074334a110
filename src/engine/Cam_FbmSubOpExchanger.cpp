/*
 * Walks the host's tree of manual moves and the engine's tree of add-ons, turning either one into
 * the other. Each move takes two steps: one overload of importSubOp or exportSubOp makes the
 * counterpart from the move type, the other fills it and then branches for machine controls and
 * containers. Containers go back to the first step for their children, so they can be nested.
 * Parameter values pass through the inherited parameter exchanger, events and custom parameters
 * through the two member exchangers, all built on the same engine.
 */
#include "engine/Cam_FbmSubOpExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/DBC.h"

#include "cam/Opr.h"
#include "cam/PathEntity.h"
#include "cam/Subop.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivFbm.h"
#include "fbm/QivValues.h"
#include "om/ObjectStore.h"

namespace Vorn::Cam
{
namespace
{
constexpr int kParamManualMoveType = 6100;

const QivFbmOperationAddOn* asAddOn(const QivObject* object)
{
  return dynamic_cast<const QivFbmOperationAddOn*>(object);
}

QivFbmOperationAddOn* asAddOn(QivObject* object)
{
  return dynamic_cast<QivFbmOperationAddOn*>(object);
}

// The child becomes the last add-on below the parent, in the operation's sub-operation member.
void adopt(QivObject* child, QivObject* parent)
{
  // A null child, or one that is no add-on, passes through untouched, so importers can hand over
  // the result of importSubOp unchecked.
  if (QivFbmOperationAddOn* addOn = asAddOn(child))
  {
    addOn->setParentAddOn(asAddOn(parent));
    addOn->setParentMemberName(FbmSubOpExchanger::fbmOperationSubOpMemberName);
  }
}

std::string endClassName(const QivObject* composite)
{
  // Import looks up the marker's class by this name and contentOf recognises markers by it, so
  // both have to go through this function. The simple name MachineControl gives MachineControlEnd.
  return composite->getClass()->getSimpleName() + "End";
}
} // namespace

FbmSubOpExchanger::FbmSubOpExchanger(FbmEngine* engine)
    : FbmParamExchanger(engine), _udeXchr(engine), _customParamXchr(engine)
{
}

FbmSubOpExchanger::~FbmSubOpExchanger() = default;

// ---------------------------------------------------------------------------------------------
// Lists of moves

std::vector<ManualMove*> FbmSubOpExchanger::_getManualMoves(const PARAM* zqObject, int zqAttrIndex)
{
  std::vector<ManualMove*> moves;
  std::vector<tag_t>       tags;
  // An absent list, an empty one and a failed read all give the same empty result; callers cannot
  // tell them apart.
  if (!zqObject || zqObject->ask_vla_length(zqAttrIndex) <= 0 ||
      !zqObject->ask_tag_vla(zqAttrIndex, &tags))
    return moves;
  for (const tag_t tag : tags)
    if (auto* move = dynamic_cast<ManualMove*>(OM_ask_object_of_tag(tag)))
      moves.push_back(move);
  return moves;
}

std::vector<Subop*> FbmSubOpExchanger::_getSubOps(const PARAM* zqObject)
{
  return zqObject ? ask_subop_list(zqObject) : std::vector<Subop*>{};
}

std::vector<Subop*> FbmSubOpExchanger::_getSubOps(const Subop* zqObject)
{
  return zqObject ? zqObject->ask_subop_list() : std::vector<Subop*>{};
}

void FbmSubOpExchanger::_appendSubop(PARAM* zqObject, Subop* zqSubOp)
{
  // The requirements are followed by a plain test of the same pointers, so the code does not rely
  // on a failed requirement ending the call. The other methods here follow the same pattern.
  DBC_REQUIRE(zqObject != nullptr);
  DBC_REQUIRE(zqSubOp != nullptr);
  if (zqObject && zqSubOp)
    append_to_subop_list(zqObject, zqSubOp);
}

void FbmSubOpExchanger::_appendSubop(Subop* zqObject, Subop* zqSubOp)
{
  DBC_REQUIRE(zqObject != nullptr);
  DBC_REQUIRE(zqSubOp != nullptr);
  if (zqObject && zqSubOp)
    zqObject->append_to_subop_list(zqSubOp);
}

void FbmSubOpExchanger::_removeSubop(PARAM* zqObject, Subop* zqSubOp)
{
  // Only the object is required. A null move is a valid request, the one exportSubOps makes to
  // empty the list before filling it.
  DBC_REQUIRE(zqObject != nullptr);
  if (zqObject)
    remove_from_subop_list(zqObject, zqSubOp);
}

// ---------------------------------------------------------------------------------------------
// Classes

std::string FbmSubOpExchanger::getFbmSubOpTypeName(const Subop* zqSubOp) const
{
  DBC_REQUIRE(zqSubOp != nullptr);
  const FbmObjectModel* model   = getCamEngine()->getObjectModel();
  const QivFbmClass*    fbmBase = model ? model->getSubOpType() : nullptr;
  DBC_REQUIRE(fbmBase != nullptr);
  if (!zqSubOp || !fbmBase)
    return {};
  const int zqSubtype = Cam::FbmExchanger::getZqEntitySubtype(zqSubOp->Tag());
  // Zero has to stop here: in the loop below it would match the first class under the base whose
  // own subtype is 0. The loop also passes over classes with a non-zero type, even when their
  // subtype agrees.
  DBC_ASSERT(zqSubtype != 0);
  if (zqSubtype == 0)
    return {};
  // The first class in tree order below the sub-operation base that stands for the move type.
  for (const QivClass* cls : model->getClasses())
    if (cls->inherits(fbmBase) && cls->getZqType() == 0 && cls->getZqSubtype() == zqSubtype)
      return cls->getName();
  return {};
}

bool FbmSubOpExchanger::isContainerSubOp(const QivObject* fbmSubOp) const
{
  DBC_REQUIRE(fbmSubOp != nullptr);
  return fbmSubOp && FbmObjectModel::isComposite(fbmSubOp->getClass());
}

bool FbmSubOpExchanger::isMachineControl(const QivObject* fbmSubOp) const
{
  DBC_REQUIRE(fbmSubOp != nullptr);
  const FbmObjectModel* model   = getCamEngine()->getObjectModel();
  const QivFbmClass*    control = model ? model->getFbmClass(fbmMachineControlTypeName) : nullptr;
  // With no model, or a model without the machine control class, the answer is false, and the
  // object is then handled as a container or a plain motion.
  return fbmSubOp && control && fbmSubOp->getClass()->isCompatible(control);
}

QivFbmOperationAddOn* FbmSubOpExchanger::_createCompositeEnd(const QivObject* fbmComposite) const
{
  DBC_REQUIRE(fbmComposite != nullptr);
  if (!fbmComposite)
    return nullptr;
  const FbmObjectModel* model               = getCamEngine()->getObjectModel();
  const QivClass*       fbmCompositeEndType = model->getFbmClass(endClassName(fbmComposite));
  DBC_ASSERT(fbmCompositeEndType != nullptr);
  // A model without the end class costs the composite its marker only: both importers accept null
  // and keep the children already attached.
  if (!fbmCompositeEndType)
    return nullptr;
  auto* end = asAddOn(createObject(fbmCompositeEndType));
  if (!end)
    return nullptr;
  const auto* composite = dynamic_cast<const QivFbmObject*>(fbmComposite);
  // A composite named "Approach" gets the marker "Approach_End"; one that carries no name gets
  // "_End".
  end->setName((composite ? composite->getName() : std::string()) + "_End");
  end->setParentMemberName(fbmOperationSubOpMemberName);
  return end;
}

// ---------------------------------------------------------------------------------------------
// Import

void FbmSubOpExchanger::importSubOps(const OPR* zqOperation, QivObject* fbmOperation) const
{
  DBC_REQUIRE(zqOperation != nullptr);
  DBC_REQUIRE(fbmOperation != nullptr);
  // Without the member or the host parameter, the engine object keeps the value it had. An
  // operation that has the parameter but no moves goes on and gets an empty list.
  if (!zqOperation || !fbmOperation ||
      !fbmOperation->getClass()->getMember(fbmOperationSubOpMemberName) ||
      !zqOperation->HasIndex(kParamSubops))
    return;
  const QivClassMember* member   = fbmOperation->getClass()->getMember(fbmOperationSubOpMemberName);
  const auto*           listType = dynamic_cast<const QivObjListClass*>(member->getType());
  const QivFbmClass*    subOpType = getCamEngine()->getObjectModel()->getSubOpType();
  // The list is made with the type the member declares; a list type of the sub-operation base
  // steps in when the declared type is no list class.
  auto*                 list = new QivObjListValue(listType ? static_cast<const QivClass*>(listType)
                                                            : QivObjListClass::getInstance(subOpType));
  // Items follow the host's order. A move that yields no object leaves no gap, so positions in the
  // two lists can differ.
  for (ManualMove* move : _getManualMoves(zqOperation, kParamSubops))
    if (QivObject* fbmSubOp = importSubOp(move))
      list->items().append(fbmSubOp);
  // The list becomes the member's value; a list the member refuses is released by the engine.
  setObjectMemberValue(fbmOperation, fbmOperationSubOpMemberName, list);
}

QivObject* FbmSubOpExchanger::importSubOp(const Subop* zqSubOp) const
{
  const std::string name = getFbmSubOpTypeName(zqSubOp);
  const QivClass*   type = name.empty() ? nullptr : getModel()->getClass(name);
  if (!type)
  {
    // With no class the move type is what the user can look for.
    const std::string shown =
        !name.empty() || !zqSubOp
            ? name
            : std::to_string(Cam::FbmExchanger::getZqEntitySubtype(zqSubOp->Tag()));
    getEngine()->logError(Vorn::Mfg::Core::E_UndefinedClassType, shown.c_str(), "SubOp Type");
    return nullptr;
  }
  QivObject* fbmSubOp = createObject(type);
  DBC_ASSERT(fbmSubOp != nullptr);
  // Filling cannot fail the import: a move without move data still returns its object, with its
  // name but no imported values.
  if (fbmSubOp)
    importSubOp(zqSubOp, fbmSubOp);
  return fbmSubOp;
}

void FbmSubOpExchanger::importSubOp(const Subop* zqSubOp, QivObject* fbmSubOp) const
{
  DBC_REQUIRE(zqSubOp != nullptr);
  DBC_REQUIRE(fbmSubOp != nullptr);
  const auto* zqMove = dynamic_cast<const ManualMove*>(zqSubOp);
  DBC_REQUIRE(zqMove != nullptr);
  if (!zqMove || !fbmSubOp)
    return;
  const ManualMoveData* zqMoveData = zqMove->GetManualMoveData();
  DBC_ASSERT(zqMoveData != nullptr);
  if (zqMoveData)
    importParam(zqMoveData, fbmSubOp);
  // The name must be in place before the branches below, because the end marker they create is
  // named after it.
  if (auto* named = dynamic_cast<QivFbmObject*>(fbmSubOp))
    named->setName(zqMove->GetName().str());
  // The order of the two tests matters. The class of a machine control is expected to be composite
  // as well, so asking isContainerSubOp first would import its events as if they were child moves.
  if (isMachineControl(fbmSubOp))
    importMachineControl(zqMove, fbmSubOp);
  else if (isContainerSubOp(fbmSubOp))
    importContainerSubOp(zqMove, fbmSubOp);
}

void FbmSubOpExchanger::importContainerSubOp(const ManualMove* zqMove, QivObject* fbmMove) const
{
  DBC_REQUIRE(zqMove != nullptr);
  DBC_REQUIRE(zqMove && zqMove->IsContainer(), "zqMove->IsContainer()");
  DBC_REQUIRE(fbmMove != nullptr);
  DBC_REQUIRE(fbmMove && isContainerSubOp(fbmMove), "isContainerSubOp(fbmMove)");
  if (!zqMove || !fbmMove)
    return;
  for (Subop* zqSubOp : _getSubOps(zqMove))
  {
    const auto* child = dynamic_cast<const ManualMove*>(zqSubOp);
    DBC_ASSERT(child != nullptr, "zqMove != nullptr");
    if (!child)
      continue;
    // A nested container is imported with everything below it before the next sibling starts. A
    // child of unknown type gives null, which the following steps let pass.
    QivObject* fbmChild = importSubOp(child);
    adopt(fbmChild, fbmMove);
    // A child that is no add-on has no parent to keep it.
    if (fbmChild && !asAddOn(fbmChild) && fbmChild->getLinkCount() == 0)
      fbmChild->purge();
  }
  importCustomParams(zqMove, fbmMove);
  // Add-ons are kept in the order they are attached, so this has to stay after the child moves and
  // the custom parameters for the marker to come last.
  if (QivFbmOperationAddOn* end = _createCompositeEnd(fbmMove))
    end->setParentAddOn(asAddOn(fbmMove));
}

void FbmSubOpExchanger::importMachineControl(const ManualMove* zqMove, QivObject* fbmMove) const
{
  DBC_REQUIRE(zqMove != nullptr);
  DBC_REQUIRE(fbmMove != nullptr);
  DBC_REQUIRE(fbmMove && isMachineControl(fbmMove), "isMachineControl(fbmMove)");
  const ManualMoveData* zqMoveData = zqMove ? zqMove->GetManualMoveData() : nullptr;
  DBC_REQUIRE(zqMoveData != nullptr);
  if (!zqMove || !fbmMove || !zqMoveData)
    return;
  // Starting from the null tag keeps the lookup below from using an undefined value when the move
  // data yields no event holder.
  tag_t zqUdes = NULL_TAG;
  zqMoveData->ask_eid_value(kParamMoveEvents, &zqUdes);
  // A machine control without an event holder outputs no events; it still ends.
  if (const auto* holder = dynamic_cast<const PATH_entity*>(OM_ask_object_of_tag(zqUdes)))
  {
    QivObjList<QivObject*> fbmUdes;
    _udeXchr.importUdes(holder, false, fbmUdes);
    // One count runs across all event classes: a Dwell event followed by a Coolant event gives
    // Dwell_1 and Coolant_2. Events that cannot carry a name do not use up a number.
    int count = 0;
    for (QivObject* fbmUde : fbmUdes)
    {
      // The machine control's link keeps the event once the list is gone.
      if (auto* named = dynamic_cast<QivFbmObject*>(fbmUde))
        named->setName(
            UString::Format("%s_%d", fbmUde->getClass()->getSimpleName().c_str(), ++count).str());
      adopt(fbmUde, fbmMove);
    }
  }
  if (QivFbmOperationAddOn* end = _createCompositeEnd(fbmMove))
    end->setParentAddOn(asAddOn(fbmMove));
}

void FbmSubOpExchanger::importCustomParams(const ManualMove* zqMove, QivObject* fbmParent) const
{
  DBC_REQUIRE(zqMove != nullptr);
  DBC_REQUIRE(fbmParent != nullptr);
  const ManualMoveData* zqMoveData = zqMove ? zqMove->GetManualMoveData() : nullptr;
  DBC_REQUIRE(zqMoveData != nullptr);
  if (!zqMoveData || !fbmParent)
    return;
  // The list is local, so each parameter needs its parent before the method returns.
  QivObjList<QivObject*> fbmParams;
  _customParamXchr.importCustomParams(zqMoveData, fbmParams);
  for (QivObject* fbmParam : fbmParams)
  {
    adopt(fbmParam, fbmParent);
  }
}

// ---------------------------------------------------------------------------------------------
// Export

void FbmSubOpExchanger::exportSubOps(const QivObject* fbmOperation, OPR* zqOperation) const
{
  DBC_REQUIRE(fbmOperation != nullptr);
  DBC_REQUIRE(zqOperation != nullptr);
  if (!fbmOperation || !zqOperation ||
      !fbmOperation->getClass()->getMember(fbmOperationSubOpMemberName))
    return;
  const auto* list = dynamic_cast<const QivObjListValue*>(
      getObjectMemberValue(fbmOperation, fbmOperationSubOpMemberName));
  if (!list || !zqOperation->HasIndex(kParamSubops))
    return;
  // The old moves are taken off here, so each reason to leave the operation alone has to be
  // checked above this call.
  _removeSubop(zqOperation);
  for (QivObject* fbmSubOp : list->items())
    if (Subop* zqSubOp = exportSubOp(fbmSubOp))
    {
      // The move joins the list before it is filled, so one whose filling stops early is still
      // part of the operation. exportContainerSubOp uses the same order.
      _appendSubop(zqOperation, zqSubOp);
      exportSubOp(fbmSubOp, zqSubOp);
    }
}

Subop* FbmSubOpExchanger::exportSubOp(const QivObject* fbmSubOp) const
{
  DBC_REQUIRE(fbmSubOp != nullptr);
  if (!fbmSubOp)
    return nullptr;
  // The class stands for a move type (6100); the kind of move follows from what the class is.
  const int zqMoveType = fbmSubOp->getClass()->getZqSubtype();
  // Zero means the class stands for no move type. The object is then left out with no log entry,
  // whereas import logs a move it cannot place.
  DBC_ASSERT(zqMoveType != 0);
  if (zqMoveType == 0)
    return nullptr;
  // The kind is fixed at creation and decides what can follow: exportContainerSubOp gives up on a
  // move that does not report itself as a container, so a wrong kind would lose its children. The
  // machine control test comes first for the same reason as on import.
  const int   kind    = isMachineControl(fbmSubOp)   ? kManualMoveControl
                        : isContainerSubOp(fbmSubOp) ? kManualMoveContainer
                                                     : kManualMoveMotion;
  ManualMove* zqSubOp = ManualMoveFactory::Create(NULL_TAG, kind);
  DBC_ASSERT(zqSubOp != nullptr);
  // A move without move data is still returned; the filling overload then stops at the missing
  // data.
  if (zqSubOp && zqSubOp->GetManualMoveData())
    zqSubOp->GetManualMoveData()->set_int_value(kParamManualMoveType, zqMoveType);
  return zqSubOp;
}

void FbmSubOpExchanger::exportSubOp(const QivObject* fbmSubOp, Subop* zqSubOp) const
{
  DBC_REQUIRE(fbmSubOp != nullptr);
  DBC_REQUIRE(zqSubOp != nullptr);
  auto* zqMove = dynamic_cast<ManualMove*>(zqSubOp);
  DBC_REQUIRE(zqMove != nullptr);
  ManualMoveData* zqMoveData = zqMove ? zqMove->GetManualMoveData() : nullptr;
  DBC_REQUIRE(zqMoveData != nullptr);
  // Export is stricter than import here: without move data nothing is written, not even the name.
  if (!fbmSubOp || !zqMove || !zqMoveData)
    return;
  if (const auto* named = dynamic_cast<const QivFbmObject*>(fbmSubOp))
    zqMove->SetName(UString::FromUtf8(named->getName()));
  // The engine object is only read; the parameter exchanger takes it as it comes.
  exportParam(const_cast<QivObject*>(fbmSubOp), zqMoveData);
  if (isMachineControl(fbmSubOp))
    exportMachineControl(fbmSubOp, zqMove);
  else if (isContainerSubOp(fbmSubOp))
    exportContainerSubOp(fbmSubOp, zqMove);
}

namespace
{
// The children of a composite that stand for moves or events: not its end marker.
QivObjList<QivObject*> contentOf(const QivObject* fbmComposite)
{
  QivObjList<QivObject*> content;
  // The marker is recognised by its class, not by its position or object name, so a moved or
  // renamed marker is still left out. A composite that is no add-on gives an empty list.
  const std::string      end = endClassName(fbmComposite);
  if (const QivFbmOperationAddOn* composite = asAddOn(fbmComposite))
    for (QivFbmOperationAddOn* child : composite->getAddOns())
      if (child->getClass()->getSimpleName() != end)
        content.append(child);
  return content;
}
} // namespace

void FbmSubOpExchanger::exportContainerSubOp(const QivObject* fbmMove, ManualMove* zqMove) const
{
  DBC_REQUIRE(fbmMove != nullptr);
  DBC_REQUIRE(fbmMove && isContainerSubOp(fbmMove), "isContainerSubOp(fbmMove)");
  DBC_REQUIRE(zqMove != nullptr);
  DBC_REQUIRE(zqMove && zqMove->IsContainer(), "zqMove->IsContainer()");
  if (!fbmMove || !zqMove || !zqMove->IsContainer())
    return;
  exportCustomParams(fbmMove, zqMove);
  for (QivObject* child : contentOf(fbmMove))
  {
    // exportCustomParams has already put these into the move data. Going on would ask exportSubOp
    // for a move type on an object that is no move.
    if (_customParamXchr.isCustomParam(child))
      continue;
    if (Subop* zqChild = exportSubOp(child))
    {
      // The cast selects the overload for a container's own list; the PARAM overload serves
      // operations. Attaching before the recursive call builds the host tree from the top down.
      _appendSubop(static_cast<Subop*>(zqMove), zqChild);
      exportSubOp(child, zqChild);
    }
  }
}

void FbmSubOpExchanger::exportMachineControl(const QivObject* fbmMove, ManualMove* zqMove) const
{
  DBC_REQUIRE(fbmMove != nullptr);
  DBC_REQUIRE(fbmMove && isMachineControl(fbmMove), "isMachineControl(fbmMove)");
  DBC_REQUIRE(fbmMove && FbmObjectModel::isComposite(fbmMove->getClass()),
              "((QivFbmOperationAddOnType*)fbmMove->getClass())->isComposite()");
  DBC_REQUIRE(zqMove != nullptr);
  ManualMoveData* zqMoveData = zqMove ? zqMove->GetManualMoveData() : nullptr;
  DBC_REQUIRE(zqMoveData != nullptr);
  if (!fbmMove || !zqMoveData)
    return;
  PATH_entity* zqUde = PATH_ud_entityFactory::object(NULL_TAG, 3, false);
  DBC_ASSERT(zqUde != nullptr);
  if (!zqUde)
    return;
  // The holder is entered before any event is exported, so a machine control without events still
  // names a holder. Import then finds it and simply gets no events from it.
  zqMoveData->set_eid_value(kParamMoveEvents, zqUde->Tag());
  _udeXchr.exportUdes(contentOf(fbmMove), false, zqUde);
}

void FbmSubOpExchanger::exportCustomParams(const QivObject* fbmParent, ManualMove* zqMove) const
{
  DBC_REQUIRE(fbmParent != nullptr);
  DBC_REQUIRE(zqMove != nullptr);
  ManualMoveData* zqMoveData = zqMove ? zqMove->GetManualMoveData() : nullptr;
  DBC_REQUIRE(zqMoveData != nullptr);
  const QivFbmOperationAddOn* parent = asAddOn(fbmParent);
  if (!parent || !zqMoveData)
    return;
  QivObjList<QivObject*> fbmParams;
  // Only add-ons of the custom parameter type are asked for, so child moves and the end marker do
  // not show up here. The loop also turns them into the list type the exchanger takes.
  for (QivFbmOperationAddOn* fbmAddOn : parent->getAddOns(_customParamXchr.getFbmCustomParamType()))
  {
    DBC_ASSERT(_customParamXchr.isCustomParam(fbmAddOn));
    fbmParams.append(fbmAddOn);
  }
  // With no parameters the exchanger is not called and the move data stays as it is.
  if (!fbmParams.empty())
    _customParamXchr.exportCustomParams(fbmParams, zqMoveData);
}
} // namespace Vorn::Cam
