#pragma once
// The calculator factory's entry points that the feature object model calls, as a registry.
//
// The cut-volume subsystem registers its factory functions here when it is loaded; until it has,
// every entry answers none (a null calculator), which the callers take as "no volume can be
// computed". Registering again replaces the entries; Reset empties them (library unload, tests).
// Each entry hands its calculator to the caller, who owns it.

#include "foundation/Cam_IFaceAnalysis.h"
#include "foundation/Cam_IVolumeCalculator.h"

#include <functional>
#include <memory>
#include <vector>

class PARAM; // the host's operation parameters (cam/Param.h)

namespace Vorn::Cam
{
class IInProcessFeature;

namespace VolumeCalculatorEntries
{
using Calculator = std::unique_ptr<IVolumeCalculator>;

struct Entries
{
  std::function<Calculator(IInProcessFeature*)>             adjustToIPW;
  std::function<Calculator(IFeature*, bool, bool)>          cutterAtDepth;
  std::function<Calculator(IFeature*, bool, bool)>          parametricFeature;
  std::function<Calculator(IFeature*, const UString& type)> parametricFeatureBase;
  std::function<Calculator(IFeature*, const PARAM*)>        machiningFeatureInfer;
  std::function<Calculator(IFeature*, bool)>                alreadyMachined;
  std::function<Calculator(IFeature*)>                      machinedTooMuch;
  std::function<Calculator(IFeature*)>                      notYetMachined;
  std::function<std::unique_ptr<IFaceAnalysis>()>           faceAnalysis;
  // The volume factory: the kernel bodies a feature removes, made from its named attributes.
  // The caller owns the bodies.
  std::function<std::vector<int>(const IFeature*)> featureVolume;
  // The volume factory let go of (its creators with it); the next request makes a new one.
  std::function<void()> releaseFeatureVolume;
};

void           Register(const Entries& entries);
void           Reset();
const Entries& Get();

// The factory calls; none while the entry is not registered.
Calculator CreateAdjustToIPWCalculator(IInProcessFeature* feature);
Calculator CreateCutterAtDepthCalculator(IFeature* feature, bool first, bool second);
Calculator CreateParametricFeatureCalculator(IFeature* feature, bool first, bool second);
Calculator CreateParametricFeatureBaseCalculator(IFeature* feature, const UString& type);
Calculator CreateMachiningFeatureInferCalculator(IFeature* feature, const PARAM* parameters);
Calculator CreateAlreadyMachinedCalculator(IFeature* feature, bool flag);
Calculator CreateMachinedTooMuchCalculator(IFeature* feature);
Calculator CreateNotYetMachinedCalculator(IFeature* feature);
// A new face analysis; none while the entry is not registered.
std::unique_ptr<IFaceAnalysis> CreateFaceAnalysis();
// The volume factory's kernel bodies for the feature; none while the factory is not registered
// or for a null feature.
std::vector<int> CreateFeatureVolume(const IFeature* feature);
// The volume factory deleted, when there is one; nothing while the entry is not registered.
void ReleaseFeatureVolume();
} // namespace VolumeCalculatorEntries
} // namespace Vorn::Cam
