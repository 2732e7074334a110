/*
 * Forwards requests for calculators, face analysis and feature volumes to functions that another
 * subsystem has registered. Callers use the Create functions without knowing who answers; an entry
 * that is not set yields an empty result instead of a failed call. The entries are shared by the
 * whole process, so Register and Reset affect later requests from every caller.
 */
#include "foundation/Cam_VolumeCalculatorEntries.h"

#include "foundation/ServiceRegistry.h"

namespace Vorn::Cam::VolumeCalculatorEntries
{
namespace
{
using Registry = ServiceRegistry<Entries>;
Entries& entries()
{
  return Registry::Current();
}

// Tests the std::function before calling it, because calling an empty one throws
// std::bad_function_call. An empty entry gives a null calculator.
template <class F, class... A> Calculator call(const F& entry, A&&... args)
{
  return entry ? entry(std::forward<A>(args)...) : Calculator();
}
} // namespace

void Register(const Entries& given)
{
  Registry::Register(given);
}

void Reset()
{
  Registry::Reset();
}

const Entries& Get()
{
  return Registry::Current();
}

Calculator CreateAdjustToIPWCalculator(IInProcessFeature* feature)
{
  return call(entries().adjustToIPW, feature);
}
Calculator CreateCutterAtDepthCalculator(IFeature* feature, bool first, bool second)
{
  return call(entries().cutterAtDepth, feature, first, second);
}
Calculator CreateParametricFeatureCalculator(IFeature* feature, bool first, bool second)
{
  return call(entries().parametricFeature, feature, first, second);
}
Calculator CreateParametricFeatureBaseCalculator(IFeature* feature, const UString& type)
{
  return call(entries().parametricFeatureBase, feature, type);
}
Calculator CreateMachiningFeatureInferCalculator(IFeature* feature, const PARAM* parameters)
{
  return call(entries().machiningFeatureInfer, feature, parameters);
}
Calculator CreateAlreadyMachinedCalculator(IFeature* feature, bool flag)
{
  return call(entries().alreadyMachined, feature, flag);
}
Calculator CreateMachinedTooMuchCalculator(IFeature* feature)
{
  return call(entries().machinedTooMuch, feature);
}
Calculator CreateNotYetMachinedCalculator(IFeature* feature)
{
  return call(entries().notYetMachined, feature);
}
std::unique_ptr<IFaceAnalysis> CreateFaceAnalysis()
{
  // Tested here because call() returns a Calculator, which is a different pointer type.
  return entries().faceAnalysis ? entries().faceAnalysis() : nullptr;
}
std::vector<int> CreateFeatureVolume(const IFeature* feature)
{
  // A null feature is answered here with an empty list and does not reach the registered function.
  if (!feature || !entries().featureVolume)
    return {};
  return entries().featureVolume(feature);
}
void ReleaseFeatureVolume()
{
  if (entries().releaseFeatureVolume)
    entries().releaseFeatureVolume();
}
} // namespace Vorn::Cam::VolumeCalculatorEntries
