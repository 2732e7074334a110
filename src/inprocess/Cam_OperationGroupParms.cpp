/*
 * Files what an operation removes into the part's modelling history and keeps a record of its
 * swept bodies. OperationVolumeParms::Create makes that record from a list of body tags, and the
 * history later has it copy those bodies. OperationGroupParms::Create files a record into a pair
 * of feature sets that it finds again by name, then rebuilds the one Boolean that subtracts the
 * filed bodies from the stock. The name is thus the link between calls: after a rename the next
 * filing finds no group and starts a new one. Host errors are mostly turned into codes, and a
 * replaced object is logged for deletion rather than deleted at once.
 */
#include "inprocess/Cam_OperationGroupParms.h"

#include "cam/Opr.h"
#include "inprocess/Cam_CutVolumeRecords.h"
#include "inprocess/Cam_IPWOperations.h"
#include "inprocess/Cam_RecordSupport.h"
#include "kernel/SolidEntity.h"
#include "kernel/vk.h"
#include "modl/BooleanParms.h"
#include "modl/CamRecords.h"
#include "modl/CutVolumeHistory.h"
#include "modl/FeatureRecord.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "sys/Tolerance.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <algorithm>
#include <exception>

namespace Vorn::Cam
{
int             OperationVolumeParms::ThisClassId = 0;
// References, not copies: a class id assigned after static initialisation is seen through these
// names too, where a copied int would keep its first value.
int&            MachiningOperationClassId   = MachiningOperation::ThisClassId;
int&            OperationGroupParmsClassId  = OperationGroupParms::ThisClassId;
int&            OperationVolumeParmsClassId = OperationVolumeParms::ThisClassId;
OM::AttributeId OperationVolumeParms::m_operationAttId, OperationVolumeParms::m_solidBodiesAttId;

namespace
{
// Answered by OperationVolumeParms::CreateBody when not one of the stored bodies could be copied.
constexpr int kErrorNoBody   = 690025;
// Used twice and to be kept the same: as the work layer while the volume record is made, and as
// the layer handed on with the copied bodies.
constexpr int kSweepLayer    = 201;
constexpr int kBlankGeometry = 3001;
constexpr int kSolidBodies   = 70;

UString nameOf(const OPR* operation)
{
  return operation ? operation->GetUserObjectName() : UString();
}

// The body reference of the operation's first blank body; NULL_TAG without blank.
tag_t blankOf(const OPR* operation, const char* multipleBlanks)
{
  const std::vector<tag_t> blank = operation->GetGeometry(kBlankGeometry, kSolidBodies, 0);
  ERROR_ASSERT_MSG(blank.size() == 1, multipleBlanks);
  return blank.empty() ? NULL_TAG : BREF_ask_bref_of_eidbody(blank.front());
}

// The body reference of the work part's in-process workpiece record, NULL_TAG while the part has
// none.
tag_t workpieceOf()
{
  // The class is looked up by its registered name, so this code needs no header of it; while it is
  // not registered the search is skipped as if there were no record.
  const OM::ClassInfo* workpiece = OM::FindClassByName("Vorn::Cam::InProcessWorkpieceParms");
  // A derived class counts as well, and the first match in the part's record order wins.
  if (workpiece)
    for (const tag_t frec : FREC_ask_frecs_of_part(Part::Context::GetCoreWorkPartTag()))
      if (const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(frec);
          parms && OM::IsSubClass(parms->ClassId(), workpiece->classId))
        return BREF_ask_bref_of_frec(frec);
  // Reached when no record matched. Where execution goes on, the NULL_TAG makes CreateSubtract
  // build nothing.
  ERROR_ASSERT_MSG(false, "OperationGroupParms::Create() needs blank");
  return NULL_TAG;
}

// A Boolean that subtracts the tools from the target and keeps them, built now. A host error is
// logged and answered as its code; the record made so far stays in the part.
tag_t buildSubtract(tag_t target, const std::vector<tag_t>& tools, int* failure)
{
  UNDO_mark_t mark = 0;
  UNDO_KT_set_mark("Subtract In Process Feature", UNDO_visible, &mark);
  tag_t record = NULL_TAG;
  try
  {
    // The tag is kept before the build starts, so an error further down still returns a record
    // along with its code. If this call itself throws, the answer is NULL_TAG with a code; callers
    // therefore look at both values.
    record      = ModlFeature::CreateBooleanFeature(PART_ask_part_of_object(target),
                                                    ModlFeature::BooleanParameters::kSubtract, target,
                                                    tools, true);
    auto* parms = static_cast<ModlFeature::BooleanParameters*>(FREC_ask_parms_of_frec(record));
    // The target is consumed while the tools are kept (the true passed above). These options must
    // be set before the record is built below.
    parms->SetKeepTargetOption(false);
    parms->SetDistanceTolerance(EQ_ask_length_tolerance());
    FREC_set_sign(record, 2);
    CM_create_frec_mbf(record, 0, nullptr);
    UPDATE_do_update();
  }
  catch (...)
  {
    const int code =
        RecordSupport::CodeOf(std::current_exception(), __FILE__, __LINE__, "operation volume");
    // Written on an error alone, so callers start their variable at 0 and read 0 as success.
    if (failure)
      *failure = code;
    // Drops the mark without rolling back to it. Undoing to the mark first, as
    // OperationVolumeParms::Create does, would take the record away as well.
    UNDO_KT_delete_to_mark(mark);
  }
  return record;
}
} // namespace

tag_t FindGroupByName(tag_t part, const UString& name)
{
  // The kind is tested before the name, so a record of another kind with the same name is passed
  // over. With two groups of one name the first in the part's order is taken.
  for (const tag_t frec : FREC_ask_frecs_of_part(part))
    if (FSET_frec_is_a_group(frec) && FREC_ask_displayed_legacy_name(frec) == name)
      return frec;
  return NULL_TAG;
}

tag_t FindSubtractOfGroup(tag_t group)
{
  for (const tag_t member : FSET_GetMembersOfFeatureSet(group))
    if (IsBoolean(member))
      return member;
  return NULL_TAG;
}

// ---------------------------------------------------------------------------------------------
// The operation's feature sets

template <class Self> UString OperationSetParms<Self>::ask_name_prefix() const
{
  return nameOf(GetOperation());
}

template <class Self> OPR* OperationSetParms<Self>::GetOperation() const
{
  // Null when the tag leads to no object or to one that is not an OPR; nameOf turns that into an
  // empty name.
  return dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(m_operation));
}

template <class Self> void OperationSetParms<Self>::SetOperation(OPR* operation)
{
  // Goes through the object model with the attribute's id instead of assigning m_operation, so
  // that the operation is held as a reference.
  OM::SetReferencedObject(this, m_operationAttId, operation);
}

// The member templates are defined in this source file, so both instantiations are made here for
// other sources to link against. A further class built on OperationSetParms needs its own line.
template class OperationSetParms<MachiningOperation>;
template class OperationSetParms<OperationGroupParms>;

tag_t MachiningOperation::Create(OPR* operation, FEATURE_RECORD* toolRecord)
{
  if (!operation || !toolRecord)
    return NULL_TAG;
  // The set holds one or two members: the tool record, and the Boolean when the preview is on, a
  // blank exists and the build succeeded.
  std::vector<tag_t> members = {toolRecord->Tag()};
  if (RecordSupport::CutVolumePreview())
    if (const tag_t target = blankOf(operation, "MachiningOperation::Create() has multiple blanks");
        target != NULL_TAG)
    {
      int         failure = 0;
      const tag_t boolean = buildSubtract(target, FREC_ask_brefs(toolRecord->Tag()), &failure);
      // A Boolean that failed to build is left out of the set, although its record stays in the
      // part. OperationGroupParms::Create differs: it files the failed one and attaches a
      // diagnostic.
      if (boolean != NULL_TAG && failure == 0)
        members.push_back(boolean);
    }
  return FSET_create_fset(PART_ask_part_of_object(toolRecord->Tag()), members.data(),
                          static_cast<int>(members.size()), 1, nameOf(operation));
}

tag_t OperationGroupParms::GetSubtract(tag_t group)
{
  return FindSubtractOfGroup(group);
}

tag_t OperationGroupParms::CreateSubtract(tag_t target, const std::vector<tag_t>& members,
                                          int* failure)
{
  if (target == NULL_TAG || members.empty())
    return NULL_TAG;
  // Flattens the members into one tool list: two members with two and one body references give a
  // single Boolean with three tools. Null references are dropped, and with none left no Boolean is
  // made.
  std::vector<tag_t> tools;
  for (const tag_t member : members)
    for (const tag_t bref : FREC_ask_brefs(member))
      if (bref != NULL_TAG)
        tools.push_back(bref);
  if (tools.empty())
    return NULL_TAG;
  return buildSubtract(target, tools, failure);
}

FEATURE_RECORD* OperationGroupParms::Create(OPR* operation, FEATURE_RECORD* member)
{
  // With both previews on, the feature-based one decides the target: the in-process workpiece
  // instead of the operation's blank.
  const bool featureBased = RecordSupport::FeaturePreview();
  if (!featureBased && !RecordSupport::CutVolumePreview())
    return nullptr;
  if (!ERROR_ASSERT_MSG(operation != nullptr, "Operation must exist") || !operation)
    return nullptr;
  const tag_t target =
      featureBased ? workpieceOf()
                   : blankOf(operation, "OperationGroupParms::Create() has multiple blanks");

  // The groups go into the member's own part; the work part serves only when there is no member to
  // ask.
  const tag_t part =
      member ? PART_ask_part_of_object(member->Tag()) : Part::Context::GetCoreWorkPartTag();
  const UString name  = nameOf(operation);
  tag_t         group = FindGroupByName(part, name);
  if (group == NULL_TAG)
    group = FSET_create_fset(part, nullptr, 0, 1, name);
  if (member)
  {
    // For an operation named MILL_1 the outer group is MILL_1 and the inner set MILL_1_Features.
    // Both lookups depend on these exact names.
    const UString featuresName = UString::Format("%U_Features", &name);
    tag_t         features     = FindGroupByName(part, featuresName);
    const tag_t   one[]        = {member->Tag()};
    if (features == NULL_TAG)
    {
      features = FSET_create_fset(part, one, 1, 1, featuresName);
      FSET_append_members(group, {features}, true, true, true);
    }
    FSET_append_members(features, {member->Tag()}, true, true, true);
    // The old subtraction is looked up before the new one is appended, because GetSubtract returns
    // the first Boolean it meets in the group. It is only logged here and goes with an update.
    if (const tag_t old = GetSubtract(group); old != NULL_TAG)
      if (OM::Object* object = TAG_ask_pointer_of_tag(old))
        UPDATE_log_object_to_delete(object);
    int         failure  = 0;
    // Reads the members back from the set, so the new Boolean covers the records filed earlier
    // too. The member must therefore have been appended before this point.
    const tag_t subtract = CreateSubtract(target, FSET_GetMembersOfFeatureSet(features), &failure);
    if (subtract != NULL_TAG && FREC_ask_frec(subtract))
      FSET_append_members(group, {subtract}, true, true, true);
    // The preview would show the stock as if nothing were cut: the group says why.
    if (failure != 0)
      FREC_log_diagnostic(group, failure, 1, 2,
                          UString::Format("The stock of %U is shown uncut: its subtraction "
                                          "failed with error %d",
                                          &name, failure));
  }
  return FREC_ask_frec(group);
}

// ---------------------------------------------------------------------------------------------
// The operation's tool path volume

FEATURE_RECORD* OperationVolumeParms::Create(const OPR* operation, std::vector<unsigned> bodies)
{
  UNDO_mark_t mark = 0;
  if (const int code = UNDO_KT_set_mark("Tool Path Volume", UNDO_visible, &mark); code != 0)
    ERROR_RAISE(code, "Undo error");
  if (!operation)
    return nullptr;
  LAYER_push_work_layer_quiet(kSweepLayer);
  // An exception is held here until the work layer has been popped. Left to escape at once, it
  // would leave the user's work layer switched to the sweep layer.
  std::exception_ptr held;
  FEATURE_RECORD*    record = nullptr;
  try
  {
    record      = FREC_ask_frec(CM_create_frec(ThisClassId));
    auto* parms = GetThis(record);
    // The operation and the bodies must be in the parameters before CreateVolume builds the record
    // from them.
    parms->SetOperation(operation);
    parms->SetSolidBodies(bodies);
    FREC_set_custom_name(record->Tag(), parms->ask_name_prefix());
    int code = parms->CreateVolume(record);
    if (code == 0)
    {
      try
      {
        UPDATE_do_update();
      }
      catch (...)
      {
        // An error of the update becomes a code like one from CreateVolume, so both failures take
        // the same undo path below.
        code =
            RecordSupport::CodeOf(std::current_exception(), __FILE__, __LINE__, "operation volume");
      }
    }
    if (code != 0)
    {
      // Rolls the part back to the mark, which removes the new record, then drops the mark. The
      // pointer is cleared because it would refer to a record that is gone.
      UNDO_KT_undo_to_mark(mark);
      UNDO_KT_delete_to_mark(mark);
      record = nullptr;
    }
  }
  catch (...)
  {
    held = std::current_exception();
  }
  LAYER_pop_work_layer_quiet();
  if (held)
    std::rethrow_exception(held);
  return record;
}

int OperationVolumeParms::CreateVolume(FEATURE_RECORD* record) const
{
  try
  {
    // Building can throw; the catch turns that into a code so that Create can undo instead of
    // passing the exception on.
    CM_create_frec_mbf(record->Tag(), 0, nullptr, false);
  }
  catch (...)
  {
    return RecordSupport::CodeOf(std::current_exception(), __FILE__, __LINE__, "operation volume");
  }
  return 0;
}

int OperationVolumeParms::CreateFeatureGroup(FEATURE_RECORD*) const
{
  OPR* operation = GetOperation();
  if (!ERROR_ASSERT_MSG(operation != nullptr,
                        "OperationVolumeParms::CreateFeatureGroup() - no operation defined") ||
      !operation)
    return 0;
  try
  {
    // Works from the operation alone; the record argument is not used. The call is answered
    // through the registry, so the subsystem has to be loaded.
    IPW::CreateOrUpdateToolPathVolume(operation, nullptr);
  }
  catch (...)
  {
    return RecordSupport::CodeOf(std::current_exception(), __FILE__, __LINE__, "operation volume");
  }
  return 0;
}

int OperationVolumeParms::CreateBody(FEATURE_RECORD* record, int, tag_t* body)
{
  // The single-body output is cleared and stays NULL_TAG; the bodies are handed over through
  // LabelAndTrack, since the record can have several.
  if (body)
    *body = NULL_TAG;
  std::vector<tag_t> copies;
  for (const tag_t solid : m_solidBodies)
  {
    // Goes from the stored tag to the solid's body and on to the kernel body. An entry that is
    // null or breaks off on the way is skipped: of {0, A, B}, with A lacking a kernel body, only B
    // is copied.
    const tag_t entity = solid != NULL_TAG ? ES_solid_ask_body(solid) : NULL_TAG;
    const tag_t kernel = entity != NULL_TAG ? ES_solid_ask_brevik_tag(entity) : NULL_TAG;
    if (kernel == NULL_TAG)
      continue;
    if (const tag_t copy = RecordSupport::FirstCopyOf(kernel); copy != NULL_TAG)
      copies.push_back(copy);
  }
  if (copies.empty())
    return kErrorNoBody;
  CutVolumeRecord::LabelAndTrack(record, copies, kSweepLayer);
  return 0;
}

int OperationVolumeParms::ApplyFeature(FEATURE_RECORD* record)
{
  // Registers an empty list of tool bodies: this record adds bodies of its own and uses up no
  // others.
  FREC_set_tool_bodies(record->Tag(), 0, nullptr);
  return 0;
}

OPR* OperationVolumeParms::GetOperation() const
{
  return dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(m_operation));
}

void OperationVolumeParms::SetOperation(const OPR* operation)
{
  OM::SetReferencedObject(this, m_operationAttId, operation);
}

tag_t OperationVolumeParms::GetSolidBody(int index) const
{
  // Valid indices run from 0 to the count less one; a negative index raises the same error as one
  // too large.
  if (index < 0 || index >= GetNumberSolidBodies())
    OM::ThrowIndexOutOfRange(index, 0, GetNumberSolidBodies());
  return m_solidBodies[static_cast<std::size_t>(index)];
}

void OperationVolumeParms::SetSolidBodies(const std::vector<unsigned>& bodies)
{
  // The old bodies go at the next update; one given again stays.
  for (const tag_t old : m_solidBodies)
    if (old != NULL_TAG && std::find(bodies.begin(), bodies.end(), old) == bodies.end())
      if (OM::Object* object = TAG_ask_pointer_of_tag(old))
        UPDATE_log_object_to_delete(object);
  OM::Value value;
  // Zeros are stored as null entries, so positions match the caller's list. With {5, 7} stored and
  // {7, 0} given, 5 is logged for deletion, 7 stays, and the new list has two entries.
  for (const unsigned body : bodies)
  {
    if (body != 0)
      Solid::ObjectOf(body);
    value.items.emplace_back(static_cast<tag_t>(body));
  }
  OM::SetAttributeValue(this, m_solidBodiesAttId, value);
}

FEATURE_RECORD* OperationVolumeParms::GetFeatureRecord() const
{
  return FREC_ask_frec(OM_ask_subobject_owner(this));
}

OperationVolumeParms* OperationVolumeParms::GetThis(FEATURE_RECORD* record)
{
  return record ? dynamic_cast<OperationVolumeParms*>(record->Parms()) : nullptr;
}

void OperationVolumeParms::implement_on_reference_deleted(OM::MethodicObject*,
                                                          const OM::AttributeId& attribute,
                                                          OM::MethodicObject*,
                                                          OM_deleted_ref_action_t*)
{
  // Losing one of the solid bodies changes nothing here; only the loss of the operation takes the
  // set with it.
  if (attribute != m_operationAttId)
    return;
  // Deletes the set that directly holds the record, not just the record. Deletion is logged
  // because this runs while another object is being deleted.
  if (const FEATURE_RECORD* record = GetFeatureRecord())
    if (const tag_t group = FSET_frec_ask_group_of_member(record->Tag()); group != NULL_TAG)
      if (OM::Object* object = TAG_ask_pointer_of_tag(group))
        UPDATE_log_object_to_delete(object);
}
} // namespace Vorn::Cam
