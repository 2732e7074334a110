// The object exchanger's export of engine tools and engine setups: the host tool of an engine
// tool (found by name, retrieved from the tool library and mounted, or made), and an engine setup
// written part by part into the CAM setup, with what the engine no longer holds logged for
// deletion.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/DBC.h"

#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/ToolRetrieval.h"
#include "fbm/QivFbm.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <exception>
#include <set>

namespace Vorn::Cam
{
namespace
{
// The machine's integer parameter that says it needs no postprocessor for mounting.
constexpr int kMachineWithoutPost = 2028;
// Library tools without reference become tools of this category's classes.
constexpr const char* kHoleMakingCategory = "hole_making";

template <class T> T* objectOfTag(tag_t tag)
{
  return tag != NULL_TAG ? dynamic_cast<T*>(TAG_ask_pointer_of_tag(tag)) : nullptr;
}

template <class List> bool carries(const List& list, tag_t tag)
{
  const auto match = QivFbmObject::byExtTag(static_cast<long>(tag));
  for (const auto* object : list)
    if (match(object))
      return true;
  return false;
}

NCMCT_post_t* postFor(NCGRP* machine)
{
  auto* mct = dynamic_cast<NCMCT*>(machine);
  if (!mct || machine->ask_int_value(kMachineWithoutPost) != 0)
    return nullptr;
  return NCMCT_create_post_from_machine(mct);
}

// The exchanger's current setup for the length of a setup export, none afterwards (also when an
// error leaves the export early).
class CurrentSetupScope
{
public:
  CurrentSetupScope(QivFbmSetup*& slot, QivFbmSetup* setup) : m_slot(slot) { m_slot = setup; }
  ~CurrentSetupScope() { m_slot = nullptr; }
  CurrentSetupScope(const CurrentSetupScope&)            = delete;
  CurrentSetupScope& operator=(const CurrentSetupScope&) = delete;

private:
  QivFbmSetup*& m_slot;
};
} // namespace

// ---- tools ----

CUTTER* FbmObjectExchanger::exportTool(const QivFbmTool* fbmTool) const
{
  DBC_REQUIRE(fbmTool != nullptr);
  if (!fbmTool)
    return nullptr;
  if (fbmTool->isLibTool())
    return exportLibTool(fbmTool);
  // A machine tool that stands for a tool of the machine is that tool: every operation of it
  // would otherwise mount a copy of its own.
  if (CUTTER* tool = objectOfTag<CUTTER>(TAG(fbmTool)))
  {
    exportMacTool(fbmTool, tool);
    return tool;
  }
  return exportMacTool(fbmTool);
}

CUTTER* FbmObjectExchanger::exportLibTool(const QivFbmTool* fbmTool) const
{
  DBC_REQUIRE(fbmTool != nullptr);
  if (!fbmTool)
    return nullptr;
  DBC_REQUIRE(fbmTool->isLibTool());
  CUTTER*           tool   = nullptr;
  const std::string libref = fbmTool->getLibref();
  if (libref.empty())
  {
    const FbmObjectModel* model = getCamEngine()->getObjectModel();
    const auto*           type  = dynamic_cast<const QivFbmToolType*>(
        model ? model->getClass(std::string(kHoleMakingCategory) + "." +
                                           fbmTool->getClass()->getSimpleName())
                         : nullptr);
    DBC_ASSERT(type != nullptr, "fbmMacToolType != nullptr");
    if (!type)
      return nullptr;
    auto* macTool = dynamic_cast<QivFbmTool*>(createObject(type));
    if (!macTool)
      return nullptr;
    macTool->link();
    // The machine tool takes over the library tool's values where it has members of their names.
    for (const auto& [name, member] : type->getMembers(true))
      if (const QivObject* value = fbmTool->getMemberValue(name))
        macTool->setMemberValue(name, value->copy());
    tool = exportMacTool(macTool);
    macTool->purge();
  }
  // The engine tool itself is known once it was mounted for an earlier operation: every further
  // operation of it takes that tool rather than a copy of its own.
  else if (const QivFbmTool* known = selectMacTool(UString(fbmTool->getName()));
           known && (known != fbmTool || TAG(known) != NULL_TAG))
  {
    DBC_ASSERT(TAG(known) != NULL_TAG, "TAG(fbmMacTool) != NULL_TAG");
    tool = objectOfTag<CUTTER>(TAG(known));
  }
  else
  {
    tool = _mountLibTool(UString(libref), SETUP_ask_mct_root());
    if (tool)
    {
      auto* writable = const_cast<QivFbmTool*>(fbmTool);
      writable->setExtTag(static_cast<long>(tool->Tag()));
      if (_currentSetup)
        writable->setSetup(_currentSetup);
    }
  }
  DBC_ASSERT(tool != nullptr, "zqTool != nullptr");
  if (!tool)
    return nullptr;
  exportMacTool(fbmTool, tool);
  return tool;
}

CUTTER* FbmObjectExchanger::exportMacTool(const QivFbmTool* fbmTool) const
{
  DBC_REQUIRE(fbmTool != nullptr);
  if (!fbmTool)
    return nullptr;
  auto* tool = dynamic_cast<CUTTER*>(
      _paramExchanger.exportParam(const_cast<QivFbmTool*>(fbmTool), NCMCT::ThisClassId));
  DBC_ASSERT(tool != nullptr, "zqTool != nullptr");
  if (!tool)
    return nullptr;
  _mountMacTool(tool, SETUP_ask_mct_root());
  exportMacTool(fbmTool, tool);
  return tool;
}

void FbmObjectExchanger::exportMacTool(const QivFbmTool* fbmTool, CUTTER* tool) const
{
  DBC_REQUIRE((fbmTool != nullptr) && (tool != nullptr));
  if (!fbmTool || !tool)
    return;
  _paramExchanger.exportParam(const_cast<QivFbmTool*>(fbmTool), tool);
}

CUTTER* FbmObjectExchanger::_mountLibTool(const UString& libref, NCGRP* machine)
{
  DBC_REQUIRE(!libref.empty() && machine != nullptr);
  auto*              mct     = dynamic_cast<NCMCT*>(machine);
  const CAM_session* session = CAM_session_ask_current();
  if (libref.empty() || !mct || !session)
    return nullptr;
  NCMCT_post_t* post = postFor(machine);
  CUTTER*       tool = nullptr;
  try
  {
    tool =
        NCMCT_retrieve_tool_and_mount(libref, mct, session->AskToolLibrary(), post, 0, 0, 0, 0.0);
  }
  catch (...)
  {
    Vorn::Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    tool = nullptr;
  }
  if (post)
    NCMCT_free_post(post);
  return tool;
}

void FbmObjectExchanger::_mountMacTool(CUTTER* tool, NCGRP* machine)
{
  DBC_REQUIRE((tool != nullptr) && (machine != nullptr));
  if (!tool || !machine || machine->is_in_list(tool))
    return;
  NCMCT_post_t* post = postFor(machine);
  UString       reason;
  const bool    mounted = machine->insert(nullptr, tool, &reason);
  DBC_ASSERT(mounted, "the machine takes the tool");
  if (post)
    NCMCT_free_post(post);
}

// ---- setups ----

SETUP* FbmObjectExchanger::exportSetup(const QivFbmSetup* fbmSetup, int flags) const
{
  DBC_REQUIRE(fbmSetup != nullptr);
  (void)flags;
  return nullptr;
}

void FbmObjectExchanger::exportSetup(const QivFbmSetup* fbmSetup, SETUP* setup, int flags) const
{
  DBC_REQUIRE((fbmSetup != nullptr) && (setup != nullptr));
  if (!fbmSetup || !setup)
    return;
  auto*             writable = const_cast<QivFbmSetup*>(fbmSetup);
  CurrentSetupScope current(_currentSetup, writable);
  _paramExchanger.exportParam(writable, setup);
  const tag_t part = PART_ask_part_of_object(setup->Tag());
  DBC_ASSERT(part != NULL_TAG, "zqPart != NULL_TAG");
  if (part == NULL_TAG)
    return;
  const auto selected = [flags](int bit) { return flags == 0 || (flags & bit) != 0; };

  if (selected(32))
  {
    for (const QivFbmFeatureGroup* group : fbmSetup->getFeatureGroups())
      exportFeatureGroup(group);
    for (const tag_t tag : getZqGroupMembers(setup->ask_root(SETUP_geometry_view),
                                             NCGEOM::ThisClassId, nullptr, true))
      if (isCoveredByImport(fbmSetup, tag) && !carries(fbmSetup->getGeometryGroups(), tag))
        UPDATE_log_entity_to_delete(tag);
  }
  if (selected(2))
    for (const QivFbmTool* fbmTool : fbmSetup->getTools())
    {
      auto* tool = objectOfTag<CUTTER>(TAG(fbmTool));
      DBC_ASSERT(tool != nullptr, "zqTool != nullptr");
      if (tool)
        exportMacTool(fbmTool, tool);
    }
  if (selected(1))
  {
    for (const QivFbmOperation* fbmOperation : fbmSetup->getOperations())
    {
      if (TAG(fbmOperation) == NULL_TAG)
      {
        exportOperation(fbmOperation);
        continue;
      }
      auto* operation = objectOfTag<OPR>(TAG(fbmOperation));
      DBC_ASSERT(operation != nullptr, "zqOperation != nullptr");
      if (operation)
        exportOperation(fbmOperation, operation);
    }
    // Operations of the feature groups are the setup's too, also those the groups made now.
    QivObjList<QivFbmOperation*> held(fbmSetup->getOperations());
    for (const QivFbmFeatureGroup* group : fbmSetup->getFeatureGroups())
      group->getOperations(held, false);
    for (const tag_t tag :
         getZqGroupMembers(setup->ask_root(SETUP_program_view), OPR::ThisClassId, nullptr, true))
      if (isCoveredByImport(fbmSetup, tag) && !carries(held, tag))
        UPDATE_log_entity_to_delete(tag);
  }
  if (selected(4))
  {
    for (const QivFbmFeature* fbmFeature : fbmSetup->getFeatures())
    {
      if (TAG(fbmFeature) == NULL_TAG)
      {
        // The new record is the engine feature's host feature from now on, so the sweep below
        // keeps it.
        if (IFeature* record = exportFeature(fbmFeature))
          const_cast<QivFbmFeature*>(fbmFeature)->setExtTag(static_cast<long>(record->GetTag()));
        continue;
      }
      auto* feature = objectOfTag<IFeature>(TAG(fbmFeature));
      DBC_ASSERT(feature != nullptr, "zqFeature != nullptr");
      if (feature)
        exportFeature(fbmFeature, feature);
    }
    for (const tag_t tag : PART_cycle_objects(part, NCFEAT::ThisClassId))
      if (isCoveredByImport(fbmSetup, tag) && !carries(fbmSetup->getFeatures(), tag))
        UPDATE_log_entity_to_delete(tag);
  }
}
} // namespace Vorn::Cam
