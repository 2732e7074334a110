#pragma once
// Vorn::Cam::IFaceAnalysis: the geometric questions about faces that the cut-volume code and the
// in-process features ask when they sort a cut volume's faces (open or closed, how planar faces
// lie against a direction). Faces are kernel tags, except in AskAdjacentFaces (part-level faces).
// Output lists are appended to. A transform pointer that points at 0 means no transform.
//
// Made by the face analysis factory of the cut-volume subsystem (reached through
// Cam_VolumeCalculatorEntries.h); the caller owns the object and deletes it through this
// interface, so the destructor is virtual.

#include "sys/Point3.h"
#include "sys/Types.h"
#include "sys/Vector3.h"

#include <vector>

namespace Vorn::Cam
{
class IFaceAnalysis
{
public:
  virtual ~IFaceAnalysis() = default;

  virtual void SetLogProgress(bool on)                                                   = 0;
  virtual bool AskClosedAdjacent(const std::vector<tag_t>& featureFaces,
                                 const tag_t* featureTransform, const std::vector<tag_t>& partFaces,
                                 const tag_t* partTransform, std::vector<tag_t>& closed) = 0;
  virtual void AskAdjacentFaces(const std::vector<tag_t>& featureFaces,
                                const std::vector<tag_t>& partFaces,
                                std::vector<tag_t>&       closed)                              = 0;
  // Planar faces whose normal is the direction (same), its opposite (opposite), anything else
  // (other); always true.
  virtual bool ClassifyFacesByNormal(const std::vector<tag_t>& faces,
                                     const Math::Vector3& direction, std::vector<tag_t>& same,
                                     std::vector<tag_t>& other, std::vector<tag_t>& opposite)   = 0;
  virtual bool IsPlanarFace(tag_t face)                                                         = 0;
  virtual bool AskFaceMidPointAndNormal(tag_t face, Math::Point3& point, Math::Vector3& normal) = 0;
  virtual bool IsNormalParallel(tag_t face, const Math::Vector3& vector)                        = 0;
  virtual bool IsNormalPerpendicular(tag_t face, const Math::Vector3& vector)                   = 0;
  virtual bool AskVertexCentroid(tag_t face, Math::Point3& point)                               = 0;
  virtual bool GetLogProgress() const                                                           = 0;

protected:
  IFaceAnalysis() = default;
};
} // namespace Vorn::Cam
