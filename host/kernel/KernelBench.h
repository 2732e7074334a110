#pragma once
// Measurement aid for benchmarks: the same subtraction as QB_BODY_boolean_2, done by the modeller
// alone on the bodies' shapes, without the registry's history bookkeeping. Nothing in the session
// changes; the answer is the volume of the result (metres cubed), or a negative value when the
// modeller failed or a tag is not an alive body.

#include "sys/Types.h"

#include <vector>

namespace Vorn::Kernel
{
double RawSubtractVolume(tag_t target, const std::vector<tag_t>& tools);
} // namespace Vorn::Kernel
