#pragma once
// Vorn::Cam::VolumeCalculatorBoundingRectangle: a rectangular sheet on a plane, as large as a
// body's extent in that plane (optionally enlarged by a percentage on both sides) and lifted off
// the plane by an offset along its normal: the stock outline of a face or a plane. The plane is
// given as a kernel plane with the sense its normal is taken in; the factory derives both from a
// face (its oriented surface) or a plane.

#include "volumes/Cam_VolumeCalculatorBase.h"

namespace Vorn::Cam
{
class VolumeCalculatorBoundingRectangle : public VolumeCalculatorBase
{
public:
  // False, with no message, unless a kernel plane and a kernel body are given.
  bool        CheckInput() override;
  const char* GetName() const override { return "BoundingRectangle"; }

  // orientation false: the plane's normal and reference direction are taken reversed.
  void SetPlane(tag_t plane, bool orientation)
  {
    m_plane       = plane;
    m_orientation = orientation;
  }
  // offset in part units along the normal; enlargement in percent of each side.
  void SetBody(tag_t body, double offset, double enlargement)
  {
    m_body        = body;
    m_offset      = offset;
    m_enlargement = enlargement;
  }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  tag_t  m_plane       = NULL_TAG;
  bool   m_orientation = true;
  tag_t  m_body        = NULL_TAG;
  double m_offset      = 0.0;
  double m_enlargement = 0.0;
};
} // namespace Vorn::Cam
