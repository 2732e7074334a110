#pragma once
// Vorn::Cam::RegionBoundaryRule: the geometry rule of a region boundary feature. Its faces are the
// region of the part that the collector's boundary edges enclose around the seed face, found by the
// host's region search each time the rule is evaluated, so they follow the part when the model
// changes.
//
// Options: follow tangent edges (the boundary also takes in the edges that continue a picked edge
// within the angle tolerance, in degrees; off after creation) and cross interior edges (take in
// what lies inside the region's faces, such as holes in a pocket floor; off after creation). The
// rule passes the values on as they are: checking them is the host's.

#include "foundation/Cam_GeometryRule.h"

namespace Vorn::Cam
{
class RegionBoundaryRule : public Schema::Generated<RegionBoundaryRule, GeometryRule>
{
  MF_SCHEMA_CLASS(RegionBoundaryRule);

public:
  static constexpr const char* kClassName = "Vorn::Cam::RegionBoundaryRule";
  static int                   ThisClassId;
  static OM::AttributeId       m_dAngleToleranceAttId, m_traverseInteriorEdgesAttId,
      m_useTangentEdgeAnglesAttId;

  // Appends the region's faces in the host's order (the vector is not cleared).
  void Evaluate(std::vector<tag_t>& faces) override;

  double GetAngleTolerance() const { return m_dAngleTolerance; }
  void   SetAngleTolerance(double degrees);
  bool   GetTraverseInteriorEdges() const { return m_traverseInteriorEdges; }
  void   SetTraverseInteriorEdges(bool traverse);
  bool   GetUseTangentEdgeAngles() const { return m_useTangentEdgeAngles; }
  void   SetUseTangentEdgeAngles(bool use);

protected:
  RegionBoundaryRule() = default;

  void InitCreate(OM::TaggedObject* owner, SC_collector* collector, tag_t seed);

private:
  friend struct RegionBoundaryRuleFactory;
  friend const Schema::SchemaRegistration& RegisterRegionBoundaryRuleSchema();

  double m_dAngleTolerance       = 0.0;
  bool   m_traverseInteriorEdges = false;
  bool   m_useTangentEdgeAngles  = false;
};

struct RegionBoundaryRuleFactory
{
  // A new rule owned by owner for the boundary edges of collector around the seed face.
  static RegionBoundaryRule* Create(OM::TaggedObject* owner, SC_collector* collector, tag_t seed);
};

// Registers the schema "Vorn::Cam::RegionBoundaryRule" (done at load; tests may call it again).
const Schema::SchemaRegistration& RegisterRegionBoundaryRuleSchema();
} // namespace Vorn::Cam
