#pragma once
// Vorn::Cam::IFilterGeometryParent: configuration of the feature-geometry filter (kind 4 of the
// filter factory): the geometry group whose part geometry a feature must lie on, and optionally
// the machine coordinate system test of the feature's direction.
//
// The parent's part geometry is read when the parent is set, and the direction test is built from
// the parent stored when SetAccessDirection is called: setting another parent later does not
// rebuild the test. The parent belongs to the setup and is only referred to.

#include "sys/UString.h"

class PARAM;

namespace Vorn::Cam
{
class IFilterGeometryParent
{
public:
  // Null clears the part geometry, so nothing passes.
  virtual void SetGeometryParent(PARAM* parent) = 0;
  // The member of that name of the current setup's geometry view. The part geometry is cleared in
  // every case; an empty name or a setup without a geometry view changes nothing more, an unknown
  // name leaves no parent.
  virtual void SetGeometryParentByName(const UString& name) = 0;
  // use: test the feature's axis against the machine coordinate system of the parent (tolerance
  // in degrees); tryAlternative: a feature whose axis fails passes by an allowed alternative
  // direction.
  virtual void SetAccessDirection(bool use, double tolerance, bool tryAlternative) = 0;
  virtual ~IFilterGeometryParent()                                                 = default;

protected:
  IFilterGeometryParent() = default;
};
} // namespace Vorn::Cam
