/*
 * Creates sub-features and gives them their own behaviour on top of Feature. The factory makes the
 * object through the schema and then initialises it, with or without a type, and duplication goes
 * through the same path. Display bodies come from the calculator chosen by type, and highlighting
 * shows or blanks those bodies.
 */
#include "foundation/Cam_SubFeature.h"

#include "engine/DBC.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "om/ObjectStore.h"
#include "part/Display.h"
#include "part/Part.h"

namespace Vorn::Cam
{
int SubFeature::ThisClassId = 0;

void SubFeature::InitCreateFeature(OM::TaggedObject* owner)
{
  Feature::InitCreateFeature(owner);
}

// Only this overload sets up the coordinate system and clears the body count and display handle;
// the one without a type leaves that to the base class.
void SubFeature::InitCreateFeature(OM::TaggedObject* owner, const UString& type)
{
  Feature::InitCreateFeature(owner, type);
  CreateIdentityCsys(owner);
  SetNumberSolidBodies(0);
  SetDisplayHandle(0);
}

IFeature* SubFeature::GetParentFeature()
{
  const std::vector<OM::Object*> vecObjects =
      OM_ask_referencing_top_objects(this, Feature::ThisClassId);
  // Exactly one referencing feature is expected. If there are several, the first one found is
  // used.
  DBC_ASSERT(vecObjects.size() == 1);
  if (vecObjects.empty())
    return nullptr;
  auto* parent = dynamic_cast<Feature*>(vecObjects.front());
  return parent ? static_cast<IFeature*>(parent) : nullptr;
}

bool SubFeature::CreateCutVolume()
{
  VolumeCalculatorEntries::Calculator calculator =
      VolumeCalculatorEntries::CreateParametricFeatureBaseCalculator(this, GetType());
  CalculateDisplayVolume(calculator.get(), COLOR_ask_closest_color_in_displayed_part(146), 90);
  return true;
}

double SubFeature::GetFeatureDepth() const
{
  double depth = 0.0;
  return GetAttributeValue(GetAttributeByName("Depth"), depth) ? depth : 0.0;
}

// The name is ignored, and only the type is carried over here, not attributes or geometry.
CSO* SubFeature::create_dup(const char*)
{
  auto* zqWorkPart = Part::Context::GetCoreWorkPart();
  DBC_ASSERT(zqWorkPart != NULL);
  SubFeature* dup = SubFeatureFactory::CreateFeature(zqWorkPart, GetType());
  return dup;
}

void SubFeature::highlight(const Display::IHighlightContext& context)
{
  const std::vector<tag_t> bodies = GetSolidBodiesRange();
  if (bodies.empty())
    return;
  FeatureUtils::BlankZqBodies(bodies, !context.IsHighlight());
}

SubFeature* SubFeatureFactory::CreateFeature(OM::TaggedObject* owner)
{
  SubFeature* feature = Schema::NewObject<SubFeature>();
  feature->InitCreateFeature(owner);
  return feature;
}

SubFeature* SubFeatureFactory::CreateFeature(OM::TaggedObject* owner, const UString& type)
{
  SubFeature* feature = Schema::NewObject<SubFeature>();
  feature->InitCreateFeature(owner, type);
  return feature;
}
} // namespace Vorn::Cam
