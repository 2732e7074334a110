/*
 * Makes records whose bodies are copies: of whole bodies, mirrored bodies, or extracted bodies and
 * faces. A record stores its source records or face references and looks up their present bodies
 * when it builds. CreateBody makes the copies, turns the labels they brought along into source
 * attributes, clears the labels, then places and labels the copies. The map functions later read
 * those attributes to pair a source face or edge with its copy. An error text found while copying
 * travels through m_buildMessage to the build context.
 */
#include "modl/CopyBody.h"

#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/InstanceParms.h"
#include "modl/PromMethodParms.h"
#include "modl/ToolBodies.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>

using namespace Vorn;
using namespace Vorn::OM;

int         COPY_BODY_feature_parms::ThisClassId = 0;
int         MODL_mirror_body_parms::ThisClassId  = 0;
int         EXTRBDY_feature_parms::ThisClassId   = 0;
AttributeId COPY_BODY_feature_parms::m_sourcesAttId;
AttributeId EXTRBDY_feature_parms::m_facesAttId;
AttributeId EXTRBDY_feature_parms::m_keptLabelsAttId;

namespace
{
// The copy class is registered first because the mirror and extract classes name it as their base.
// The registrants and their row tables are static, so they last as long as the program.
void registerCopies()
{
  using C                                   = COPY_BODY_feature_parms;
  static const AttributeDescription kRows[] = {
      {&C::ThisClassId, &C::m_sourcesAttId, "m_sources", nullptr, FEATURE_RECORD::kClassName, 3031,
       Member<&C::m_sources>(), 0x200, TypeWord(kTypeReference, kDimensionVariable),
       kRefWordReference},
  };
  static const auto copy = std::make_unique<ClassRegistrant>(
      C::kClassName, 0, nullptr, &C::ThisClassId, 320, 0, nullptr, 1, kRows,
      PROM_method_parms::kClassName, "Vorn::Modl", 0, nullptr, 1, &CreateCallbackFor<C>,
      &SizeCallbackFor<C>, nullptr, 0);
  Modl::RegisterParmsClass(
      MODL_mirror_body_parms::kClassName, C::kClassName, &MODL_mirror_body_parms::ThisClassId, 321,
      false, &CreateCallbackFor<MODL_mirror_body_parms>, &SizeCallbackFor<MODL_mirror_body_parms>);
  using E                                          = EXTRBDY_feature_parms;
  // Faces are stored as references and not as face tags, so they can be looked up again after a
  // rebuild. The kept labels are a flat integer list read in threes.
  static const AttributeDescription kExtractRows[] = {
      {&E::ThisClassId, &E::m_facesAttId, "m_faces", nullptr, FACE_REFERENCE::kClassName, 3221,
       Member<&E::m_faces>(), 0x200, TypeWord(kTypeReference, kDimensionVariable),
       kRefWordReference},
      {&E::ThisClassId, &E::m_keptLabelsAttId, "m_keptLabels", nullptr, nullptr, 3222,
       Member<&E::m_keptLabels>(), 0x200, TypeWord(kTypeInteger, kDimensionVariable), 0},
  };
  static const auto extract = std::make_unique<ClassRegistrant>(
      E::kClassName, 0, nullptr, &E::ThisClassId, 322, 0, nullptr,
      static_cast<int>(std::size(kExtractRows)), kExtractRows, C::kClassName,
      "Vorn::Modl", 0, nullptr, 1, &CreateCallbackFor<E>, &SizeCallbackFor<E>, nullptr, 0);
}

// Initialising this constant runs the registration when the program loads, before any record of
// these classes can be made.
[[maybe_unused]] const bool kRegistered = (registerCopies(), true);

// The label a copied face or edge was copied from: {time stamp of its record, number}.
constexpr const char* kFaceSourceAttdef = "VORN_MODL_COPY_SOURCE_FACE";
constexpr const char* kEdgeSourceAttdef = "VORN_MODL_COPY_SOURCE_EDGE";

// Answers the attribute definition of that name, creating it on first use. Its single field holds
// a list of integers, which is why both numbers of a source go into field 0.
tag_t sourceAttdef(const char* name, int ownerClass)
{
  tag_t def = NULL_TAG;
  QB_ATTDEF_find(name, &def);
  if (def != NULL_TAG)
    return def;
  const int      owners[] = {ownerClass};
  const int      fields[] = {QB_FIELD_type_int_c};
  QB_ATTDEF_sf_t sf{name, QB_ATTDEF_class_01, 1, owners, 1, fields};
  QB_ATTDEF_create(&sf, &def);
  return def;
}

void setSource(tag_t entity, tag_t def, tag_t frec, int label)
{
  int n = 0;
  // An entity copied from a copy may bring along the source attribute of the earlier copy.
  // Deleting it first leaves one source, the entity it was directly copied from.
  QB_ENTITY_delete_attribs(entity, def, &n);
  const FEATURE_RECORD* r = FREC_ask_frec(frec);
  if (!r)
    return;
  tag_t attrib = NULL_TAG;
  if (QB_ATTRIB_create_empty(entity, def, &attrib) != 0)
    return;
  // The record is kept by time stamp, which FREC_ask_frec_of_timestamp turns back into its tag
  // when a map is asked for.
  const int values[] = {r->m_timestamp, label};
  QB_ATTRIB_set_ints(attrib, 0, 2, values);
}

bool askSource(tag_t entity, tag_t def, int& timestamp, int& label)
{
  // The two numbers count only when the answer is true; a failure at the second read leaves the
  // time stamp already written.
  tag_t attrib = NULL_TAG;
  return QB_ENTITY_ask_first_attrib(entity, def, &attrib) == 0 && attrib != NULL_TAG &&
         QB_ATTRIB_ask_nth_int(attrib, 0, 0, &timestamp) == 0 &&
         QB_ATTRIB_ask_nth_int(attrib, 0, 1, &label) == 0;
}

const COPY_BODY_feature_parms* copyParms(tag_t frec)
{
  return dynamic_cast<const COPY_BODY_feature_parms*>(FREC_ask_parms_of_frec(frec));
}

// The bodies the record made (a record with several bodies made them all).
std::vector<tag_t> bodiesOf(tag_t frec)
{
  std::vector<tag_t>    result;
  const FEATURE_RECORD* r = FREC_ask_frec(frec);
  if (!r)
    return result;
  // Bodies are matched by time stamp because a record that made several has them as tool bodies
  // and not as its one body.
  for (tag_t body : MODL_ask_history_bodies(PART_ask_part_of_object(frec)))
    if (Modl::AskBodyTimestamp(body) == r->m_timestamp)
      result.push_back(body);
  return result;
}

template <bool kFaces> int copyMap(tag_t frec, std::vector<std::pair<tag_t, tag_t>>* map)
{
  // A record that is no copy is refused before the map is cleared, so the caller's map is then
  // unchanged.
  if (!COPY_BODY_is_copy_frec(frec))
    return Modl::kErrorNotARecord;
  map->clear();
  const tag_t part = PART_ask_part_of_object(frec);
  const tag_t def  = kFaces ? sourceAttdef(kFaceSourceAttdef, QB_CLASS_face)
                            : sourceAttdef(kEdgeSourceAttdef, QB_CLASS_edge);
  for (tag_t body : bodiesOf(frec))
  {
    std::vector<tag_t> entities;
    if (kFaces)
      VK_body_ask_faces_sm(body, entities);
    else
      VK_body_ask_edges_sm(body, entities);
    for (tag_t e : entities)
    {
      int ts = 0, label = 0;
      // An entity without a source attribute has no pair, for example a face that carried no label
      // when it was copied.
      if (!askSource(e, def, ts, label))
        continue;
      const tag_t source = FREC_ask_frec_of_timestamp(part, ts);
      tag_t       now    = NULL_TAG;
      if (kFaces)
        now = FREF_ask_kt_eid_of_fref(FREF_find_fref_of_face_label({source, label}));
      else
        now = EREF_ask_kt_eid_of_eref(EREF_find_eref_of_edge_label({source, label}));
      // Each pair is the source as it is now, then the copy. A face with source {12, 3} is paired
      // with the face that carries label 3 of the record with time stamp 12; if that label is on
      // no face now, the first half is NULL_TAG, which callers must test.
      map->emplace_back(now, e);
    }
  }
  return 0;
}

// Faces and edges of a record by label number.
std::map<int, tag_t> facesByLabel(tag_t frec)
{
  std::map<int, tag_t> result;
  // Labels that are on no face now are left out, and a number met twice keeps its first face.
  for (const FREF_face_label_s_t& l : FREC_ask_top_faces(frec))
    if (const tag_t f = vklook(l); f != NULL_TAG)
      result.emplace(l.label, f);
  return result;
}

std::map<int, tag_t> edgesByLabel(tag_t frec)
{
  std::map<int, tag_t>  result;
  const FEATURE_RECORD* r = FREC_ask_frec(frec);
  for (std::size_t i = 0; r && i < r->m_edgeRefs.size(); ++i)
    if (const tag_t e = EREF_ask_kt_eid_of_eref(r->m_edgeRefs[i]); e != NULL_TAG)
      result.emplace(static_cast<int>(i) + 1, e);
  return result;
}

bool isInstanceOf(tag_t instance, tag_t master)
{
  // Climbs from master to master, so an instance of an instance also counts. A record is not an
  // instance of itself.
  for (tag_t t = FEAT_ask_master_of_instance(instance); t != NULL_TAG;
       t       = FEAT_ask_master_of_instance(t))
    if (t == master)
      return true;
  return false;
}
} // namespace

// A plain copy stays where its source lies, so there is nothing to move; the mirror body overrides
// this.
int COPY_BODY_feature_parms::PlaceCopy(tag_t, std::string&) const
{
  return 0;
}

void COPY_BODY_feature_parms::LabelCopies(FEATURE_RECORD*, const std::vector<tag_t>&) const {}

// Gives the extract's faces the numbers they are meant to keep. Each triple in m_keptLabels holds
// a source time stamp, a source label and the face's own number. Faces whose source is in the
// triples get those numbers first, and the others are numbered afterwards. It reads the source
// attributes, so CreateBody must have written them before.
void EXTRBDY_feature_parms::LabelCopies(FEATURE_RECORD* record,
                                        const std::vector<tag_t>& copies) const
{
  if (m_keptLabels.size() < 3)
    return;
  const tag_t def = sourceAttdef(kFaceSourceAttdef, QB_CLASS_face);
  std::map<std::pair<int, int>, int> kept;
  // New numbers start above both the count of the record's face references and the highest kept
  // number. With 4 references and a kept number 6, the first new face gets 7.
  int                                highest = static_cast<int>(record->m_faceRefs.size());
  for (std::size_t i = 0; i + 2 < m_keptLabels.size(); i += 3)
  {
    kept[{m_keptLabels[i], m_keptLabels[i + 1]}] = m_keptLabels[i + 2];
    highest = std::max(highest, m_keptLabels[i + 2]);
  }
  std::set<int>      used;
  std::vector<tag_t> fresh;
  for (tag_t copy : copies)
  {
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(copy, faces);
    for (tag_t f : faces)
    {
      int        ts = 0, label = 0;
      const auto it = askSource(f, def, ts, label) ? kept.find({ts, label}) : kept.end();
      // A number is given once. When a source face was split and several copies name it, the first
      // one found keeps the number and the others are numbered as new faces.
      if (it != kept.end() && used.insert(it->second).second)
        FREF_set_face_label_of_face(f, {record->Tag(), it->second});
      else
        fresh.push_back(f);
    }
  }
  // Faces the map does not know are new to the extract: numbers no earlier face had.
  for (tag_t f : fresh)
  {
    while (used.count(highest + 1))
      ++highest;
    FREF_set_face_label_of_face(f, {record->Tag(), ++highest});
    used.insert(highest);
  }
}

void EXTRBDY_feature_parms::ReplaceBodyCollectorRules(int ruleType, const std::vector<tag_t>& features)
{
  const tag_t part = PART_ask_part_of_object_p(this);
  if (ruleType != SC_rule_type_feature_bodies || features.empty())
    ERROR_RAISE(Modl::kErrorBadParameter, "an extract's bodies are collected by rule %d of records",
                SC_rule_type_feature_bodies);
  // Every record is checked before the first change, so a raise leaves the old sources in place.
  // The extracted faces are not touched by this call.
  for (tag_t f : features)
  {
    const FEATURE_PARMS* p = FREC_ask_parms_of_frec(f);
    if (!p || PART_ask_part_of_object(f) != part || !p->MakesBody() || p->MakesNoGeometry())
      ERROR_RAISE(Modl::kErrorBadParameter, "tag %u is no record of the part that makes a body",
                  static_cast<unsigned>(f));
  }
  OM__log(this);
  // The old sources are unset one by one through the two-way call, because clearing the vector
  // alone would bypass it. Only then are the new ones set from index 0.
  for (int i = static_cast<int>(m_sources.size()); i-- > 0;)
    TagVla::SetTwoWayTagValue(this, m_sourcesAttId, i, NULL_TAG);
  m_sources.clear();
  for (std::size_t i = 0; i < features.size(); ++i)
    TagVla::SetTwoWayTagValue(this, m_sourcesAttId, static_cast<int>(i), features[i]);
  // The parameters have a record only once they are owned by one; without an owner there is
  // nothing to mark.
  if (FEATURE_RECORD* r = FREC_ask_frec(OM_ask_subobject_owner(this)))
    MODL_mark_out_of_date(r->Tag());
}

void EXTRBDY_feature_parms::KeepLabels(const std::vector<int>& triples)
{
  OM__log(this);
  // The new list replaces the old one whole and takes effect at the next build, when LabelCopies
  // reads it. Fewer than three numbers turn the kept numbering off.
  m_keptLabels = triples;
  if (FEATURE_RECORD* r = FREC_ask_frec(OM_ask_subobject_owner(this)))
    MODL_mark_out_of_date(r->Tag());
}

int COPY_BODY_feature_parms::Build(MODL_build_context_t& context)
{
  // CreateBody has no build context to write to, so it leaves its text in this member. It is
  // cleared first so that a text from an earlier build cannot show up, and replaces the context's
  // message only on failure.
  m_buildMessage.clear();
  const int code = FEATURE_PARMS::Build(context);
  if (code != 0 && !m_buildMessage.empty())
    context.message = m_buildMessage;
  return code;
}

int COPY_BODY_feature_parms::MakeCopies(std::vector<tag_t>& copies)
{
  if (m_sources.empty())
  {
    m_buildMessage = "the record has no body to copy";
    return Modl::kErrorNoTarget;
  }
  return copySourceBodies(copies);
}

// Appends one copy for each source, in source order, or none at all: on a failure the copies made
// so far are deleted and the list is emptied. No sources is a success here, which an extract of
// faces alone relies on; callers that need a body check for that themselves.
int COPY_BODY_feature_parms::copySourceBodies(std::vector<tag_t>& copies)
{
  for (tag_t source : m_sources)
  {
    // The body is asked for at each build because its tag changes when the source is rebuilt.
    const tag_t original = FREC_ask_body_of_frec(source);
    if (original == NULL_TAG)
    {
      Modl::DeleteBodies(copies);
      copies.clear();
      m_buildMessage =
          "the body of " + FREC_ask_displayed_legacy_name(source).str() + " does not exist";
      return Modl::kErrorNoTarget;
    }
    QB_ENTITY_copy_o_t options;
    tag_t              copy = NULL_TAG;
    if (const int code = QB_ENTITY_copy_2(original, &options, &copy, nullptr); code != 0)
    {
      Modl::DeleteBodies(copies);
      copies.clear();
      m_buildMessage = "copying the body of " + FREC_ask_displayed_legacy_name(source).str() +
                       " failed: " + Modl::KernelMessage(code);
      return code;
    }
    copies.push_back(copy);
  }
  return 0;
}

int COPY_BODY_feature_parms::CreateBody(FEATURE_RECORD* record, int, tag_t* body)
{
  *body                      = NULL_TAG;
  // Both definitions are looked up once here and then used for every copied face and edge.
  const tag_t        faceDef = sourceAttdef(kFaceSourceAttdef, QB_CLASS_face);
  const tag_t        edgeDef = sourceAttdef(kEdgeSourceAttdef, QB_CLASS_edge);
  std::vector<tag_t> copies;
  if (const int code = MakeCopies(copies); code != 0)
    return code;
  for (tag_t copy : copies)
  {
    // The copied entities still carry their source's labels: keep them as the copy's map and
    // clear them, so the copy labels its entities as its own.
    std::vector<tag_t> faces, edges;
    VK_body_ask_faces_sm(copy, faces);
    VK_body_ask_edges_sm(copy, edges);
    for (tag_t f : faces)
      if (FREF_face_label_s_t l; FREF_ask_face_label_of_face(f, &l))
        setSource(f, faceDef, l.frec, l.label);
    for (tag_t e : edges)
      if (EREF_edge_label_s_t l; EREF_ask_edge_label_of_edge(e, &l))
        setSource(e, edgeDef, l.frec, l.label);
    // Stripping must follow the two loops above, which read the labels, and come before
    // LabelCopies, which sets new ones.
    Modl::StripLabels(copy);
    if (const int code = PlaceCopy(copy, m_buildMessage); code != 0)
    {
      // One copy that cannot be placed fails the whole build, so the copies already placed are
      // deleted too.
      Modl::DeleteBodies(copies);
      return code;
    }
  }
  // Called after the loop since the numbering runs across all copies and needs the sources of each
  // one.
  LabelCopies(record, copies);
  // A single copy is answered as the record's body. Several are stored on the record as tool
  // bodies, and body stays NULL_TAG with code 0, so a null body alone does not mean failure.
  if (copies.size() == 1)
    *body = copies.front();
  else
    FREC_set_tool_bodies(record->Tag(), static_cast<int>(copies.size()), copies.data());
  return 0;
}

// Stores the records that made the bodies, as body tags do not outlast a rebuild. Each body must
// be its maker's present body. All are checked before the first one is stored, so a raise changes
// nothing.
void COPY_BODY_feature_parms::SetSourceBodies(const std::vector<tag_t>& bodies)
{
  const tag_t        part = PART_ask_part_of_object_p(this);
  std::vector<tag_t> makers;
  for (tag_t body : bodies)
  {
    const tag_t maker = MODL_ask_feature_of_rm_entity(body);
    if (Kernel::AskBodyPart(body) != part && maker != NULL_TAG)
      ERROR_RAISE(Modl::kErrorWrongPart, "body %u belongs to another part",
                  static_cast<unsigned>(body));
    if (maker == NULL_TAG || FREC_ask_body_of_frec(maker) != body)
      ERROR_RAISE(Modl::kErrorBadParameter, "body %u was made by no record of the part",
                  static_cast<unsigned>(body));
    makers.push_back(maker);
  }
  OM__log(this);
  for (std::size_t i = 0; i < makers.size(); ++i)
    TagVla::SetTwoWayTagValue(this, m_sourcesAttId, static_cast<int>(i), makers[i]);
}

const char* MODL_mirror_body_parms::ParameterName(int index) const
{
  static const char* const kNames[] = {"X", "Y", "Z", "NORMAL_X", "NORMAL_Y", "NORMAL_Z"};
  return index >= 0 && index < 6 ? kNames[index] : "";
}

// Parameters 0 to 2 are a point on the mirror plane and 3 to 5 its normal. The matrix is written
// row by row in part units, with the translation at 3, 7 and 11.
void MODL_mirror_body_parms::AskMirrorMatrix(double matrix[16]) const
{
  const double point[3]  = {Value(0), Value(1), Value(2)};
  const double normal[3] = {Value(3), Value(4), Value(5)};
  const auto   m         = Modl::Reflection(point, normal);
  std::copy(m.begin(), m.end(), matrix);
}

int MODL_mirror_body_parms::PlaceCopy(tag_t copy, std::string& message) const
{
  double m[16];
  AskMirrorMatrix(m);
  const double   scale = PART_ask_part_to_kernel_scale(PART_ask_part_of_object_p(this));
  QB_TRANSF_sf_t sf{};
  // Only the translation is a length, so only it is scaled to kernel units. Mirroring at x = 10
  // with normal X maps x to 20 - x, so m[3] is 20; with a scale of 0.001 it becomes 0.02, and the
  // other entries stay as they are.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      sf.matrix[i][j] = m[i * 4 + j] * (j == 3 && i < 3 ? scale : 1.0);
  tag_t     transf = NULL_TAG;
  const int code   = QB_TRANSF_create(&sf, &transf);
  if (code == 0)
    if (const int moved = QB_BODY_transform_2(copy, transf, 1e-8, nullptr); moved != 0)
      return message = "mirroring the body failed: " + Modl::KernelMessage(moved), moved;
  if (code != 0)
    message = "the body cannot be mirrored: " + Modl::KernelMessage(code);
  return code;
}

// Turns the raise of SetSourceBodies into a return code. A refused body leaves the sources as they
// were.
int EXTRBDY_feature_parms::initialize_extract_body(tag_t body)
{
  try
  {
    SetSourceBodies({body});
  }
  catch (const Error::Exception& e)
  {
    return e.code();
  }
  return 0;
}

void EXTRBDY_feature_parms::SetSourceFaces(const std::vector<tag_t>& faces)
{
  const tag_t        part = PART_ask_part_of_object_p(this);
  std::vector<tag_t> frefs;
  for (tag_t face : faces)
  {
    int cls = 0;
    if (QB_ENTITY_ask_class(face, &cls) != 0 || cls != QB_CLASS_face)
      ERROR_RAISE(Modl::kErrorBadParameter, "%u is not a face", static_cast<unsigned>(face));
    const tag_t body  = ES_solid_ask_body(face);
    const tag_t maker = MODL_ask_feature_of_rm_entity(body);
    if (maker != NULL_TAG && Kernel::AskBodyPart(body) != part)
      ERROR_RAISE(Modl::kErrorWrongPart, "face %u belongs to another part",
                  static_cast<unsigned>(face));
    const tag_t fref = FREF_ask_fref_of_face(face);
    if (maker == NULL_TAG || FREC_ask_body_of_frec(maker) != body || fref == NULL_TAG)
      ERROR_RAISE(Modl::kErrorBadParameter, "face %u is no labelled face of a body of the part",
                  static_cast<unsigned>(face));
    // Two tags with the same reference are the same labelled face, so the comparison is made on
    // references.
    if (std::find(frefs.begin(), frefs.end(), fref) != frefs.end())
      ERROR_RAISE(Modl::kErrorBadParameter, "face %u is collected twice",
                  static_cast<unsigned>(face));
    frefs.push_back(fref);
  }
  // Reached only when all faces have passed, so a raise above leaves the stored references
  // unchanged.
  OM__log(this);
  for (std::size_t i = 0; i < frefs.size(); ++i)
    TagVla::SetTwoWayTagValue(this, m_facesAttId, static_cast<int>(i), frefs[i]);
}

// Lists the records of the collected bodies first, then the records whose bodies the faces lie on,
// without adding one already listed. With source A and faces on B, A and B, the answer is A, B.
// The first entry matters, since COPY_BODY_ask_defining_body uses it.
std::vector<tag_t> EXTRBDY_feature_parms::AskSourceRecords() const
{
  std::vector<tag_t> records = m_sources;
  for (tag_t fref : m_faces)
  {
    // The record whose body the face lies on: the root of the record that labelled it.
    FREF_face_label_s_t label;
    tag_t               root = NULL_TAG;
    if (FREF_ask_label_of_fref(fref, &label))
      FREC_ask_root_and_meta_of_frec(label.frec, &root, nullptr);
    if (root != NULL_TAG && std::find(records.begin(), records.end(), root) == records.end())
      records.push_back(root);
  }
  return records;
}

// Copies the collected bodies, then makes sheet bodies from the collected faces, so the list holds
// whole bodies before sheets. Either kind may be absent, but not both. Any failure deletes
// everything made so far, body copies included.
int EXTRBDY_feature_parms::MakeCopies(std::vector<tag_t>& copies)
{
  if (m_sources.empty() && m_faces.empty())
  {
    m_buildMessage = "the record has nothing to extract";
    return Modl::kErrorNoTarget;
  }
  if (const int code = copySourceBodies(copies); code != 0)
    return code;
  if (m_faces.empty())
    return 0;
  std::vector<tag_t> faces;
  // All references are resolved before the kernel is called, so one missing face ends the build
  // with its label and record named in the message.
  for (tag_t fref : m_faces)
  {
    const tag_t face = FREF_ask_kt_eid_of_fref(fref);
    if (face == NULL_TAG)
    {
      Modl::DeleteBodies(copies);
      copies.clear();
      FREF_face_label_s_t label;
      FREF_ask_label_of_fref(fref, &label);
      m_buildMessage = "face " + std::to_string(label.label) + " of " +
                       FREC_ask_displayed_legacy_name(label.frec).str() + " does not exist";
      return Modl::kErrorNoTarget;
    }
    faces.push_back(face);
  }
  int        n      = 0;
  QB_BODY_t* sheets = nullptr;
  if (const int code = QB_FACE_make_sheet_bodies(static_cast<int>(faces.size()), faces.data(),
                                                 nullptr, &n, &sheets, nullptr);
      code != 0)
  {
    Modl::DeleteBodies(copies);
    copies.clear();
    m_buildMessage = "extracting the faces failed: " + Modl::KernelMessage(code);
    return code;
  }
  // The kernel reports how many sheets it made, and that count is used, not the number of faces.
  // The array is released once its tags are in the list.
  copies.insert(copies.end(), sheets, sheets + n);
  QB_MEMORY_free(sheets);
  return 0;
}

tag_t COPY_BODY_create_frec(tag_t part, tag_t source)
{
  // The body belongs to the root record, so the root is stored even when the caller names a later
  // record working on that body. The part is checked before the new record is made, so a refusal
  // leaves the history as it was.
  tag_t root = NULL_TAG;
  FREC_ask_root_and_meta_of_frec(source, &root, nullptr);
  if (PART_ask_part_of_object(root) != part)
    ERROR_RAISE(Modl::kErrorWrongPart, "%s belongs to another part",
                FREC_ask_displayed_legacy_name(source).str().c_str());
  const tag_t frec = MODL_create_feature(part, COPY_BODY_feature_parms::ThisClassId, {});
  TagVla::SetTwoWayTagValue(FREC_ask_parms_of_frec(frec), COPY_BODY_feature_parms::m_sourcesAttId,
                            0, root);
  return frec;
}

tag_t MODL_create_mirror_body(tag_t part, tag_t source, const double point[3],
                              const double normal[3])
{
  // The squared length is compared, so a normal shorter than 1e-10 is refused as having no
  // direction.
  if (normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2] < 1e-20)
    ERROR_RAISE(Modl::kErrorBadParameter, "the mirror plane needs a normal");
  tag_t root = NULL_TAG;
  FREC_ask_root_and_meta_of_frec(source, &root, nullptr);
  if (PART_ask_part_of_object(root) != part)
    ERROR_RAISE(Modl::kErrorWrongPart, "%s belongs to another part",
                FREC_ask_displayed_legacy_name(source).str().c_str());
  // The values must follow the order of ParameterName, point before normal, because
  // AskMirrorMatrix reads them by index.
  const tag_t frec =
      MODL_create_feature(part, MODL_mirror_body_parms::ThisClassId,
                          {point[0], point[1], point[2], normal[0], normal[1], normal[2]});
  TagVla::SetTwoWayTagValue(FREC_ask_parms_of_frec(frec), COPY_BODY_feature_parms::m_sourcesAttId,
                            0, root);
  return frec;
}

// Sorts the entities into bodies and faces and makes one extract of them. Bad input is answered
// with a code, and the checks cover what the two setters demand, so they are all made before the
// record exists and no half-filled record is left in the history.
int EXTRBDY_create_frec(tag_t part, const std::vector<tag_t>& entities, tag_t* frec)
{
  *frec = NULL_TAG;
  if (entities.empty())
    return Modl::kErrorBadParameter;
  std::vector<tag_t> bodies, faces;
  for (tag_t entity : entities)
  {
    if (std::count(entities.begin(), entities.end(), entity) > 1)
      return Modl::kErrorBadParameter;
    int cls = 0;
    if (QB_ENTITY_ask_class(entity, &cls) != 0)
      return Modl::kErrorBadParameter;
    const bool  isFace = cls == QB_CLASS_face;
    const tag_t body   = isFace ? ES_solid_ask_body(entity) : entity;
    const tag_t maker  = MODL_ask_feature_of_rm_entity(body);
    // Accepts a body, or a labelled face of one, only if it is the present body of a record in
    // this part.
    if ((cls != QB_CLASS_body && !isFace) || maker == NULL_TAG ||
        PART_ask_part_of_object(maker) != part || FREC_ask_body_of_frec(maker) != body ||
        (isFace && FREF_ask_fref_of_face(entity) == NULL_TAG))
      return Modl::kErrorBadParameter;
    (isFace ? faces : bodies).push_back(entity);
  }
  const tag_t record = MODL_create_feature(part, EXTRBDY_feature_parms::ThisClassId, {});
  auto*       p      = static_cast<EXTRBDY_feature_parms*>(FREC_ask_parms_of_frec(record));
  // Either list may be empty, and its setter then stores nothing.
  p->SetSourceBodies(bodies);
  p->SetSourceFaces(faces);
  *frec = record;
  return 0;
}

bool COPY_BODY_is_copy_frec(tag_t frec)
{
  // The cast also accepts the derived parameters, so mirror bodies and extracts count as copies.
  return copyParms(frec) != nullptr;
}

bool EXTRBDY_is_extracted_frec(tag_t frec)
{
  const FEATURE_PARMS* p = FREC_ask_parms_of_frec(frec);
  return p && p->IsKindOf(EXTRBDY_feature_parms::ThisClassId);
}

bool MIRROR_is_mirror_frec(tag_t frec)
{
  const FEATURE_PARMS* p = FREC_ask_parms_of_frec(frec);
  // Instances count as mirrors here as well, whatever their motion is.
  return p && (p->IsKindOf(MODL_mirror_body_parms::ThisClassId) || DM_is_a_instance_frec(frec));
}

int MIRROR_ask_mirror_matrix(tag_t frec, double matrix[16])
{
  if (const auto* p = dynamic_cast<const MODL_mirror_body_parms*>(FREC_ask_parms_of_frec(frec)))
  {
    p->AskMirrorMatrix(matrix);
    return 0;
  }
  // For an instance the matrix is its motion from the master. Any other record is answered with
  // kErrorNotARecord and the matrix is not written.
  if (DM_is_a_instance_frec(frec))
  {
    const auto* p = dynamic_cast<const INSTANCE_FEATURE_parms*>(FREC_ask_parms_of_frec(frec));
    const auto  m = p->MotionFromMaster();
    std::copy(m.begin(), m.end(), matrix);
    return 0;
  }
  return Modl::kErrorNotARecord;
}

// Goes from a face or edge to its body, and from the body's time stamp to the record that made it.
// Objects of another class, bodies with time stamp 0 and records that are no copies give NULL_TAG.
tag_t COPY_BODY_ask_frec_of_object(tag_t object)
{
  int cls = 0;
  if (QB_ENTITY_ask_class(object, &cls) != 0)
    return NULL_TAG;
  tag_t body = object;
  if (cls == QB_CLASS_face || cls == QB_CLASS_edge)
    body = ES_solid_ask_body(object);
  else if (cls != QB_CLASS_body)
    return NULL_TAG;
  const int ts = Modl::AskBodyTimestamp(body);
  if (ts == 0)
    return NULL_TAG;
  const tag_t frec = FREC_ask_frec_of_timestamp(Kernel::AskBodyPart(body), ts);
  return COPY_BODY_is_copy_frec(frec) ? frec : NULL_TAG;
}

tag_t COPY_BODY_ask_defining_body(tag_t frec)
{
  const COPY_BODY_feature_parms* p = copyParms(frec);
  if (!p)
    return NULL_TAG;
  // An extract of faces alone has no source bodies, so its defining body is the one its first face
  // lies on.
  const std::vector<tag_t> sources = p->AskSourceRecords();
  return sources.empty() ? NULL_TAG : FREC_ask_body_of_frec(sources.front());
}

int COPY_BODY_ask_face_map(tag_t frec, std::vector<std::pair<tag_t, tag_t>>* map)
{
  return copyMap<true>(frec, map);
}

int COPY_BODY_ask_edge_map(tag_t frec, std::vector<std::pair<tag_t, tag_t>>* map)
{
  return copyMap<false>(frec, map);
}

// Fills one map from things of a to things of b: face and edge references, the faces and edges
// themselves, and the records. Instances are paired by label number, copies by their source
// attributes. The order of the arguments sets the direction of the map, not which record came
// first. Unrelated records give kErrorBadParameter and an empty map.
int FREC_ask_map_between_frecs(tag_t a, tag_t b, std::map<tag_t, tag_t>* map)
{
  FREC_ask_frec_checked(a);
  FREC_ask_frec_checked(b);
  map->clear();
  if (isInstanceOf(a, b) || isInstanceOf(b, a))
  {
    // Same label, same place in the feature: reference to reference and entity to entity.
    for (const auto& [label, face] : facesByLabel(a))
      if (const tag_t other = vklook({b, label}); other != NULL_TAG)
      {
        (*map)[FREF_find_fref_of_face_label({a, label})] = FREF_find_fref_of_face_label({b, label});
        (*map)[face]                                     = other;
      }
    // Fetched once, before the loop over the edges of a. An edge label that only one side has now
    // gets no entry.
    const std::map<int, tag_t> theirs = edgesByLabel(b);
    for (const auto& [label, edge] : edgesByLabel(a))
      if (const auto it = theirs.find(label); it != theirs.end())
      {
        (*map)[EREF_find_eref_of_edge_label({a, label})] = EREF_find_eref_of_edge_label({b, label});
        (*map)[edge]                                     = it->second;
      }
    (*map)[a] = b;
    return 0;
  }
  const auto copies = [](tag_t copy, tag_t source)
  {
    if (!COPY_BODY_is_copy_frec(copy))
      return false;
    // Uses the list with the roots of extracted faces, so an extract of a single face still counts
    // as a copy of that face's record.
    const std::vector<tag_t> sources = copyParms(copy)->AskSourceRecords();
    return std::count(sources.begin(), sources.end(), source) > 0;
  };
  const bool aCopiesB = copies(a, b);
  const bool bCopiesA = copies(b, a);
  if (!aCopiesB && !bCopiesA)
    return Modl::kErrorBadParameter;
  std::vector<std::pair<tag_t, tag_t>> faces, edges;
  copyMap<true>(aCopiesB ? a : b, &faces);
  copyMap<false>(aCopiesB ? a : b, &edges);
  // The copy map runs from source to copy, while the answer must run from a to b. If a is the
  // copy, the pair is turned round and the copy becomes the key.
  const auto add = [&](tag_t source, tag_t copy)
  {
    if (aCopiesB)
      (*map)[copy] = source;
    else
      (*map)[source] = copy;
  };
  for (const auto& [source, copy] : faces)
    if (source != NULL_TAG)
    {
      add(FREF_ask_fref_of_face(source), FREF_ask_fref_of_face(copy));
      add(source, copy);
    }
  for (const auto& [source, copy] : edges)
    if (source != NULL_TAG)
    {
      add(EREF_ask_eref_of_edge(source), EREF_ask_eref_of_edge(copy));
      add(source, copy);
    }
  (*map)[a] = b;
  return 0;
}
