// Abstract bodies of the operations of IGeometry: each raises 580203 naming the operation and
// the class of the object that lacks it.
#include "foundation/Cam_IGeometry.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
// Source name passed to the macro by the bodies of IGeometry.
constexpr const char* kSource = "Cam_IGeometry_SchemaRegistrant";
}

// The list queries deliver through the vector argument. This body does not touch it, so after a
// raise it still holds whatever the caller had put there, and it is not cleared.
void IGeometry::GetGeometry(std::vector<tag_t>&) const
{
  MF_ABSTRACT_METHOD(IGeometry, GetGeometry, kSource);
}

void IGeometry::GetFaces(std::vector<tag_t>&) const
{
  MF_ABSTRACT_METHOD(IGeometry, GetFaces, kSource);
}

void IGeometry::GetEdges(std::vector<tag_t>&) const
{
  MF_ABSTRACT_METHOD(IGeometry, GetEdges, kSource);
}

void IGeometry::GetArcs(std::vector<tag_t>&) const
{
  MF_ABSTRACT_METHOD(IGeometry, GetArcs, kSource);
}

void IGeometry::GetPoints(std::vector<tag_t>&) const
{
  MF_ABSTRACT_METHOD(IGeometry, GetPoints, kSource);
}

// Returned as a shared pointer by value, unlike the tag lists around it.
Memory::SharedPtr<Geometry::IBody> IGeometry::GetPartBody() const
{
  MF_ABSTRACT_METHOD(IGeometry, GetPartBody, kSource);
}

bool IGeometry::Contains(tag_t) const
{
  MF_ABSTRACT_METHOD(IGeometry, Contains, kSource);
}

void IGeometry::GetCutVolumes(std::vector<tag_t>&) const
{
  MF_ABSTRACT_METHOD(IGeometry, GetCutVolumes, kSource);
}

void IGeometry::GetSubFeatures(std::vector<IFeature*>&) const
{
  MF_ABSTRACT_METHOD(IGeometry, GetSubFeatures, kSource);
}

// Takes a non-const reference although it is the setter, so a temporary list cannot be passed.
void IGeometry::SetSubFeatures(std::vector<IFeature*>&)
{
  MF_ABSTRACT_METHOD(IGeometry, SetSubFeatures, kSource);
}

void IGeometry::GetGeometryRoles(std::vector<UString>&) const
{
  MF_ABSTRACT_METHOD(IGeometry, GetGeometryRoles, kSource);
}

// GetGeometryRoles lists role names and this query takes one, but neither default body calls the
// other.
void IGeometry::GetGeometryByRole(const UString&, std::vector<tag_t>&) const
{
  MF_ABSTRACT_METHOD(IGeometry, GetGeometryByRole, kSource);
}
} // namespace Vorn::Cam
