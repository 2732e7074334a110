// The feature manager's creation of NC features and the customer's exits around it.
#include "recognition/MFGFTR_recognition.h"

#include "feature_groups/mfm.h"

#include "cam/CamSession.h"
#include "cam/Param.h"
#include "cam/Preferences.h"
#include "cam/RuleLanguage.h"
#include "cam/Setup.h"
#include "feature_groups/FBM_geom.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/NCFEAT_advanced_hole.h"
#include "ncfeat/NCFEAT_arc.h"
#include "ncfeat/NCFEAT_edge.h"
#include "ncfeat/NCFEAT_face.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/NCFEAT_point.h"
#include "ncfeat/NCFEAT_standard.h"
#include "ncfeat/NCFEAT_user_defined.h"
#include "om/Callback.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Assembly.h"
#include "part/Display.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

using namespace Vorn;

namespace
{
// Appended to an exit's base name, so kt_fbm_createProcess becomes
// kt_fbm_createProcessCustomFunction. MFM_is_allowed_to_create_process spells that longer name out
// in full, so the two have to change together.
constexpr const char* kCustom = "CustomFunction";

// The exit's function: the customer's variant when the rule language defines it, else the base
// name when it is defined; empty when neither is.
std::string exitFunction(const char* base)
{
  const std::string custom = std::string(base) + kCustom;
  // Asked first, so the customer's variant wins when both names are defined.
  if (MFM_is_dq_function(custom.c_str()))
    return custom;
  return MFM_is_dq_function(base) ? std::string(base) : std::string();
}

// Evaluates "<function>(self:);" on the object and frees the result.
void runExit(OM::MethodicObject* object, const std::string& function)
{
  // kt_fbm_createProcess becomes "kt_fbm_createProcess(self:);". MFM_execute_dq_exit takes the
  // text before the first parenthesis as the function name in its messages.
  const std::string text   = function + "(self:);";
  const char*       result = MFM_execute_dq_exit(object, text.c_str());
  // Not reached when the evaluation raises; MFM_execute_dq_exit has then freed the result itself.
  SM_free(const_cast<char*>(result));
}

// Hands the tags over as an array the caller owns and releases with SM_free. An empty list gives
// null and 0 without an allocation.
void copyOut(const std::vector<tag_t>& tags, tag_t** out, int* count)
{
  *out   = nullptr;
  *count = 0;
  if (tags.empty())
    return;
  *out = static_cast<tag_t*>(SM_alloc_persistent(tags.size() * sizeof(tag_t)));
  std::copy(tags.begin(), tags.end(), *out);
  *count = static_cast<int>(tags.size());
}

bool contains(const std::vector<UString>& types, const UString& type)
{
  return std::find(types.begin(), types.end(), type) != types.end();
}

// The entities of a type of the work part that are not blanked, in the host's cycle order.
void appendEntitiesOfType(int type, std::vector<tag_t>& out)
{
  const tag_t part   = CONTEXT_ask_work_part();
  tag_t       entity = NULL_TAG;
  // The entity is both the result and the position the next call goes on from, so it starts as
  // NULL_TAG and blanked entities still move the cycle forward.
  while (ES_cycle_entities_by_type(part, type, &entity) == 0 && entity != NULL_TAG)
    if (!ES_is_blanked(entity))
      out.push_back(entity);
}
} // namespace

bool MFM_is_dq_function(const char* name)
{
  if (!name || !*name)
    return false;
  char* file = nullptr;
  DFK_file_ask_func_file(name, &file);
  // A function counts as defined when the lookup gives a file name that is not empty. This has to
  // be worked out before the string is freed.
  const bool defined = file && *file;
  SM_free(file);
  return defined;
}

// Evaluates the rule text on the object and returns the result, which the caller must free.
// Missing arguments give null without an evaluation. The text FALSE is logged but still returned,
// whereas a failed evaluation raises an error.
const char* MFM_execute_dq_exit(OM::MethodicObject* object, const char* ruleText)
{
  if (!object || !ruleText || !*ruleText)
    return nullptr;
  bool       ok      = false;
  char*      result  = CAM_KBE_eval_rule_on_object(object, ruleText, &ok);
  const bool isFalse = result && std::strcmp(result, "FALSE") == 0;
  if (ok && !isFalse)
    return result;
  // The messages name the function only: "kt_fbm_createProcess(self:);" is cut to
  // kt_fbm_createProcess, and a text without a parenthesis is used whole.
  const char*       open = std::strchr(ruleText, '(');
  const std::string function =
      open ? std::string(ruleText, static_cast<std::size_t>(open - ruleText)) : ruleText;
  if (isFalse)
    ERROR_lprintf("+++The DQ exit function %s returned FALSE.\n", function.c_str());
  // A result of FALSE from an evaluation that also failed is logged above and then raised here.
  if (!ok)
  {
    // The raise keeps the pointer from reaching the caller, so the result is released first.
    SM_free(result);
    ERROR_RAISE(kErrorDqExitFailed, "The DQ exit function %s has an error.", function.c_str());
  }
  return result;
}

bool MFM_is_allowed_to_create_process()
{
  // These are the two names exitFunction tries for this exit, so true means that
  // MFM_create_process has a function to run on an adopted group.
  return MFM_is_dq_function("kt_fbm_createProcess") ||
         MFM_is_dq_function("kt_fbm_createProcessCustomFunction");
}

void MFM_create_process(FBM_geom* group)
{
  // The exit runs on the group as a rule object, so a group that is not adopted into the rule
  // language is passed over silently.
  if (!group || !group->is_object_kbe_adopted())
    return;
  if (const std::string function = exitFunction("kt_fbm_createProcess"); !function.empty())
    runExit(group, function);
}

// Refreshes the new features, then runs the customer's post-create exit on the current setup while
// the session holds the features for the rules. An error from the exit reaches the caller after
// the cleanup.
void MFM_apply_post_create(std::vector<tag_t>& features)
{
  // This comes before the checks below, so the features are refreshed even when the rule language
  // cannot be started or there is no setup.
  for (const tag_t tag : features)
  {
    auto* pFeature = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
    if (ERROR_ASSERT(pFeature) && pFeature)
      pFeature->Refresh();
  }
  bool problem = false;
  if (KBL_init_part(CONTEXT_ask_work_part(), &problem) != 0 || problem || features.empty())
    return;
  CAM_session* session = CAM_session_ask_current();
  SETUP*       setup   = SETUP_ask_current_setup();
  if (!session || !setup)
    return;
  // The exit's call passes only self:, the setup, so the features are put on the session before it
  // runs and taken off again in release.
  session->SetRuleFeatures(features);
  // The setup is released afterwards only when the exit adopted it: an instance the customer's
  // rules made of the setup before is theirs to keep.
  const bool adoptedBefore = setup->is_object_kbe_adopted();
  if (!adoptedBefore)
    setup->adopt_object_into_kbe();
  // Called on the normal path and on the error path. The session's list is cleared in both cases;
  // the setup's instance is removed only if it was adopted here.
  const auto release = [&]
  {
    session->SetRuleFeatures({});
    if (adoptedBefore || !setup->is_object_kbe_adopted())
      return;
    const tag_t link     = KLINK_ask_klink_of_object(setup->Tag());
    // The instance is found through the link, so it has to be asked for before the link is
    // disconnected.
    const tag_t instance = link != NULL_TAG ? KLINK_ask_instance(link) : NULL_TAG;
    if (instance == NULL_TAG)
      return;
    KLINK_disconnect(link);
    KLINK_delete_instance(instance);
    UPDATE_do_update();
  };
  try
  {
    if (const std::string function = exitFunction("kt_fbm_postCreateFeatures"); !function.empty())
    {
      // Not done through runExit, because the hidden update has to come between the exit and the
      // release of its result.
      const std::string text   = function + "(self:);";
      const char*       result = MFM_execute_dq_exit(setup, text.c_str());
      UPDATE_do_update_hidden();
      SM_free(const_cast<char*>(result));
    }
  }
  catch (...)
  {
    release();
    throw;
  }
  release();
}

// Sorts a feature by its class. Exact class ids decide, except that classes derived from
// NCFEAT_standard also count as KTF. Null and unlisted classes give MFM_SOURCE_OTHER.
MFM_source_type_e MFM_ask_ncfeat_type(const NCFEAT* feature)
{
  if (!feature)
    return MFM_SOURCE_OTHER;
  const int id = feature->ClassId();
  // Tested before the cast below, so an NCFEAT_user_defined is answered as UDF whatever it derives
  // from.
  if (id == NCFEAT_user_defined::ThisClassId)
    return MFM_SOURCE_UDF;
  if (dynamic_cast<const NCFEAT_standard*>(feature) || id == NCFEAT_advanced_hole::ThisClassId)
    return MFM_SOURCE_KTF;
  if (id == NCFEAT_edge::ThisClassId)
    return MFM_SOURCE_TAGGED_EDGE;
  if (id == NCFEAT_face::ThisClassId)
    return MFM_SOURCE_TAGGED_FACE;
  if (id == NCFEAT_point::ThisClassId)
    return MFM_SOURCE_TAGGED_POINT;
  if (id == NCFEAT_arc::ThisClassId)
    return MFM_SOURCE_TAGGED_ARC;
  if (id == NCFEAT_mfgftr::ThisClassId)
    return MFM_SOURCE_MFGFTR;
  return MFM_SOURCE_OTHER;
}

// Makes features of one type on the entities and hands them over in an array the caller frees. A
// null or empty type, or one the recognizer does not list, makes nothing. On failure the outputs
// are filled before the exception goes on, so the caller has to free the array in that case too.
void MFM_create_nc_features_from_ktfs(const char* type, const tag_t* entities, int nEntities,
                                      const tag_t* faces, int nFaces, tag_t** features, int* count)
{
  *features = nullptr;
  *count    = 0;
  if (!entities || nEntities <= 0)
    return;
  Cam::IFeatureRecognizer* recognizer = Cam::GetFeatureRecognizer();
  // Null faces or a negative count give an empty list: with nFaces at -1 the range runs from faces
  // to faces + 0.
  std::vector<tag_t>       faceList(faces, faces + std::max(nFaces, 0) * (faces != nullptr));
  std::vector<UString>     types;
  if (type && *type)
    types.emplace_back(type);
  std::vector<tag_t> created;
  std::exception_ptr kept;
  if (recognizer)
  {
    try
    {
      const bool useNameAsType = CP_ask_ftr_use_feature_name_as_type();
      const bool colour        = CP_ask_ftr_assign_color_attribute();
      const bool map           = CP_ask_ftr_map_features();
      if (!types.empty())
      {
        std::vector<UString> identifiable, parametric;
        bool                 limited = false;
        recognizer->GetIdentificationFeatureTypes(useNameAsType, identifiable, limited);
        // Identification has precedence: a type in both lists goes to IdentifyZqFeatures, and the
        // parametric types are asked for only when it is not identifiable.
        if (contains(identifiable, types.front()))
          recognizer->IdentifyZqFeatures(nEntities, entities, types, faceList, map, colour,
                                         useNameAsType, created);
        else
        {
          recognizer->GetParametricFeatureTypes(parametric);
          if (contains(parametric, types.front()))
            recognizer->RecognizeFeatures(nEntities, entities, types, faceList, map, colour, true,
                                          UString(), created);
        }
      }
      if (!created.empty())
      {
        // Names are set before the post-create step, so the customer's exit already finds the
        // default names.
        Cam::FeatureUtils::SetDefaultFeatureNames(created);
        ::MFM_apply_post_create(created);
        const int reason = CALLBACK_ask_reason_number(CALLBACK_reason_feature_recognition_update);
        if (!created.empty() && reason > 0)
        {
          struct
          {
            int          count;
            const tag_t* tags;
          } data{static_cast<int>(created.size()), created.data()};
          // The data points into the created vector, so the tags are valid for listeners only
          // during this call.
          CALLBACK_call_list(reason, &data);
        }
      }
    }
    catch (...)
    {
      // Held back so that the created features are copied out and the recognizer is reset before
      // the caller sees the error.
      kept = std::current_exception();
    }
  }
  copyOut(created, features, count);
  if (recognizer)
    recognizer->Reset();
  if (kept)
    std::rethrow_exception(kept);
}

// The UDF, edge and face variants share the KTF path; the type name alone decides which recognizer
// call is made.
void MFM_create_nc_features_from_udfs(const char* type, const tag_t* entities, int nEntities,
                                      const tag_t* faces, int nFaces, tag_t** features, int* count)
{
  MFM_create_nc_features_from_ktfs(type, entities, nEntities, faces, nFaces, features, count);
}

void MFM_create_nc_features_from_tagged_edges(const char* type, const tag_t* entities,
                                              int nEntities, const tag_t* faces, int nFaces,
                                              tag_t** features, int* count)
{
  MFM_create_nc_features_from_ktfs(type, entities, nEntities, faces, nFaces, features, count);
}

void MFM_create_nc_features_from_tagged_faces(const char* type, const tag_t* entities,
                                              int nEntities, const tag_t* faces, int nFaces,
                                              tag_t** features, int* count)
{
  MFM_create_nc_features_from_ktfs(type, entities, nEntities, faces, nFaces, features, count);
}

// Takes its entities from the work part instead of the caller, those of type 6 ahead of those of
// type 5. The outputs are cleared here because the shared path is not entered when none are found.
void MFM_create_nc_features_from_tagged_arcs(const char* type, tag_t** features, int* count)
{
  *features = nullptr;
  *count    = 0;
  std::vector<tag_t> arcs;
  appendEntitiesOfType(6, arcs);
  appendEntitiesOfType(5, arcs);
  if (!arcs.empty())
    MFM_create_nc_features_from_ktfs(type, arcs.data(), static_cast<int>(arcs.size()), nullptr, 0,
                                     features, count);
}

void MFM_create_nc_features_from_tagged_points(const char* type, tag_t** features, int* count)
{
  *features = nullptr;
  *count    = 0;
  std::vector<tag_t> points;
  appendEntitiesOfType(2, points);
  if (!points.empty())
    MFM_create_nc_features_from_ktfs(type, points.data(), static_cast<int>(points.size()), nullptr,
                                     0, features, count);
}

NCFEAT* MFM_create_a_machining_feature(const UString&            feature_type,
                                       const std::vector<tag_t>& face_list)
{
  // Both the type and the face list are expected to be filled.
  ERROR_ASSERT(!feature_type.empty());
  ERROR_ASSERT(!face_list.empty());
  NCFEAT_mfgftr* made = MFGFTR_create_a_milling_feature(feature_type, face_list);
  if (!made)
    return nullptr;
  // Only the default name depends on this interface; the feature is returned with or without it.
  if (auto* feature = Cam::Schema::GetInterface<Cam::IFeature>(made))
    Cam::FeatureUtils::SetDefaultFeatureName(feature);
  return made;
}

// Makes one new feature from the faces of several. The face lists are joined in order and
// duplicates stay: features of 3 and 2 faces give 5 tags, even if they share a face.
NCFEAT* MFM_create_ncfeat(const char* type, NCFEAT** features, int count)
{
  if (!type || !*type || !features || count <= 0)
    return nullptr;
  std::vector<tag_t> faces;
  for (int i = 0; i < count; ++i)
  {
    // A null entry counts as MFM_SOURCE_OTHER and is refused too. One wrong entry ends the call
    // before anything is made.
    if (MFM_ask_ncfeat_type(features[i]) != MFM_SOURCE_MFGFTR)
      return nullptr;
    int    n    = 0;
    tag_t* list = nullptr;
    features[i]->ask_list_of_faces(&n, &list);
    faces.insert(faces.end(), list, list + n);
    SM_free(list);
  }
  return MFM_create_a_machining_feature(UString(type), faces);
}

void MFM_recognize_holes(const std::vector<tag_t>& bodies, const std::vector<UString>& types,
                         const MFM_recognize_options_s* options, std::vector<tag_t>& features)
{
  // The found features are appended, so only the new tail gets default names. With 4 tags on entry
  // and 2 holes found, naming starts at index 4. Null options count as the flag being off.
  const std::size_t before = features.size();
  MFGFTR_recognize_holes(bodies, types, options && options->flag, features);
  if (features.size() > before)
    Cam::FeatureUtils::SetDefaultFeatureNames(
        std::vector<tag_t>(features.begin() + static_cast<std::ptrdiff_t>(before), features.end()));
}
