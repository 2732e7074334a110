#pragma once
// Parameters of a block record: a base body standing on its origin (bottom centre), edges along
// the part's x, y and z axes.

#include "modl/FeatureParms.h"

class BLOCK_feature_parms : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "BLOCK_feature_parms";
  static int                   ThisClassId;
  enum : int
  {
    kX,
    kY,
    kZ,
    kLength,
    kWidth,
    kHeight,
    kCount
  };

  int         ParameterCount() const override { return kCount; }
  const char* ParameterName(int index) const override;
  const char* KindName() const override { return "BLOCK"; }
  bool        MakesBody() const override { return true; }
  int         Build(MODL_build_context_t& context) override;
};
