#pragma once
// Parameters of a rectangular slot record: a slot of its length, width and depth cut into the
// body from its point, along its direction (into the material), its length running along its
// length direction and centred on the point.

#include "modl/FeatureParms.h"

class SLOT_PARMS : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "SLOT_PARMS";
  static int                   ThisClassId;
  enum : int
  {
    kX,
    kY,
    kZ,
    kDirX,
    kDirY,
    kDirZ,
    kLengthDirX,
    kLengthDirY,
    kLengthDirZ,
    kLength,
    kWidth,
    kDepth,
    kCount
  };

  int         ParameterCount() const override { return kCount; }
  bool        MakesBody() const override { return false; }
  const char* ParameterName(int index) const override;
  const char* KindName() const override { return "SLOT"; }
  int         Build(MODL_build_context_t& context) override;
};
