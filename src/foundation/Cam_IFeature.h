#pragma once
// Vorn::Cam::IFeature: what every other subsystem asks of a machining feature: its type, its
// coordinate system (origin and axes in part units, Z the machining direction), its attributes,
// roles, lock and direction flip.
//
// Answered by Vorn::Cam::Feature and every class below it ("Vorn::Cam::IFeature"). Returned
// objects (coordinate system, attributes, roles) belong to the feature or the part. Operations
// that a class does not implement raise 580203 (see schema/Schema.h).

#include "om/Object.h"
#include "sys/Point3.h"
#include "sys/Types.h"
#include "sys/UString.h"
#include "sys/Vector3.h"

#include <vector>

namespace Vorn
{
class CSYSTEM;
}

namespace Vorn::Cam
{
class IAttribute;
class FeatureRole;

class IFeature : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IFeature";

  virtual UString     GetType() const;
  virtual bool        IsSuppressed() const;
  virtual CSYSTEM*    GetCoordinateSystem() const;
  virtual bool        SetCoordinateSystem(Math::Point3& origin, Math::Vector3& x, Math::Vector3& y);
  virtual bool        GetPosition(Math::Point3& position) const;
  virtual bool        GetAxisX(Math::Vector3& axis) const;
  virtual bool        GetAxisY(Math::Vector3& axis) const;
  virtual bool        GetAxisZ(Math::Vector3& axis) const;
  virtual IAttribute* GetAttributeByName(const UString& name) const;
  virtual IFeature*   Clone(OM::TaggedObject* owner) const;
  virtual bool        Copy(const IFeature* source);
  virtual double      GetVolumetricSize() const;
  virtual bool        IsEqual(const IFeature* other);
  virtual UString     GetFeatureName() const;
  virtual void        AddRole(const UString& name, const std::vector<tag_t>& entities);
  virtual FeatureRole* GetRole(const UString& name) const;
  virtual void         GetRoles(std::vector<FeatureRole*>& roles) const;
  virtual tag_t        GetTag() const;
  virtual void         Lock(bool locked);
  virtual bool         IsLocked() const;
  virtual bool         CanFlipDirection();
  virtual void         FlipDirection(bool flip);

protected:
  IFeature()           = default;
  ~IFeature() override = default;
};
} // namespace Vorn::Cam
