#include "foundation/schema/foundation_load.h"

#include "foundation/Cam_Feature.h"
#include "foundation/Cam_FeatureStandard.h"
#include "foundation/Cam_FeatureStandardFamily.h"
#include "foundation/Cam_FeatureUserDefined.h"
#include "foundation/Cam_GeometryRule.h"
#include "foundation/Cam_GeometrySet.h"
#include "foundation/Cam_InProcessFeature.h"
#include "foundation/Cam_SubFeature.h"
#include "foundation/Cam_TypedObject.h"

namespace Vorn::Cam
{
void RegisterFoundationClasses()
{
  // Each registration is made once (function-local), so repeating the sequence is harmless. A
  // class may come before its parent: parents are resolved by name when the host first needs them.
  RegisterFeatureStandardSchema();
  RegisterFeatureStandardFamilySchema();
  RegisterFeatureUserDefinedSchema();
  RegisterFeatureSchema();
  RegisterGeometryRuleSchema();
  RegisterGeometrySetSchema();
  RegisterInProcessFeatureSchema();
  RegisterSubFeatureSchema();
  RegisterTypedObjectSchema();
}

namespace
{
[[maybe_unused]] const bool kRegistered = (RegisterFoundationClasses(), true);
}
} // namespace Vorn::Cam
