/*
 * Narrows the attributes of the first feature down to the names the whole set agrees on.
 * Candidates lose the position and orientation names, then have to compare equal on each non-null
 * feature, and the first feature's own attribute has to hold a value. The surviving names are
 * sorted and handed to the group in one call, even when the list is empty. One table of coordinate
 * names serves both the filter and the index lookup.
 */
#include "feature_sets/Cam_FeatureGroupClassify.h"

#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "foundation/schema/Schema.h"
#include "ncfeat/ncfeat_feature_group_services.h"
#include "part/Attribute.h"
#include "sys/Assert.h"

#include <algorithm>

namespace Vorn::Cam::FeatureGroupClassify
{
namespace
{
// GetPositionAttributeIndex returns the place in this table plus one, so reordering or inserting
// names changes the numbers callers get: "Z_POSITION" is 3 and "X_ORIENTATION_L" is 7.
constexpr const char* kCoordinateNames[] = {
    "X_POSITION",      "Y_POSITION",      "Z_POSITION",      "X_ORIENTATION_D", "Y_ORIENTATION_D",
    "Z_ORIENTATION_D", "X_ORIENTATION_L", "Y_ORIENTATION_L", "Z_ORIENTATION_L"};

// Every non-null feature has an attribute of the name, each equal to the first one found.
bool equalOnAll(const UString& name, const std::vector<IFeature*>& features)
{
  const IAttribute* first = nullptr;
  for (const IFeature* feature : features)
  {
    if (!feature)
      continue;
    const IAttribute* attribute = feature->GetAttributeByName(name);
    if (!attribute)
      return false;
    if (!first)
    {
      first = attribute;
      continue;
    }
    // Each attribute is compared with the first one, not with its neighbour, so small differences
    // within the tolerance cannot add up along the list.
    if (!IsEqual(first, attribute, 1e-10))
      return false;
  }
  // No reference attribute here means that the list was empty or held only nulls; the answer is
  // then false.
  if (!first)
    ERROR_assertion_failed(__FILE__, __LINE__, "Always condition false: %s",
                           "firstAttribute != nullptr");
  return first != nullptr;
}

// The host's test of an attribute fit for classification: it has a value at some level (override,
// own or default); an attribute without any value says nothing about the feature.
bool classifies(const IAttribute* attribute)
{
  const auto set = [](const IValue* v) { return v && v->IsSet(); };
  if (const auto* overridden = dynamic_cast<const IAttributeOverride*>(attribute))
    if (set(overridden->GetOverrideValue()))
      return true;
  if (set(attribute->GetValue()))
    return true;
  // An attribute need not offer a default, so the cast may give null and is tested before use.
  const auto* defaulted = dynamic_cast<const IAttributeDefault*>(attribute);
  return defaulted && set(defaulted->GetDefaultValue());
}
} // namespace

bool IsPositionOrOrientationName(const UString& name)
{
  return std::any_of(std::begin(kCoordinateNames), std::end(kCoordinateNames),
                     [&](const char* n) { return name.equal_i(UString(n)); });
}

int GetPositionAttributeIndex(const UString& name)
{
  for (std::size_t i = 0; i < std::size(kCoordinateNames); ++i)
    if (name.equal_i(UString(kCoordinateNames[i])))
      return static_cast<int>(i) + 1;
  return 0;
}

void ClassifyByEqualNames(FeatureProcessGeometry* group, std::vector<IFeature*> features)
{
  if (!group)
    ERROR_assertion_failed(__FILE__, __LINE__, "Always condition false: %s", "group != nullptr");
  std::vector<IAttribute*> candidates;
  // The first feature is enough as a source, since a name it lacks cannot be common to all. With
  // an empty list or a null first entry there are no candidates, and the group gets an empty list.
  if (!features.empty() && features.front())
    if (const auto* typed = Schema::GetInterface<ITypedObject>(
            const_cast<OM::Object*>(features.front()->GetBaseOMObject())))
      typed->GetAttributes(candidates);
  std::vector<UString> names;
  for (const IAttribute* candidate : candidates)
  {
    if (!candidate)
      continue;
    const UString name = candidate->GetName();
    if (IsPositionOrOrientationName(name))
      continue;
    if (equalOnAll(name, features) && classifies(candidate))
      names.push_back(name);
  }
  // Sorting makes the result independent of the order in which the feature reports its attributes.
  std::sort(names.begin(), names.end(), UString::CollatingComparator());
  FeatureGroupServices::SetClassificationAttributes(group, 0, names);
  features.clear();
}
} // namespace Vorn::Cam::FeatureGroupClassify
