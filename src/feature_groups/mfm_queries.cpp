// The feature manager's selection and its questions about NC features, groups and the setup's
// MCS filter.
#include "feature_groups/mfm.h"

#include "cam/CamSession.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "feature_groups/FBM_geom.h"
#include "feature_groups/MFM_config.h"
#include "kernel/vk.h"
#include "modl/BooleanParms.h"
#include "modl/CopyBody.h"
#include "modl/FeatureRecord.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "part/Display.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/Environment.h"
#include "sys/Memory.h"

#include <algorithm>
#include <cstring>

using namespace Vorn;

namespace
{
// The greatest length the difference of two directions may have in MFM_is_accessible for them to
// count as equal. Whole vectors are compared, so their lengths must agree as well as their
// headings.
constexpr double kDirectionTolerance = 1e-10;

// The module's own selection, for sessions without a selection holder; it lives as long as the
// library.
std::vector<tag_t>& ownSelection()
{
  static std::vector<tag_t> tags;
  return tags;
}

NCFEAT* ncfeatOf(tag_t tag)
{
  // A tag that resolves to an object of another class gives null, and callers use that as their
  // class filter.
  return dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
}

std::vector<tag_t> facesOf(NCFEAT* feature)
{
  // The array handed out by the feature is released here, so callers own a plain vector and have
  // nothing to free.
  int    count = 0;
  tag_t* faces = nullptr;
  feature->ask_list_of_faces(&count, &faces);
  std::vector<tag_t> out(faces, faces + count);
  SM_free(faces);
  return out;
}

std::string upper(std::string text)
{
  // The cast to unsigned char matters: toupper has undefined behaviour for negative values, which
  // a plain char can hold for bytes above 127.
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::vector<tag_t> selection()
{
  std::vector<tag_t> tags;
  const CAM_session* session = CAM_session_ask_current();
  if (!session)
    return tags;
  if (const CAM_feature_selection* holder = session->AskFeatureSelection())
    holder->Fill(tags);
  else
    tags = ownSelection();
  return tags;
}
} // namespace

// Adds to the selection instead of replacing it, so a caller that wants exactly these tags calls
// MFM_clean_selected_fea_list first. NULL_TAG entries are skipped, but the module's own list keeps
// repeats: {7, NULL_TAG, 7} appends 7 twice.
void MFM_set_selected_fea_list(const tag_t* tags, int count)
{
  CAM_session* session = CAM_session_ask_current();
  if (!session || !tags)
    return;
  CAM_feature_selection* holder = session->AskFeatureSelection();
  for (int i = 0; i < count; ++i)
    if (tags[i] != NULL_TAG)
    {
      if (holder)
        holder->Add(tags[i]);
      else
        ownSelection().push_back(tags[i]);
    }
}

// The array has room for the whole selection, while the count covers just the tags that resolve to
// an NCFEAT: three picked tags with one of another class give room for three and a count of 2. If
// none resolves, the array is still allocated with a count of 0, so callers must free by the
// pointer, not by the count.
void MFM_ask_selected_fea_list(tag_t** tags, int* count)
{
  *tags                           = nullptr;
  *count                          = 0;
  const std::vector<tag_t> picked = selection();
  if (picked.empty())
    return;
  *tags = static_cast<tag_t*>(SM_alloc_persistent(picked.size() * sizeof(tag_t)));
  for (const tag_t tag : picked)
    if (ncfeatOf(tag))
      (*tags)[(*count)++] = tag;
}

void MFM_clean_selected_fea_list()
{
  CAM_session* session = CAM_session_ask_current();
  if (!session)
    return;
  if (CAM_feature_selection* holder = session->AskFeatureSelection())
    holder->Clear();
  else
    ownSelection().clear();
}

// Looks at the stored entries without resolving them. A true result therefore does not promise
// that MFM_ask_selected_fea_list returns a tag, since entries that are no NCFEAT count here too.
bool MFM_has_selected_fea_list()
{
  const CAM_session* session = CAM_session_ask_current();
  if (session && session->AskFeatureSelection())
    return session->AskFeatureSelection()->Count() > 0;
  return !ownSelection().empty();
}

// Gathers the distinct results of GetName in the order they are first met. Names A, B, A give two
// strings and a count of 2 in an array with room for three pointers. The array and its strings are
// separate allocations, so the caller has to free both.
void MFM_ask_types_of_selected_fea_list(char*** names, int* count)
{
  *names      = nullptr;
  *count      = 0;
  tag_t* tags = nullptr;
  int    n    = 0;
  MFM_ask_selected_fea_list(&tags, &n);
  if (n > 0)
  {
    *names = static_cast<char**>(SM_alloc(static_cast<std::size_t>(n) * sizeof(char*)));
    std::vector<UString> seen;
    for (int i = 0; i < n; ++i)
    {
      // No null test is needed, because MFM_ask_selected_fea_list passes on just the tags that
      // ncfeatOf resolves.
      const UString name = ncfeatOf(tags[i])->GetName();
      if (std::find(seen.begin(), seen.end(), name) != seen.end())
        continue;
      seen.push_back(name);
      (*names)[(*count)++] = SM_string_copy(name.utf8());
    }
  }
  // Stands outside the branch because the array can exist even when n is 0.
  SM_free(tags);
}

void MFM_ask_nc_features_of_part(tag_t part, const char* type, tag_t** tags, int* count)
{
  *tags  = nullptr;
  *count = 0;
  if (!CAM_session_ask_current())
  {
    ERROR_assertion_failed(__FILE__, __LINE__, "%s", "CAM_session_ask_current() != NULL");
    return;
  }
  // A null type becomes the empty string, which switches the type test off and keeps each NC
  // feature of the part. Upper-casing both sides makes the comparison ignore case.
  const std::string  wanted = upper(type ? type : "");
  std::vector<tag_t> kept;
  for (const tag_t tag : PART_cycle_objects(part, NCFEAT::ThisClassId))
  {
    NCFEAT* feature = ncfeatOf(tag);
    if (!feature)
      continue;
    // A type leaves its unsuppressed features out (the navigator lists the others).
    if (!wanted.empty() && !feature->IsSuppressed() && upper(feature->GetType().str()) == wanted)
      continue;
    kept.push_back(tag);
  }
  if (kept.empty())
    return;
  *tags = static_cast<tag_t*>(SM_alloc_persistent(kept.size() * sizeof(tag_t)));
  std::copy(kept.begin(), kept.end(), *tags);
  *count = static_cast<int>(kept.size());
}

void MFM_ask_nc_features(const char* type, tag_t** tags, int* count)
{
  MFM_ask_nc_features_of_part(CONTEXT_ask_work_part(), type, tags, count);
}

void MFM_ask_colors(NCFEAT* feature, int** colours, int* count)
{
  *colours = nullptr;
  *count   = 0;
  if (!feature)
    return;
  const std::vector<tag_t> faces = facesOf(feature);
  if (faces.empty())
    return;
  *colours = static_cast<int*>(SM_alloc_persistent(faces.size() * sizeof(int)));
  for (const tag_t face : faces)
  {
    // A lone face gives its colour whatever its type; among several, just those passing the type
    // and subtype test do. Three faces of which two pass give a count of 2 in an array with room
    // for three. Equal colours are not merged.
    int        type = 0, subtype = 0;
    const bool solidFace =
        ES_solid_ask_type_and_subtype(face, &type, &subtype) && type == 70 && subtype == 2;
    if (faces.size() == 1 || solidFace)
      (*colours)[(*count)++] = ES_ask_color(face);
  }
}

// Passing null for groups asks for the number alone; the count is set either way.
void MFM_ask_list_of_geometry_groups(NCFEAT* feature, tag_t** groups, int* count)
{
  *count = 0;
  if (groups)
    *groups = nullptr;
  if (!feature)
    return;
  std::vector<tag_t> found;
  feature->GetGeometryGroups(found);
  *count = static_cast<int>(found.size());
  if (groups && !found.empty())
  {
    *groups = static_cast<tag_t*>(SM_alloc_persistent(found.size() * sizeof(tag_t)));
    std::copy(found.begin(), found.end(), *groups);
  }
}

bool MFM_is_accessible(NCFEAT* feature, const Math::Vector3& direction)
{
  if (!feature)
    return false;
  std::vector<Math::Vector3> directions;
  std::vector<Math::Point3>  points;
  feature->ask_vectors(directions, points);
  // A feature without directions is accessible from anywhere. Otherwise one match is enough, and
  // opposite directions do not match: (0,0,1) against (0,0,-1) differs by a length of 2.
  return directions.empty() || std::any_of(directions.begin(), directions.end(),
                                           [&](const Math::Vector3& d) {
                                             return (d - direction).Length() <= kDirectionTolerance;
                                           });
}

// Compares the feature's faces with those of the other NC features in the work part, one by one.
// Faces {11, 12} lie within {11, 12, 13}, but {11, 14} do not. Two features with the same faces
// are subsets of each other, and a feature without faces is a subset as soon as another feature
// exists.
bool MFM_is_subset_of_ncfeat(NCFEAT* feature)
{
  if (!feature)
    return false;
  tag_t* tags  = nullptr;
  int    count = 0;
  MFM_ask_nc_features(nullptr, &tags, &count);
  const std::vector<tag_t> all(tags, tags + count);
  SM_free(tags);
  const std::vector<tag_t> mine = facesOf(feature);
  for (const tag_t tag : all)
  {
    NCFEAT* other = ncfeatOf(tag);
    if (!other || other == feature)
      continue;
    const std::vector<tag_t> theirs = facesOf(other);
    if (mine.size() <= theirs.size() &&
        std::all_of(mine.begin(), mine.end(),
                    [&](tag_t f)
                    { return std::find(theirs.begin(), theirs.end(), f) != theirs.end(); }))
      return true;
  }
  return false;
}

// Reads the group's active members one level deep: a member that is no OPR, such as a nested
// group, is passed over and not opened. A null operations pointer asks for the count alone.
void MFM_ask_operations(PARAM* group, OPR*** operations, int* count)
{
  *count = 0;
  if (operations)
    *operations = nullptr;
  auto* ncgrp = dynamic_cast<NCGRP*>(group);
  if (!ncgrp)
    return;
  std::vector<OPR*> found;
  for (PARAM* member : ncgrp->ask_active_member_list())
    if (auto* operation = dynamic_cast<OPR*>(member))
      found.push_back(operation);
  *count = static_cast<int>(found.size());
  if (operations && !found.empty())
  {
    *operations = static_cast<OPR**>(SM_alloc_persistent(found.size() * sizeof(OPR*)));
    std::copy(found.begin(), found.end(), *operations);
  }
}

// The mapIndex picks the events to look for: 5 the start events, 6 the end events, and any other
// value finds nothing.
void MFM_ask_operations_with_udes(NCFEAT* feature, FBM_geom* group, int mapIndex,
                                  tag_t** operations, int* count)
{
  *operations = nullptr;
  *count      = 0;
  if (!feature || !group)
    return;
  std::vector<tag_t> all;
  group->GetOperations(all);
  if (all.empty())
    return;
  *operations = static_cast<tag_t*>(SM_alloc_persistent(all.size() * sizeof(tag_t)));
  for (const tag_t tag : all)
  {
    auto*      operation = dynamic_cast<PARAM*>(OM_ask_object_of_tag(tag));
    const bool events    = operation && ((mapIndex == 5 && feature->GetStartEvents(operation)) ||
                                      (mapIndex == 6 && feature->GetEndEvents(operation)));
    if (events)
      (*operations)[(*count)++] = tag;
  }
  // The array was sized for all the group's operations, so it is cut to the ones kept, or freed
  // when there are none. Callers thus get a null pointer exactly when the count is 0.
  if (*count == 0)
  {
    SM_free(*operations);
    *operations = nullptr;
  }
  else
    *operations = static_cast<tag_t*>(
        SM_realloc_persistent(*operations, static_cast<std::size_t>(*count) * sizeof(tag_t)));
}

bool MFM_has_members_with_udes(NCFEAT* feature, FBM_geom* group, int mapIndex)
{
  tag_t* operations = nullptr;
  int    count      = 0;
  MFM_ask_operations_with_udes(feature, group, mapIndex, &operations, &count);
  SM_free(operations);
  return count > 0;
}

// Gives the current setup's configuration and creates it on first demand, storing its tag in the
// setup so that later calls find the same object. Even the plain questions below can therefore add
// an object to the setup.
MFM_config* MFM_ask_mfn_configuration()
{
  SETUP* setup = SETUP_ask_current_setup();
  if (!setup)
    return nullptr;
  if (auto* config = dynamic_cast<MFM_config*>(
          TAG_ask_pointer_of_tag(SETUP_ask_feature_manager_config(setup))))
    return config;
  MFM_config* config = MFM_configFactory::object(setup->Tag());
  SETUP_set_feature_manager_config(setup, config->Tag());
  return config;
}

// True means that a configuration was found, not that an MCS has been chosen in it.
bool MFM_ask_filter_mcs(tag_t* mcs)
{
  if (!mcs)
    return false;
  *mcs                     = NULL_TAG;
  const MFM_config* config = MFM_ask_mfn_configuration();
  if (!config)
    return false;
  *mcs = config->ask_mcs_tag();
  return true;
}

bool MFM_ask_filter_mcs_tool_axis(Math::Vector3* axis)
{
  const MFM_config* config = MFM_ask_mfn_configuration();
  return config && config->ask_mcs_tool_axis(axis);
}

bool MFM_set_filter_mcs(tag_t mcs)
{
  MFM_config* config = MFM_ask_mfn_configuration();
  if (!config)
    return false;
  config->set_mcs_tag(mcs);
  return true;
}

bool MFM_is_ncoptim_allow_multiple_mcs()
{
  // Read once: the switch is how the site starts the session.
  static const bool allowed = []
  {
    // Just the exact text "1" turns the switch on; an unset variable or a value such as "yes"
    // leaves it off.
    const char* value = ENV_translate_variable("TELV_CAM_FBM_MULTIPLE_MCS");
    return value && std::strcmp(value, "1") == 0;
  }();
  return allowed;
}

// Sorts a local copy of the body's records with FREC_sort_frecs and returns the first whose
// parameters are copy-body ones, classes derived from them included. UdfWalk::MirroredFrom uses
// this to climb from one mirrored body to the next.
tag_t NCFEAT_ask_first_copy_body_frec(tag_t bodyReference)
{
  std::vector<tag_t> records = BREF_ask_frecs_of_bref(bodyReference);
  std::sort(records.begin(), records.end(),
            [](tag_t a, tag_t b) { return FREC_sort_frecs(a, b) < 0; });
  for (const tag_t frec : records)
    if (const FEATURE_RECORD* record = FREC_ask_frec(frec);
        record && dynamic_cast<const COPY_BODY_feature_parms*>(record->Parms()))
      return frec;
  return NULL_TAG;
}
