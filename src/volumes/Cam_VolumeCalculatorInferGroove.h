#pragma once
// Vorn::Cam::VolumeCalculatorInferGroove: what a groove-milling operation removes. The groove's
// position and size come from its machining feature; the groove is then fitted to the in-process
// workpiece (its open side carried out to where the material ends, its ends or its inner diameter
// fitted to the material), the operation's stock comes off, and the tool's corner radii become the
// groove's. The body is the nominal groove shape of the fitted values.
//
// Frames: a linear groove spans "LENGTH" centred on its origin along X, "WIDTH" from the origin
// along +Y (the open side lies at the origin) and "DEPTH" centred on the origin along Z; a radial
// groove is a ring about Z between "START_DIAMETER" and "DIAMETER", "DEPTH" from the origin along
// -Z.

#include "volumes/Cam_VolumeCalculatorInfer.h"

namespace Vorn::Cam
{
class VolumeCalculatorInferGroove : public VolumeCalculatorInfer
{
public:
  // A value the user typed over an inferred one wins.
  bool UseInferredValues() const override { return false; }
  // As the in-process groove can turn over.
  bool AllowReverse() const override;

  // The machining feature's attribute of the groove's corner radius.
  virtual UString GetRadiusParameterName() const = 0;
  // Position and size of the machining feature copied into the in-process groove.
  virtual void InitFromMachiningFeature() = 0;
  // The floor stock off the floor and the top: "DEPTH" less twice the stock (3935062 when nothing
  // is left).
  virtual void ApplyFloorStock();
  // The tool's lower and upper corner radii as "RADIUS_OUTER_FLOOR" and "RADIUS_OUTER_TOP"
  // (3935044, 3935046 when the tool may gouge the corner); true when both were written.
  virtual bool SetOuterRadii();

  // A tool radius below the groove's gouges the corner unless the stock covers the difference.
  bool CheckToolRadius(IFeature* feature, double toolRadius, double featureRadius, int code) const;
  // Turns the groove over when it can be turned.
  void FlipGroove(IFeature* feature);
  // A recognition that turned the groove's Z axis over (and may turn it) flips the groove.
  void FlipIfReversedByRecognition(IFeature* feature, const Math::Vector3& zBefore);

protected:
  VolumeCalculatorInferGroove() = default;
  IInProcessFeature* inProcessFeature() const;
  // The own value (0 when unset, false then) and the effective value (0 when unset).
  static bool   ownValue(IFeature* feature, const char* name, double& value);
  static double effectiveValue(IFeature* feature, const char* name);
  double        operationParameter(int index) const;
};

// A linear groove ("ZQGROOVE").
class VolumeCalculatorInferGrooveLinear : public VolumeCalculatorInferGroove
{
public:
  const char*      GetName() const override { return "InferGroove"; }
  UString          GetRadiusParameterName() const override { return "RADIUS"; }
  std::vector<int> InferParameters() override;
  // The engine looks for the groove along its Z and X axes; a groove it turned over is flipped.
  bool RecognizeFeature(IInProcessFeature* feature, const std::vector<int>& bodies) override;
  void InitFromMachiningFeature() override;
  // The open side carried out to where the workpiece in front of it ends.
  virtual void InferExtentFromIPW();
  // Both ends fitted to the workpiece: the length grows or shrinks by what each end finds.
  virtual void AdjustWalls();
  // The wall stock (3018) off the width (3935059 when nothing is left).
  virtual void ApplyWallStock();
};

// A radial groove ("ZQGROOVERADIAL").
class VolumeCalculatorInferGrooveRadial : public VolumeCalculatorInferGroove
{
public:
  const char*      GetName() const override { return "InferGrooveRadial"; }
  UString          GetRadiusParameterName() const override { return "BOTTOM_RADIUS"; }
  std::vector<int> InferParameters() override;
  // The base's recognition along Z; a groove it turned over is flipped.
  bool RecognizeFeature(IInProcessFeature* feature, const std::vector<int>& bodies) override;
  void InitFromMachiningFeature() override;
  // The inner diameter is the first material met from the axis; already machined when that lies
  // at the outer diameter (3935049).
  virtual void InferExtentFromIPW(bool& alreadyMachined);
  // The wall stock (265) off the ring's width (3935081 for no ring, 3935059 when the stock takes
  // it all).
  virtual void AdjustWalls();
  // The ring keeps its middle: the origin moves down by the stock taken off the top.
  void ApplyFloorStock() override;
};
} // namespace Vorn::Cam
