/*
 * Stores a time stamp and a number as an integer attribute on kernel faces and edges, and turns
 * that pair back into records, reference objects and live entities. Setting a label settles the
 * body's part, writes the attribute and makes sure the record's list holds a reference at index
 * number - 1. Going from an entity to its reference reads the attribute, finds the record by time
 * stamp in the body's part and indexes that list. The way back has no stored link: findLabelled
 * searches the part's bodies for a matching attribute, taking bodies stamped by the same record
 * first.
 */
#include "modl/FaceLabels.h"

#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FeatureRecord.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/Memory.h"

#include <algorithm>
#include <memory>

using namespace Vorn;
using namespace Vorn::OM;

int         FACE_REFERENCE::ThisClassId = 0;
int         EDGE_REFERENCE::ThisClassId = 0;
AttributeId FACE_REFERENCE::m_recordAttId, FACE_REFERENCE::m_labelAttId,
    EDGE_REFERENCE::m_recordAttId, EDGE_REFERENCE::m_labelAttId;

namespace
{
// Describes both reference classes to the object store. The rows are static so the pointers handed
// to the registrants stay valid after the call, and the 2 before each row table is its row count,
// which must change with the rows.
void registerReferences()
{
  using F                                    = FACE_REFERENCE;
  using E                                    = EDGE_REFERENCE;
  static const AttributeDescription kFRows[] = {
      {&F::ThisClassId, &F::m_recordAttId, "m_record", nullptr, FEATURE_RECORD::kClassName, 201,
       Member<&F::m_record>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
      {&F::ThisClassId, &F::m_labelAttId, "m_label", nullptr, nullptr, 202, Member<&F::m_label>(),
       0x0, TypeWord(kTypeInteger), 0},
  };
  static const AttributeDescription kERows[] = {
      {&E::ThisClassId, &E::m_recordAttId, "m_record", nullptr, FEATURE_RECORD::kClassName, 211,
       Member<&E::m_record>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
      {&E::ThisClassId, &E::m_labelAttId, "m_label", nullptr, nullptr, 212, Member<&E::m_label>(),
       0x0, TypeWord(kTypeInteger), 0},
  };
  static const auto face = std::make_unique<ClassRegistrant>(
      F::kClassName, 0, nullptr, &F::ThisClassId, 110, 0, nullptr, 2, kFRows, "RM_entity",
      "Vorn::Modl", 0, nullptr, 1, &CreateCallbackFor<F>, &SizeCallbackFor<F>, nullptr, 0);
  static const auto edge = std::make_unique<ClassRegistrant>(
      E::kClassName, 0, nullptr, &E::ThisClassId, 111, 0, nullptr, 2, kERows, "RM_entity",
      "Vorn::Modl", 0, nullptr, 1, &CreateCallbackFor<E>, &SizeCallbackFor<E>, nullptr, 0);
}

// The comma expression runs the registration while the program's static objects are initialised,
// so no caller has to do it.
[[maybe_unused]] const bool kRegistered = (registerReferences(), true);

// Labels are looked up by these names, so a changed name would no longer find the attributes
// already on saved bodies.
constexpr const char* kFaceAttdef = "VORN_MODL_FACE_LABEL";
constexpr const char* kEdgeAttdef = "VORN_MODL_EDGE_LABEL";
constexpr const char* kBodyAttdef = "VORN_MODL_BODY_RECORD";

// Finds the attribute definition by name and creates it on first use, so even a query may create
// one. The definition allows one owner class, which is why faces, edges and bodies each need their
// own name.
tag_t attdef(const char* name, int ownerClass)
{
  tag_t def = NULL_TAG;
  QB_ATTDEF_find(name, &def);
  if (def != NULL_TAG)
    return def;
  const int      owners[] = {ownerClass};
  // A single integer field holds both values of a label: index 0 is the time stamp, index 1 the
  // number.
  const int      fields[] = {QB_FIELD_type_int_c};
  QB_ATTDEF_sf_t sf{name, QB_ATTDEF_class_01, 1, owners, 1, fields};
  QB_ATTDEF_create(&sf, &def);
  return def;
}

// {timestamp, number} of an entity's label attribute.
bool askLabel(tag_t entity, const char* defName, int ownerClass, int& timestamp, int& number)
{
  tag_t attrib = NULL_TAG;
  // An error code and a missing attribute both count as "no label".
  if (QB_ENTITY_ask_first_attrib(entity, attdef(defName, ownerClass), &attrib) != 0 ||
      attrib == NULL_TAG)
    return false;
  return QB_ATTRIB_ask_nth_int(attrib, 0, 0, &timestamp) == 0 &&
         QB_ATTRIB_ask_nth_int(attrib, 0, 1, &number) == 0;
}

void setLabel(tag_t entity, const char* defName, int ownerClass, int timestamp, int number)
{
  const tag_t def     = attdef(defName, ownerClass);
  int         deleted = 0;
  // Old attributes go first, because askLabel reads the first one it finds and must not meet an
  // outdated label.
  QB_ENTITY_delete_attribs(entity, def, &deleted);
  tag_t attrib = NULL_TAG;
  if (QB_ATTRIB_create_empty(entity, def, &attrib) != 0)
    ERROR_RAISE(Modl::kErrorBuildFailed, "cannot label kernel entity %u",
                static_cast<unsigned>(entity));
  const int values[] = {timestamp, number};
  QB_ATTRIB_set_ints(attrib, 0, 2, values);
}

tag_t partOfEntity(tag_t entity)
{
  return Kernel::AskBodyPart(ES_solid_ask_body(entity));
}

// The reference of a record's label, made on demand.
template <class Ref>
tag_t ensureReference(FEATURE_RECORD* record, std::vector<tag_t>& refs, const AttributeId& refsAtt,
                      int label)
{
  // Numbers start at 1, so zero or less has no slot in the list and gets no reference.
  if (label <= 0)
    return NULL_TAG;
  const auto index = static_cast<std::size_t>(label - 1);
  // Labelling again with the same number, as a rebuild does, keeps the existing reference, so tags
  // held by callers stay valid.
  if (index < refs.size() && refs[index] != NULL_TAG)
    return refs[index];
  // The reference has to be created in the record's part, which need not be the current work part;
  // the saver holds the caller's context during the switch.
  Part::Context::CoreContextStateSaver saver;
  Part::Context::SetWorkPart(PART_ask_part_of_object(record->Tag()));
  auto* ref = static_cast<Ref*>(ObjectFactory::CreateObject(Ref::ThisClassId, 1, nullptr));
  ref->init_object(record->Tag());
  SetReferencedObject(ref, Ref::m_recordAttId, record);
  ref->m_label = label;
  OM__log(record);
  // Pads the list with NULL_TAG up to the slot. For label 3 on an empty list, index is 2, slots 0
  // to 2 are filled with NULL_TAG, and the reference then goes into slot 2.
  while (refs.size() <= index)
    TagVla::SetTwoWayTagValue(record, refsAtt, static_cast<int>(refs.size()), NULL_TAG);
  TagVla::SetTwoWayTagValue(record, refsAtt, label - 1, ref->Tag());
  return ref->Tag();
}

// A labelled entity's body belongs to the record's part: a body of no part (one a record's
// parameters have just made) joins it, a body of another part is refused.
void joinRecordPart(tag_t entity, const FEATURE_RECORD* record)
{
  const tag_t body = ES_solid_ask_body(entity);
  if (body == NULL_TAG)
    ERROR_RAISE(Modl::kErrorBadParameter, "tag %u is no face or edge of a body",
                static_cast<unsigned>(entity));
  const tag_t part  = PART_ask_part_of_object(record->Tag());
  const tag_t owner = Kernel::AskBodyPart(body);
  if (owner == NULL_TAG)
    Kernel::SetBodyPart(body, part);
  else if (owner != part)
    ERROR_RAISE(Modl::kErrorWrongPart, "the body of entity %u belongs to another part",
                static_cast<unsigned>(entity));
}

// Reads the attribute and resolves its time stamp to a record in the entity's part. It also
// answers false when the attribute is there but no record has that time stamp. A null label
// pointer makes it a plain test.
template <class Label> bool labelOf(tag_t entity, const char* defName, int ownerClass, Label* label)
{
  int timestamp = 0, number = 0;
  if (!askLabel(entity, defName, ownerClass, timestamp, number))
    return false;
  const tag_t frec = FREC_ask_frec_of_timestamp(partOfEntity(entity), timestamp);
  if (frec == NULL_TAG)
    return false;
  if (label)
    *label = Label{frec, number};
  return true;
}

// The first entity of the part's bodies (faces or edges) carrying the label, looked for first in
// the bodies the label's record made: a body copied with its labels (a tool a Boolean keeps) then
// still answers for its own faces, and the copy elsewhere only when the record's body is gone.
tag_t findLabelled(tag_t part, bool faces, int timestamp, int number)
{
  std::vector<tag_t> bodies = Kernel::AskPartBodies(part);
  // The partition is stable, so the order from AskPartBodies is kept inside both groups. With body
  // stamps 5, 7, 5 and timestamp 7, the search order becomes 7, 5, 5.
  std::stable_partition(bodies.begin(), bodies.end(), [timestamp](tag_t body)
                        { return Modl::AskBodyTimestamp(body) == timestamp; });
  for (tag_t body : bodies)
  {
    std::vector<tag_t> entities;
    if (faces)
      VK_body_ask_faces_sm(body, entities);
    else
      VK_body_ask_edges_sm(body, entities);
    for (tag_t e : entities)
    {
      // Compares the raw pair without resolving the record, since the caller has already supplied
      // the record's time stamp.
      int ts = 0, n = 0;
      if (askLabel(e, faces ? kFaceAttdef : kEdgeAttdef, faces ? QB_CLASS_face : QB_CLASS_edge, ts,
                   n) &&
          ts == timestamp && n == number)
        return e;
    }
  }
  return NULL_TAG;
}

// Goes from the reference to its record, then searches the record's part for the record's time
// stamp and the reference's number. A tag of another class fails the cast and gives NULL_TAG.
template <class Ref> tag_t entityOfRef(tag_t refTag, bool faces)
{
  const Ref* ref = dynamic_cast<const Ref*>(TAG_ask_pointer_of_tag(refTag));
  if (!ref)
    return NULL_TAG;
  const FEATURE_RECORD* record = FREC_ask_frec(ref->m_record);
  if (!record)
    return NULL_TAG;
  return findLabelled(PART_ask_part_of_object(record->Tag()), faces, record->m_timestamp,
                      ref->m_label);
}
} // namespace

bool FREF_ask_face_label_of_face(tag_t face, FREF_face_label_s_t* label)
{
  return labelOf(face, kFaceAttdef, QB_CLASS_face, label);
}

bool EREF_ask_edge_label_of_edge(tag_t edge, EREF_edge_label_s_t* label)
{
  return labelOf(edge, kEdgeAttdef, QB_CLASS_edge, label);
}

void FREF_set_face_label_of_face(tag_t face, const FREF_face_label_s_t& label)
{
  FEATURE_RECORD* record = FREC_ask_frec_checked(label.frec);
  // This comes before the attribute is written: a refused body keeps its old label, and a body
  // without a part gets the one in which labelOf later looks up the time stamp.
  joinRecordPart(face, record);
  setLabel(face, kFaceAttdef, QB_CLASS_face, record->m_timestamp, label.label);
  ensureReference<FACE_REFERENCE>(record, record->m_faceRefs, FEATURE_RECORD::m_faceRefsAttId,
                                  label.label);
}

void EREF_set_edge_label_of_edge(tag_t edge, const EREF_edge_label_s_t& label)
{
  FEATURE_RECORD* record = FREC_ask_frec_checked(label.frec);
  joinRecordPart(edge, record);
  setLabel(edge, kEdgeAttdef, QB_CLASS_edge, record->m_timestamp, label.label);
  ensureReference<EDGE_REFERENCE>(record, record->m_edgeRefs, FEATURE_RECORD::m_edgeRefsAttId,
                                  label.label);
}

tag_t FREF_find_fref_of_face_label(const FREF_face_label_s_t& label)
{
  const FEATURE_RECORD* r = FREC_ask_frec(label.frec);
  // The upper bound is the list's size, so a number beyond the last reference gives NULL_TAG. A
  // slot inside the list can also hold NULL_TAG where padding skipped a number.
  if (!r || label.label <= 0 || label.label > static_cast<int>(r->m_faceRefs.size()))
    return NULL_TAG;
  return r->m_faceRefs[static_cast<std::size_t>(label.label - 1)];
}

tag_t EREF_find_eref_of_edge_label(const EREF_edge_label_s_t& label)
{
  const FEATURE_RECORD* r = FREC_ask_frec(label.frec);
  if (!r || label.label <= 0 || label.label > static_cast<int>(r->m_edgeRefs.size()))
    return NULL_TAG;
  return r->m_edgeRefs[static_cast<std::size_t>(label.label - 1)];
}

tag_t FREF_ask_fref_of_face(tag_t face)
{
  FREF_face_label_s_t label;
  return FREF_ask_face_label_of_face(face, &label) ? FREF_find_fref_of_face_label(label) : NULL_TAG;
}

tag_t EREF_ask_eref_of_edge(tag_t edge)
{
  EREF_edge_label_s_t label;
  return EREF_ask_edge_label_of_edge(edge, &label) ? EREF_find_eref_of_edge_label(label) : NULL_TAG;
}

// Answers the label stored in the reference without looking for a face, so it succeeds even while
// no face carries the label.
bool FREF_ask_label_of_fref(tag_t fref, FREF_face_label_s_t* label)
{
  const auto* ref = dynamic_cast<const FACE_REFERENCE*>(TAG_ask_pointer_of_tag(fref));
  if (!ref)
    return false;
  if (label)
    *label = {ref->m_record, ref->m_label};
  return true;
}

tag_t FREF_ask_kt_eid_of_fref(tag_t fref)
{
  return entityOfRef<FACE_REFERENCE>(fref, true);
}

tag_t FREF_ask_kt_eid(tag_t fref)
{
  return FREF_ask_kt_eid_of_fref(fref);
}

tag_t ASSO_ask_kt_eid_of_fref(tag_t fref)
{
  return FREF_ask_kt_eid_of_fref(fref);
}

tag_t EREF_ask_kt_eid_of_eref(tag_t eref)
{
  return entityOfRef<EDGE_REFERENCE>(eref, false);
}

tag_t ASSO_ask_kt_eid_of_eref(tag_t eref)
{
  return EREF_ask_kt_eid_of_eref(eref);
}

// Needs no reference object: it searches directly with the record's time stamp and the given
// number.
tag_t vklook(const FREF_face_label_s_t& label)
{
  const FEATURE_RECORD* r = FREC_ask_frec(label.frec);
  if (!r)
    return NULL_TAG;
  return findLabelled(PART_ask_part_of_object(label.frec), true, r->m_timestamp, label.label);
}

// Reads the edges of the live face, so the result follows the current topology. Edges without a
// label or reference are left out, and two edges sharing a label give the same reference twice.
std::vector<tag_t> FREF_ask_all_eref_of_fref(tag_t fref)
{
  std::vector<tag_t> erefs, edges;
  const tag_t        face = FREF_ask_kt_eid_of_fref(fref);
  if (face == NULL_TAG)
    return erefs;
  VK_face_ask_edges_sm(face, edges);
  for (tag_t e : edges)
    if (const tag_t eref = EREF_ask_eref_of_edge(e); eref != NULL_TAG)
      erefs.push_back(eref);
  return erefs;
}

std::vector<FREF_face_label_s_t> FREC_ask_top_faces(tag_t frec)
{
  std::vector<FREF_face_label_s_t> labels;
  const FEATURE_RECORD*            r = FREC_ask_frec_checked(frec);
  // Slot i belongs to label i + 1, so walking the list yields the labels in ascending order. Each
  // slot costs a search through the part's bodies.
  for (std::size_t i = 0; i < r->m_faceRefs.size(); ++i)
    if (FREF_ask_kt_eid_of_fref(r->m_faceRefs[i]) != NULL_TAG)
      labels.push_back({frec, static_cast<int>(i + 1)});
  return labels;
}

int FEAT_ask_kt_faces_of_frec(tag_t part, tag_t frec, std::vector<tag_t>& faces)
{
  const FEATURE_RECORD* r = FREC_ask_frec(frec);
  if (!r)
    return Modl::kErrorNotARecord;
  if (part == NULL_TAG)
    part = PART_ask_part_of_object(frec);
  // Faces are appended and the caller's vector is not cleared. Each label adds at most one face,
  // so only the first piece found of a split face is included.
  for (std::size_t i = 0; i < r->m_faceRefs.size(); ++i)
    if (const tag_t f = findLabelled(part, true, r->m_timestamp, static_cast<int>(i + 1));
        f != NULL_TAG)
      faces.push_back(f);
  return 0;
}

int SC_FACE_ask_feature_faces(int nFrecs, const tag_t* frecs, int* nFrefs, tag_t** frefs)
{
  // Bad arguments are refused before either output is written. A null frecs is accepted when
  // nFrecs is 0.
  if (nFrecs < 0 || (nFrecs > 0 && !frecs) || !nFrefs || !frefs)
    return Modl::kErrorBadParameter;
  std::vector<tag_t> found;
  for (int i = 0; i < nFrecs; ++i)
    if (const FEATURE_RECORD* r = FREC_ask_frec(frecs[i]))
      for (tag_t ref : r->m_faceRefs)
        if (FREF_ask_kt_eid_of_fref(ref) != NULL_TAG)
          found.push_back(ref);
  *nFrefs = static_cast<int>(found.size());
  *frefs  = nullptr;
  // With nothing found the array stays null and the count 0, and no memory is allocated.
  if (!found.empty())
  {
    *frefs = static_cast<tag_t*>(SM_alloc_persistent(found.size() * sizeof(tag_t)));
    std::copy(found.begin(), found.end(), *frefs);
  }
  return 0;
}

std::vector<tag_t> FEAT_ask_frecs_of_face(tag_t face)
{
  FREF_face_label_s_t label;
  if (!FREF_ask_face_label_of_face(face, &label))
    return {};
  return {label.frec};
}

namespace Vorn::Modl
{
// A body without the attribute answers 0, so 0 cannot serve as a real time stamp here.
int AskBodyTimestamp(tag_t body)
{
  int ts = 0, n = 0;
  return askLabel(body, kBodyAttdef, QB_CLASS_body, ts, n) ? ts : 0;
}

void SetBodyTimestamp(tag_t body, int timestamp)
{
  // Bodies share the two-value layout of faces and edges; the number is unused for them and
  // written as 0.
  setLabel(body, kBodyAttdef, QB_CLASS_body, timestamp, 0);
}

// Removes only the kernel attributes. Reference objects stay in their records and simply no longer
// find an entity on this body.
void StripLabels(tag_t body)
{
  int                n = 0;
  std::vector<tag_t> faces, edges;
  VK_body_ask_faces_sm(body, faces);
  VK_body_ask_edges_sm(body, edges);
  const tag_t faceDef = attdef(kFaceAttdef, QB_CLASS_face);
  const tag_t edgeDef = attdef(kEdgeAttdef, QB_CLASS_edge);
  for (tag_t f : faces)
    QB_ENTITY_delete_attribs(f, faceDef, &n);
  for (tag_t e : edges)
    QB_ENTITY_delete_attribs(e, edgeDef, &n);
  QB_ENTITY_delete_attribs(body, attdef(kBodyAttdef, QB_CLASS_body), &n);
}

std::vector<tag_t> UnlabelledFaces(tag_t body)
{
  std::vector<tag_t> faces, result;
  VK_body_ask_faces_sm(body, faces);
  for (tag_t f : faces)
  {
    int ts = 0, n = 0;
    // Tests the raw attribute rather than labelOf, so a face whose record can no longer be found
    // still counts as labelled.
    if (!askLabel(f, kFaceAttdef, QB_CLASS_face, ts, n))
      result.push_back(f);
  }
  return result;
}

// Faces and edges are counted separately, and entities that already have a label use up no number:
// on a body of six faces with four labelled, the other two get 1 and 2. Both counts restart with
// each call, so a second call with the same frec hands out the same numbers again.
int LabelNewEntities(tag_t body, tag_t frec)
{
  int                number = 0;
  std::vector<tag_t> faces  = UnlabelledFaces(body), edges;
  for (tag_t f : faces)
    FREF_set_face_label_of_face(f, {frec, ++number});
  VK_body_ask_edges_sm(body, edges);
  int edgeNumber = 0;
  for (tag_t e : edges)
  {
    int ts = 0, n = 0;
    if (!askLabel(e, kEdgeAttdef, QB_CLASS_edge, ts, n))
      EREF_set_edge_label_of_edge(e, {frec, ++edgeNumber});
  }
  return number;
}
} // namespace Vorn::Modl
