/*
 * Keeps history records whose tool bodies are the cutting volumes of a machining feature.
 * CreateRecord and Clone make a record, fill its parameter object (feature, operation as context,
 * blanked flag) and then build it through CreateFeature. The two CreateBody methods choose where
 * the bodies come from, and both hand them to LabelAndTrack, which labels the faces and sets the
 * tool bodies. The shared base class works on either record class through Ids(), so its setters
 * write the attribute ids of the concrete class. After a build, PostUpdate colours the bodies, and
 * ReferenceDeleted removes the record's group when the feature or operation goes away.
 */
#include "inprocess/Cam_CutVolumeRecords.h"

#include "inprocess/Cam_RecordSupport.h"

#include "cam/Opr.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_InProcessFeature.h"
#include "foundation/Cam_SubFeature.h"
#include "kernel/GeometryFactory.h"
#include "kernel/qb.h"
#include "modl/BooleanParms.h"
#include "modl/CamRecords.h"
#include "modl/CutVolumeHistory.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/ReferenceParms.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Display.h"
#include "part/Expression.h"
#include "part/Part.h"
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
// Zero until the host registers the class and writes the real id, so Create has no valid class id
// to pass before registration.
int             MachiningFeature::ThisClassId      = 0;
int             InProcessFeatureParms::ThisClassId = 0;
// References rather than copies: an int copied here would keep the initial 0 after the host has
// filled in the class id.
int&            MachiningFeatureClassId            = MachiningFeature::ThisClassId;
int&            InProcessFeatureParmsClassId       = InProcessFeatureParms::ThisClassId;
// The two record classes each own a full set of attribute ids, although the members they describe
// are handled by shared code. Class-specific hooks compare with these ids directly, while shared
// methods go through Ids().
OM::AttributeId MachiningFeature::m_featureAttId, MachiningFeature::m_depthAttId,
    MachiningFeature::m_contextAttId, MachiningFeature::m_facesAttId, MachiningFeature::m_ipwAttId,
    MachiningFeature::m_inferModeAttId, MachiningFeature::m_isBlankedAttId;
OM::AttributeId InProcessFeatureParms::m_featureAttId, InProcessFeatureParms::m_depthAttId,
    InProcessFeatureParms::m_contextAttId, InProcessFeatureParms::m_facesAttId,
    InProcessFeatureParms::m_ipwAttId, InProcessFeatureParms::m_inferModeAttId,
    InProcessFeatureParms::m_isBlankedAttId;

namespace
{
// No body for the record: the feature holds none, or no factory was there to make one.
constexpr int kErrorNoBody = 690025;
// A missing output of the expression query, or an infer mode outside 0 .. 2.
constexpr int kErrorBadExpressionQuery = 670314;
// Used twice: as the work layer while CreateRecord builds, and as the layer LabelAndTrack gives
// each body.
constexpr int kCutVolumeLayer          = 200;
// The operation's blank and the kernel's solid bodies among its geometry.
constexpr int kBlankGeometry = 3001;
constexpr int kSolidBodies   = 70;

// A null feature gives a null object, so callers can pass the result straight to a dynamic_cast or
// a reference setter. The const_cast is needed because the interface is const while the casts and
// interface look-ups here take a non-const object.
OM::Object* objectOf(const IFeature* feature)
{
  return feature ? const_cast<OM::Object*>(feature->GetBaseOMObject()) : nullptr;
}

// The machining feature an in-process feature stands for, as a feature.
const IFeature* machiningFeatureOf(const IInProcessFeature* feature)
{
  // Null at either step, no in-process feature or no machining feature behind it, ends in a null
  // result. The look-up goes through the base object because IMachiningFeature is a different
  // interface from the IFeature wanted.
  IMachiningFeature* machining = feature ? feature->GetFeature() : nullptr;
  return machining ? Schema::GetInterface<IFeature>(machining->GetBaseOMObject()) : nullptr;
}

// Goes by way of the underlying object, so an IFeature implemented by a class outside the Feature
// family gives null.
Feature* asFeature(const IFeature* feature)
{
  return dynamic_cast<Feature*>(objectOf(feature));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Accessors

IFeature* CutVolumeRecord::GetFeature() const
{
  // The record holds the feature as a tag, and the interface is looked up anew on each call. A
  // null object gives null, so callers need no separate test for a lost reference.
  return Schema::GetInterface<IFeature>(TAG_ask_pointer_of_tag(m_feature));
}

void CutVolumeRecord::SetFeature(const IFeature* feature)
{
  OM::SetReferencedObject(this, Ids().feature, objectOf(feature));
}

EXP_expression* CutVolumeRecord::GetDepthExpression() const
{
  return dynamic_cast<EXP_expression*>(TAG_ask_pointer_of_tag(m_depth));
}

// Returns 0.0 when there is no depth expression, which a caller cannot tell from an expression
// whose value is zero; GetDepthExpression makes the difference visible.
double CutVolumeRecord::GetDepth() const
{
  const EXP_expression* expression = GetDepthExpression();
  return expression ? EXP_ask_value_of_exp(expression) : 0.0;
}

void CutVolumeRecord::SetDepthExpression(EXP_expression* expression)
{
  OM::SetReferencedObject(this, Ids().depth, expression);
}

PARAM* CutVolumeRecord::GetContext() const
{
  return dynamic_cast<PARAM*>(TAG_ask_pointer_of_tag(m_context));
}

void CutVolumeRecord::SetContext(PARAM* context)
{
  OM::SetReferencedObject(this, Ids().context, context);
}

// Builds the complete new list and writes it in one step: existing faces are kept up to the new
// count, and further places are filled with NULL_TAG. With 3 faces, a count of 5 keeps all three
// and adds two nulls, a count of 2 keeps the first two, and a count of 0 or less writes an empty
// list.
void CutVolumeRecord::SetFaceCount(int count)
{
  OM::Value value;
  for (int i = 0; i < count && i < GetFaceCount(); ++i)
    value.items.emplace_back(m_faces[static_cast<std::size_t>(i)]);
  for (int i = GetFaceCount(); i < count; ++i)
    value.items.emplace_back(NULL_TAG);
  OM::SetAttributeValue(this, Ids().faces, value);
}

// NULL_TAG stores a null element. An index equal to the present face count appends, so faces can
// be added one after another without calling SetFaceCount first.
void CutVolumeRecord::SetFace(int index, tag_t faceReference)
{
  Schema::SetReferenceElement(this, Ids().faces, index,
                              faceReference != NULL_TAG ? TAG_ask_pointer_of_tag(faceReference)
                                                        : nullptr);
}

void CutVolumeRecord::SetIPW(tag_t bref)
{
  OM::SetReferencedObject(this, Ids().ipw, bref);
}

void CutVolumeRecord::SetInferMode(InferMode mode)
{
  // SetMember logs the object for undo before writing, so an unchanged value is filtered out here
  // to keep it from being logged for nothing. SetIsBlanked does the same.
  if (mode != m_inferMode)
    Schema::SetMember(this, m_inferMode, mode);
}

void CutVolumeRecord::SetIsBlanked(bool blanked)
{
  if (blanked != m_isBlanked)
    Schema::SetMember(this, m_isBlanked, blanked);
}

// The parameter object does not store its record; it finds it as the owner of this sub-object.
// Callers in this class test the result for null before using it.
FEATURE_RECORD* CutVolumeRecord::GetFeatureRecord() const
{
  return FREC_ask_frec(OM_ask_subobject_owner(this));
}

// Gives null for a record whose parameters are of another class, so it also serves as a test for
// cut volume records.
CutVolumeRecord* GetCutVolumeRecord(tag_t frec)
{
  return dynamic_cast<CutVolumeRecord*>(FREC_ask_parms_of_frec(frec));
}

// ---------------------------------------------------------------------------------------------
// Making the record

FEATURE_RECORD* CutVolumeRecord::CreateRecord(int classId, const IFeature* feature, PARAM* context)
{
  // The mark is set before anything is created, so that a failed build or update can be rolled
  // back as a whole at the end of this method.
  UNDO_mark_t mark = 0;
  if (const int code = UNDO_KT_set_mark("Cutting Volume", UNDO_visible, &mark); code != 0)
    ERROR_RAISE(code, "Undo error");
  if (!feature)
    return nullptr;
  OM::Object*     object = objectOf(feature);
  FEATURE_RECORD* record = FREC_ask_frec(CM_create_frec_in_part(object->Tag(), classId));
  auto*           parms  = dynamic_cast<CutVolumeRecord*>(record ? record->Parms() : nullptr);
  if (!parms)
    return nullptr;
  // These references must be in place before CreateFeature: CreateBody starts from GetFeature, and
  // AdjustFeatureBodies takes the blank from the operation in GetContext.
  parms->SetFeature(feature);
  parms->SetIsBlanked(true);
  if (context)
    parms->SetContext(context);

  // CreateFeature turns exceptions into a code instead of letting them out, so the pop below is
  // reached after a failed build too and the previous work layer comes back.
  LAYER_push_work_layer_quiet(kCutVolumeLayer);
  int code = parms->CreateFeature(record);
  LAYER_pop_work_layer_quiet();
  parms->ColorFeatureBodies(record, feature);
  // The update runs only after a successful build. An exception from it becomes a code, so both
  // kinds of failure take the same way out through the undo mark below.
  if (code == 0)
  {
    try
    {
      UPDATE_do_update();
    }
    catch (...)
    {
      code =
          RecordSupport::CodeOf(std::current_exception(), __FILE__, __LINE__, "cut volume record");
    }
  }
  if (code == 0)
    return record;
  // Rolling back removes the half-made record together with its references; the mark itself is
  // then deleted, and the caller sees just a null record.
  UNDO_KT_undo_to_mark(mark);
  UNDO_KT_delete_to_mark(mark);
  return nullptr;
}

FEATURE_RECORD* MachiningFeature::Create(const IFeature* feature, PARAM* context)
{
  return CreateRecord(ThisClassId, feature, context);
}

FEATURE_RECORD* InProcessFeatureParms::Create(const IFeature* feature, PARAM* context)
{
  return CreateRecord(ThisClassId, feature, context);
}

// Returns 0 or an error code and never throws, which CreateRecord relies on to restore the work
// layer and Clone to remove its copy. The name is set after the build, so a failed build leaves it
// unset.
int CutVolumeRecord::CreateFeature(FEATURE_RECORD* record) const
{
  try
  {
    CM_create_frec_mbf(record->Tag(), 0, nullptr, false);
    FREC_set_custom_name(record->Tag(), GetName());
  }
  catch (...)
  {
    return RecordSupport::CodeOf(std::current_exception(), __FILE__, __LINE__, "cut volume record");
  }
  return 0;
}

// Copies the record, points the copy at another operation and builds it. A null context is written
// as well, whereas CreateRecord leaves the context alone when none is given. Errors end in a null
// result, not in an exception.
FEATURE_RECORD* CutVolumeRecord::Clone(PARAM* context)
{
  try
  {
    const FEATURE_RECORD* record = GetFeatureRecord();
    FEATURE_RECORD*       copy   = record ? FREC_ask_frec(FREC_copy_frec(record->Tag())) : nullptr;
    auto*                 parms  = copy ? dynamic_cast<CutVolumeRecord*>(copy->Parms()) : nullptr;
    if (!parms)
      return nullptr;
    // Set before the build, so that an adjustment to the blank uses the new operation and not the
    // one copied from the source record.
    parms->SetContext(context);
    // A copy that does not build is no cut volume: it goes again and the caller gets none.
    if (parms->CreateFeature(copy) != 0)
    {
      // Logging alone does not remove the copy; the deletion is carried out by the update that
      // follows.
      UPDATE_log_object_to_delete(copy);
      UPDATE_do_update();
      return nullptr;
    }
    return copy;
  }
  catch (...)
  {
    RecordSupport::CodeOf(std::current_exception(), __FILE__, __LINE__, "cut volume record");
    return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Bodies

void CutVolumeRecord::RecordFeatureFaces()
{
  // The stored list is replaced as a whole. A feature without the geometry interface leaves the
  // list empty, so faces of an earlier build do not linger.
  std::vector<tag_t> faces;
  if (const auto* geometry = Schema::GetInterface<IGeometry>(TAG_ask_pointer_of_tag(m_feature)))
    geometry->GetFaces(faces);
  OM::Value value;
  for (const tag_t face : faces)
    value.items.emplace_back(FREF_ask_fref_of_face(face));
  OM::SetAttributeValue(this, Ids().faces, value);
}

// Common last step of both CreateBody methods. Old tracking data goes first, so a rebuild does not
// add to the entries of the previous build; the tool bodies are set at the end, once all bodies
// are labelled and tracked.
void CutVolumeRecord::LabelAndTrack(FEATURE_RECORD* record, const std::vector<tag_t>& bodies,
                                    int layer)
{
  FREC_delete_all_body_tracking_data(record->Tag());
  // Copies of preview bodies stay in the preview's partition; as bodies of the history they join
  // the part's, so that the history's Booleans take them as tools.
  const std::vector<tag_t> history =
      MODL_ask_history_bodies(PART_ask_part_of_object(record->Tag()));
  // The partition of the first history body stands for the part's own. If the part has no history
  // bodies, or the query fails, the bodies stay in the partition they are in.
  QB_PARTITION_t partOwn = NULL_TAG;
  if (!history.empty() && QB_ENTITY_ask_partition(history.front(), &partOwn) == 0)
    for (const tag_t body : bodies)
      if (QB_PARTITION_t own = NULL_TAG; QB_ENTITY_ask_partition(body, &own) == 0 && own != partOwn)
        QB_BODY_change_partition(body, partOwn);
  // The number runs on across bodies, so a label is unique within the record: a first body with 6
  // faces gets 1 to 6, and a second with 4 faces gets 7 to 10. The labels therefore depend on the
  // order of the bodies and of their faces.
  int label = 1;
  for (const tag_t body : bodies)
  {
    const std::vector<tag_t> faces = RecordSupport::KernelFaces(body);
    for (const tag_t face : faces)
      FREF_set_face_label_of_face(face, FREF_face_label_s_t{record->Tag(), label++});
    std::vector<tag_t> frefs;
    for (const tag_t face : faces)
      if (const tag_t fref = FREF_ask_fref_of_face(face); fref != NULL_TAG)
        frefs.push_back(fref);
    FREC_add_body_tracking_data(record->Tag(), frefs, body);
    // Every build, a rebuild after loading too, puts the bodies on the record's own layer.
    ES_set_layer(body, layer);
  }
  FREC_set_tool_bodies(record->Tag(), static_cast<int>(bodies.size()), bodies.data());
}

// An ordinary feature gets its volumes straight from the factory. For an in-process feature the
// volumes of the machining feature behind it are the raw material, and AdjustFeatureBodies decides
// what remains. The body argument may be null; otherwise it receives the first body, while the
// full set is reached through the record's tool bodies.
int MachiningFeature::CreateBody(FEATURE_RECORD* record, int mode, tag_t* body)
{
  VolumeFactory* factory = VolumeFactory::GetInstance();
  if (!factory)
    return kErrorNoBody;
  if (body)
    *body = NULL_TAG;
  IFeature* feature = GetFeature();
  if (mode == 1)
    RecordFeatureFaces();
  std::vector<tag_t> bodies;
  auto*              inProcess = dynamic_cast<IInProcessFeature*>(feature);
  if (!inProcess)
  {
    for (const int made : factory->CreateVolume(feature))
      bodies.push_back(static_cast<tag_t>(made));
  }
  else
  {
    // Without the cut volume preview the list stays empty, yet the adjustment still runs, so its
    // side effect of setting the IPW from the operation's blank takes place either way.
    if (RecordSupport::CutVolumePreview())
      for (const int made : factory->CreateVolume(machiningFeatureOf(inProcess)))
        bodies.push_back(static_cast<tag_t>(made));
    bodies = AdjustFeatureBodies(inProcess, bodies);
  }
  if (bodies.empty())
    return kErrorNoBody;
  LabelAndTrack(record, bodies, kCutVolumeLayer);
  if (body)
    *body = bodies.front();
  return 0;
}

// Unlike the MachiningFeature version, this one computes no volume for an in-process feature or
// sub-feature: it copies the solids such a feature already holds. Other features still go through
// the factory.
int InProcessFeatureParms::CreateBody(FEATURE_RECORD* record, int mode, tag_t* body)
{
  VolumeFactory* factory = VolumeFactory::GetInstance();
  if (!factory)
    return kErrorNoBody;
  if (body)
    *body = NULL_TAG;
  IFeature* feature = GetFeature();
  if (mode == 1)
    RecordFeatureFaces();
  std::vector<tag_t> bodies;
  // Both tests are needed: the in-process case is recognised by its interface, the sub-feature by
  // its class.
  const bool         held =
      dynamic_cast<IInProcessFeature*>(feature) || dynamic_cast<SubFeature*>(objectOf(feature));
  if (!held)
  {
    for (const int made : factory->CreateVolume(feature))
      bodies.push_back(static_cast<tag_t>(made));
  }
  else if (Feature* holder = asFeature(feature);
           holder && (RecordSupport::CutVolumePreview() || RecordSupport::FeaturePreview()))
  {
    // Copies are taken so that the record labels, moves and layers its own bodies and not those of
    // the feature. A solid with a null tag, no kernel body or no copy is skipped, and the rest
    // still count. With both previews off this loop is not reached and the method ends with
    // kErrorNoBody.
    for (const tag_t solid : holder->GetSolidBodiesRange())
      if (solid != NULL_TAG)
        if (const tag_t kernel = GetKernelBodyOfSolid(solid); kernel != NULL_TAG)
          if (const tag_t copy = RecordSupport::FirstCopyOf(kernel); copy != NULL_TAG)
            bodies.push_back(copy);
  }
  if (!bodies.empty())
    LabelAndTrack(record, bodies, kCutVolumeLayer);
  // The factory's bodies were made for this record alone: its cache goes with it.
  OM_delete_object(factory);
  // Tested after the factory is deleted, so that the failing path releases it too.
  if (bodies.empty())
    return kErrorNoBody;
  if (body)
    *body = bodies.front();
  return 0;
}

// Returns the bodies as the calculator cuts them for this feature. It also changes the record: the
// IPW reference is set from the operation's blank. An empty result, also given when no calculator
// is available, makes CreateBody report kErrorNoBody.
std::vector<tag_t> CutVolumeRecord::AdjustFeatureBodies(IInProcessFeature*        feature,
                                                        const std::vector<tag_t>& bodies)
{
  if (!feature)
    return {};
  tag_t partBody = NULL_TAG;
  if (const auto* geometry = dynamic_cast<IGeometry*>(feature))
    if (const auto body = geometry->GetPartBody())
      partBody = body->GetTag();
  // A context that is missing or is not an operation leaves the IPW reference as it was.
  if (const auto* operation = dynamic_cast<OPR*>(GetContext()))
  {
    // The first blank body alone supplies the IPW. The record is entered as a user of that body
    // reference, so the link is known from both sides.
    const std::vector<tag_t> blank = operation->GetGeometry(kBlankGeometry, kSolidBodies, 0);
    if (!blank.empty())
      if (const tag_t bref = BREF_ask_bref_of_eidbody(blank.front()); bref != NULL_TAG)
      {
        SetIPW(bref);
        if (const FEATURE_RECORD* record = GetFeatureRecord())
          BREF_add_usedby_frec_to_bref(bref, record->Tag());
      }
  }
  VolumeCalculatorFactory::Calculator adjust =
      VolumeCalculatorFactory::CreateAdjustToIPWCalculator(feature);
  if (!adjust)
    return {};
  // The calculator gets its inputs before CreateFeatureBodies runs. The part body may be NULL_TAG
  // here when the feature has no geometry interface or no part body.
  adjust->SetBodies(bodies);
  adjust->SetPartBody(partBody);
  std::vector<tag_t> result;
  for (const int made : adjust->CreateFeatureBodies())
    result.push_back(static_cast<tag_t>(made));
  return result;
}

// Empties the tool body list that LabelAndTrack filled.
int CutVolumeRecord::ApplyFeature(FEATURE_RECORD* record)
{
  FREC_set_tool_bodies(record->Tag(), 0, nullptr);
  return 0;
}

// Colours the bodies of records made for an InProcessFeature; other features, a null one included,
// return at the first test, before the feature is dereferenced. Having nothing to colour counts as
// success, so the result is 0 on each path.
int CutVolumeRecord::ColorFeatureBodies(FEATURE_RECORD* record, const IFeature* feature) const
{
  if (!record || !dynamic_cast<const InProcessFeature*>(objectOf(feature)))
    return 0;
  Math::Vector3 direction(0.0, 0.0, 1.0);
  if (!feature->GetAxisZ(direction))
    return 0;
  std::vector<OM::Object*> brefs;
  for (const tag_t bref : FREC_ask_brefs(record->Tag()))
    if (OM::Object* object = TAG_ask_pointer_of_tag(bref))
      brefs.push_back(object);
  if (brefs.empty())
    return 0;
  if (VolumeCalculatorFactory::Calculator colour =
          VolumeCalculatorFactory::CreateColorFeatureBodyCalculator(direction, brefs))
    colour->CreateFeatureBodies();
  return 0;
}

// Colours again after an update. A suppressed record is passed over.
int CutVolumeRecord::PostUpdate(FEATURE_RECORD* record)
{
  if (!record || FREC_ask_suppress_flag(record->Tag()) != 0)
    return 0;
  return ColorFeatureBodies(record, GetFeature());
}

// The later feature is allowed in every case when the caller asks. The real work is a side effect:
// a direct-modelling feature on the same body as a grouped record is moved into that record's
// group.
int CutVolumeRecord::AllowLaterFeature(FEATURE_RECORD* record, FEATURE_RECORD* later, bool* allow)
{
  if (allow)
    *allow = true;
  if (!record || !later || !FSET_frec_is_a_member(record->Tag()) ||
      !dynamic_cast<ModlDirectDB::BaseParms*>(later->Parms()))
    return 0;
  const tag_t body = BREF_ask_kteid_of_bref(BREF_ask_bref_of_frec(record->Tag()));
  if (body == NULL_TAG || body != BREF_ask_kteid_of_bref(BREF_ask_bref_of_frec(later->Tag())))
    return 0;
  const tag_t        group   = FSET_frec_ask_group_of_member(record->Tag());
  // Sorted by record order so that back() is the last member in the history. With members A and B
  // and later feature L, L is placed after B and the group becomes A, B, L.
  std::vector<tag_t> members = FSET_GetMembersOfFeatureSet(group);
  if (members.size() > 1)
    std::sort(members.begin(), members.end(),
              [](tag_t a, tag_t b) { return FREC_sort_frecs(a, b) < 0; });
  // The group is unhidden while its members are reordered and replaced, and hidden again
  // afterwards; an early return between the two calls would leave it visible.
  FSET_set_hidden_flag(group, 0);
  reorder_feature(members.back(), {later->Tag()});
  members.push_back(later->Tag());
  FSET_replace_members(group, members);
  FSET_set_hidden_flag(group, 1);
  return 0;
}

// Reads the faces from the built record, as seen in the current work part, and not from the stored
// m_faces list.
void CutVolumeRecord::GetFaces(std::vector<tag_t>& faces) const
{
  if (const FEATURE_RECORD* record = GetFeatureRecord())
    FEAT_ask_kt_faces_of_frec(Part::Context::GetCoreWorkPartTag(), record->Tag(), faces);
}

int CutVolumeRecord::AskExpressions(FEATURE_RECORD*               record,
                                    std::vector<EXP_expression*>* expressions,
                                    std::vector<UString>* names, int* count) const
{
  // Outputs are reset before the arguments are checked, so a caller that gets the error code still
  // finds those it passed empty.
  if (expressions)
    expressions->clear();
  if (names)
    names->clear();
  if (count)
    *count = 0;
  // The unsigned cast lets one comparison cover both ends of the range: a stored mode of -1
  // becomes a very large number and is rejected like one above Faces.
  if (!record || !expressions || !names || !count ||
      static_cast<unsigned>(m_inferMode) > static_cast<unsigned>(InferMode::Faces))
    return kErrorBadExpressionQuery;
  PRIMITIVE_add_expression(GetDepthExpression(), UString("Depth"), *expressions, *names, *count);
  return 0;
}

// A feature reference that is null or not a Feature gives "?", so CreateFeature still has a name
// to set.
UString InProcessFeatureParms::GetName() const
{
  const auto* feature = dynamic_cast<const Feature*>(TAG_ask_pointer_of_tag(m_feature));
  return feature ? feature->GetUserObjectName() : UString("?");
}

// ---------------------------------------------------------------------------------------------
// Following the feature and the operation

void CutVolumeRecord::ReferenceDeleted(const OM::AttributeId& attribute)
{
  // Losing the operation or the feature makes the record pointless, and its whole group is logged
  // for deletion, not just the record. Other lost references, such as a face or the IPW, are
  // ignored here, and so is a record that belongs to no group.
  if (attribute != Ids().context && attribute != Ids().feature)
    return;
  if (const FEATURE_RECORD* record = GetFeatureRecord())
    if (const tag_t group = FSET_frec_ask_group_of_member(record->Tag()); group != NULL_TAG)
      if (OM::Object* object = TAG_ask_pointer_of_tag(group))
        UPDATE_log_object_to_delete(object);
}

// Combinations not named below leave *pass as it came in, for example a major change of the
// feature or a minor change of the operation.
void MachiningFeature::implement_notify_on_update(OM::MethodicObject*,
                                                  const OM::AttributeId& attribute,
                                                  OM::MethodicObject*,
                                                  const OM::ChangedFlags& flags, bool* pass)
{
  if (!pass)
    return;
  // A new operation of the record is no reason to rebuild it; a small change of its feature is.
  if (flags.HasAnyMajorFlags() && attribute == m_contextAttId)
    *pass = false;
  else if (!flags.HasAnyMajorFlags() && attribute == m_featureAttId)
    *pass = true;
}

void MachiningFeature::implement_on_reference_deleted(OM::MethodicObject*,
                                                      const OM::AttributeId& attribute,
                                                      OM::MethodicObject*, OM_deleted_ref_action_t*)
{
  ReferenceDeleted(attribute);
}

// Overwrites *pass whatever it held before, without looking at the attribute or the change flags,
// unlike the MachiningFeature version.
void InProcessFeatureParms::implement_notify_on_update(OM::MethodicObject*, const OM::AttributeId&,
                                                       OM::MethodicObject* other,
                                                       const OM::ChangedFlags&, bool* pass)
{
  // The record copies what its in-process feature computed; only a sub-feature under the
  // feature-based preview asks for a new copy.
  if (pass)
    *pass = RecordSupport::FeaturePreview() && dynamic_cast<SubFeature*>(other) != nullptr;
}

void InProcessFeatureParms::implement_on_reference_deleted(OM::MethodicObject*,
                                                           const OM::AttributeId& attribute,
                                                           OM::MethodicObject*,
                                                           OM_deleted_ref_action_t*)
{
  ReferenceDeleted(attribute);
}
} // namespace Vorn::Cam
