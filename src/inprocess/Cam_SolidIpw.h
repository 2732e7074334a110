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
// Calculate makes the group of every operation that has none yet. A failure while an operation is
// worked on stops the loop there: the operations before it keep their groups, the caller's part
// context comes back and the error reaches the caller.

#include "sys/Types.h"

#include <utility>
#include <vector>

class OPR;
class PART_part;
class SETUP;
namespace Vorn
{
class FEATURE_RECORD;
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

  std::vector<FEATURE_RECORD*> m_vecOrderedFrecs;
};
} // namespace Vorn::Cam
