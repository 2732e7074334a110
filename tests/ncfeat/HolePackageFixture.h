#pragma once
// A hole package on a plate, as the modelling history makes it: three blind holes of diameter
// 6.8, depth 15 on a 100 x 80 x 20 plate, with the package's form data of a given form kind.

#include "modl/BlockParms.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/HolePackage.h"
#include "modl/HoleParms.h"
#include "part/Part.h"
#include "support/HistoryFixtures2.h"
#include "sys/UString.h"

#include <vector>

namespace Vorn::NcfeatTest
{
struct Package
{
  tag_t                          part    = NULL_TAG;
  tag_t                          package = NULL_TAG;
  std::vector<tag_t>             holes;
  ModlFeature::HolePackageParms* Parms() const
  {
    return dynamic_cast<ModlFeature::HolePackageParms*>(FREC_ask_parms_of_frec(package));
  }
};

inline Package makePackage(const ModlFeature::HolePackageDefinition& d)
{
  Package p;
  p.part = PART_create_part("package", PART_millimetres);
  const tag_t base =
      MODL_create_feature(p.part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 80, 20});
  p.package = ModlFeature::HolePackageUtils::CreateHolePackage(
      p.part, base, d, SIMPLE_HOLE_PARMS::ThisClassId, {0, 0, 20, 0, 0, -1, 6.8, 15, 118, 0},
      {{-30, 0, 20}, {0, 20, 20}, {30, 0, 20}}, &p.holes);
  Vorn::Test::UpdateOrThrow(p.part);
  return p;
}

inline ModlFeature::HolePackageDefinition definition(int formKind)
{
  ModlFeature::HolePackageDefinition d;
  d.formKind        = formKind;
  d.depthLimit      = 0;
  d.sewTolerance    = 0.01;
  d.standard        = "ISO";
  d.screwType       = "Metric Coarse";
  d.size            = "M8x1.25";
  d.fit             = "Normal";
  d.startChamfer[0] = 0.5;
  d.startChamfer[1] = 90;
  d.endChamfer[0]   = 9.0;
  d.endChamfer[1]   = 120;
  d.neckChamfer[0]  = 0.25;
  d.neckChamfer[1]  = 45;
  return d;
}

// The recogniser names every hole record of a package as the records were made.
inline UString holeType(FEATURE_RECORD*, bool)
{
  return UString("HOLE");
}
} // namespace Vorn::NcfeatTest
