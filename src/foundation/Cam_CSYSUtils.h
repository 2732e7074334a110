#pragma once
// Coordinate-system helpers shared by the feature classes, the adapters and the cut-volume
// calculators: building and offsetting a coordinate-system record, and reading and writing a
// feature's coordinate system through IFeature.
//
// Records are in part units; their matrix rows are the X, Y and Z axes, and every record made here
// is right-handed (Z = X x Y). Inputs are not normalised: the axes given must already be unit and
// orthogonal within the host's system tolerance (1e-10). With the host's checking level above 0 a
// violation is reported through the assertion facility and the record is built all the same;
// nothing here raises.

#include "sys/Csys.h"
#include "sys/Point3.h"
#include "sys/Vector3.h"

namespace Vorn::Cam
{
class IAttribute;
class IFeature;

// The double value of a feature attribute: the first that is a set double of its override (when
// the attribute is overridable), its own value and its default. False, with value unchanged, when
// none is.
bool GetAttributeValue(const IAttribute* attribute, double& value);

namespace CSYSUtils
{
// {origin; rows x, y, x × y}.
CSYS_s MakeCsys(const Math::Point3& origin, const Math::Vector3& x, const Math::Vector3& y);
// The frame seen from the other end: origin moved by distance against Z, X kept, Y and Z reversed.
CSYS_s OffsetCsys(const CSYS_s& csys, double distance);
// The feature's position and X and Y axes, Z = X × Y; a read the feature refuses is reported and
// leaves the identity's value (origin (0,0,0), X (1,0,0), Y (0,1,0)) in its place.
CSYS_s GetFeatureCsys(const IFeature* feature);
// Gives the feature the record's origin and X and Y rows (the feature derives Z).
void SetFeatureCsys(IFeature* feature, const CSYS_s& csys);
} // namespace CSYSUtils
} // namespace Vorn::Cam
