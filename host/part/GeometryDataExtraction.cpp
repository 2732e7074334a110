/*
 * Answers both point queries with the null tag, ignoring the argument.
 */
#include "part/GeometryDataExtraction.h"

namespace Vorn::GeometryDataExtraction
{
tag_t GetFaceForPoint(tag_t)
{
  return NULL_TAG;
}

tag_t GetSketchForPoint(tag_t)
{
  return NULL_TAG;
}
} // namespace Vorn::GeometryDataExtraction
