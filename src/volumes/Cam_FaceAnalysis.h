#pragma once
// Vorn::Cam::FaceAnalysis: the face questions of the cut-volume code, answered on the kernel.
//
// AskClosedAdjacent tells which faces of a feature body lie against faces of the part: faces that
// cross a part face or lie inside the part are closed; faces that abut a part face are closed when
// the two touch over an area (the intersection of their sheets has an area above the squared
// length tolerance), so faces that meet the part only along an edge stay open. Faces of the
// feature body that are not in the list given are ignored. The kernel work of the area test is
// rolled back; exceptions are contained and the faces found until then stay.
//
// ClassifyFacesByNormal sorts planar faces by their normal at the middle of their parameter box
// against a unit direction (same, opposite within the number tolerance); other faces go to
// "other". Points are kernel coordinates. Log lines (SetLogProgress) go to the listing window.

#include "foundation/Cam_IFaceAnalysis.h"

#include <memory>

namespace Vorn::Cam
{
class FaceAnalysis : public IFaceAnalysis
{
public:
  static std::unique_ptr<IFaceAnalysis> Create();

  void SetLogProgress(bool on) override { m_logProgress = on; }
  bool GetLogProgress() const override { return m_logProgress; }
  bool AskClosedAdjacent(const std::vector<tag_t>& featureFaces, const tag_t* featureTransform,
                         const std::vector<tag_t>& partFaces, const tag_t* partTransform,
                         std::vector<tag_t>& closed) override;
  void AskAdjacentFaces(const std::vector<tag_t>& featureFaces, const std::vector<tag_t>& partFaces,
                        std::vector<tag_t>& closed) override;
  bool ClassifyFacesByNormal(const std::vector<tag_t>& faces, const Math::Vector3& direction,
                             std::vector<tag_t>& same, std::vector<tag_t>& other,
                             std::vector<tag_t>& opposite) override;
  bool IsPlanarFace(tag_t face) override;
  bool AskFaceMidPointAndNormal(tag_t face, Math::Point3& point, Math::Vector3& normal) override;
  bool IsNormalParallel(tag_t face, const Math::Vector3& vector) override;
  bool IsNormalPerpendicular(tag_t face, const Math::Vector3& vector) override;
  bool AskVertexCentroid(tag_t face, Math::Point3& point) override;

  static const char* GetClashTypeName(int type);

private:
  bool areaTouches(int index, tag_t partFace, tag_t featureFace, tag_t partTransform,
                   tag_t featureTransform);
  void log(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  bool m_logProgress = false;
};

// Registers the face analysis as the feature object model's face-analysis entry, keeping the
// other entries as they are. Run at library load.
void RegisterFaceAnalysisEntry();
} // namespace Vorn::Cam
