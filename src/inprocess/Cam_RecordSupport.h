#pragma once
// Small pieces the volume records of this subsystem share: the two preview switches (each read
// once per process), a caught host error turned into its code and logged, a body's copy and its
// faces.

#include "sys/Types.h"

#include <exception>
#include <vector>

namespace Vorn::Cam::RecordSupport
{
bool CutVolumePreview(); // TELV_CAM_CUT_VOLUME_PREVIEW enabled
bool FeaturePreview();   // TELV_CAM_FAM_FAZ_PREVIEW enabled
// The code of the caught error (the host's severe code when it has none), logged with the place
// and what was being done.
int CodeOf(const std::exception_ptr& error, const char* file, int line, const char* what);
// The first body a copy calculator makes of the kernel body, NULL_TAG when none.
tag_t FirstCopyOf(tag_t kernelBody);
// The kernel faces of a kernel body; empty when the kernel refuses.
std::vector<tag_t> KernelFaces(tag_t body);
} // namespace Vorn::Cam::RecordSupport
