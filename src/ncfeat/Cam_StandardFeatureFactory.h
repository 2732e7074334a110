#pragma once
// Vorn::Cam::StandardFeatureFactory: the machining feature a user makes from one selected entity
// of the work part. A face may first be recognised as features of the given types; otherwise the
// entity becomes a tagged record of its kind (face, edge, point or arc) with the override
// attributes its type needs, a default name, and parameters inferred from its geometry.

#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

class PARAM;

namespace Vorn::Cam
{
class IMachiningFeature;

struct StandardFeatureFactory
{
  // The last feature recognised on a face, or a new record of the work part; null, with nothing
  // made, for an entity of any other kind. "ZQHOLECENTER" and "ZQHOLECHAMFER" make records of type
  // "ZQHOLE". The bodies the parameter inference makes on the way are deleted.
  static IMachiningFeature* MakeFeature(unsigned entity, const UString& type,
                                        const std::vector<UString>& recognise,
                                        const PARAM*                parameters);
};
} // namespace Vorn::Cam
