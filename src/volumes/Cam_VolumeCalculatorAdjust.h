#pragma once
// Fitting an in-process feature's nominal cut volume to the solid in-process workpiece of its
// operation: open faces are pushed outwards to reach the stock, the body is cut to the material
// still there and kept off the finished part, trimmed at the machining feature's planar faces and
// taken out of a working copy of the workpiece (so that a later body sees the stock without the
// earlier ones), and its closed floors and walls are pulled back by the operation's stocks.

#include "volumes/Cam_VolumeCalculatorBase.h"

namespace Vorn::Cam
{
class VolumeCalculatorAdjustToSolidIPW : public VolumeCalculatorBase
{
public:
  ~VolumeCalculatorAdjustToSolidIPW() override;

  void        SetFeature(IFeature* feature) override;
  bool        CheckInput() override;
  const char* GetName() const override { return "AdjustToSolidIPW"; }
  void        DeleteTemporaryEntities() override;

  // Prototypes of the machining feature's faces: the pieces that touch them are kept.
  void SetMachiningFeatureFaces(const std::vector<tag_t>& faces)
  {
    m_machiningFeatureFaces = faces;
  }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  std::vector<tag_t> adjustBodiesToIpw(const std::vector<tag_t>& bodies);
  std::vector<tag_t> adjustBodyToIpw(tag_t body);
  tag_t              offsetFloorAndWalls(tag_t body);
  void               offsetFaces(const std::vector<tag_t>& faces, const std::vector<tag_t>& filter,
                                 double distance, const char* label);
  void               getMachiningDirection(Math::Vector3& direction) const;
  double             getFloorStock() const;
  double             getWallStock() const;
  std::vector<tag_t> machiningFeatureKernelFaces() const;

  OPR*  m_operation   = nullptr;
  tag_t m_blankObject = NULL_TAG;
  // The working copy of the workpiece: one body, or the pieces a subtraction split it into.
  std::vector<tag_t> m_ipwCopy;
  std::vector<tag_t> m_openFaces;
  std::vector<tag_t> m_machiningFeatureFaces;
};
} // namespace Vorn::Cam
