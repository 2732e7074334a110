/*
 * Runs the feature manager once on a part and writes the outcome to the listing window. The part
 * and its setup are made current first, then the named MCS, the picked features and the type to
 * create are looked up, and only after that is the filter set and are features made. The listing
 * helpers take no results from those steps but ask the manager again, so they have to run after
 * them to show the new state. An unknown name ends the run with 2; a failed creation still lets
 * the listing finish and then gives 1.
 */
#include "recognition/Cam_FeatureRecognizer.h"

#include "feature_groups/mfm_job.h"

#include "cam/CamSession.h"
#include "cam/Ncgrp.h"
#include "cam/Setup.h"
#include "feature_groups/mfm.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Memory.h"
#include "sys/Ring.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
// Returned when a name or type is not found, or when the setup cannot keep the filter.
constexpr int kUnknown = 2;

// Asks the manager anew at each call, so a call after the creation also sees the new features. The
// array is copied and freed here.
std::vector<tag_t> ncFeatures()
{
  tag_t* tags  = nullptr;
  int    count = 0;
  MFM_ask_nc_features(nullptr, &tags, &count);
  std::vector<tag_t> out(tags, tags + count);
  SM_free(tags);
  return out;
}

NCFEAT* ncfeatOf(tag_t tag)
{
  return dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
}

// Gives an empty string for a tag that is not an NC feature.
std::string nameOf(tag_t tag)
{
  const NCFEAT* feature = ncfeatOf(tag);
  return feature ? feature->GetFeatureName().str() : std::string();
}

tag_t mcsNamed(tag_t part, const std::string& name)
{
  // The comparison is exact, and the first of several systems with the same name is taken.
  for (const tag_t group : PART_cycle_objects(part, NCGEOM_orient::ThisClassId))
    if (OM::UserObjectName::Get(TAG_ask_pointer_of_tag(group)).str() == name)
      return group;
  return NULL_TAG;
}

std::string names(const std::vector<tag_t>& tags)
{
  std::string text;
  // Each name brings its own leading blank, which is why the callers' formats have none after the
  // colon: "Selection:%s" prints "Selection: A B".
  for (const tag_t tag : tags)
    text += " " + nameOf(tag);
  return text;
}

// Creation works only for a type in one of these two recognizer lists, so a name outside them is
// turned down before anything is changed.
bool isCreatableType(const char* type)
{
  Cam::IFeatureRecognizer* recognizer = Cam::GetFeatureRecognizer();
  if (!recognizer)
    return false;
  std::vector<UString> identifiable, parametric;
  bool                 limited = false;
  recognizer->GetIdentificationFeatureTypes(false, identifiable, limited);
  recognizer->GetParametricFeatureTypes(parametric);
  const UString wanted(type);
  return std::find(identifiable.begin(), identifiable.end(), wanted) != identifiable.end() ||
         std::find(parametric.begin(), parametric.end(), wanted) != parametric.end();
}

void listFilter()
{
  tag_t         mcs = NULL_TAG;
  Math::Vector3 axis;
  if (!MFM_ask_filter_mcs(&mcs) || mcs == NULL_TAG)
  {
    base_ListWin_OutputLine("MCS filter: none");
    return;
  }
  MFM_ask_filter_mcs_tool_axis(&axis);
  base_ListWin_OutputPrintf("MCS filter: %s (%g, %g, %g)\n",
                            OM::UserObjectName::Get(TAG_ask_pointer_of_tag(mcs)).utf8(), axis.X(),
                            axis.Y(), axis.Z());
}

void listFeatures()
{
  Math::Vector3 axis;
  const bool    filtered = MFM_ask_filter_mcs_tool_axis(&axis);
  for (const tag_t tag : ncFeatures())
  {
    NCFEAT* feature = ncfeatOf(tag);
    int     groups  = 0;
    MFM_ask_list_of_geometry_groups(feature, nullptr, &groups);
    // Without a filter axis there is nothing to test against, so a dash is printed instead of yes
    // or no.
    const char* access = !filtered ? "-" : MFM_is_accessible(feature, axis) ? "yes" : "no";
    base_ListWin_OutputPrintf("Feature %s type=%s source=%d groups=%d accessible=%s\n",
                              nameOf(tag).c_str(), feature->GetType().utf8(),
                              static_cast<int>(MFM_ask_ncfeat_type(feature)), groups, access);
  }
}

void listCollinear(double tolerance, bool acrossBodies)
{
  const std::vector<tag_t> features = ncFeatures();
  // The pool is handed to the search for its groups, so it is deleted only after the rings have
  // been walked.
  CMEM_pool_s*             pool     = CMEM_private_create_pool(4096, "collinear holes");
  const RING_header_s*     groups   = MFM_get_collinear_holes(
            features.data(), static_cast<int>(features.size()), tolerance, acrossBodies, pool);
  int number = 0;
  for (const RING_node_s* node = groups ? groups->first : nullptr; node; node = node->next)
  {
    std::vector<tag_t> members;
    // Each outer node is one group, and its subring holds the member features as NCFEAT pointers.
    for (const RING_node_s* m = node->subring ? node->subring->first : nullptr; m; m = m->next)
      members.push_back(static_cast<NCFEAT*>(m->data)->Tag());
    base_ListWin_OutputPrintf("Collinear %d:%s\n", ++number, names(members).c_str());
  }
  CMEM_private_delete_pool(pool);
}
} // namespace

int MF_run_feature_manager(unsigned part, const char* mcsName, const char* const* selected,
                           int selectedCount, double collinearTolerance, int acrossBodies,
                           const char* createType)
{
  std::vector<tag_t> created;
  try
  {
    if (!CAM_session_ask_current())
      CAM_session_start();
    // The post-create exit works on the current work part and setup, so both are set before any
    // feature is made.
    Part::Context::SetWorkPart(part);
    SETUP_set_current_setup(SETUP_ask_setup_in_part(part));
    // Everything named is looked up before anything changes.
    const tag_t mcs = mcsName ? mcsNamed(part, mcsName) : NULL_TAG;
    if (mcsName && mcs == NULL_TAG)
    {
      base_ListWin_OutputPrintf("The part has no machine coordinate system %s\n", mcsName);
      return kUnknown;
    }
    std::vector<tag_t> picked;
    for (int i = 0; i < selectedCount; ++i)
    {
      const std::vector<tag_t> all   = ncFeatures();
      // The first feature with the name is taken, and a name given twice is picked twice. Features
      // made later in this run cannot be picked.
      const auto               found = std::find_if(all.begin(), all.end(),
                                                    [&](tag_t tag) { return nameOf(tag) == selected[i]; });
      if (found == all.end())
      {
        base_ListWin_OutputPrintf("The part has no NC feature %s\n", selected[i]);
        return kUnknown;
      }
      picked.push_back(*found);
    }
    if (createType && !isCreatableType(createType))
    {
      base_ListWin_OutputPrintf("No feature of type %s can be made on the part\n", createType);
      return kUnknown;
    }
    // The first change to the setup's data. Without an MCS name the filter the setup already has
    // stays in force.
    if (mcsName && !MFM_set_filter_mcs(mcs))
    {
      base_ListWin_OutputLine("The part has no setup to keep the MCS filter");
      return kUnknown;
    }
    int status = 0;
    if (createType)
    {
      std::vector<tag_t> bodies;
      // The recognizer is there: isCreatableType answers false without one, and the run would have
      // ended.
      Cam::GetFeatureRecognizer()->CollectBodies(bodies);
      tag_t* made  = nullptr;
      int    count = 0;
      try
      {
        MFM_create_nc_features_from_ktfs(createType, bodies.data(), static_cast<int>(bodies.size()),
                                         nullptr, 0, &made, &count);
      }
      catch (const Error::Exception& e)
      {
        // Caught here and not by the outer handler, so the listing still follows. The array was
        // filled before the exception was passed on, so the features made until then are listed
        // too.
        e.Report();
        status = 1;
      }
      created.assign(made, made + count);
      SM_free(made);
    }
    listFilter();
    listFeatures();
    if (!picked.empty())
    {
      MFM_set_selected_fea_list(picked.data(), static_cast<int>(picked.size()));
      tag_t* tags  = nullptr;
      int    count = 0;
      // Read back from the manager, so the line shows the selection it holds and not the names
      // that were passed in.
      MFM_ask_selected_fea_list(&tags, &count);
      base_ListWin_OutputPrintf("Selection:%s\n",
                                names(std::vector<tag_t>(tags, tags + count)).c_str());
      SM_free(tags);
    }
    if (collinearTolerance >= 0.0)
      listCollinear(collinearTolerance, acrossBodies != 0);
    if (createType)
      base_ListWin_OutputPrintf("Created %d:%s\n", static_cast<int>(created.size()),
                                names(created).c_str());
    // The path stays set once a listing has been opened, so it can come from an earlier run with
    // the library still loaded.
    if (!Mfm::UpdateInformationFile().empty())
      base_ListWin_OutputPrintf("Update information: %s\n", Mfm::UpdateInformationFile().c_str());
    return status;
  }
  catch (const Error::Exception& e)
  {
    e.Report();
    return 1;
  }
}
