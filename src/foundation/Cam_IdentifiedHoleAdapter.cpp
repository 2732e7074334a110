/*
 * Answers the hole questions of identified holes by trying attribute names in a fixed order and
 * reading the first one present. The depth, diameter and tip angle getters share one search
 * helper, and the numeric depth builds on the depth getter.
 */
#include "foundation/Cam_IdentifiedHoleAdapter.h"

#include "foundation/Cam_CSYSUtils.h"

namespace Vorn::Cam
{
IdentifiedHoleAdapter::IdentifiedHoleAdapter(IFeature* pFeature, const UString& strRoleName)
    : HoleAdapter(pFeature, strRoleName, true)
{
}

// The comparison is exact and minds case, so "simple_hole" is not recognised though "SIMPLE_HOLE"
// is.
bool IdentifiedHoleAdapter::IsIdentifiedHoleType(const UString& type)
{
  static const char* const kTypes[] = {"CAP_SCREW",
                                       "COUNTER_BORE_HOLE",
                                       "COUNTER_DRILL_HOLE",
                                       "COUNTER_SUNK_HOLE",
                                       "DRILL_SIZE_SIMPLE_HOLE",
                                       "FIT_HOLE",
                                       "SCREW_CLR_COUNTER_BORE_HOLE",
                                       "SCREW_CLR_COUNTER_SUNK_HOLE",
                                       "SCREW_CLR_SIMPLE_HOLE",
                                       "SIMPLE_HOLE",
                                       "TAPERED_HOLE"};
  for (const char* known : kTypes)
    if (type.str() == known)
      return true;
  return false;
}

IAttribute* IdentifiedHoleAdapter::firstOf(std::initializer_list<const char*> names) const
{
  // The order of the names decides: a hole with both "DEPTH" and "C_BORE_DEPTH" answers "DEPTH".
  for (const char* name : names)
    if (IAttribute* found = Attribute(name))
      return found;
  return nullptr;
}

bool IdentifiedHoleAdapter::GetLocation(Math::Point3& position, Math::Vector3& axisX,
                                        Math::Vector3& axisY, Math::Vector3& axisZ) const
{
  // The qualified call goes straight to FeatureAdapter and passes over any version in HoleAdapter.
  return FeatureAdapter::GetLocation(position, axisX, axisY, axisZ);
}

bool IdentifiedHoleAdapter::IsReversed(IFeature* pFeature) const
{
  return FeatureAdapter::IsReversed(pFeature);
}

IAttribute* IdentifiedHoleAdapter::GetDepth() const
{
  return firstOf({"DEPTH", "C_BORE_DEPTH", "HOLE_DEPTH", "Depth"});
}

IAttribute* IdentifiedHoleAdapter::GetDiameter() const
{
  return firstOf({"DIAMETER", "C_BORE_DIAMETER", "C_SINK_DIAMETER", "HOLE_DIAMETER"});
}

IAttribute* IdentifiedHoleAdapter::GetTipAngle() const
{
  return firstOf({"TIP_ANGLE", "C_SINK_ANGLE"});
}

bool IdentifiedHoleAdapter::GetDepthValue(double& depth) const
{
  // Without a depth attribute the result is false and the caller's value is not written.
  IAttribute* attribute = GetDepth();
  return attribute && GetAttributeValue(attribute, depth);
}
} // namespace Vorn::Cam
