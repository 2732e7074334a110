#pragma once
// How the feature object model reaches the work part's feature recogniser.
//
// The recogniser is owned by the CAM module root of the work part and made on first demand; the
// recognition subsystem registers, when the library is loaded, the provider that answers it. This
// module filters what the provider raises as every caller of the object model needs it:
// the library's codes 3935001, 3935002 and 3935013 (no CAM session, no module root, engine not
// initialised) mean "no recogniser here": the error is reported to the host error system and the
// answer is null. Any other host error passes to the caller; anything else thrown is turned into a
// host error first.
//
// The feature-type queries below go through the same recogniser. Without one, or without a
// running knowledge engine, they answer false or the empty string.

#include "foundation/Cam_IFeatureRecognizer.h"

namespace Vorn::Cam
{
namespace FeatureRecognizerAccess
{
// Answers the work part's recogniser, made when create is true; null when there is none. May
// raise host errors.
using Provider = IFeatureRecognizer* (*)(bool create);

// Installs the provider (null removes it); answers the one it replaces.
Provider SetProvider(Provider provider);
} // namespace FeatureRecognizerAccess

// The work part's recogniser (made on demand), or null; see the module comment for errors.
IFeatureRecognizer* GetFeatureRecognizer();

// Engine feature-type tree queries (the recogniser's, answered as in IFeatureRecognizer).
UString GetFbmClassSimpleName(const UString& featureType);
bool    IsFbmFeatureTypeDerived(const UString& type, const UString& baseType);
void    ExportFeatureSubGeometry(IFeature* feature, const std::vector<UString>& engineTypes);
} // namespace Vorn::Cam
