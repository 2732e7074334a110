#pragma once
// How the feature object model reaches the work part's feature recogniser.
//
// The recogniser is owned by the CAM module root of the work part (established on first use) and
// made on first demand by the factory that the recognition subsystem registers with the host.
// Without a work part there is no recogniser. This module filters what the way there raises as
// every caller of the object model needs it: the codes 3935001, 3935002 and 3935013 (no
// recogniser module, the module failed, engine not initialised) mean "no recogniser here": the
// error is reported to the host error system and the answer is null. Any other host error passes
// to the caller; anything else thrown is turned into a host error first.
//
// The feature-type queries below go through the same recogniser. Without one, or without a
// running knowledge engine, they answer false or the empty string.

#include "foundation/Cam_IFeatureRecognizer.h"

namespace Vorn::Cam
{
// The work part's recogniser (made on demand), or null; see the module comment for errors.
IFeatureRecognizer* GetFeatureRecognizer();

// Engine feature-type tree queries (the recogniser's, answered as in IFeatureRecognizer).
UString GetFbmClassSimpleName(const UString& featureType);
bool    IsFbmFeatureTypeDerived(const UString& type, const UString& baseType);
void    ExportFeatureSubGeometry(IFeature* feature, const std::vector<UString>& engineTypes);
} // namespace Vorn::Cam
