#pragma once
// The edit builder of an extract-body record and its replacement assistant: how the modelling
// service swaps what an extract copies without breaking what refers to the faces it copied.
//
// The builder is made on an extract record as it stands (ExtractFaceBuilderFactory::Create): the
// extract's faces now are the old entities. The caller points the extract at its new source
// (EXTRBDY_feature_parms::ReplaceBodyCollectorRules) and gives the assistant the replacement bodies
// (the new source's bodies, whose faces are the new entities). PrepareMap starts an empty map: one
// node per old face, none matched. The matchers then pair old faces with new ones:
//   - geometric matching: the same surface within the distance tolerance (planes and cylinders by
//     their parameters, so a face may end elsewhere where nothing depends on it; other surfaces by
//     points of the old face on the new face) and boxes that meet, looked up through an index of
//     the new faces' boxes; of several such new faces the one whose box lies nearest;
//   - name matching: equal, non-empty face names (the user name of a face, or for a face of a
//     copy without one, the name of the face it was copied from).
// Each answers one node per old face it looked at, matched or not; a new face is paired once.
// With the dependents-only option, Refresh limits both matchers to old faces that something depends
// on: those for which a registered dependent-objects reporter answers true (part/DependentObjects.h).
// ApplyMap turns the matched pairs into the extract's label map: a new face takes the label of the
// old face it matched, so the records after the extract find their faces again and references to
// the old faces move to the new ones when the history replays (PART_transfer_references); the
// faces left unmatched get labels no earlier face had. Commit builds the part; Destroy (or
// BUILDER_destroy by the builder's tag) ends the builder, committed or not.
//
// Distances are in part units.

#include "sys/Types.h"
#include "sys/UString.h"

#include <memory>
#include <vector>

void BUILDER_destroy(tag_t builder);

namespace ModlUtilsJA
{
class PemMapNode
{
public:
  bool IsMatched() const { return m_matched; }
  // The node's mapping: the old entities it maps (its sources) and the new ones they map to.
  const std::vector<int>& GetSourceEntities() const { return m_sources; }
  const std::vector<int>& GetTargetEntities() const { return m_targets; }

  bool             m_matched = false;
  std::vector<int> m_sources;
  std::vector<int> m_targets;
};

class ReplAsstBuilder
{
public:
  explicit ReplAsstBuilder(tag_t extract);
  ~ReplAsstBuilder();

  void SetReplacementBodies(const std::vector<tag_t>& bodies);
  void PrepareMap();
  void   SetDistanceTolerance(double tolerance) { m_tolerance = tolerance; }
  double GetDistanceTolerance() const { return m_tolerance; }
  void   SetMatchOnlyEntitiesWithDependents(bool only) { m_onlyWithDependents = only; }
  bool   GetMatchOnlyEntitiesWithDependents() const { return m_onlyWithDependents; }
  // Takes up the option: which old faces the matchers look at.
  void Refresh();
  std::vector<PemMapNode*> MatchGeometryBased();
  std::vector<PemMapNode*> MatchNameBased();
  // Every node of the map, one per old face, in the old faces' order.
  std::vector<PemMapNode*> GetMapNodes() const;
  // The matched pairs become the extract's label map (used at commit).
  void ApplyMap();

  // The face names the name matching compares.
  static Vorn::UString NameOfFace(tag_t face);

private:
  bool                  Considered(std::size_t oldIndex) const;
  tag_t                 m_extract;
  double                m_tolerance          = 0.0;
  bool                  m_onlyWithDependents = false;
  std::vector<tag_t>    m_replacementBodies;
  std::vector<tag_t>    m_oldFaces;
  std::vector<bool>     m_considered;
  std::vector<tag_t>    m_newFaces;
  std::vector<bool>     m_newTaken;
  std::vector<std::unique_ptr<PemMapNode>> m_nodes;
  std::vector<int>      m_labelMap; // ApplyMap's triples
  bool                  m_applied = false;

public:
  const std::vector<int>& LabelMap() const { return m_labelMap; }
  bool                    IsApplied() const { return m_applied; }
};
} // namespace ModlUtilsJA

namespace ModlFeatureJA
{
class ExtractFaceBuilder
{
public:
  tag_t                         Tag() const { return m_tag; }
  tag_t                         Extract() const { return m_extract; }
  ModlUtilsJA::ReplAsstBuilder* GetReplacementAssistant() { return m_assistant.get(); }
  // Builds the extract with its new source and the applied map, and the records after it.
  // Raises the build's error when the extract fails to build (the extract is then marked failed
  // as any record).
  void Commit();

private:
  friend struct ExtractFaceBuilderFactory;
  friend void ::BUILDER_destroy(tag_t);
  tag_t                                         m_tag     = NULL_TAG;
  tag_t                                         m_extract = NULL_TAG;
  std::unique_ptr<ModlUtilsJA::ReplAsstBuilder> m_assistant;
};

struct ExtractFaceBuilderFactory
{
  // A builder of the extract record of the part; raises Modl::kErrorNotARecord for a tag that is
  // no extract of that part.
  static ExtractFaceBuilder* Create(tag_t part, tag_t extract);
};
} // namespace ModlFeatureJA

// BUILDER_destroy ends the builder of that tag (nothing for a tag that names none); its pointers
// are gone after.
bool BUILDER_is_alive(tag_t builder);
int  BUILDER_ask_alive_count();
