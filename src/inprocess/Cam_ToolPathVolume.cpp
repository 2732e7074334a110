/*
 * Builds and maintains the tool sweep record: labelled copies of the swept solids that the
 * modelling history can rebuild. Create labels the solids, stores them with the operation and has
 * the history build the record, which leads to CreateBody. CreateBody carries the labels from the
 * solids through the kernel onto the copies and numbers the copies' faces. The labels are then
 * read back from the kernel and the active version is shown, in CreateVolume and again in
 * PostUpdate. The swept solids belong to the record: replacing the list or deleting the record
 * removes them.
 */
#include "inprocess/Cam_ToolPathVolume.h"

#include "cam/Opr.h"
#include "engine/DBC.h"
#include "foundation/obrix_error_codes.h"
#include "kernel/SolidEntity.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/CamRecords.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/UserAttribute.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/Log.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>

namespace Vorn::Cam
{
int             ToolPathVolume::ThisClassId = 0;
OM::AttributeId ToolPathVolume::m_operationAttId, ToolPathVolume::m_solidBodiesAttId;
// A reference, so it follows ThisClassId when that gets its value later.
int&            ToolPathVolumeClassId = ToolPathVolume::ThisClassId;

namespace
{
// Faces of a body the record made could not be copied: no body for the record.
constexpr int kErrorNoBodyCopied = 690025;
constexpr int kSweepLayer        = 201;

// Logs the error and turns it into a code for callers that report by return value. Since 0 means
// success there, an error carrying code 0 becomes kSevereErrorCode.
int codeOf(const std::exception_ptr& error, const char* file, int line)
{
  const Error::Exception converted = Error::Severe::Convert(error, file, line);
  ERROR_lprintf("%s:%d: tool sweep: error %d: %s\n", file, line, converted.code(),
                converted.message().c_str());
  return converted.code() != 0 ? converted.code() : Error::kSevereErrorCode;
}

// Copies the kernel's array into a vector, so the array can be freed here; a failed query gives an
// empty list.
std::vector<tag_t> kernelFaces(tag_t body)
{
  std::vector<tag_t> faces;
  int                n     = 0;
  QB_FACE_t*         array = nullptr;
  if (QB_BODY_ask_faces(body, &n, &array) == 0)
    faces.assign(array, array + n);
  QB_MEMORY_free(array);
  return faces;
}
} // namespace

// Labels the solids, fills the record, builds it and runs an update. A failing build or update
// comes back as a code and is undone to the mark; on success the mark stays as a visible undo
// step.
FEATURE_RECORD* ToolPathVolume::Create(const OPR* operation, const std::vector<unsigned>& bodies,
                                       SIPW::VERSION version)
{
  UNDO_mark_t mark = 0;
  if (const int code = UNDO_KT_set_mark("Tool Path Volume", UNDO_visible, &mark); code != 0)
    ERROR_RAISE(code, "Undo error");
  if (!operation)
  {
    // Nothing was done under the mark: it goes, so the user's undo list does not show an empty
    // step.
    UNDO_KT_delete_to_mark(mark);
    return nullptr;
  }
  LAYER_push_work_layer_quiet(kSweepLayer);
  std::unique_ptr<SIPW::IMatchingScheme::Input> input;
  // An exception is held until the work layer has been popped; otherwise the user would be left on
  // the sweep layer.
  std::exception_ptr                            held;
  FEATURE_RECORD*                               record = nullptr;
  try
  {
    record                         = FREC_ask_frec(CM_create_frec(ThisClassId));
    ToolPathVolume*          parms = GetParms(record);
    const std::vector<tag_t> tags(bodies.begin(), bodies.end());
    input.reset(SIPW::CreateMatchingInput(tags, operation));
    SIPW::ApplyMatchingSchemes(input.get(), {version, SIPW::VERSION::V2});
    // Both versions go onto the record before it is built, because CreateBody gives version 0 to a
    // record that has no schemes.
    SIPW::SetActiveMatchingScheme(record, version);
    SIPW::SetBestMatchingScheme(record, SIPW::VERSION::V2);
    parms->SetOperation(operation);
    parms->SetSolidBodies(bodies);
    FREC_set_custom_name(record->Tag(), parms->ask_name_prefix());
    int code = 0;
    // An empty sweep is not an error: code stays 0, so the record is kept and carries a diagnostic
    // with the operation's name.
    if (bodies.empty())
    {
      const char*   text = OBRIX_decode_error(ERROR_OBRIX_sipw_empty_toolsweep, nullptr);
      const UString name = operation->ask_name();
      FREC_log_diagnostic(record->Tag(), ERROR_OBRIX_sipw_empty_toolsweep, 1, 2,
                          UString::Format("%s %U", text ? text : "", &name));
    }
    else
      code = parms->CreateVolume(record);
    if (code == 0)
    {
      try
      {
        UPDATE_do_update();
      }
      catch (...)
      {
        code = codeOf(std::current_exception(), __FILE__, __LINE__);
      }
    }
    if (code != 0)
    {
      UNDO_KT_undo_to_mark(mark);
      UNDO_KT_delete_to_mark(mark);
      // The undo took the record away, so the pointer must not be handed out.
      record = nullptr;
    }
  }
  catch (...)
  {
    held = std::current_exception();
  }
  input.reset();
  LAYER_pop_work_layer_quiet();
  if (held)
    std::rethrow_exception(held);
  return record;
}

int ToolPathVolume::CreateVolume(FEATURE_RECORD* record) const
{
  try
  {
    CM_create_frec_mbf(record->Tag(), 0, nullptr, false);
    // The labels were copied along in the kernel. They have to be taken up from there before a
    // version of them can be activated.
    for (tag_t body : SIPW::GetBodiesOfFeature(record))
    {
      const SIPW::VERSION version = SIPW::GetActiveMatchingScheme(record);
      SIPW::CopyFaceLabelsFromKernel(body);
      SIPW::ActivateFaceLabels(body, version);
    }
  }
  catch (...)
  {
    return codeOf(std::current_exception(), __FILE__, __LINE__);
  }
  return 0;
}

// Runs on each build of the record and makes fresh copies from the stored solids. The result goes
// out through FREC_set_tool_bodies, while the body argument is set to null.
int ToolPathVolume::CreateBody(FEATURE_RECORD* record, int, tag_t* body)
{
  if (body)
    *body = NULL_TAG;
  if (!SIPW::HasMatchingSchemes(record))
  {
    // A record made before schemes existed: its labels are version 0.
    SIPW::SetActiveMatchingScheme(record, SIPW::VERSION::V0);
    SIPW::SetBestMatchingScheme(record, SIPW::VERSION::V0);
    for (tag_t solid : m_solidBodies)
      if (solid != NULL_TAG)
        SIPW::ConvertLegacyFaceLabels(ES_solid_ask_body(solid));
  }
  std::vector<tag_t> copies;
  std::exception_ptr held;
  try
  {
    for (tag_t solid : m_solidBodies)
    {
      const tag_t entity = solid != NULL_TAG ? ES_solid_ask_body(solid) : NULL_TAG;
      const tag_t kernel = entity != NULL_TAG ? ES_solid_ask_brevik_tag(entity) : NULL_TAG;
      if (kernel == NULL_TAG)
        continue;
      // The labels travel with the kernel body, so they are put on it just before the copy and
      // taken off again afterwards. The stored solid's kernel body thus does not keep them.
      SIPW::CopyFaceLabelsToKernel(entity);
      const tag_t copy = SIPW::CopyKernelBodyWithFaceLabels(kernel);
      copies.push_back(copy);
      SIPW::RemoveKernelFaceLabels(kernel);
    }
  }
  catch (...)
  {
    held = std::current_exception();
  }
  // Tracking data of the previous build goes before new data is added, and also when copying
  // failed, so it cannot outlast the bodies it described.
  FREC_delete_all_body_tracking_data(record->Tag());
  if (held)
    std::rethrow_exception(held);
  if (copies.empty())
    return kErrorNoBodyCopied;
  // The number runs on across bodies: with two bodies of six faces each, the second one's faces
  // get 7 to 12, which keeps {record, n} unique within the record.
  int n = 1;
  for (tag_t copy : copies)
  {
    std::vector<tag_t> faces = kernelFaces(copy);
    // The order decides each face's number. Sorting by the scheme, not by the kernel's order, lets
    // a rebuild give the same face the same number.
    SIPW::SortFacesForLabeling(record, faces);
    std::vector<tag_t> frefs;
    for (tag_t face : faces)
    {
      FREF_set_face_label_of_face(face, FREF_face_label_s_t{record->Tag(), n++});
      const tag_t pFref = FREF_ask_fref_of_face(face);
      // A face without a reference is left out of the tracking data, but its number stays used, so
      // later faces do not shift.
      if (!ERROR_ALWAYS(pFref != NULL_TAG))
        continue;
      frefs.push_back(pFref);
    }
    FREC_add_body_tracking_data(record->Tag(), frefs, copy);
  }
  FREC_set_tool_bodies(record->Tag(), static_cast<int>(copies.size()), copies.data());
  return 0;
}

// Empties the record's list of tool bodies, which CreateBody fills.
int ToolPathVolume::ApplyFeature(FEATURE_RECORD* record)
{
  FREC_set_tool_bodies(record->Tag(), 0, nullptr);
  return 0;
}

int ToolPathVolume::PostUpdate(FEATURE_RECORD* record)
{
  const SIPW::VERSION version = SIPW::GetActiveMatchingScheme(record);
  for (tag_t body : SIPW::GetBodiesOfFeature(record))
  {
    SIPW::CopyFaceLabelsFromKernel(body);
    SIPW::ActivateFaceLabels(body, version);
  }
  return 0;
}

OPR* ToolPathVolume::GetOperation() const
{
  return dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(m_operation));
}

void ToolPathVolume::SetOperation(const OPR* operation)
{
  OM::SetReferencedObject(this, m_operationAttId, operation);
}

tag_t ToolPathVolume::GetSolidBody(int index) const
{
  // Checked here because the vector's own index operator does not test the range.
  if (index < 0 || index >= GetNumberSolidBodies())
    ERROR_RAISE(OM::kErrorIndexOutOfRange, "solid body %d of %d", index, GetNumberSolidBodies());
  return m_solidBodies[static_cast<std::size_t>(index)];
}

// Shrinking {7, 8, 9} to 2 keeps {7, 8} and logs 9 for deletion through SetSolidBodies. Growing
// adds null entries, and a negative count works like 0.
void ToolPathVolume::SetNumberSolidBodies(int count)
{
  std::vector<unsigned> bodies(m_solidBodies.begin(), m_solidBodies.end());
  bodies.resize(static_cast<std::size_t>(std::max(count, 0)), 0u);
  SetSolidBodies(bodies);
}

void ToolPathVolume::SetSolidBody(int index, tag_t body)
{
  Schema::SetReferenceElement(this, m_solidBodiesAttId, index,
                              body != NULL_TAG ? Solid::ObjectOf(body) : nullptr);
}

void ToolPathVolume::SetSolidBodies(const std::vector<unsigned>& bodies)
{
  // Copied first, because setting the attribute below overwrites the member. Going from {7, 8} to
  // {8, 9} then logs 7 alone.
  const std::vector<tag_t> old = m_solidBodies;
  OM::Value                value;
  for (unsigned body : bodies)
  {
    if (body != 0)
      Solid::ObjectOf(body);
    value.items.emplace_back(static_cast<tag_t>(body));
  }
  OM::SetAttributeValue(this, m_solidBodiesAttId, value);
  for (tag_t body : old)
    if (body != NULL_TAG && std::find(bodies.begin(), bodies.end(), body) == bodies.end())
      if (OM::Object* object = TAG_ask_pointer_of_tag(body))
        UPDATE_log_object_to_delete(object);
}

void ToolPathVolume::cascade_disconnect()
{
  FEATURE_PARMS::cascade_disconnect();
  // The kernel bodies behind the solids are collected first and deleted in one call. Entries
  // without a solid or kernel body are skipped.
  std::vector<tag_t> kernelBodies;
  for (tag_t solid : m_solidBodies)
    if (const tag_t entity = solid != NULL_TAG ? ES_solid_ask_body(solid) : NULL_TAG;
        entity != NULL_TAG)
      if (const tag_t kernel = ES_solid_ask_brevik_tag(entity); kernel != NULL_TAG)
        kernelBodies.push_back(kernel);
  if (!kernelBodies.empty())
    QB_ENTITY_delete(static_cast<int>(kernelBodies.size()), kernelBodies.data());
}

FEATURE_RECORD* ToolPathVolume::GetFeatureRecord() const
{
  return FREC_ask_frec(OM_ask_subobject_owner(this));
}

// Null for a null record and for one whose parameters are of another class.
ToolPathVolume* ToolPathVolume::GetParms(FEATURE_RECORD* record)
{
  return record ? dynamic_cast<ToolPathVolume*>(record->Parms()) : nullptr;
}

void ToolPathVolume::implement_on_reference_deleted(OM::MethodicObject*,
                                                    const OM::AttributeId& attribute,
                                                    OM::MethodicObject*,
                                                    OM_deleted_ref_action_t* action)
{
  // Only losing the operation matters here. The sweep is then deleted as the referrer, and the
  // object owning its record, the group, is logged for deletion too.
  if (attribute != m_operationAttId)
    return;
  if (action)
    *action = OM_deleted_ref_delete_referrer;
  if (const FEATURE_RECORD* record = GetFeatureRecord())
    if (OM::Object* group = TAG_ask_pointer_of_tag(FREC_ask_owner(record->Tag())))
      UPDATE_log_object_to_delete(group);
}
} // namespace Vorn::Cam
