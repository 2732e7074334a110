#pragma once
// Calculators that sweep or reshape bodies with one kernel operation each.
//
//   VolumeCalculatorExtrudeSheet  a solid swept from a planar profile sheet along a vector
//   VolumeCalculatorSpinSheet     a solid swept from a planar profile sheet round an axis (the
//                                 profile is left as it is; the solid is the caller's)
//   VolumeCalculatorSweepFaces    planar faces swept in place along a vector in kernel units;
//                                 3935047 for a vector of no length; gives no bodies
//   VolumeCalculatorOffsetFaces   planar faces moved in place along their normals by a distance in
//                                 part units; 3935048 for 0, 3935039 when the kernel refuses;
//                                 gives the body of the first face
//   VolumeCalculatorTrimFaces     the input bodies cut at each planar trim face, keeping what lies
//                                 behind it (against its normal); a face that cuts nothing, and a
//                                 face that is not planar, leave the bodies as they are
//   VolumeCalculatorSheetFromEdges / SheetFromWire  a planar sheet spanned by edges or a wire

#include "volumes/Cam_VolumeCalculatorBase.h"

#include "sys/Point3.h"

namespace Vorn::Cam
{
class VolumeCalculatorExtrudeSheet : public VolumeCalculatorBase
{
public:
  // Raises 3935035 without a profile and 3935036 for an extrusion of no length.
  bool        CheckInput() override;
  const char* GetName() const override { return "ExtrudeSheet"; }
  // Direction times distance, kernel units.
  void SetExtrusion(const Math::Vector3& extrusion) { m_extrusion = extrusion; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  Math::Vector3 m_extrusion{0.0, 0.0, 1.0};
};

class VolumeCalculatorSpinSheet : public VolumeCalculatorBase
{
public:
  // Raises 3935035 without a profile, 3935040 for an axis of no length or an angle outside
  // (0, 2 pi].
  bool        CheckInput() override;
  const char* GetName() const override { return "SpinSheet"; }
  // The axis point in part units, the angle in radians.
  void SetAxis(const Math::Point3& point, const Math::Vector3& direction)
  {
    m_point     = point;
    m_direction = direction;
  }
  void SetAngle(double angle) { m_angle = angle; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  Math::Point3  m_point{0.0, 0.0, 0.0};
  Math::Vector3 m_direction{0.0, 0.0, 1.0};
  double        m_angle = 6.283185307179586;
};

class VolumeCalculatorSweepFaces : public VolumeCalculatorBase
{
public:
  VolumeCalculatorSweepFaces(const std::vector<tag_t>& faces, const Math::Vector3& sweep)
      : m_faces(faces), m_sweep(sweep)
  {
  }
  bool        CheckInput() override;
  const char* GetName() const override { return "SweepFaces"; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  std::vector<tag_t> m_faces;
  Math::Vector3      m_sweep;
};

class VolumeCalculatorOffsetFaces : public VolumeCalculatorBase
{
public:
  VolumeCalculatorOffsetFaces(const std::vector<tag_t>& faces, double distance)
      : m_faces(faces), m_distance(distance)
  {
  }
  bool        CheckInput() override;
  const char* GetName() const override { return "OffsetFaces"; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  std::vector<tag_t> m_faces;
  double             m_distance;
};

class VolumeCalculatorTrimFaces : public VolumeCalculatorBase
{
public:
  explicit VolumeCalculatorTrimFaces(const std::vector<tag_t>& faces) : m_faces(faces) {}
  bool        CheckInput() override;
  const char* GetName() const override { return "TrimFaces"; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  std::vector<tag_t> trimBodiesAtFace(const std::vector<tag_t>& bodies, tag_t face);
  tag_t              pickFaceAlongNormal(tag_t body, tag_t face, const QB_VECTOR_t& point);

  std::vector<tag_t> m_faces;
};

class VolumeCalculatorSheetFromEdges : public VolumeCalculatorBase
{
public:
  explicit VolumeCalculatorSheetFromEdges(const std::vector<tag_t>& edges) : m_edges(edges) {}
  bool        CheckInput() override { return !m_edges.empty(); }
  const char* GetName() const override { return "SheetFromEdges"; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  std::vector<tag_t> m_edges;
};

class VolumeCalculatorSheetFromWire : public VolumeCalculatorBase
{
public:
  explicit VolumeCalculatorSheetFromWire(tag_t wire) : m_wire(wire) {}
  bool        CheckInput() override { return m_wire != NULL_TAG; }
  const char* GetName() const override { return "SheetFromWire"; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  tag_t m_wire;
};
} // namespace Vorn::Cam
