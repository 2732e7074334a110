#pragma once
// The common base of parameter classes whose records are made by a method of the modelling
// history rather than drawn by the user (feature sets, copied and extracted bodies); other schemas
// derive from it by name ("Vorn::PROM_method_parms"). It adds nothing of its own.

#include "modl/FeatureParms.h"

namespace Vorn
{
class PROM_method_parms : public FEATURE_PARMS
{
public:
  static constexpr const char* kClassName = "Vorn::PROM_method_parms";
  static int                   ThisClassId;
};
} // namespace Vorn
using Vorn::PROM_method_parms;
