// The factory's choice of the calculator that fits an in-process feature's volume to what its
// operation really removes.
#include "cam/Opr.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureHole.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "sys/Environment.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"
#include "volumes/Cam_VolumeCalculatorInfer.h"
#include "volumes/Cam_VolumeCalculatorInferBoss.h"
#include "volumes/Cam_VolumeCalculatorInferGroove.h"
#include "volumes/Cam_VolumeCalculatorInferHoleModelDepth.h"
#include "volumes/Cam_VolumeCalculatorInferInterruptedHole.h"

#include <string>

namespace Vorn::Cam::VolumeCalculatorFactory
{
// Without a feature, or when its operation is not an OPR, there are no settings to choose by and
// the result is null, so callers must test it.
Calculator CreateAdjustToIPWCalculator(IInProcessFeature* feature)
{
  const auto* operation = feature ? dynamic_cast<const OPR*>(feature->GetOperation()) : nullptr;
  if (!operation)
    return nullptr;
  // A solid in-process workpiece (351 = 1) is fitted to as a solid only while cut volumes are
  // previewed; otherwise the 3D grid of the workpiece stands in for it.
  static const System::EnvironmentVariable preview("TELV_CAM_CUT_VOLUME_PREVIEW");
  if (operation->ask_int_value(351) == 1 && preview.IsEnabled())
    return CreateAdjustToSolidIPWCalculator(feature);
  return CreateAdjustTo3DGridIPWCalculator(feature);
}

// The depth setting of the operation is looked at before the feature type, and the first match
// wins. A type that is not listed leaves the calculator null, unless the drilling takes its depth
// from the model.
Calculator CreateAdjustTo3DGridIPWCalculator(IInProcessFeature* feature)
{
  // A null feature casts to null as well and returns here, so the lines below may use the feature
  // without another test.
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  if (!asFeature)
    return nullptr;
  const std::string type       = asFeature->GetType().utf8();
  const auto*       drilling   = dynamic_cast<const HoleDrilling*>(feature->GetOperation());
  const bool        modelDepth = drilling && drilling->UsesModelDepth();
  Calculator        calculator;
  // Tested first because it overrules the type: a ZQHOLE drilled to model depth gets this
  // calculator and not the plain hole one. Further down, the interrupted hole has to stay ahead of
  // the plain ZQHOLE test, which would otherwise catch it.
  if (modelDepth)
    calculator = std::make_unique<VolumeCalculatorInferHoleModelDepth>();
  else if (type == "ZQGROOVE")
    calculator = std::make_unique<VolumeCalculatorInferGrooveLinear>();
  else if (type == "ZQGROOVERADIAL")
    calculator = std::make_unique<VolumeCalculatorInferGrooveRadial>();
  else if (type == "ZQHOLE" && IsInterruptedHoleOperation(asFeature))
    calculator = std::make_unique<VolumeCalculatorInferInterruptedHole>();
  else if (type == "ZQHOLE")
    calculator = std::make_unique<VolumeCalculatorInferHole>();
  else if (type == "ZQBACKBOREHOLE")
    calculator = std::make_unique<VolumeCalculatorInferBackBoreHole>();
  else if (type == "ZQHOLETHREAD")
    calculator = std::make_unique<VolumeCalculatorInferHoleThread>();
  else if (type == "ZQBOSS")
    calculator = std::make_unique<VolumeCalculatorInferBoss>();
  else if (type == "ZQBOSSTHREAD")
    calculator = std::make_unique<VolumeCalculatorInferBossThread>();
  else if (type == "ZQHOLECENTER")
    calculator = std::make_unique<VolumeCalculatorInferSpotdrill>();
  else if (type == "ZQHOLECHAMFER")
    calculator = std::make_unique<VolumeCalculatorInferChamfer>();
  else if (type == "ZQBACKCHAMFERHOLE")
    calculator = std::make_unique<VolumeCalculatorInferBackChamferHole>();
  // The one place where the feature is attached, so a new branch above needs only to create its
  // calculator.
  if (calculator)
    calculator->SetFeature(asFeature);
  return calculator;
}

// The cast covers both a null hole and a hole that is no IFeature. Neither operation nor type is
// looked at.
Calculator CreateHoleInferCalculator(IFeatureHole* hole)
{
  auto* feature = dynamic_cast<IFeature*>(hole);
  if (!feature)
    return nullptr;
  Calculator calculator = std::make_unique<VolumeCalculatorInferHole>();
  calculator->SetFeature(feature);
  return calculator;
}

void RegisterAdjustToIPWEntries()
{
  // Register is given a whole set of entries. Starting from the current set and changing one keeps
  // what other registrations have put in; starting from an empty set would drop it.
  VolumeCalculatorEntries::Entries entries = VolumeCalculatorEntries::Get();
  entries.adjustToIPW                      = &CreateAdjustToIPWCalculator;
  VolumeCalculatorEntries::Register(entries);
}

namespace
{
// Setting up this constant runs the registration at program start, before any call into this code;
// the true only gives the constant a value. The order among source files is not fixed, which the
// read-then-change above allows for.
[[maybe_unused]] const bool kRegistered = (RegisterAdjustToIPWEntries(), true);
} // namespace
} // namespace Vorn::Cam::VolumeCalculatorFactory
