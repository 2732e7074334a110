#pragma once
// Parameters of a boss record: a cylinder of its diameter and height standing on the body at its
// point, along its direction (out of the material), united with the body.

#include "modl/FeatureParms.h"

class BOSS_PARMS : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "BOSS_PARMS";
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
    kHeight,
    kCount
  };

  int         ParameterCount() const override { return kCount; }
  bool        MakesBody() const override { return false; }
  const char* ParameterName(int index) const override;
  const char* KindName() const override { return "BOSS"; }
  int         Build(MODL_build_context_t& context) override;
};
