/*
 * Makes host copies of the template features and operations that engine objects refer to by their
 * external tag, and places them in the current setup. A machining feature is instanced through a
 * copy context between two workpieces; an in-process feature comes from adding its machining
 * feature to the copied operation; an operation is pasted, with the groups it lacks, through the
 * setup's clipboard. Engine and host sides meet by name below the geometry root, so workpieces
 * must be there before what refers to them, and an operation and its machining feature before
 * their in-process feature. The clipboard, copy buffer and part context are shared host state that
 * an operation copy borrows.
 */
#include "engine/Cam_FbmVqxObjectExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/DBC.h"

#include "cam/Clipboard.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/SmartCopyUtils.h"
#include "fbm/QivFbm.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "foundation/obrix_error_codes.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/CopyContext.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/Ring.h"

#include <algorithm>
#include <cstdint>

namespace Vorn::Cam
{
namespace
{
// Host code of a smart-copy reference that could not be removed.
constexpr int kErrorRemoveReference = 1345078;
// The geometry view and the paste that puts objects as the last members of the target.
constexpr int kGeometryView  = 2;
constexpr int kPasteAsMember = 1;

// Gives null both for tag 0 and for an object of another class, so callers can use it as a type
// test as well as a lookup.
template <class T> T* hostObject(long tag)
{
  return tag != 0 ? dynamic_cast<T*>(TAG_ask_pointer_of_tag(static_cast<tag_t>(tag))) : nullptr;
}

// A null setup gives a null root, which objectOfName accepts, so the two can be chained without a
// check between them.
NCGRP* geometryRoot(const SETUP* setup)
{
  return setup ? setup->ask_root(SETUP_geometry_view) : nullptr;
}

// The object of that name below the root; null for an empty name or no root.
PARAM* objectOfName(const NCGRP* root, const std::string& name)
{
  return root && !name.empty() ? root->ask_object_of_name(name.c_str()) : nullptr;
}

// A group's parent: its only parent, else the geometry parent of an operation.
PARAM* upwards(const PARAM* node)
{
  // Index 2 is the geometry parent here as in the clone input methods. One step up therefore works
  // the same from an operation and from a group; the node itself must not be null.
  return node->ask_num_parents() == 1 ? node->ask_nth_parent(0) : node->ask_nth_parent(2);
}

// Takes null, so the result of a failed cast can be passed straight in and groups of other kinds
// drop out of the parent walks.
bool isWorkpieceGroup(const QivFbmGeometryGroup* group)
{
  return group != nullptr && group->getType() == "1";
}

// The workpieces that hold the engine feature: its geometry groups and their parents of the
// workpiece type, each once, nearest first.
std::vector<QivFbmGeometryGroup*> workpiecesOf(const QivFbmFeature* feature)
{
  std::vector<QivFbmGeometryGroup*> out;
  for (QivFbmGeometryGroup* group : feature->getGeometryGroups())
    for (QivFbmGroup* node = group; node != nullptr; node = node->getParent())
    {
      auto* geometry = dynamic_cast<QivFbmGeometryGroup*>(node);
      // Two groups of one feature may share a parent: with groups A and B both under workpiece W,
      // the walk from B meets W again and the search keeps it from being listed twice.
      if (isWorkpieceGroup(geometry) && std::find(out.begin(), out.end(), geometry) == out.end())
        out.push_back(geometry);
    }
  return out;
}

// The workpiece among the engine operation's geometry group and its parents; null when none.
QivFbmGeometryGroup* workpieceOf(const QivFbmOperation* operation)
{
  for (QivFbmGroup* node = operation->getGeometryGroup(); node != nullptr; node = node->getParent())
    if (auto* geometry = dynamic_cast<QivFbmGeometryGroup*>(node); isWorkpieceGroup(geometry))
      return geometry;
  return nullptr;
}

// The engine operation that makes the in-process feature: the one of its setup that has it as
// output.
QivFbmOperation* producingOperationOf(const QivFbmFeature* feature, const QivFbmSetup* setup)
{
  if (setup == nullptr)
    return nullptr;
  // Outputs are compared by pointer, so the feature must be the very engine object the setup's
  // operation lists; an equal name is not enough.
  for (QivFbmOperation* operation : setup->getOperations())
    for (const QivFbmFeature* output : operation->getOutputFeatures())
      if (output == feature)
        return operation;
  return nullptr;
}

// The workpieces whose part geometry holds the template's body. A record on an occurrence of a
// component's body answers no part body of its own, so its body tag is looked for as well.
std::vector<MILL_geom*> workpiecesOfTemplate(IMachiningFeature* feature)
{
  std::vector<MILL_geom*> out    = FeatureUtils::GetWorkpieces(feature);
  auto*                   record = dynamic_cast<NCFEAT*>(feature->GetBaseOMObject());
  const tag_t             body   = record != nullptr ? record->ask_feature_body_tag() : NULL_TAG;
  // The body search is only a fallback: workpieces found directly win. A body tag other than
  // NULL_TAG also proves that the record is not null, which the loop below relies on.
  if (!out.empty() || body == NULL_TAG)
    return out;
  for (MILL_geom* workpiece :
       FeatureUtils::GetWorkpieces(Part::GetPartOfObject(record->Tag()), true))
  {
    const std::vector<tag_t> bodies = workpiece->GetGeometry(3000, 70, 0);
    if (std::find(bodies.begin(), bodies.end(), body) != bodies.end())
      out.push_back(workpiece);
  }
  return out;
}

// The smart-copy comparisons take lists, so a single workpiece or target is wrapped for them.
std::vector<PARAM*> one(PARAM* object)
{
  return std::vector<PARAM*>{object};
}

// The in-process feature the operation keeps for the machining feature; null when none.
IInProcessFeature* inProcessFeatureOf(const OPR* operation, const IMachiningFeature* feature)
{
  for (OM::Object* object : operation->GetInProcessFeatures())
    if (auto* inProcess = dynamic_cast<IInProcessFeature*>(object);
        inProcess && inProcess->GetFeature() == feature)
      return inProcess;
  return nullptr;
}

// Deletes the copy context through the host's update, whichever way the clone ends: Delete on the
// normal way (a failing update reaches the caller), the destructor when the clone failed.
struct DeletedWithUpdate
{
  OM::Object* object = nullptr;
  void        Delete()
  {
    OM::Object* doomed = object;
    // Cleared before the update runs: if the update throws, the destructor then finds null and
    // does not try to delete the same object a second time.
    object             = nullptr;
    if (doomed != nullptr && OM_ask_object_of_tag(doomed->Tag()) != nullptr)
    {
      UPDATE_log_object_to_delete(doomed);
      UPDATE_do_update_hidden();
    }
  }
  ~DeletedWithUpdate()
  {
    // The destructor may run while another exception unwinds the stack, and an exception leaving
    // it would end the program.
    try
    {
      Delete();
    }
    catch (...)
    {
      // The clone's own failure is on its way to the caller; this one cannot be reported too.
    }
  }
};

// The setup's clipboard object and the host copy buffer as they are, put back at the end of the
// scope: the copy uses both and must not leave its objects there nor lose what the user had cut.
class ClipboardStateSaver
{
public:
  // The clipboard is dereferenced in the initialisers, so the caller must have checked it for
  // null. Both lists are held as members and do not change while the copy works on the clipboard.
  explicit ClipboardStateSaver(SETUP_clipboard* clip)
      : m_clip(clip), m_objects(clip->Objects()), m_buffer(CAM_clipboard_ask_copy_buffer())
  {
  }
  ~ClipboardStateSaver()
  {
    // Emptied first, so that what the copy put there goes before the saved objects are added back
    // in their old order.
    m_clip->Reset();
    for (const tag_t object : m_objects)
      m_clip->Add(object);
    CAM_clipboard_set_copy_buffer(m_buffer.data(), static_cast<int>(m_buffer.size()));
  }
  // A second saver made by copying would restore the same state twice, the later time over
  // whatever had been put there since.
  ClipboardStateSaver(const ClipboardStateSaver&)            = delete;
  ClipboardStateSaver& operator=(const ClipboardStateSaver&) = delete;

private:
  SETUP_clipboard*   m_clip;
  std::vector<tag_t> m_objects;
  std::vector<tag_t> m_buffer;
};

// Ties the target's parent chain to the source's, group for group up to the two workpieces, so
// that what the copies reference on the source side is found on the target side; the groups of
// the target side tied so, in order from the leaf.
std::vector<PARAM*> linkParentChains(PARAM* source, PARAM* target)
{
  DBC_REQUIRE(!FeatureUtils::IsWorkpiece(source, true) && !FeatureUtils::IsWorkpiece(target, true),
              "neither leaf is a workpiece");
  // The walk below climbs by parent 0 alone, so a leaf with several parents, such as an operation,
  // would leave the geometry chain.
  DBC_REQUIRE(source->ask_num_parents() == 1 && target->ask_num_parents() == 1,
              "each leaf has exactly one parent");
  auto* sourceWorkpiece =
      dynamic_cast<MILL_geom*>(const_cast<PARAM*>(source->find_parameter(3000)));
  auto* targetWorkpiece =
      dynamic_cast<MILL_geom*>(const_cast<PARAM*>(target->find_parameter(3000)));
  std::vector<PARAM*> chain;
  // An empty chain means nothing was tied: one side has no workpiece, or the target is the
  // workpiece itself and has no groups below it to match.
  if (target == targetWorkpiece || sourceWorkpiece == nullptr || targetWorkpiece == nullptr)
    return chain;
  // One context serves the whole chain; each target group tied below is given this same one.
  CopyContext* context =
      WithinPartLinkedFactory::Create(targetWorkpiece, source, sourceWorkpiece, targetWorkpiece);
  PARAM* s = source;
  PARAM* t = target;
  while (s != nullptr && t != nullptr && s != sourceWorkpiece)
  {
    // Each pair holds the other's tag, so the match is recorded on both sides. With G1 under G2
    // under workpiece W, and H1 under H2 under V, the pairs are G1-H1 and G2-H2 and the result is
    // H1, H2.
    SmartCopyUtils::GetSmartCopyReferences(s).insert(t->Tag());
    SmartCopyUtils::GetSmartCopyReferences(t).insert(s->Tag());
    t->SetCopyContext(context);
    SmartCopyUtils::AddReferenceToSource(s, t);
    chain.push_back(t);
    s = s->ask_nth_parent(0);
    t = t->ask_nth_parent(0);
    // Tested after the step up, so the target workpiece is never tied or returned. The two chains
    // need the same depth, as the groups are matched purely by their distance from the leaf.
    if (t == targetWorkpiece)
    {
      DBC_ASSERT(s == sourceWorkpiece, "both chains reach their workpiece at the same step");
      break;
    }
  }
  return chain;
}
} // namespace

FbmVqxObjectExchanger::FbmVqxObjectExchanger(FbmEngine* engine) : FbmObjectExchanger(engine) {}

FbmVqxObjectExchanger::~FbmVqxObjectExchanger() = default;

// The class of the host object behind the external tag decides the way: a machining feature is
// instanced, an in-process feature is made anew in its operation. The engine feature is only read,
// and its tag goes on naming the template.
IFeature* FbmVqxObjectExchanger::copyFeature(const QivFbmFeature* engineFeature) const
{
  DBC_REQUIRE(engineFeature != nullptr && engineFeature->getExtTag() != NULL_TAG,
              "fbmFeature->getExtTag() != NULL_TAG");
  if (engineFeature == nullptr)
    return nullptr;
  OM::Object* object      = hostObject<OM::Object>(engineFeature->getExtTag());
  auto*       templateMF  = dynamic_cast<IMachiningFeature*>(object);
  auto*       templateIPF = dynamic_cast<IInProcessFeature*>(object);
  DBC_ASSERT(templateMF != nullptr || templateIPF != nullptr,
             "zqTemplateMF != nullptr || zqTemplateIPF != nullptr");
  if (templateMF != nullptr)
    return _exportMachiningFeatureByCloning(engineFeature);
  if (templateIPF != nullptr)
    return _exportInProcessFeatureByCloning(engineFeature);
  return nullptr;
}

IFeature*
FbmVqxObjectExchanger::_exportMachiningFeatureByCloning(const QivFbmFeature* engineFeature) const
{
  auto* templateMF = hostObject<IMachiningFeature>(engineFeature->getExtTag());
  DBC_REQUIRE(templateMF != nullptr, "zqTemplateMF != nullptr");
  if (templateMF == nullptr)
    return nullptr;
  const std::vector<MILL_geom*>           sources          = workpiecesOfTemplate(templateMF);
  const std::vector<QivFbmGeometryGroup*> engineWorkpieces = workpiecesOf(engineFeature);
  DBC_REQUIRE(!engineWorkpieces.empty(), "!fbmWorkpieces.empty()");

  NCGRP*                  root = geometryRoot(SETUP_ask_current_setup());
  std::vector<MILL_geom*> targets;
  // A name that is not found, or belongs to something other than a workpiece, adds nothing. The
  // count below then shows the gap: two engine workpieces with one found fail the copy, even if
  // that one would have matched.
  for (const QivFbmGeometryGroup* workpiece : engineWorkpieces)
    if (auto* found = dynamic_cast<MILL_geom*>(objectOfName(root, workpiece->getName())))
      targets.push_back(found);
  if (engineWorkpieces.empty() || targets.size() < engineWorkpieces.size())
    ERROR_RAISE(ERROR_OBRIX_workpiece_for_ncfeat_not_found,
                "Failed to copy machining feature, workpiece for machining feature not found.");

  MILL_geom* source = nullptr;
  MILL_geom* target = nullptr;
  // The first match wins. For each source the targets are tried in the engine's order, nearest
  // workpiece first, and source and target stay null until a pair fits.
  const auto pair   = [&]()
  {
    for (MILL_geom* s : sources)
      for (MILL_geom* t : targets)
        if (SmartCopyUtils::HaveDifferentWorkpiecesWithSamePartProto(one(s), one(t)))
        {
          source = s;
          target = t;
          return true;
        }
    return false;
  };
  bool found = pair();
  if (!found)
  {
    // The second search runs only when the plain one finds nothing, and these settings live just
    // for this block.
    SmartCopyUtils::ScopedSettings linked(true);
    found = pair();
  }
  if (!found)
    ERROR_RAISE(
        ERROR_OBRIX_found_workpiece_geometry_mismatch,
        "The source and target workpiece do not reference the same geometry as part geometry.");

  // Held by the guard from the start, so that a failure in any step below, or the early return
  // without a clone, still deletes the context.
  DeletedWithUpdate  context{WithinPartLinkedFactory::Create(target, source, source, target)};
  IMachiningFeature* instance =
      templateMF->CreateInstance(static_cast<CopyContext*>(context.object));
  auto* clone = instance != nullptr ? dynamic_cast<NCFEAT*>(instance->GetBaseOMObject()) : nullptr;
  DBC_ENSURE(clone != nullptr, "zqFeature != nullptr");
  if (clone == nullptr)
    return nullptr;
  // The engine's name replaces the template's, because the in-process export later finds this
  // machining feature by its engine name.
  const UString name = UString::FromUtf8(engineFeature->getName());
  clone->CheckedSetUserObjectName(name);
  DBC_ENSURE(clone->GetUserObjectName() == name, "the clone has the engine feature's name");
  // The link to the prototype is cut before the context goes, so the update that deletes the
  // context already sees an independent feature.
  clone->SetPrototypeFeature(nullptr);
  context.Delete();
  return clone;
}

// Nothing is duplicated directly: the operation is given the machining feature, the in-process
// feature it then holds is looked up, and the template's attributes and statuses are written onto
// that one.
IFeature*
FbmVqxObjectExchanger::_exportInProcessFeatureByCloning(const QivFbmFeature* engineFeature) const
{
  auto* templateIPF = hostObject<IInProcessFeature>(engineFeature->getExtTag());
  DBC_REQUIRE(templateIPF != nullptr, "zqTemplateIPF != nullptr");
  if (templateIPF == nullptr)
    return nullptr;
  // Only the engine's current setup is searched. The operation's name then leads to its host copy,
  // so that copy must have been made and named before this runs.
  const QivFbmOperation* engineOperation = producingOperationOf(engineFeature, getCurrentSetup());
  DBC_REQUIRE(engineOperation != nullptr && !engineOperation->getName().empty(),
              "the producing operation has a name");
  NCGRP* root      = geometryRoot(SETUP_ask_current_setup());
  auto*  operation = engineOperation != nullptr
                         ? dynamic_cast<OPR*>(objectOfName(root, engineOperation->getName()))
                         : nullptr;

  const QivFbmFeature* engineMF            = engineFeature->getMachiningFeature();
  std::string          strMachiningFeature = engineMF != nullptr ? engineMF->getName() : "";
  if (engineMF == nullptr)
    if (auto* templateFeature = dynamic_cast<IFeature*>(templateIPF->GetFeature()))
    {
      // A new engine feature comes with a link of its caller's; its setup keeps it.
      const bool     known    = selectFeature(templateFeature) != nullptr;
      // Whether the feature was known has to be asked before this import, since afterwards a
      // feature just brought in could not be told from one that was there already.
      QivFbmFeature* imported = importFeature(templateFeature);
      DBC_ASSERT(imported != nullptr, "the template's machining feature is imported");
      if (imported != nullptr)
      {
        // The name is copied out before the purge, after which the imported feature must not be
        // read.
        strMachiningFeature = imported->getName();
        if (!known)
          imported->purge();
      }
    }
  DBC_ASSERT(!strMachiningFeature.empty(), "!strMachiningFeature.empty()");
  IMachiningFeature* machiningFeature =
      strMachiningFeature.empty()
          ? nullptr
          : FeatureUtils::GetFeatureByName(UString::FromUtf8(strMachiningFeature),
                                           CONTEXT_ask_work_part());
  if (operation == nullptr)
    ERROR_RAISE(ERROR_OBRIX_no_ipf_cant_find_operation,
                "Failed to add feature to operation, operation not found.");
  if (machiningFeature == nullptr)
    ERROR_RAISE(ERROR_OBRIX_no_ipf_cant_find_ncfeat,
                "Failed to add feature to operation, feature not found.");

  auto* featureOperation = dynamic_cast<FeatureOperation*>(operation);
  // An operation of another kind is given nothing here. It passes the next check only if it
  // already holds an in-process feature for this machining feature.
  if (featureOperation != nullptr)
    featureOperation->AddFeature(machiningFeature->GetBaseOMObject()->Tag());
  IInProcessFeature* inProcess = inProcessFeatureOf(operation, machiningFeature);
  auto*              feature   = dynamic_cast<IFeature*>(inProcess);
  if (inProcess == nullptr || feature == nullptr)
    ERROR_RAISE(ERROR_OBRIX_no_ipf_cant_insert, "Failed to add feature to operation.");

  auto* templateFeature = dynamic_cast<IFeature*>(templateIPF);
  // Attributes come first and the engine's position after them, so a position carried over from
  // the template does not win over the engine's. The lock follows once both are written.
  if (auto* typed = dynamic_cast<ITypedObject*>(feature))
    typed->CopyAttributes(dynamic_cast<const ITypedObject*>(templateIPF));
  exportFeaturePosition(engineFeature, feature);
  if (templateFeature != nullptr && templateFeature->IsLocked())
    feature->Lock(true);
  DBC_ENSURE(!(feature->IsLocked() && templateFeature != nullptr && !templateFeature->IsLocked()),
             "zqFeature->IsLocked( ) && !zqTemplateFeature->IsLocked( )");
  DBC_ASSERT(templateIPF->GetSenseStatus() != IInProcessFeature::SENSE_UNDEFINED,
             "the template's sense is defined");
  inProcess->SetSenseStatus(templateIPF->GetSenseStatus());
  inProcess->SetGeometryStatus(templateIPF->GetGeometryStatus());
  return feature;
}

OPR* FbmVqxObjectExchanger::copyOperation(const QivFbmOperation* engineOperation) const
{
  DBC_REQUIRE(engineOperation != nullptr && engineOperation->getExtTag() != NULL_TAG,
              "fbmOperation->getExtTag() != NULL_TAG");
  if (engineOperation == nullptr)
    return nullptr;
  auto* templateOperation = hostObject<OPR>(engineOperation->getExtTag());
  DBC_REQUIRE(templateOperation != nullptr, "zqOperation != nullptr");
  if (templateOperation == nullptr)
    return nullptr;
  // The template has been proved to be an operation by now, which the clone input methods count on
  // when they read its parents.
  OPR* operation = _exportOperationByCloning(engineOperation);
  DBC_ENSURE(operation != nullptr, "the clone is made");
  return operation;
}

void FbmVqxObjectExchanger::exportOperation(const QivFbmOperation* engineOperation,
                                            OPR*                   operation) const
{
  DBC_REQUIRE(engineOperation != nullptr && operation != nullptr, "both operations are given");
  DBC_REQUIRE(engineOperation == nullptr || engineOperation->getExtTag() != NULL_TAG,
              "fbmOperation->getExtTag() != NULL_TAG");
}

OPR* FbmVqxObjectExchanger::_exportOperationByCloning(const QivFbmOperation* engineOperation) const
{
  std::vector<PARAM*> input;
  PARAM*              target = nullptr;
  _getOperationCloneInput(engineOperation, input, target);
  return _doOperationClone(input, target);
}

void FbmVqxObjectExchanger::_getOperationCloneInput(const QivFbmOperation* engineOperation,
                                                    std::vector<PARAM*>&   input,
                                                    PARAM*&                target) const
{
  auto*        templateOperation = hostObject<OPR>(engineOperation->getExtTag());
  const SETUP* templateSetup =
      templateOperation != nullptr
          ? FeatureUtils::GetSetup(Part::GetPartOfObject(templateOperation->Tag()))
          : nullptr;
  // A template without a setup takes the other branch even when there is no current setup either;
  // without the first test two null pointers would count as the same setup.
  if (templateSetup != nullptr && templateSetup == SETUP_ask_current_setup())
    _getOperationCloneInputIntraPart(engineOperation, input, target);
  else
    _getOperationCloneInputInterPart(engineOperation, input, target);
}

// Within one setup the copy goes beside the template. For operation O in feature group F under
// workpiece W the input is F, O and the target W; for O directly under W it is O alone with target
// W.
void FbmVqxObjectExchanger::_getOperationCloneInputIntraPart(const QivFbmOperation* engineOperation,
                                                             std::vector<PARAM*>&   input,
                                                             PARAM*&                target) const
{
  auto* templateOperation = hostObject<OPR>(engineOperation->getExtTag());
  DBC_REQUIRE(templateOperation != nullptr, "zqTemplate != nullptr");
  input.clear();
  target = nullptr;
  if (templateOperation == nullptr)
    return;
  input.push_back(templateOperation);
  // The template's own geometry parent, at every checking level.
  PARAM* parent = templateOperation->ask_nth_parent(2);
  if (parent == nullptr)
    target = nullptr;
  else if (dynamic_cast<FeatureGeometry*>(parent) != nullptr)
  {
    // A feature group is copied along with its operation, so the copy gets a group of its own and
    // the target moves up to the group's parent.
    input.push_back(parent);
    target = parent->ask_nth_parent(0);
  }
  else
    target = parent;
  // Objects are collected from the operation upwards but pasted parents first; _doOperationClone
  // also relies on the topmost one being in front.
  std::reverse(input.begin(), input.end());
}

// Climbs the template's geometry parents to split them in two: groups that the current setup lacks
// or holds with other features are pasted, and the lowest group that can be reused becomes the
// target.
void FbmVqxObjectExchanger::_getOperationCloneInputInterPart(const QivFbmOperation* engineOperation,
                                                             std::vector<PARAM*>&   input,
                                                             PARAM*&                target) const
{
  input.clear();
  target                             = nullptr;
  auto*                tmpl          = hostObject<PARAM>(engineOperation->getExtTag());
  QivFbmGeometryGroup* engineGroup   = engineOperation->getGeometryGroup();
  PARAM*               geometryGroup = tmpl != nullptr ? tmpl->ask_nth_parent(2) : nullptr;
  if (engineGroup == nullptr || geometryGroup == nullptr)
    ERROR_RAISE(ERROR_OBRIX_cant_find_opr_source_geometry_parent,
                "Failed to find geometry parent for operation.");

  NCGRP*     root            = geometryRoot(SETUP_ask_current_setup());
  MILL_geom* targetWorkpiece = nullptr;
  if (const QivFbmGeometryGroup* workpiece = workpieceOf(engineOperation))
  {
    targetWorkpiece = dynamic_cast<MILL_geom*>(objectOfName(root, workpiece->getName()));
    DBC_ASSERT(targetWorkpiece != nullptr, "the operation's workpiece is in the current setup");
  }
  target = objectOfName(root, engineGroup->getName());
  // A group of the right name is still refused when its class differs from that of the template's
  // parent, or when it lies outside the operation's workpiece.
  if (target != nullptr && target->ClassId() != geometryGroup->ClassId())
    target = nullptr;
  else if (target != nullptr && targetWorkpiece != nullptr && target != targetWorkpiece &&
           !targetWorkpiece->is_in_extended_list(target))
    target = nullptr;

  input.push_back(tmpl);
  // Searching below the workpiece keeps a group of the same name under another workpiece from
  // being picked; without a workpiece the whole geometry view is searched.
  NCGRP*       lookupRoot = targetWorkpiece != nullptr ? targetWorkpiece : root;
  const PARAM* stop = geometryRoot(FeatureUtils::GetSetup(Part::GetPartOfObject(tmpl->Tag())));
  // Groups passed while a target stands, but not confirmed by comparing features. They are pasted
  // only if a feature group further up turns out to differ.
  std::vector<PARAM*> deferred;
  // The header has no step because the node moves up inside the body. The climb ends below the
  // template's workpiece or root, which are never pasted.
  for (PARAM* node = geometryGroup;
       node != nullptr && node != stop && !FeatureUtils::IsWorkpiece(node, true);)
  {
    if (target == nullptr)
      input.push_back(node);
    else
    {
      PARAM* candidate      = objectOfName(lookupRoot, node->GetName().str());
      auto*  nodeGroup      = dynamic_cast<FeatureGeometry*>(node);
      auto*  candidateGroup = dynamic_cast<FeatureGeometry*>(candidate);
      if (nodeGroup != nullptr && candidateGroup != nullptr)
      {
        std::vector<IFeature*> features;
        nodeGroup->GetFeatures(features);
        // A group with other features cannot stand in for the template's. The target is given up,
        // and the groups waiting below go in ahead of this one, which keeps the input ordered from
        // the operation upwards.
        if (!candidateGroup->AreIdenticalFeatures(features))
        {
          input.insert(input.end(), deferred.begin(), deferred.end());
          input.push_back(node);
          deferred.clear();
          target = nullptr;
        }
      }
      else
        deferred.push_back(node);
    }
    node = upwards(node);
    // The parent's namesake becomes the new target and is itself checked on the next pass. For
    // operation O under G under F, where the setup has a matching F but no G, the result is input
    // G, O with target F.
    if (target == nullptr && node != nullptr)
      target = objectOfName(lookupRoot, node->GetName().str());
  }
  // With no group to reuse, the whole copied chain hangs directly below the workpiece, or below
  // the root when there is no workpiece.
  if (target == nullptr)
    target = lookupRoot;
  std::reverse(input.begin(), input.end());
}

OPR* FbmVqxObjectExchanger::_doOperationClone(std::vector<PARAM*>& input, PARAM* target) const
{
  DBC_REQUIRE(target != nullptr && !input.empty(), "a target and objects to paste");
  if (target == nullptr || input.empty())
    return nullptr;

  // Remembers which settings made the workpieces match, because the paste further down has to run
  // under the same ones. The match is tested only if input and target do not already share their
  // part geometry object.
  bool linked = false;
  if (SmartCopyUtils::FindCommonPartGeomObject(input) !=
      SmartCopyUtils::FindCommonPartGeomObject(one(target)))
    if (!SmartCopyUtils::HaveDifferentWorkpiecesWithSamePartProto(input, one(target)))
    {
      linked = true;
      // These settings last only for the retry; the ones built after this block hold until the
      // method returns.
      SmartCopyUtils::ScopedSettings settings(true);
      if (!SmartCopyUtils::HaveDifferentWorkpiecesWithSamePartProto(input, one(target)))
        ERROR_RAISE(
            ERROR_OBRIX_found_workpiece_geometry_mismatch,
            "The source and target workpiece do not reference the same geometry as part geometry.");
    }
  SmartCopyUtils::ScopedSettings settings(linked);

  const tag_t      part  = PART_ask_part_of_object(target->Tag());
  SETUP*           setup = SETUP_ask_setup_in_part(part);
  SETUP_clipboard* clip  = SETUP_ask_clipboard(setup);
  DBC_REQUIRE(clip != nullptr, "clip != nullptr");
  if (clip == nullptr)
    return nullptr;
  // Destroyed in reverse: the clipboard first, then the part context.
  Part::Context::CoreContextStateSaver context;
  context.SetRootPart(part);
  // Built only after the null check, as its constructor reads the clipboard, and before anything
  // below changes the clipboard or the copy buffer.
  ClipboardStateSaver clipboard(clip);

  std::vector<PARAM*> chain;
  if (!FeatureUtils::IsWorkpiece(target, true))
  {
    // The front object is the topmost one to be pasted, so its parent is the lowest source group
    // that stays behind. That is the group the target stands for, and the two chains are tied from
    // there up.
    PARAM* sourceLeaf = upwards(input.front());
    if (sourceLeaf != nullptr)
      chain = linkParentChains(sourceLeaf, target);
    for (PARAM* object : input)
      DBC_ASSERT(std::find(chain.begin(), chain.end(), object) == chain.end(),
                 "no pasted object is in the linked chain");
  }

  CAM_clipboard_set_copy_buffer(nullptr, 0);
  clip->Reset();
  std::vector<tag_t> tags;
  for (PARAM* object : input)
  {
    clip->Add(object->Tag());
    tags.push_back(object->Tag());
  }
  // The buffer is filled with the source's part as root, since the input can come from another
  // part than the target, whose part is the root for the rest of the copy.
  Part::Context::CoreContextStateSaver::ExecuteWithRootPart(
      PART_ask_part_of_object(input.front()->Tag()),
      [&]() { CAM_clipboard_set_copy_buffer(tags.data(), static_cast<int>(tags.size())); });

  // Goes into the paste as the number of input objects and comes back as the number pasted, so the
  // loop below must use it and not the size of the input.
  int          count   = static_cast<int>(tags.size());
  tag_t*       pasted  = nullptr;
  const SETUP* current = SETUP_ask_current_setup();
  const int    result =
      SETUP_paste_with_reference(current ? current->Tag() : NULL_TAG, kGeometryView, count,
                                 tags.data(), target->Tag(), kPasteAsMember, true, &count, &pasted);
  if (result != 0)
  {
    // The result array is released on this path too, before the error leaves the method.
    SETUP_free_pasted(pasted);
    ERROR_RAISE(result, "The objects could not be pasted into %s", target->GetName().utf8());
  }

  RING_header_s* ring = RING_create_private(nullptr, 0, __FILE__, __LINE__);
  for (int i = 0; i < count; ++i)
    SETUP_append_pasted_obj_to_selection(ring, pasted[i]);
  // The array can go now because the ring holds the pasted objects from here on.
  SETUP_free_pasted(pasted);
  std::vector<PARAM*> copies;
  // The ring's data pointers carry tags, not addresses, so each is turned back into a number and
  // then looked up.
  for (RING_node_s* node = ring->first; node != nullptr; node = node->next)
    copies.push_back(
        hostObject<PARAM>(static_cast<long>(reinterpret_cast<std::uintptr_t>(node->data))));
  RING_delete(ring);
  DBC_ASSERT(copies.size() == input.size(), "one copy per pasted object");

  OPR* operation  = nullptr;
  int  operations = 0;
  // An entry that is no host parameter object is null in the list; the cast lets it pass, and the
  // loops below test for it.
  for (PARAM* copy : copies)
    if (auto* asOperation = dynamic_cast<OPR*>(copy))
    {
      operation = asOperation;
      ++operations;
    }
  DBC_ASSERT(operations == 1, "exactly one operation is pasted");

  // The target groups tied for the paste are cleaned up together with the copies, as they were
  // given references to the source side as well.
  chain.insert(chain.end(), copies.begin(), copies.end());
  for (PARAM* object : chain)
    if (object != nullptr)
      SmartCopyUtils::RemoveLinkedDependencies(object);
  // A second pass over the same objects, so the linked dependencies of all of them are gone before
  // the first reference is removed. An object that offers no removal is passed over.
  for (PARAM* object : chain)
    if (object != nullptr && SmartCopyUtils::IsRemoveRefAvailable(object) &&
        !SmartCopyUtils::RemoveReferenceAll(object, true))
      ERROR_RAISE(kErrorRemoveReference, "The references of %s could not be removed",
                  object->GetName().utf8());

  // The copy machines none of the template's features.
  if (operation != nullptr)
  {
    // The tags are gathered before any removal, because removing a feature changes the operation's
    // in-process features while they would still be being walked.
    std::vector<tag_t> features;
    for (OM::Object* object : operation->GetInProcessFeatures())
      if (auto* inProcess = dynamic_cast<IInProcessFeature*>(object))
        if (IMachiningFeature* feature = inProcess->GetFeature())
          features.push_back(feature->GetBaseOMObject()->Tag());
    for (const tag_t feature : features)
      if (auto* featureOperation = dynamic_cast<FeatureOperation*>(operation))
        featureOperation->RemoveFeature(feature);
      else
        operation->RemoveMachiningFeature(feature);
  }
  // Null when the paste brought no operation, which copyOperation reports through its own check.
  return operation;
}
} // namespace Vorn::Cam
