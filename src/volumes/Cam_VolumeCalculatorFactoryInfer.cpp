// The factory's choice of the calculator that fits an in-process feature's volume to what its
// operation really removes.
#include "cam/Opr.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"
#include "volumes/Cam_VolumeCalculatorInfer.h"

#include <string>

namespace Vorn::Cam::VolumeCalculatorFactory
{
Calculator CreateAdjustToIPWCalculator(IInProcessFeature* feature)
{
  if (!feature || !feature->GetOperation())
    return nullptr;
  return CreateAdjustTo3DGridIPWCalculator(feature);
}

Calculator CreateAdjustTo3DGridIPWCalculator(IInProcessFeature* feature)
{
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  if (!asFeature)
    return nullptr;
  const std::string type       = asFeature->GetType().utf8();
  const auto*       drilling   = dynamic_cast<const HoleDrilling*>(feature->GetOperation());
  const bool        modelDepth = drilling && drilling->UsesModelDepth();
  Calculator        calculator;
  if (modelDepth)
    return nullptr;
  if (type == "ZQHOLE" && !IsInterruptedHoleOperation(asFeature))
    calculator = std::make_unique<VolumeCalculatorInferHole>();
  else if (type == "ZQHOLECENTER")
    calculator = std::make_unique<VolumeCalculatorInferSpotdrill>();
  if (calculator)
    calculator->SetFeature(asFeature);
  return calculator;
}

void RegisterAdjustToIPWEntries()
{
  VolumeCalculatorEntries::Entries entries = VolumeCalculatorEntries::Get();
  entries.adjustToIPW                      = &CreateAdjustToIPWCalculator;
  VolumeCalculatorEntries::Register(entries);
}

namespace
{
[[maybe_unused]] const bool kRegistered = (RegisterAdjustToIPWEntries(), true);
} // namespace
} // namespace Vorn::Cam::VolumeCalculatorFactory
