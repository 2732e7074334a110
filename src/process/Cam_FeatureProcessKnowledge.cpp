// Knowledge-language rules of created operations: the rule engine's knowledge-language object of
// an operation (its "DQ" reference) gives rule texts by parameter name; each becomes the rule of
// the operation's exposed parameter of the same rule identifier, typed by the parameter's kind.
// Only debug lines report what is left out; the operation keeps its template's values there.
#include "process/Cam_FeatureProcessGeneration.h"

#include "cam/Kbe.h"
#include "cam/Opr.h"
#include "cam/Param.h"

#include <algorithm>

namespace Vorn::Cam
{
namespace
{
constexpr int         kKnowledgeObjectKind = 13;
constexpr std::size_t kMaxParameterIndices = 1200;
constexpr int         kNotSupported        = -1;
constexpr int         kNeedsCallback       = -2;

// The rule type of a parameter kind.
int ruleTypeOf(int type)
{
  switch (type)
  {
  case CamHost::kParamLogical:
    return KBL_rule_type_boolean;
  case 1:
  case CamHost::kParamText:
    return KBL_rule_type_string;
  case CamHost::kParamInteger:
    return KBL_rule_type_integer;
  case CamHost::kParamDouble:
  case CamHost::kParamDoubleUnit:
    return KBL_rule_type_number;
  case CamHost::kParamThreeDoubles:
    return KBL_rule_type_point;
  case CamHost::kParamThreeDoublesU:
    return KBL_rule_type_vector;
  case CamHost::kParamTextList:
    return KBL_rule_type_list;
  case CamHost::kParamFeed:
  case CamHost::kParamTag:
    return kNeedsCallback;
  default:
    return kNotSupported;
  }
}

// What the host's callback record says a computed value is seen as.
int ruleTypeOfCallback(const PARAM_cb_s* callback)
{
  switch (PARAM_cb_ask_type(callback))
  {
  case CamHost::kParamThreeDoubles:
    return KBL_rule_type_point;
  case CamHost::kParamDoubleListU:
    return KBL_rule_type_list;
  default:
    return kNotSupported;
  }
}
} // namespace

bool FeatureProcessGeneration::SetKnowledgeAttributes(OPR* operation, const PARAM* operationTemplate,
                                                      const std::string& ruleId)
{
  if (!operation || !operation->is_object_kbe_adopted())
  {
    if (operationTemplate && operationTemplate->is_object_kbe_adopted())
      FeatureProcessDebug::Print(&m_debug, 4, "Created Operation is not exposed correctly to dq");
    else
      FeatureProcessDebug::Print(&m_debug, 4,
                                 "Created Operation is not exposed to dq as template is not exposed");
    return false;
  }
  std::string object, className;
  if (!m_processGeneration.GetFirstReference(ruleId.c_str(), "DQ", object, className))
    return false;
  ProcessGeneration::ParameterMap parameters;
  if (!m_processGeneration.ListParameters(kKnowledgeObjectKind, object.c_str(), parameters))
    return false;
  std::map<std::string, std::string> texts;
  for (const auto& entry : parameters)
  {
    std::string text;
    if (m_processGeneration.GetStringParameter(kKnowledgeObjectKind, object.c_str(),
                                               entry.first.c_str(), text))
      texts[entry.first] = text;
  }
  if (texts.empty())
    return false;
  std::vector<int> indices = operation->ask_indices();
  // An operation has at most so many parameters; more would be a damaged class table.
  if (indices.size() > kMaxParameterIndices)
    indices.resize(kMaxParameterIndices);
  const std::string operationName = operation->GetName().to_locale();
  bool              set           = false;
  for (const int index : indices)
  {
    if (!PARAM_is_index_kbe_exposed(operation, index))
      continue;
    UString name;
    int     type = -1;
    if (!PARAM_ask_att_by_index(operation, index, &name, &type))
      continue;
    const auto found = texts.find(ProcessGeneration::MakeIdentifier(name.to_locale().c_str()));
    if (found == texts.end())
      continue;
    UString kbeName;
    PARAM_ask_kbe_name_of_index(operation, index, &kbeName);
    int ruleType = ruleTypeOf(type);
    if (ruleType == kNeedsCallback)
    {
      ruleType = ruleTypeOfCallback(PARAM_ask_cb_by_index(operation, index));
      if (ruleType == kNotSupported)
      {
        FeatureProcessDebug::Print(&m_debug, 4, "Warning : Don't support this DQ attribute %s in operation %s.",
                                   kbeName.to_locale().c_str(), operationName.c_str());
        continue;
      }
    }
    else if (ruleType == kNotSupported)
    {
      FeatureProcessDebug::Print(&m_debug, 5, "Type mapping for %s rec type %d to zq type %d not supported",
                                 name.to_locale().c_str(), parameters[found->first], type);
      continue;
    }
    if (CAM_KBE_set_rule(operation, kbeName, ruleType, UString(found->second)))
      set = true;
    else
      FeatureProcessDebug::Print(&m_debug, 4,
                                 "Warning : String %s is not valid for the DQ attribute %s in operation %s.",
                                 found->second.c_str(), kbeName.to_locale().c_str(),
                                 operationName.c_str());
  }
  return set;
}
} // namespace Vorn::Cam
