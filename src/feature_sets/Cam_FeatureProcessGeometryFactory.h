#pragma once
// The maker of feature process geometry groups: the feature geometry groups that the knowledge
// engine files its generated operations under. The feature process subsystem registers its maker
// when it is loaded; until then no group is made (object answers null) and no object counts as
// one. Registering again replaces the maker; Reset forgets it.
#include "sys/Types.h"

#include <functional>

namespace Vorn::OM
{
class Object;
}

namespace Vorn::Cam
{
class FeatureGeometry;

class FeatureProcessGeometryFactory
{
public:
  struct Maker
  {
    // A new group in the part; null when it cannot be made.
    std::function<FeatureGeometry*(tag_t part)> make;
    // Whether the object is a group of the kind the maker makes.
    std::function<bool(const OM::Object* object)> isOne;
  };

  static FeatureGeometry* object(tag_t part)
  {
    return registered().make ? registered().make(part) : nullptr;
  }
  static bool IsFeatureProcessGeometry(const OM::Object* object)
  {
    return object && registered().isOne && registered().isOne(object);
  }

  static void Register(const Maker& maker) { registered() = maker; }
  static void Reset() { registered() = Maker{}; }

private:
  // One maker for the process, whichever library asks.
  static Maker& registered()
  {
    static Maker maker;
    return maker;
  }
};
} // namespace Vorn::Cam
