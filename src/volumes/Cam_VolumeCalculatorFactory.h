#pragma once
// The calculator factory: the only place calculators are made. Each function hands its
// calculator, configured with what it was given, to the caller, who owns it.

#include "foundation/Cam_IVolumeCalculator.h"
#include "sys/Types.h"

#include <memory>
#include <vector>

namespace Vorn::Cam::VolumeCalculatorFactory
{
using Calculator = std::unique_ptr<IVolumeCalculator>;

// Each target minus all tools (copies of the tools are used).
Calculator CreateSubtractBodyCalculator(const std::vector<int>& targets,
                                        const std::vector<int>& tools);
Calculator CreateSubtractBodyCalculator(int target, int tool);
// The subtract with the kernel's face-matching option token given by the caller.
Calculator CreateSheetSubtractBodyCalculator(int target, int tool, int option);
// The target united with the tool itself.
Calculator CreateUniteBodyCalculator(int target, int tool);
// Each target intersected with all tools (copies of the tools are used).
Calculator CreateIntersectBodyCalculator(const std::vector<int>& targets,
                                         const std::vector<int>& tools);
// A copy of the body.
Calculator CreateCopyBodyCalculator(int body);
// The body moved in place by the kernel transform.
Calculator CreateTransformBodyCalculator(int body, int transform);
} // namespace Vorn::Cam::VolumeCalculatorFactory
