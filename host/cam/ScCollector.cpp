/*
 * Stores selection rules as flat attribute lists and turns them into live entities. AddRule
 * appends to the lists and AskRules cuts them back into rules, which Evaluate and AskBoundaryEdges
 * walk after replacing rebuilt edges through their labels. Evaluate stores its result, so
 * AskLastResult and CAMGEOM_GetKtEidsWithoutEvaluation can answer without new work but may lag
 * behind the model. The region seed is kept apart from the rules, as a face label.
 */
#include "cam/ScCollector.h"

#include "kernel/QBPlus.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"

#include <algorithm>

namespace Vorn
{
int             SC_collector::ThisClassId = 0;
OM::AttributeId SC_collector::m_ruleTypesAttId, SC_collector::m_ruleCountsAttId,
    SC_collector::m_ruleInputsAttId, SC_collector::m_resultAttId, SC_collector::m_inputLabelsAttId,
    SC_collector::m_regionSeedAttId;

namespace
{
bool isEdge(tag_t entity)
{
  int type = 0, subtype = 0;
  return ES_solid_ask_type_and_subtype(entity, &type, &subtype) &&
         subtype == VK_solid_edge_subtype && Vorn::QBPlus::EntityIsAlive(entity);
}
} // namespace

// Rules lie end to end: an edge rule with inputs 5 and 6 followed by a body rule with input 9
// gives counts 2 and 1 and inputs 5, 6, 9. Labels run parallel to the inputs.
void SC_collector::AddRule(const SC_rule_t& rule)
{
  // Logged before the two lists below are changed directly, without going through
  // SetAttributeValue.
  OM::OM__log(this);
  m_ruleTypes.push_back(rule.type);
  m_ruleCounts.push_back(static_cast<int>(rule.inputs.size()));
  // Through the object model, so that the inputs know their referrer.
  OM::Value inputs = OM::GetAttributeValue(this, m_ruleInputsAttId);
  OM::Value labels = OM::GetAttributeValue(this, m_inputLabelsAttId);
  // Inputs of rules stored before labels were kept have none.
  labels.items.resize(inputs.items.size(), OM::Scalar(tag_t{NULL_TAG}));
  for (tag_t t : rule.inputs)
  {
    inputs.items.emplace_back(t);
    // Inputs that are not live edges of an edge rule get NULL_TAG, which keeps each label at the
    // index of its input.
    const tag_t label =
        rule.type == SC_rule_type_edges && isEdge(t) ? EREF_ask_eref_of_edge(t) : NULL_TAG;
    labels.items.emplace_back(label);
  }
  OM::SetAttributeValue(this, m_ruleInputsAttId, inputs);
  OM::SetAttributeValue(this, m_inputLabelsAttId, labels);
}

// Swaps edge inputs that are no longer live edges for the edge that carries their label now, and
// answers whether any was swapped. Inputs without a label, or whose label leads to no live edge,
// stay as they are.
bool SC_collector::RefindLabelledEdges()
{
  OM::Value   inputs  = OM::GetAttributeValue(this, m_ruleInputsAttId);
  bool        changed = false;
  std::size_t at      = 0;
  for (std::size_t r = 0; r < m_ruleTypes.size() && r < m_ruleCounts.size(); ++r)
    for (int i = 0; i < m_ruleCounts[r] && at < m_ruleInputs.size(); ++i, ++at)
    {
      // Skipping an input still advances the flat index, because both counters step in the loop
      // header.
      if (m_ruleTypes[r] != SC_rule_type_edges || at >= m_inputLabels.size() ||
          m_inputLabels[at] == NULL_TAG || isEdge(m_ruleInputs[at]))
        continue;
      const tag_t now = EREF_ask_kt_eid_of_eref(m_inputLabels[at]);
      if (now != NULL_TAG && now != m_ruleInputs[at] && isEdge(now))
      {
        inputs.items[at] = OM::Scalar(now);
        changed          = true;
      }
    }
  // The swaps were made in a copy, so the object is logged and written once, and not at all when
  // nothing changed.
  if (changed)
  {
    OM::OM__log(this);
    OM::SetAttributeValue(this, m_ruleInputsAttId, inputs);
  }
  return changed;
}

// May modify the collector through the refinding. Dead inputs and repeats are left out; the order
// of first appearance is kept.
std::vector<tag_t> SC_collector::AskBoundaryEdges()
{
  RefindLabelledEdges();
  std::vector<tag_t> edges;
  for (const SC_rule_t& rule : AskRules())
    if (rule.type == SC_rule_type_edges)
      for (tag_t edge : rule.inputs)
        if (isEdge(edge) && std::find(edges.begin(), edges.end(), edge) == edges.end())
          edges.push_back(edge);
  return edges;
}

void SC_collector::RememberRegionSeed(tag_t seed)
{
  // A seed that is not alive yields no label, which clears the one remembered before.
  const tag_t label = Vorn::QBPlus::EntityIsAlive(seed) ? FREF_ask_fref_of_face(seed) : NULL_TAG;
  if (label == m_regionSeed)
    return;
  OM::OM__log(this);
  OM::SetReferencedObject(this, m_regionSeedAttId, label);
}

// A live seed is answered unchanged. Otherwise the remembered label decides, even for NULL_TAG; if
// it leads to no face, the given seed comes back, so callers must still check it.
tag_t SC_collector::AskRegionSeed(tag_t seed) const
{
  if (seed != NULL_TAG && Vorn::QBPlus::EntityIsAlive(seed))
    return seed;
  if (m_regionSeed == NULL_TAG)
    return seed;
  // Only a seed that is gone is looked for by its label; anything else is the caller's.
  const tag_t now = FREF_ask_kt_eid_of_fref(m_regionSeed);
  return now != NULL_TAG ? now : seed;
}

std::vector<SC_rule_t> SC_collector::AskRules() const
{
  std::vector<SC_rule_t> rules;
  std::size_t            at = 0;
  // Both lists bound the loop, and the inputs bound the inner one, so lists of unequal length give
  // fewer or shorter rules instead of reading past an end.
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

// Body-face rules contribute the faces of their bodies, other rules the inputs themselves; dead
// entities and repeats are dropped.
std::vector<tag_t> SC_collector::Evaluate()
{
  RefindLabelledEdges();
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
  // The order counts in this comparison. An equal result is neither stored nor reported, so
  // evaluating again without a change does not mark the object as changed.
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
  // The base class runs first so that the action set below has the last word. Dropping an entry
  // instead would shift the inputs against their counts and labels.
  CSO::on_reference_deleted(object, attribute, deleted, action);
  if (attribute == m_ruleInputsAttId || attribute == m_resultAttId ||
      attribute == m_inputLabelsAttId || attribute == m_regionSeedAttId)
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
  // Evaluated once after the last rule, so the stored result is filled before the collector is
  // handed out.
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
  // Appends to what the caller already has in the list, without removing repeats.
  entities.insert(entities.end(), result.begin(), result.end());
}
