#pragma once
// Vorn::Cam::SolidIpw: the solid in-process workpiece of a CAM setup, kept as modelling history in
// a part of its own (the IPW part).
//
// The IPW part holds one input feature, an extract-body record named "Input Blank" or "Input IPW"
// that supplies the stock body, and behind it one feature group per operation of the setup, named
// after the operation. Each group chains the operation's tool sweep ("Tool Path Volume"), an
// extract of the sweep's bodies and a Boolean "Subtract Tool Sweep" that cuts that copy from the
// stock; replaying the history gives the workpiece as it stands after each operation.
//
// Calculate makes the group of every operation that has none yet and refreshes the groups that
// exist: the operation's new sweep takes the old one's place, the extract is pointed at it through
// the modelling service's replacement assistant (old faces mapped to new ones by geometry, then by
// name), and the replacement is kept only when enough of the faces that ended up in the workpiece
// are matched, so what refers to the workpiece survives a changed path. A failure while an operation is
// worked on stops the loop there: the operations before it keep their groups, the caller's part
// context comes back and the error reaches the caller.

#include "sys/Types.h"
#include "sys/UString.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class OPR;
class PART_part;
class SETUP;
namespace Vorn
{
class FEATURE_RECORD;
}
namespace ModlFeature
{
class BooleanParameters;
}
namespace ModlUtilsJA
{
class PemMapNode;
class ReplAsstBuilder;
}

namespace Vorn::Cam
{
class SolidIpw
{
public:
  SolidIpw() = default;
  virtual ~SolidIpw();

  // True when the IPW part's history is brought up to date for the CAM part's setup; raises
  // 3935130 (nothing changed) when the IPW part has no input feature, and the error of an
  // operation that failed.
  bool Calculate(PART_part* pCamInputPart, PART_part* pIpwOutputPart);

  // The dependent-objects reporter of the solid IPW: for a face of an IPW part, the subtractions
  // that hold it among their relevant tool faces (appended to dependents) with their groups' names
  // (appended to names); true when there is any.
  static bool IsRelevantForSolidIpw(tag_t entity, std::vector<tag_t>& dependents,
                                    std::vector<UString>& names);

private:
  void ApplyToolPaths(SETUP* pSetup);
  void ApplyToolPath(OPR* pOperation);

  static FEATURE_RECORD*              GetInputIpw(PART_part* pPart);
  void                                InitializeOrdering(PART_part* pPart);
  static std::vector<FEATURE_RECORD*> GetOrderedFrecs(PART_part* pPart);
  void PostMakeSuccessor(FEATURE_RECORD* pPredecessor, FEATURE_RECORD* pSuccessor);

  FEATURE_RECORD* FindGroupCadFeature(const OPR* pOperation) const;
  FEATURE_RECORD* FindSweepCadFeature(const OPR* pOperation) const;
  FEATURE_RECORD* GetFeatureWithParmsOfClass(FEATURE_RECORD* pFeatureGroup, int classId) const;
  FEATURE_RECORD* GetToolSweepFeature(FEATURE_RECORD* pFeatureGroup) const;
  FEATURE_RECORD* GetSubtractFeature(FEATURE_RECORD* pFeatureGroup) const;

  // ---- the operation's group ----
  static std::vector<tag_t> CreateSweptToolPathVolume(OPR* pOperation);
  static FEATURE_RECORD*    MakeGroupCadFeature(const OPR* pOperation, PART_part* pPart);
  void PopulateNewGroupCadFeature(FEATURE_RECORD* pFtrSetOper, FEATURE_RECORD* pSweep);
  void PopulateExistingGroupCadFeatureAsNew(FEATURE_RECORD* pFtrSetOper, FEATURE_RECORD* pSweep);
  static std::vector<tag_t> GetBrefsFromFeatures(const std::vector<FEATURE_RECORD*>& features);
  static FEATURE_RECORD*    CreateSubtractFeature(const std::vector<tag_t>& tools,
                                                  const std::vector<tag_t>& targets);
  static std::pair<std::vector<tag_t>, std::vector<tag_t>>
  SelectClashingToolsAndTargets(const std::vector<tag_t>& tools, const std::vector<tag_t>& targets);

  // ---- refreshing a group that exists: its new sweep replaces the old one ----
  void PopulateExistingGroupCadFeature(FEATURE_RECORD* pFtrSetOper, FEATURE_RECORD* pSweep);
  void UpdateGroupCadFeature(FEATURE_RECORD* pFtrSetOper, FEATURE_RECORD* pSweep);
  bool UpdateExtractBodyCadFeature(FEATURE_RECORD* pExtrbdy, FEATURE_RECORD* pSweep);
  bool ReplaceExtractBodyCadFeatureContent(FEATURE_RECORD* pExtrbdy, FEATURE_RECORD* pSweep,
                                           FEATURE_RECORD*        pOldSweep,
                                           const std::set<tag_t>& setRelevantFaces);
  static std::vector<ModlUtilsJA::PemMapNode*>
  MatchGeometryBased(ModlUtilsJA::ReplAsstBuilder* pReplacementAssistent);
  static std::vector<ModlUtilsJA::PemMapNode*>
  MatchGeometryBased(ModlUtilsJA::ReplAsstBuilder* pReplacementAssistent, double allowance);
  static std::vector<ModlUtilsJA::PemMapNode*>
  MatchNameBased(ModlUtilsJA::ReplAsstBuilder* pReplacementAssistent);
  static std::pair<std::set<tag_t>, std::set<tag_t>>
  GetRelevantMatchResult(const std::vector<ModlUtilsJA::PemMapNode*>& nodes,
                         const std::set<tag_t>&                       setRelevantFaces);
  static bool ValidateMatchResult(const std::vector<ModlUtilsJA::PemMapNode*>& nodes,
                                  const std::set<tag_t>& setRelevantFaces, bool log);
  void        UpdateSubtractFeature(FEATURE_RECORD* pSubtract, const std::vector<tag_t>& tools,
                                    const std::vector<tag_t>& targets);
  static std::set<tag_t> GetRelevantToolFaces(const ModlFeature::BooleanParameters* pBooleanParams);
  static bool            IsProductBasedMatchingEnabled();
  static void LogResult(bool success, const std::string& text, const std::string& detail);

  std::vector<FEATURE_RECORD*> m_vecOrderedFrecs;
};
} // namespace Vorn::Cam
