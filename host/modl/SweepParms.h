#pragma once
// Parameters of sweep records: a sketch's profile extruded along the sketch normal or revolved
// about an axis, making a body of its own or united with or subtracted from its parent's body.
//
// The first parameter of every sweep is its boolean: 0 a new body, 1 unite, 2 subtract. An
// extrusion runs from its start to its end distance along the sketch normal; a revolution turns by
// its angle (degrees, up to 360) about the axis through its point along its direction.

#include "modl/FeatureParms.h"

class SWEEP_based_parms : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "SWEEP_based_parms";
  static int                   ThisClassId;
  static constexpr int         kBoolean  = 0;
  static constexpr int         kCreate   = 0;
  static constexpr int         kUnite    = 1;
  static constexpr int         kSubtract = 2;

  bool MakesBody() const override { return Value(kBoolean) == kCreate; }
  int  Build(MODL_build_context_t& context) override;

protected:
  // Turns the planar sheet of the profile into the swept solid (the tool).
  virtual int Sweep(MODL_build_context_t& context, tag_t sheet, tag_t* solid) const = 0;
};

class SWEEP_extruded_parms : public SWEEP_based_parms
{
public:
  static constexpr const char* kClassName = "SWEEP_extruded_parms";
  static int                   ThisClassId;
  enum : int
  {
    kStart = 1,
    kEnd,
    kCount
  };
  int         ParameterCount() const override { return kCount; }
  const char* ParameterName(int index) const override;
  const char* KindName() const override { return "EXTRUDED"; }

protected:
  int Sweep(MODL_build_context_t& context, tag_t sheet, tag_t* solid) const override;
};

class SWEEP_revolved_parms : public SWEEP_based_parms
{
public:
  static constexpr const char* kClassName = "SWEEP_revolved_parms";
  static int                   ThisClassId;
  enum : int
  {
    kX = 1,
    kY,
    kZ,
    kDirX,
    kDirY,
    kDirZ,
    kAngle,
    kCount
  };
  int         ParameterCount() const override { return kCount; }
  const char* ParameterName(int index) const override;
  const char* KindName() const override { return "REVOLVED"; }

protected:
  int Sweep(MODL_build_context_t& context, tag_t sheet, tag_t* solid) const override;
};
