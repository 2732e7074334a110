// The template job of the host program: a feature geometry group made from a group template of a
// template set in the part's setup, as a user makes one in the geometry view. The part's NC
// features of the template's feature types are the feature manager's selection; the new group
// finds, classifies and splits them and makes one group per further class, each with the
// operations of the alternate group whose rule holds (every step in the listing window).
//
// Listing: the listing window's lines of the groups' initialisation, then per group made
//   Group NAME: N features, operations OP OP ...
// Answer: 0 (the part is to be saved); 2 for a set or group template the session does not have
// (nothing changed); 1 after an error was reported.
#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/fbm_geom.h"
#include "feature_groups/fbm_geom_job.h"
#include "feature_groups/fbm_geom_module.h"
#include "feature_groups/mfm.h"

#include "cam/CamNames.h"
#include "cam/CamSession.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/RuleLanguage.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <set>
#include <string>
#include <vector>

using namespace Vorn;

extern "C" int MF_run_template(unsigned part, const char* setType, const char* groupName);

namespace
{
constexpr int         kUnknown    = 2;
constexpr const char* kDefaultSet = "legacy_hole_making";

UString typeNameOf(const PARAM* group)
{
  tag_t data      = NULL_TAG;
  auto* groupData = group && group->ask_eid_value(FBM_geom::kGroupDataIndex, &data) && data
                        ? dynamic_cast<FBM_geom_data*>(OM_ask_object_of_tag(data))
                        : nullptr;
  return groupData ? groupData->GetUserObjectName() : UString();
}

// The part's NC features of the template's feature type or of one of its further types.
std::vector<tag_t> featuresFor(tag_t part, const FBM_geom* tmpl)
{
  std::vector<UString> types;
  FBM_geom_ask_multiple_types(const_cast<FBM_geom*>(tmpl), types);
  types.push_back(typeNameOf(tmpl));
  tag_t* all   = nullptr;
  int    count = 0;
  MFM_ask_nc_features_of_part(part, nullptr, &all, &count);
  std::vector<tag_t> out;
  for (int i = 0; i < count; ++i)
    if (const auto* feature = dynamic_cast<const NCFEAT*>(OM_ask_object_of_tag(all[i])))
      for (const UString& type : types)
        if (!type.empty() && feature->GetType().equal_i(type))
        {
          out.push_back(all[i]);
          break;
        }
  SM_free(all);
  return out;
}

void listGroup(const FBM_geom* group)
{
  std::string line =
      "Group " + group->GetUserObjectName().str() + ": " +
      std::to_string(FBM_geom_ask_count_of_nc_features(const_cast<FBM_geom*>(group))) +
      " features, operations";
  bool any = false;
  for (OPR* o = group->ask_next_opr(nullptr); o; o = group->ask_next_opr(o))
  {
    line += " " + o->GetUserObjectName().str();
    any = true;
  }
  base_ListWin_OutputLine((line + (any ? "" : " none")).c_str());
}
} // namespace

int MF_run_template(unsigned part, const char* setType, const char* groupName)
{
  try
  {
    CAM_session* session = CAM_session_ask_current();
    if (!session)
      session = CAM_session_start();
    Part::Context::SetWorkPart(part);
    const UString type(setType && *setType ? setType : kDefaultSet);
    CAM_options*  options = session->AskOptions();
    if (options->AskTemplateSetName(type).empty())
      options->LoadTemplateSets(CAM_ask_library_directory() + "/templates");
    const UString setName = options->AskTemplateSetName(type);
    if (setName.empty())
    {
      base_ListWin_OutputPrintf("No template set %s for the part's units\n", type.utf8());
      return kUnknown;
    }
    const std::vector<UString> groups = options->AskTemplateSubtypes(type, FBM_geom::ThisClassId);
    const UString              wanted = groupName && *groupName ? UString(groupName)
                                        : groups.empty()        ? UString()
                                                                : groups.front();
    auto*                      tmpl =
        dynamic_cast<FBM_geom*>(options->FindTemplate(type, wanted, FBM_geom::ThisClassId));
    if (!tmpl)
    {
      base_ListWin_OutputPrintf("The template set %s has no feature group template %s\n",
                                setName.utf8(), wanted.utf8());
      return kUnknown;
    }

    NCGRP* workpiece = FBM_geom_ask_job_workpiece(*session, part);
    SETUP_set_current_setup(SETUP_ask_setup_in_part(part));
    bool problem = false;
    KBL_init_part(part, &problem);
    const std::vector<tag_t> selection = featuresFor(part, tmpl);
    MFM_clean_selected_fea_list();
    MFM_set_selected_fea_list(selection.data(), static_cast<int>(selection.size()));
    const std::vector<tag_t> before = PART_cycle_objects(part, FBM_geom::ThisClassId);

    // As the host makes a group from a template: a copy named for the template, the template's
    // members that go with it, then the group's own initialisation under the workpiece.
    char name[CAM_default_name_buffer] = "";
    CAM_ask_default_name(FBM_geom::ThisClassId, wanted.utf8(), name);
    FBM_geom* group = tmpl->create_dup(name);
    group->init_from_template(setName.utf8(), wanted.utf8(), tmpl);
    UString why;
    if (!workpiece->insert(nullptr, group, &why))
      ERROR_RAISE(CamHost::kErrorRefused, "the workpiece takes no feature group: %s", why.utf8());
    group->init_template_data(tmpl);
    MFM_clean_selected_fea_list();
    SETUP_set_current_setup(nullptr);

    const std::set<tag_t> old(before.begin(), before.end());
    for (const tag_t tag : PART_cycle_objects(part, FBM_geom::ThisClassId))
      if (const auto* made = dynamic_cast<const FBM_geom*>(OM_ask_object_of_tag(tag));
          made && !old.count(tag) && !dynamic_cast<const FeatureProcessGeometry*>(made))
        listGroup(made);
    return 0;
  }
  catch (const Error::Exception& e)
  {
    MFM_clean_selected_fea_list();
    SETUP_set_current_setup(nullptr);
    e.Report();
    return 1;
  }
}
