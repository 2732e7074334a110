#pragma once
// The parametric shape calculators: the nominal cut volume of a standard machining feature made
// from its named attributes alone ("Diameter_1", "Depth", "TIP_ANGLE", ...), never from the part's
// faces. Each shape is modelled in the feature's own frame (origin at the feature top, +Z out of
// the material), moved into the part, and, for an in-process feature, reduced by what earlier
// in-process features of its setup already removed.
//
// A shape that cannot be made from its attributes gives a diagnostic of severity 2 on the feature
// and an empty (or partial, see each shape) result; the run itself succeeds. Lengths are in the
// feature's part units, angles in degrees. Calculators are made by the calculator factory only.

#include "volumes/Cam_VolumeCalculatorBase.h"

namespace Vorn::Cam
{
class IAttribute;

class VolumeCalculatorParametricFeature : public VolumeCalculatorBase
{
public:
  bool CheckInput() override;

  void SetSubtractPrevious(bool on) { m_subtractPrevious = on; }
  bool GetSubtractPrevious() const { return m_subtractPrevious; }
  void SetSubtractOption(bool on) { m_subtractOption = on; }
  bool GetSubtractOption() const { return m_subtractOption; }
  void SetUseOwnValues(bool on) { m_useOwnValues = on; }
  bool GetUseOwnValues() const { return m_useOwnValues; }

  // The knowledge-engine type of feature the calculator builds.
  virtual UString GetFeatureType() const = 0;
  // An in-process feature of a drilling operation whose control-point mode (7477) is set.
  virtual bool UsesControlPointOffset(IFeature* feature);
  // Moves the bodies against the feature's axis by its "ControlPointOffset" when above 1e-6.
  virtual void ApplyControlPointOffset(const std::vector<tag_t>& bodies);
  // The attribute's value (its own value only while own values are asked for); false for none.
  virtual bool GetFeatureValue(IAttribute* attribute, double& value) const;
  // The shape in part space, before the control-point offset, the part's transform and the
  // subtraction of earlier in-process features.
  virtual std::vector<tag_t> CreateShapeBodies(IFeature* feature) = 0;

protected:
  VolumeCalculatorParametricFeature() = default;

  std::vector<int> doCreateFeatureBodies() override;

  // The named attribute's value through GetFeatureValue; false (value kept) when missing.
  bool        value(IFeature* feature, const char* name, double& out) const;
  static bool has(IFeature* feature, const char* name);
  // The transform of the feature's coordinate-system object; 0 when it has none.
  static tag_t featureTransform(IFeature* feature);
  // The in-process feature and its operation; null when the feature is none.
  static IInProcessFeature* inProcess(IFeature* feature);
  static OPR*               operationOf(IFeature* feature);

private:
  bool m_subtractPrevious = true;
  bool m_subtractOption   = false;
  bool m_useOwnValues     = false;
};

// A drilled hole: a cylinder of "Diameter_1" to "Depth", bored out to "START_DIAMETER" when one
// is given, with the drill's point below it unless the hole is through or flat.
class VolumeCalculatorHole : public VolumeCalculatorParametricFeature
{
public:
  VolumeCalculatorHole() = default;
  const char*        GetName() const override { return "Hole"; }
  UString            GetFeatureType() const override { return "ZQHOLE"; }
  std::vector<tag_t> CreateShapeBodies(IFeature* feature) override { return holeShape(feature); }

  virtual bool GetHoleParameters(IFeature* feature, double& diameter, double& depth,
                                 double& startDiameter, double& tipAngle, bool& isThrough);
  virtual bool GetFeatureCoordinateSystem(IFeature* feature, Math::Point3& origin, Math::Vector3& x,
                                          Math::Vector3& y, Math::Vector3& z);

protected:
  std::vector<tag_t> holeShape(IFeature* feature);
};

// A hole bored from below: the hole shape moved up the axis by "Depth" minus "PreDrillDepth".
class VolumeCalculatorBackBoreHole : public VolumeCalculatorHole
{
public:
  const char*        GetName() const override { return "BackBoreHole"; }
  UString            GetFeatureType() const override { return "ZQBACKBOREHOLE"; }
  std::vector<tag_t> CreateShapeBodies(IFeature* feature) override;
};

// A centre hole: the pointed cone of "TIP_ANGLE" down to "Depth".
class VolumeCalculatorHoleCenter : public VolumeCalculatorParametricFeature
{
public:
  const char*        GetName() const override { return "HoleCenter"; }
  UString            GetFeatureType() const override { return "ZQHOLECENTER"; }
  std::vector<tag_t> CreateShapeBodies(IFeature* feature) override;
};

// A countersink: the frustum from "Diameter_1" to "CSINK_DIAMETER" at "TIP_ANGLE"; without an
// in-process workpiece only the ring around the hole's core.
class VolumeCalculatorHoleChamfer : public VolumeCalculatorParametricFeature
{
public:
  const char*        GetName() const override { return "HoleChamfer"; }
  UString            GetFeatureType() const override { return "ZQHOLECHAMFER"; }
  std::vector<tag_t> CreateShapeBodies(IFeature* feature) override { return chamferShape(feature); }

protected:
  std::vector<tag_t> chamferShape(IFeature* feature);
};

// A chamfer cut from below: the countersink turned over and moved up by "Depth" minus
// "PreDrillDepth".
class VolumeCalculatorBackChamferHole : public VolumeCalculatorHoleChamfer
{
public:
  const char*        GetName() const override { return "BackChamferHole"; }
  UString            GetFeatureType() const override { return "ZQBACKCHAMFERHOLE"; }
  std::vector<tag_t> CreateShapeBodies(IFeature* feature) override;
};

// A thread: the tube between minor and major diameter over "ThreadLength", with the end the tool
// leaves where a blind thread stops. Holes and bosses share the shape.
class VolumeCalculatorHoleThread : public VolumeCalculatorParametricFeature
{
public:
  const char*        GetName() const override { return "HoleThread"; }
  UString            GetFeatureType() const override { return "ZQHOLETHREAD"; }
  std::vector<tag_t> CreateShapeBodies(IFeature* feature) override { return threadShape(feature); }

protected:
  std::vector<tag_t> threadShape(IFeature* feature);

private:
  void addThreadEnd(IFeature* feature, double major, double minor, double length, double pitch,
                    tag_t transform, std::vector<tag_t>& bodies);
};

class VolumeCalculatorBossThread : public VolumeCalculatorHoleThread
{
public:
  const char* GetName() const override { return "Boss"; }
  UString     GetFeatureType() const override { return "ZQBOSSTHREAD"; }
};

// A boss: the ring of "THICKNESS" around a cylinder of "Diameter_1" down to "Height".
class VolumeCalculatorBoss : public VolumeCalculatorParametricFeature
{
public:
  const char*        GetName() const override { return "Boss"; }
  UString            GetFeatureType() const override { return "ZQBOSS"; }
  std::vector<tag_t> CreateShapeBodies(IFeature* feature) override;
};

// A groove: a profile with rounded corners swept straight or round, reduced to a shell when
// thicknesses are given.
class VolumeCalculatorGroove : public VolumeCalculatorParametricFeature
{
public:
  virtual tag_t CreateGrooveBody(tag_t csys, double depth, double a, double b, double c,
                                 double topRadius, double bottomRadius) = 0;

protected:
  // The planar profile sheet in the local plane x = -offset.
  tag_t createProfile(double depth, double offset, double width, double gap, double topRadius,
                      double bottomRadius);
  std::vector<tag_t> grooveShape(IFeature* feature, tag_t csys, double a, double b, double c);
  // The one body a sweep calculator made, moved into the coordinate system; 0 when none.
  tag_t placeSweep(std::vector<int> swept, tag_t csys);
};

// Spans x from -LENGTH/2 to LENGTH/2, y from 0 to WIDTH and z from -DEPTH/2 to DEPTH/2.
class VolumeCalculatorGrooveLinear : public VolumeCalculatorGroove
{
public:
  const char*        GetName() const override { return "GrooveLinear"; }
  UString            GetFeatureType() const override { return "ZQGROOVE"; }
  std::vector<tag_t> CreateShapeBodies(IFeature* feature) override;
  tag_t CreateGrooveBody(tag_t csys, double depth, double a, double b, double c, double topRadius,
                         double bottomRadius) override;
};

// A ring between START_DIAMETER and DIAMETER from the feature top down to DEPTH.
class VolumeCalculatorGrooveRadial : public VolumeCalculatorGroove
{
public:
  const char*        GetName() const override { return "GrooveRadial"; }
  UString            GetFeatureType() const override { return "ZQGROOVERADIAL"; }
  std::vector<tag_t> CreateShapeBodies(IFeature* feature) override;
  tag_t CreateGrooveBody(tag_t csys, double depth, double a, double b, double c, double topRadius,
                         double bottomRadius) override;
};

// A hole made of sub-holes: each sub-feature's own shape, not united.
class VolumeCalculatorComposite : public VolumeCalculatorHole
{
public:
  const char*        GetName() const override { return "Composite"; }
  bool               UsesControlPointOffset(IFeature*) override { return false; }
  std::vector<tag_t> CreateShapeBodies(IFeature* feature) override;
};

// The operation's tool placed at the feature's depth, cut off where it stands above the feature
// top or lengthened by its shank where it does not reach up to it.
class VolumeCalculatorCutterAtDepth : public VolumeCalculatorParametricFeature
{
public:
  const char*        GetName() const override { return "CutterAtDepth"; }
  UString            GetFeatureType() const override { return "ZQHOLE"; }
  std::vector<tag_t> CreateShapeBodies(IFeature* feature) override;

private:
  tag_t cutterBody(IFeature* feature, OPR* operation, double depth);
  bool  largestCutterDiameter(IFeature* feature, OPR* operation, bool lengthLimited,
                              double& diameter) const;
};
} // namespace Vorn::Cam
