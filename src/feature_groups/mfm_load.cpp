// What the feature manager gives the subsystems below it when the library is loaded: the rule
// exits and the MCS tool axis to the recogniser, the update listing, the post-create exit and the
// machined status to the NC feature records; and to the customer's rule functions the features
// of a feature geometry group.
#include "recognition/Cam_FeatureManagerHooks.h"

#include "cam/RuleLanguage.h"
#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/FBM_geom_tool_axis.h"
#include "feature_groups/MFM_config.h"
#include "feature_groups/fbm_geom.h"
#include "feature_groups/fbm_geom_template.h"
#include "feature_groups/hmop.h"
#include "feature_groups/hmop_internal.h"
#include "feature_groups/mfm.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_feature_group_services.h"
#include "ncfeat/ncfeat_post_create.h"
#include "ncfeat/ncfeat_update_information.h"
#include "om/ObjectStore.h"
#include "process/Cam_FeatureGroupServices.h"
#include "sys/Memory.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
int machinedStatus(Vorn::NCFEAT* record, tag_t group, int& status)
{
  status = -1;
  if (!record)
    return 1;
  auto* geometry = dynamic_cast<Vorn::FBM_geom*>(TAG_ask_pointer_of_tag(group));
  if (!geometry)
    return 2;
  status = record->GetOperationSetStatus(geometry);
  return 0;
}

void postCreate(std::vector<tag_t>& records)
{
  ::MFM_apply_post_create(records);
}

// fbm_group_features TAG: the features of a feature geometry group, in the group's order.
int groupFeatures(void*, const std::vector<std::string>& args, std::string* result)
{
  char*       end = nullptr;
  const tag_t group =
      args.size() == 1 ? static_cast<tag_t>(std::strtoul(args[0].c_str(), &end, 10)) : NULL_TAG;
  const auto* geometry =
      end && *end == '\0' ? dynamic_cast<Vorn::Cam::FeatureGeometry*>(TAG_ask_pointer_of_tag(group))
                          : nullptr;
  if (!geometry)
    return *result = "fbm_group_features takes the tag of a feature geometry group", 1;
  std::vector<tag_t> features;
  geometry->GetFeatures(features);
  for (const tag_t feature : features)
    *result += (result->empty() ? "" : " ") + std::to_string(feature);
  return 0;
}
} // namespace

void Vorn::Mfm::RegisterServices()
{
  RegisterFeatureManagerConfigSchema();
  Cam::FeatureManagerHooks::Services hooks = Cam::FeatureManagerHooks::Get();
  hooks.isDqFunction  = [](const std::string& name) { return MFM_is_dq_function(name.c_str()); };
  hooks.executeDqExit = [](tag_t object, const std::string& call)
  {
    const char* result = MFM_execute_dq_exit(
        dynamic_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(object)), call.c_str());
    SM_free(const_cast<char*>(result));
  };
  hooks.askMcsToolAxis = [](tag_t mcs, Math::Vector3& axis)
  { return MFM_ask_tool_axis_of_mcs(mcs, &axis) && axis.Length() > 1e-10; };
  Cam::FeatureManagerHooks::Register(std::move(hooks));

  FeatureGroupServices::Entries entries = FeatureGroupServices::Get();
  entries.askMachinedStatus             = &machinedStatus;
  entries.isLegacyGeometryGroup         = [](const OM::Object* object)
  { return dynamic_cast<const FBM_geom*>(object) != nullptr; };
  entries.isGroupData = [](const OM::Object* object)
  { return dynamic_cast<const FBM_geom_data*>(object) != nullptr; };
  entries.isMember = [](const OM::Object* group, const Cam::IFeature* feature)
  {
    auto* geometry = dynamic_cast<FBM_geom*>(const_cast<OM::Object*>(group));
    return geometry && geometry->IsMember(const_cast<Cam::IFeature*>(feature));
  };
  FeatureGroupServices::Register(entries);

  // What the rule-based feature process asks of the feature groups.
  Cam::FeatureGroupServices::Services process = Cam::FeatureGroupServices::Get();
  process.isFeatureGroup = [](const PARAM* object)
  { return dynamic_cast<const FBM_geom*>(object) != nullptr; };
  process.isManualHole = [](const Cam::FeatureGeometry* group)
  {
    const auto* geometry = dynamic_cast<const FBM_geom*>(group);
    return geometry && geometry->is_manual_hole();
  };
  process.isMember = [](const Cam::FeatureGeometry* group, const Cam::IFeature* feature)
  {
    const auto* geometry = dynamic_cast<const FBM_geom*>(group);
    return geometry && geometry->IsMember(const_cast<Cam::IFeature*>(feature));
  };
  process.canAcceptRecord = [](const Cam::FeatureGeometry* group, tag_t record)
  {
    auto* geometry = dynamic_cast<FBM_geom*>(const_cast<Cam::FeatureGeometry*>(group));
    auto* ncfeat   = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(record));
    return geometry && ncfeat && geometry->can_accept_ncfeat(ncfeat);
  };
  process.userExitPostProcess = [](Cam::FeatureGeometry* group)
  {
    if (auto* geometry = dynamic_cast<FBM_geom*>(group))
      geometry->UserExitPostProcess();
  };
  // A group without a tool-axis type of its own machines along every axis of its MCS.
  process.askToolAxis = [](const PARAM* group, double axis[3])
  { return group->ask_param_status(280) == 1 ? FBM_geom_ask_tool_axis(group, axis) : 29; };
  // A feature process group goes under the geometry group it is to machine in.
  process.setGeometryParent = [](Cam::FeatureGeometry* group, PARAM* parent)
  {
    auto* processGroup = dynamic_cast<FeatureProcessGeometry*>(group);
    return processGroup && processGroup->SetGeometryParent(parent);
  };
  process.setKnowledgeLibrary = [](Cam::FeatureGeometry* group, const std::string& path)
  {
    if (auto* processGroup = dynamic_cast<FeatureProcessGeometry*>(group))
      processGroup->SetKnowledgeLibrary(path.c_str());
  };
  process.duplicateGroup = [](const PARAM* templateGroup, const char* name) -> Cam::FeatureGeometry*
  {
    const auto* tmpl = dynamic_cast<const FeatureProcessGeometry*>(templateGroup);
    return tmpl ? tmpl->create_dup(name) : nullptr;
  };
  Cam::FeatureGroupServices::Register(process);
  NcfeatUpdateInformation::Register(&Mfm::WriteUpdateInformation);


  FBM_geom_manager_services manager;
  manager.isDqFunction  = [](const char* name) { return MFM_is_dq_function(name); };
  manager.executeDqExit = [](OM::MethodicObject* object, const char* call)
  { SM_free(const_cast<char*>(MFM_execute_dq_exit(object, call))); };
  manager.writeGroupListing = &FBM_geom_write_group_listing;
  FBM_geom_register_manager_services(manager);
  MFM_set_post_create_hook(&postCreate);
  KBL_add_rule_command("fbm_group_features", &groupFeatures, nullptr);

  // Older hole making: its error table and the path services its operation generates from.
  LIBINIT_HMOP_init_module();
  HmopDetail::RegisterPathServices();
}

// Feature group templates: the reader of their data in the host's template sets, and the
// rule-language command that reads a feature's attribute for the alternate groups' rules.
namespace
{
// The host keeps the reader's address: it goes when the library is unloaded.
struct TemplateDataRegistration
{
  TemplateDataRegistration() { FBM_geom_register_template_data(true); }
  TemplateDataRegistration(const TemplateDataRegistration&)            = delete;
  TemplateDataRegistration& operator=(const TemplateDataRegistration&) = delete;
  ~TemplateDataRegistration() { FBM_geom_register_template_data(false); }
};
const TemplateDataRegistration templateData;

// fbm_feature_attribute TAG NAME: the NC feature's attribute of the name as text (an error for
// none), as the listings print values.
int featureAttribute(void*, const std::vector<std::string>& args, std::string* result)
{
  char*       end = nullptr;
  const tag_t tag =
      args.size() == 2 ? static_cast<tag_t>(std::strtoul(args[0].c_str(), &end, 10)) : NULL_TAG;
  auto* record =
      end && *end == '\0' ? dynamic_cast<Vorn::NCFEAT*>(TAG_ask_pointer_of_tag(tag)) : nullptr;
  const Vorn::Cam::IAttribute* attribute =
      record ? record->GetAttributeByName(Vorn::UString(args[1].c_str())) : nullptr;
  if (!attribute)
    return *result = "fbm_feature_attribute takes the tag of an NC feature and one of its "
                     "attribute names",
           1;
  int           i = 0;
  double        d = 0.0;
  bool          b = false;
  Vorn::UString s;
  char          text[64];
  if (Vorn::Cam::GetIntegerAttributeValue(attribute, i))
    std::snprintf(text, sizeof text, "%d", i), *result = text;
  else if (Vorn::Cam::GetAttributeValue(attribute, d))
    std::snprintf(text, sizeof text, "%.17g", d), *result = text;
  else if (Vorn::Cam::GetBoolAttributeValue(attribute, b))
    *result = b ? "true" : "false";
  else if (Vorn::Cam::GetUStringAttributeValue(attribute, s))
    *result = s.utf8();
  else
    return *result = "the attribute " + args[1] + " has no value", 1;
  return 0;
}
const bool kRuleCommand =
    (KBL_add_rule_command("fbm_feature_attribute", &featureAttribute, nullptr), true);
} // namespace

namespace
{
[[maybe_unused]] const bool kRegistered = (Vorn::Mfm::RegisterServices(), true);
}
