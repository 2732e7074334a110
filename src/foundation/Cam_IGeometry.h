#pragma once
// Vorn::Cam::IGeometry: the geometry a feature stands on: its entities by kind (faces, edges,
// arcs, points), its part body, cut volumes, sub-features and named geometry roles.
//
// Answered by Vorn::Cam::Feature and below ("Vorn::Cam::IGeometry"). The getters append tags to
// the caller's list; the tags name objects of the part. Operations that a class does not
// implement raise 580203 (see schema/Schema.h).

#include "om/Object.h"
#include "sys/SharedPtr.h"
#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

namespace Vorn::Geometry
{
class IBody;
}

namespace Vorn::Cam
{
class IFeature;

class IGeometry : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IGeometry";

  virtual void                               GetGeometry(std::vector<tag_t>& entities) const;
  virtual void                               GetFaces(std::vector<tag_t>& faces) const;
  virtual void                               GetEdges(std::vector<tag_t>& edges) const;
  virtual void                               GetArcs(std::vector<tag_t>& arcs) const;
  virtual void                               GetPoints(std::vector<tag_t>& points) const;
  virtual Memory::SharedPtr<Geometry::IBody> GetPartBody() const;
  virtual bool                               Contains(tag_t entity) const;
  virtual void                               GetCutVolumes(std::vector<tag_t>& bodies) const;
  virtual void GetSubFeatures(std::vector<IFeature*>& subFeatures) const;
  virtual void SetSubFeatures(std::vector<IFeature*>& subFeatures);
  virtual void GetGeometryRoles(std::vector<UString>& roles) const;
  virtual void GetGeometryByRole(const UString& role, std::vector<tag_t>& entities) const;

protected:
  IGeometry()           = default;
  ~IGeometry() override = default;
};
} // namespace Vorn::Cam
