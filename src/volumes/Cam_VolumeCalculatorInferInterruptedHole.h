#pragma once
// Vorn::Cam::VolumeCalculatorInferInterruptedHole: the cut volume of a drilled hole that cross
// holes, slots or pockets interrupt. Along its axis the hole's wall is several pieces; each piece
// (a segment) gets a solid of the tool's diameter, the last one the drill's point, pieces that
// touch are united and what earlier operations machined is taken away. When the operation also
// asks for hole segments, the pieces become hole-segment sub-features of the in-process feature,
// each with its own cut volume.

#include "volumes/Cam_VolumeCalculatorInfer.h"

#include <vector>

namespace Vorn::Cam
{
class VolumeCalculatorInferInterruptedHole : public VolumeCalculatorInferHole
{
public:
  VolumeCalculatorInferInterruptedHole();

  void        SplitIntoHoleSegments(std::vector<IFeature*>&   features,
                                    const std::vector<tag_t>& bodies) override;
  const char* GetName() const override { return "InferInterruptedHole"; }
  // Every in-process feature of an earlier operation of the setup.
  void GetInterferingPredecessors(std::vector<IInProcessFeature*>& predecessors) override;
  std::vector<int> InferParameters() override;
  void             SetGeometryStatus(IInProcessFeature* feature, int status) override;
  bool             InferDepthFromIPW(IFeature* /*feature*/, double /*radius*/, bool /*forward*/,
                                     bool /*backward*/) override
  {
    return false;
  }
  std::vector<int> CreateParametricBodies(IFeature* /*feature*/, std::vector<int>& oldBodies,
                                          bool /*useInferredValues*/) override
  {
    return oldBodies;
  }
  std::vector<int> ApplyRecognizedFeatures(IFeature*                          feature,
                                           const std::vector<QivFbmFeature*>& found,
                                           const std::vector<int>&            bodies) override;
  bool             UseInferredValues() const override { return false; }

  // The machining feature's faces at least as wide as the in-process feature's narrowest, in
  // order along the feature's frame.
  std::vector<tag_t> collectSegmentFaces(IInProcessFeature* feature);
  // The smallest cylinder diameter (dc) and the cone diameter (dk) of the faces.
  void getSegmentDiameters(const std::vector<tag_t>& faces, double& dc, double& dk);
  // The face when it is a cone whose cylinder and cone data can be read, else 0.
  tag_t findEndCone(IInProcessFeature* feature, OPR* operation, tag_t face);
  // The solid of one segment: a cylinder of the tool's diameter down the segment's length, the
  // last one with the drill's point; 0 when the segment cannot be read or has no length.
  tag_t createSegmentBody(IInProcessFeature* feature, OPR* operation, tag_t face,
                          const CSYS_s& frame, double toolDiameter, tag_t endCone, bool last);
  // The drill's point below a segment: a cone from the diameter d (the tool's D at its top) down
  // to its tip; depth answers the depth compensated for the point.
  tag_t createTipCone(IInProcessFeature* feature, OPR* operation, double D, double d, double depth,
                      double angle, tag_t transform, double& depthOut);
  void  subtractFloorStock(IInProcessFeature* feature, OPR* operation, double& length);
  std::vector<tag_t> copySubFeatureCutVolumes(IFeature* feature);
  // The first segment's start and the last one's end measured in the workpiece; true when either
  // changed.
  bool             measureSegmentEnds(IFeature* feature);
  std::vector<int> rebuildSegmentBodies(IFeature* feature, std::vector<int> bodies);
  void             moveOriginToFirstSegment(IFeature* feature);
  void             copyStartDiameterFromFirstSegment(IFeature* feature);
  void             depthFromSegments(IFeature* feature);
  void             setThroughAndTipAngle(IFeature* feature, IFeature* last);

  double lastTipAngle() const { return m_lastTipAngle; }

private:
  double m_lastTipAngle      = -1.0;
  bool   m_setGeometryStatus = true;
};
} // namespace Vorn::Cam
