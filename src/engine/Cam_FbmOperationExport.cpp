// The object exchanger's export of engine operations and groups into the CAM setup: operations
// made from their class's template or brought in line with the engine (parameters, parents,
// features, tool, tool query, add-ons), groups of the four views and feature geometry groups
// with the features and operations they hold.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/DBC.h"

#include "cam/Cutter.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/ToolQuery.h"
#include "fbm/QivFbm.h"
#include "fbm/QivValues.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_FeatureProcessGeometryFactory.h"
#include "foundation/Cam_IFeature.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"

#include <algorithm>

namespace Vorn::Cam
{
namespace
{
// The operation's tool query object.
constexpr int kToolQuery = 5600;

// Engine objects keep their host tag as a long, with 0 for none. A tag of an object of another
// kind gives null as well, so callers need only one test.
template <class T> T* objectOfTag(long tag)
{
  return tag != 0 ? dynamic_cast<T*>(TAG_ask_pointer_of_tag(static_cast<tag_t>(tag))) : nullptr;
}

// Compares by host tag and not by pointer, because one side holds engine objects and the other
// host objects. An engine object without its host tag is therefore not found.
template <class List> bool carries(const List& list, tag_t tag)
{
  const auto match = QivFbmObject::byExtTag(static_cast<long>(tag));
  for (const auto* object : list)
    if (match(object))
      return true;
  return false;
}

bool contains(const std::vector<tag_t>& tags, tag_t tag)
{
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}
} // namespace

// ---- operations ----

OPR* FbmObjectExchanger::exportOperation(const QivFbmOperation* fbmOperation) const
{
  DBC_REQUIRE(fbmOperation != nullptr);
  if (!fbmOperation)
    return nullptr;
  if (TAG(fbmOperation) != NULL_TAG)
    return copyOperation(fbmOperation);
  // The parameter exchanger names the new object after the engine operation and keeps both
  // names in step, which needs a writable engine object.
  auto* writable  = const_cast<QivFbmOperation*>(fbmOperation);
  auto* operation = dynamic_cast<OPR*>(_paramExchanger.exportParam(writable, OPR::ThisClassId));
  // A failed creation returns before the tag is set, so the engine operation is not tied to any
  // host object.
  DBC_ASSERT(operation != nullptr, "zqOperation != nullptr");
  if (!operation)
    return nullptr;
  // The engine operation stands for its new host operation from now on: a setup export that
  // follows must not take the new operation for one the engine no longer holds.
  writable->setExtTag(static_cast<long>(operation->Tag()));
  // The new operation takes the same path as an existing one from here, so its parameters are
  // written once more as the first step.
  exportOperation(fbmOperation, operation);
  return operation;
}

// Brings an existing host operation in line with the engine. The parameters go first and the
// add-ons last, so the add-ons meet an operation that already has its parents, features and tool.
void FbmObjectExchanger::exportOperation(const QivFbmOperation* fbmOperation, OPR* operation) const
{
  DBC_REQUIRE((fbmOperation != nullptr) && (operation != nullptr));
  if (!fbmOperation || !operation)
    return;
  _paramExchanger.exportParam(const_cast<QivFbmOperation*>(fbmOperation), operation);
  exportOperationParents(fbmOperation, operation);
  exportOperationFeatures(fbmOperation, operation);
  exportOperationTool(fbmOperation, operation);
  exportOperationToolQuery(fbmOperation, operation);
  exportOperationPosition(fbmOperation, operation);
  // Setting 2 switches the add-ons off; the 0 passed on selects all of them.
  if (!getSettings().getBool(2))
    exportOperationAddOns(fbmOperation, operation, 0);
}

OPR* FbmObjectExchanger::copyOperation(const QivFbmOperation* fbmOperation) const
{
  DBC_REQUIRE((fbmOperation != nullptr) && (TAG(fbmOperation) != NULL_TAG));
  return nullptr;
}

// Tags are appended to what the vector holds. Operations that give no host object are left out, so
// positions in the vector need not match those in the list.
void FbmObjectExchanger::exportOperations(const QivObjList<QivFbmOperation*>& fbmOperations,
                                          std::vector<tag_t>&                 operations) const
{
  for (const QivFbmOperation* fbmOperation : fbmOperations)
    if (OPR* operation = exportOperation(fbmOperation))
      operations.push_back(operation->Tag());
}

// Files the operation in the method, program and geometry views. A group named in the operation's
// member comes first, then the engine parent, then a default for an operation that has no parent
// yet. The machine view is left to exportOperationTool.
void FbmObjectExchanger::exportOperationParents(const QivFbmOperation* fbmOperation,
                                                OPR*                   operation) const
{
  DBC_REQUIRE((fbmOperation != nullptr) && (operation != nullptr));
  SETUP* setup = getCurrentZqSetup();
  DBC_REQUIRE(setup != nullptr, "getCurrentZqSetup() != nullptr");
  if (!fbmOperation || !operation || !setup)
    return;
  // One row per view. The slot, the root, the group class and the view flag of a row must all mean
  // the same view, since the current parent is read by slot and changed by flag.
  struct Pass
  {
    int                            slot;
    const QivFbmGroup*             engineParent;
    const char*                    nameMember;
    int                            groupClass;
    SETUP_view_t                   root;
    FbmParamExchanger::ParentViews view;
  };
  const Pass passes[] = {{0, fbmOperation->getMethodGroup(), QivFbmOperation::M_MethodGroupName,
                          NCMTHD::ThisClassId, SETUP_method_view, FbmParamExchanger::PV_Method},
                         {1, fbmOperation->getProgramGroup(), QivFbmOperation::M_ProgramGroupName,
                          NCTASK::ThisClassId, SETUP_program_view, FbmParamExchanger::PV_Program},
                         {2, fbmOperation->getGeometryGroup(), QivFbmOperation::M_GeometryGroupName,
                          NCGEOM::ThisClassId, SETUP_geometry_view,
                          FbmParamExchanger::PV_Geometry}};
  for (const Pass& pass : passes)
  {
    PARAM* current   = operation->ask_nth_parent(pass.slot);
    // An engine parent that has no host group yet counts as no parent.
    auto*  newParent = pass.engineParent ? objectOfTag<NCGRP>(TAG(pass.engineParent)) : nullptr;
    const auto* name =
        fbmOperation->getClass()->getMember(pass.nameMember)
            ? dynamic_cast<const QivString*>(getObjectMemberValue(fbmOperation, pass.nameMember))
            : nullptr;
    // The name overrides the engine parent only when a group of that name is found in the view.
    // Otherwise the parent found above stays.
    if (name)
    {
      const std::string wanted = name->getValue().utf8();
      for (const tag_t tag :
           getZqGroupMembers(setup->ask_root(pass.root), pass.groupClass, nullptr, true))
        if (auto* group = dynamic_cast<NCGRP*>(TAG_ask_pointer_of_tag(tag));
            group && group->GetName().str() == wanted)
        {
          // The first group of that name wins when several share it.
          newParent = group;
          break;
        }
    }
    // A new operation the engine files nowhere in a view still belongs in it: in the program
    // view under the setup's first program group (the one its feature groups order their
    // operations by), else under the view's root. Left out, it would be in no program and never
    // output.
    if (!newParent && !current)
    {
      // Slot 1 is the program view; the other views go straight to their root.
      const QivFbmProgramGroup* first =
          pass.slot == 1 && _currentSetup ? _currentSetup->getProgramGroups().getFirst() : nullptr;
      newParent = first ? objectOfTag<NCGRP>(TAG(first)) : nullptr;
      if (!newParent)
        newParent = setup->ask_root(pass.root);
    }
    // Nothing is moved when the parent is the same or none was found. An operation that already
    // has a parent, and for which the engine names none, stays where it is.
    if (newParent && newParent != current)
      _paramExchanger.reparentParam(setup, operation, pass.view, current, newParent);
  }
}

// Makes the operation's features equal to the engine's input features by removing and adding only
// the differences. With A and B on the host and B and C in the engine, A is removed, C is added
// and B is not touched.
void FbmObjectExchanger::exportOperationFeatures(const QivFbmOperation* fbmOperation,
                                                 OPR*                   operation) const
{
  DBC_REQUIRE((fbmOperation != nullptr) && (operation != nullptr));
  if (!fbmOperation || !operation)
    return;
  const QivObjList<QivFbmFeature*>& input            = fbmOperation->getInputFeatures();
  // Taken once before any change, so both loops compare against the state at the start.
  const std::vector<tag_t>          existing         = operation->GetMachiningFeatures();
  // A feature operation has its own calls for adding and removing, which are used in place of the
  // general ones.
  auto*                             featureOperation = dynamic_cast<FeatureOperation*>(operation);
  for (const tag_t tag : existing)
    if (!carries(input, tag))
    {
      if (featureOperation)
        featureOperation->RemoveFeature(tag);
      else
        operation->RemoveMachiningFeature(tag);
    }
  for (const QivFbmFeature* fbmFeature : input)
  {
    const tag_t tag = TAG(fbmFeature);
    // Skips features without a host object, those the operation already has and tags that do not
    // lead to a feature.
    if (tag == NULL_TAG || contains(existing, tag) ||
        !dynamic_cast<IFeature*>(TAG_ask_pointer_of_tag(tag)))
      continue;
    if (featureOperation)
      featureOperation->AddFeature(tag);
    else
      operation->AddMachiningFeature(tag);
  }
}

// The engine operation is required to have a tool. Without one the host operation keeps the cutter
// it has.
void FbmObjectExchanger::exportOperationTool(const QivFbmOperation* fbmOperation,
                                             OPR*                   operation) const
{
  DBC_REQUIRE((fbmOperation != nullptr) && (operation != nullptr));
  if (!fbmOperation || !operation)
    return;
  DBC_REQUIRE(fbmOperation->getTool() != nullptr);
  if (!fbmOperation->getTool())
    return;
  CUTTER* current = operation->ask_cutter();
  // The tool is exported before the comparison, because only its host cutter can be compared with
  // the current one.
  CUTTER* tool    = exportTool(fbmOperation->getTool());
  if (!tool || tool == current)
    return;
  // Setting the tool files the operation under it in the machine view.
  UString reason;
  // A refusal is logged with its reason and does not stop the rest of the operation's export.
  if (!operation->set_cutter(tool, &reason))
    getEngine()->logError("The operation %s does not take the tool %s: %s",
                          operation->GetUserObjectName().utf8(), tool->GetUserObjectName().utf8(),
                          reason.utf8());
}

// Replaces the operation's query object when its text differs. Operations that have no such
// parameter are left out by the index test.
void FbmObjectExchanger::exportOperationToolQuery(const QivFbmOperation* fbmOperation,
                                                  OPR*                   operation) const
{
  DBC_REQUIRE((fbmOperation != nullptr) && (operation != nullptr));
  if (!fbmOperation || !operation || !operation->HasIndex(kToolQuery))
    return;
  tag_t      queryTag = NULL_TAG;
  QRY_query* current  = nullptr;
  if (operation->ask_eid_value(kToolQuery, &queryTag))
    current = dynamic_cast<QRY_query*>(TAG_ask_pointer_of_tag(queryTag));
  const std::string text = fbmOperation->getToolQuery().utf8();
  // A missing query compares as empty text, so an operation without a query gets none as long as
  // the engine has no text either.
  if ((current ? current->AskText().str() : std::string()) == text)
    return;
  if (current)
  {
    // The reference is cleared before the object is deleted, so the operation never holds the tag
    // of a deleted query.
    operation->set_eid_value(kToolQuery, NULL_TAG);
    OM_delete_object(current);
  }
  QRY_query* query = QRYFactory::query(UString(text), operation);
  DBC_ASSERT(query != nullptr, "zqNewToolQuery != nullptr");
  // The new query takes effect only once its tag is stored in the operation. If none could be
  // created, the parameter keeps the null tag it has by now.
  if (query)
    operation->set_eid_value(kToolQuery, query->Tag());
}

void FbmObjectExchanger::exportOperationPosition(const QivFbmOperation* fbmOperation,
                                                 OPR*                   operation) const
{
  DBC_REQUIRE((fbmOperation != nullptr) && (operation != nullptr));
}

// ---- groups ----

void FbmObjectExchanger::exportGroup(const QivFbmGroup* fbmGroup, PARAM* group) const
{
  DBC_REQUIRE((fbmGroup != nullptr) && (group != nullptr));
  if (!fbmGroup || !group)
    return;
  _paramExchanger.exportParam(const_cast<QivFbmGroup*>(fbmGroup), group);
  PARAM* current   = group->ask_parent();
  auto*  newParent = objectOfTag<NCGRP>(TAG(fbmGroup->getParent("")));
  // A parent without a host group, or the one the group already has, changes nothing.
  if (newParent && newParent != current)
  {
    UString reason;
    // When the parent refuses the group, the reason is logged and the parameters written before
    // remain.
    if (!newParent->insert(nullptr, group, &reason))
      getEngine()->logError("The group %s does not take %s: %s", newParent->GetName().utf8(),
                            group->GetName().utf8(), reason.utf8());
  }
}

// Program, method and tool groups need nothing beyond the common group export; the separate
// methods keep the engine types apart for the callers.
void FbmObjectExchanger::exportProgramGroup(const QivFbmProgramGroup* fbmGroup, PARAM* group) const
{
  exportGroup(fbmGroup, group);
}

void FbmObjectExchanger::exportMethodGroup(const QivFbmMethodGroup* fbmGroup, PARAM* group) const
{
  exportGroup(fbmGroup, group);
}

void FbmObjectExchanger::exportToolGroup(const QivFbmToolGroup* fbmGroup, PARAM* group) const
{
  exportGroup(fbmGroup, group);
}

PARAM* FbmObjectExchanger::exportGeometryGroup(const QivFbmGeometryGroup* fbmGeometryGroup) const
{
  DBC_REQUIRE(fbmGeometryGroup != nullptr);
  if (const auto* featureGroup = dynamic_cast<const QivFbmFeatureGroup*>(fbmGeometryGroup))
    return exportFeatureGroup(featureGroup);
  // Only feature groups are made from the engine.
  DBC_ASSERT(false, "false");
  return nullptr;
}

void FbmObjectExchanger::exportGeometryGroup(const QivFbmGeometryGroup* fbmGeometryGroup,
                                             PARAM*                     group) const
{
  exportGroup(fbmGeometryGroup, group);
  exportGeometryGroupToolAxis(fbmGeometryGroup, group);
}

void FbmObjectExchanger::exportGeometryGroupToolAxis(const QivFbmGeometryGroup* fbmGeometryGroup,
                                                     PARAM*                     group) const
{
  DBC_REQUIRE((fbmGeometryGroup != nullptr) && (group != nullptr));
}

// Finds the host group through the engine group's tag or makes a new one in the work part, and
// then fills it. Either way the result is the group that now stands for the engine group, or null.
FeatureGeometry*
FbmObjectExchanger::exportFeatureGroup(const QivFbmFeatureGroup* fbmFeatureGroup) const
{
  DBC_REQUIRE(fbmFeatureGroup != nullptr);
  if (!fbmFeatureGroup)
    return nullptr;
  FeatureGeometry* group = nullptr;
  // A tag that leads to an object of another kind gives null. No new group is made in its place,
  // so the existing tag is never overwritten.
  if (TAG(fbmFeatureGroup) != NULL_TAG)
  {
    auto* object = TAG_ask_pointer_of_tag(TAG(fbmFeatureGroup));
    // The registered maker answers for its own groups, which are feature geometry groups.
    if (FeatureProcessGeometryFactory::IsFeatureProcessGeometry(object))
      group = static_cast<FeatureGeometry*>(object);
  }
  else
  {
    group = FeatureProcessGeometryFactory::object(CONTEXT_ask_work_part());
    // The tag is kept at once, so a later export finds this group instead of making a second one.
    if (group)
      const_cast<QivFbmFeatureGroup*>(fbmFeatureGroup)->setExtTag(static_cast<long>(group->Tag()));
  }
  DBC_ASSERT(group != nullptr, "zqFeatureGroup != nullptr");
  if (!group)
    return nullptr;
  exportFeatureGroup(fbmFeatureGroup, group);
  return group;
}

// Brings the group's own data, then its features and then its operations in line with the engine.
// The features come before the operations so that the group holds them when operations are
// inserted.
void FbmObjectExchanger::exportFeatureGroup(const QivFbmFeatureGroup* fbmFeatureGroup,
                                            FeatureGeometry*          group) const
{
  DBC_REQUIRE((fbmFeatureGroup != nullptr) && (group != nullptr));
  if (!fbmFeatureGroup || !group)
    return;
  exportGeometryGroup(fbmFeatureGroup, group);

  // A copy of the features before any change, so inserting and removing does not disturb the loops
  // that run over it.
  std::vector<IFeature*> existing;
  group->GetFeatures(existing);
  QivObjList<QivFbmFeature*> fbmFeatures;
  fbmFeatureGroup->getFeatures(fbmFeatures, false);
  for (const QivFbmFeature* fbmFeature : fbmFeatures)
  {
    auto* feature = dynamic_cast<IFeature*>(TAG_ask_pointer_of_tag(TAG(fbmFeature)));
    // The features must have been exported already; one without a host object is skipped here and
    // not created.
    DBC_ASSERT(feature != nullptr, "zqFeature != nullptr");
    if (feature && std::find(existing.begin(), existing.end(), feature) == existing.end())
      group->InsertFeature(feature);
  }
  // Only features that were in the group at the start can be removed. With A and B there and B and
  // C in the engine, C has been inserted above and A goes now.
  for (IFeature* feature : existing)
    if (feature && !carries(fbmFeatures, feature->GetTag()))
      group->RemoveFeature(feature);

  // Read before the export below, so operations made in this run are not among those checked for
  // deletion at the end.
  std::vector<tag_t> operations;
  group->GetOperations(operations);
  QivObjList<QivFbmOperation*> fbmOperations;
  fbmFeatureGroup->getOperations(fbmOperations, false);
  for (const QivFbmOperation* fbmOperation : fbmOperations)
  {
    // The operation is exported first and filed second, since only an existing host operation can
    // be inserted. A null result is passed over.
    OPR* operation = exportOperation(fbmOperation);
    // An operation that was in the group at the start is not inserted again, which also spares it
    // the loss of its in-process features.
    if (operation && !contains(operations, operation->Tag()))
    {
      UString reason;
      if (!group->insert(nullptr, operation, &reason))
        getEngine()->logError("The group %s does not take %s: %s", group->GetName().utf8(),
                              operation->GetName().utf8(), reason.utf8());
      else
        // Taking an operation in clears its in-process features; it machines its input features
        // all the same, so they are given back.
        exportOperationFeatures(fbmOperation, operation);
    }
  }
  // Operations the group held at the start and the engine no longer lists are marked for deletion
  // as a whole, unlike features, which are only taken out of the group. The match is by host tag,
  // so an engine operation must carry its tag for its host operation to be kept.
  for (const tag_t tag : operations)
    if (!carries(fbmOperations, tag))
      UPDATE_log_entity_to_delete(tag);
}
} // namespace Vorn::Cam
