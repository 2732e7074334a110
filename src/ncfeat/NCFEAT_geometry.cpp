// Geometric questions of the record in its base form: the body and component it stands on, where
// it lies and in which directions it can be machined, its floor and wall faces, its coordinate
// system, box and depth, whether it goes through its body, and the drawing of its direction
// vectors. The kinds override the hooks; everything here calls them virtually.
//
// Positions and directions are in the units of the feature's part; the kernel is asked in its own
// units (metres) and its answers are scaled back.
#include "ncfeat/NCFEAT.h"

#include "engine/DBC.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IFeatureRecognizer.h"
#include "foundation/SidComparator.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/GeometryFactory.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "ncfeat/ncfeat_axis_geometry.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Csystem.h"
#include "part/Display.h"
#include "part/FeatureRole.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/SmartObject.h"
#include "part/Xform.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "sys/Vec3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Vorn
{
namespace
{
// Compared with the length of the difference of two unit vectors, which for small angles equals
// the angle in radians, so two directions agree up to about 0.00006 degrees.
constexpr double        kUnitTolerance   = 1e-6;
constexpr std::uint32_t kChangedCsys     = 0x40000;
constexpr int           kSurfaceCylinder = 4002;
constexpr int           kSurfaceCone     = 4003;
constexpr int           kCurveCircle     = 3002;

bool isBody(tag_t entity)
{
  // The null test stands first, so the kernel is not asked about a null tag, and type and subtype
  // are compared only after the call has reported success.
  int type = 0, subtype = 0;
  return entity != NULL_TAG && ES_solid_ask_type_and_subtype(entity, &type, &subtype) &&
         type == VK_solid_entity_type && subtype == VK_solid_body_subtype;
}

// Whether the data of the body's part are loaded (a kernel body is read through its part).
bool isBodyLoaded(tag_t body)
{
  const tag_t part = Kernel::AskBodyPart(body);
  return Cam::FeatureUtils::IsLoaded(part != NULL_TAG ? part : body);
}

// The part of an object of the model, or of the body of a kernel face or edge.
tag_t partOfEntity(tag_t entity)
{
  // Objects of the model answer here directly; what gives no part, such as a kernel face or edge,
  // is resolved through its body below.
  if (const tag_t part = PART_ask_part_of_object(entity))
    return part;
  const tag_t body = ES_solid_ask_body(entity);
  return Kernel::AskBodyPart(body != NULL_TAG ? body : entity);
}

Math::Point3 transformPoint(tag_t occurrence, const Math::Point3& p, bool inverse)
{
  double out[3];
  if (inverse)
    OCC_untransform_point(occurrence, p.Data(), out);
  else
    OCC_transform_point(occurrence, p.Data(), out);
  return Math::Point3(out);
}

Math::Vector3 transformDirection(tag_t occurrence, const Math::Vector3& d, bool inverse)
{
  double out[3];
  if (inverse)
    OCC_untransform_direction(occurrence, d.Data(), out);
  else
    OCC_transform_direction(occurrence, d.Data(), out);
  return Math::Vector3(out);
}

// One circular edge is enough. A face whose geometry cannot be had counts as having none, which in
// InferFeaturePosition only ranks it behind the bounded faces.
bool hasCircularEdge(tag_t face)
{
  const Memory::SharedPtr<Geometry::IFace> geometry = Geometry::Factory::GetFace(face, NULL_TAG, 2);
  if (!geometry)
    return false;
  std::vector<tag_t> edges;
  geometry->GetEdges(edges);
  return std::any_of(edges.begin(), edges.end(),
                     [](tag_t edge) { return VK_edge_ask_type(edge) == kCurveCircle; });
}

// Round faces of one hole or boss in the order of their axis: by where each face's axis point
// lies along the axis of the first.
void orderAlongAxis(std::vector<tag_t>& faces)
{
  double point[3], axis[3];
  // A nonzero return of the kernel call is a failure; the faces then keep the order they came in.
  if (faces.size() < 2 ||
      VK_face_ask_data(faces.front(), nullptr, point, axis, nullptr, nullptr, nullptr, nullptr))
    return;
  // The key is the projection of the face's axis point on the first face's axis. With axis
  // (0,0,1), points at z 0.020 and 0.005 give those keys, and the second face goes first. No
  // origin is subtracted, since that would shift all keys alike.
  const auto along = [&axis](tag_t face)
  {
    // The return value is not looked at, so p starts at zero to give a face without readable data
    // a defined key.
    double p[3] = {0, 0, 0};
    VK_face_ask_data(face, nullptr, p, nullptr, nullptr, nullptr, nullptr, nullptr);
    return p[0] * axis[0] + p[1] * axis[1] + p[2] * axis[2];
  };
  // Stable, so that faces with equal keys, such as coaxial cylinders sharing an axis point, keep
  // the order the caller sorted them in.
  std::stable_sort(faces.begin(), faces.end(),
                   [&along](tag_t a, tag_t b) { return along(a) < along(b); });
}

// The extent of an entity along a unit direction, in part units: lowest and highest projection.
bool extentAlong(tag_t entity, const Math::Vector3& direction, double& low, double& high)
{
  // Part units times this factor are kernel units, so kernel answers are divided by it; for a part
  // in millimetres it is 0.001.
  const double factor = NcfeatGeometry::PartToKernel(entity);
  // The kernel settles ties along two more directions; any two across the first will do.
  double across[3];
  VEC3_ask_perpendicular(direction.Data(), across);
  const Math::Vector3 a(across), b = Math::Cross(direction, a);
  const double        up[9]   = {direction.X(), direction.Y(), direction.Z(), a.X(), a.Y(),
                                 a.Z(),         b.X(),         b.Y(),         b.Z()};
  // Only the first direction is reversed; the two that settle ties stay the same.
  const double        down[9] = {-direction.X(), -direction.Y(), -direction.Z(), a.X(), a.Y(),
                                 a.Z(),          b.X(),          b.Y(),          b.Z()};
  double              top[3], bottom[3];
  if (VK_ask_extreme_point(entity, up, top) || VK_ask_extreme_point(entity, down, bottom))
    return false;
  // The direction must have unit length, or the projection is scaled with it. Along (0,0,1) with
  // factor 0.001, a top point at z 0.030 and a bottom point at 0.010 give high 30 and low 10.
  // After a failed query above, both outputs are left as they were.
  high = Math::Dot(Math::Vector3(top), direction) / factor;
  low  = Math::Dot(Math::Vector3(bottom), direction) / factor;
  return true;
}

// One of the record's direction vectors: a filled cone head with its label at the point.
void drawConeHead(const Math::Point3& point, const Math::Vector3& direction, double radius,
                  int colour, const char* label)
{
  conehead_param_t cone{-3,
                        0.6,
                        1.0,
                        radius,
                        colour,
                        1,
                        0,
                        {point.X(), point.Y(), point.Z()},
                        {direction.X(), direction.Y(), direction.Z()},
                        0,
                        label};
  base_Display_DrawLabConeHead(&cone);
}

const System::EnvironmentVariable& alternativeDirVectors()
{
  // Built on the first call, so it does not depend on the order in which static objects of
  // different source files are initialised.
  static const System::EnvironmentVariable variable("TELV_CAM_FBM_ALTERNATIVE_DIR_VECTORS");
  return variable;
}
} // namespace

// ---- record, body and entities ----

bool NCFEAT::IsModelingFeature(FEATURE_RECORD* record)
{
  return record != nullptr && record->Tag() == ask_feature_tag();
}

Memory::SharedPtr<Geometry::IBody> NCFEAT::GetPartBody() const
{
  // The feature's own body is taken only when its part data are loaded; otherwise the base class
  // answers, so a result does not prove that the feature body was found.
  const tag_t body = ask_feature_body_tag();
  if (body != NULL_TAG && isBodyLoaded(body))
    return Geometry::Factory::GetBody(body, NULL_TAG, 2);
  return Cam::FeatureUserDefined::GetPartBody();
}

bool NCFEAT::HasBody(tag_t body) const
{
  const Memory::SharedPtr<Geometry::IBody> part    = GetPartBody();
  const tag_t                              tagBody = part ? part->GetTag() : NULL_TAG;
  DBC_ASSERT(tagBody != NULL_TAG);
  // The null test keeps a null argument from matching a record that has no body.
  return tagBody != NULL_TAG && tagBody == body;
}

bool NCFEAT::Contains(tag_t entity) const
{
  // Bodies are compared with the record's own body; faces, edges and the rest go to the base
  // class. IsThrough relies on the second branch for the faces its ray meets.
  if (isBody(entity))
    return HasBody(entity);
  return Cam::FeatureUserDefined::Contains(entity);
}

tag_t NCFEAT::GetParentPartComponent()
{
  // A component found once is returned without another search. A null result is not stored, so an
  // unsuccessful search is repeated on the next call.
  if (m_parentPartComponent != NULL_TAG)
    return m_parentPartComponent;
  try
  {
    std::vector<tag_t> geometry;
    GetGeometry(geometry);
    // Three sources are tried in turn until one gives an entity: the first piece of geometry, the
    // feature body, then the feature record. The latter two are fully loaded first.
    tag_t entity = geometry.empty() ? NULL_TAG : geometry.front();
    if (entity == NULL_TAG)
    {
      const tag_t body = ask_feature_body_tag();
      if (body != NULL_TAG && Cam::FeatureUtils::EnsureIsFullyLoaded(body))
        entity = body;
    }
    if (entity == NULL_TAG)
    {
      const tag_t feature = ask_feature_tag();
      if (feature != NULL_TAG && Cam::FeatureUtils::EnsureIsFullyLoaded(feature))
      {
        // The record itself stands in as the entity, and is replaced by its body when the tag
        // resolves to a feature record.
        entity = feature;
        if (OM::TagToTypedPointer<FEATURE_RECORD>(feature))
          FREC_ask_body_eid(feature, &entity);
      }
    }
    if (entity == NULL_TAG)
      return NULL_TAG;
    entity          = OCC_promote_lwo(entity);
    tag_t component = NULL_TAG;
    if (OCC_is_occurrence(entity))
      component = OCC_ask_part_occurrence(entity);
    else
    {
      const tag_t part = partOfEntity(entity);
      if (part == NULL_TAG)
        return NULL_TAG;
      // Placements are gathered from the part occurrences of every part in the session, so the
      // count below includes suppressed ones and those outside the work part.
      std::vector<tag_t> occurrences;
      for (tag_t assembly : PART_cycle_parts_in_world())
        for (tag_t occurrence : OCC_ask_part_occs_of_part(assembly))
          if (OCC_ask_prototype_of_occ(occurrence) == part)
            occurrences.push_back(occurrence);
      if (occurrences.size() < 2)
      {
        // A part used at most once: the root of its own structure.
        component = OCC_ask_root_of_occ_part(part);
        if (component == NULL_TAG)
          component = part;
      }
      else
      {
        // A suppressed placement takes no part in the assembly's work.
        const tag_t work = CONTEXT_ask_work_part();
        // With two or more placements, the first one that is real, not suppressed, owned by the
        // work part and contains the entity wins. When none qualifies, component stays null and
        // nothing is stored.
        for (tag_t occurrence : occurrences)
          if (OCC_ask_real_occurrence(occurrence) != NULL_TAG &&
              !OCC_is_part_occ_suppressed(occurrence) &&
              PART_ask_part_of_object(occurrence) == work &&
              OCC_find_occurrence(occurrence, entity) != NULL_TAG)
          {
            component = occurrence;
            break;
          }
      }
    }
    if (component != NULL_TAG)
      SetParentPartComponent(component);
    return component;
  }
  catch (...)
  {
    // Exceptions end here: they are reported, and the caller gets the stored component, which is
    // null unless it was set before the failure.
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
  }
  return m_parentPartComponent;
}

// ---- position and directions ----

bool NCFEAT::GetOrigin(Math::Point3& origin) const
{
  return GetPosition(origin);
}

bool NCFEAT::GetDirection(Math::Vector3& direction) const
{
  return GetAxisZ(direction);
}

// Fills two parallel lists, with the entry at one index in each belonging together. They hold
// none, one or two pairs, and the alternative pair comes first when the main position or direction
// is missing. The return value is always 0.
int NCFEAT::ask_vectors(std::vector<Math::Vector3>& directions, std::vector<Math::Point3>& points)
{
  directions.clear();
  points.clear();
  Math::Point3  origin;
  Math::Vector3 direction(0.0, 0.0, 1.0);
  if (GetOrigin(origin) && GetDirection(direction))
  {
    directions.push_back(direction);
    points.push_back(origin);
  }
  Math::Point3  alternativePoint;
  Math::Vector3 alternativeDirection;
  if (GetAlternativePositionDirection(alternativePoint, alternativeDirection))
  {
    directions.push_back(alternativeDirection);
    points.push_back(alternativePoint);
  }
  return 0;
}

void NCFEAT::AskAccessibleDirections(std::vector<Math::Vector3>& out)
{
  std::vector<Math::Vector3> directions;
  std::vector<Math::Point3>  points;
  ask_vectors(directions, points);
  // Without any direction nothing is added, not even the fallback at the end.
  if (directions.empty())
    return;
  // The results are appended to what the caller already has, so success is judged by growth. If
  // out holds 2 entries and both directions are blocked, its size is still 2 and the main
  // direction is added as the third.
  const std::size_t before = out.size();
  if (Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer())
  {
    std::vector<tag_t> bodies;
    recognizer->CollectBodies(bodies);
    for (std::size_t i = 0; i < directions.size() && i < points.size(); ++i)
    {
      double distance = 0.0;
      if (Cam::FeatureUtils::IsDirectionAccessible(bodies, points[i], directions[i], distance))
        out.push_back(directions[i]);
    }
  }
  // A feature is always machined from somewhere: its main direction when every one is blocked.
  if (out.size() == before)
    out.push_back(directions.front());
}

// Appends at most one pair, taken from the round faces or else from the first geometry entity. The
// conversion at the end works on the first entries of the lists, so they are expected to be empty
// on entry.
void NCFEAT::GetMainAccessVectors(std::vector<Math::Vector3>& directions,
                                  std::vector<Math::Point3>&  points)
{
  Math::Point3  point;
  Math::Vector3 direction;
  if (InferFeaturePosition(point, direction))
  {
    directions.push_back(direction);
    points.push_back(point);
  }
  else
  {
    std::vector<tag_t> geometry;
    GetGeometry(geometry);
    if (!geometry.empty())
    {
      // Sorting makes the choice of the first entity independent of the order in which GetGeometry
      // delivers them.
      std::sort(geometry.begin(), geometry.end(), Cam::SidComparator());
      const std::unique_ptr<Cam::IEntityInterrogator> interrogator =
          Cam::IEntityInterrogatorFactory::Create(geometry.front(), NULL_TAG, 7);
      double axis[3], location[3];
      if (interrogator && interrogator->GetAxisZ(axis) && interrogator->GetPosition(location))
      {
        directions.emplace_back(axis);
        points.emplace_back(location);
      }
    }
  }
  const tag_t body = ask_feature_body_tag();
  if (body != NULL_TAG && OCC_is_occurrence(body) && !directions.empty() && !points.empty())
  {
    // For a body that is an occurrence, the pair is handed back in the coordinates of its
    // prototype; GetAllAccessVectors undoes this step.
    points.front()     = transformPoint(body, points.front(), true);
    directions.front() = transformDirection(body, directions.front(), true);
  }
}

void NCFEAT::GetAllAccessVectors(std::vector<Math::Vector3>& directions,
                                 std::vector<Math::Point3>&  points)
{
  GetMainAccessVectors(directions, points);
  if (directions.empty() || points.empty())
    return;
  const tag_t body = ask_feature_body_tag();
  if (body != NULL_TAG && OCC_is_occurrence(body))
  {
    // Back from the prototype to the occurrence, because the faces used for the extreme point
    // below are those of the record as it stands in the assembly.
    points.front()     = transformPoint(body, points.front(), false);
    directions.front() = transformDirection(body, directions.front(), false);
  }
  // The access point is where the feature opens: its faces' furthest point along the direction.
  std::vector<tag_t> faces;
  GetFaces(faces);
  double extreme[3];
  // If no extreme point can be found, the point from GetMainAccessVectors stays.
  if (Cam::IEntityInterrogator::GetExtremePointOfEntities(faces, directions.front().Data(),
                                                          extreme))
    points.front() = Math::Point3(extreme);
}

bool NCFEAT::InferFeaturePosition(Math::Point3& point, Math::Vector3& direction)
{
  std::vector<tag_t> faces;
  GetFaces(faces);
  if (faces.empty())
    return false;
  // From here on the outputs are overwritten even when the method returns false; only a record
  // without faces leaves them untouched.
  point     = Math::Point3(0.0, 0.0, 0.0);
  direction = Math::Vector3(0.0, 0.0, 1.0);
  std::vector<tag_t> round;
  for (tag_t face : faces)
  {
    const int type = VK_face_ask_type(face);
    if (type == kSurfaceCylinder || type == kSurfaceCone)
      round.push_back(face);
  }
  if (round.empty())
    return false;
  // The sort fixes which face comes first. orderAlongAxis measures along that face's axis, so the
  // face chosen at the end, and with it the position, would otherwise depend on the order of the
  // list.
  std::sort(round.begin(), round.end(), Cam::SidComparator());
  // Faces bounded by a circle are the ones that carry the axis; keep them when there are any.
  std::vector<tag_t> bounded;
  std::copy_if(round.begin(), round.end(), std::back_inserter(bounded), hasCircularEdge);
  if (!bounded.empty())
    round = bounded;
  orderAlongAxis(round);
  // The last face is the furthest along the first face's axis. For a stepped hole with axis points
  // at 0 and 0.02 on that axis, the step at 0.02 supplies both position and direction.
  const std::unique_ptr<Cam::IEntityInterrogator> interrogator =
      Cam::IEntityInterrogatorFactory::Create(round.back(), NULL_TAG, 7);
  double axis[3], location[3];
  if (!interrogator || !interrogator->GetAxisZ(axis) || !interrogator->GetPosition(location))
    return false;
  direction = Math::Vector3(axis);
  point     = Math::Point3(location);
  return true;
}

bool NCFEAT::HasAlternativeDirection() const
{
  Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  if (!recognizer)
    return false;
  auto*   self = const_cast<NCFEAT*>(this);
  UString name;
  // Only a customization feature for which the recogniser knows no alternative is turned down
  // here. In the other cases the geometry decides through IsThrough; the name that comes back is
  // not used.
  if (!recognizer->HasAlternativeDirection(self, name) && recognizer->IsCustomizationFeature(self))
    return false;
  return IsThrough();
}

bool NCFEAT::CanFlipDirection()
{
  // The load test comes first, so the ray query in IsThrough is not run for a record that is not
  // fully loaded.
  return IsFullyLoaded() && HasAlternativeDirection() && IsThrough();
}

void NCFEAT::FlipDirection(bool keepReference)
{
  Math::Point3  point;
  Math::Vector3 direction;
  // The alternative position and direction serve only as a test that there is something to flip
  // to; the base class does the turning.
  if (GetAlternativePositionDirection(point, direction))
    Cam::FeatureUserDefined::FlipDirection(keepReference);
}

// ---- coordinate system ----

CSYSTEM* NCFEAT::GetCoordinateSystem() const
{
  if (CSYSTEM* csys = Cam::FeatureUserDefined::GetCoordinateSystem())
    return csys;
  // Building the system asks for positions, which ask for the system: build it once at a time.
  static bool building = false;
  // The flag is shared by all records: while one system is being built, a nested request returns
  // null for any record that has none yet. Callers within the build must cope with that.
  if (building)
    return nullptr;
  building = true;
  try
  {
    const_cast<NCFEAT*>(this)->UpdateCoordinateSystem();
  }
  catch (...)
  {
    // Without this reset, one failed build would leave the flag set, and every later request for a
    // system not yet built would return null.
    building = false;
    throw;
  }
  building = false;
  // Still null when UpdateCoordinateSystem found no access vectors.
  return Cam::FeatureUserDefined::GetCoordinateSystem();
}

void NCFEAT::UpdateCoordinateSystem()
{
  std::vector<Math::Vector3> directions;
  std::vector<Math::Point3>  points;
  GetAllAccessVectors(directions, points);
  // Without access vectors an existing system is left as it is.
  if (directions.empty() || points.empty())
    return;
  const Math::Vector3 z = directions.front();
  double              perpendicular[3];
  // Only Z is given by the feature; the turn of X about it is whatever perpendicular this call
  // chooses.
  VEC3_ask_perpendicular(z.Data(), perpendicular);
  const Math::Vector3 x(perpendicular);
  // Z cross X, in this order, makes the system right-handed: Z (0,0,1) and X (1,0,0) give Y
  // (0,1,0).
  const Math::Vector3 y      = Math::Cross(z, x);
  const Math::Point3  origin = points.front();
  // An existing system is changed in place, so its tag stays the same. One whose parameters hold
  // no transform is left alone.
  if (CSYSTEM* csys = Cam::FeatureUserDefined::GetCoordinateSystem())
  {
    auto* parms = dynamic_cast<CSYSTEM_xform_parms*>(csys->GetParms());
    if (!parms || parms->GetXform() == NULL_TAG)
      return;
    XFORM_set_point(parms->GetXform(), origin);
    XFORM_set_xy_directions(parms->GetXform(), x, y);
    csys->SetParms(parms);
    // This path does not pass through SetCsystem, so the coordinate attributes are brought in line
    // here, before the update call that follows.
    SyncCoordinateAttributes();
    SO_update_called_from_replace(csys->Tag(), 2);
    return;
  }
  const tag_t xform = XFORM_create_doubles(Tag(), 0, origin, x, y, 1.0);
  SetCsystem(static_cast<unsigned>(CSYSTEM_xform_create(Tag(), 2, xform)));
}

// Dropping the system (0) keeps the coordinate attributes: the system is built again from them.
void NCFEAT::SetCsystem(unsigned csys)
{
  // The base class stores the system first, so that the attributes are then taken from the new
  // one. The change is logged for a dropped system as well.
  Cam::FeatureUserDefined::SetCsystem(csys);
  if (csys != 0)
    SyncCoordinateAttributes();
  UPDATE_log_object_changed(this, kChangedCsys);
}

// ---- faces by role ----

namespace
{
enum class Facing
{
  Along,   // planar, facing along the direction
  Against, // planar, facing against it
  Across,  // planar in any other way, or not planar
};

// The direction must have unit length. Against (0,0,1), a normal of (0,0,1) gives a difference of
// length 0 and is Along, (0,0,-1) is Against, and a plane tilted by 45 degrees is Across. With
// (0,0,2) every face would come out as Across.
Facing facingOf(tag_t face, const Math::Vector3& direction)
{
  double normal[3];
  if (!VK_get_planar_face_normal(face, normal))
    return Facing::Across;
  const Math::Vector3 n(normal);
  if ((n - direction).Length() <= kUnitTolerance)
    return Facing::Along;
  if ((n + direction).Length() <= kUnitTolerance)
    return Facing::Against;
  return Facing::Across;
}

// The record's faces that face as asked; a zero direction is the record's Z axis (none: nothing).
void facesFacing(const NCFEAT& record, Facing wanted, std::vector<tag_t>& out,
                 Math::Vector3& direction)
{
  std::vector<tag_t> faces;
  record.GetFaces(faces);
  // The direction is both input and output: a zero vector is replaced by the Z axis, and the
  // caller gets back the one that was used.
  if (direction.IsZero(kUnitTolerance) && !record.GetDirection(direction))
    return;
  for (tag_t face : faces)
    if (facingOf(face, direction) == wanted)
      out.push_back(face);
}
} // namespace

void NCFEAT::AskFloorFaces(std::vector<tag_t>& floors, Math::Vector3& direction)
{
  // A floor's normal points the same way as the direction. Planar faces looking the opposite way
  // are reported neither here nor as walls.
  facesFacing(*this, Facing::Along, floors, direction);
}

void NCFEAT::AskWallFaces(std::vector<tag_t>& walls, Math::Vector3& direction)
{
  // Walls are everything that is not square to the direction, so cylinders and inclined planes are
  // included.
  facesFacing(*this, Facing::Across, walls, direction);
}

// ---- measures ----

bool NCFEAT::GetBoundingBox(double box[6]) const
{
  std::vector<tag_t> entities;
  GetGeometry(entities);
  // These defaults, the part's zero point and its X and Y axes, hold for whatever the three calls
  // below do not supply.
  Math::Point3  origin(0.0, 0.0, 0.0);
  Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
  GetPosition(origin);
  GetAxisX(x);
  GetAxisY(y);
  const std::array<Math::Vector3, 3> axes = {x, y, Math::Cross(x, y)};
  std::array<double, 3>              low{}, high{};
  // Kept for each axis because low and high start at 0: for an entity reaching from 12 to 20, a
  // plain minimum with the start value would wrongly give 0.
  std::array<bool, 3>                seen{};
  for (tag_t entity : entities)
    for (int i = 0; i < 3; ++i)
    {
      double l = 0.0, h = 0.0;
      if (!extentAlong(entity, axes[i], l, h))
        continue;
      // The extents are measured from the part's zero point and are made relative to the origin
      // here. With the origin at 10 along an axis, an extent of 4 to 10 becomes -6 to 0.
      const double offset = Math::Dot(origin - Math::Point3(0.0, 0.0, 0.0), axes[i]);
      l -= offset;
      h -= offset;
      low[i]  = seen[i] ? std::min(low[i], l) : l;
      high[i] = seen[i] ? std::max(high[i], h) : h;
      seen[i] = true;
    }
  Math::Point3 corner = origin;
  for (int i = 0; i < 3; ++i)
    corner = corner + axes[i] * low[i];
  Math::Point3 opposite = corner;
  for (int i = 0; i < 3; ++i)
    opposite = opposite + axes[i] * (high[i] - low[i]);
  for (int i = 0; i < 3; ++i)
  {
    // The box is two opposite corners in part coordinates, spanned along the feature's axes. The
    // first is lowest along those axes but not necessarily in part coordinates: with X pointing to
    // (-1,0,0) it has the larger part X. With nothing measured, both corners are the origin.
    box[i]     = corner[i];
    box[i + 3] = opposite[i];
  }
  return true;
}

double NCFEAT::GetFeatureDepth() const
{
  auto*            self  = const_cast<NCFEAT*>(this);
  Cam::IAttribute* depth = GetAttributeByName(UString("DEPTH"));
  double           value = 0.0;
  if (depth && Cam::GetAttributeValue(depth, value))
  {
    double height = 0.0;
    // A stored depth of practically zero counts as not set: with 0 stored and a computed height of
    // 8, the answer is 8 and the attribute keeps its 0. A stored 12.5 is returned without
    // computing anything.
    if (value < 1e-10 && Cam::FeatureUtils::CalculateHeight(self, height))
      value = height;
    return value;
  }
  double height = 0.0;
  if (!Cam::FeatureUtils::CalculateHeight(self, height))
  {
    // A feature without position or axis has no depth to tell; the stored attribute keeps
    // having none rather than a made-up -1.
    const std::string name = GetName().utf8();
    ERROR_note("Depth of feature %s cannot be computed: it has no position or no axis",
               name.c_str());
    return -1.0;
  }
  // Reached only when the attribute exists but its value could not be read, so this const method
  // can still write to the record.
  if (depth)
    Cam::SetDoubleAttributeValue(depth, height);
  return height;
}

bool NCFEAT::IsThrough() const
{
  Math::Vector3 direction(0.0, 0.0, 1.0);
  Math::Point3  origin;
  // False covers both a feature that does not go through and one where this cannot be told, for
  // lack of an axis, an origin or a loaded body.
  if (!GetDirection(direction) || !GetOrigin(origin))
    return false;
  const tag_t body = ask_feature_body_tag();
  if (!isBody(body) || !isBodyLoaded(body))
    return false;
  // The ray starts at the origin in kernel units and runs against the feature's direction, into
  // the material. In a millimetre part, an origin at z 50 with direction (0,0,1) becomes a start
  // at z 0.05 heading to (0,0,-1).
  const double   factor    = NcfeatGeometry::PartToKernel(body);
  const double   start[3]  = {origin.X() * factor, origin.Y() * factor, origin.Z() * factor};
  const double   toward[3] = {-direction.X(), -direction.Y(), -direction.Z()};
  VK_BODY_picked picked;
  VK_BODY_pick_topols({body}, start, toward, VK_BODY_pick_options{}, picked);
  DBC_ASSERT(picked.GetFaces().size() == picked.GetDistances().size());
  // Only the feature's own faces count. The bottom of a blind hole is one of them and ends the
  // test; faces of other features on the ray do not matter, and a ray that meets nothing means
  // through.
  for (tag_t face : picked.GetFaces())
    if (Contains(face))
      return false;
  return true;
}

// ---- roles ----

void NCFEAT::InitDynamicRoles()
{
  std::vector<Cam::FeatureRole*> roles;
  GetRoles(roles);
  // Only a record without roles gets them here, so existing ones are not added to.
  if (roles.empty())
    CreateDynamicRoles();
}

void NCFEAT::CreateDynamicRoles()
{
  if (Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer())
    recognizer->ExportFeatureSubGeometry(
        this, {UString("STEP"), UString("HOLE_ROUND_INTERRUPTED_STRAIGHT"),
               UString("BOSS_ROUND_STRAIGHT"), UString("BOSS_ROUND_STRAIGHT_THREAD")});
  std::vector<Cam::FeatureRole*> roles;
  GetRoles(roles);
  // Roles exported by the recogniser take precedence; the fallback below runs only when it gave
  // none or there is no recogniser.
  if (!roles.empty())
    return;
  std::vector<tag_t> geometry;
  GetGeometry(geometry);
  const UString type = GetType();
  // For these four types the whole geometry goes into one cylinder role; every other type gets the
  // general role after the loop.
  for (const char* round : {"ZQHOLE", "ZQHOLETHREAD", "ZQBOSS", "ZQBOSSTHREAD"})
    if (type == UString(round))
    {
      AddRole(UString("FACES_CYLINDER_1"), geometry);
      return;
    }
  AddRole(UString("GEOMETRY"), geometry);
}

// ---- display ----

void NCFEAT::DrawDirVectors()
{
  // The base class is asked on purpose, since the record's own GetCoordinateSystem would build a
  // missing system. A record that already has one is drawn even when it is not fully loaded.
  if (!Cam::FeatureUserDefined::GetCoordinateSystem() && !IsFullyLoaded())
    return;
  // The variable only changes how the main direction is drawn; the alternative direction below is
  // drawn in either case.
  if (alternativeDirVectors().IsSet())
  {
    Math::Point3  origin;
    Math::Vector3 direction;
    if (GetOrigin(origin) && GetDirection(direction))
      drawConeHead(origin, direction, 0.05, 0, "Z");
  }
  else
    Cam::FeatureUserDefined::DrawDirVectors();
  Math::Point3  point;
  Math::Vector3 direction;
  if (HasAlternativeDirection() && GetAlternativePositionDirection(point, direction))
    drawConeHead(point, direction, 0.04, GetAltDirColor(), "");
}
} // namespace Vorn
