/*
 * Each calculator reads getBodies(), works on its front entry and returns a list built through
 * addUnique, or an empty list when there is no input.
 */
#include "volumes/Cam_VolumeCalculatorBodies.h"

#include "kernel/qb.h"
#include "part/Toler.h"
#include "sys/Error.h"

namespace Vorn::Cam
{
std::vector<int> VolumeCalculatorCopyBody::doCreateFeatureBodies()
{
  const std::vector<tag_t>& bodies = getBodies();
  if (bodies.empty())
    return {};
  std::vector<int> result;
  addUnique(result, copyBody(bodies.front()));
  return result;
}

std::vector<int> VolumeCalculatorTransformBody::doCreateFeatureBodies()
{
  const std::vector<tag_t>& bodies = getBodies();
  if (bodies.empty())
    return {};
  std::vector<int> result;
  addUnique(result, transformOneBody(bodies.front(), getTransform()));
  return result;
}

tag_t VolumeCalculatorTransformBody::transformOneBody(tag_t body, tag_t transform) const
{
  // With a null transform the body's own tag goes back, so the caller still lists it as a result.
  if (body == NULL_TAG || transform == NULL_TAG)
    return body;
  QB_TRACK_r_t          tracking{};
  const QB_ERROR_code_t code =
      QB_BODY_transform_2(body, transform, TOLER_ask_distance_tol() * vksfac(), &tracking);
  // Freed before the code is tested, because ERROR_RAISE would otherwise leave the tracking data
  // allocated.
  QB_TOPOL_track_r_f(&tracking);
  if (code != QB_ERROR_no_errors)
    ERROR_RAISE(3935040, "The kernel could not move body %d", static_cast<int>(body));
  return body;
}
} // namespace Vorn::Cam
