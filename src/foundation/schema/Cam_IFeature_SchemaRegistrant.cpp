// Abstract bodies of the operations of IFeature: each raises 580203 naming the operation and
// the class of the object that lacks it.
#include "foundation/Cam_IFeature.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
// Source name passed to the macro by the bodies of IFeature.
constexpr const char* kSource = "Cam_IFeature_SchemaRegistrant";
}

// The string is returned by value, yet a class without this operation gives no empty string; it
// raises.
UString IFeature::GetType() const
{
  MF_ABSTRACT_METHOD(IFeature, GetType, kSource);
}

bool IFeature::IsSuppressed() const
{
  MF_ABSTRACT_METHOD(IFeature, IsSuppressed, kSource);
}

CSYSTEM* IFeature::GetCoordinateSystem() const
{
  MF_ABSTRACT_METHOD(IFeature, GetCoordinateSystem, kSource);
}

// The three arguments are non-const references, so a caller needs named variables and cannot pass
// temporaries.
bool IFeature::SetCoordinateSystem(Math::Point3&, Math::Vector3&, Math::Vector3&)
{
  MF_ABSTRACT_METHOD(IFeature, SetCoordinateSystem, kSource);
}

// Position and the three axes are four separate operations. This body raises before any result, so
// false is not how a lacking class answers, and the point passed in stays as it was.
bool IFeature::GetPosition(Math::Point3&) const
{
  MF_ABSTRACT_METHOD(IFeature, GetPosition, kSource);
}

bool IFeature::GetAxisX(Math::Vector3&) const
{
  MF_ABSTRACT_METHOD(IFeature, GetAxisX, kSource);
}

bool IFeature::GetAxisY(Math::Vector3&) const
{
  MF_ABSTRACT_METHOD(IFeature, GetAxisY, kSource);
}

bool IFeature::GetAxisZ(Math::Vector3&) const
{
  MF_ABSTRACT_METHOD(IFeature, GetAxisZ, kSource);
}

IAttribute* IFeature::GetAttributeByName(const UString&) const
{
  MF_ABSTRACT_METHOD(IFeature, GetAttributeByName, kSource);
}

IFeature* IFeature::Clone(OM::TaggedObject*) const
{
  MF_ABSTRACT_METHOD(IFeature, Clone, kSource);
}

// Does not build on Clone, nor Clone on this; each has to be supplied by the class.
bool IFeature::Copy(const IFeature*)
{
  MF_ABSTRACT_METHOD(IFeature, Copy, kSource);
}

double IFeature::GetVolumetricSize() const
{
  MF_ABSTRACT_METHOD(IFeature, GetVolumetricSize, kSource);
}

// Not const, unlike most queries here, so it cannot be called through a pointer to const IFeature.
// CanFlipDirection has the same restriction.
bool IFeature::IsEqual(const IFeature*)
{
  MF_ABSTRACT_METHOD(IFeature, IsEqual, kSource);
}

UString IFeature::GetFeatureName() const
{
  MF_ABSTRACT_METHOD(IFeature, GetFeatureName, kSource);
}

// With no return value, the raise is the only sign that the role was not added.
void IFeature::AddRole(const UString&, const std::vector<tag_t>&)
{
  MF_ABSTRACT_METHOD(IFeature, AddRole, kSource);
}

FeatureRole* IFeature::GetRole(const UString&) const
{
  MF_ABSTRACT_METHOD(IFeature, GetRole, kSource);
}

void IFeature::GetRoles(std::vector<FeatureRole*>&) const
{
  MF_ABSTRACT_METHOD(IFeature, GetRoles, kSource);
}

tag_t IFeature::GetTag() const
{
  MF_ABSTRACT_METHOD(IFeature, GetTag, kSource);
}

void IFeature::Lock(bool)
{
  MF_ABSTRACT_METHOD(IFeature, Lock, kSource);
}

bool IFeature::IsLocked() const
{
  MF_ABSTRACT_METHOD(IFeature, IsLocked, kSource);
}

bool IFeature::CanFlipDirection()
{
  MF_ABSTRACT_METHOD(IFeature, CanFlipDirection, kSource);
}

// Does not consult CanFlipDirection in this body; a class lacking either operation raises on that
// one.
void IFeature::FlipDirection(bool)
{
  MF_ABSTRACT_METHOD(IFeature, FlipDirection, kSource);
}
} // namespace Vorn::Cam
