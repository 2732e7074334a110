#pragma once
// The inferring calculators of bosses, threaded bosses and holes, chamfered holes and the back
// holes (back-bore and back-chamfer holes, machined from the far side of a hole that another
// operation pre-drills). Each supplies what its feature kind infers; the shape is the nominal one
// of the feature type built from the inferred values.

#include "volumes/Cam_VolumeCalculatorInfer.h"
#include "volumes/Cam_VolumeCalculatorInferThread.h"

namespace Vorn::Cam
{
template <class> struct BackHoleRoutines;

// Bosses: the model depth is the boss's height.
class VolumeCalculatorInferBoss : public VolumeCalculatorInfer
{
public:
  const char*      GetName() const override { return "InferBoss"; }
  std::vector<int> InferParameters() override;
  bool             ApplyModelDepth(IFeature* feature) override;
};

// Threaded bosses: the model depth is the thread's length.
class VolumeCalculatorInferBossThread : public VolumeCalculatorInferThread
{
public:
  const char*      GetName() const override { return "InferBossThread"; }
  std::vector<int> InferParameters() override;
  bool             ApplyModelDepth(IFeature* feature) override;
};

// Threaded holes: the model depth is the thread's length.
class VolumeCalculatorInferHoleThread : public VolumeCalculatorInferThread
{
public:
  const char*      GetName() const override { return "InferHoleThread"; }
  std::vector<int> InferParameters() override;
  bool             ApplyModelDepth(IFeature* feature) override;
  // A through hole threaded only at its far end is machined from there: the origin moves to the
  // far end and the axis turns over.
  void alignThreadStart(IFeature* feature);
};

// Chamfered holes: the countersink the tool's point makes.
class VolumeCalculatorInferChamfer : public VolumeCalculatorInfer
{
public:
  const char*      GetName() const override { return "InferChamfer"; }
  std::vector<int> InferParameters() override;
  // The countersink of the model depth below the feature's diameter at its tip angle; false
  // without the depth, the diameter or the angle.
  bool ApplyModelDepth(IFeature* feature) override;

  // The length of the tool's chamfer, from the countersink diameter, diameter and tip angle of
  // its attribute set; 1.0 (0.05 in an inch part) when they give none.
  double ToolChamferLength(OPR* operation) const;
  // The chamfer's small diameter: the countersink less what the tool's point reaches, limited by
  // the tool's tip length, a through feature's depth and the depth measured or given by the hole.
  double ComputeChamferDiameter(IFeature* feature, OPR* operation, bool drilling,
                                double countersink, double tipAngle);
  // The chamfer's depth without an in-process workpiece: the height of the hole's cone; false
  // when there is none. A drilling operation is warned (3935125).
  bool MeasureChamferDepth(IFeature* feature, OPR* operation, bool drilling, double countersink,
                           double tangent, double& depth);
  // The chamfer of a cone face: its depth, countersink (top) and small (bottom) diameters, and
  // the angle, which stays the tool's when the operation has a tool (a narrower point makes a
  // smaller countersink) and is otherwise the cone's. A cone that opens along the feature's axis
  // turns the feature over.
  void InferChamferOnCone(IFeature* feature, OPR* operation, tag_t face, double& depth,
                          double& countersink, double& small, double& angle);
  // The feature's Z turned against the machining feature's, its origin moved to the point of its
  // axial face.
  void TurnChamferOver(IFeature* feature);
};

// The two back holes. The front hole is inferred first, its parameters kept and its bodies
// dropped; "PreDrillDepth", the distance from the feature's origin to the start of the machining
// feature (its far end when the sense is reversed), then moves the frame there, turned over, and
// the back hole's own shape is made. Without a pre-drilled depth the shape is the front hole's.
class VolumeCalculatorInferBackBoreHole : public VolumeCalculatorInferHole
{
public:
  const char*                         GetName() const override { return "InferBackBoreHole"; }
  std::vector<int>                    CreateInferredBodies(IFeature* feature) override;
  std::vector<int>                    CreatePrimaryBodies(IFeature* feature) override;
  VolumeCalculatorFactory::Calculator CreateParametricCalculator(IFeature* feature,
                                                                 bool useInferredValues) override;
  // A back bore is driven to the depth it is given.
  double CompensateDepthWithTipAngle(IInProcessFeature* feature, OPR* operation,
                                     double measuredDiameter, double toolDiameter,
                                     double depth) override;

  // The routines of the back holes (see the class comment).
  std::vector<int> CreateBackBoreBodies(IFeature* feature);
  bool             InferPreDrillDepth(IFeature* feature);
  VolumeCalculatorFactory::Calculator
  CreateBackHoleCalculator(const UString& frontType, IFeature* feature, bool useInferredValues);

private:
  template <class> friend struct BackHoleRoutines;
};

class VolumeCalculatorInferBackChamferHole : public VolumeCalculatorInferChamfer
{
public:
  const char*                         GetName() const override { return "InferBackChamferHole"; }
  std::vector<int>                    CreateInferredBodies(IFeature* feature) override;
  std::vector<int>                    CreatePrimaryBodies(IFeature* feature) override;
  VolumeCalculatorFactory::Calculator CreateParametricCalculator(IFeature* feature,
                                                                 bool useInferredValues) override;

  // The routines of the back holes (see the class comment).
  std::vector<int> CreateBackBoreBodies(IFeature* feature);
  bool             InferPreDrillDepth(IFeature* feature);
  VolumeCalculatorFactory::Calculator
  CreateBackHoleCalculator(const UString& frontType, IFeature* feature, bool useInferredValues);

private:
  template <class> friend struct BackHoleRoutines;
};

} // namespace Vorn::Cam
