#pragma once
// The calculator factory: the only place calculators are made. Each function hands its
// calculator, configured with what it was given, to the caller, who owns it.

#include "foundation/Cam_IVolumeCalculator.h"
#include "sys/Types.h"

#include <memory>
#include <vector>

class OPR;
namespace Vorn
{
class NCFEAT;
}
namespace Vorn::Cam
{
class IMotionPath;
}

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

// The bodies an operation's tool path sweeps (along the motion path when one is given), and the
// floor-wall volume of an NC feature record (blank body, floor switch). None while those
// calculators are not built: the callers then have no volume.
Calculator CreateToolPathCalculator(const OPR* operation, IMotionPath* motionPath);
Calculator CreateFloorWallFeatureCalculator(NCFEAT* record, unsigned blankBody, bool floor);
} // namespace Vorn::Cam::VolumeCalculatorFactory
