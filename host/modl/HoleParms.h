#pragma once
// Parameters of hole records: simple, counterbored and countersunk holes, blind or through.
//
// A hole enters the body at its point, running along its direction (into the material). A through
// hole runs out of the far side of the body; a blind hole has a cylinder depth and ends in a drill
// point of the tip angle (degrees; 0 gives a flat bottom). The blind end must lie inside the body:
// a hole whose end would break out of it makes no valid feature and fails its build. A counterbore
// widens the entry to its diameter over its depth; a countersink opens it to its diameter with its
// included angle (degrees).

#include "modl/FeatureParms.h"

class HOLE_PARMS : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "HOLE_PARMS";
  static int                   ThisClassId;
  enum : int
  {
    kX,
    kY,
    kZ,
    kDirX,
    kDirY,
    kDirZ,
    kDiameter,
    kDepth,
    kTipAngle,
    kThrough,
    kCommonCount
  };

  int         ParameterCount() const override { return kCommonCount; }
  bool        MakesBody() const override { return false; }
  const char* ParameterName(int index) const override;
  // The unit direction into the material.
  void GetHoleDirection(double direction[3]) const;
  bool IsThrough() const { return Value(kThrough) != 0.0; }
  int  Build(MODL_build_context_t& context) override;

protected:
  // Tools of the entry form (counterbore, countersink) added to the hole's own; none here.
  virtual int EntryTools(MODL_build_context_t& context, std::vector<tag_t>& tools) const;
  // Entry-form faces that bound the hole across (planes and cones), for the end check.
  virtual int EntryCrossFaces() const { return 0; }
};

class SIMPLE_HOLE_PARMS : public HOLE_PARMS
{
public:
  static constexpr const char* kClassName = "SIMPLE_HOLE_PARMS";
  static int                   ThisClassId;
  const char*                  KindName() const override { return "SIMPLE_HOLE"; }
};

class CBORE_HOLE_PARMS : public HOLE_PARMS
{
public:
  static constexpr const char* kClassName = "CBORE_HOLE_PARMS";
  static int                   ThisClassId;
  enum : int
  {
    kCboreDiameter = kCommonCount,
    kCboreDepth,
    kCount
  };
  int         ParameterCount() const override { return kCount; }
  const char* ParameterName(int index) const override;
  const char* KindName() const override { return "CBORE_HOLE"; }

protected:
  int EntryTools(MODL_build_context_t& context, std::vector<tag_t>& tools) const override;
  int EntryCrossFaces() const override { return 1; }
};

class CSUNK_HOLE_PARMS : public HOLE_PARMS
{
public:
  static constexpr const char* kClassName = "CSUNK_HOLE_PARMS";
  static int                   ThisClassId;
  enum : int
  {
    kCsunkDiameter = kCommonCount,
    kCsunkAngle,
    kCount
  };
  int         ParameterCount() const override { return kCount; }
  const char* ParameterName(int index) const override;
  const char* KindName() const override { return "CSUNK_HOLE"; }

protected:
  int EntryTools(MODL_build_context_t& context, std::vector<tag_t>& tools) const override;
  int EntryCrossFaces() const override { return 1; }
};
