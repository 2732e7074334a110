/*
 * Measures the stored entities along the absolute axes, moves the box and the WCS origin into
 * work-part coordinates, builds a block there and hands its tag on through makeResultList.
 */
#include "volumes/Cam_VolumeCalculatorBoundingBox.h"

#include "kernel/BoundBox.h"

namespace Vorn::Cam
{
tag_t VolumeCalculatorBoundingBox::createBoundingBlock() const
{
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double       corner[3], lengths[3];
  if (BOUNDBOX_ask_bounding_box_aligned(m_entities, identity, corner, lengths) != 0)
    return NULL_TAG;
  double wcs[3], origin[3], workCorner[3], workOrientation[9];
  WCS_ask_origin(wcs);
  BOUNDBOX_convert_coords_from_assem_to_work(wcs, origin);
  // The identity axes are converted too, so the block stays aligned with the absolute axes even
  // where the work part is turned against them.
  BOUNDBOX_convert_box_from_assem_to_work(corner, identity, workCorner, workOrientation);
  const double offsets[6] = {0, 0, 0, 0, 0, 0};
  tag_t        block      = NULL_TAG;
  if (BOUNDBOX_create_boundary_ov_block(origin, workCorner, workOrientation, lengths, offsets,
                                        &block) != 0)
    return NULL_TAG;
  return block;
}

std::vector<int> VolumeCalculatorBoundingBox::doCreateFeatureBodies()
{
  const std::vector<tag_t> result = makeResultList(createBoundingBlock());
  return {result.begin(), result.end()};
}
} // namespace Vorn::Cam
