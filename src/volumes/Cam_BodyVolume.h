#pragma once
// The volume of a solid body in part units.

#include "sys/Types.h"

namespace Vorn::Cam
{
// The kernel's mass-property volume of the body times the cube of the kernel-to-part factor of
// the body's part (the work part for a body of no part). Negative (-1) when the tag is no alive
// kernel body or the kernel cannot measure it.
double GetBodyVolume(tag_t body);
} // namespace Vorn::Cam
