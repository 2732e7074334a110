/*
 * Keeps the part's modelling history in step with the operations of a setup by giving operations a
 * record of their swept or copied volume, grouping and ordering those records, and making one of
 * them current. UpdateOperations walks the program in order: UpdateOperationVolume builds or
 * refreshes the bodies, then MoveOperation puts the operation's group behind that of the operation
 * before it. The link from operation to record is not stored here; it is found again through
 * object references, or by name. RegisterServices offers part of this to other modules as
 * callbacks. Most work goes to the current work part, which must be set beforehand.
 */
#include "inprocess/Cam_IPWOperations.h"

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/StepOverParams.h"
#include "feature_sets/Cam_IFeatureSet.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "inprocess/Cam_CutVolumeRecords.h"
#include "inprocess/Cam_OperationGroupParms.h"
#include "inprocess/Cam_RecordSupport.h"
#include "kernel/qb.h"
#include "modl/CamRecords.h"
#include "modl/CutVolumeHistory.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Display.h"
#include "part/Part.h"
#include "part/Zor.h"
#include "sys/Assert.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "volumes/Cam_VolumeCalculatorBase.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"
#include "volumes/Cam_VolumeFactory.h"

#include <algorithm>
#include <exception>

namespace Vorn::Cam
{
namespace
{
constexpr int kSweepLayer          = 201;
constexpr int kPreviewColour       = 146;
constexpr int kSweepTranslucency   = 80;
constexpr int kCopiedTranslucency  = 0;
// The operation parameter GroupToolPathVolume reads; its value is the tag of a feature set.
constexpr int kFeatureSetParameter = 7362;

void automation(const char* interface, const char* operation, std::vector<tag_t> tags)
{
  // Without a registered interface of that name the call is skipped silently, so callers cannot
  // rely on it having happened.
  if (ZOR::Interface* host = ZOR::ClassInitializer::GetUnjournalledInterface(interface))
    host->Call(operation, std::move(tags));
}

// Depth first through the task groups, in member order.
void collectOperations(const PARAM* group, std::vector<OM::Object*>& operations)
{
  // A member that is neither an operation nor a task group is skipped with everything below it.
  // For a root holding A, a task group with B and C, then D, the result is A, B, C, D.
  for (PARAM* member : group->ask_member_list())
    if (auto* operation = dynamic_cast<OPR*>(member))
      operations.push_back(operation);
    else if (dynamic_cast<NCTASK*>(member))
      collectOperations(member, operations);
}

void operationsOf(SETUP* setup, std::vector<OM::Object*>& operations)
{
  // The setup is dereferenced unchecked, so callers must pass a real one; a setup without a
  // program root adds nothing.
  if (const NCGRP* root = setup->ask_root(SETUP_program_view))
    collectOperations(root, operations);
}

// The feature records that refer to the operation (through their parameters).
std::vector<FEATURE_RECORD*> recordsOf(const OPR* operation)
{
  std::vector<FEATURE_RECORD*> records;
  // The query returns objects of the store, so each is cast and what is no feature record is
  // dropped. The order is the query's own, not sorted by history.
  for (OM::Object* object : OM_ask_referencing_top_objects(operation, FEATURE_RECORD::ThisClassId))
    if (auto* record = dynamic_cast<FEATURE_RECORD*>(object))
      records.push_back(record);
  return records;
}

tag_t groupOf(tag_t frec)
{
  // Null in gives null out, which lets MoveOperation nest two calls to climb two group levels
  // without a check in between.
  return frec != NULL_TAG ? FSET_frec_ask_group_of_member(frec) : NULL_TAG;
}

std::vector<tag_t> sortedMembers(tag_t group)
{
  std::vector<tag_t> members = FSET_GetMembersOfFeatureSet(group);
  // The membership list is put into history order; a negative FREC_sort_frecs result places a
  // before b. MoveOperation relies on this when it builds its move list.
  std::sort(members.begin(), members.end(),
            [](tag_t a, tag_t b) { return FREC_sort_frecs(a, b) < 0; });
  return members;
}

// A new body transformed by the matrix, converted to the kernel's units of the work part.
tag_t transformed(tag_t body, const IPW::Transform& transform)
{
  // A missing matrix, or one without exactly 16 values, means no move: the body comes back as it
  // is. The failure exits below do the same, so the result can be the body passed in.
  if (!transform || transform->size() != 16)
    return body;
  double kernelToPart = 1.0, partToKernel = 1.0;
  PART_ask_ov_scale_factors(Part::Context::GetCoreWorkPartTag(), &kernelToPart, &partToKernel);
  QB_TRANSF_sf_t matrix{};
  // The 16 values are read row by row: row 1, column 3 comes from index 4 * 1 + 3 = 7.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      matrix.matrix[r][c] = (*transform)[static_cast<std::size_t>(4 * r + c)];
  // Only the translation, column 3 of the first three rows (indices 3, 7 and 11), is a length and
  // needs the unit factor. Scaling the other columns would distort the body.
  for (int r = 0; r < 3; ++r)
    matrix.matrix[r][3] *= partToKernel;
  QB_TRANSF_t kernelTransform = NULL_TAG;
  if (QB_TRANSF_create(&matrix, &kernelTransform) != 0)
    return body;
  VolumeCalculatorFactory::Calculator move = VolumeCalculatorFactory::CreateTransformBodyCalculator(
      static_cast<int>(body), static_cast<int>(kernelTransform));
  const std::vector<int> made = move ? move->CreateFeatureBodies() : std::vector<int>();
  // Only the first body made is used.
  return made.empty() ? body : static_cast<tag_t>(made.front());
}

tag_t previewBody(tag_t body, int translucency)
{
  return FeatureUtils::CreateZqBody(body, COLOR_ask_closest_color_in_displayed_part(kPreviewColour),
                                    translucency, true);
}

// The work part's in-process workpiece record, NULL_TAG while the part has none.
tag_t workpieceRecord()
{
  // The class is looked up by name and may not be registered, in which case there is no record to
  // find. Derived classes count too, and the first match in the part's list wins.
  if (const OM::ClassInfo* workpiece = OM::FindClassByName("Vorn::Cam::InProcessWorkpieceParms"))
    for (const tag_t frec : FREC_ask_frecs_of_part(Part::Context::GetCoreWorkPartTag()))
      if (const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(frec);
          parms && OM::IsSubClass(parms->ClassId(), workpiece->classId))
        return frec;
  return NULL_TAG;
}

// The cut-volume record the feature already holds for the operation, or null.
FEATURE_RECORD* heldRecord(const OPR* operation, IFeature* feature)
{
  auto*           inProcess = dynamic_cast<IInProcessFeature*>(feature);
  FEATURE_RECORD* record    = inProcess ? inProcess->GetCutVolume() : nullptr;
  const auto*     parms = record ? dynamic_cast<InProcessFeatureParms*>(record->Parms()) : nullptr;
  // A record made for another operation does not count: the context must be this very operation,
  // or the caller makes a new one.
  return parms && parms->GetContext() == operation ? record : nullptr;
}

void createOrUpdateToolPathVolume(OPR* operation, IFeature* feature)
{
  if (!operation)
    return;
  // A tool path volume the operation already has takes precedence and the feature is then ignored.
  // With neither a volume nor a feature nothing happens.
  if (FEATURE_RECORD* record = operation->GetToolPathVolume())
    IPW::GroupToolPathVolume(operation, record);
  else if (feature)
    IPW::CreateCutVolumeRecord(operation, feature);
}
} // namespace

void IPW::CreateCutVolumeRecord(OPR* operation, IFeature* feature)
{
  if (!operation || !feature)
    return;
  // The in-process feature that made its record while computing its cut volume has it filed
  // here; a second record of the same volume would be subtracted twice.
  FEATURE_RECORD* record = heldRecord(operation, feature);
  if (!record)
    record = InProcessFeatureParms::Create(feature, operation);
  if (!record)
  {
    // The failure is reported under the feature's name and the operation gets no group for it.
    const UString name = feature->GetFeatureName();
    ERROR_ASSERT_MSG(
        false, UString::Format("Failed to create the machining feature for: %U", &name).utf8());
    return;
  }
  // The feature keeps the record's tag as its volume, and the record takes over the feature's
  // object name. This precedes the grouping and applies only when the base object is a Feature.
  if (auto* holder = dynamic_cast<Feature*>(const_cast<OM::Object*>(feature->GetBaseOMObject())))
  {
    holder->SetVolume(record->Tag());
    record->SetUserObjectName(holder->GetUserObjectName());
  }
  OperationGroupParms::Create(operation, record);
}

void IPW::GroupToolPathVolume(OPR* operation, FEATURE_RECORD* record)
{
  // The group is created before the host is told to group the record and before any search for a
  // feature set, so it exists even if the steps below return early.
  OperationGroupParms::Create(operation, record);
  automation("ZQOpen.Features.Feature", "Group", {record ? record->Tag() : NULL_TAG});
  tag_t set = NULL_TAG;
  if (!operation->ask_eid_value(kFeatureSetParameter, &set) || set == NULL_TAG)
    return;
  const auto* features = Schema::GetInterface<IFeatureSet>(TAG_ask_pointer_of_tag(set));
  if (!features)
    return;
  // The first in-process feature whose cut volume already sits in a group decides which group is
  // collected; later features are not looked at.
  for (IFeature* feature : features->GetFeatures())
    if (auto* inProcess = dynamic_cast<IInProcessFeature*>(feature))
      if (const FEATURE_RECORD* volume = inProcess->GetCutVolume();
          volume && FSET_frec_is_a_member(volume->Tag()))
      {
        automation("ZQOpen.Features.FeatureCollection", "Collect",
                   {Part::Context::GetCoreWorkPartTag(), groupOf(volume->Tag())});
        return;
      }
}

std::vector<tag_t> IPW::CreateSweptBodies(const OPR* operation, const Transform& transform)
{
  std::vector<tag_t> bodies;
  VolumeFactory*     factory = VolumeFactory::GetInstance();
  if (!ERROR_ASSERT_MSG(
          factory != nullptr,
          "Cam::ToolPathVolume::CreateBody() - unable to create the volume factory.") ||
      !factory)
    return bodies;
  // New bodies land on the current work layer, so the sweep layer is pushed for the loop. Each
  // push needs its pop, which is why exceptions are held back instead of leaving directly.
  LAYER_push_work_layer_quiet(kSweepLayer);
  std::exception_ptr held;
  try
  {
    // Each body is transformed first and then turned into its display body; those that give no tag
    // are left out.
    for (const int made : factory->CreateVolumes(operation))
      if (const tag_t body =
              previewBody(transformed(static_cast<tag_t>(made), transform), kSweepTranslucency);
          body != NULL_TAG)
        bodies.push_back(body);
  }
  catch (...)
  {
    held = std::current_exception();
    Error::Severe::Convert(held, __FILE__, __LINE__).Report();
  }
  LAYER_pop_work_layer_quiet();
  // Rethrown only after the layer is restored, so the caller still sees the failure but not a
  // changed work layer.
  if (held)
    std::rethrow_exception(held);
  return bodies;
}

std::vector<tag_t> IPW::CopyFeatureBodies(IFeature* feature, const Transform& transform)
{
  std::vector<tag_t> bodies;
  // A null feature, or one whose base object is no Feature, yields an empty list.
  // UpdateOperationVolume relies on this, as it passes on interface lookups that may be null.
  const auto* holder = feature ? dynamic_cast<const Feature*>(feature->GetBaseOMObject()) : nullptr;
  if (!holder)
    return bodies;
  for (const tag_t solid : holder->GetSolidBodiesRange())
  {
    // A solid without a kernel body is skipped and the remaining ones are still copied.
    const tag_t kernel = solid != NULL_TAG ? GetKernelBodyOfSolid(solid) : NULL_TAG;
    if (kernel == NULL_TAG)
      continue;
    // The transform is applied to a copy, so the solid held by the feature stays where it is.
    VolumeCalculatorFactory::Calculator copy =
        VolumeCalculatorFactory::CreateCopyBodyCalculator(static_cast<int>(kernel));
    for (const int made : copy ? copy->CreateFeatureBodies() : std::vector<int>())
      if (const tag_t body =
              previewBody(transformed(static_cast<tag_t>(made), transform), kCopiedTranslucency);
          body != NULL_TAG)
        bodies.push_back(body);
  }
  return bodies;
}

void IPW::UpdateOperationVolume(OPR* operation, const Transform& transform)
{
  if (!ERROR_ASSERT_MSG(operation != nullptr, "pOperation") || !operation)
    return;
  const std::vector<OM::Object*> inProcess = operation->GetInProcessFeatures();
  // Cylinder milling with in-process features reuses their bodies; everything else is swept from
  // the tool path. Two features with one solid each give two copies, while the same operation
  // without features is swept.
  const bool copies = !inProcess.empty() && dynamic_cast<CylinderMilling*>(operation) != nullptr;
  std::vector<tag_t> bodies;
  if (copies)
  {
    for (OM::Object* object : inProcess)
    {
      const std::vector<tag_t> made =
          CopyFeatureBodies(Schema::GetInterface<IFeature>(object), transform);
      bodies.insert(bodies.end(), made.begin(), made.end());
    }
  }
  else
    bodies = CreateSweptBodies(operation, transform);
  // With no bodies an existing record keeps its previous ones. Only a failed sweep is reported,
  // since features without solids are an accepted case.
  if (bodies.empty())
  {
    if (!copies)
    {
      const UString name = operation->GetUserObjectName();
      ERROR_ASSERT_MSG(false,
                       UString::Format("Failed to generate sweep volume for %U", &name).utf8());
    }
    return;
  }
  const std::vector<unsigned> tags(bodies.begin(), bodies.end());
  // An operation without a record gets one and is then grouped. The null feature limits that step
  // to grouping a volume the operation has, so no cut-volume record is made here.
  FEATURE_RECORD*             record = FindOperationRecord(operation);
  if (!record)
  {
    OperationVolumeParms::Create(operation, tags);
    createOrUpdateToolPathVolume(operation, nullptr);
  }
  else if (OperationVolumeParms* parms = OperationVolumeParms::GetThis(record))
    parms->SetSolidBodies(tags);
}

void IPW::UpdateOperations(SETUP* setup, const Transform& transform)
{
  std::vector<OM::Object*> operations;
  GetOperations(setup, operations);
  OPR* previous = nullptr;
  for (OM::Object* object : operations)
  {
    auto* operation = dynamic_cast<OPR*>(object);
    if (!operation)
      continue;
    UpdateOperationVolume(operation, transform);
    // Each operation follows its predecessor, so the history ends up in program order: for A, B, C
    // first B goes behind A, then C behind B. The order of the two calls matters, as the group to
    // be moved may only just have been created.
    if (previous)
      MoveOperation(operation, previous);
    previous = operation;
  }
  // Needed even when nothing was moved, because replaced bodies take effect only with an update.
  UPDATE_do_update();
}

void IPW::MoveOperation(OPR* operation, OPR* after)
{
  if (!operation || !after)
    return;
  // Exactly one record on each side is required; with none or several it would be unclear which
  // group to move, so the order stays as it is.
  const std::vector<FEATURE_RECORD*> moved = recordsOf(operation), other = recordsOf(after);
  if (moved.size() != 1 || other.size() != 1)
    return;
  // The group to move is two levels up: the group of the group that holds the record. If either is
  // missing, or both operations share one, there is nothing to reorder.
  const tag_t movedGroup = groupOf(groupOf(moved.front()->Tag()));
  const tag_t otherGroup = groupOf(groupOf(other.front()->Tag()));
  if (movedGroup == NULL_TAG || otherGroup == NULL_TAG || movedGroup == otherGroup)
    return;
  // Read before the group is opened, because the same list is handed back when it is closed at the
  // end.
  const std::vector<tag_t> members = sortedMembers(movedGroup);
  automation("ZQOpen.Features.FeatureGroup", "Open", {movedGroup});
  const std::vector<tag_t> behind = sortedMembers(otherGroup);

  // The moved group's records, the group last, go right behind the other group and what it holds.
  std::vector<tag_t> moving;
  // A subgroup's members come before the subgroup itself. For members a and S, with S holding b
  // and c, the list is a, b, c, S and then the moved group. Only one level of nesting is expanded.
  for (const tag_t member : members)
  {
    if (FSET_frec_is_a_group(member))
      for (const tag_t inner : sortedMembers(member))
        moving.push_back(inner);
    moving.push_back(member);
  }
  moving.push_back(movedGroup);
  // Finds the latest record in history among the other group, its members and their inner members.
  // Moving behind the group alone could put records ahead of something it still holds.
  tag_t last = otherGroup;
  for (const tag_t member : behind)
  {
    if (FSET_frec_is_a_group(member))
      for (const tag_t inner : sortedMembers(member))
        if (FREC_sort_frecs(inner, last) > 0)
          last = inner;
    if (FREC_sort_frecs(member, last) > 0)
      last = member;
  }
  // The host's Move call takes the work part first, then the records to move, and the target group
  // last.
  std::vector<tag_t> collection = moving;
  collection.insert(collection.begin(), Part::Context::GetCoreWorkPartTag());
  collection.push_back(otherGroup);
  automation("ZQOpen.Features.FeatureCollection", "Move", collection);
  reorder_feature(last, moving);
  std::vector<tag_t> group = {movedGroup};
  group.insert(group.end(), members.begin(), members.end());
  automation("ZQOpen.Features.FeatureGroup", "Close", group);

  // With the cut volume preview on, every operation of the current setup is logged as changed, so
  // the update below covers them all and not just the two whose order changed.
  if (RecordSupport::CutVolumePreview())
  {
    std::vector<OM::Object*> operations;
    if (SETUP* setup = SETUP_ask_current_setup())
      GetOperations(setup, operations);
    for (OM::Object* each : operations)
      UPDATE_log_object_changed(each, 2);
  }
  UPDATE_do_update();
  // A null operation makes the last record of the part current again, so the history is not left
  // at an earlier state.
  SetActiveOperation(nullptr);
}

FEATURE_RECORD* IPW::FindOperationRecord(const OPR* operation)
{
  if (!operation)
    return nullptr;
  // References are tried first. The name is a fallback that works only while the record carries
  // the operation's name, and it searches the operation's own part, not the work part.
  const std::vector<FEATURE_RECORD*> records = recordsOf(operation);
  if (!records.empty())
    return records.front();
  const UString name = operation->GetUserObjectName();
  return FREC_ask_frec(
      FREC_ask_frec_from_name(PART_ask_part_of_object(operation->Tag()), name.utf8()));
}

OPR* IPW::FindPreviousOperation(const OPR* operation)
{
  SETUP* setup =
      operation ? SETUP_ask_setup_in_part(PART_ask_part_of_object(operation->Tag())) : nullptr;
  if (!setup)
    return nullptr;
  std::vector<OM::Object*> operations;
  GetOperations(setup, operations);
  const auto found = std::find(operations.begin(), operations.end(), operation);
  // The first operation has no predecessor, and one outside the program has no position. In A, B,
  // C, asking for C gives B and asking for A gives null.
  if (found == operations.end() || found == operations.begin())
    return nullptr;
  return dynamic_cast<OPR*>(*(found - 1));
}

FEATURE_RECORD* IPW::FindLatestFeatureRecord()
{
  const std::vector<tag_t> records = FREC_ask_frecs_of_part(Part::Context::GetCoreWorkPartTag());
  // The last entry of the part's list is taken as the latest; an empty part gives null.
  return records.empty() ? nullptr : FREC_ask_frec(records.back());
}

void IPW::SetActiveOperation(OPR* operation)
{
  FEATURE_RECORD* record = nullptr;
  if (!operation)
    record = FindLatestFeatureRecord();
  else
  {
    record = FindOperationRecord(operation);
    if (!record)
    {
      // Without a record of its own, the operation falls back to the nearest earlier one that has
      // one. Each call goes one place back in the program, so the recursion ends at the first
      // operation, where the workpiece record is used instead.
      if (OPR* previous = FindPreviousOperation(operation))
      {
        SetActiveOperation(previous);
        return;
      }
      record = FREC_ask_frec(workpieceRecord());
    }
  }
  if (!record)
    return;
  UNDO_mark_t mark = 0;
  ERROR_ASSERT_MSG(UNDO_KT_set_mark("Set Active Operation", UNDO_invisible, &mark) == 0,
                   "mark_ifail == UNDO_KT_REQ_OK");
  // A refused change is rolled back to the mark. The mark is deleted in both cases, after any
  // rollback, so it does not pile up in the undo list.
  if (FREC_make_current_feature(record->Tag(), nullptr) != 0)
    ERROR_ASSERT_MSG(UNDO_KT_undo_to_mark(mark) == 0, "mark_ifail == UNDO_KT_REQ_OK");
  ERROR_ASSERT_MSG(UNDO_KT_delete_to_mark(mark) == 0, "mark_ifail == UNDO_KT_REQ_OK");
}

void IPW::RegisterServices()
{
  // Starts from the entries already registered, so the ones not set here survive when the whole
  // set is registered again below.
  IPWServices::Entries entries = IPWServices::Get();
  entries.operations           = operationsOf;
  entries.toolPathVolume       = createOrUpdateToolPathVolume;
  entries.createCutRecord      = [](const IFeature* feature, PARAM* operation)
  { return InProcessFeatureParms::Create(feature, operation); };
  entries.faces = [](const OM::Object* parms, std::vector<tag_t>& faces)
  {
    // The callbacks accept parameters of any class: for anything but a cut-volume record no faces
    // are added, the workpiece is NULL_TAG and the blanked state is false.
    if (const auto* record = dynamic_cast<const CutVolumeRecord*>(parms))
      record->GetFaces(faces);
  };
  entries.ipw = [](const OM::Object* parms)
  {
    const auto* record = dynamic_cast<const CutVolumeRecord*>(parms);
    return record ? record->GetIPW() : NULL_TAG;
  };
  entries.isBlanked = [](const OM::Object* parms)
  {
    const auto* record = dynamic_cast<const CutVolumeRecord*>(parms);
    return record && record->GetIsBlanked();
  };
  IPWServices::Register(entries);
}
} // namespace Vorn::Cam
