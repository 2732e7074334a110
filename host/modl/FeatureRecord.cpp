/*
 * Registers the history record class with the object model and answers questions about records by
 * their tag. The free functions turn a tag into a record, then read or change its fields or follow
 * its links to parent, owner and profile. Those that must have a record go through
 * FREC_ask_frec_checked, which raises, while the lenient ones answer null, empty or an error code.
 * Listing, cycling and finding by name rest on the order given by FREC_sort_frecs. Setting a field
 * builds nothing here: FEAT_ask_object_status compares the record with the state noted for its
 * last build or load.
 */
#include "modl/FeatureRecord.h"

#include "kernel/KernelBodies.h"
#include "modl/DatumCsysParms.h"
#include "modl/FaceLabels.h"
#include "modl/MetaParms.h"
#include "modl/ReferenceParms.h"
#include "modl/SweepParms.h"
#include "modl/ToolBodies.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

using namespace Vorn;
using namespace Vorn::OM;

int         FEATURE_RECORD::ThisClassId = 0;
AttributeId FEATURE_RECORD::m_parmsAttId, FEATURE_RECORD::m_timestampAttId,
    FEATURE_RECORD::m_suppressedAttId, FEATURE_RECORD::m_parentAttId, FEATURE_RECORD::m_ownerAttId,
    FEATURE_RECORD::m_profileAttId, FEATURE_RECORD::m_statusAttId, FEATURE_RECORD::m_messageAttId,
    FEATURE_RECORD::m_faceRefsAttId, FEATURE_RECORD::m_edgeRefsAttId, FEATURE_RECORD::sew_tolAttId,
    FEATURE_RECORD::m_parentSelectsAttId, FEATURE_RECORD::m_parentSelectNamesAttId,
    FEATURE_RECORD::m_diagnosticValuesAttId, FEATURE_RECORD::m_diagnosticTextsAttId,
    FEATURE_RECORD::m_orderAttId;

namespace
{
// Each row ties an attribute id, a stored name and number, and a member of the record together.
// The session fields, such as m_builtValues and m_toolBodies, have no row, so the object model
// does not know them.
void registerRecord()
{
  using R                                   = FEATURE_RECORD;
  // The parameters and the face and edge references are marked as owned sub-objects. Parent,
  // owner, profile and the parent selections are plain references, because those objects belong to
  // something else. The list attributes carry 0x200 together with kDimensionVariable.
  static const AttributeDescription kRows[] = {
      {&R::ThisClassId, &R::m_parmsAttId, "m_parms", nullptr, FEATURE_PARMS::kClassName, 101,
       Member<&R::m_parms>(), kAttOwnedSubObject, TypeWord(kTypeReference), kRefWordReference},
      {&R::ThisClassId, &R::m_timestampAttId, "m_timestamp", nullptr, nullptr, 102,
       Member<&R::m_timestamp>(), 0x0, TypeWord(kTypeInteger), 0},
      {&R::ThisClassId, &R::m_suppressedAttId, "m_suppressed", nullptr, nullptr, 103,
       Member<&R::m_suppressed>(), 0x0, TypeWord(kTypeLogical), 0},
      {&R::ThisClassId, &R::m_parentAttId, "m_parent", nullptr, R::kClassName, 104,
       Member<&R::m_parent>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
      {&R::ThisClassId, &R::m_ownerAttId, "m_owner", nullptr, R::kClassName, 105,
       Member<&R::m_owner>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
      {&R::ThisClassId, &R::m_profileAttId, "m_profile", nullptr, R::kClassName, 106,
       Member<&R::m_profile>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
      {&R::ThisClassId, &R::m_statusAttId, "m_status", nullptr, nullptr, 107,
       Member<&R::m_status>(), 0x0, TypeWord(kTypeInteger), 0},
      {&R::ThisClassId, &R::m_messageAttId, "m_message", nullptr, nullptr, 108,
       Member<&R::m_message>(), kAttUString, TypeWord(kTypeUString), 0},
      {&R::ThisClassId, &R::m_faceRefsAttId, "m_faceRefs", nullptr, nullptr, 109,
       Member<&R::m_faceRefs>(), 0x200 | kAttOwnedSubObject,
       TypeWord(kTypeReference, kDimensionVariable), kRefWordReference},
      {&R::ThisClassId, &R::m_edgeRefsAttId, "m_edgeRefs", nullptr, nullptr, 110,
       Member<&R::m_edgeRefs>(), 0x200 | kAttOwnedSubObject,
       TypeWord(kTypeReference, kDimensionVariable), kRefWordReference},
      {&R::ThisClassId, &R::sew_tolAttId, "sew_tol", nullptr, nullptr, 111, Member<&R::sew_tol>(),
       0x0, TypeWord(kTypeDouble), 0},
      {&R::ThisClassId, &R::m_parentSelectsAttId, "m_parentSelects", nullptr, nullptr, 112,
       Member<&R::m_parentSelects>(), 0x200, TypeWord(kTypeTag, kDimensionVariable),
       kRefWordReference},
      {&R::ThisClassId, &R::m_parentSelectNamesAttId, "m_parentSelectNames", nullptr, nullptr, 113,
       Member<&R::m_parentSelectNames>(), 0x200 | kAttUString,
       TypeWord(kTypeUString, kDimensionVariable), 0},
      {&R::ThisClassId, &R::m_diagnosticValuesAttId, "m_diagnosticValues", nullptr, nullptr, 114,
       Member<&R::m_diagnosticValues>(), 0x200, TypeWord(kTypeInteger, kDimensionVariable), 0},
      {&R::ThisClassId, &R::m_diagnosticTextsAttId, "m_diagnosticTexts", nullptr, nullptr, 115,
       Member<&R::m_diagnosticTexts>(), 0x200 | kAttUString,
       TypeWord(kTypeUString, kDimensionVariable), 0},
      {&R::ThisClassId, &R::m_orderAttId, "m_order", nullptr, nullptr, 116, Member<&R::m_order>(),
       0x0, TypeWord(kTypeDouble), 0},
  };
  // Static, so that the registrant and the rows it points to last beyond this call.
  static const auto registrant = std::make_unique<ClassRegistrant>(
      R::kClassName, 0, nullptr, &R::ThisClassId, 100, 0, nullptr,
      static_cast<int>(std::size(kRows)), kRows, "RM_entity", "Vorn::Modl", 0, nullptr, 1,
      &CreateCallbackFor<R>, &SizeCallbackFor<R>, nullptr, 0);
}

// The initializer exists for its side effect: the comma expression runs the registration during
// static initialization and then yields true.
[[maybe_unused]] const bool kRegistered = (registerRecord(), true);

// True when the record's parameters are of class T or of a class derived from it; false for a tag
// that is no record and for a record without parameters.
template <class T> bool parmsAre(tag_t frec)
{
  const FEATURE_PARMS* p = FREC_ask_parms_of_frec(frec);
  return p && p->IsKindOf(T::ThisClassId);
}
} // namespace

// The parameters are held by tag and resolved on each call, so the answer is null when the tag
// does not lead to a FEATURE_PARMS object.
FEATURE_PARMS* FEATURE_RECORD::Parms() const
{
  return dynamic_cast<FEATURE_PARMS*>(TAG_ask_pointer_of_tag(m_parms));
}

// Takes the loaded values and suppression flag as the built state. Without this m_built would stay
// false and FEAT_ask_object_status would call each unsuppressed record out of date after loading.
void FEATURE_RECORD::cascade_post_load()
{
  RM_entity::cascade_post_load();
  // The loaded bodies are what the stored records built.
  if (const FEATURE_PARMS* p = Parms())
    m_builtValues = p->Values();
  m_builtSuppressed = m_suppressed;
  m_built           = true;
}

void FEATURE_RECORD::cascade_disconnect()
{
  RM_entity::cascade_disconnect();
  // Bodies are found by time stamp, so a record whose stamp is still 0 has nothing to match.
  // Records whose parameters make no body of their own, such as those that work on a parent's
  // body, must leave the bodies alone.
  if (m_timestamp == 0 || !Parms() || !Parms()->MakesBody() || Parms()->MakesNoGeometry())
    return;
  const tag_t        part = PART_ask_part_of_object(Tag());
  // The matches are gathered first and deleted in one call, so the part's bodies do not change
  // while they are being walked.
  std::vector<tag_t> made;
  for (tag_t body : Kernel::AskPartBodies(part))
    if (Modl::AskBodyTimestamp(body) == m_timestamp)
      made.push_back(body);
  Modl::DeleteBodies(made);
}

FEATURE_RECORD* FREC_ask_frec(tag_t frec)
{
  return dynamic_cast<FEATURE_RECORD*>(TAG_ask_pointer_of_tag(frec));
}

FEATURE_RECORD* FREC_ask_frec_checked(tag_t frec)
{
  FEATURE_RECORD* r = FREC_ask_frec(frec);
  if (!r)
    ERROR_RAISE(Modl::kErrorNotARecord, "tag %u is not a feature record",
                static_cast<unsigned>(frec));
  return r;
}

FEATURE_PARMS* FREC_ask_parms_of_frec(tag_t frec)
{
  const FEATURE_RECORD* r = FREC_ask_frec(frec);
  return r ? r->Parms() : nullptr;
}

// The parameters are written even on failure, as null. A record that has no parameters also gives
// null but returns 0, so the return code is what tells the two cases apart.
int FREC_ask_parms(tag_t frec, FEATURE_PARMS** parms)
{
  *parms = FREC_ask_parms_of_frec(frec);
  return FREC_ask_frec(frec) ? 0 : Modl::kErrorNotARecord;
}

// Built from the kind and the time stamp, not from the place in the history, so moving a record
// does not change it. A record without parameters and with stamp 4 is called "FEATURE(4)".
UString FREC_ask_proper_name(tag_t frec)
{
  const FEATURE_RECORD* r = FREC_ask_frec_checked(frec);
  const FEATURE_PARMS*  p = r->Parms();
  return UString::FromUtf8(std::string(p ? p->KindName() : "FEATURE") + "(" +
                           std::to_string(r->m_timestamp) + ")");
}

UString FREC_ask_displayed_legacy_name(tag_t frec)
{
  const FEATURE_RECORD* r    = FREC_ask_frec_checked(frec);
  UString               name = r->GetUserObjectName();
  return name.str().empty() ? FREC_ask_proper_name(frec) : name;
}

UString FREC_ask_custom_name(tag_t frec)
{
  return FREC_ask_frec_checked(frec)->GetUserObjectName();
}

UString FREC_ask_type_text(tag_t frec)
{
  const FEATURE_PARMS* p = FREC_ask_parms_of_frec(frec);
  return p ? UString::FromUtf8(p->KindName()) : UString();
}

void FREC_set_custom_name(tag_t frec, const UString& name)
{
  FREC_ask_frec_checked(frec)->SetUserObjectName(name);
}

// Goes through the records in history order and returns the first match. A renamed record is still
// found by its proper name. If an earlier record has been given the custom name "SIMPLE_HOLE(3)",
// it is returned before the record whose proper name that is.
tag_t FREC_ask_frec_from_name(tag_t part, const char* name)
{
  if (!name)
    return NULL_TAG;
  for (tag_t t : FREC_ask_frecs_of_part(part))
    if (FREC_ask_displayed_legacy_name(t).str() == name || FREC_ask_proper_name(t).str() == name)
      return t;
  return NULL_TAG;
}

int FREC_ask_suppress_flag(tag_t frec)
{
  return FREC_ask_frec_checked(frec)->m_suppressed ? 1 : 0;
}

int SUP_ask_suppress_frec(tag_t frec)
{
  return SUP_is_feature_suppressed(frec) ? 1 : 0;
}

// Walks from the record up its owners and stops at the first one suppressed. A hole with its own
// flag off, in a set that is suppressed, answers true, while FREC_ask_suppress_flag answers 0 for
// it. Raises if the starting tag is no record.
bool SUP_is_feature_suppressed(tag_t frec)
{
  // Owner chains are short; the bound guards against a damaged file that loops.
  int guard = 0;
  for (const FEATURE_RECORD* r = FREC_ask_frec_checked(frec); r && guard < 1000;
       r                       = FREC_ask_frec(r->m_owner), ++guard)
    if (r->m_suppressed)
      return true;
  return false;
}

void SUP_set_suppress_frec(tag_t frec, bool suppressed)
{
  FEATURE_RECORD* r = FREC_ask_frec_checked(frec);
  // Logged before the change, so that undo has the old flag to go back to.
  OM__log(r);
  r->m_suppressed = suppressed;
}

// A moved record sorts by m_order, any other by its time stamp. A record with stamp 7 and m_order
// 2.5 therefore comes between the records stamped 2 and 3.
int FREC_sort_frecs(tag_t a, tag_t b)
{
  const FEATURE_RECORD* ra = FREC_ask_frec_checked(a);
  const FEATURE_RECORD* rb = FREC_ask_frec_checked(b);
  const double ta = ra->m_order != 0.0 ? ra->m_order : ra->m_timestamp;
  const double tb = rb->m_order != 0.0 ? rb->m_order : rb->m_timestamp;
  if (ta != tb)
    return ta < tb ? -1 : 1;
  // Equal places are settled by time stamp: a record with stamp 7 moved to 3.0 follows the unmoved
  // record stamped 3. This keeps the order the same from call to call.
  return ra->m_timestamp < rb->m_timestamp ? -1 : (ra->m_timestamp > rb->m_timestamp ? 1 : 0);
}

std::vector<tag_t> FREC_ask_frecs_of_part(tag_t part)
{
  std::vector<tag_t> records = PART_cycle_objects(part, FEATURE_RECORD::ThisClassId);
  std::stable_sort(records.begin(), records.end(),
                   [](tag_t a, tag_t b) { return FREC_sort_frecs(a, b) < 0; });
  return records;
}

// Lists and sorts the part's records anew at each step, so a loop over a long history is cheaper
// with FREC_ask_frecs_of_part. A frec that is not among the part's records gives NULL_TAG, just as
// the last one does, so deleting the current record inside the loop ends it.
tag_t ES_cycle_frecs(tag_t part, tag_t frec)
{
  const std::vector<tag_t> records = FREC_ask_frecs_of_part(part);
  if (frec == NULL_TAG)
    return records.empty() ? NULL_TAG : records.front();
  const auto it = std::find(records.begin(), records.end(), frec);
  return it == records.end() || it + 1 == records.end() ? NULL_TAG : *(it + 1);
}

tag_t FREC_ask_frec_of_timestamp(tag_t part, int timestamp)
{
  // Every face label names its record by time stamp, so this is asked for each face of a body:
  // the records of a part are looked up by stamp, and the look-up is made again whenever what it
  // answers is no longer that record.
  static std::unordered_map<tag_t, std::unordered_map<int, tag_t>> byStamp;
  auto&                                                            records = byStamp[part];
  // A remembered tag counts only if it still leads to a record with this stamp in this part.
  // Deletion, undo or a tag used again would otherwise give a wrong answer.
  const auto                                                       current = [&](tag_t t)
  {
    const FEATURE_RECORD* r = FREC_ask_frec(t);
    return r && r->m_timestamp == timestamp && PART_ask_part_of_object(t) == part;
  };
  if (const auto it = records.find(timestamp); it != records.end() && current(it->second))
    return it->second;
  // Built afresh from the part, which also drops entries for records that are gone. A stamp that
  // no record has comes through here on each call. If two records shared a stamp, emplace would
  // keep the first one found.
  records.clear();
  for (tag_t t : PART_cycle_objects(part, FEATURE_RECORD::ThisClassId))
    records.emplace(FREC_ask_frec(t)->m_timestamp, t);
  const auto it = records.find(timestamp);
  return it != records.end() ? it->second : NULL_TAG;
}

tag_t FREC_ask_parent(tag_t frec)
{
  return FREC_ask_frec_checked(frec)->m_parent;
}

tag_t FREC_ask_owner(tag_t frec)
{
  return FREC_ask_frec_checked(frec)->m_owner;
}

// NULL_TAG releases the record from its owner. Both tags must be records of the same part. Rings
// of owners are not looked for here; the set functions in FeatureSet.cpp check for them before
// they call this.
void FREC_set_owner(tag_t frec, tag_t owner)
{
  FEATURE_RECORD* r = FREC_ask_frec_checked(frec);
  if (owner != NULL_TAG)
  {
    FREC_ask_frec_checked(owner);
    if (PART_ask_part_of_object(owner) != PART_ask_part_of_object(frec))
      ERROR_RAISE(Modl::kErrorWrongPart, "the owning record belongs to another part");
  }
  OM__log(r);
  SetReferencedObject(r, FEATURE_RECORD::m_ownerAttId, owner);
}

void FREC_ask_root_and_meta_of_frec(tag_t frec, tag_t* root, tag_t* meta)
{
  const FEATURE_RECORD* r = FREC_ask_frec_checked(frec);
  tag_t                 t = frec;
  // The count bounds the walk, so a parent chain that loops still ends.
  for (int guard = 0; r && r->m_parent != NULL_TAG && guard < 100000; ++guard)
  {
    t = r->m_parent;
    r = FREC_ask_frec(t);
  }
  if (root)
    *root = t;
  tag_t found = NULL_TAG;
  int   guard = 0;
  // Keeps overwriting the result while climbing, so the outermost meta record wins: for a hole in
  // set A, itself in set B, the answer is B. Owners that are not meta records are passed over
  // without ending the walk.
  for (const FEATURE_RECORD* o = FREC_ask_frec(FREC_ask_frec(frec)->m_owner); o && guard < 1000;
       o                       = FREC_ask_frec(o->m_owner), ++guard)
    if (FREC_is_a_meta_frec(o->Tag()))
      found = o->Tag();
  if (meta)
    *meta = found;
}

bool FREC_is_a_meta_frec(tag_t frec)
{
  return parmsAre<META_PARMS>(frec);
}

bool DATUM_CSYS_is_csys_frec(tag_t frec)
{
  return parmsAre<DATUM_CSYS_parms>(frec);
}

bool SWEEP_is_a_sweep_frec(tag_t frec)
{
  return parmsAre<SWEEP_based_parms>(frec);
}

std::vector<tag_t> SWEEP_ask_parent_features(tag_t frec)
{
  const FEATURE_RECORD* r = FREC_ask_frec(frec);
  if (!r || !SWEEP_is_a_sweep_frec(frec))
    return {};
  std::vector<tag_t> parents = SWEEP_ask_guides(frec);
  // The profile goes in front of the guides, because callers are promised the sketch first.
  if (r->m_profile != NULL_TAG)
    parents.insert(parents.begin(), r->m_profile);
  return parents;
}

// Replaces the earlier list rather than adding to it. A count of 0 with a null pointer is valid
// and clears it. Nothing is logged for undo, since the list is session data used during a build.
void FREC_set_tool_bodies(tag_t frec, int nBodies, const tag_t* bodies)
{
  FEATURE_RECORD* r = FREC_ask_frec_checked(frec);
  if (nBodies < 0 || (nBodies > 0 && !bodies))
    ERROR_RAISE(Modl::kErrorBadParameter, "bad tool body list of %d bodies", nBodies);
  r->m_toolBodies.assign(bodies, bodies + nBodies);
}

std::vector<tag_t> FREC_ask_tool_bodies(tag_t frec)
{
  return FREC_ask_frec_checked(frec)->m_toolBodies;
}

double FREC_ask_sew_tol(tag_t frec)
{
  const Value v = GetAttributeValue(FREC_ask_frec_checked(frec), FEATURE_RECORD::sew_tolAttId);
  // An attribute without a value reads as 0, the same answer as for no tolerance given.
  return v.items.empty() ? 0.0 : std::get<double>(v.items.front());
}

void FREC_set_sew_tol(tag_t frec, double tolerance)
{
  FEATURE_RECORD* r = FREC_ask_frec_checked(frec);
  // The finite test is needed beside the sign test, because NaN compares false with 0 and would
  // pass the second one.
  if (!std::isfinite(tolerance) || tolerance < 0.0)
    ERROR_RAISE(Modl::kErrorBadParameter, "sewing tolerance %g must be a finite value of 0 or more",
                tolerance);
  SetAttributeValue(r, FEATURE_RECORD::sew_tolAttId, Value{{tolerance}});
}

// Both outputs are cleared first, so a caller sees 0 and null on failure and also for a record
// without selections. Either pointer may be null when that answer is not wanted.
int FREC_ask_parent_selections(tag_t frec, int* n, CMCP_parent_select_c** selections)
{
  if (n)
    *n = 0;
  if (selections)
    *selections = nullptr;
  const FEATURE_RECORD* r = FREC_ask_frec(frec);
  if (!r)
    return Modl::kErrorNotARecord;
  // Objects and names are stored as two lists paired by index; the shorter one sets the count, so
  // neither is read past its end.
  const std::size_t count = std::min(r->m_parentSelects.size(), r->m_parentSelectNames.size());
  if (n)
    *n = static_cast<int>(count);
  if (selections && count > 0)
  {
    *selections = new CMCP_parent_select_c[count];
    for (std::size_t i = 0; i < count; ++i)
      (*selections)[i] = {r->m_parentSelects[i], r->m_parentSelectNames[i]};
  }
  return 0;
}

// Matches the new[] in FREC_ask_parent_selections; null is accepted, as delete[] does nothing with
// it.
void CMCP_free_cmcp_parent_select_array(CMCP_parent_select_c* selections)
{
  delete[] selections;
}

void FREC_set_parent_selections(tag_t frec, const std::vector<CMCP_parent_select_c>& selections)
{
  FEATURE_RECORD* r = FREC_ask_frec_checked(frec);
  Value           objects, names;
  for (const CMCP_parent_select_c& s : selections)
  {
    objects.items.emplace_back(s.object);
    names.items.emplace_back(s.name);
  }
  // The sizes are compared first because std::equal takes its length from the selections and would
  // run past a shorter stored list.
  if (r->m_parentSelects.size() == selections.size() &&
      r->m_parentSelectNames.size() == selections.size() &&
      std::equal(selections.begin(), selections.end(), r->m_parentSelects.begin(),
                 [](const CMCP_parent_select_c& s, tag_t t) { return s.object == t; }) &&
      std::equal(selections.begin(), selections.end(), r->m_parentSelectNames.begin(),
                 [](const CMCP_parent_select_c& s, const UString& name) { return s.name == name; }))
    return; // an update that finds the same faces changes nothing
  // Both attributes are written together, since entry i of one belongs to entry i of the other.
  SetAttributeValue(r, FEATURE_RECORD::m_parentSelectsAttId, objects);
  SetAttributeValue(r, FEATURE_RECORD::m_parentSelectNamesAttId, names);
}

// The order of the tests sets which status wins. Suppression hides the rest, and a change since
// the last build hides an earlier failure: a failed record whose values go from {10, 5} to {12, 5}
// answers out of date, not failed. Values are compared exactly, without a tolerance.
int FEAT_ask_object_status(tag_t frec)
{
  const FEATURE_RECORD* r = FREC_ask_frec_checked(frec);
  if (SUP_is_feature_suppressed(frec))
    return FEAT_status_suppressed;
  const FEATURE_PARMS* p = r->Parms();
  if (!r->m_built || r->m_builtSuppressed != r->m_suppressed ||
      (p && p->Values() != r->m_builtValues))
    return FEAT_status_out_of_date;
  return r->m_status == FEAT_status_failed ? FEAT_status_failed : FEAT_status_ok;
}

UString FREC_ask_failure_message(tag_t frec)
{
  return FREC_ask_frec_checked(frec)->m_message;
}
