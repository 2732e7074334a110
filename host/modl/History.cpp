#include "modl/History.h"

#include "kernel/KernelBodies.h"
#include "kernel/SolidEntity.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureParms.h"
#include "modl/FeatureRecord.h"
#include "modl/SketchParms.h"
#include "modl/SweepParms.h"
#include "modl/ToolBodies.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/ReferenceTransfer.h"
#include "sys/Error.h"
#include "sys/Log.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>

using namespace Vorn;

namespace
{
// The kernel's rollback mark taken just before a record was built, and the highest kernel tag
// then (every entity made later has a higher tag).
struct Step
{
  tag_t              mark      = NULL_TAG;
  tag_t              watermark = NULL_TAG;
  std::vector<tag_t> otherBodies; // alive bodies of anything else then, by tag
};
// Session state of each part's history: the steps of the records built in this session.
std::map<tag_t, std::map<tag_t, Step>>& steps()
{
  static std::map<tag_t, std::map<tag_t, Step>> s;
  return s;
}

bool isOwnBody(tag_t part, tag_t body)
{
  return Kernel::AskBodyPart(body) == part && Modl::AskBodyTimestamp(body) != 0;
}

std::vector<tag_t> otherBodies(tag_t part)
{
  int                n      = 0;
  tag_t*             bodies = nullptr;
  std::vector<tag_t> others;
  if (QB_SESSION_ask_entities(QB_CLASS_body, &n, &bodies) != 0)
    return others;
  for (int i = 0; i < n; ++i)
    if (!isOwnBody(part, bodies[i]))
      others.push_back(bodies[i]);
  QB_MEMORY_free(bodies);
  return others;
}

Step takeStep(tag_t part)
{
  Step step;
  step.otherBodies = otherBodies(part);
  QB_MARK_create(&step.mark);
  QB_POINT_sf_t origin{};
  QB_POINT_create(&origin, &step.watermark);
  QB_ENTITY_delete(1, &step.watermark);
  return step;
}

tag_t bodyOfKernelEntity(tag_t entity)
{
  int cls = 0;
  if (QB_ENTITY_ask_class(entity, &cls) != 0)
    return NULL_TAG;
  tag_t body = NULL_TAG;
  switch (cls)
  {
  case QB_CLASS_body:
    return entity;
  case QB_CLASS_face:
    QB_FACE_ask_body(entity, &body);
    return body;
  case QB_CLASS_edge:
    QB_EDGE_ask_body(entity, &body);
    return body;
  case QB_CLASS_attrib:
  {
    tag_t owner = NULL_TAG;
    QB_ATTRIB_ask_owner(entity, &owner);
    return owner != NULL_TAG && owner != entity ? bodyOfKernelEntity(owner) : NULL_TAG;
  }
  default:
    return NULL_TAG;
  }
}

// Going back to a mark undoes everything done after it. That is only the part's own history when
// no other body has been made, deleted or changed since, and no face, edge or attribute of one
// made.
bool onlyOwnChangesSince(tag_t part, const Step& step)
{
  if (otherBodies(part) != step.otherBodies)
    return false;
  const tag_t watermark = step.watermark;
  int         n         = 0;
  tag_t*      entities  = nullptr;
  if (QB_SESSION_ask_entities(0, &n, &entities) != 0)
    return false;
  const std::vector<tag_t> alive(entities, entities + n); // in tag order
  QB_MEMORY_free(entities);
  bool safe = true;
  for (std::size_t i = 0; i < alive.size() && safe; ++i)
    if (alive[i] > watermark)
      if (const tag_t body = bodyOfKernelEntity(alive[i]); body != NULL_TAG)
        safe = isOwnBody(part, body);
  // Nor has a body of anything else been changed in place (moved, cut) since: going back would
  // undo that change too, without a word.
  if (safe && QB_MARK_ask_changed_entities(step.mark, &n, &entities) == 0)
  {
    for (int i = 0; i < n && safe; ++i)
      if (std::binary_search(alive.begin(), alive.end(), entities[i]))
        if (const tag_t body = bodyOfKernelEntity(entities[i]); body != NULL_TAG)
          safe = isOwnBody(part, body);
    QB_MEMORY_free(entities);
  }
  else if (safe)
  {
    QB_ERROR_clear_last();
    safe = false;
  }
  return safe;
}

bool isOutOfDate(const FEATURE_RECORD* r)
{
  const FEATURE_PARMS* p = r->Parms();
  return !r->m_built || r->m_builtSuppressed != SUP_is_feature_suppressed(r->Tag()) ||
         (p && p->Values() != r->m_builtValues);
}

std::string nameOf(tag_t frec)
{
  return FREC_ask_displayed_legacy_name(frec).str();
}

// Builds one record on the kernel as it stands. Answers 0, or a code with message.
int buildRecord(tag_t part, FEATURE_RECORD* r, std::string& message)
{
  FEATURE_PARMS* parms = r->Parms();
  if (!parms)
  {
    message = "the record has no parameters";
    return Modl::kErrorBuildFailed;
  }
  if (SUP_is_feature_suppressed(r->Tag()) || parms->MakesNoGeometry() || parms->IsWithoutBody())
    return 0;
  MODL_build_context_t context;
  context.part         = part;
  context.record       = r->Tag();
  context.partToKernel = PART_ask_part_to_kernel_scale(part);
  if (!parms->MakesBody())
  {
    tag_t root = NULL_TAG;
    FREC_ask_root_and_meta_of_frec(r->Tag(), &root, nullptr);
    context.targetBody = FREC_ask_body_of_frec(r->Tag());
    if (context.targetBody == NULL_TAG)
    {
      // Nothing to work on because the body's maker is suppressed: the record rests with it.
      if (root != r->Tag() && SUP_is_feature_suppressed(root))
        return 0;
      message = root == r->Tag() ? "the record has no parent to work on"
                                 : "the body of " + nameOf(root) + " does not exist";
      return Modl::kErrorNoTarget;
    }
  }
  if (parms->IsKindOf(SWEEP_based_parms::ThisClassId))
  {
    context.profile     = r->m_profile;
    context.profileBody = r->m_profile != NULL_TAG ? FREC_ask_body_of_frec(r->m_profile) : NULL_TAG;
    if (context.profileBody == NULL_TAG)
    {
      message = "the sweep's sketch has no profile";
      return Modl::kErrorNoTarget;
    }
  }
  const int code = parms->Build(context);
  if (code != 0)
  {
    message = context.message.empty() ? Modl::KernelMessage(code) : context.message;
    return code;
  }
  if (context.resultBodies.empty())
    context.resultBodies.push_back(context.resultBody);
  for (tag_t body : context.resultBodies)
  {
    if (parms->MakesBody())
    {
      Kernel::SetBodyPart(body, part);
      Modl::SetBodyTimestamp(body, r->m_timestamp);
    }
    Modl::LabelNewEntities(body, r->Tag());
  }
  return 0;
}

// ---- references across a replay ----
// A replayed record makes its faces, edges and bodies anew under new tags; to the model they are
// the same entities (same label, same maker), so what refers to the old ones is handed on to the
// new ones before the old objects are deleted, the way references in a model survive an edit.
// Each holder decides through the host's reference transfer whether its reference follows.

// What names an entity of the history: a face or edge its label, a body its maker and its place
// among the bodies that maker made.
// A face or edge is also named by the maker of the body it lies on, so that where a label is on two
// bodies (a tool a Boolean kept, and the result), each keeps to its own body.
using HistoryName = std::tuple<int, tag_t, int, int>; // class, record, label or place, body stamp

// Reported for an entity the replay built anew: its geometry and topology changed.
constexpr std::uint32_t kRebuiltFlags = 0x3;

struct Referenced
{
  tag_t       entity = NULL_TAG;
  HistoryName name;
};

bool isReferred(tag_t entity)
{
  const OM::Object* object = TAG_ask_pointer_of_tag(entity);
  return object != nullptr && !OM_ask_referencing_objects(object).empty();
}

// Calls visit(entity, name) for the part's history bodies, their faces and edges that carry a
// name; wanted(entity) filters before the name is read.
template <class Wanted, class Visit> void forEachNamed(tag_t part, Wanted wanted, Visit visit)
{
  std::map<int, int> places; // bodies so far of each maker, by time stamp
  for (const tag_t body : MODL_ask_history_bodies(part))
  {
    const int stamp = Modl::AskBodyTimestamp(body);
    const int place = places[stamp]++;
    if (wanted(body))
      visit(body, HistoryName{QB_CLASS_body, FREC_ask_frec_of_timestamp(part, stamp), place, 0});
    std::vector<tag_t> faces, edges;
    VK_body_ask_faces_sm(body, faces);
    for (const tag_t face : faces)
      if (FREF_face_label_s_t label; wanted(face) && FREF_ask_face_label_of_face(face, &label))
        visit(face, HistoryName{QB_CLASS_face, label.frec, label.label, stamp});
    VK_body_ask_edges_sm(body, edges);
    for (const tag_t edge : edges)
      if (EREF_edge_label_s_t label; wanted(edge) && EREF_ask_edge_label_of_edge(edge, &label))
        visit(edge, HistoryName{QB_CLASS_edge, label.frec, label.label, stamp});
  }
}

// The named entities of the part's history that something refers to now.
std::vector<Referenced> referencedEntities(tag_t part)
{
  std::vector<Referenced> referenced;
  forEachNamed(part, isReferred,
               [&referenced](tag_t entity, const HistoryName& name) {
                 referenced.push_back({entity, name});
               });
  return referenced;
}

// Hands the references to each entity the replay killed on to the entity that carries its name
// now (the first in kernel order where a face or edge was split) and reports that entity changed.
// Entities without successor (their record failed or is suppressed) keep theirs, which the deletion
// then cuts as usual.
void handOnReferences(tag_t part, const std::vector<Referenced>& referenced)
{
  std::vector<const Referenced*> gone;
  for (const Referenced& r : referenced)
    if (const OM::Object* object = TAG_ask_pointer_of_tag(r.entity);
        object != nullptr && UPDATE_is_object_logged_to_delete(object))
      gone.push_back(&r);
  if (gone.empty())
    return;
  std::map<HistoryName, tag_t> successors, anyBody; // anyBody: by label alone, the first
  forEachNamed(part, [](tag_t) { return true; },
               [&](tag_t entity, const HistoryName& name)
               {
                 successors.emplace(name, entity);
                 HistoryName label = name;
                 std::get<3>(label) = 0;
                 anyBody.emplace(label, entity);
               });
  for (const Referenced* r : gone)
  {
    auto it = successors.find(r->name);
    if (it == successors.end())
    {
      HistoryName label = r->name;
      std::get<3>(label) = 0;
      it = anyBody.find(label);
      if (it == anyBody.end())
        continue;
    }
    if (it->second == r->entity || !Solid::ObjectOf(it->second))
      continue;
    // The holders that followed hear that what they hold was built again.
    if (PART_transfer_references(r->entity, it->second) > 0)
      UPDATE_log_entity_changed(it->second, kRebuiltFlags);
  }
}
} // namespace

tag_t MODL_create_feature(tag_t part, int parmsClassId, const std::vector<double>& values,
                          tag_t parent, tag_t profile)
{
  PART_ask_units(part); // raises for a tag that is not a part
  const OM::ClassInfo* info = OM::FindClass(parmsClassId);
  if (!info || !OM::IsSubClass(parmsClassId, FEATURE_PARMS::ThisClassId) || info->IsAbstract())
    ERROR_RAISE(Modl::kErrorBadParameter, "class %d is no kind of feature parameters",
                parmsClassId);
  for (const tag_t t : {parent, profile})
    if (t != NULL_TAG && PART_ask_part_of_object(FREC_ask_frec_checked(t)->Tag()) != part)
      ERROR_RAISE(Modl::kErrorWrongPart, "record %s belongs to another part", nameOf(t).c_str());
  if (profile != NULL_TAG && !dynamic_cast<SKETCH_PARMS*>(FREC_ask_parms_of_frec(profile)))
    ERROR_RAISE(Modl::kErrorBadParameter, "the profile %s is not a sketch",
                nameOf(profile).c_str());

  Part::Context::CoreContextStateSaver saver;
  Part::Context::SetWorkPart(part);
  FEATURE_PARMS* parms = Modl::CreateParms(parmsClassId, values);
  std::string    error;
  if (static_cast<int>(values.size()) != parms->ParameterCount())
    error = std::string(parms->KindName()) + " takes " + std::to_string(parms->ParameterCount()) +
            " parameters, not " + std::to_string(values.size());
  else if (parms->MakesBody() == (parent != NULL_TAG) && !parms->MakesNoGeometry())
    error = std::string(parms->KindName()) +
            (parent != NULL_TAG ? " makes a body of its own and takes no parent"
                                : " needs a parent record whose body it works on");
  else if (parms->IsKindOf(SWEEP_based_parms::ThisClassId) == (profile == NULL_TAG))
    error = profile == NULL_TAG ? "a sweep needs a sketch" : "only sweeps take a sketch";
  if (!error.empty())
  {
    OM_delete_object(parms);
    ERROR_RAISE(Modl::kErrorBadParameter, "%s", error.c_str());
  }
  int timestamp = 0;
  for (tag_t t : PART_cycle_objects(part, FEATURE_RECORD::ThisClassId))
    timestamp = std::max(timestamp, FREC_ask_frec(t)->m_timestamp);
  auto* r = static_cast<FEATURE_RECORD*>(
      OM::ObjectFactory::CreateObject(FEATURE_RECORD::ThisClassId, 1, nullptr));
  r->init_object(part);
  parms->init_object(r->Tag());
  r->m_timestamp = timestamp + 1;
  OM::SetReferencedObject(r, FEATURE_RECORD::m_parmsAttId, parms);
  OM::SetReferencedObject(r, FEATURE_RECORD::m_parentAttId, parent);
  OM::SetReferencedObject(r, FEATURE_RECORD::m_profileAttId, profile);
  // Every earlier record has its say on the new one (a group may take it in).
  for (const tag_t earlier : FREC_ask_frecs_of_part(part))
  {
    FEATURE_RECORD* e = earlier != r->Tag() ? FREC_ask_frec(earlier) : nullptr;
    if (!e || !e->Parms())
      continue;
    bool      allow = true;
    const int code  = e->Parms()->AllowLaterFeature(e, r, &allow);
    if (code != 0 || !allow)
    {
      const std::string who = nameOf(earlier);
      OM_delete_object(r);
      ERROR_RAISE(code != 0 ? code : Modl::kErrorBadParameter, "%s does not allow a later %s",
                  who.c_str(), info->name.c_str());
    }
  }
  return r->Tag();
}

int MODL_update_part(tag_t part, std::vector<MODL_update_failure_t>* failures, bool rebuildAll)
{
  PART_ask_units(part);
  const std::vector<tag_t> records = FREC_ask_frecs_of_part(part);
  std::size_t              first   = 0;
  if (!rebuildAll)
  {
    while (first < records.size() && !isOutOfDate(FREC_ask_frec(records[first])))
      ++first;
    if (first == records.size())
      return 0;
  }
  const std::vector<Referenced> referenced = referencedEntities(part);
  auto&                         partSteps  = steps()[part];
  bool                          rolled     = false;
  // Records new at the end of a history built in this session are built on the bodies as they
  // stand: nothing before them changed, so nothing is rolled back or replayed.
  bool appended = !rebuildAll && first > 0 && partSteps.count(records[first - 1]) != 0;
  for (std::size_t i = first; i < records.size() && appended; ++i)
    appended = partSteps.count(records[i]) == 0 && !FREC_ask_frec(records[i])->m_built;
  if (appended)
    rolled = false;
  else if (first > 0 || !rebuildAll)
  {
    const auto it = partSteps.find(records[first]);
    rolled        = it != partSteps.end() && onlyOwnChangesSince(part, it->second) &&
             QB_MARK_goto(it->second.mark) == 0;
    if (rolled)
      // Going to the mark discarded the marks taken after it.
      for (std::size_t i = first + 1; i < records.size(); ++i)
        partSteps.erase(records[i]);
  }
  if (!rolled && !appended)
  {
    // Replay from the start: the marks of the part's history are dropped (their changes kept) and
    // the bodies it made are deleted.
    for (auto& [record, step] : partSteps)
      QB_MARK_delete(step.mark);
    partSteps.clear();
    Modl::DeleteBodies(MODL_ask_history_bodies(part));
    first = 0;
  }

  int failed = 0;
  for (std::size_t i = first; i < records.size(); ++i)
  {
    FEATURE_RECORD* r = FREC_ask_frec(records[i]);
    if (!(i == first && rolled))
      partSteps[records[i]] = takeStep(part);
    std::string message;
    const int   code = buildRecord(part, r, message);
    OM__log(r);
    if (code != 0)
    {
      // Whatever the record made before it failed goes; the body stands as before the record.
      QB_MARK_goto(partSteps[records[i]].mark);
      r->m_status  = FEAT_status_failed;
      r->m_message = UString::FromUtf8(message);
      ++failed;
      ERROR_lprintf("Feature %s failed to update: %s\n", nameOf(r->Tag()).c_str(), message.c_str());
      if (failures)
        failures->push_back({r->Tag(), nameOf(r->Tag()), message, code});
    }
    else
    {
      r->m_status  = FEAT_status_ok;
      r->m_message = UString();
    }
    r->m_built           = true;
    r->m_builtSuppressed = SUP_is_feature_suppressed(r->Tag());
    r->m_builtValues     = r->Parms() ? r->Parms()->Values() : std::vector<double>();
  }
  for (std::size_t i = first; i < records.size(); ++i)
    if (FEATURE_RECORD* r = FREC_ask_frec(records[i]); r->m_status == FEAT_status_ok && r->Parms())
      r->Parms()->PostUpdate(r);
  handOnReferences(part, referenced);
  return failed;
}

void MODL_reorder_feature(tag_t frec, tag_t target, int placement)
{
  FEATURE_RECORD* moved = FREC_ask_frec_checked(frec);
  FREC_ask_frec_checked(target);
  const tag_t part = PART_ask_part_of_object(frec);
  if (PART_ask_part_of_object(target) != part)
    ERROR_RAISE(Modl::kErrorWrongPart, "records of two parts cannot be put in one order");
  if ((placement != 1 && placement != 2) || frec == target)
    ERROR_RAISE(Modl::kErrorBadParameter, "a record goes before (1) or after (2) another one");
  std::vector<tag_t> records = FREC_ask_frecs_of_part(part);
  records.erase(std::find(records.begin(), records.end(), frec));
  const auto key = [](tag_t t)
  {
    const FEATURE_RECORD* r = FREC_ask_frec(t);
    return r->m_order != 0.0 ? r->m_order : static_cast<double>(r->m_timestamp);
  };
  const auto   at    = std::find(records.begin(), records.end(), target);
  const double low   = placement == 2 ? key(*at) : (at == records.begin() ? key(*at) - 1.0 : key(*(at - 1)));
  const double high  = placement == 2 ? (at + 1 == records.end() ? key(*at) + 1.0 : key(*(at + 1)))
                                      : key(*at);
  OM__log(moved);
  moved->m_order = (low + high) / 2.0;
  moved->m_built = false;
  // The kernel's marks belong to the old order: the next update builds the part from the start.
  auto& partSteps = steps()[part];
  for (auto& [record, step] : partSteps)
    QB_MARK_delete(step.mark);
  partSteps.clear();
}

void MODL_mark_out_of_date(tag_t frec)
{
  FREC_ask_frec_checked(frec)->m_built = false;
}

tag_t FREC_ask_body_of_frec(tag_t frec)
{
  const std::vector<tag_t> bodies = FREC_ask_body_eids(frec);
  return bodies.empty() ? NULL_TAG : bodies.front();
}

std::vector<tag_t> FREC_ask_body_eids(tag_t frec)
{
  std::vector<tag_t> bodies;
  if (!FREC_ask_frec(frec))
    return bodies;
  tag_t root = NULL_TAG;
  FREC_ask_root_and_meta_of_frec(frec, &root, nullptr);
  const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(root);
  if (!parms || parms->MakesNoGeometry() || !parms->MakesBody())
    return bodies;
  const int timestamp = FREC_ask_frec(root)->m_timestamp;
  for (tag_t body : Kernel::AskPartBodies(PART_ask_part_of_object(root)))
    if (Modl::AskBodyTimestamp(body) == timestamp)
      bodies.push_back(body);
  return bodies;
}

int FREC_ask_body_eid(tag_t frec, tag_t* body)
{
  if (!FREC_ask_frec(frec))
    return Modl::kErrorNotARecord;
  *body = FREC_ask_body_of_frec(frec);
  return 0;
}

std::vector<tag_t> MODL_ask_history_bodies(tag_t part)
{
  std::vector<tag_t> bodies;
  for (tag_t body : Kernel::AskPartBodies(part))
    if (const int ts = Modl::AskBodyTimestamp(body);
        ts != 0 && FREC_ask_frec_of_timestamp(part, ts) != NULL_TAG)
      bodies.push_back(body);
  return bodies;
}

tag_t MODL_ask_feature_of_rm_entity(tag_t entity)
{
  if (FREC_ask_frec(entity))
    return entity;
  int cls = 0;
  if (QB_ENTITY_ask_class(entity, &cls) != 0)
    return NULL_TAG;
  if (cls == QB_CLASS_face)
  {
    FREF_face_label_s_t label;
    return FREF_ask_face_label_of_face(entity, &label) ? label.frec : NULL_TAG;
  }
  if (cls == QB_CLASS_edge)
  {
    EREF_edge_label_s_t label;
    return EREF_ask_edge_label_of_edge(entity, &label) ? label.frec : NULL_TAG;
  }
  if (cls == QB_CLASS_body)
    if (const int ts = Modl::AskBodyTimestamp(entity); ts != 0)
      return FREC_ask_frec_of_timestamp(Kernel::AskBodyPart(entity), ts);
  return NULL_TAG;
}

tag_t ES_find_sketch_of_member(tag_t member)
{
  const tag_t frec = MODL_ask_feature_of_rm_entity(member);
  return frec != NULL_TAG && frec != member &&
                 dynamic_cast<SKETCH_PARMS*>(FREC_ask_parms_of_frec(frec))
             ? frec
             : NULL_TAG;
}
