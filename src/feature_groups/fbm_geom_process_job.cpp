// The feature process of a feature process group as a user starts it: the part's machining
// features named (all when none is) become the feature manager's selection, a new feature process
// group under the setup's workpiece makes their process, and the run's listing file is named.
//
// Listing: the run's lines as the listing window shows them, then "Listing file: PATH".
// Answer: 0 when the run made operations, 2 when it made none, -1 after an error was reported.
#include "feature_groups/FBM_geom.h"
#include "feature_groups/fbm_geom_process.h"
#include "feature_groups/mfm.h"

#include "cam/CamNames.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "process/Cam_FeatureProcessJob.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"

#include <string>
#include <vector>

using namespace Vorn;

extern "C" int MF_process_feature_group(unsigned part, const char* knowledgeFile,
                                        const char* const* names, int nameCount,
                                        const char* const* rules, int ruleCount);

namespace
{
constexpr int kErrorProcessGeneration = 3935010;

// The rule libraries the job's feature process runs ("feature_process" unless the user names
// others), given to the process generation the group makes.
std::vector<UString> g_ruleLibraries;

Cam::IFeatureProcessGeneration* makeWithRules(const PARAM*                                group,
                                              Cam::FeatureProcessGeneration::LineCallback out,
                                              Cam::FeatureProcessGeneration::LineCallback add)
{
  Cam::IFeatureProcessGeneration* generation = Cam::CreateFeatureProcessGeneration(group, out, add);
  if (auto* factory = dynamic_cast<Cam::IFeatureProcessFactory*>(generation))
    factory->SetRuleLibraries(g_ruleLibraries);
  return generation;
}

// The job's maker while the job runs; process generation's own again on every way out.
class RuleLibrariesScope
{
public:
  explicit RuleLibrariesScope(std::vector<UString> libraries)
  {
    g_ruleLibraries = std::move(libraries);
    FBM_geom_set_generation_maker(&makeWithRules);
  }
  ~RuleLibrariesScope()
  {
    FBM_geom_set_generation_maker(nullptr);
    g_ruleLibraries.clear();
  }
  RuleLibrariesScope(const RuleLibrariesScope&)            = delete;
  RuleLibrariesScope& operator=(const RuleLibrariesScope&) = delete;
};

NCGRP* workpieceOf(tag_t part)
{
  for (const tag_t tag : PART_cycle_objects(part, MILL_geom::ThisClassId))
    if (auto* piece = dynamic_cast<NCGRP*>(OM_ask_object_of_tag(tag)))
      return piece;
  ERROR_RAISE(kErrorProcessGeneration, "the part's setup has no workpiece");
}
} // namespace

int MF_process_feature_group(unsigned part, const char* knowledgeFile, const char* const* names,
                             int nameCount, const char* const* rules, int ruleCount)
{
  try
  {
    Cam::PrepareFeatureProcessJob(part, knowledgeFile);
    std::vector<std::string> wanted;
    for (int i = 0; names && i < nameCount; ++i)
      wanted.emplace_back(names[i] ? names[i] : "");
    const std::vector<tag_t> features = Cam::FeatureProcessJobFeatures(part, wanted, {});
    MFM_clean_selected_fea_list();
    MFM_set_selected_fea_list(features.data(), static_cast<int>(features.size()));
    std::vector<UString> libraries;
    for (int i = 0; rules && i < ruleCount; ++i)
      if (rules[i] && *rules[i])
        libraries.emplace_back(rules[i]);
    if (libraries.empty())
      libraries.emplace_back("feature_process");
    const RuleLibrariesScope withRules(std::move(libraries));

    const std::size_t before = PART_cycle_objects(part, OPR::ThisClassId).size();
    auto*             group  = FeatureProcessGeometry::Create(part);
    char              name[CAM_default_name_buffer] = "";
    CAM_ask_default_name(FeatureProcessGeometry::ThisClassId, "FEATURE_PROCESS", name);
    group->SetName(UString(name));
    UString why;
    if (!workpieceOf(part)->insert(nullptr, group, &why))
      ERROR_RAISE(kErrorProcessGeneration, "the workpiece takes no feature process group: %s",
                  why.utf8());
    // The group made for the user's selection is its own template: it gates the run only.
    group->init_template_data(group);
    SETUP_set_current_setup(nullptr);
    MFM_clean_selected_fea_list();
    base_ListWin_OutputPrintf("Listing file: %s\n", FBM_geom_ask_process_listing_file().c_str());
    return PART_cycle_objects(part, OPR::ThisClassId).size() > before ? 0 : 2;
  }
  catch (const Error::Exception& e)
  {
    SETUP_set_current_setup(nullptr);
    e.Report();
    return -1;
  }
}
