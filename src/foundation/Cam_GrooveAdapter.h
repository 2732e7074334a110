#pragma once
// Vorn::Cam::GrooveAdapter: any feature read as a groove: depth, length, width, radius and the
// groove's own frame. The feature's "SUBTYPE" (0 when absent) chooses how its dimensions and frame
// are named: subtypes 0 to 2 and subtype 3 (see the two subclasses). Lengths in part units.

#include "foundation/Cam_FeatureAdapter.h"

#include <memory>

namespace Vorn::Cam
{
class GrooveAdapter : public FeatureAdapter
{
public:
  // A new adapter for the feature's subtype, owned by the caller; null for a null feature or an
  // unknown subtype.
  static std::unique_ptr<GrooveAdapter> CreateAdapter(IFeature* pFeature);

  virtual bool GetDepth(double& value) const  = 0;
  virtual bool GetLength(double& value) const = 0;
  virtual bool GetWidth(double& value) const  = 0;

  // The Z axis of the groove frame (GetLocation).
  bool GetAxisZ(Math::Vector3& axis) const;
  bool GetRadius(double& value) const { return GetParameterValue("RADIUS", value); }

protected:
  explicit GrooveAdapter(IFeature* pFeature) : FeatureAdapter(pFeature) {}

  // False without a feature or attribute of that name, or when it has no value.
  bool GetParameterValue(const UString& name, double& value) const;
  // The frame of the feature's coordinate system when it is defined by a transformation; false
  // otherwise.
  bool GetSourceLocation(Math::Point3& origin, Math::Vector3& x, Math::Vector3& y,
                         Math::Vector3& z) const;
};

// Subtypes 0 to 2: "DEPTH", "LENGTH", "WIDTH"; frame: the source origin and X, Y := -Z, Z := Y.
class GrooveSubType012Adapter : public GrooveAdapter
{
public:
  explicit GrooveSubType012Adapter(IFeature* pFeature) : GrooveAdapter(pFeature) {}
  bool GetDepth(double& value) const override { return GetParameterValue("DEPTH", value); }
  bool GetLength(double& value) const override { return GetParameterValue("LENGTH", value); }
  bool GetWidth(double& value) const override { return GetParameterValue("WIDTH", value); }
  bool GetLocation(Math::Point3& position, Math::Vector3& axisX, Math::Vector3& axisY,
                   Math::Vector3& axisZ) const override;
};

// Subtype 3: depth and length are stored exchanged ("LENGTH" is the depth); the frame is turned
// (X := Z, Y := X, Z := Y of the source) and centred: origin - Z of the source x "DEPTH" / 2.
class GrooveSubType3Adapter : public GrooveAdapter
{
public:
  explicit GrooveSubType3Adapter(IFeature* pFeature) : GrooveAdapter(pFeature) {}
  bool GetDepth(double& value) const override { return GetParameterValue("LENGTH", value); }
  bool GetLength(double& value) const override { return GetParameterValue("DEPTH", value); }
  bool GetWidth(double& value) const override { return GetParameterValue("WIDTH", value); }
  bool GetLocation(Math::Point3& position, Math::Vector3& axisX, Math::Vector3& axisY,
                   Math::Vector3& axisZ) const override;
};
} // namespace Vorn::Cam
