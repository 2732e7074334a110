#pragma once
// Vorn::SC_collector: a selection collector, the stored answer to "which entities did the user
// (or a rule) pick". It holds selection rules (a rule type with its input entities) and the
// entities of its last evaluation, both stored with the part, so that geometry that was picked
// once can be read again without evaluating the rules (CAMGEOM_GetKtEidsWithoutEvaluation).
//
// Rule types: 1 the given faces, 2 every face of the given bodies, 3 the given edges, 40 the given
// bodies. Evaluation keeps rule order and input order, lists each entity once and leaves out
// entities that are no longer alive.
//
// An edge of the modelling history keeps its edge label (modl/FaceLabels.h) beside it in the rule:
// when the history builds the edge's record again, the edge that carries the label now takes the
// old one's place in the rule, so a picked boundary survives an edit of the model. An edge without
// a label (an imported body) is only what it is; an edge whose label no edge carries any more stays
// empty. The seed face of the collector's last region search (cam/RegionSearch.h) is kept the same
// way. Rule inputs and results are references: a kernel body, face or edge is an object
// (kernel/SolidEntity.h), so the collector hears of its deletion (the element becomes null in
// place, so rule counts keep their shape) and part files store it and bind it again on load.

#include "om/Entity.h"
#include "om/Member.h"

#include <vector>

inline constexpr int SC_rule_type_faces      = 1;
inline constexpr int SC_rule_type_body_faces = 2;
inline constexpr int SC_rule_type_edges      = 3;
inline constexpr int SC_rule_type_bodies     = 40;

struct SC_rule_t
{
  int                type = SC_rule_type_bodies;
  std::vector<tag_t> inputs;
};

namespace Vorn
{
class SC_collector : public CSO
{
public:
  static constexpr const char* kClassName = "Vorn::SC_collector";
  static int                   ThisClassId;
  static OM::AttributeId m_ruleTypesAttId, m_ruleCountsAttId, m_ruleInputsAttId, m_resultAttId,
      m_inputLabelsAttId, m_regionSeedAttId;

  void                   AddRule(const SC_rule_t& rule);
  std::vector<SC_rule_t> AskRules() const;
  // Evaluates the rules, keeps and answers the result.
  std::vector<tag_t> Evaluate();
  std::vector<tag_t> AskLastResult() const;
  // The alive edges of the edge rules, each once, in rule and input order, after finding again
  // the edges that the modelling history built anew.
  std::vector<tag_t> AskBoundaryEdges();
  // Puts the edge that carries a rebuilt edge's label now in its place; answers whether any was.
  bool RefindLabelledEdges();

  // The seed face of the last region search, kept by its face label: seed itself while it is
  // alive, else the face that carries its label now (NULL_TAG for none). Remembering a face
  // without a label forgets the label.
  void  RememberRegionSeed(tag_t seed);
  tag_t AskRegionSeed(tag_t seed) const;

  void on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                            OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) override;

  OM::Vla<int>   m_ruleTypes;
  OM::Vla<int>   m_ruleCounts;
  OM::Vla<tag_t> m_ruleInputs;
  OM::Vla<tag_t> m_result;
  OM::Vla<tag_t> m_inputLabels; // per input: the edge reference of an edge's label, else null
  tag_t          m_regionSeed = NULL_TAG; // face reference of the last region seed
};

struct SC_collectorFactory
{
  // A new collector in the part (NULL_TAG: the work part) with the rules, evaluated once.
  static SC_collector* from_rules(tag_t part, const std::vector<SC_rule_t>& rules);
};
} // namespace Vorn

// Appends the collector's entities of its last evaluation.
void CAMGEOM_GetKtEidsWithoutEvaluation(const Vorn::SC_collector* collector,
                                        std::vector<tag_t>&       entities);
