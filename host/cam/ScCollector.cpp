#include "cam/ScCollector.h"

#include "kernel/QBPlus.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"

#include <algorithm>

namespace Vorn
{
int             SC_collector::ThisClassId = 0;
OM::AttributeId SC_collector::m_ruleTypesAttId, SC_collector::m_ruleCountsAttId,
    SC_collector::m_ruleInputsAttId, SC_collector::m_resultAttId;

void SC_collector::AddRule(const SC_rule_t& rule)
{
  OM::OM__log(this);
  m_ruleTypes.push_back(rule.type);
  m_ruleCounts.push_back(static_cast<int>(rule.inputs.size()));
  // Through the object model, so that the inputs know their referrer.
  OM::Value inputs = OM::GetAttributeValue(this, m_ruleInputsAttId);
  for (tag_t t : rule.inputs)
    inputs.items.emplace_back(t);
  OM::SetAttributeValue(this, m_ruleInputsAttId, inputs);
}

std::vector<SC_rule_t> SC_collector::AskRules() const
{
  std::vector<SC_rule_t> rules;
  std::size_t            at = 0;
  for (std::size_t r = 0; r < m_ruleTypes.size() && r < m_ruleCounts.size(); ++r)
  {
    SC_rule_t rule;
    rule.type = m_ruleTypes[r];
    for (int i = 0; i < m_ruleCounts[r] && at < m_ruleInputs.size(); ++i)
      rule.inputs.push_back(m_ruleInputs[at++]);
    rules.push_back(rule);
  }
  return rules;
}

std::vector<tag_t> SC_collector::Evaluate()
{
  std::vector<tag_t> out;
  auto               add = [&](tag_t t)
  {
    if (Vorn::QBPlus::EntityIsAlive(t) && std::find(out.begin(), out.end(), t) == out.end())
      out.push_back(t);
  };
  for (const SC_rule_t& rule : AskRules())
    for (tag_t input : rule.inputs)
    {
      if (rule.type == SC_rule_type_body_faces)
      {
        std::vector<tag_t> faces;
        if (Vorn::QBPlus::EntityIsAlive(input) && VK_body_ask_faces_sm(input, faces) == 0)
          for (tag_t f : faces)
            add(f);
      }
      else
        add(input);
    }
  if (out != m_result)
  {
    OM::Value stored;
    for (tag_t t : out)
      stored.items.emplace_back(t);
    OM::SetAttributeValue(this, m_resultAttId, stored);
    UPDATE_log_object_changed(this, 0x1);
  }
  return out;
}

std::vector<tag_t> SC_collector::AskLastResult() const
{
  return m_result;
}

void SC_collector::on_reference_deleted(OM::MethodicObject*      object,
                                        const OM::AttributeId&   attribute,
                                        OM::MethodicObject*      deleted,
                                        OM_deleted_ref_action_t* action)
{
  CSO::on_reference_deleted(object, attribute, deleted, action);
  if (attribute == m_ruleInputsAttId || attribute == m_resultAttId)
    *action = OM_deleted_ref_null;
}

SC_collector* SC_collectorFactory::from_rules(tag_t part, const std::vector<SC_rule_t>& rules)
{
  auto* collector = dynamic_cast<SC_collector*>(
      OM::ObjectFactory::CreateObject(SC_collector::ThisClassId, 0, nullptr));
  if (part != NULL_TAG)
    collector->init_object(part);
  for (const SC_rule_t& rule : rules)
    collector->AddRule(rule);
  collector->Evaluate();
  return collector;
}
} // namespace Vorn

void CAMGEOM_GetKtEidsWithoutEvaluation(const Vorn::SC_collector* collector,
                                        std::vector<tag_t>&       entities)
{
  if (!collector)
    return;
  const std::vector<tag_t> result = collector->AskLastResult();
  entities.insert(entities.end(), result.begin(), result.end());
}
