#pragma once
// Geometry from rule values: the rule engine gives positions, directions, planes and turning
// angles of an operation as plain numbers; these turn them into CAM geometry of the work part,
// relative to the machining coordinate system of the object being made and to the feature it
// machines. Two numbers are read in the working plane of that coordinate system: its X and Y when
// its Z is the work coordinate system's Z (kind 1, milling), its Z and X when its Y is (kind 2,
// turning). Lengths are in part units.
//
// And the comparisons of features by which the process generation finds a feature group that
// already holds features equal to the ones it machines.
//
// Nothing here raises: a conversion that cannot be made answers false, leaves its output tag 0 and
// makes nothing. Contract checks go to the host assertion facility at checking level only.

#include "sys/Point3.h"
#include "sys/Types.h"
#include "sys/Vector3.h"

#include <vector>

class PARAM;

namespace Vorn::Cam
{
class IFeature;

// What a rule value is read against; every pointer is borrowed and may be null.
struct ParameterContext
{
  PARAM*    group   = nullptr; // the geometry group of the object
  PARAM*    object  = nullptr; // the operation or group being given its parameters
  IFeature* feature = nullptr; // the feature it machines
};

// A machining coordinate system: origin and rows X, Y, Z of its matrix.
struct ContextCsys
{
  Math::Point3  origin;
  Math::Vector3 axes[3];
};

namespace FeatureProcessUtils
{
// The coordinate system of the object's parameter 59, else of the group's; false without one.
bool GetContextCsys(const ParameterContext& context, ContextCsys& csys);
// 1 when the context's Z is parallel to the work coordinate system's Z, else 2 when its Y is,
// else 0 (also without a coordinate system).
int GetWorkPlaneKind(const ParameterContext& context);
// The feature's position (origin when it has none) and the direction its planar values are
// signed by; false without a feature, or when the direction must come from an X axis the
// feature does not have.
bool GetFeatureReferenceDirection(const ParameterContext& context, const IFeature* feature,
                                  int kind, const ContextCsys& csys, Math::Point3& position,
                                  Math::Vector3& direction);
bool MapPlanarPoint(const ParameterContext& context, double a, double b, Math::Point3& point);
bool MapPlanarVector(const ParameterContext& context, double a, double b, Math::Vector3& vector);
// A point whose coordinates are expressions in the work part's length unit.
bool CreatePointFromCoordinates(const ParameterContext& context, double x, double y, double z,
                                tag_t& point);

// "Position": two values in the working plane (the feature gives the third), three as written.
bool CreatePointFromValues(const ParameterContext& context, const std::vector<double>& values,
                           tag_t& point);
// "Direction": two values in the working plane or three as written; values 4 to 6, when given,
// are the point the direction starts at.
bool CreateDirectionFromValues(const ParameterContext& context, const std::vector<double>& values,
                               tag_t& direction);
// "Plane": the plane through the feature normal to its axis, at the distance along it.
bool CreatePlaneFromValues(const ParameterContext& context, double distance, tag_t& plane);
// "TurningAngle": degrees to radians, mirrored when the reference direction points backwards.
bool ConvertAngle(const ParameterContext& context, double degrees, double& radians);

// The features lie at one position, or side by side across the direction.
bool IsOffsetPerpendicular(const IFeature* a, const IFeature* b, const Math::Vector3& direction);
// Both are NC feature records with the same access vectors (1e-6), in order.
bool HaveSameVectors(const IFeature* a, const IFeature* b);
// Same name, same attributes apart from placement, same access vectors.
bool IsSameFeature(const IFeature* a, const IFeature* b);
} // namespace FeatureProcessUtils
} // namespace Vorn::Cam
