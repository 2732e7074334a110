// The factory functions of the parametric shapes, their sweeps and the subtraction of earlier
// in-process features, and their registration with the feature object model.
#include "cam/Opr.h"
#include "engine/DBC.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "foundation/schema/Schema.h"
#include "volumes/Cam_ToolKind.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"
#include "volumes/Cam_VolumeCalculatorParametric.h"
#include "volumes/Cam_VolumeCalculatorSubtractPrevious.h"
#include "volumes/Cam_VolumeCalculatorSweeps.h"

#include <functional>
#include <map>
#include <string>

namespace Vorn::Cam::VolumeCalculatorFactory
{
namespace
{
using Maker = std::function<std::unique_ptr<VolumeCalculatorParametricFeature>()>;

// C has to derive from VolumeCalculatorParametricFeature, as the pointer to C is converted to the
// base pointer that Maker returns. The lambda holds nothing, so a maker can be called any number
// of times and makes a new object each time.
template <class C> Maker maker()
{
  return [] { return std::make_unique<C>(); };
}

// Gives a new, unconfigured calculator for the type, or null for a type not in the table. The
// caller has to attach the feature and set the switches.
std::unique_ptr<VolumeCalculatorParametricFeature> makeByType(const UString& type)
{
  // Built on the first call and only read after that. A new parametric type needs an entry here,
  // or the functions that look types up return null for it.
  static const std::map<std::string, Maker> kByType = {
      {"ZQHOLE", maker<VolumeCalculatorHole>()},
      {"ZQBACKBOREHOLE", maker<VolumeCalculatorBackBoreHole>()},
      {"ZQHOLETHREAD", maker<VolumeCalculatorHoleThread>()},
      {"ZQHOLECENTER", maker<VolumeCalculatorHoleCenter>()},
      {"ZQHOLECHAMFER", maker<VolumeCalculatorHoleChamfer>()},
      {"ZQBACKCHAMFERHOLE", maker<VolumeCalculatorBackChamferHole>()},
      {"ZQGROOVE", maker<VolumeCalculatorGrooveLinear>()},
      {"ZQGROOVERADIAL", maker<VolumeCalculatorGrooveRadial>()},
      {"ZQBOSS", maker<VolumeCalculatorBoss>()},
      {"ZQBOSSTHREAD", maker<VolumeCalculatorBossThread>()},
  };
  auto it = kByType.find(type.str());
  return it == kByType.end() ? nullptr : it->second();
}

// The sub-features hang on the geometry interface of the feature's base object; a feature without
// that interface counts as having none. The feature itself must not be null, which the caller has
// checked by then.
bool hasSubFeatures(IFeature* feature)
{
  auto* geometry = Schema::GetInterface<IGeometry>(feature->GetBaseOMObject());
  if (!geometry)
    return false;
  std::vector<IFeature*> subFeatures;
  geometry->GetSubFeatures(subFeatures);
  return !subFeatures.empty();
}

// An in-process feature whose drilling operation leaves the tool's own profile: the depth comes
// from the model, or the tool is a step drill or a boring bar.
bool leavesToolProfile(IFeature* feature)
{
  // A feature that is not in-process, or whose operation does not drill holes, drops out through
  // the null casts and keeps the shape of its type.
  auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
  auto* drilling  = inProcess ? dynamic_cast<HoleDrilling*>(inProcess->GetOperation()) : nullptr;
  if (!drilling)
    return false;
  const CUTTER* tool = drilling->ask_cutter();
  return drilling->UsesModelDepth() || IsStepDrill(tool) || IsBoringBar(tool);
}
} // namespace

// The vector carries both direction and length: (0, 0, 10) sweeps the sheet 10 kernel units along
// z.
Calculator CreateExtrudeSheetCalculator(int profile, const Math::Vector3& extrusion)
{
  auto calculator = std::make_unique<VolumeCalculatorExtrudeSheet>();
  calculator->AddBody(static_cast<tag_t>(profile));
  calculator->SetExtrusion(extrusion);
  return calculator;
}

// The angle is in radians, so a full turn is about 6.283, and the axis is a point plus a
// direction.
Calculator CreateSpinSheetCalculator(int profile, double angle, const Math::Point3& axisPoint,
                                     const Math::Vector3& axisDirection)
{
  auto calculator = std::make_unique<VolumeCalculatorSpinSheet>();
  calculator->AddBody(static_cast<tag_t>(profile));
  calculator->SetAngle(angle);
  calculator->SetAxis(axisPoint, axisDirection);
  return calculator;
}

// Only the type argument picks the shape; the feature's own type is not read, so the two may
// differ.
Calculator CreateParametricFeatureBaseCalculator(IFeature* feature, const UString& type)
{
  std::unique_ptr<VolumeCalculatorParametricFeature> calculator = makeByType(type);
  if (!calculator)
    return nullptr;
  calculator->SetFeature(feature);
  // Set outright, so that the result does not hang on the default of the calculator.
  calculator->SetSubtractPrevious(false);
  return calculator;
}

// Looks only in the type table, as the base form does, so the composite hole and the cutter at
// depth do not come from here. The difference from the base form is that the caller sets both
// switches.
Calculator CreateParametricFeatureBaseWithOptions(IFeature* feature, const UString& type,
                                                  bool option, bool subtract)
{
  std::unique_ptr<VolumeCalculatorParametricFeature> calculator = makeByType(type);
  if (!calculator)
    return nullptr;
  calculator->SetFeature(feature);
  calculator->SetSubtractPrevious(subtract);
  calculator->SetSubtractOption(option);
  return calculator;
}

Calculator CreateParametricFeatureTypeCalculator(IFeature* feature, const UString& type,
                                                 bool option, bool subtract)
{
  if (!feature)
    return nullptr;
  std::unique_ptr<VolumeCalculatorParametricFeature> calculator;
  // The order decides: sub-features come before the tool's profile, and that comes before the
  // type. A ZQHOLE with sub-features that is bored with a step drill therefore becomes a
  // composite, and without them a cutter at depth.
  if (type == UString("ZQHOLE") && hasSubFeatures(feature))
    calculator = std::make_unique<VolumeCalculatorComposite>();
  else if (leavesToolProfile(feature))
    calculator = std::make_unique<VolumeCalculatorCutterAtDepth>();
  else
    calculator = makeByType(type);
  // Only the table lookup can leave this null; the two special cases hold for types outside the
  // table too, the cutter at depth among them.
  if (!calculator)
    return nullptr;
  calculator->SetFeature(feature);
  calculator->SetSubtractOption(option);
  calculator->SetSubtractPrevious(subtract);
  return calculator;
}

// Takes the type from the feature itself and leaves the choice to the form above.
Calculator CreateParametricFeatureCalculator(IFeature* feature, bool option, bool subtract)
{
  DBC_REQUIRE(feature != nullptr, "pFeature != nullptr");
  // Tested again because the contract check need not stop the call, and GetType below needs a
  // feature.
  if (!feature)
    return nullptr;
  return CreateParametricFeatureTypeCalculator(feature, feature->GetType(), option, subtract);
}

// Always the tool's shape, with neither type nor operation looked at; a caller who wants that
// decided uses CreateParametricFeatureCalculator.
Calculator CreateCutterAtDepthCalculator(IFeature* feature, bool option, bool subtract)
{
  auto calculator = std::make_unique<VolumeCalculatorCutterAtDepth>();
  calculator->SetFeature(feature);
  calculator->SetSubtractOption(option);
  calculator->SetSubtractPrevious(subtract);
  return calculator;
}

// Only the feature and the switch are set here; the caller still has to add the bodies to be cut.
Calculator CreateSubtractPreviousInprocessFeaturesCalculator(IFeature* feature,
                                                             bool      interferingOnly)
{
  auto calculator = std::make_unique<VolumeCalculatorSubtractPreviousInprocessFeatures>();
  calculator->SetFeature(feature);
  calculator->SetInterferingOnly(interferingOnly);
  return calculator;
}

void RegisterParametricEntries()
{
  // Reads the current entries first and changes three of them, so that entries such as adjustToIPW
  // survive whichever registration runs first.
  VolumeCalculatorEntries::Entries entries = VolumeCalculatorEntries::Get();
  entries.parametricFeature                = &CreateParametricFeatureCalculator;
  entries.parametricFeatureBase            = &CreateParametricFeatureBaseCalculator;
  entries.cutterAtDepth                    = &CreateCutterAtDepthCalculator;
  VolumeCalculatorEntries::Register(entries);
}

namespace
{
// Registers at program start as a side effect of setting up the constant, so no start-up code has
// to call it.
[[maybe_unused]] const bool kRegistered = (RegisterParametricEntries(), true);
} // namespace
} // namespace Vorn::Cam::VolumeCalculatorFactory
