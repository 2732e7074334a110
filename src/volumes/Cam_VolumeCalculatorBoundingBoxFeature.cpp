/*
 * Builds a box around the selected faces, cuts the owning body from it and passes the pieces with
 * those faces through removeDisconnectedBodies. The part body, when there is one, is cut away as
 * well. What remains is marked open or closed and then moved by the calculator's transform.
 */
#include "sys/Error.h"
#include "volumes/Cam_VolumeCalculatorBoundingBox.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

namespace Vorn::Cam
{
bool VolumeCalculatorBoundingBoxFeature::CheckInput()
{
  if (m_faces.empty())
    ERROR_RAISE(3935040, "No geometry (faces) selected");
  return true;
}

std::vector<int> VolumeCalculatorBoundingBoxFeature::doCreateFeatureBodies()
{
  auto        boxCalculator = VolumeCalculatorFactory::CreateBoundingBoxCalculator(m_faces);
  const tag_t box           = getSingleBody(boxCalculator->CreateFeatureBodies());
  if (box == NULL_TAG)
    return {};
  // The part owning the faces is cut from the box through a copy, so the part stays as it is.
  const tag_t owner = GetKernelBodyOfSolid(m_faces.front());
  auto        cut   = VolumeCalculatorFactory::CreateSubtractBodyCalculator(static_cast<int>(box),
                                                                            static_cast<int>(owner));
  cut->SetLogProgress(getLogProgress());
  const std::vector<int> pieces = cut->CreateFeatureBodies();
  std::vector<tag_t>     candidates(pieces.begin(), pieces.end());
  candidates = removeDisconnectedBodies(getKernelFaces(getPrototypes(m_faces)), candidates);
  const tag_t partBody = getPartBodyOfFeature();
  // Without a part body the pieces stay cut by the owner alone, and the marking below only logs a
  // warning.
  if (partBody != NULL_TAG)
    candidates = subtractFromBodies(partBody, candidates);
  // Marking comes before the transform, because the pieces are compared with a part body that is
  // not moved along with them.
  markFacesOpenClosed(candidates, partBody, Math::Vector3(0.0, 0.0, 1.0));
  transformBodies(candidates, getTransform());
  return {candidates.begin(), candidates.end()};
}
} // namespace Vorn::Cam
