#pragma once
// Vorn::Cam::FeatureFactory: makes plain machining features in the part of their owner.
//
// With the owner only, the feature gets an identity coordinate system (origin 0, X and Y the
// part's axes); with a type it starts without one (its type's attributes are added at once), and
// with a collector its links follow the collector's rule.

#include "sys/UString.h"

namespace Vorn
{
class SC_collector;
namespace OM
{
class TaggedObject;
}
} // namespace Vorn

namespace Vorn::Cam
{
class Feature;

struct FeatureFactory
{
  static Feature* CreateFeature(OM::TaggedObject* owner);
  static Feature* CreateFeature(OM::TaggedObject* owner, const UString& type);
  static Feature* CreateFeature(OM::TaggedObject* owner, const UString& type,
                                SC_collector* collector);
};
} // namespace Vorn::Cam
