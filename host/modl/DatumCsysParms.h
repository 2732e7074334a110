#pragma once
// Parameters of a datum coordinate system record: an origin and its x and y directions (part
// units). It builds no geometry; features placed on it read its frame.

#include "modl/FeatureParms.h"

class DATUM_CSYS_parms : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "DATUM_CSYS_parms";
  static int                   ThisClassId;
  enum : int
  {
    kOriginX,
    kOriginY,
    kOriginZ,
    kXDirX,
    kXDirY,
    kXDirZ,
    kYDirX,
    kYDirY,
    kYDirZ,
    kCount
  };

  int         ParameterCount() const override { return kCount; }
  const char* ParameterName(int index) const override;
  const char* KindName() const override { return "DATUM_CSYS"; }
  bool        MakesNoGeometry() const override { return true; }
  // The frame: origin, and unit x, y and z (x cross y) directions.
  void AskFrame(double origin[3], double x[3], double y[3], double z[3]) const;
};
