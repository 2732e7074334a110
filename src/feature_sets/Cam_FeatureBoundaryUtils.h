#pragma once
// What the boundary engines and the distribution handlers share: the engine factories, the
// process-wide table of distribution messages, the listing-window printer, the cast of a tag to an
// operation, and the test whether a feature lies on the planes of a group's members.
//
// The message table has 100 entries, filled once at load (InitInfoTable); unlisted entries are
// empty. Entry texts with "%s" take a feature or object name as the argument, never as the format.

#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

class OPR;
class NCGRP;

namespace Vorn::Cam
{
class IFeature;
class IFeatureBoundaryEngine;

namespace FeatureBoundaryUtils
{
inline constexpr int         kInfoTableSize   = 100;
inline constexpr std::size_t kPrintBufferSize = 12292;

IFeatureBoundaryEngine* CreateMillBoundaryEngine();
IFeatureBoundaryEngine* CreateWedmBoundaryEngine();

void InitInfoTable();
// The entry's text; null outside 0 to 99, empty for an unfilled entry.
const char* GetInfoString(int index);
// One formatted line (cut at 12291 bytes) through the host's message translation into the
// listing window. A null format writes nothing; an exception is reported and the line lost.
void PrintInfo(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

OPR* TagToOperation(tag_t tag);

// Whether the feature lies on every plane (parameter 3007) of the group's members: each plane's
// normal within 1e-6 of one of the feature's access vectors, and its height above the feature's
// first position within 1e-6 of one of the levels. True without planes or access vectors.
bool IsFeatureOnOperationPlanes(const NCGRP* group, const std::vector<double>& levels,
                                IFeature* feature);
} // namespace FeatureBoundaryUtils
} // namespace Vorn::Cam
