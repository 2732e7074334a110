/*
 * Runs a program group whose operations are cut as one combined tool path. Membership checks admit
 * only operations that share a tool and a class, so the first member can stand for the whole group
 * when the kind of output is chosen. Generation runs in three steps that share the path, the item
 * manager and, for hole-making members, one merged motion ring: pre_generate builds them,
 * generate_path fills the path, and post_generate restores the members and frees the ring and
 * manager. Feature-based members use a stored feature list instead, which is brought into line
 * with the operations whenever the sequence is read.
 */
#include "optimisation/NCOPTIM_trav.h"

#include "cam/App.h"
#include "cam/CamNames.h"
#include "cam/Cutter.h"
#include "cam/MergePath.h"
#include "cam/MotionFilter.h"
#include "cam/Opr.h"
#include "cam/OptimizeOutput.h"
#include "cam/StepOverParams.h"
#include "cam/ToolPath.h"
#include "engine/DBC.h"
#include "fbm/Diagnostics.h"
#include "fbm/DiagnosticsObject.h"
#include "feature_groups/mfm.h"
#include "feature_sets/Cam_IFeatureSet.h"
#include "feature_sets/Cam_IFeatureSetMutator.h"
#include "foundation/Cam_FeatureStandardFamily.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "optimisation/ncoptim.h"
#include "optimisation/ncoptim_output_services.h"
#include "optimisation/odm.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/Mtx3.h"
#include "sys/RunMode.h"
#include "sys/Tolerance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace Vorn
{
namespace
{
using Cam::IFeature;
using Cam::IInProcessFeature;

constexpr double kMcsTolerance = 1e-10;

// Compares exact class ids, so an operation of a class derived from either one does not count,
// unlike the IsKindOf tests used for feature operations.
bool isLegacyHoleMaking(const OPR* operation)
{
  return operation && (operation->ClassId() == HMOP::ThisClassId ||
                       operation->ClassId() == PMOP_fb::ThisClassId);
}

std::vector<IInProcessFeature*> inProcessFeaturesOf(const OPR* operation)
{
  std::vector<IInProcessFeature*> out;
  for (OM::Object* object : operation->GetInProcessFeatures())
  {
    auto* feature = dynamic_cast<IInProcessFeature*>(object);
    DBC_REQUIRE(feature != nullptr);
    if (feature)
      out.push_back(feature);
  }
  return out;
}

// Gives NULL_TAG when the feature behind the in-process feature is not an NCFEAT record; callers
// skip such entries instead of treating them as equal to each other.
tag_t ncFeatureTagOf(const IInProcessFeature* inProcess)
{
  auto* record = dynamic_cast<NCFEAT*>(inProcess->GetFeature());
  return record ? record->GetTag() : NULL_TAG;
}

// The buffer, when given, must hold at least kMessageLength characters; longer text is cut and
// still terminated.
void writeMessage(char* message, const char* text)
{
  if (message)
    std::snprintf(message, NCOPTIM_trav::kMessageLength, "%s", text);
}

// Equal tags settle the question at once, also when both are null. Different tags still match if
// the origins lie within 1e-10 of each other and the matrices agree to the same tolerance: origins
// (0,0,0) and (0,0,1e-11) with equal matrices are the same MCS. An operation whose system cannot
// be read matches nothing but its own tag.
bool sameMcs(const OPR* a, const OPR* b)
{
  const tag_t mcsA = OPR_ask_mcs(a), mcsB = OPR_ask_mcs(b);
  if (mcsA == mcsB)
    return true;
  double originA[3], originB[3], matrixA[9], matrixB[9];
  if (!OPR_ask_msys(a, originA, matrixA) || !OPR_ask_msys(b, originB, matrixB))
    return false;
  const double dx = originA[0] - originB[0], dy = originA[1] - originB[1],
               dz = originA[2] - originB[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz) <= kMcsTolerance &&
         MTX3_is_equal(matrixA, matrixB, kMcsTolerance);
}

// The group's feature list with both faces; nulls when it has none (or one of another kind).
struct FeatureListFaces
{
  Cam::IFeatureSetMutator* mutator = nullptr;
  Cam::IFeatureSet*        set     = nullptr;
};
FeatureListFaces featureListOf(const PARAM* group)
{
  FeatureListFaces faces;
  tag_t            list = NULL_TAG;
  if (!group->ask_eid_value(NCOPTIM_trav::kFeatureList, &list))
    return faces;
  OM::Object* object = TAG_ask_pointer_of_tag(list);
  if (!object)
    return faces;
  // Each interface comes back as a void pointer and must be cast to exactly the type that was
  // asked for. Either may be null on its own, so callers that need both test both.
  faces.mutator = static_cast<Cam::IFeatureSetMutator*>(
      object->GetInterfaceByTypeInfo(typeid(Cam::IFeatureSetMutator)));
  faces.set =
      static_cast<Cam::IFeatureSet*>(object->GetInterfaceByTypeInfo(typeid(Cam::IFeatureSet)));
  return faces;
}

std::vector<IFeature*> nonNull(std::vector<IFeature*> features)
{
  features.erase(std::remove(features.begin(), features.end(), nullptr), features.end());
  return features;
}

bool contains(const std::vector<IFeature*>& features, const IFeature* feature)
{
  return std::find(features.begin(), features.end(), feature) != features.end();
}
} // namespace

// ---- creation and identity ----

NCOPTIM_trav* NCOPTIM_trav::Create(tag_t part, bool condemned)
{
  auto* group = Cam::Schema::NewObject<NCOPTIM_trav>();
  if (group)
    group->init_object(part, condemned);
  return group;
}

// Sets the resequence method to 1, one of the values optimize() looks at when it decides whether a
// tool is required.
void NCOPTIM_trav::init_object(tag_t part, bool condemned)
{
  (void)part;
  InitCreate(UString());
  if (condemned)
    condemn();
  set_int_value(kResequenceMethod, 1);
}

// The new group is created in the work part, whatever part this group is in, and receives only the
// name here; a null name leaves the one it was created with.
NCOPTIM_trav* NCOPTIM_trav::create_dup(const char* name) const
{
  NCOPTIM_trav* group = Create(CONTEXT_ask_work_part(), false);
  if (group && name)
    group->SetName(UString(name));
  return group;
}

NCOPTIM_trav* NCOPTIM_trav::create_dup_and_name() const
{
  char name[CAM_default_name_buffer] = {};
  // Keeps at most 128 bytes of the name plus the terminator. The existence test then runs on the
  // shortened text, since that is what the copy will be called.
  std::snprintf(name, 129, "%s", GetName().utf8());
  if (CAM_name_exists(name))
    CAM_ask_default_name(ThisClassId, nullptr, name);
  return create_dup(name);
}

const char* NCOPTIM_trav::ask_ui_class_name() const
{
  return CAM_ask_ui_comp_run_old_style_dialogs() ? nullptr : "Vorn::CamUI::OptimizeTraverseGroup";
}

void NCOPTIM_trav::ask_help_context(char* buffer, int size) const
{
  if (buffer && size > 0)
    std::snprintf(buffer, static_cast<size_t>(size), "%s", "UI_CAM_NCOPTIM_TRAV_GROUP");
}

PARAM* NCOPTIM_trav::ask_tool_used() const
{
  // Looks at the first member only. That is enough because IsSimilarOpr turns away operations with
  // another cutter; the answer is null for an empty group or when the first member is not an
  // operation.
  const PARAM* first = ask_next_obj_in_list(NCGRP_member_any, nullptr);
  const auto*  op    = dynamic_cast<const OPR*>(first);
  return op ? op->ask_cutter() : nullptr;
}

void NCOPTIM_trav::SetFeatureChanged(bool changed)
{
  // The object is logged before the write, so that undo has the old value to return to.
  OM::OM__log(this);
  m_featureChanged = changed;
}

OPR* NCOPTIM_trav::firstMember() const
{
  return ask_next_opr(nullptr);
}

// Judges the group by its first operation alone, which works because members must have equal class
// ids. The result picks the branch in generate_path, where kNone means that nothing is output.
NCOPTIM_trav::OptimizeGroupType NCOPTIM_trav::GetType() const
{
  const OPR* first = GetFirstOperation();
  if (!first)
    return kNone;
  if (isLegacyHoleMaking(first))
    return kLegacyHoleMaking;
  if (first->IsKindOf(Cam::HoleDrilling::ThisClassId))
    return kHoleDrilling;
  if (first->IsKindOf(Cam::CylinderMilling::ThisClassId))
    return kCylinderMilling;
  if (first->IsKindOf(Cam::ThreadMilling::ThisClassId))
    return kThreadMilling;
  if (first->IsKindOf(Cam::ChamferMilling::ThisClassId))
    return kChamferMilling;
  if (first->IsKindOf(Cam::RadialGrooveMilling::ThisClassId))
    return kRadialGroove;
  return kNone;
}

// ---- membership ----

bool NCOPTIM_trav::IsNewOprType(const OPR* operation)
{
  return operation && operation->IsKindOf(Cam::FeatureOperation::ThisClassId);
}

// Tests tool, MCS and class in that order, so the message names the first difference found.
// Feature operations may have different coordinate systems; for the others the MCS must agree
// unless multiple systems are allowed. A null operation is refused without a message.
bool NCOPTIM_trav::IsSimilarOpr(const OPR* a, const OPR* b, char* message)
{
  if (!a || !b)
    return false;
  if (a->ask_cutter() != b->ask_cutter())
    return writeMessage(message, "Operations are not using the same tool"), false;
  if (!IsNewOprType(a) && !MFM_is_ncoptim_allow_multiple_mcs() && !sameMcs(a, b))
    return writeMessage(message, "Operations have different MSYS"), false;
  if (a->ClassId() != b->ClassId())
    return writeMessage(message, "Operations are not the same type"), false;
  return true;
}

// The message is cleared first, so a refusal that has no text of its own, such as a non-operation
// or an already machined feature, leaves an empty string and not stale text. The candidate is
// compared with the first member only, which stands for the rest.
bool NCOPTIM_trav::can_accept_object(const PARAM* object, char* message) const
{
  if (message)
    message[0] = '\0';
  const auto* operation = dynamic_cast<const OPR*>(object);
  if (!operation)
    return false;
  if (!isLegacyHoleMaking(operation) && !IsNewOprType(operation))
    return writeMessage(message, "Only Hole Making or Additive operations are allowed"), false;
  if (IsNewOprType(operation) && PARAM_ask_num_of_inst(operation) > 1)
    return false;
  if (const OPR* first = firstMember(); first && !IsSimilarOpr(first, operation, message))
    return false;
  if (!IsNewOprType(operation))
    return true;
  // The const is cast away only to fit the array parameter; HasSameMachiningFeature just reads the
  // operations.
  OPR* const one[] = {const_cast<OPR*>(operation)};
  return !HasSameMachiningFeature(1, one);
}

bool NCOPTIM_trav::CanAcceptObjects(int count, const tag_t* tags,
                                    std::vector<UString>* /*messages*/) const
{
  if (count < 1 || !tags)
    return false;
  // Tags that do not lead to an operation become null entries here and are refused by
  // can_accept_object below.
  std::vector<OPR*> objects;
  for (int i = 0; i < count; ++i)
    objects.push_back(dynamic_cast<OPR*>(OM_ask_object_of_tag(tags[i])));
  const OPR* reference = firstMember();
  if (reference)
  {
    for (OPR* object : objects)
      if (!can_accept_object(object, nullptr))
        return false;
  }
  else
  {
    // With no member to compare against, the first candidate becomes the reference. It may be null
    // at this point, but the pass for i = 0 refuses a null before IsSimilarOpr or the test after
    // the loop can use it.
    reference = objects.front();
    for (std::size_t i = 0; i < objects.size(); ++i)
      if (!can_accept_object(objects[i], nullptr) ||
          (i > 0 && !IsSimilarOpr(reference, objects[i], nullptr)))
        return false;
  }
  // The candidates are tested again as one batch, because the single checks compare each one only
  // with existing members. Two new operations that both machine feature F1 pass one by one but
  // fail here.
  if (IsNewOprType(reference))
    return !HasSameMachiningFeature(count, objects.data());
  return true;
}

// Collects the feature tags of the present members, then adds those of the candidates one at a
// time; a tag that is already in the set is a clash. Since candidate tags go into the same set,
// clashes among the candidates are found too. A null or non-feature operation among the candidates
// also answers true, so callers must rule those out first if they mean something else.
bool NCOPTIM_trav::HasSameMachiningFeature(int count, OPR* const* operations) const
{
  std::set<tag_t> machined;
  for (OPR* member = ask_next_opr(nullptr); member; member = ask_next_opr(member))
    if (IsNewOprType(member))
      for (IInProcessFeature* inProcess : inProcessFeaturesOf(member))
        if (const tag_t tag = ncFeatureTagOf(inProcess))
          machined.insert(tag);
  for (int i = 0; i < count; ++i)
  {
    const OPR* operation = operations ? operations[i] : nullptr;
    if (!IsNewOprType(operation))
      return true;
    for (IInProcessFeature* inProcess : inProcessFeaturesOf(operation))
    {
      const tag_t tag = ncFeatureTagOf(inProcess);
      if (tag == NULL_TAG)
        continue;
      if (!machined.insert(tag).second)
        return true;
    }
  }
  return false;
}

// Keeps the stored member snapshot in step with the list after a removal, and drops the combined
// path once no operation is left. It reads the member's tag, so the object must still exist after
// the base class has unlinked it. Running it twice for one member is harmless to the snapshot, as
// the second search finds nothing.
void NCOPTIM_trav::afterRemoval(PARAM* member)
{
  if (dynamic_cast<OPR*>(member))
  {
    std::vector<tag_t> members;
    ask_tag_vla(kSnapshotMembers, &members);
    const auto found = std::find(members.begin(), members.end(), member->Tag());
    if (found != members.end())
    {
      members.erase(found);
      std::vector<UString> names;
      // Tags and names are parallel arrays, so a tag that no longer resolves gets an empty name to
      // keep the later entries at the right index.
      for (const tag_t tag : members)
        if (const auto* object = dynamic_cast<const CSO*>(TAG_ask_pointer_of_tag(tag)))
          names.push_back(object->GetName());
        else
          names.emplace_back();
      set_tag_vla(kSnapshotMembers, members);
      set_string_vla(kSnapshotNames, static_cast<int>(names.size()), names.data());
    }
  }
  if (ask_opr_count() == 0)
    delete_path();
}

bool NCOPTIM_trav::remove_from_member_list(PARAM* object)
{
  const bool removed = NCOPTIM::remove_from_member_list(object);
  afterRemoval(object);
  return removed;
}

bool NCOPTIM_trav::remove_from_list(PARAM* object)
{
  const bool removed = NCOPTIM::remove_from_list(object);
  afterRemoval(object);
  return removed;
}

// ---- feature sequence ----

void NCOPTIM_trav::GetFeaturesFromOperations(std::vector<IFeature*>& out) const
{
  // The first member decides whether the group is feature based; an empty group adds nothing.
  // Features are appended in member order and what the caller already has in the vector stays.
  if (!IsNewOprType(firstMember()))
    return;
  for (OPR* member = ask_next_opr(nullptr); member; member = ask_next_opr(member))
    if (IsNewOprType(member))
      for (IInProcessFeature* inProcess : inProcessFeaturesOf(member))
        if (auto* feature = dynamic_cast<IFeature*>(inProcess->GetFeature()))
          out.push_back(feature);
}

// Returns the stored cutting order after matching it to the operations, and creates the list on
// first use. An empty list is filled with an optimized sequence. Otherwise the stored order is
// kept: with {F3, F1, F2} stored and operations machining F1, F2 and F4, F3 is removed and F4
// inserted while F1 and F2 are left alone.
void NCOPTIM_trav::GetFeatures(std::vector<IFeature*>& out)
{
  if (!IsNewOprType(firstMember()))
    return;
  FeatureListFaces list = featureListOf(this);
  if (!list.mutator)
  {
    list.mutator     = Cam::StandardFeatureSetFactory::MakeFeatureList(this);
    OM::Object* made = list.mutator ? list.mutator->GetBaseOMObject() : nullptr;
    if (made && made->Tag() != NULL_TAG)
      set_eid_value(kFeatureList, made->Tag());
    list.set =
        made
            ? static_cast<Cam::IFeatureSet*>(made->GetInterfaceByTypeInfo(typeid(Cam::IFeatureSet)))
            : nullptr;
  }
  if (!list.set || !list.mutator)
    return;
  std::vector<IFeature*> fromOperations;
  GetFeaturesFromOperations(fromOperations);
  const std::vector<IFeature*> stored = nonNull(list.set->GetFeatures());
  if (stored.empty())
  {
    if (fromOperations.empty())
      return;
    // OptimizeSequence writes to the caller's vector, so only the entries from this position on
    // are put in the list.
    const std::size_t start = out.size();
    Cam::FeatureUtils::OptimizeSequence(fromOperations, true, true, out);
    for (std::size_t i = start; i < out.size(); ++i)
      list.mutator->InsertFeature(out[i]);
    return;
  }
  // Same size and same content means nothing to update, even if the operations give the features
  // in another order; this is what preserves a sequence set by SetFeatureSequence.
  if (stored.size() == fromOperations.size() &&
      std::all_of(stored.begin(), stored.end(),
                  [&](IFeature* feature) { return contains(fromOperations, feature); }))
  {
    out = stored;
    return;
  }
  for (IFeature* feature : stored)
    if (!contains(fromOperations, feature))
      list.mutator->RemoveFeature(feature);
  // The list is read again after the removals, so that the insert test sees what is really left in
  // it.
  const std::vector<IFeature*> kept = nonNull(list.set->GetFeatures());
  for (IFeature* feature : fromOperations)
    if (!contains(kept, feature))
      list.mutator->InsertFeature(feature);
  out = nonNull(list.set->GetFeatures());
}

// Accepts only a reordering of what is stored: with {A, B, C} stored, {C, A, B} is taken, while
// {A, B} and {A, B, D} are refused and the list stays as it was. A successful change marks the
// group for regeneration.
bool NCOPTIM_trav::SetFeatureSequence(const std::vector<IFeature*>& sequence)
{
  if (!IsNewOprType(firstMember()) || sequence.empty())
    return false;
  const FeatureListFaces list = featureListOf(this);
  if (!list.mutator || !list.set)
    return false;
  const std::vector<IFeature*> stored = nonNull(list.set->GetFeatures());
  if (stored.size() != sequence.size() ||
      !std::all_of(stored.begin(), stored.end(),
                   [&](IFeature* feature) { return contains(sequence, feature); }))
    return false;
  // All features are taken out before the first is put back, so the list is rebuilt in the order
  // of the insertions.
  for (IFeature* feature : sequence)
    list.mutator->RemoveFeature(feature);
  for (IFeature* feature : sequence)
    list.mutator->InsertFeature(feature);
  set_update_record(PARAM_gen_regenerate);
  return true;
}

// ---- tool axis ----

bool NCOPTIM_trav::IsToolAxisConstant() const
{
  std::vector<IFeature*> features;
  GetFeaturesFromOperations(features);
  if (features.size() < 2)
    return true;
  const auto axisOf = [](const IFeature* feature)
  {
    // A feature that cannot give an axis counts as pointing along +Z.
    Math::Vector3 axis(0.0, 0.0, 1.0);
    DBC_REQUIRE(feature != nullptr);
    if (feature && !feature->GetAxisZ(axis))
      axis = Math::Vector3(0.0, 0.0, 1.0);
    return axis;
  };
  const Math::Vector3 reference = axisOf(features.front());
  for (std::size_t i = 1; i < features.size(); ++i)
  {
    const Math::Vector3 axis = axisOf(features[i]);
    const double        dx = axis[0] - reference[0], dy = axis[1] - reference[1],
                 dz = axis[2] - reference[2];
    // The length of the difference vector is tested, so direction matters: (0,0,1) against
    // (0,0,-1) gives 2 and is not constant, although both lie on one line.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > EQ_ask_number_tolerance())
      return false;
  }
  return true;
}

bool NCOPTIM_trav::IsToolAxisEqualToMCS(IInProcessFeature* feature) const
{
  const OPR* first = GetFirstOperation();
  if (!feature || !IsNewOprType(first))
    return false;
  Math::Vector3 axis(0.0, 0.0, 1.0);
  feature->GetToolAxis(axis);
  double origin[3], matrix[9];
  // Without a readable coordinate system the axis is compared with absolute +Z, through its Z
  // component alone.
  if (!OPR_ask_msys(first, origin, matrix))
    return std::abs(axis[2] - 1.0) <= EQ_ask_number_tolerance();
  // Elements 6 to 8 of the matrix are the Z axis of the MCS. An axis of (0,0,1) with a Z row of
  // (0,0,1) gives 0 and matches; a tilted Z row does not.
  const double dx = axis[0] - matrix[6], dy = axis[1] - matrix[7], dz = axis[2] - matrix[8];
  return std::sqrt(dx * dx + dy * dy + dz * dz) <= EQ_ask_number_tolerance();
}

void NCOPTIM_trav::PostToolAxisType(MOM* mom, int type) const
{
  OPR*        first = GetFirstOperation();
  const auto& post  = NcoptimOutputServices::Get().postToolAxisType;
  if (IsNewOprType(first) && post)
    post(first, mom, type);
}

void NCOPTIM_trav::addToolAxisTypeVariable(MOM* mom) const
{
  std::vector<IFeature*> features;
  GetFeaturesFromOperations(features);
  if (!mom || features.empty())
    return;
  // The type stays 2 when the feature axes differ. A constant axis gives 0 if it matches the Z
  // axis of the MCS and 1 if it does not, and the first feature can speak for the others there.
  int type = 2;
  if (IsToolAxisConstant())
  {
    auto* inProcess = dynamic_cast<IInProcessFeature*>(features.front());
    type            = inProcess && IsToolAxisEqualToMCS(inProcess) ? 0 : 1;
  }
  PostToolAxisType(mom, type);
}

void NCOPTIM_trav::add_vars(MOM* mom)
{
  NCOPTIM::add_vars(mom);
}

// ---- non-cutting moves ----

void NCOPTIM_trav::InitNcmWithFirstOpr()
{
  const OPR* source = GetFirstOperation();
  if (!source)
    return;
  // The stand-in keeps non-cutting moves as parameter values: copy what the group lacks.
  for (const int index : {7024, 1205, 1215, 1203, 1204, 1206})
  {
    CamHost::ParamValue value;
    if (HasIndex(index) && ask_param_status(index) != 1 && source->ask_value(index, &value))
      set_value(index, value);
  }
  for (const int index : {27, 29, 47, 32, 34, 7457})
  {
    // Only integer and double parameters are carried over in this loop; a parameter of another
    // type, or one the source cannot answer, leaves the group's value as it is.
    if (!HasIndex(index) || ask_param_status(index) == 1)
      continue;
    UString name;
    int     type = 0;
    if (!PARAM_ask_att_by_index(source, index, &name, &type))
      continue;
    if (type == CamHost::kParamInteger)
    {
      int value = 0;
      if (source->ask_int_value(index, &value))
        set_int_value(index, value);
    }
    else if (type == CamHost::kParamDouble)
    {
      double value = 0.0;
      if (source->ask_double_value(index, &value))
        set_double_value(index, value);
    }
  }
}

// ---- item manager ----

void NCOPTIM_trav::create_odm(RING_header_s* mergedPath)
{
  delete_odm();
  odm = ODMFactory::object(this, mergedPath);
}

void NCOPTIM_trav::set_odm(ODM* manager)
{
  if (manager)
    odm = manager;
}

void NCOPTIM_trav::delete_odm()
{
  if (!odm)
    return;
  ODM* manager = ask_odm();
  // The member is cleared before the object is deleted, so the group does not point to a manager
  // that is being destroyed.
  odm          = nullptr;
  manager->delete_object();
}

ODM* NCOPTIM_trav::ask_odm() const
{
  return static_cast<ODM*>(odm);
}

// ---- checks and preview ----

int NCOPTIM_trav::optimize(void (*callback)(int, const std::vector<UString>&))
{
  ABORT_clear_abort();
  if (ask_logical_value(kCollisionCheck) && ask_int_value(kDistanceMethod) == 1 &&
      ask_int_value(kResequenceMethod) == 1 && !ask_tool_used())
  {
    if (callback)
      callback(0, {UString("No tool is specified.")});
    return 0;
  }
  try
  {
    // No merged ring is passed, as no path is output here.
    create_odm(nullptr);
    if (ODM* manager = ask_odm())
    {
      manager->optimize();
      manager->display_items();
    }
    delete_odm();
  }
  catch (...)
  {
    Error::Exception severe = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    severe.Stamp(__FILE__, __LINE__);
    delete_odm();
    // Codes 0 and 950001 end in a report and a normal return; other errors go on to the caller.
    // The manager is already deleted by then, so rethrowing leaves none behind.
    if (severe.code() != 0 && severe.code() != 950001)
      severe.Rethrow();
    severe.Report();
  }
  return 1;
}

// ---- generate cycle ----

void NCOPTIM_trav::pre_generate()
{
  int    axisType = 3;
  double axis[3]  = {0.0, 0.0, 1.0};
  ask_tool_axis(&axisType, axis);
  // An existing path is initialized again in place, which keeps the entity and its relationship to
  // the group; only a group without one gets a new entity. This has to come first because the
  // filters and member outputs below write to ask_path().
  if (PATH_entity* path = ask_path())
    PATH_init_path_entity(path, axisType, axis);
  else
    set_path(PATH_entityFactory::object(axisType, axis, Tag(), 0));

  std::vector<OPR*> members;
  GetAllOperations(members);
  if (members.empty())
    return;
  OPR*           first  = members.front();
  RING_header_s* merged = nullptr;
  // Only hole-making members write through a merged ring. For feature operations it stays null,
  // and the item manager is created without one.
  if (isLegacyHoleMaking(first))
  {
    merged = MF_create_mf_list();
    MF_add_udc(merged);
    MF_add_toolpath_time_calculation_for_ncoptim(merged, this);
    MF_add_write_to_path_with_des(merged, 1, first, ask_path(), 0);
    const double offset[3] = {0.0, 0.0, 0.0};
    NCOPTIM_add_display_filter(this, merged, !KOLT_in_batch(), false, offset,
                               OPR_ask_display_callback(first), true);
    MF_add_debug(merged);
    // The group holds the merged ring for this generation: the members' output rings share its
    // filters until post_generate takes them back and frees it.
    mf_list = merged;
    for (OPR* member : members)
    {
      if (isSuppressed(member))
        continue;
      if (!member->is_loaded())
        member->load();
      OPR_prepare_output(member);
      OPR_prepare_output_path(member, ask_path());
      // Remembers by tag which filter nodes each member's ring received, so that post_generate can
      // take out exactly those.
      m_sharedFilters.push_back(
          {member->Tag(), MF_share_filters(OPR_ask_output_ring(member), merged)});
    }
  }
  create_odm(merged);
  if (IsNewOprType(first))
    for (OPR* member : members)
      OPR_InvalidateInprocessFeatures(member);
  Mfg::Core::Diagnostics::ClearObject(this, Mfg::Core::Diagnostics::GetServer(), false);
  if (PATH_entity* path = ask_path())
    PATH_set_contact_output(path, is_output_contact() == 1);
}

// Hole-making groups are output by the item manager that pre_generate created, feature groups by
// an output factory working on a topology. The result is 1 in every case that does not raise.
int NCOPTIM_trav::generate_path()
{
  const OptimizeGroupType type = GetType();
  if (type == kNone)
    return 1;
  if (type == kLegacyHoleMaking)
  {
    if (ODM* manager = ask_odm())
      manager->generate_path();
    return 1;
  }
  auto*                   factory  = new Cam::OptimizeOutputFactory(this);
  Cam::OptimizePathTopol* topology = nullptr;
  try
  {
    topology =
        Cam::TPTopolParametricFactory::MakeOptimizePathTopol(this, factory->GetPathChecker());
    factory->Output(topology);
  }
  catch (...)
  {
    // The topology was made with the factory's path checker, so it is deleted before the factory
    // here as well as on the normal way out. The error is passed on so that the caller still
    // learns of the failure.
    delete topology;
    delete factory;
    throw;
  }
  delete topology;
  delete factory;
  return 1;
}

// Reads the members' states in one pass before a second pass finishes their outputs, then records
// the member snapshot and releases what pre_generate set up. It also has to cope with a generation
// that raised, so the ring, the manager and the filter records may be missing or only partly
// built.
void NCOPTIM_trav::post_generate()
{
  struct Captured
  {
    int                              geometryStatus;
    std::vector<std::pair<int, int>> diagnostics; // (code, level)
  };
  std::vector<OPR*>                            members;
  std::map<const OPR*, PARAM_gen_index_t>      statusOf;
  std::map<const IInProcessFeature*, Captured> features;
  for (OPR* member = ask_next_opr(nullptr); member; member = ask_next_opr(member))
  {
    if (isSuppressed(member))
      continue;
    members.push_back(member);
    statusOf[member] = member->ask_update_status();
    for (IInProcessFeature* inProcess : inProcessFeaturesOf(member))
    {
      // A feature reached through several members is recorded once, with the state seen first.
      if (features.count(inProcess))
        continue;
      Captured                                         captured{inProcess->GetGeometryStatus(), {}};
      const std::unique_ptr<Mfg::Core::DiagnosticsSet> set =
          Mfg::Core::DiagnosticsObject::GetDiagnostics(inProcess->GetBaseOMObject(), false);
      for (const Mfg::Core::DiagnosticsObject* diagnostic :
           set ? *set : Mfg::Core::DiagnosticsSet{})
      {
        DBC_REQUIRE(diagnostic != nullptr);
        if (diagnostic)
          captured.diagnostics.emplace_back(diagnostic->GetCode(), diagnostic->GetSeverity());
      }
      features.emplace(inProcess, std::move(captured));
    }
  }
  for (OPR* member : members)
  {
    const bool needUpdate = PARAM_ask_need_update();
    // The global need-update flag is switched off while geometry statuses are written back and
    // then returned to its earlier value.
    PARAM_set_need_update(false);
    for (IInProcessFeature* inProcess : inProcessFeaturesOf(member))
    {
      const auto found = features.find(inProcess);
      if (found == features.end() || inProcess->GetGeometryStatus() == found->second.geometryStatus)
        continue;
      inProcess->SetGeometryStatus(
          static_cast<Cam::FtrGeometryStatus>(found->second.geometryStatus));
      for (const auto& [code, level] : found->second.diagnostics)
        Mfg::Core::Diagnostics::GetLogger()->LogDiagnostic(inProcess->GetBaseOMObject(), level,
                                                           code, true);
    }
    PARAM_set_need_update(needUpdate);
    unshareMergedPath(member);
    OPR_finish_output(member, 0);
    // Finishing the output can leave the member with another update status, so the recorded one is
    // put back afterwards, and only if it differs.
    const auto status = statusOf.find(member);
    DBC_REQUIRE(status != statusOf.end());
    if (status != statusOf.end() && member->ask_update_status() != status->second)
      member->set_update_record(status->second);
  }
  // The snapshot of tags and names describes the members the path was made from, so it is stored
  // only when there is a path. Lowering status 2 to 1 then marks the group as no longer needing
  // regeneration.
  if (has_path())
  {
    std::vector<tag_t>   tags;
    std::vector<UString> names;
    for (PARAM* member : ask_member_list())
      if (member)
      {
        tags.push_back(member->Tag());
        names.push_back(UString(member->GetName().str().substr(0, 131)));
      }
    set_tag_vla(kSnapshotMembers, tags);
    set_string_vla(kSnapshotNames, static_cast<int>(names.size()), names.data());
    reset_update_list(2);
  }
  // The merged ring goes with the generation that made it; members that were not restored above
  // (suppressed meanwhile) give its filters back first.
  for (const auto& [tag, nodes] : m_sharedFilters)
    if (auto* operation = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(tag)))
      MF_unshare_filters(OPR_ask_output_ring(operation), nodes);
  m_sharedFilters.clear();
  MF_delete_mf_list(static_cast<RING_header_s*>(mf_list));
  mf_list = nullptr;
  delete_odm();
}

// A member without a record, such as a feature operation, is left alone. The function returns
// right after the erase because the iterator is no longer valid then.
void NCOPTIM_trav::unshareMergedPath(const OPR* member)
{
  for (auto it = m_sharedFilters.begin(); it != m_sharedFilters.end(); ++it)
    if (it->first == member->Tag())
    {
      MF_unshare_filters(OPR_ask_output_ring(member), it->second);
      m_sharedFilters.erase(it);
      return;
    }
}

// ---- loading ----

void NCOPTIM_trav::implement_post_load()
{
  // Must stay the last statement, since the call may replace this very object.
  PostLoadProcessing(this);
}

void NCOPTIM_trav::PostLoadProcessing(OM::Object* object)
{
  auto* group   = dynamic_cast<PARAM*>(object);
  int   classId = 0, code = 0;
  // A group that is neither kind of merge path is left unchanged; the class id and the code passed
  // to the conversion are chosen as a pair.
  if (NCOPTIM_IsMergePathAdditive(group))
    classId = Cam::MergePathAdditive::ThisClassId, code = 163;
  else if (NCOPTIM_IsMergePathSubtractive(group))
    classId = Cam::MergePathSubtractive::ThisClassId, code = 164;
  else
    return;
  // The group is replaced by an object of the merge-path class: nothing of it is used after this.
  auto* converted =
      dynamic_cast<PARAM*>(RM_change_entity_class(group->Tag(), classId, code, &CSO_CopyAttrs));
  tag_t delegate = NULL_TAG;
  // The converted object needs a delegate, so one is created when the parameter is absent or holds
  // a null tag; an existing delegate is kept.
  if (converted && (!converted->ask_eid_value(kDelegate, &delegate) || delegate == NULL_TAG))
    if (Cam::DelegateObject* made = Cam::DelegateObjectFactory::Create(converted->Tag(), nullptr))
      converted->set_eid_value(kDelegate, made->Tag());
}

void NCOPTIM_trav::PostSaveProcessing(OM::Object* object)
{
  PostLoadProcessing(object);
}

void* NCOPTIM_trav::GetInterfaceByTypeInfo(const std::type_info& type)
{
  // The cast to the interface has to happen before the pointer becomes void, because the interface
  // part may sit at another address than the object itself.
  if (type == typeid(CamHost::IOptimizeOutputSource))
    return static_cast<CamHost::IOptimizeOutputSource*>(this);
  return Generated::GetInterfaceByTypeInfo(type);
}

PATH_entity* NCOPTIM_trav::GetOptimizeOutputPath() const
{
  return ask_path();
}

// Delivers the in-process features in cutting order, not member order. If operation A machines F1,
// B machines F2 and the sequence is {F2, F1}, the entry from B comes first. A feature machined
// only by suppressed members adds nothing.
void NCOPTIM_trav::GetOptimizeOutputFeatures(std::vector<OM::Object*>& inProcess) const
{
  std::vector<IFeature*> sequence;
  // GetFeatures is not const because it may create or update the stored list, so this const query
  // can change the group's data.
  const_cast<NCOPTIM_trav*>(this)->GetFeatures(sequence);
  // Each feature of the sequence is machined by the in-process feature that stands for it.
  for (IFeature* feature : sequence)
    for (OPR* member = ask_next_opr(nullptr); member; member = ask_next_opr(member))
    {
      if (isSuppressed(member))
        continue;
      for (IInProcessFeature* candidate : inProcessFeaturesOf(member))
        if (dynamic_cast<IFeature*>(candidate->GetFeature()) == feature)
          inProcess.push_back(candidate->GetBaseOMObject());
    }
}
} // namespace Vorn
