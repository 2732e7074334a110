#pragma once
// Parameters of a meta record: a record that groups the records it owns and builds nothing.

#include "modl/FeatureParms.h"

class META_PARMS : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "META_PARMS";
  static int                   ThisClassId;

  const char* KindName() const override { return "META"; }
  bool        MakesNoGeometry() const override { return true; }
};
