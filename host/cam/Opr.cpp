/*
 * Implements machining operations: their links to the four setup views, the features they machine,
 * and the update marks that make a path out of date. An operation holds two parallel tag lists,
 * the machining features it was given and the in-process features standing for them;
 * FeatureOperation keeps the two in step through a pair of callbacks a library registers.
 * Parameter changes run the other way, from the operation to its in-process features, and come
 * back as an entry on its update list when one reacts. Fields written directly are logged first,
 * then changed, so undo has the old state. The free functions at file level mostly accept a null
 * operation and answer with a neutral value.
 */
#include "cam/Opr.h"

#include "cam/Cutter.h"
#include "cam/Setup.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Csystem.h"
#include "part/Part.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <typeinfo>

using Vorn::UString;

int                   OPR::ThisClassId = 0;
Vorn::OM::AttributeId OPR::m_inProcessFeaturesAttId, OPR::m_machiningFeaturesAttId,
    OPR::m_toolAxisAttId, OPR::m_propagateUpdateAttId, OPR::m_suspectCodesAttId,
    OPR::m_secondaryFeatureUserAttId, OPR::m_alternateMembersAttId, OPR::m_alternatePositionsAttId;

int                   Vorn::Cam::HoleDrilling::ThisClassId     = 0;
int                   Vorn::Cam::FeatureOperation::ThisClassId = 0;
Vorn::OM::AttributeId Vorn::Cam::FeatureOperation::m_featureRoleAttId;
Vorn::OM::AttributeId Vorn::Cam::FeatureOperation::m_featureRoleFixedAttId;
int                   MMCOP::ThisClassId                              = 0;
int                   Vorn::Cam::GenericFeatureOperation::ThisClassId = 0;
int                   Vorn::Cam::RadialGrooveMilling::ThisClassId     = 0;
int                   Vorn::Cam::ChamferMilling::ThisClassId          = 0;
int                   PMOP::ThisClassId                               = 0;
int                   PMOP_fb::ThisClassId                            = 0;
int                   PMOP_fc::ThisClassId                            = 0;
int                   PMOP_cv::ThisClassId                            = 0;
int                   PMOP_zl::ThisClassId                            = 0;
int                   PMOP_pm::ThisClassId                            = 0;
int                   HMOP::ThisClassId                               = 0;
int                   GrooveMilling::ThisClassId                      = 0;
int                   UDMOP::ThisClassId                              = 0;
int                   UDLOP::ThisClassId                              = 0;
int                   UDWOP::ThisClassId                              = 0;
int                   WEOP::ThisClassId                               = 0;
int                   TOPR::ThisClassId                               = 0;
int                   TROPR::ThisClassId                              = 0;

namespace
{
constexpr int kMachiningAreaIndex = 8100;
constexpr int kGeomLinkedIndex    = 120;
constexpr int kPartGeometryIndex  = 3000;

// Replaces the whole list stored under the attribute in one write. Callers therefore copy the
// current list, edit the copy and hand it back complete; passing just the new tag would lose the
// others.
void writeTags(OPR* op, const Vorn::OM::AttributeId& attribute, const std::vector<tag_t>& tags)
{
  Vorn::OM::Value v;
  for (tag_t t : tags)
    v.items.emplace_back(t);
  Vorn::OM::SetAttributeValue(op, attribute, v);
}
} // namespace

// Other functions here use the slot numbers directly (2 for geometry, 3 for the tool), so a change
// to this mapping has to be made there too. A value outside the four views gives -1.
int OPR::ask_parent_index_of_view(SETUP_view_t view) const
{
  switch (view)
  {
  case SETUP_program_view:
    return 1;
  case SETUP_method_view:
    return 0;
  case SETUP_geometry_view:
    return 2;
  case SETUP_machine_view:
    return 3;
  }
  return -1;
}

PARAM* OPR::ask_view_parent(SETUP_view_t view) const
{
  return ask_nth_parent(ask_parent_index_of_view(view));
}

// The cast gives null both when the machine view has no parent and when that parent is something
// other than a tool.
CUTTER* OPR::ask_cutter() const
{
  return dynamic_cast<CUTTER*>(ask_nth_parent(3));
}

bool OPR::set_cutter(CUTTER* tool, UString* reason)
{
  if (tool)
    return tool->insert(nullptr, this, reason);
  // Taking an operation off its tool when it has none counts as success, so a null tool gives true
  // either way.
  if (CUTTER* current = ask_cutter())
    current->remove_from_member_list(this);
  return true;
}

void OPR::ask_tool_axis(double axis[3]) const
{
  std::copy(m_toolAxis.begin(), m_toolAxis.end(), axis);
}

bool OPR::ask_valid_tool_axis(double axis[3]) const
{
  const double length = std::sqrt(m_toolAxis[0] * m_toolAxis[0] + m_toolAxis[1] * m_toolAxis[1] +
                                  m_toolAxis[2] * m_toolAxis[2]);
  // The test is written as a negated "less than" so that a NaN length, for which each comparison
  // is false, is refused as well.
  if (!(std::abs(length - 1.0) < 1e-9))
    return false;
  ask_tool_axis(axis);
  return true;
}

bool OPR::set_tool_axis(const double axis[3])
{
  const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  // Refuses a vector too short to give a direction, before the division below; the negated form
  // also catches NaN. Any other length is scaled: (0, 0, 5) is stored as (0, 0, 1).
  if (!(length > 1e-12))
    return false;
  Vorn::OM::OM__log(this);
  for (int i = 0; i < 3; ++i)
    m_toolAxis[static_cast<std::size_t>(i)] = axis[i] / length;
  UPDATE_log_object_changed(this, Vorn::CamHost::kParamChangedFlag);
  return true;
}

UString OPR::ask_machining_area() const
{
  std::vector<UString> area;
  if (ask_string_vla(kMachiningAreaIndex, &area) && !area.empty())
    return area.front();
  return UString();
}

bool OPR::set_machining_area(const UString& area)
{
  return set_string_vla(kMachiningAreaIndex, 1, &area);
}

std::vector<Vorn::OM::Object*> OPR::GetInProcessFeatures() const
{
  std::vector<Vorn::OM::Object*> out;
  for (tag_t t : m_inProcessFeatures)
    if (Vorn::OM::Object* o = TAG_ask_pointer_of_tag(t))
      out.push_back(o);
  return out;
}

void OPR::AddInProcessFeature(const Vorn::OM::Object* feature)
{
  if (!feature || std::find(m_inProcessFeatures.begin(), m_inProcessFeatures.end(),
                            feature->Tag()) != m_inProcessFeatures.end())
    return;
  // Writing at the index equal to the current size appends. The check above keeps each feature in
  // the list once, which SetInProcessFeatureOrder depends on, since it refuses an order with a
  // repeated tag.
  Vorn::OM::TagVla::SetTwoWayTagValue(this, m_inProcessFeaturesAttId,
                                      static_cast<int>(m_inProcessFeatures.size()), feature->Tag());
}

bool OPR::RemoveInProcessFeature(const Vorn::OM::Object* feature)
{
  if (!feature || std::find(m_inProcessFeatures.begin(), m_inProcessFeatures.end(),
                            feature->Tag()) == m_inProcessFeatures.end())
    return false;
  OM_remove_reference(this, m_inProcessFeaturesAttId, feature);
  return true;
}

// Drops null tags but, unlike GetInProcessFeatures, does not check that the objects are still
// alive. The result is a copy, so callers may change the operation while walking it.
std::vector<tag_t> OPR::GetMachiningFeatures() const
{
  std::vector<tag_t> out;
  for (tag_t t : m_machiningFeatures)
    if (t != NULL_TAG)
      out.push_back(t);
  return out;
}

bool OPR::AddMachiningFeature(tag_t feature)
{
  if (feature == NULL_TAG || std::find(m_machiningFeatures.begin(), m_machiningFeatures.end(),
                                       feature) != m_machiningFeatures.end())
    return false;
  std::vector<tag_t> tags = m_machiningFeatures;
  tags.push_back(feature);
  writeTags(this, m_machiningFeaturesAttId, tags);
  UPDATE_log_object_changed(this, Vorn::CamHost::kParamChangedFlag);
  return true;
}

bool OPR::RemoveMachiningFeature(tag_t feature)
{
  std::vector<tag_t> tags = m_machiningFeatures;
  // std::remove moves the tags to keep to the front and answers the new end; if that is still the
  // old end, the feature was not in the list and nothing is written or logged for update.
  auto               it   = std::remove(tags.begin(), tags.end(), feature);
  if (feature == NULL_TAG || it == tags.end())
    return false;
  tags.erase(it, tags.end());
  writeTags(this, m_machiningFeaturesAttId, tags);
  UPDATE_log_object_changed(this, Vorn::CamHost::kParamChangedFlag);
  return true;
}

bool OPR::IsGeomLinked() const
{
  return ask_logical_value(kGeomLinkedIndex);
}

bool OPR::IsSuspectDiagnosticCode(int code) const
{
  return std::find(m_suspectCodes.begin(), m_suspectCodes.end(), code) != m_suspectCodes.end();
}

void OPR::SetSuspectDiagnosticCodes(const std::vector<int>& codes)
{
  Vorn::OM::OM__log(this);
  m_suspectCodes = codes;
}

void OPR::OnParamIndexChange(int index)
{
  // The list may change while observers react (an observer may delete itself); walk a copy.
  using Vorn::CamHost::IOperationParamObserver;
  bool reacted = false;
  for (tag_t t : std::vector<tag_t>(m_inProcessFeatures))
  {
    // The tag is resolved at its turn, not before the loop, because an observer called earlier may
    // have deleted this object.
    Vorn::OM::Object* object = TAG_ask_pointer_of_tag(t);
    if (!object)
      continue;
    // Derived from the observer, or presenting it through the interface look-up.
    auto* observer = dynamic_cast<IOperationParamObserver*>(object);
    if (!observer)
      observer = static_cast<IOperationParamObserver*>(
          object->GetInterfaceByTypeInfo(typeid(IOperationParamObserver)));
    // The observer call stands to the left of the "or" on purpose: with reacted first,
    // short-circuiting would skip the remaining observers once one had reacted.
    if (observer)
      reacted = observer->OnParamIndexChange(index) || reacted;
  }
  // Done once after the loop, so several reacting observers still lead to a single request for
  // this index.
  if (reacted)
    insert_to_update_list(PARAM_gen_regenerate, index);
}

namespace
{
int alternateEntry(const Vorn::OM::Vla<int>& values, int index)
{
  return index >= 0 && static_cast<std::size_t>(index) < values.size()
             ? values[static_cast<std::size_t>(index)]
             : 0;
}

// Writes one entry, growing the list with zeros up to it: value 1 at index 3 of an empty list
// gives 0, 0, 0, 1. A value equal to what already reads there returns early, so writing 0 past the
// end neither grows the list nor logs anything.
void setAlternateEntry(OPR* op, Vorn::OM::Vla<int>& values, int index, int value)
{
  if (index < 0 || alternateEntry(values, index) == value)
    return;
  Vorn::OM::OM__log(op);
  if (static_cast<std::size_t>(index) >= values.size())
    values.resize(static_cast<std::size_t>(index) + 1, 0);
  values[static_cast<std::size_t>(index)] = value;
}
} // namespace

bool OPR::AskAlternateGroupMember(int index) const
{
  return alternateEntry(m_alternateMembers, index) != 0;
}

void OPR::SetAlternateGroupMember(int index, bool member)
{
  setAlternateEntry(this, m_alternateMembers, index, member ? 1 : 0);
}

int OPR::AskAlternateGroupPosition(int index) const
{
  return alternateEntry(m_alternatePositions, index);
}

void OPR::SetAlternateGroupPosition(int index, int position)
{
  setAlternateEntry(this, m_alternatePositions, index, position);
}

void OPR::ClearAlternateGroups()
{
  if (m_alternateMembers.empty() && m_alternatePositions.empty())
    return;
  Vorn::OM::OM__log(this);
  m_alternateMembers.clear();
  m_alternatePositions.clear();
}

void OPR::OprInsertToUpdateList(PARAM* member, PARAM_gen_index_t generation, int index, PARAM*)
{
  if (member)
    member->insert_to_update_list(generation, index);
}

std::vector<PARAM*> OPR::geometryParents() const
{
  std::vector<PARAM*> out;
  if (PARAM* g = ask_nth_parent(2))
    out.push_back(g);
  return out;
}

void OPR_SetPropagateUpdate(OPR* operation, int level)
{
  if (!operation)
    return;
  if (operation->m_propagateUpdate != level)
  {
    Vorn::OM::OM__log(operation);
    operation->m_propagateUpdate = level;
  }
  // Stands outside the change test so that setting level 2 again on an operation already at level
  // 2 still marks its path. OPR_InvalidateInprocessFeatures relies on this when it is called
  // repeatedly.
  if (level >= 2)
    operation->set_update_record(PARAM_gen_regenerate);
}

int OPR_ask_propagate_update(const OPR* operation)
{
  return operation ? operation->m_propagateUpdate : 0;
}

bool OPR_IsBlankIndex(int index)
{
  return index == 380 || index == 3001;
}

bool Opr_MachineCommonPart(const OPR* first, const OPR* second)
{
  if (!first || !second)
    return false;
  if (first == second)
    return true;
  std::vector<tag_t> a = first->GetGeometry(kPartGeometryIndex, -1, -1);
  std::vector<tag_t> b = second->GetGeometry(kPartGeometryIndex, -1, -1);
  // The geometry parent decides only when both lists are empty. If just one is empty, the
  // intersection below is empty too and the answer is false.
  if (a.empty() && b.empty())
  {
    const PARAM* g = first->ask_nth_parent(2);
    // Two operations that both lack a geometry parent would compare equal as null pointers; the
    // null test keeps them from counting as having a part in common.
    return g != nullptr && g == second->ask_nth_parent(2);
  }
  // set_intersection needs both ranges sorted in the same order. With {9, 5} and {12, 9} the
  // sorted lists share 9, so the answer is true.
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::vector<tag_t> common;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
  return !common.empty();
}

namespace
{
// Kept in a static map keyed by the operation's tag, outside the operation object, so the kinds
// are not part of what is saved or undone with it.
std::map<tag_t, std::vector<int>>& geomChangeKinds()
{
  static std::map<tag_t, std::vector<int>> kinds;
  return kinds;
}
} // namespace

void PMOP_notify_geom_change_of_type(PMOP* operation, int kind)
{
  if (operation)
    geomChangeKinds()[operation->Tag()].push_back(kind);
}

std::vector<int> PMOP_ask_geom_change_kinds(const PMOP* operation)
{
  if (!operation)
    return {};
  // Uses find, not the index operator, so that asking about an operation without notifications
  // does not create an empty entry for it.
  auto it = geomChangeKinds().find(operation->Tag());
  return it == geomChangeKinds().end() ? std::vector<int>{} : it->second;
}

bool OPR_has_suspect_diagnostics(const OPR* operation)
{
  return operation && !operation->m_suspectCodes.empty();
}

tag_t OPR_ask_mcs(const OPR* operation)
{
  // find_parameter answers the object that holds parameter 59, which may be a parent, and the
  // value is then read from that object instead of from the operation.
  const PARAM* holder = operation ? operation->find_parameter(59) : nullptr;
  tag_t        mcs    = NULL_TAG;
  if (!holder || !holder->ask_eid_value(59, &mcs))
    return NULL_TAG;
  return mcs;
}

bool OPR_ask_msys(const OPR* operation, double origin[3], double matrix[9])
{
  const tag_t mcs = OPR_ask_mcs(operation);
  // Read into locals first, so the caller's arrays stay as they were when there is no coordinate
  // system or the query fails.
  double      m[9], o[3];
  if (mcs == NULL_TAG || CSYS_ask_matrix_and_origin(mcs, m, o) != 0)
    return false;
  std::copy(m, m + 9, matrix);
  std::copy(o, o + 3, origin);
  return true;
}

void OPR_ask_list_of_features(const OPR* operation, std::vector<tag_t>& features)
{
  // Cleared before the null test, so a null operation leaves an empty list and not the caller's
  // earlier contents.
  features.clear();
  if (operation)
    features = operation->GetMachiningFeatures();
}

void OPR_InvalidateInprocessFeatures(OPR* operation)
{
  if (!operation)
    return;
  for (Vorn::OM::Object* feature : operation->GetInProcessFeatures())
    UPDATE_log_object_to_update(feature);
  OPR_SetPropagateUpdate(operation, 2);
}

namespace Vorn::Cam
{
namespace
{
// One set of callbacks shared by every feature operation. Both pointers are null until a library
// registers its own, so each use tests the one it needs first.
FeatureOperation::InProcessFeatureServices& inProcessServices()
{
  static FeatureOperation::InProcessFeatureServices services;
  return services;
}
} // namespace

void FeatureOperation::SetInProcessFeatureServices(const InProcessFeatureServices& services)
{
  inProcessServices() = services;
}

// The feature goes into the list before the maker runs, so the maker sees an operation that
// already has it. If the maker answers null, the feature is taken out again, which leaves the
// feature list as it was.
bool FeatureOperation::AddFeature(tag_t feature)
{
  if (feature == NULL_TAG || !TAG_ask_pointer_of_tag(feature))
    return false;
  const std::vector<tag_t> features = GetMachiningFeatures();
  if (std::find(features.begin(), features.end(), feature) != features.end())
    return false;
  if (!AddMachiningFeature(feature))
    return false;
  if (inProcessServices().make)
  {
    OM::Object* made = inProcessServices().make(this, feature);
    if (!made)
    {
      RemoveMachiningFeature(feature);
      return false;
    }
    AddInProcessFeature(made);
  }
  return true;
}

bool FeatureOperation::RemoveFeature(tag_t feature)
{
  if (!RemoveMachiningFeature(feature))
    return false;
  // GetInProcessFeatures returns a copy, so entries can be removed inside the loop. The link is
  // removed before the object is logged for deletion, so the operation no longer lists it by then.
  // Without featureOf there is no way to match, and the in-process features are left alone.
  if (inProcessServices().featureOf)
    for (OM::Object* inProcess : GetInProcessFeatures())
      if (inProcessServices().featureOf(inProcess) == feature)
      {
        RemoveInProcessFeature(inProcess);
        UPDATE_log_object_to_delete(inProcess);
      }
  return true;
}

void FeatureOperation::SetFeatureRole(const UString& role, bool fixed)
{
  OM::OM__log(this);
  m_featureRole      = role;
  m_featureRoleFixed = fixed;
}

bool FeatureOperation::SetInProcessFeatureOrder(const std::vector<OM::Object*>& order)
{
  std::vector<tag_t> now = m_inProcessFeatures, next;
  for (const OM::Object* o : order)
    next.push_back(o ? o->Tag() : NULL_TAG);
  std::vector<tag_t> a = now, b = next;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  // Comparing sorted copies checks that the order is a permutation of the present list. An
  // operation holding {4, 7} accepts {7, 4} but refuses {7} and {4, 7, 9}; the search for equal
  // neighbours refuses a list with a tag twice.
  if (a != b || std::adjacent_find(b.begin(), b.end()) != b.end())
    return false;
  // An unchanged order is a success but writes nothing, so repeated Refresh calls do not mark the
  // operation as changed.
  if (now == next)
    return true;
  OM::Value value;
  for (tag_t t : next)
    value.items.emplace_back(t);
  OM::OM__log(this);
  OM::SetAttributeValue(this, m_inProcessFeaturesAttId, value);
  UPDATE_log_object_changed(this, CamHost::kParamChangedFlag);
  return true;
}

// Works in three steps: drop in-process features whose feature is gone, make the missing ones,
// then reorder. With features A, B, C and in-process features for C and A, the one for B is
// appended, giving C, A, B, and the last step turns that into A, B, C.
void FeatureOperation::Refresh()
{
  const InProcessFeatureServices& services = inProcessServices();
  if (!services.featureOf)
    return;
  const std::vector<tag_t> features = GetMachiningFeatures();
  std::vector<OM::Object*> order;
  for (OM::Object* inProcess : GetInProcessFeatures())
  {
    const tag_t of = services.featureOf(inProcess);
    // An in-process feature that stands for NULL_TAG is dropped here too, since
    // GetMachiningFeatures leaves null tags out.
    if (std::find(features.begin(), features.end(), of) == features.end())
    {
      RemoveInProcessFeature(inProcess);
      UPDATE_log_object_to_delete(inProcess);
    }
  }
  for (tag_t feature : features)
  {
    OM::Object* found = nullptr;
    for (OM::Object* inProcess : GetInProcessFeatures())
      if (services.featureOf(inProcess) == feature)
        found = inProcess;
    // A feature for which the maker answers null is left out of the order and stays in the feature
    // list without an in-process feature, where AddFeature would have refused it.
    if (!found && services.make)
      if ((found = services.make(this, feature)))
        AddInProcessFeature(found);
    if (found)
      order.push_back(found);
  }
  SetInProcessFeatureOrder(order);
}
} // namespace Vorn::Cam

// Empties the in-process list after the base class has dropped its own links. The machining
// features are not touched here, so Refresh on a feature operation can make new in-process
// features from them.
void OPR::dropCopiedLinks()
{
  PARAM::dropCopiedLinks();
  Vorn::OM::SetAttributeValue(this, m_inProcessFeaturesAttId, Vorn::OM::Value{});
}

std::vector<OPR*> OPR::sharingSet() const
{
  std::vector<OPR*> candidates;
  const tag_t       part = PART_ask_part_of_object(Tag());
  if (SETUP* setup = SETUP_ask_setup_in_part(part))
    setup->GetAllOperations(candidates);
  // Covers both a part without a setup and an operation that its setup does not list: the
  // candidates are then the part's operations instead.
  if (std::find(candidates.begin(), candidates.end(), this) == candidates.end())
  {
    candidates.clear();
    for (tag_t t : PART_cycle_objects(part, OPR::ThisClassId))
      if (auto* op = Vorn::OM::TagToTypedPointer<OPR>(t))
        candidates.push_back(op);
  }
  const std::vector<tag_t> mine = GetMachiningFeatures();
  std::vector<OPR*>        out;
  for (OPR* op : candidates)
  {
    // The operation joins its own set without a comparison, so one without machining features gets
    // a set of just itself.
    if (op == this)
    {
      out.push_back(op);
      continue;
    }
    const std::vector<tag_t> theirs = op->GetMachiningFeatures();
    if (std::any_of(mine.begin(), mine.end(),
                    [&](tag_t f)
                    { return std::find(theirs.begin(), theirs.end(), f) != theirs.end(); }))
      out.push_back(op);
  }
  return out;
}

int OPR::AskSharingOperationCount() const
{
  return static_cast<int>(sharingSet().size());
}

// The set is built anew on each call, so an index stays meaningful only while operations and their
// features do not change between calls. With three sharing operations, 1 to 3 answer one and 0 or
// 4 give null.
OPR* OPR::AskSharingOperation(int oneBasedIndex) const
{
  const std::vector<OPR*> set = sharingSet();
  return oneBasedIndex >= 1 && oneBasedIndex <= static_cast<int>(set.size())
             ? set[static_cast<std::size_t>(oneBasedIndex - 1)]
             : nullptr;
}

bool OPR::IsExcludedFromFeatureOwnership() const
{
  return ask_logical_value(116);
}

void OPR::SetSecondaryFeatureUser(bool secondary)
{
  if (secondary == m_secondaryFeatureUser)
    return;
  Vorn::OM::OM__log(this);
  m_secondaryFeatureUser = secondary;
  UPDATE_log_object_changed(this, Vorn::CamHost::kParamChangedFlag);
}

bool Vorn::Cam::HoleDrilling::UsesModelDepth() const
{
  int mode = 0;
  return ask_int_value(264, &mode) && mode == 1;
}

Vorn::UString Vorn::Cam::HoleDrilling::AskGeometryRole() const
{
  Vorn::UString role;
  ask_string_value(7496, &role);
  return role;
}

// The tests run left to right: the tool is asked for the point only when there is a tool and
// parameter 7479 gave a name. If either is lacking, offset is left unwritten.
bool Vorn::Cam::HoleDrilling::GetDriveTrackingPoint(double& offset) const
{
  Vorn::UString name;
  const CUTTER* tool = ask_cutter();
  return tool && ask_string_value(7479, &name) && tool->ask_tracking_point(name, &offset);
}
