// Hole geometry of older hole making: the operation's geometry record, the hole axis, top, cut
// direction and depth, the positions above the hole and the top of the in-process workpiece.
#include "feature_groups/hmop.h"

#include "cam/Camgeom.h"
#include "cam/Cutter.h"
#include "cam/CutterHolder.h"
#include "cam/GeometryGroups.h"
#include "cam/Hmop.h"
#include "cam/Opr.h"
#include "cam/ToolPathChecker.h"
#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/hmop_internal.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/IpwModel.h"
#include "kernel/qb.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Dirr.h"
#include "part/Part.h"
#include "part/ScalarPoint.h"
#include "sys/Error.h"
#include "sys/Memory.h"
#include "sys/Tolerance.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

using Vorn::FBM_geom_data;
using Vorn::NCFEAT;
using Vorn::Math::Point3;
using Vorn::Math::Vector3;

namespace
{
// The zero code with a null text ends the table, which decode passes on without a count, so a new
// entry goes above it.
const ERROR_table_entry_s kErrorTable[] = {
    {kHmopHoleTopNotDefined, "Hole Top not defined"},
    {kHmopHoleAxisNotDefined, "Hole Axis not defined"},
    {kHmopHoleTopMapping, "Hole Top mapping fail"},
    {kHmopHoleAxisMapping, "Hole Axis mapping fail"},
    {3225005, "One or more features were not generated because a previous operation failed to "
              "generate these features"},
    {3225006, "One or more features were not generated because a collision was detected"},
    {3225007, "One or more features were not generated because a gouge was detected"},
    {kHmopHoleDepthNotDefined, "Hole Depth not defined"},
    {0, nullptr}};

const char* decode(int code, void*)
{
  return ERROR_decode_in_table(code, kErrorTable);
}

// The host's error system keeps the decoder's address: it goes when the library is unloaded.
struct DecoderUnregistration
{
  ~DecoderUnregistration() { ERROR_unregister_decoder_fn(kHmopErrorBase); }
};

double numberTolerance()
{
  return EQ_ask_number_tolerance();
}

// The host's cache calls this with the record as plain data, so it takes void and accepts null. A
// model is unloaded first only if its load flag was set, then destroyed; a model that was created
// but failed to load is just destroyed.
void freeRecord(void* data)
{
  auto* geom = static_cast<HMOP_geom_s*>(data);
  if (!geom)
    return;
  for (RING_header_s* list : {geom->part_geom, geom->check_geom, geom->third})
    if (list)
      CAMGEOM_delete_list(list);
  if (geom->geom_model)
  {
    if (geom->geom_model_loaded)
      IPW_MODEL_unload(geom->geom_model, 1);
    IPW_MODEL_destroy(geom->geom_model);
  }
  if (geom->prior_model)
  {
    if (geom->prior_model_loaded)
      IPW_MODEL_unload(geom->prior_model, 2);
    IPW_MODEL_destroy(geom->prior_model);
  }
  for (TOOL_s* tool : {geom->geom_cutter, geom->geom_holder, geom->prior_cutter, geom->probe_tool,
                       geom->probe_tool_at_size})
    TOOL_delete(tool);
  // The record lies inside its own pool, so the pool pointer is copied out before the destructor
  // ends the record. The pool goes last because the geometry lists and the probe's positioning
  // context were made in it too.
  CMEM_pool_s* pool = geom->pool;
  geom->~HMOP_geom_s();
  CMEM_private_delete_pool(pool);
}

// The record is placed in a pool of its own and handed to the operation's cache together with
// freeRecord. It therefore needs no separate delete, and must not get one.
HMOP_geom_s* createRecord(HMOP* operation)
{
  CMEM_pool_s* pool = CMEM_private_create_pool(4096, "HMOP_create_geom");
  auto*        geom = new (CMEM_private_alloc_in_pool(pool, sizeof(HMOP_geom_s))) HMOP_geom_s;
  geom->pool        = pool;
  OPR_set_geom_cache(operation, geom, &freeRecord);
  return geom;
}

bool isSet(const PARAM* operation, int index)
{
  return operation->ask_param_status(index) != 2;
}

// The answer of ask_double_value is not looked at: a parameter that writes nothing counts as 0.0.
// A missing clearance distance, for example, puts the clearance position at the top itself.
double length(const PARAM* operation, int index)
{
  double value = 0.0;
  operation->ask_double_value(index, &value);
  return value;
}

// A parameter that writes nothing counts as 0 and so selects the 0 branch of its caller. For the
// hole axis mode 5217 that is the mapping mode, which finds an axis or raises.
int integer(const PARAM* operation, int index)
{
  int value = 0;
  operation->ask_int_value(index, &value);
  return value;
}

// Null stands for three cases alike: the parameter has no value, its tag is null, or the object is
// of another type than T.
template <class T> T* referenced(const PARAM* operation, int index)
{
  tag_t tag = NULL_TAG;
  if (!operation->ask_eid_value(index, &tag) || tag == NULL_TAG)
    return nullptr;
  return dynamic_cast<T*>(TAG_ask_pointer_of_tag(tag));
}

// Compares unit vectors component by component, so length does not matter but sense does: (0,0,5)
// matches (0,0,1), while (0,0,-5) differs from it by 2 in z and does not. A vector of almost no
// length matches nothing, which the limit plane tests rely on when the hit is the point itself.
bool sameDirection(const Vector3& a, const Vector3& b, double tolerance)
{
  const double la = a.Length(), lb = b.Length();
  if (la < 1e-12 || lb < 1e-12)
    return false;
  const Vector3 ua = a / la, ub = b / lb;
  for (int i = 0; i < 3; ++i)
    if (std::abs(ua[i] - ub[i]) > tolerance)
      return false;
  return true;
}

// The buffer is sized by the first count, and the second count is clamped to it: with 3 slots and
// an answer of 5, 3 tags are kept. Null tags are dropped, so callers may take front() of a list
// that is not empty without testing the tag.
std::vector<tag_t> mapTags(const NCFEAT* feature, HMOP* operation, int index)
{
  const int          count = feature->ask_num_map_tags(operation, index);
  std::vector<tag_t> tags(static_cast<std::size_t>(std::max(count, 0)));
  int                n = 0;
  if (count > 0)
    feature->ask_map_tags(operation, index, tags.data(), &n);
  tags.resize(static_cast<std::size_t>(std::max(0, std::min(n, count))));
  tags.erase(std::remove(tags.begin(), tags.end(), NULL_TAG), tags.end());
  return tags;
}

// The point and direction of a mapped direction object.
bool mappedDirection(const NCFEAT* feature, HMOP* operation, Point3* point, Vector3* direction)
{
  // The first tag that is a direction object decides; others before it are skipped. Either output
  // may be null, and with both null the call merely asks whether there is a mapped direction. On
  // false the outputs are untouched.
  for (const tag_t tag : mapTags(feature, operation, kHmopMapHoleAxis))
    if (dynamic_cast<Vorn::DIRR*>(TAG_ask_pointer_of_tag(tag)))
    {
      if (point)
        *point = DIRR_ask_origin(tag);
      if (direction)
        *direction = DIRR_ask_direction(tag);
      return true;
    }
  return false;
}

// The point of an entity: a point object, a direction object's origin, the centre of a circular
// edge, the axis point of a cylindrical or conical face, a vertex.
bool pointOfEntity(tag_t entity, Point3* point)
{
  Vorn::OM::Object* object = TAG_ask_pointer_of_tag(entity);
  if (dynamic_cast<Vorn::DIRR*>(object))
  {
    *point = DIRR_ask_origin(entity);
    return true;
  }
  if (dynamic_cast<Vorn::SMART_POINT*>(object))
  {
    *point = POINT_ask_coordinates(entity);
    return true;
  }
  // A planar face, kind 2, stops here without a point, so a caller that loops over faces goes on
  // to the next one.
  const int kind = Vorn::Cam::IEntityInterrogator::GetGeometryTypeOfEntity(entity);
  if (kind != 1 && kind != 3 && kind != 5 && kind != 6)
    return false;
  const auto interrogator = Vorn::Cam::IEntityInterrogatorFactory::Create(entity, NULL_TAG, 1);
  double     p[3]         = {};
  if (!interrogator || !interrogator->GetPosition(p))
    return false;
  *point = Point3(p);
  return true;
}

// The position and axis the host's interrogator gives an entity of one of the geometry kinds (1
// cylinder, 2 plane: its normal, 3 cone).
bool positionAndAxis(tag_t entity, std::initializer_list<int> kinds, Point3* point, Vector3* axis)
{
  const int kind = Vorn::Cam::IEntityInterrogator::GetGeometryTypeOfEntity(entity);
  if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
    return false;
  const auto interrogator = Vorn::Cam::IEntityInterrogatorFactory::Create(entity, NULL_TAG, 1);
  double     p[3] = {}, a[3] = {};
  // Position and axis must both be given before either output is written, so a false answer leaves
  // the caller's values as they were.
  if (!interrogator || !interrogator->GetPosition(p) || !interrogator->GetAxisZ(a))
    return false;
  *point = Point3(p);
  *axis  = Vector3(a);
  return true;
}

bool axisOfFace(tag_t face, Point3* point, Vector3* axis)
{
  return positionAndAxis(face, {1, 3}, point, axis);
}

// Copies the host's array into a vector and frees it here, so callers own nothing. A count of 0 or
// below gives an empty list.
std::vector<tag_t> facesOf(NCFEAT* feature)
{
  int    count = 0;
  tag_t* faces = nullptr;
  feature->ask_list_of_faces(&count, &faces);
  std::vector<tag_t> out(faces, faces + std::max(count, 0));
  SM_free(faces);
  return out;
}

// The representative feature of the feature's list in the operation's group data.
NCFEAT* representativeOf(HMOP* operation, NCFEAT* feature)
{
  // A feature can be its own representative; matchingFaceOfRepresentative handles that case
  // separately. The feature's tag is read without a test, so it must not be null, while an
  // operation without group data gives null.
  FBM_geom_data* data = HMOP_ask_fbm_geom_data(operation);
  return data ? dynamic_cast<NCFEAT*>(
                    TAG_ask_pointer_of_tag(data->ask_rep_feature_of_ncfeat(feature->Tag())))
              : nullptr;
}

// The face of the representative that its hole-axis map is built on, taken to this feature: the
// first cylindrical or conical face whose axis runs along the mapped direction through the mapped
// point (or off it along the direction).
bool matchingFaceOfRepresentative(HMOP* operation, NCFEAT* feature, tag_t* face)
{
  NCFEAT* rep = representativeOf(operation, feature);
  Point3  mappedPoint;
  Vector3 mappedAxis;
  if (!rep || !mappedDirection(rep, operation, &mappedPoint, &mappedAxis))
    return false;
  const double tol = numberTolerance();
  for (const tag_t candidate : facesOf(rep))
  {
    Point3  p;
    Vector3 a;
    if (!axisOfFace(candidate, &p, &a))
      continue;
    // The cross product is compared with the tolerance times both lengths, so the limit applies to
    // the sine of the angle and not to the size of the vectors. An axis running the opposite way
    // passes as well, which is why axisFromMappedFace settles the sense afterwards.
    if (Vorn::Math::Cross(a, mappedAxis).Length() > tol * a.Length() * mappedAxis.Length())
      continue;
    // The mapped point must lie on the face's axis line. With the mapped point at the origin and
    // direction (0,0,1), a face point (0,0,-20) gives a zero cross product and passes, while
    // (5,0,0) gives length 5 and is skipped.
    const Vector3 off = p - mappedPoint;
    if (!off.IsZero(tol) && Vorn::Math::Cross(off, mappedAxis).Length() > tol * mappedAxis.Length())
      continue;
    if (rep == feature)
      return *face = candidate, true;
    tag_t match = NULL_TAG;
    if (rep->ask_matching_entity(feature->Tag(), candidate, &match) && match != NULL_TAG)
      return *face = match, true;
    // The first face that fits decides. If it has no counterpart on this feature the search ends,
    // and later faces of the representative are not tried.
    return false;
  }
  return false;
}

// The axis of a representative's mapped face on this feature, oriented as the mapped direction.
bool axisFromMappedFace(HMOP* operation, NCFEAT* feature, Vector3* axis)
{
  tag_t face = NULL_TAG;
  if (!matchingFaceOfRepresentative(operation, feature, &face))
    return false;
  // The face search above succeeded only with a representative that has a mapped direction, so
  // neither is tested again here.
  NCFEAT* rep = representativeOf(operation, feature);
  Vector3 mapped;
  mappedDirection(rep, operation, nullptr, &mapped);
  Point3  p;
  Vector3 a;
  if (!axisOfFace(face, &p, &a))
    return false;
  a                        = a / a.Length();
  const Vector3 unitMapped = mapped / mapped.Length();
  // A component that differs from the mapped direction turns the axis round. A face axis (0,0,-1)
  // against a mapped (0,0,1) differs by 2 in z and becomes (0,0,1).
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - unitMapped[i]) > numberTolerance())
    {
      a = -a;
      break;
    }
  *axis = a;
  return true;
}

// The feature's own map comes first, then the face that corresponds to the representative's map. A
// mapped direction of almost no length is passed over, since it could not be divided by its
// length.
bool mappedAxis(HMOP* operation, NCFEAT* feature, Vector3* axis)
{
  Vector3 direction;
  if (mappedDirection(feature, operation, nullptr, &direction) && direction.Length() > 1e-10)
  {
    *axis = direction / direction.Length();
    return true;
  }
  return axisFromMappedFace(operation, feature, axis);
}

// The vector starts as (0,0,1), so a parameter 5206 that writes nothing still gives an axis. A
// vector within the length tolerance gives (0,0,1) with the answer false: (0,0,2) yields (0,0,1)
// and true, (0,0,0) yields (0,0,1) and false. The caller can thus go on with a usable direction
// yet know that it was not set.
bool vectorAxis(HMOP* operation, Vector3* axis)
{
  double v[3] = {0.0, 0.0, 1.0};
  operation->ask_3d_value(5206, v);
  const Vector3 vector(v);
  if (vector.Length() <= EQ_ask_length_tolerance())
  {
    *axis = Vector3(0, 0, 1);
    return false;
  }
  *axis = vector.Length() > 1e-10 ? vector / vector.Length() : vector;
  return true;
}

// A point of the hole (see the tried order in HMOP_ask_hole_top).
bool pointOfHole(HMOP* operation, NCFEAT* feature, Point3* point)
{
  // The sources are tried from the most to the least specific: the feature's own axis map, the
  // representative's map, a marked cylindrical face, the feature's own points, then a point of one
  // of its faces. The first two are final: once such a map exists its answer is returned, even if
  // false, and the rest is not tried.
  const std::vector<tag_t> axisMap = mapTags(feature, operation, kHmopMapHoleAxis);
  if (!axisMap.empty())
  {
    // The entity behind the mapped object is preferred; the mapped object itself is asked only
    // when there is no such entity or it gives no point.
    const tag_t entity = NCFEAT_ask_entity_of_so(feature, axisMap.front());
    if (entity != NULL_TAG && pointOfEntity(entity, point))
      return true;
    return pointOfEntity(axisMap.front(), point);
  }
  NCFEAT* rep = representativeOf(operation, feature);
  // Both outputs are null because only the presence of a mapped direction matters here; the point
  // is then read from the matching face of this feature.
  if (rep && mappedDirection(rep, operation, nullptr, nullptr))
  {
    tag_t   face = NULL_TAG;
    Vector3 unused;
    return matchingFaceOfRepresentative(operation, feature, &face) &&
           axisOfFace(face, point, &unused);
  }
  const std::vector<tag_t> faces = facesOf(feature);
  for (const tag_t face : faces)
  {
    Vorn::Cam::EntityDescriptor descriptor;
    const auto interrogator = Vorn::Cam::IEntityInterrogatorFactory::Create(face, NULL_TAG, 1);
    Vector3    unused;
    if (interrogator && interrogator->GetDescriptor(descriptor) && descriptor.kind == 1 &&
        descriptor.flag2 && axisOfFace(face, point, &unused))
      return true;
  }
  std::vector<Vector3> directions;
  std::vector<Point3>  points;
  feature->ask_vectors(directions, points);
  if (!points.empty())
  {
    *point = points.front();
    return true;
  }
  for (const tag_t face : faces)
    if (pointOfEntity(face, point))
      return true;
  return false;
}

// A plane of a limit parameter (856, 857): a plane object or a planar face.
bool limitPlane(const PARAM* operation, int index, Point3* point, Vector3* normal)
{
  // False also means that no limit is set. Both callers then leave the point they have already
  // found alone.
  tag_t tag = NULL_TAG;
  if (!operation->ask_eid_value(index, &tag) || tag == NULL_TAG)
    return false;
  if (auto* plane = dynamic_cast<CAM_plane*>(TAG_ask_pointer_of_tag(tag)))
  {
    double o[3], n[3];
    plane->GetOrigin(o);
    plane->GetNormal(n);
    *point  = Point3(o);
    *normal = Vector3(n);
    return true;
  }
  return positionAndAxis(tag, {2}, point, normal);
}

bool intersectLinePlane(const Point3& through, const Vector3& along, const Point3& onPlane,
                        const Vector3& normal, Point3* hit)
{
  // Solves for the distance t along the line. From (0,0,10) along (0,0,1) to a plane through
  // (0,0,4) with normal (0,0,1), the denominator is 1, t is -6 and the hit is (0,0,4). A negative
  // t is accepted, so callers test the side of the hit themselves; a line parallel to the plane
  // gives false.
  const double denominator = Vorn::Math::Dot(along, normal);
  if (std::abs(denominator) < 1e-12)
    return false;
  const double t = Vorn::Math::Dot(onPlane - through, normal) / denominator;
  *hit           = through + along * t;
  return true;
}

double level(const Point3& p, const Vector3& axis)
{
  return p.X() * axis.X() + p.Y() * axis.Y() + p.Z() * axis.Z();
}

// The point on the line through p along the axis at the level.
Point3 atLevel(const Point3& p, const Vector3& axis, double value)
{
  // The axis must have unit length. From (3,4,10) along (0,0,1), the value 25 gives a step of 15
  // and the point (3,4,25); with an axis of length 2 the step would be scaled wrongly.
  return p + axis * (value - level(p, axis));
}

// The top that the depth starts at: the workpiece's top when the operation uses and outputs it.
bool depthTop(HMOP* operation, NCFEAT* feature, Point3* top)
{
  // When the in-process workpiece is chosen and has no material over the hole, the answer is
  // false; there is no fallback to the hole top here. HMOP_ask_ipw_top starts from the hole top
  // and not from this function, so the two do not call each other in a circle.
  if (HMOP_is_use_IPW(operation) && HMOP_is_output_IPW_top(operation))
    return HMOP_ask_ipw_top(operation, feature, nullptr, top);
  return HMOP_ask_hole_top(operation, feature, top);
}

// The tool of the operation's tool-positioning context: its tool shrunk by the delta (and by the
// oversize resize), and the tool at its own size for refining a contact.
TPC_s* probeContext(HMOP* operation, HMOP_geom_s* geom, CPOS_s** cutter)
{
  // The context is made on the first call and kept in the record, without comparing the tool or
  // tolerance later. A change of either reaches the probe only through a new record, after
  // HMOP_unload_geom.
  if (!geom->probe_checker)
  {
    CUTTER* tool = operation->ask_cutter();
    if (!tool)
      return nullptr;
    // Both parts make the tool smaller. With a delta of 0.001 and no oversize the change is
    // -0.001; with a resize of -0.5 it is -0.501. The delta is the same value that the geometry
    // items are given.
    const double change = HMOP_ask_resize_of_oversize_tool(operation) - HMOP_ask_delta(operation);
    geom->probe_tool    = tool->ask_type() == 2 ? CUTTER_resize_drill(tool, change, false)
                                                : CUTTER_resize(tool, change);
    if (!geom->probe_tool)
      return nullptr;
    geom->probe_checker = TPC_create(geom->pool, geom->probe_tool);
    geom->probe_cutter  = CPOS_create(geom->probe_checker, DRPOS_create(geom->probe_checker));
  }
  *cutter = geom->probe_cutter;
  return geom->probe_checker;
}
} // namespace

void LIBINIT_HMOP_init_module()
{
  ERROR_register_decoder_fn(kHmopErrorBase, 5000, &decode, nullptr);
  // A static inside the function is built on the first pass through this line, after the
  // registration, so the decoder is unregistered at the end only if it had been registered.
  static const DecoderUnregistration unregistration;
}

HMOP_geom_s* HMOP_ask_geom(HMOP* operation)
{
  return operation ? static_cast<HMOP_geom_s*>(OPR_ask_geom_cache(operation)) : nullptr;
}

// Unlike HMOP_ask_geom this makes the record when there is none, so it is meant for code about to
// fill it. The operation must not be null, because a null one would go straight on to
// createRecord.
HMOP_geom_s* HmopDetail::Record(HMOP* operation)
{
  HMOP_geom_s* geom = HMOP_ask_geom(operation);
  return geom ? geom : createRecord(operation);
}

namespace
{
// The pointers to members let the part list and the check list share one routine, each with its
// own loaded and stale flags.
RING_header_s* geometryList(HMOP* operation, int kind, RING_header_s* HMOP_geom_s::*list,
                            bool HMOP_geom_s::*loaded, bool HMOP_geom_s::*stale)
{
  if (!operation)
    return nullptr;
  HMOP_geom_s* geom = HmopDetail::Record(operation);
  if (geom->*list && geom->*loaded && !(geom->*stale))
    return geom->*list;
  // A rebuild deletes the old list, so a caller must not keep the returned ring across a change
  // that marks it stale. The new items take the delta in force now; a later change of tolerance
  // does not by itself rebuild them.
  if (geom->*list)
    CAMGEOM_delete_list(geom->*list);
  geom->*list        = CAMGEOM_create_list_in_pool(geom->pool, geom->pool);
  const double delta = HMOP_ask_delta(operation);
  for (const tag_t entity : operation->GetGeometry(kind, -1, -1))
    CAMGEOM_init_item(CAMGEOM_create_item(geom->*list), entity, delta, CAMGEOM_hole_none,
                      MATERIAL_SIDE_none);
  geom->*loaded = true;
  geom->*stale  = false;
  return geom->*list;
}
} // namespace

RING_header_s* HMOP_ask_part_geom(HMOP* operation)
{
  return geometryList(operation, 3000, &HMOP_geom_s::part_geom, &HMOP_geom_s::part_loaded,
                      &HMOP_geom_s::part_stale);
}

RING_header_s* HMOP_ask_check_geom(HMOP* operation)
{
  return geometryList(operation, 3002, &HMOP_geom_s::check_geom, &HMOP_geom_s::check_loaded,
                      &HMOP_geom_s::check_stale);
}

// Testing with HMOP_ask_geom avoids making a record just to drop it, and covers a null operation.
// Lists, models and tools taken from the record are not to be used afterwards; the next question
// starts a new record.
void HMOP_unload_geom(HMOP* operation)
{
  if (HMOP_ask_geom(operation))
    OPR_set_geom_cache(operation, nullptr, nullptr);
}

FBM_geom_data* HMOP_ask_fbm_geom_data(HMOP* operation)
{
  if (!operation)
    return nullptr;
  // The object that holds parameter 5200 need not be the operation itself, so the value is asked
  // of the object that find_parameter returns.
  const PARAM* holder = operation->find_parameter(5200);
  tag_t        tag    = NULL_TAG;
  if (!holder || !holder->ask_eid_value(5200, &tag))
    return nullptr;
  return dynamic_cast<FBM_geom_data*>(TAG_ask_pointer_of_tag(tag));
}

void HMOP_ask_representative_features(HMOP* operation, int* count, tag_t** tags)
{
  // Without both outputs nothing is written. Otherwise they are set to 0 and null before the group
  // is looked at, so each early return leaves the caller a pair it can use.
  if (!count || !tags)
    return;
  *count              = 0;
  *tags               = nullptr;
  FBM_geom_data* data = HMOP_ask_fbm_geom_data(operation);
  if (!data)
    return;
  std::vector<tag_t> reps;
  data->ask_rep_features(reps);
  if (reps.empty())
    return;
  *count = static_cast<int>(reps.size());
  *tags  = static_cast<tag_t*>(SM_alloc(reps.size() * sizeof(tag_t)));
  std::copy(reps.begin(), reps.end(), *tags);
}

// Looks at the maps of the representatives alone, not at those of the features they stand for. One
// representative with a tag that is not null is enough for true.
bool HMOP_has_hole_geometry_of_type(HMOP* operation, int mapIndex)
{
  FBM_geom_data* data = HMOP_ask_fbm_geom_data(operation);
  if (!data)
    return false;
  std::vector<tag_t> reps;
  data->ask_rep_features(reps);
  for (const tag_t rep : reps)
    if (auto* feature = dynamic_cast<NCFEAT*>(TAG_ask_pointer_of_tag(rep)))
      if (!mapTags(feature, operation, mapIndex).empty())
        return true;
  return false;
}

// Entries of the group that are not NCFEAT objects are left out, so the list can be shorter than
// the group's own.
std::vector<tag_t> HMOP_ask_features(HMOP* operation)
{
  std::vector<tag_t> features;
  FBM_geom_data*     data = HMOP_ask_fbm_geom_data(operation);
  if (!data)
    return features;
  for (Vorn::Cam::IFeature* feature : data->GetFeatures())
    if (auto* record = dynamic_cast<NCFEAT*>(feature))
      features.push_back(record->Tag());
  return features;
}

namespace
{
// Only when both values are near zero are they replaced. (0, 0) becomes (0.001, 0.001), giving a
// delta of 0.001; (0, 0.01) is kept and gives a delta of 0.005.
void tolerances(HMOP* operation, double pair[2])
{
  pair[0] = pair[1] = 0.0;
  operation->ask_2d_value(109, pair);
  if (std::abs(pair[0]) <= numberTolerance() && std::abs(pair[1]) <= numberTolerance())
    pair[0] = pair[1] = 0.001;
}
} // namespace

double HMOP_ask_delta(HMOP* operation)
{
  if (!operation)
    return 0.001;
  double pair[2];
  tolerances(operation, pair);
  return (pair[0] + pair[1]) / 2.0;
}

double HMOP_ask_ipw_step(HMOP* operation)
{
  if (!operation)
    return 0.0001;
  double pair[2];
  tolerances(operation, pair);
  // This is a tenth of the mean tolerance: 0.001 twice gives 0.0001, and 0 with 0.01 gives 0.0005.
  // Two values that cancel out would give a step of 0, which is replaced by 0.0001. The step can
  // still be negative, so HMOP_ask_ipw_top applies its own lower limit.
  const double step = 0.05 * (pair[0] + pair[1]);
  return std::abs(step) <= 1e-10 ? 0.0001 : step;
}

// The axis is set to (0,0,1) before anything is looked up, so a caller that ignores a false answer
// still has a direction, provided its pointers were not null. With parameter 280 at 1 the
// direction object of 1202 counts; otherwise the last three matrix values of the coordinate system
// in 59 do.
bool HMOP_ask_opr_tool_axis(const OPR* operation, Vector3* axis)
{
  if (!operation || !axis)
    return false;
  *axis = Vector3(0, 0, 1);
  if (operation->ask_int_value(280) == 1)
  {
    tag_t direction = NULL_TAG;
    if (!operation->ask_eid_value(1202, &direction) ||
        !dynamic_cast<Vorn::DIRR*>(TAG_ask_pointer_of_tag(direction)))
      return false;
    *axis = DIRR_ask_direction(direction);
    return true;
  }
  const auto* csys = referenced<const Vorn::CSYSTEM>(operation, 59);
  if (!csys)
    return false;
  double matrix[9];
  csys->GetMatrix(matrix);
  *axis = Vector3(matrix[6], matrix[7], matrix[8]);
  return true;
}

bool HMOP_ask_hole_axis(HMOP* operation, NCFEAT* feature, Vector3* axis)
{
  if (!operation || !feature || !axis)
    return false;
  // A manual hole bypasses both the axis mode and the cache, so it cannot raise the mapping error.
  if (Vorn::HMOP_is_manual_hole(operation))
    return HMOP_ask_opr_tool_axis(operation, axis);
  HMOP_geom_s* geom = HmopDetail::Record(operation);
  const int    mode = integer(operation, 5217);
  double       v[3] = {0.0, 0.0, 1.0};
  // The vector is read before the cache is looked at because it is part of the key, even in mode
  // 0, which does not use it. The comparison is exact, so the smallest change has the axis found
  // again.
  operation->ask_3d_value(5206, v);
  // The cache answers for the feature only while the axis settings are those it was found with,
  // and gives back whether it was found: an axis that was not found is no axis to drill along.
  if (geom->axis_feature == feature->Tag() && geom->axis_mode == mode &&
      std::equal(v, v + 3, geom->axis_vector))
  {
    *axis = Vector3(geom->axis);
    return geom->axis_found;
  }
  bool found = false;
  switch (mode)
  {
  case 1:
    found = vectorAxis(operation, axis);
    break;
  case 2:
    // The map takes precedence and the vector is the fallback, so this mode does not raise when a
    // feature is unmapped.
    found = mappedAxis(operation, feature, axis) || vectorAxis(operation, axis);
    break;
  // This mode has no vector to fall back on. A feature without a map is mapped on demand and asked
  // once more; if that fails too, the raise leaves before the cache is written, so the next
  // question tries again.
  case 0:
    found = mappedAxis(operation, feature, axis);
    if (!found && OPR_map_feature(operation, feature->Tag(), kHmopMapHoleAxis))
      found = mappedAxis(operation, feature, axis);
    if (!found)
      ERROR_RAISE(kHmopHoleAxisMapping, "Hole Axis can not be mapped.");
    break;
  default:
    *axis = Vector3(0, 0, 1);
    found = false;
    break;
  }
  // There is one slot, so a question about another feature overwrites it. A result that was not
  // found is stored as well, with the direction it left behind, and is given back as false next
  // time.
  geom->axis_feature = feature->Tag();
  geom->axis_found   = found;
  geom->axis_mode    = mode;
  std::copy(v, v + 3, geom->axis_vector);
  std::copy(axis->Data(), axis->Data() + 3, geom->axis);
  return found;
}

bool HMOP_ask_hole_top(HMOP* operation, NCFEAT* feature, Point3* top)
{
  if (!operation || !feature || !top)
    return false;
  if (Vorn::HMOP_is_manual_hole(operation))
  {
    // A manual hole's top is the feature's own origin.
    feature->GetOrigin(*top);
    return true;
  }
  bool found = false;
  // A mapped top wins over anything measured; tags that give no point are passed over.
  for (const tag_t tag : mapTags(feature, operation, kHmopMapHoleTop))
    if (pointOfEntity(tag, top))
    {
      found = true;
      break;
    }
  Vector3 axis;
  // The answer is ignored on purpose of the steps below, which need just a direction: in each mode
  // that returns, the axis has been set, to (0,0,1) at the least. In mode 0 an unmapped axis
  // raises here, even if the top was found already.
  HMOP_ask_hole_axis(operation, feature, &axis);
  if (!found)
  {
    // The extent gives the height and the hole point gives the place across the axis. With axis
    // (0,0,1), a highest level of 25 and a hole point (3,4,10), the top is (3,4,25). Whole faces
    // are measured here, so faceOption is false.
    HmopDetail::FeatureList list(operation, feature, axis, false);
    double                  high = 0.0, low = 0.0;
    Point3                  hole;
    if (list.Extent(axis, &high, &low) && pointOfHole(operation, feature, &hole))
    {
      *top  = atLevel(hole, axis, high);
      found = true;
    }
  }
  if (!found)
    found = feature->GetOrigin(*top);
  if (!found)
    return false;
  Point3  onPlane;
  Vector3 normal;
  Point3  hit;
  // The limit plane can raise the top but not lower it. From a top at z 25 along (0,0,1), a plane
  // at z 30 moves it to 30; a plane at z 20 gives a hit in the opposite direction and the top
  // stays at 25.
  if (limitPlane(operation, 856, &onPlane, &normal) &&
      intersectLinePlane(*top, axis, onPlane, normal, &hit) &&
      sameDirection(hit - *top, axis, numberTolerance()))
    *top = hit;
  return true;
}

bool HMOP_ask_cut_dir(HMOP* operation, NCFEAT* feature, Vector3* direction)
{
  if (!operation || !direction)
    return true;
  // Mode 29 follows the hole axis of the feature, so mode 0 of that axis can raise through this
  // call. The other modes do not look at the feature, and use (0,0,1) when the direction object or
  // the coordinate system is missing.
  const int mode = integer(operation, 280);
  if (mode == 1)
  {
    tag_t tag  = NULL_TAG;
    *direction = operation->ask_eid_value(1202, &tag) &&
                         dynamic_cast<Vorn::DIRR*>(TAG_ask_pointer_of_tag(tag))
                     ? DIRR_ask_direction(tag)
                     : Vector3(0, 0, 1);
  }
  else if (mode == 29)
    HMOP_ask_hole_axis(operation, feature, direction);
  else
  {
    *direction = Vector3(0, 0, 1);
    if (const auto* csys = referenced<const Vorn::CSYSTEM>(operation, 59))
    {
      double matrix[9];
      csys->GetMatrix(matrix);
      *direction = Vector3(matrix[6], matrix[7], matrix[8]);
    }
  }
  return true;
}

bool HMOP_is_use_IPW(HMOP* operation)
{
  return operation && isSet(operation, 351) && integer(operation, 351) == 1;
}

bool HMOP_is_output_IPW_top(HMOP* operation)
{
  return operation && isSet(operation, 5222) && integer(operation, 5222) == 1;
}

bool HMOP_ask_clr_pos(HMOP* operation, NCFEAT* feature, Point3* point)
{
  if (!operation || !feature || !point)
    return false;
  // Distance 5202 applies unless the workpiece is unused and 5223 is 1, when 5224 replaces it.
  // With the workpiece in use, a hole with no material over it falls back to the hole top, which
  // HMOP_ask_ret_pos does not do.
  double distance = length(operation, 5202);
  Point3 top;
  if (!HMOP_is_use_IPW(operation))
  {
    if (!HMOP_ask_hole_top(operation, feature, &top))
      return false;
    if (integer(operation, 5223) == 1)
      distance = length(operation, 5224);
  }
  else if (!HMOP_ask_ipw_top(operation, feature, nullptr, &top) &&
           !HMOP_ask_hole_top(operation, feature, &top))
    return false;
  Vector3 axis;
  HMOP_ask_hole_axis(operation, feature, &axis);
  *point = top + axis * distance;
  return true;
}

bool HMOP_ask_ret_pos(HMOP* operation, NCFEAT* feature, Point3* point)
{
  if (!operation || !feature || !point)
    return false;
  Point3  top;
  Vector3 axis;
  if (!HMOP_ask_hole_top(operation, feature, &top) ||
      !HMOP_ask_hole_axis(operation, feature, &axis))
    return false;
  // The workpiece can only raise the starting point. With a hole top at z 25, a workpiece top at
  // 30 is used but one at 20 is not; a retract distance of 2 then gives 32 or 27. No material over
  // the hole makes the whole answer false.
  if (HMOP_is_use_IPW(operation))
  {
    Point3 ipwTop;
    if (!HMOP_ask_ipw_top(operation, feature, nullptr, &ipwTop))
      return false;
    if (sameDirection(ipwTop - top, axis, 1e-6))
      top = ipwTop;
  }
  *point = top + axis * length(operation, 5204);
  return true;
}

// Starts from the hole top whether or not the workpiece is in use, and adds both distances: 50 in
// 5213 and 3 in 5204 put the point 53 above the top.
bool HMOP_ask_ret_pos_on_tool_axis_change(HMOP* operation, NCFEAT* feature, Point3* point)
{
  if (!operation || !feature || !point)
    return false;
  Point3 top;
  if (!HMOP_ask_hole_top(operation, feature, &top))
    return false;
  Vector3 axis;
  HMOP_ask_hole_axis(operation, feature, &axis);
  *point = top + axis * (length(operation, 5213) + length(operation, 5204));
  return true;
}

// With 5218 not 0 the depth is the distance 5211 below the top that depthTop chooses. With 0 the
// hole depth map decides, and 5211 serves only when there is no map. The shoulder is not included;
// HMOP_ask_cut_depth_point adds it.
bool HmopDetail::DepthByDistance(HMOP* operation, NCFEAT* feature, Point3* point)
{
  Vector3 axis;
  if (integer(operation, 5218) != 0)
  {
    Point3 top;
    if (!depthTop(operation, feature, &top))
      return false;
    HMOP_ask_hole_axis(operation, feature, &axis);
    *point = top - axis * length(operation, 5211);
    return true;
  }
  Point3 top;
  if (!HMOP_ask_hole_top(operation, feature, &top) ||
      !HMOP_ask_hole_axis(operation, feature, &axis))
    return false;
  const std::vector<tag_t> depth = mapTags(feature, operation, kHmopMapHoleDepth);
  if (depth.empty())
  {
    *point = top - axis * length(operation, 5211);
    return true;
  }
  // The mapped entity supplies just a level, and the point stays on the line through the top. An
  // entity without a point gives the top itself, which is a depth of zero.
  Point3 mapped;
  *point = pointOfEntity(depth.front(), &mapped) ? atLevel(top, axis, level(mapped, axis)) : top;
  return true;
}

// A 5212 that writes nothing counts as false, so 5219 at 1 then selects the distance.
bool HmopDetail::UsesDepthByDistance(HMOP* operation)
{
  bool geometry = false;
  operation->ask_logical_value(5212, &geometry);
  return integer(operation, 5219) == 1 && !geometry;
}

double HmopDetail::Shoulder(HMOP* operation)
{
  return integer(operation, 5216) == 1 ? CUTTER_drill_ask_shoulder_dist(operation->ask_cutter())
                                       : 0.0;
}

bool HMOP_ask_cut_depth_point(HMOP* operation, NCFEAT* feature, Point3* point)
{
  if (!operation || !feature || !point)
    return false;
  FBM_geom_data* data = HMOP_ask_fbm_geom_data(operation);
  if (!data)
    return false;
  // Makes this feature the group's working feature until the function ends. The destructor puts
  // the previous one back on each return and also when an error passes through.
  HmopDetail::WorkingFeature working(data, feature->Tag());
  Point3                     top;
  Vector3                    axis;
  if (!depthTop(operation, feature, &top) || !HMOP_ask_hole_axis(operation, feature, &axis))
    return false;
  const Vector3 down     = -axis;
  const double  shoulder = HmopDetail::Shoulder(operation);
  // Without faces there is nothing to lower the tool onto, so the distance alone counts. A top at
  // z 25 with 10 in 5211 and a shoulder of 2 gives z 13.
  if (Vorn::HMOP_is_manual_hole(operation) || facesOf(feature).empty())
    *point = top + down * length(operation, 5211) + down * shoulder;
  else if (HmopDetail::UsesDepthByDistance(operation))
  {
    if (!HmopDetail::DepthByDistance(operation, feature, point))
      return false;
    *point = *point + down * shoulder;
  }
  else
  {
    // Here faceOption is true, so walls parallel to the axis are represented by their edges. The
    // lowest level is then carried onto the line through the top; without an extent the top takes
    // its place.
    HmopDetail::FeatureList list(operation, feature, axis, true);
    double                  high = 0.0, low = 0.0;
    const Point3            lowest =
        list.Extent(axis, &high, &low) ? top + down * (level(top, axis) - low) : top;
    const Point3 start   = top + axis * 1000.0;
    HMOP_geom_s* geom    = HmopDetail::Record(operation);
    CPOS_s*      cutter  = nullptr;
    TPC_s*       checker = probeContext(operation, geom, &cutter);
    // The kind stays 2 until the tool touches something, and also when there is no tool. It
    // becomes 1 for a contact with the feature or the part, and onFeature tells those two apart.
    int          kind    = 2;
    Point3       first, contact;
    bool         onFeature = false;
    if (checker && CPOS_set(cutter, start.Data(), axis.Data(), down.Data()))
    {
      if (TPC_position_cutter(checker, cutter, list.Ring()))
      {
        CPOS_ask_point(cutter, first.Data());
        contact         = first;
        const tag_t hit = CPOS_ask_contact_entity(cutter);
        // A contact on a curved face is found again against that face alone, which the
        // coarse search over every item only brackets.
        if (hit != NULL_TAG && Vorn::Cam::IEntityInterrogator::GetGeometryTypeOfEntity(hit) != 2 &&
            CPOS_set(cutter, start.Data(), axis.Data(), down.Data()) &&
            TPC_position_cutter_at_entity(checker, cutter, hit, list.Ring()))
          CPOS_ask_point(cutter, contact.Data());
        onFeature = true;
        kind      = 1;
      }
      else if (operation->ask_logical_value(5550))
      {
        // Reached when the tool passes the feature without contact. The cutter is set back to the
        // start first, because the attempt before may have moved it.
        RING_header_s* part = HMOP_ask_part_geom(operation);
        if (CPOS_set(cutter, start.Data(), axis.Data(), down.Data()) &&
            TPC_position_cutter(checker, cutter, part))
        {
          CPOS_ask_point(cutter, contact.Data());
          kind = 1;
        }
      }
    }
    // The two lengths adjust the result. Without a contact the lowest point is moved down by 851
    // and the shoulder; with a contact on the feature 852 counts, a negative value going deeper by
    // its amount.
    const double d851 = length(operation, 851), d852 = length(operation, 852);
    if (onFeature)
    {
      *point = contact;
      if (d852 < 0.0)
        *point = *point + down * std::abs(d852);
      else
      {
        // Measures 852 from the first contact although the point starts at the refined one. With
        // the top at 25, first contact at 5, refined contact at 5.5 and 852 at 2, e is 2 - (20 -
        // 19.5) = 1.5 and the point is 7, which is 2 above the first contact.
        const double e = d852 - (top.Distance(first) - top.Distance(contact));
        if (e > 0.0)
          *point = *point + axis * e;
      }
    }
    else if (kind == 2)
      *point = lowest + down * d851 + down * shoulder;
    else
    {
      // The part limits the depth, but q is as deep as the tool goes. With the top at 25, lowest
      // at 0, 851 at 2 and a shoulder of 1, q is at -3. A contact at -10 is further away, so q is
      // taken; a contact at -1 with 852 at 1 gives 0.
      const Point3 q = lowest + down * (d851 + shoulder);
      if (top.Distance(contact) > top.Distance(q))
        *point = q;
      else if (d852 > 0.0 && top.Distance(contact) > d852)
        *point = contact + axis * d852;
      else
        *point = top;
    }
  }
  Point3  onPlane;
  Vector3 normal;
  Point3  hit;
  // A limit plane below the top replaces the point found, whether that makes it deeper or
  // shallower; a plane above the top is ignored. The shoulder is added again because the hit no
  // longer contains it: a plane at z 5 with a shoulder of 2 gives 3.
  if (limitPlane(operation, 857, &onPlane, &normal) &&
      intersectLinePlane(*point, axis, onPlane, normal, &hit) &&
      sameDirection(top - hit, axis, numberTolerance()))
  {
    *point = hit;
    if (integer(operation, 5216) == 1)
      *point = *point + down * shoulder;
  }
  return true;
}

bool HMOP_ask_ipw_top(HMOP* operation, NCFEAT* feature, CUTTER* tool, Point3* point)
{
  if (!operation || !feature || !point)
    return false;
  Point3  top;
  Vector3 axis;
  if (!HMOP_ask_hole_top(operation, feature, &top) ||
      !HMOP_ask_hole_axis(operation, feature, &axis))
    return false;
  if (!tool)
    tool = operation->ask_cutter();
  if (!tool)
    return false;
  HMOP_geom_s* geom = HmopDetail::Record(operation);
  // The model is made once per record, and the flag is set only after a successful load, so a
  // failed load is tried again on the next question.
  if (!geom->prior_model)
    geom->prior_model =
        IPW_MODEL_create(PART_ask_part_to_kernel_scale(PART_ask_part_of_object_p(operation)));
  if (!geom->prior_model_loaded)
  {
    if (IPW_MODEL_load_prior_ipw(geom->prior_model, OPR_ask_prior_ipw(operation)) != 0)
      return false;
    geom->prior_model_loaded = true;
  }
  // The copy is tied to the tag of the tool, since callers may pass tools other than the
  // operation's own. The same tool keeps its copy, so a change to its size is not noticed here.
  if (geom->prior_cutter_of != tool->Tag())
  {
    TOOL_delete(geom->prior_cutter);
    geom->prior_cutter    = CUTTER_resize(tool, 0.0);
    geom->prior_cutter_of = tool->Tag();
  }
  if (!geom->prior_cutter)
    return false;
  IPW_MODEL_motion_s motion;
  motion.kind        = 3;
  motion.tool.cutter = geom->prior_cutter->solid;
  if (IPW_MODEL_set_motion_info(geom->prior_model, motion) != 0)
    return false;
  double box[6];
  if (IPW_MODEL_ask_maxmin(geom->prior_model, box) != 0)
    return false;
  // The box diagonal is long enough to span the workpiece in whatever direction the axis runs. A
  // box of 100 by 100 by 50 gives 150, so the sweep runs from 150 above the hole top to 150 below
  // it.
  const double diagonal =
      std::sqrt((box[3] - box[0]) * (box[3] - box[0]) + (box[4] - box[1]) * (box[4] - box[1]) +
                (box[5] - box[2]) * (box[5] - box[2]));
  const Point3 start = top + axis * diagonal;
  const Point3 end   = top - axis * diagonal;
  motion.kind        = 1;
  motion.code        = 108;
  motion.tolerance   = 1e-10;
  IPW_MODEL_set_motion_info(geom->prior_model, motion);
  // The whole sweep is checked first. If it meets no material there is no top to find, and the
  // search below would simply run down to the end point.
  bool gouges = false;
  if (IPW_MODEL_gouge_check(geom->prior_model, start.Data(), end.Data(), axis.Data(), &gouges) !=
          0 ||
      !gouges)
    return false;
  // The ray along the axis gives a second candidate beside the tool search. The one nearer the
  // start wins, so a ray hit at 41 beats a tool position at 40.
  bool          rayHit = false;
  Point3        rayPoint;
  const Vector3 down = -axis;
  IPW_MODEL_ray_fire(geom->prior_model, start.Data(), down.Data(), &rayHit, rayPoint.Data());
  // The lower limit also makes the loop end: the interval is halved each time, and it could not
  // shrink below a step of zero or less.
  const double step = std::max(HMOP_ask_ipw_step(operation), 0.0001);
  Point3       lo = start, hi = end, probe = top;
  // While the checks succeed, lo is a position the tool reaches without cutting. From 175 to -125
  // with the top at 25 and material up to 40, the first check cuts and hi becomes 25; the probe at
  // 100 is clear and lo becomes 100; next is 62.5. The search ends with lo less than a step from
  // hi, on the clear side.
  while (lo.Distance(hi) >= step)
  {
    bool cuts = false;
    IPW_MODEL_gouge_check(geom->prior_model, lo.Data(), probe.Data(), axis.Data(), &cuts);
    (cuts ? hi : lo) = probe;
    probe            = lo + (hi - lo) * 0.5;
  }
  *point = rayHit && start.Distance(rayPoint) < start.Distance(lo) ? rayPoint : lo;
  return true;
}

HmopDetail::FeatureList::FeatureList(HMOP* operation, NCFEAT* feature, const Vector3& axis,
                                     bool faceOption)
    : m_list(CAMGEOM_create_list())
{
  const double       delta = HMOP_ask_delta(operation);
  std::vector<tag_t> taken;
  // An edge shared by two faces is entered once. An entity is remembered only after it was
  // accepted, so a refused one may be tried again.
  auto               take = [&](tag_t entity)
  {
    if (std::find(taken.begin(), taken.end(), entity) != taken.end())
      return;
    if (CAMGEOM_init_item(CAMGEOM_create_item(m_list), entity, delta, CAMGEOM_hole_none,
                          MATERIAL_SIDE_none))
      taken.push_back(entity);
  };
  for (const tag_t face : facesOf(feature))
  {
    // With faceOption, a cylindrical face parallel to the axis is replaced by its edges, so the
    // tool lowered along the axis is placed against the ends of the wall and not the wall itself.
    // Other faces, and cylinders across the axis, are taken whole.
    Point3  p;
    Vector3 a;
    if (faceOption && Vorn::Cam::IEntityInterrogator::GetGeometryTypeOfEntity(face) == 1 &&
        axisOfFace(face, &p, &a) &&
        Vorn::Math::Cross(a, axis).Length() <= numberTolerance() * a.Length() * axis.Length())
    {
      int    n     = 0;
      tag_t* edges = nullptr;
      if (QB_FACE_ask_edges(face, &n, &edges) == QB_ERROR_no_errors)
      {
        for (int i = 0; i < n; ++i)
          take(edges[i]);
        QB_MEMORY_free(edges);
        continue;
      }
      // The edges could not be read, so the kernel's error is cleared before it can be taken for
      // that of a later call, and the face itself is entered instead.
      QB_ERROR_clear_last();
    }
    take(face);
  }
  // Items that init refused stay empty at the end of the ring; the list's users skip them.
}

HmopDetail::FeatureList::~FeatureList()
{
  CAMGEOM_delete_list(m_list);
}

bool HmopDetail::FeatureList::Empty() const
{
  // Asks for the entities and not for the ring, because refused items stay in the ring without
  // one.
  return CAMGEOM_ask_list_entities(m_list).empty();
}

bool HmopDetail::FeatureList::Extent(const Vector3& axis, double* high, double* low) const
{
  return CAMGEOM_find_list_z_maxmin(m_list, axis.Data(), 0, high, low);
}

// The previous working feature is remembered so that uses can be nested. Null group data makes
// both constructor and destructor do nothing; otherwise the data must outlive this object.
HmopDetail::WorkingFeature::WorkingFeature(FBM_geom_data* data, tag_t feature) : m_data(data)
{
  if (m_data)
  {
    m_previous = m_data->ask_working_feature();
    m_data->set_working_feature(feature);
  }
}

HmopDetail::WorkingFeature::~WorkingFeature()
{
  if (m_data)
    m_data->set_working_feature(m_previous);
}
