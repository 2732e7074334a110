#pragma once
// Hole segments of a computed removal volume, read from its face graph (kernel/FaceGraph.h).
//
// A removal volume that one drill cuts is a solid of revolution: a convex cylinder closed by a
// flat end at the opening and, at the far end, either a flat end or the drill's point. Such a
// body reads as one hole segment ("ZQHOLE-SEGMENT") of the hole the volume belongs to: its frame
// at the flat end with z along the drill's travel, its diameter, the length of its cylinder as
// depth and the point's full angle (180 for a flat end). A body flat at both ends can be drilled
// from either: the reading from its other end follows as an alternative.
//
// Only the classes of hole segments take such a reading, so a search for other features finds
// nothing on a pin or a shaft. Values are in part units, angles in degrees.

#include "fbm/RoundFeatureFinder.h"

namespace Vorn::Mfg::Core
{
std::vector<RoundFeature> FindHoleSegmentVolumes(const Kernel::FaceGraph&  graph,
                                                 const RoundFinderOptions& options);
} // namespace Vorn::Mfg::Core
