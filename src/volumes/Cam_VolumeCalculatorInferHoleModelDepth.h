#pragma once
// Vorn::Cam::VolumeCalculatorInferHoleModelDepth: the cut volume of a hole drilled to the model
// depth. The drill goes down the hole's axis until it meets the part, so the depth is found in
// the host's tool-path checker: a slightly shrunken copy of the tool comes down the axis from far
// above until it touches the machining feature's faces (or the operation's part geometry). A tool
// that meets nothing drills through; through holes and tools driven by another tracking point get
// the tool's shoulder distance added. When the checker cannot be made, the depth is searched by
// halving with plunge checks and snapped to the depths of the hole's cylinders.

#include "volumes/Cam_VolumeCalculatorInfer.h"

#include <vector>

class IMotionPath;
struct CMEM_pool_s;
struct CPOS_s;
struct TOOL_s;
struct TPC_s;

namespace Vorn::Cam
{
class VolumeCalculatorInferHoleModelDepth : public VolumeCalculatorInfer
{
public:
  VolumeCalculatorInferHoleModelDepth() = default;

  std::vector<UString> GetKnowledgeClassNames(IInProcessFeature* /*feature*/) override
  {
    return {};
  }
  const char*      GetName() const override { return "InferHoleModelDepth"; }
  std::vector<int> InferParameters() override;

  // The depth the tool reaches; true when it was found ("IS_THROUGH" then written).
  bool inferModelDepth(IInProcessFeature* feature, double& depth);
  bool measureModelDepth(IInProcessFeature* feature, bool& through, double& depth);
  // The contact search in the checker; false when the checker or the shrunken tools cannot be
  // made.
  bool GetContactPoint(IInProcessFeature* feature, double& depth, bool& through);
  // The distance from the feature's origin to where the tool first touches (0 for none).
  double findContactDistance(IInProcessFeature* feature, TPC_s* checker, CPOS_s* cutter,
                             TOOL_s* fine, TOOL_s* coarse, CMEM_pool_s* pool, bool& through);
  // The depth searched by halving between 0 and its upper bound with plunge checks.
  bool bisectModelDepth(TPC_s* checker, IFeature* feature, bool& through, double& depth);
  // A move to the top followed by a plunge to the bottom; above 0 when the tool collides.
  int        checkLinearMotion(TPC_s* checker, const Math::Point3& bottom, const Math::Point3& top,
                               const Math::Vector3& axis);
  static int CheckMotion(TPC_s* checker, const IMotionPath* path, int mask);
  bool       CompensateDepthForShoulder(IInProcessFeature* feature, double& depth);
  // A depth within 0.2 of a cumulative depth of the machining feature's cylinders (with the steps
  // of a step drill) becomes that depth.
  bool snapDepthToCylinders(IInProcessFeature* feature, double& depth);
};
} // namespace Vorn::Cam
