#pragma once
// Vorn::Cam::IdentifiedHoleAdapter: the hole delegate for holes identified from the CAD model
// ("COUNTER_BORE_HOLE", "SIMPLE_HOLE", ...). Their parameters come in several naming schemes, so
// each question reads the first attribute found along a fixed list of names; chamfers, start
// diameter, tip values and the through flag are not known for them (null or false).
// Made only by HoleAdapter.

#include "foundation/Cam_HoleAdapter.h"

namespace Vorn::Cam
{
class IdentifiedHoleAdapter : public HoleAdapter
{
public:
  IdentifiedHoleAdapter(IFeature* pFeature, const UString& strRoleName);

  // The eleven identified hole types, in the order they are tested.
  static bool IsIdentifiedHoleType(const UString& type);

  bool          GetLocation(Math::Point3& position, Math::Vector3& axisX, Math::Vector3& axisY,
                            Math::Vector3& axisZ) const override;
  bool          IsReversed(IFeature* pFeature) const override;
  IFeatureHole* GetHole() override { return OwnHoleView(); }

  IAttribute* GetDepth() const override;    // "DEPTH", "C_BORE_DEPTH", "HOLE_DEPTH", "Depth"
  IAttribute* GetDiameter() const override; // "DIAMETER", "C_BORE_DIAMETER", "C_SINK_DIAMETER",
                                            // "HOLE_DIAMETER"
  IAttribute* GetTipAngle() const override; // "TIP_ANGLE", "C_SINK_ANGLE"
  bool        GetDepthValue(double& depth) const override;

private:
  IAttribute* firstOf(std::initializer_list<const char*> names) const;
};
} // namespace Vorn::Cam
