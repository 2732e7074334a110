// What a feature geometry group template of a template set holds besides parameters: the feature
// type it groups, a representative feature whose attributes give the classification criteria
// their kind, the criteria, the feature types of a template spanning several, and the alternate
// groups of operations with their rules. Read when the host loads the set into its template part:
//
//   <Data type="STEP1HOLE" types="STEP1HOLE SIMPLE_HOLE">
//     <Feature type="STEP1HOLE">
//       <Attribute name="DIAMETER_1" kind="double" value="10"/>   kind: double integer text logical
//     </Feature>
//     <Criterion name="DIAMETER_1"/>                              an attribute of the feature
//     <AlternateGroup name="SMALL_HOLES" rule="GROUP_ONLYholes_up_to(&quot;DIAMETER_1&quot;,
//     &quot;7&quot;);"/>
//   </Data>
//
// Alternate groups are numbered in file order from 0; the operations' places in them are the
// <Member alternateGroups> of the set.
#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"

#include "cam/CamErrors.h"
#include "cam/Templates.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
constexpr int kTemplateTypesIndex = FBM_geom::kTemplateTypesIndex;

std::string attributeOf(const CAM_template_data& node, const char* name)
{
  const char* value = node.Attribute(name);
  if (!value || !*value)
    ERROR_RAISE(CamHost::kErrorTemplateFile, "<%s> needs %s", node.element.c_str(), name);
  return value;
}

double numberOf(const std::string& text)
{
  char* end          = nullptr;
  errno              = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value))
    ERROR_RAISE(CamHost::kErrorTemplateFile, "\"%s\" is not a number", text.c_str());
  return value;
}

void addAttribute(NCFEAT_mfgftr* feature, const CAM_template_data& node)
{
  const UString     name(attributeOf(node, "name").c_str());
  const std::string kind  = attributeOf(node, "kind");
  const char*       given = node.Attribute("value");
  const std::string value = given ? given : "";
  bool              added = false;
  if (kind == "double")
    added = feature->AddAttributeDoubleValue(name, false, numberOf(value));
  else if (kind == "integer")
  {
    const double number = numberOf(value);
    if (number != std::floor(number) || std::fabs(number) > 2e9)
      ERROR_RAISE(CamHost::kErrorTemplateFile, "\"%s\" is not an integer", value.c_str());
    added = feature->AddAttributeIntegerValue(name, false, static_cast<int>(number));
  }
  else if (kind == "text")
    added = feature->AddAttributeStringValue(name, false, UString(value.c_str()));
  else if (kind == "logical")
  {
    if (value != "true" && value != "false")
      ERROR_RAISE(CamHost::kErrorTemplateFile, "a logical attribute is true or false");
    added = feature->AddAttributeBoolValue(name, false, value == "true");
  }
  else
    ERROR_RAISE(CamHost::kErrorTemplateFile,
                "attribute kind \"%s\" is not double, integer, text or logical", kind.c_str());
  if (!added)
    ERROR_RAISE(CamHost::kErrorTemplateFile, "the feature takes no attribute %s", name.utf8());
}

void readGroupData(PARAM* object, const CAM_template_data& data)
{
  auto* group = dynamic_cast<FBM_geom*>(object);
  if (!group)
    ERROR_RAISE(CamHost::kErrorTemplateFile, "<Data> belongs to feature geometry groups");
  FBM_geom_data*    groupData = FBM_geom_ask_fbm_geom_data(group);
  const std::string type      = attributeOf(data, "type");
  if (const char* types = data.Attribute("types"))
  {
    std::istringstream   words(types);
    std::vector<UString> list;
    for (std::string word; words >> word;)
      list.emplace_back(word.c_str());
    group->set_string_vla(kTemplateTypesIndex, static_cast<int>(list.size()), list.data());
  }
  NCFEAT_mfgftr*           representative = nullptr;
  std::vector<UString>     criteria;
  std::vector<std::string> agoNames;
  std::vector<UString>     agoRules;
  for (const CAM_template_data& child : data.children)
  {
    if (child.element == "Feature")
    {
      if (representative)
        ERROR_RAISE(CamHost::kErrorTemplateFile, "a group template holds one <Feature>");
      representative = NCFEAT_mfgftrFactory::object(PART_ask_part_of_object(group->Tag()),
                                                    UString(attributeOf(child, "type").c_str()), {},
                                                    NULL_TAG, 0);
      for (const CAM_template_data& row : child.children)
      {
        if (row.element != "Attribute")
          ERROR_RAISE(CamHost::kErrorTemplateFile, "<Feature> holds <Attribute> rows only");
        addAttribute(representative, row);
      }
    }
    else if (child.element == "Criterion")
      criteria.emplace_back(attributeOf(child, "name").c_str());
    else if (child.element == "AlternateGroup")
    {
      agoNames.push_back(attributeOf(child, "name"));
      agoRules.emplace_back(attributeOf(child, "rule").c_str());
    }
    else
      ERROR_RAISE(CamHost::kErrorTemplateFile, "unknown element <%s> in <Data>",
                  child.element.c_str());
  }
  if (!criteria.empty() && !representative)
    ERROR_RAISE(CamHost::kErrorTemplateFile, "criteria need the <Feature> that carries them");
  if (representative)
  {
    groupData->InsertFeature(Cam::Schema::GetInterface<Cam::IFeature>(representative));
    for (const UString& name : criteria)
      if (!representative->GetAttributeByName(name))
        ERROR_RAISE(CamHost::kErrorTemplateFile, "criterion %s is no attribute of the <Feature>",
                    name.utf8());
    groupData->SetClassificationAttributes(representative->Tag(), criteria);
  }
  // The group's type is set last: the first feature in gives the group the feature's own.
  groupData->SetName(UString(type.c_str()));
  std::vector<const char*> names;
  for (const std::string& name : agoNames)
    names.push_back(name.c_str());
  groupData->set_ago_names(names.data(), static_cast<int>(names.size()));
  groupData->set_ago_queries(agoRules.data(), static_cast<int>(agoRules.size()));
}
} // namespace

void FBM_geom_register_template_data(bool on)
{
  CAM_register_template_data_reader(FBM_geom::kClassName, on ? &readGroupData : nullptr);
}
