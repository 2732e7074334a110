/*
 * Stores a Boolean feature's operation and tools, runs it in the kernel, and remembers which faces
 * of the result came from a tool. Tools are kept as body references, the root records of bodies,
 * and Build turns them into kernel bodies each time it runs. After a successful combine, Build
 * records the face map that GetResultToToolFaceMap later unpacks. The BREF_ functions climb from a
 * record to its body's root and follow Booleans from a consumed body to the one that absorbed it.
 * A Boolean's record must exist before its tools can be set, because the setter checks them
 * against the record's part.
 */
#include "modl/BooleanParms.h"

#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/ToolBodies.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>

using namespace Vorn;
using namespace Vorn::OM;
using ModlFeature::BooleanParameters;

int         BooleanParameters::ThisClassId = 0;
AttributeId BooleanParameters::m_toolsAttId;
AttributeId BooleanParameters::m_faceMapBuiltAttId;
AttributeId BooleanParameters::m_faceMapKeysAttId;
AttributeId BooleanParameters::m_faceMapCountsAttId;
AttributeId BooleanParameters::m_faceMapValuesAttId;

namespace
{
void registerBoolean()
{
  using B                                   = BooleanParameters;
  static const AttributeDescription kRows[] = {
      {&B::ThisClassId, &B::m_toolsAttId, "m_tools", nullptr, FEATURE_RECORD::kClassName, 3041,
       Member<&B::m_tools>(), 0x200, TypeWord(kTypeReference, kDimensionVariable),
       kRefWordReference},
      {&B::ThisClassId, &B::m_faceMapBuiltAttId, "m_faceMapBuilt", nullptr, nullptr, 3042,
       Member<&B::m_faceMapBuilt>(), 0x0, TypeWord(kTypeLogical), 0},
      {&B::ThisClassId, &B::m_faceMapKeysAttId, "m_faceMapKeys", nullptr,
       FACE_REFERENCE::kClassName, 3043, Member<&B::m_faceMapKeys>(), 0x200,
       TypeWord(kTypeReference, kDimensionVariable), kRefWordReference},
      {&B::ThisClassId, &B::m_faceMapCountsAttId, "m_faceMapCounts", nullptr, nullptr, 3044,
       Member<&B::m_faceMapCounts>(), 0x200, TypeWord(kTypeInteger, kDimensionVariable), 0},
      {&B::ThisClassId, &B::m_faceMapValuesAttId, "m_faceMapValues", nullptr,
       FACE_REFERENCE::kClassName, 3045, Member<&B::m_faceMapValues>(), 0x200,
       TypeWord(kTypeReference, kDimensionVariable), kRefWordReference},
  };
  // The registrant is given a pointer to kRows, so both are static and outlive this call.
  static const auto registrant = std::make_unique<ClassRegistrant>(
      B::kClassName, 0, nullptr, &B::ThisClassId, 330, 0, nullptr,
      static_cast<int>(std::size(kRows)), kRows,
      FEATURE_PARMS::kClassName, "Vorn::Modl", 0, nullptr, 1, &CreateCallbackFor<B>,
      &SizeCallbackFor<B>, nullptr, 0);
}

[[maybe_unused]] const bool kRegistered = (registerBoolean(), true);

// Null for a record without parameters or with those of another class, so callers also use it as
// the test for a Boolean.
const BooleanParameters* booleanParms(tag_t frec)
{
  return dynamic_cast<const BooleanParameters*>(FREC_ask_parms_of_frec(frec));
}

int kernelFunction(int operation)
{
  switch (operation)
  {
  case BooleanParameters::kUnite:
    return QB_boolean_unite;
  case BooleanParameters::kIntersect:
    return QB_boolean_intersect;
  // Build has already refused values outside 1 to 3, so only subtract arrives here.
  default:
    return QB_boolean_subtract;
  }
}

// The built Boolean that consumed the referenced body, NULL_TAG when none did.
tag_t consumer(tag_t bref)
{
  if (!FREC_ask_frec(bref))
    return NULL_TAG;
  // A Boolean that keeps its tools works on copies, and a failed or suppressed one has not used
  // them up, so none of these counts as a consumer. The first match in the part's record order
  // wins.
  for (tag_t r : FREC_ask_frecs_of_part(PART_ask_part_of_object(bref)))
    if (const BooleanParameters* p = booleanParms(r))
      if (!p->GetKeepToolOption() && FEAT_ask_object_status(r) == FEAT_status_ok &&
          !SUP_is_feature_suppressed(r) &&
          std::find(p->m_tools.begin(), p->m_tools.end(), bref) != p->m_tools.end())
        return r;
  return NULL_TAG;
}
} // namespace

const char* BooleanParameters::ParameterName(int index) const
{
  static const char* const kNames[] = {"OPERATION", "KEEP_TOOL", "KEEP_TARGET", "TOLERANCE"};
  return index >= 0 && index < kCount ? kNames[index] : "";
}

void BooleanParameters::SetOperationType(int operation)
{
  if (operation < kUnite || operation > kIntersect)
    ERROR_RAISE(Modl::kErrorBadParameter, "Boolean operation %d is not 1, 2 or 3", operation);
  SetValue(kOperation, operation);
}

void BooleanParameters::SetIndividualTools(const std::vector<tag_t>& brefs)
{
  const tag_t part = PART_ask_part_of_object_p(this);
  // Every tag is checked before anything changes, so a bad one leaves the old tools in place. A
  // record that merely belongs to a body is refused too: it must be the body's root.
  for (tag_t b : brefs)
    if (!FREC_ask_frec(b) || BREF_ask_bref_of_frec(b) != b || PART_ask_part_of_object(b) != part)
      ERROR_RAISE(Modl::kErrorBadParameter, "tag %u is no body reference of the part",
                  static_cast<unsigned>(b));
  // Old entries are cleared through the array first, so their back references go with them.
  for (int i = 0; i < static_cast<int>(m_tools.size()); ++i)
    TagVla::SetTwoWayTagValue(this, m_toolsAttId, i, NULL_TAG);
  // The vector is emptied directly rather than through TagVla, so the object is logged first.
  OM__log(this);
  m_tools.clear();
  // Starting from an empty vector, each index is one past the last entry, so the order must stay
  // ascending.
  for (std::size_t i = 0; i < brefs.size(); ++i)
    TagVla::SetTwoWayTagValue(this, m_toolsAttId, static_cast<int>(i), brefs[i]);
}

// Tools that have no body at present are skipped, so the result can be shorter than m_tools and
// its positions need not match.
std::vector<tag_t> BooleanParameters::GetIndividualToolsEID() const
{
  std::vector<tag_t> bodies;
  for (tag_t b : m_tools)
    if (const tag_t body = BREF_ask_kteid_of_bref(b); body != NULL_TAG)
      bodies.push_back(body);
  return bodies;
}

int BooleanParameters::Build(MODL_build_context_t& context)
{
  // Checked again here because the value can also arrive as a plain parameter, as in
  // CreateBooleanFeature, without passing through SetOperationType.
  const int operation = GetOperationType();
  if (operation < kUnite || operation > kIntersect)
  {
    context.message = "the Boolean operation must be 1 (unite), 2 (subtract) or 3 (intersect)";
    return Modl::kErrorBadParameter;
  }
  if (m_tools.empty())
  {
    context.message = "the Boolean has no tools";
    return Modl::kErrorNoTarget;
  }
  std::vector<tag_t> tools;
  for (tag_t b : m_tools)
  {
    tag_t body = BREF_ask_kteid_of_bref(b);
    if (body == NULL_TAG || body == context.targetBody)
    {
      // With the keep option the list holds copies made by this loop, which nobody else owns.
      // Without it the list holds the real tool bodies, which must survive a failed build, so
      // nothing is deleted.
      Modl::DeleteBodies(GetKeepToolOption() ? tools : std::vector<tag_t>());
      context.message =
          body == NULL_TAG
              ? "the tool body of " + FREC_ask_displayed_legacy_name(b).str() + " does not exist"
              : "a tool cannot be the target";
      return Modl::kErrorNoTarget;
    }
    // The kernel then works on the copy and the tool's own body stays as it was.
    if (GetKeepToolOption())
    {
      QB_ENTITY_copy_o_t options;
      tag_t              copy = NULL_TAG;
      if (const int code = QB_ENTITY_copy_2(body, &options, &copy, nullptr); code != 0)
      {
        // If the third of three tools fails to copy, the two earlier copies are removed here; in
        // this branch the list holds nothing but copies.
        Modl::DeleteBodies(tools);
        context.message = "copying a tool failed: " + Modl::KernelMessage(code);
        return code;
      }
      body = copy;
    }
    tools.push_back(body);
  }
  // The result is the target body under its own tag. This is set before the outcome is known, so
  // success must be read from the returned code.
  context.resultBody = context.targetBody;
  const int code = Modl::Combine(context.targetBody, tools, kernelFunction(operation),
                                 context.message);
  // A failed operation leaves the map of the previous build untouched.
  if (code == 0)
    RecordResultToToolFaceMap(context.targetBody);
  return code;
}

// The faces of the result that carry a label of a tool's body: they came from that tool.
void BooleanParameters::RecordResultToToolFaceMap(tag_t result)
{
  // Besides a tool's own records, this takes in those of bodies whose current top is that tool, so
  // faces from a body merged into the tool earlier can count as well.
  std::set<tag_t> toolRecords;
  for (tag_t b : m_tools)
    for (tag_t r : BREF_ask_all_frecs_of_bref(b))
      toolRecords.insert(r);
  std::vector<tag_t> faces, keys, values;
  std::vector<int>   counts;
  VK_body_ask_faces_sm(result, faces);
  for (tag_t face : faces)
  {
    FREF_face_label_s_t label;
    if (!FREF_ask_face_label_of_face(face, &label) || toolRecords.count(label.frec) == 0)
      continue;
    const tag_t fref = FREF_find_fref_of_face_label(label);
    if (fref == NULL_TAG || std::find(keys.begin(), keys.end(), fref) != keys.end())
      continue; // a tool face split by the operation is one entry
    // Key and value are the same face reference, so each entry has a count of 1.
    keys.push_back(fref);
    counts.push_back(1);
    values.push_back(fref);
  }
  OM__log(this);
  // The references are cleared through the setter before the vectors are emptied, as for the
  // tools, so that their back references go too. The counts are plain integers and can simply be
  // assigned.
  for (std::size_t i = m_faceMapKeys.size(); i-- > 0;)
    TagVla::SetTwoWayTagValue(this, m_faceMapKeysAttId, static_cast<int>(i), NULL_TAG);
  for (std::size_t i = m_faceMapValues.size(); i-- > 0;)
    TagVla::SetTwoWayTagValue(this, m_faceMapValuesAttId, static_cast<int>(i), NULL_TAG);
  m_faceMapKeys.clear();
  m_faceMapValues.clear();
  for (std::size_t i = 0; i < keys.size(); ++i)
    TagVla::SetTwoWayTagValue(this, m_faceMapKeysAttId, static_cast<int>(i), keys[i]);
  for (std::size_t i = 0; i < values.size(); ++i)
    TagVla::SetTwoWayTagValue(this, m_faceMapValuesAttId, static_cast<int>(i), values[i]);
  m_faceMapCounts = counts;
  m_faceMapBuilt  = true;
}

std::vector<std::pair<tag_t, std::vector<tag_t>>> BooleanParameters::GetResultToToolFaceMap() const
{
  std::vector<std::pair<tag_t, std::vector<tag_t>>> map;
  std::size_t                                       next = 0;
  // The values of all keys lie end to end, and the counts say where to cut: counts 2, 1 with
  // values a, b, c give the first key a, b and the second c. The bounds checks stop the walk if
  // the lists disagree in length.
  for (std::size_t i = 0; i < m_faceMapKeys.size() && i < m_faceMapCounts.size(); ++i)
  {
    std::vector<tag_t> value;
    for (int k = 0; k < m_faceMapCounts[i] && next < m_faceMapValues.size(); ++k)
      value.push_back(m_faceMapValues[next++]);
    map.emplace_back(m_faceMapKeys[i], value);
  }
  return map;
}

// The target is not stored here: it is the root of the body that the record's parent belongs to,
// and there is none without a parent.
std::vector<tag_t> BooleanParameters::GetTargets() const
{
  const tag_t record = OM_ask_subobject_owner(this);
  const tag_t parent = FREC_ask_parent(record);
  const tag_t bref   = parent != NULL_TAG ? BREF_ask_bref_of_frec(parent) : NULL_TAG;
  return bref != NULL_TAG ? std::vector<tag_t>{bref} : std::vector<tag_t>();
}

void BooleanParameters::SetTargets(const std::vector<tag_t>& brefs)
{
  const tag_t record = OM_ask_subobject_owner(this);
  // The size test must come first, since front() on an empty vector is undefined.
  if (brefs.size() != 1 || BREF_ask_bref_of_frec(brefs.front()) != brefs.front() ||
      PART_ask_part_of_object(brefs.front()) != PART_ask_part_of_object_p(this) ||
      std::find(m_tools.begin(), m_tools.end(), brefs.front()) != m_tools.end())
    ERROR_RAISE(Modl::kErrorBadParameter, "a Boolean works on one body reference of its part");
  // The target is the record's parent, so the change is made to, and logged on, the feature record
  // rather than this object.
  FEATURE_RECORD* r = FREC_ask_frec_checked(record);
  OM__log(r);
  OM::SetReferencedObject(r, FEATURE_RECORD::m_parentAttId, brefs.front());
}

namespace ModlFeature
{
tag_t CreateBooleanFeature(tag_t part, int operation, tag_t targetBref,
                           const std::vector<tag_t>& toolBrefs, bool keepTool)
{
  if (operation < BooleanParameters::kUnite || operation > BooleanParameters::kIntersect)
    ERROR_RAISE(Modl::kErrorBadParameter, "Boolean operation %d is not 1, 2 or 3", operation);
  if (toolBrefs.empty())
    ERROR_RAISE(Modl::kErrorBadParameter, "a Boolean needs a tool");
  if (BREF_ask_bref_of_frec(targetBref) != targetBref)
    ERROR_RAISE(Modl::kErrorBadParameter, "tag %u is no body reference",
                static_cast<unsigned>(targetBref));
  if (std::find(toolBrefs.begin(), toolBrefs.end(), targetBref) != toolBrefs.end())
    ERROR_RAISE(Modl::kErrorBadParameter, "a tool cannot be the target");
  // The values follow the parameter order OPERATION, KEEP_TOOL, KEEP_TARGET, TOLERANCE: a subtract
  // that keeps its tools passes 2, 1, 0, 0.
  const tag_t frec =
      MODL_create_feature(part, BooleanParameters::ThisClassId,
                          {double(operation), keepTool ? 1.0 : 0.0, 0.0, 0.0}, targetBref);
  // The static cast holds because the record was just created with this class id.
  auto* parms = static_cast<BooleanParameters*>(FREC_ask_parms_of_frec(frec));
  parms->SetIndividualTools(toolBrefs);
  return frec;
}
} // namespace ModlFeature

bool IsBoolean(tag_t frec)
{
  return booleanParms(frec) != nullptr;
}

// Climbs to the root record and accepts it only if its parameters make a body with geometry. A
// record is therefore a body reference when this returns its own tag, the test used throughout
// these functions.
tag_t BREF_ask_bref_of_frec(tag_t frec)
{
  if (!FREC_ask_frec(frec))
    return NULL_TAG;
  tag_t root = NULL_TAG;
  FREC_ask_root_and_meta_of_frec(frec, &root, nullptr);
  const FEATURE_PARMS* p = FREC_ask_parms_of_frec(root);
  return p && p->MakesBody() && !p->MakesNoGeometry() ? root : NULL_TAG;
}

tag_t BREF_ask_bref_of_eidbody(tag_t body)
{
  const tag_t maker = MODL_ask_feature_of_rm_entity(body);
  // Getting the body's own tag back is treated as having no maker.
  return maker != body ? BREF_ask_bref_of_frec(maker) : NULL_TAG;
}

tag_t BREF_ask_kteid_of_bref(tag_t bref)
{
  // A later record of the same body answers NULL_TAG; only the root itself gives the body.
  return BREF_ask_bref_of_frec(bref) == bref ? FREC_ask_body_of_frec(bref) : NULL_TAG;
}

std::vector<tag_t> FREC_ask_brefs(tag_t frec)
{
  const tag_t bref = BREF_ask_bref_of_frec(frec);
  return bref != NULL_TAG ? std::vector<tag_t>{bref} : std::vector<tag_t>();
}

std::vector<tag_t> BREF_ask_frecs_of_bref(tag_t bref)
{
  std::vector<tag_t> result;
  if (BREF_ask_bref_of_frec(bref) != bref)
    return result;
  for (tag_t r : FREC_ask_frecs_of_part(PART_ask_part_of_object(bref)))
    if (BREF_ask_bref_of_frec(r) == bref)
      result.push_back(r);
  return result;
}

std::vector<tag_t> BREF_ask_all_frecs_of_bref(tag_t bref)
{
  std::vector<tag_t> result = BREF_ask_frecs_of_bref(bref);
  // A genuine reference lists at least itself, so an empty list means the tag is not one.
  if (result.empty())
    return result;
  std::vector<tag_t> consumed;
  for (tag_t r : FREC_ask_frecs_of_part(PART_ask_part_of_object(bref)))
    if (const tag_t b = BREF_ask_bref_of_frec(r); b == r && b != bref)
      if (BREF_ask_curr_top_bref_of_frec(b) == bref)
        consumed.push_back(b);
  for (tag_t b : consumed)
    for (tag_t r : BREF_ask_frecs_of_bref(b))
      result.push_back(r);
  // The absorbed bodies' records were appended at the end, so the list is put back into record
  // order.
  std::sort(result.begin(), result.end(),
            [](tag_t a, tag_t b) { return FREC_sort_frecs(a, b) < 0; });
  return result;
}

tag_t BREF_ask_curr_top_bref_of_frec(tag_t frec)
{
  tag_t bref = BREF_ask_bref_of_frec(frec);
  // If B was consumed by a Boolean on A, and A by a Boolean on C, the walk goes B, A, C and
  // returns C. The limit of 1000 steps ends it should the references form a ring.
  for (int guard = 0; bref != NULL_TAG && guard < 1000; ++guard)
  {
    const tag_t boolean = consumer(bref);
    if (boolean == NULL_TAG)
      break;
    bref = BREF_ask_bref_of_frec(boolean);
  }
  return bref;
}

tag_t BREF_ask_tool_bref_of_meta(tag_t frec)
{
  if (const BooleanParameters* p = booleanParms(frec))
    return p->m_tools.empty() ? NULL_TAG : p->m_tools.front();
  if (!FREC_ask_frec(frec))
    return NULL_TAG;
  // For a record that is no Boolean, the first Boolean it owns answers instead. The recursion goes
  // one level deep, because that record takes the branch above.
  for (tag_t r : FREC_ask_frecs_of_part(PART_ask_part_of_object(frec)))
    if (FREC_ask_owner(r) == frec && IsBoolean(r))
      return BREF_ask_tool_bref_of_meta(r);
  return NULL_TAG;
}
