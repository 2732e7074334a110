// The recogniser's older entry: recognition from the feature-definition file without the knowledge
// engine. Holes are matched against the definitions, faces and pockets found by face analysis;
// the records found are validated and filtered by direction as the main entry's are.

#include "recognition/Cam_FeatureRecognizer.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/DBC.h"
#include "fbm/FbmObjectRepository.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Occurrence.h"
#include "recognition/FTR_DEF_set.h"
#include "recognition/MFGFTR_recognition.h"
#include "sys/Error.h"
#include "sys/Memory.h"
#include "sys/ProgressMeter.h"
#include "sys/StatusArea.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace Vorn::Cam
{
namespace
{
// Runs recognition in one pass: it gathers bodies and faces, widens the requested types by mapping
// rules when wanted, and hands over to either the hole search or the face and pocket search. Both
// searches validate the new records, log the rejected ones for deletion, filter the rest by
// direction and append them to the found list. They report their own failures instead of throwing,
// so the entry goes on to append or map whatever was found. Bodies, faces, types and the progress
// meter are shared as members, which the entry must fill before a search starts.
Error::Exception caught(const char* file, int line)
{
  Error::Exception error = Error::Severe::Convert(std::current_exception(), file, line);
  error.Stamp(file, line);
  return error;
}
// A macro, so that file and line are those of the handler. Use it only inside a catch block,
// because the helper converts the exception currently being handled.
#define LEGACY_CAUGHT() caught(__FILE__, __LINE__)

template <class T> bool contains(const std::vector<T>& list, const T& value)
{
  return std::find(list.begin(), list.end(), value) != list.end();
}

NCFEAT* recordOf(tag_t tag)
{
  return dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
}

// Only logs the objects; the hidden update run afterwards by the callers has to process the log.
// Tags that no longer lead to an object are skipped.
void logForDeletion(const std::vector<tag_t>& records)
{
  for (const tag_t tag : records)
    if (OM::Object* object = OM_ask_object_of_tag(tag))
      UPDATE_log_object_to_delete(object);
}
} // namespace

// Either output may be null when it is not wanted. An empty vector gives count 0 and a null array;
// otherwise the array is allocated with SM and the caller has to release it with SM_free.
void FeatureRecognizer::TagVectorToSmArray(const std::vector<tag_t>& tags, int* count,
                                           tag_t** array)
{
  if (count)
    *count = static_cast<int>(tags.size());
  if (!array)
    return;
  *array = nullptr;
  if (tags.empty())
    return;
  *array = static_cast<tag_t*>(SM_alloc_persistent(tags.size() * sizeof(tag_t)));
  std::copy(tags.begin(), tags.end(), *array);
}

// Errors are reported, not thrown, so the caller judges the outcome by the contents of features,
// which is emptied first.
void FeatureRecognizer::RecognizeZqFeatures(int count, const tag_t* objects,
                                            const std::vector<UString>& types,
                                            const std::vector<tag_t>& faces, bool map, bool color,
                                            std::vector<tag_t>& features)
{
  features.clear();
  Clear();
  std::optional<Error::Exception> runError;
  try
  {
    m_assignColor                 = color;
    m_attachModelFeatures         = false;
    // Mapping needs the engine; without one the request is quietly treated as unmapped.
    const bool         mapping    = map && m_fbmEngine;
    std::vector<tag_t> localFaces = faces;
    CollectSelectedBodies(count, objects, false, localFaces);
    m_requestedTypes.insert(m_requestedTypes.end(), types.begin(), types.end());
    // A face without a promoted counterpart keeps its own tag instead of becoming null.
    for (tag_t& face : localFaces)
      if (const tag_t promoted = OCC_promote_lwo(face); promoted != NULL_TAG)
        face = promoted;
    m_faces       = localFaces;
    m_searchTypes = m_requestedTypes;
    // Searching covers the requested types plus the types that the mapping rules name for them, so
    // that features which can be mapped to a requested type are found as well.
    if (mapping)
    {
      std::vector<std::string> requested;
      for (const UString& t : types)
        requested.push_back(t.utf8());
      for (const std::string& t :
           m_fbmEngine->getObjectRepository()->getMappingRuleFeatureTypes(requested, true))
        m_searchTypes.emplace_back(t);
    }

    m_progressMeter = std::make_unique<ProgressMeter>(UString("Recognizing Features"));
    // When mapping, the search gets 90 percent of the bar and the last 10 are left for the step
    // after it.
    m_progressMeter->StartSubStepPercent(mapping ? 90.0 : 100.0);
    std::vector<tag_t> found;
    // Faces and pockets are searched alone: a request that names other types with them is one
    // for holes, in which "FACE" and "POCKET" name no definition.
    const bool facesAndPockets =
        m_requestedTypes.size() == 1 &&
        (m_requestedTypes.back().str() == "FACE" || m_requestedTypes.back().str() == "POCKET");
    if (facesAndPockets)
      DoRecognizeZqFacesAndPockets(found);
    else
      DoRecognizeZqHoles(found);
    m_progressMeter->EndCurrentStep();
    AppendOrMapFeatures(found, mapping, features);
  }
  catch (...)
  {
    runError = LEGACY_CAUGHT();
  }
  // Done outside the try block, so features already handed out are recorded even when a later step
  // failed.
  m_recognizedFeatures.insert(m_recognizedFeatures.end(), features.begin(), features.end());
  // Runs after success and failure alike, since both searches may have logged records for
  // deletion.
  UPDATE_do_update_hidden();
  m_progressMeter.reset();
  // Large enough for two 64-bit counts: 31 characters of fixed text, at most 20 digits each and
  // the terminator make 72.
  char text[96];
  std::snprintf(text, sizeof text, "Features found - total: %zu, new: %zu",
                m_recognizedFeatures.size(), features.size());
  // The total already includes the new features, because they were appended above.
  mtStatusAreaImmediate(text);
  if (runError)
    runError->Report();
}

void FeatureRecognizer::DoRecognizeZqHoles(std::vector<tag_t>& found)
{
  // Only types known to the definition file can be searched. If none of the search types is among
  // them, the method leaves found as it was.
  std::vector<UString> legacyTypes;
  for (const UString& type : m_searchTypes)
    if (std::any_of(m_legacyTypes.begin(), m_legacyTypes.end(),
                    [&](const UString& t) { return t.str() == type.str(); }))
      legacyTypes.push_back(type);
  if (legacyTypes.empty())
    return;

  std::optional<Error::Exception> error;
  // Declared outside the try block because the handler needs its results, and the cleanup at the
  // end its definition set.
  MFGFTR_recognition_context      context;
  try
  {
    context.typeNames     = legacyTypes;
    context.definitions   = CreateFeatureDefinitionSet();
    context.bodies        = m_bodies;
    context.selectedFaces = m_faces;
    if (!m_ignoreExistingFeatures)
      context.existingFeatures = m_existingFeatures;
    // Features this recogniser has already found count as existing even when the part's existing
    // features are to be ignored.
    for (const tag_t tag : m_recognizedFeatures)
      if (const NCFEAT* record = recordOf(tag); record && IsRecognizedFeature(record))
        context.existingFeatures.push_back(tag);
    context.keepExisting = 1;
    if (m_progressMeter)
    {
      m_progressMeter->StartSubStep(m_bodies.size());
      m_progressMeter->StartSubStepPercent(80.0);
    }
    context.results.clear();
    MFGFTR__recognize_holes_in_bodies(context.bodies, context, m_ignoreWarnings,
                                      m_progressMeter.get());
    if (m_progressMeter)
    {
      m_progressMeter->EndCurrentStep();
      m_progressMeter->StartSubStepPercent(20.0);
      m_progressMeter->StartSubStepPercent(50.0);
      m_progressMeter->StartSubStep(context.results.size());
    }
    std::vector<tag_t> accepted;
    for (const tag_t tag : context.results)
    {
      NCFEAT* record = recordOf(tag);
      // Each record is checked against those accepted before it, so the order of the results can
      // decide which of two competing records survives.
      if (record && IsValidFeature(record, accepted))
      {
        if (m_assignColor)
          AssignZqColorAttribute(record);
        else
          ClearZqColorAttribute(record);
        accepted.push_back(tag);
      }
      else if (record)
        UPDATE_log_object_to_delete(record);
      if (m_progressMeter)
        m_progressMeter->AdvanceCurrentStep(1);
    }
    if (m_progressMeter)
    {
      m_progressMeter->EndCurrentStep();
      m_progressMeter->EndCurrentStep();
      m_progressMeter->StartSubStepPercent(50.0);
    }
    // Comes after the loop, as the filter works on the complete accepted list.
    FilterFeaturesAccordingToDirection(accepted);
    found.insert(found.end(), accepted.begin(), accepted.end());
    if (m_progressMeter)
    {
      m_progressMeter->EndCurrentStep();
      m_progressMeter->EndCurrentStep();
      m_progressMeter->AdvanceCurrentStep(1);
    }
  }
  catch (...)
  {
    error = LEGACY_CAUGHT();
    // A run that fails keeps none of its records: they would stay in the part unlisted.
    logForDeletion(context.results);
    // The records were just logged for deletion, so their tags must not stay in the caller's list.
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](tag_t t) { return contains(context.results, t); }),
                found.end());
  }
  // Faces taken up by a found hole leave the selection, and the faces of no feature remain. When
  // no faces were selected there is nothing to trim.
  if (!m_faces.empty())
    for (const tag_t tag : found)
      if (NCFEAT* record = recordOf(tag))
      {
        int    n    = 0;
        tag_t* list = nullptr;
        record->ask_list_of_faces(&n, &list);
        for (int i = 0; i < n; ++i)
          m_faces.erase(std::remove(m_faces.begin(), m_faces.end(), list[i]), m_faces.end());
        // The list belongs to this code after the call and is released for each record.
        SM_free(list);
      }
  // The definition set was created for this run and is deleted on the failing path too.
  if (context.definitions)
    OM_delete_object(context.definitions);
  if (error)
    error->Report();
}

void FeatureRecognizer::DoRecognizeZqFacesAndPockets(std::vector<tag_t>& found)
{
  // Repeats the caller's condition, as the request has room for a single type name.
  if (m_requestedTypes.size() != 1)
    return;
  std::optional<Error::Exception> error;
  // Kept outside the try block so that the handler can log records made before the failure.
  std::vector<tag_t>              created;
  try
  {
    MFGFTR_face_pocket_request request;
    request.typeName     = UString(std::string(m_searchTypes.back().utf8()).substr(0, 400));
    request.keepExisting = 1;
    // The request gets its own copy of the faces, to be released on both ways out of the
    // recognition call.
    TagVectorToSmArray(m_faces, &request.faceCount, &request.faces);
    ProgressMeter* meter = m_progressMeter.get();
    if (meter)
      meter->StartSubStepPercent(80.0);
    try
    {
      MFGFTR__recognize_faces_and_pockets(m_bodies, request, meter, created);
    }
    catch (...)
    {
      // Freed before rethrowing, because request goes out of scope with the outer try block and
      // its handler can no longer reach the array.
      SM_free(request.faces);
      throw;
    }
    SM_free(request.faces);
    if (meter)
      meter->EndCurrentStep();
    if (!created.empty())
    {
      if (meter)
      {
        // Three nested steps: this search's last 20 percent, its two halves (validation and
        // direction filter), and one tick per record. The three EndCurrentStep calls below close
        // them from the inside out.
        meter->StartSubStepPercent(20.0);
        meter->StartSubStep(2);
        meter->StartSubStep(created.size());
      }
      std::vector<tag_t> accepted;
      for (const tag_t tag : created)
      {
        NCFEAT* record = recordOf(tag);
        DBC_ASSERT(record != nullptr, "record is an NCFEAT");
        if (record && IsValidFeature(record, accepted))
          accepted.push_back(tag);
        else if (record)
          UPDATE_log_object_to_delete(record);
        if (meter)
          meter->AdvanceCurrentStep(1);
      }
      if (meter)
      {
        meter->EndCurrentStep();
        meter->AdvanceCurrentStep(1);
      }
      FilterFeaturesAccordingToDirection(accepted);
      found.insert(found.end(), accepted.begin(), accepted.end());
      if (meter)
      {
        meter->EndCurrentStep();
        meter->EndCurrentStep();
      }
    }
  }
  catch (...)
  {
    error = LEGACY_CAUGHT();
    logForDeletion(created);
    // Removes what this search added and leaves tags that were in the list before.
    found.erase(
        std::remove_if(found.begin(), found.end(), [&](tag_t t) { return contains(created, t); }),
        found.end());
  }
  UPDATE_do_update_hidden();
  if (error)
    error->Report();
}
} // namespace Vorn::Cam
