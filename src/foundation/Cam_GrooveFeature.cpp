/*
 * Turns a groove over by flipping its direction and swapping its top values with its floor values.
 * Flip and FlipDirectionImpl both go through the virtual DoFlipDirection, so a derived groove can
 * add its own step to either. They differ in that Flip leaves override values alone and does not
 * call update().
 */
#include "foundation/Cam_GrooveFeature.h"

#include "part/Attribute.h"
#include "part/AttributeValue.h"

namespace Vorn::Cam
{
int GrooveFeature::ThisClassId = 0;

namespace
{
// The own or the override value object of a double attribute; null when there is none.
IValueDouble* doubleValue(IAttribute* attribute, bool override)
{
  if (!attribute)
    return nullptr;
  if (!override)
    return dynamic_cast<IValueDouble*>(attribute->GetValue());
  auto* side = dynamic_cast<IAttributeOverride*>(attribute);
  // An attribute without override support gives null, which exchange treats like a missing value.
  return side ? dynamic_cast<IValueDouble*>(side->GetOverrideValue()) : nullptr;
}

// Both values are read before either is written, so the exchange is symmetric.
void exchange(IAttribute* first, IAttribute* second, bool override)
{
  IValueDouble* a    = doubleValue(first, override);
  IValueDouble* b    = doubleValue(second, override);
  const bool    hasA = a && a->IsSet();
  const bool    hasB = b && b->IsSet();
  const double  va   = hasA ? a->GetValue() : 0.0;
  const double  vb   = hasB ? b->GetValue() : 0.0;
  if (a)
  {
    // With top 2.0 and floor unset, the top is cleared here and the floor becomes 2.0 below.
    // Writing 0.0 instead would turn "unset" into a real dimension.
    if (hasB)
      a->SetValue(vb);
    else
      a->Clear();
  }
  if (b)
  {
    if (hasA)
      b->SetValue(va);
    else
      b->Clear();
  }
}
} // namespace

bool GrooveFeature::IsRelevantParamIndex(int index) const
{
  return index == 264 || index == 1013 || index == 1014 ||
         FeatureStandard::IsRelevantParamIndex(index);
}

void GrooveFeature::Flip()
{
  DoFlipDirection(false, false);
}

void GrooveFeature::FlipDirectionImpl(bool keepReference)
{
  DoFlipDirection(keepReference, true);
  update();
}

void GrooveFeature::DoFlipDirection(bool keepReference, bool overrides)
{
  // The qualified call is needed: an unqualified one would dispatch back to FlipDirectionImpl of
  // this class and recurse without end.
  InProcessFeature::FlipDirectionImpl(keepReference);
  static const char* const kPairs[][2] = {{"RADIUS_INNER_TOP", "RADIUS_INNER_FLOOR"},
                                          {"THICKNESS_TOP", "THICKNESS_FLOOR"}};
  for (const auto& pair : kPairs)
    exchange(GetAttributeByName(pair[0]), GetAttributeByName(pair[1]), false);
  if (overrides)
    for (const auto& pair : kPairs)
      exchange(GetAttributeByName(pair[0]), GetAttributeByName(pair[1]), true);
}
} // namespace Vorn::Cam
