/*
 * Converts plain numbers into points, directions, planes and angles, and tests whether two
 * features match. The two-number readings share one path: planarOf takes the coordinate system
 * from the object or its group, compares it with the work coordinate system to choose the plane,
 * and takes a signing direction from the feature. The mapping functions flip the first number by
 * that sign, and the creating functions hand the result to the host to make a tag. Nothing is
 * cached, so answers depend on the work coordinate system and work part at the time of the call.
 */
#include "process/Cam_ProcessGeometryValues.h"

#include "cam/CamPlanes.h"
#include "cam/Param.h"
#include "feature_sets/Cam_FeatureGroupClassify.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "foundation/schema/Schema.h"
#include "kernel/BoundBox.h"
#include "ncfeat/NCFEAT.h"
#include "part/Attribute.h"
#include "part/Csystem.h"
#include "part/Dirr.h"
#include "part/Part.h"
#include "part/ScalarPoint.h"
#include "part/Unit.h"
#include "part/Zor.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/Vec3.h"

#include <cmath>
#include <cstdio>

namespace Vorn::Cam::FeatureProcessUtils
{
namespace
{
constexpr int    kMcsIndex            = 59;
constexpr double kZero                = 1e-10;
constexpr double kSameVector          = 1e-6;
constexpr double kWorkPlaneParallel   = 1e-6;
// A hundred times wider than the working plane's tolerance, so a feature axis slightly off the
// plane's axis still counts as lying along it.
constexpr double kFeatureAxisParallel = 0.0001;
constexpr double kDegreesToRadians    = 0.01745329251994328;
constexpr double kFullTurn            = 6.283185307179586;
// Host point contexts: the displayed assembly and the work part.
constexpr int kContextAssembly = 3;
constexpr int kContextWorkPart = 4;

void contractFailed(const char* condition)
{
  if (MACH__checking_level > 0)
    ERROR_assertion_failed(__FILE__, __LINE__, "%s", condition);
}

// Writes csys only after every read has succeeded, so GetContextCsys can try the object and then
// the group with the same output.
bool csysOf(const PARAM* object, ContextCsys& csys)
{
  tag_t tag = NULL_TAG;
  if (!object || !object->ask_eid_value(kMcsIndex, &tag) || tag == NULL_TAG)
    return false;
  double matrix[9];
  double origin[3];
  if (CSYS_ask_matrix_and_origin(tag, matrix, origin) != 0)
    return false;
  csys.origin = Math::Point3(origin);
  for (int row = 0; row < 3; ++row)
    csys.axes[row] = Math::Vector3(matrix + 3 * row);
  return true;
}

// For vectors only: a point needs the origin subtracted before and added back after, as in
// MapPlanarPoint. toAbsolute reverses this as long as the axes are perpendicular unit vectors.
Math::Vector3 toLocal(const ContextCsys& csys, const Math::Vector3& v)
{
  return Math::Vector3(Dot(csys.axes[0], v), Dot(csys.axes[1], v), Dot(csys.axes[2], v));
}
Math::Vector3 toAbsolute(const ContextCsys& csys, const Math::Vector3& v)
{
  return v.X() * csys.axes[0] + v.Y() * csys.axes[1] + v.Z() * csys.axes[2];
}

// What the planar readings need: the coordinate system, a working plane of kind 1 or 2 and the
// feature's reference direction in local components.
struct Planar
{
  ContextCsys   csys;
  int           kind = 0;
  Math::Point3  position;
  Math::Vector3 direction;
};

bool planarOf(const ParameterContext& context, Planar& planar)
{
  if (!GetContextCsys(context, planar.csys))
    return false;
  planar.kind = GetWorkPlaneKind(context);
  if (planar.kind != 1 && planar.kind != 2)
    return false;
  Math::Vector3 direction;
  if (!GetFeatureReferenceDirection(context, context.feature, planar.kind, planar.csys,
                                    planar.position, direction))
    return false;
  // From here direction is local while position stays absolute, so the sign can be read straight
  // from one component.
  planar.direction = toLocal(planar.csys, direction);
  return true;
}

// The component of the local reference direction that signs the first value.
double signingComponent(const Planar& planar)
{
  return planar.kind == 1 ? planar.direction.X() : planar.direction.Z();
}

// The planar reading when its signing component is not zero (a contract check when it is).
bool signedPlanarOf(const ParameterContext& context, Planar& planar, double& component)
{
  if (!planarOf(context, planar))
    return false;
  component = signingComponent(planar);
  // A reference direction square to the signing axis has no sign to give. In kind 1, a feature X
  // axis along the system's Y is (0, 1, 0) locally, so the component is 0 and the reading is
  // refused.
  if (std::fabs(component) <= kZero)
  {
    contractFailed("false");
    return false;
  }
  return true;
}

bool csysOriginOf(const PARAM* object, double origin[3])
{
  tag_t csys = NULL_TAG;
  return object && object->ask_eid_value(kMcsIndex, &csys) && csys != NULL_TAG &&
         ES_ask_csys_origin(csys, origin) == 0;
}

NCFEAT* recordOf(const IFeature* feature)
{
  return feature ? dynamic_cast<NCFEAT*>(const_cast<IFeature*>(feature)->GetBaseOMObject())
                 : nullptr;
}
} // namespace

bool GetContextCsys(const ParameterContext& context, ContextCsys& csys)
{
  return csysOf(context.object, csys) || csysOf(context.group, csys);
}

int GetWorkPlaneKind(const ParameterContext& context)
{
  ContextCsys csys;
  if (!GetContextCsys(context, csys))
    return 0;
  double wcs[9];
  WCS_ask_orientation(wcs);
  if (VEC3_is_parallel(csys.axes[2].Data(), wcs + 6, kWorkPlaneParallel))
    return 1;
  if (VEC3_is_parallel(csys.axes[1].Data(), wcs + 6, kWorkPlaneParallel))
    return 2;
  return 0;
}

bool GetFeatureReferenceDirection(const ParameterContext&, const IFeature* feature, int kind,
                                  const ContextCsys& csys, Math::Point3& position,
                                  Math::Vector3& direction)
{
  if (!feature)
    return false;
  position  = Math::Point3();
  // For kinds 1 and 2 this is the axis the first value is measured along. It serves only the
  // parallel test below; on success the caller gets either the reversed feature Z or the feature
  // X.
  direction = kind == 1 ? csys.axes[0] : kind == 2 ? csys.axes[2] : Math::Vector3(0, 0, 1);
  Math::Point3  at;
  Math::Vector3 axisZ(0, 0, 1);
  const bool    placed = feature->GetPosition(at) && feature->GetAxisZ(axisZ);
  if (placed)
    position = at;
  // A feature machined along the working plane's first axis (a face turned from the end, a hole
  // across the part) is signed by its own axis, pointing at the tool.
  if (placed && VEC3_is_parallel(axisZ.Data(), direction.Data(), kFeatureAxisParallel))
  {
    // In kind 2, with the system's Z and the feature's Z both (0, 0, 1), this gives (0, 0, -1).
    // The signing component is then -1, and a first value of 5 is mapped to -5.
    direction = -axisZ;
    return true;
  }
  Math::Vector3 axisX;
  if (!feature->GetAxisX(axisX))
    return false;
  direction = axisX;
  return true;
}

bool MapPlanarPoint(const ParameterContext& context, double a, double b, Math::Point3& point)
{
  Planar planar;
  if (!planarOf(context, planar))
    return false;
  // Starts from the feature's own local position, which supplies the coordinate the two values do
  // not cover. When the signing component is near zero neither value is used and the result is the
  // feature's position.
  Math::Vector3 q         = toLocal(planar.csys, planar.position - planar.csys.origin);
  const double  component = signingComponent(planar);
  if (std::fabs(component) > kZero)
  {
    // For a = 10, b = 5, a feature at local (1, 2, 3) and a negative component, kind 1 gives (-10,
    // 5, 3) and kind 2 gives (5, 2, -10).
    const double signedA = component < -kZero ? -a : a;
    if (planar.kind == 1)
      q = Math::Vector3(signedA, b, q.Z());
    else
      q = Math::Vector3(b, q.Y(), signedA);
  }
  point = planar.csys.origin + toAbsolute(planar.csys, q);
  return true;
}

bool MapPlanarVector(const ParameterContext& context, double a, double b, Math::Vector3& vector)
{
  Planar planar;
  double component = 0.0;
  if (!signedPlanarOf(context, planar, component))
    return false;
  // Kind 1 sets the missing component to 1, so a = b = 0 gives the system's Z axis; kind 2 keeps Y
  // at 0. The vector is not normalised, and no origin is added because it is a direction.
  const double  signedA = component < -kZero ? -a : a;
  Math::Vector3 local =
      planar.kind == 1 ? Math::Vector3(signedA, b, 1.0) : Math::Vector3(b, 0.0, signedA);
  vector = toAbsolute(planar.csys, local);
  return true;
}

bool ConvertAngle(const ParameterContext& context, double degrees, double& radians)
{
  Planar planar;
  double component = 0.0;
  if (!signedPlanarOf(context, planar, component))
    return false;
  const double x = degrees * kDegreesToRadians;
  if (component < -kZero)
  {
    // Seen from behind the angle turns the other way: mirrored about the working plane's normal,
    // kept in [0, 2 pi).
    double r = std::atan2(std::sin(x), -std::cos(x));
    // The mirror maps x to pi - x: 30 degrees becomes 150, and 270 first gives -90, then 270. The
    // tolerance leaves a tiny negative rounding remainder near 0 instead of making it almost a
    // full turn.
    if (r < -kZero)
      r += kFullTurn;
    radians = r;
    return true;
  }
  // Without the mirror the angle is converted but not reduced to one turn: 450 degrees stays about
  // 7.854.
  radians = x;
  return true;
}

bool CreatePointFromCoordinates(const ParameterContext&, double x, double y, double z, tag_t& point)
{
  point = NULL_TAG;
  // A value the rule engine could not compute makes no expression at all.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
    return false;
  try
  {
    const double in[3] = {x, y, z};
    double       work[3];
    // The expressions below are made in the work part, so the coordinates must be moved there from
    // the assembly first.
    if (CONTEXT_adjust_point(kContextAssembly, kContextWorkPart, in, work) != 0)
      return false;
    const tag_t       part = CONTEXT_ask_work_part();
    const Part::Unit* unit =
        Part::Unit::DefaultOfPart(part, Part::Unit::MeasureRef(Part::Unit::kLength));
    ZOR::Interface* expressions =
        ZOR::ClassInitializer::GetUnjournalledInterface("ZQOpen.ExpressionCollection");
    tag_t scalars[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
    for (int i = 0; i < 3; ++i)
    {
      const tag_t expression = ZOR_ExpressionCollection_CreateWithUnits(
          expressions, part, EXP_format_value(work[i]), unit);
      if (expression == NULL_TAG)
        return false;
      scalars[i] = SCALAR_create_exp(expression, 1);
    }
    point = POINT_create_three_scalars(scalars[0], scalars[1], scalars[2], 1);
  }
  catch (const Error::Exception&)
  {
    point = NULL_TAG;
  }
  return point != NULL_TAG;
}

bool CreatePointFromValues(const ParameterContext& context, const std::vector<double>& values,
                           tag_t& point)
{
  point = NULL_TAG;
  if (values.size() < 2)
    return false;
  Math::Point3 at(0, 0, 0);
  // Two values need a feature and a coordinate system to be mapped; three or more are taken as x,
  // y, z unchanged, and any after the third are ignored.
  if (values.size() == 2)
  {
    if (!MapPlanarPoint(context, values[0], values[1], at))
      return false;
  }
  else
    at = Math::Point3(values[0], values[1], values[2]);
  return CreatePointFromCoordinates(context, at.X(), at.Y(), at.Z(), point) && point != NULL_TAG;
}

bool CreateDirectionFromValues(const ParameterContext& context, const std::vector<double>& values,
                               tag_t& direction)
{
  direction = NULL_TAG;
  if (values.size() < 2)
    return false;
  Math::Vector3 vector;
  if (values.size() == 2)
  {
    if (!MapPlanarVector(context, values[0], values[1], vector))
      return false;
  }
  else
    vector = Math::Vector3(values[0], values[1], values[2]);
  double origin[3] = {0.0, 0.0, 0.0};
  // Four or five values are too few for a start point, so the extra ones are ignored. The start
  // then falls back to the origin of the object's system, then the group's, then the work
  // coordinate system's.
  if (values.size() >= 6)
  {
    for (int i = 0; i < 3; ++i)
      origin[i] = values[3 + i];
  }
  else if (!csysOriginOf(context.object, origin) && !csysOriginOf(context.group, origin))
    WCS_ask_origin(origin);
  try
  {
    direction = DIRR_create_doubles(NULL_TAG, 0, Math::Point3(origin), vector);
  }
  catch (const Error::Exception&)
  {
    direction = NULL_TAG;
  }
  return direction != NULL_TAG;
}

bool CreatePlaneFromValues(const ParameterContext& context, double distance, tag_t& plane)
{
  plane = NULL_TAG;
  Math::Point3  position;
  Math::Vector3 axisZ(0, 0, 1);
  if (!std::isfinite(distance) || !context.feature || !context.feature->GetPosition(position))
    return false;
  context.feature->GetAxisZ(axisZ);
  if (CAM_GEOMETRY_TYPE_create_plane_from_point_and_direction(position.Data(), axisZ.Data(),
                                                              &plane) != 0 ||
      plane == NULL_TAG)
  {
    plane = NULL_TAG;
    return false;
  }
  // A distance that is zero is written without its sign: "-0.000000" is no distance to the host.
  char text[64];
  // With six decimals, -1e-12 lies within kZero and is written as 0.000000, while -2.5 keeps its
  // sign as -2.500000.
  std::snprintf(text, sizeof text, "%f",
                std::fabs(distance) <= kZero ? std::fabs(distance) : distance);
  ZOR::Interface* planes = ZOR::ClassInitializer::GetUnjournalledInterface("ZQOpen.IPlane");
  ZOR_IPlane_SetOffsetDistance(planes, plane, UString(text));
  ZOR_IPlane_Update(planes, plane);
  return plane != NULL_TAG;
}

bool IsOffsetPerpendicular(const IFeature* a, const IFeature* b, const Math::Vector3& direction)
{
  if (!a || !b)
    return false;
  Math::Point3  pa, pb;
  Math::Vector3 za, zb;
  if (!a->GetPosition(pa) || !a->GetAxisZ(za) || !b->GetPosition(pb) || !b->GetAxisZ(zb))
    return false;
  const Math::Vector3 t      = pb - pa;
  const double        length = t.Length();
  // Features at one point have no offset direction; answering here also avoids a division by zero
  // below.
  if (length <= kZero)
    return true;
  // Dividing by the length makes the test independent of how far apart the features are. For
  // direction (0, 0, 1) an offset of (30, 0, 0) gives 0 and passes, while (30, 0, 40) gives 0.8
  // and fails.
  return std::fabs(Dot(t / length, direction)) <= kZero;
}

bool HaveSameVectors(const IFeature* a, const IFeature* b)
{
  NCFEAT* ra = recordOf(a);
  NCFEAT* rb = recordOf(b);
  if (!ra || !rb)
    return false;
  std::vector<Math::Vector3> va, vb;
  std::vector<Math::Point3>  pa, pb;
  if (ra->ask_vectors(va, pa) != 0 || rb->ask_vectors(vb, pb) != 0)
    return false;
  // Two features without vectors do not match. As IsSameFeature ends with this test, it answers
  // false for them even when names and attributes agree.
  if (va.empty() || va.size() != vb.size())
    return false;
  for (std::size_t i = 0; i < va.size(); ++i)
    if ((va[i] - vb[i]).Length() > kSameVector)
      return false;
  return true;
}

bool IsSameFeature(const IFeature* a, const IFeature* b)
{
  if (!a || !b)
    return false;
  if (a->GetFeatureName() != b->GetFeatureName())
    return false;
  auto* ta = Schema::GetInterface<ITypedObject>(const_cast<IFeature*>(a)->GetBaseOMObject());
  auto* tb = Schema::GetInterface<ITypedObject>(const_cast<IFeature*>(b)->GetBaseOMObject());
  if (!ta || !tb)
    return false;
  std::vector<IAttribute*> attributesA, attributesB;
  ta->GetAttributes(attributesA);
  tb->GetAttributes(attributesB);
  if (attributesA.size() != attributesB.size())
    return false;
  // Attributes are paired by their index in the two lists, not by name.
  for (std::size_t i = 0; i < attributesA.size(); ++i)
  {
    const IAttribute* attribute = attributesA[i];
    if (!attribute || !attributesB[i])
    {
      // At least one of the two is null here, so equal pointers mean both are; a null on one side
      // only is a difference.
      if (attribute != attributesB[i])
        return false;
      continue;
    }
    // Where a feature lies is not what it is: placement attributes are left out.
    if (FeatureGroupClassify::IsPositionOrOrientationName(attribute->GetName()))
      continue;
    if (!attribute->IsEqual(attributesB[i]))
      return false;
  }
  return HaveSameVectors(a, b);
}
} // namespace Vorn::Cam::FeatureProcessUtils
