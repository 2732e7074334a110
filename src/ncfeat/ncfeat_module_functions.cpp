/*
 * Answers geometric and naming questions about NC feature records: heights and extreme points,
 * axes and centres, matching entities, adjacency, threads and feature names. Most geometric
 * answers start from the record's entity list and take the first entity that fits, so the order of
 * that list decides the result. Heights and highest points instead go through a temporary CAM
 * geometry list, which the append functions fill and listMaxMin measures and deletes. Bad input
 * and missing answers mostly come back as false, a null tag or an empty array, and arrays handed
 * out are allocated with SM_alloc for the caller.
 */
#include "ncfeat/ncfeat_module_functions.h"

#include "cam/CamModuleRoot.h"
#include "cam/Kbe.h"
#include "cam/Param.h"
#include "engine/DBC.h"
#include "foundation/Cam_IFeatureRecognizer.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/QBPlus.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/HolePackage.h"
#include "modl/HoleParms.h"
#include "modl/InstanceSet.h"
#include "modl/SymbolicThread.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_axis_geometry.h"
#include "ncfeat/ncfeat_entities.h"
#include "om/ObjectStore.h"
#include "part/Curves.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/SmartObject.h"
#include "part/UserAttribute.h"
#include "sys/Error.h"
#include "sys/Memory.h"
#include "sys/Mtx3.h"
#include "sys/Tolerance.h"
#include "sys/Vec3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using Vorn::NCFEAT;
using Vorn::Math::Point3;
using Vorn::Math::Vector3;
namespace Geom = Vorn::NcfeatGeometry;

namespace
{
constexpr double      kPi              = 3.141592653589793;
// The two limits widen the half circle around a direction by 0.00001 degrees on each side, so a
// step exactly perpendicular to the direction still counts as ahead despite rounding.
constexpr double      kAheadBelow      = 90.00001;
constexpr double      kAheadAbove      = 269.99999;
constexpr double      kMinDirection    = 1e-10;
constexpr const char* kFeatureNameAttr = "CAM_FEATURE_NAME";

// The entity's state: an object of the part by its own state, a kernel entity alive or gone.
PART_entity_state_t stateOf(tag_t entity)
{
  // A tag without an object pointer is taken for a kernel entity. It has only two states here, so
  // it is never reported asleep.
  if (TAG_ask_pointer_of_tag(entity) != nullptr)
    return PART_ask_entity_state(entity);
  return Vorn::QBPlus::EntityIsAlive(entity) ? PART_state_alive : PART_state_condemned;
}

// Overwrites both outputs without freeing what they held. An empty vector gives count 0 and a null
// array, so callers can loop on the count alone.
template <typename T> void handBack(const std::vector<T>& values, int* count, T** array)
{
  *count = static_cast<int>(values.size());
  *array = nullptr;
  if (values.empty())
    return;
  *array = static_cast<T*>(SM_alloc(values.size() * sizeof(T)));
  std::copy(values.begin(), values.end(), *array);
}

// Highest and lowest level of the record's faces along direction, through a geometry list in a
// private pool; both are given back on every path.
bool listMaxMin(NCFEAT* record, const Vector3& direction, const char* poolName, double* max,
                double* min)
{
  // max and min are to be used only when this returns true. An exception is reported, the list and
  // pool are released, and it is thrown on, so callers of the height functions can see an
  // exception as well as a false.
  CMEM_pool_s*   pool = CMEM_private_create_pool(0, poolName);
  RING_header_s* list = nullptr;
  try
  {
    list = CAMGEOM_create_list_in_pool(pool, pool);
    CAMGEOM_init_list_custom(list, 1, 0);
    const double tolerances[2] = {0.001, 0.001};
    // The order matters: the levels are asked only after at least one face went into the list,
    // since an empty list has no highest or lowest level.
    const bool   found         = NCFEAT_ask_camgeom_list(record, nullptr, MATERIAL_SIDE_none,
                                                         CAMGEOM_hole_open, tolerances, list) &&
                       list->count > 0 &&
                       CAMGEOM_find_list_z_maxmin(list, direction.Data(), 0, max, min);
    // The list was created in the pool, so it has to go before the pool does.
    CAMGEOM_delete_list(list);
    CMEM_private_delete_pool(pool);
    return found;
  }
  catch (Vorn::Error::Exception& error)
  {
    error.Stamp(__FILE__, __LINE__);
    error.Report();
    CAMGEOM_delete_list(list);
    CMEM_private_delete_pool(pool);
    throw;
  }
}

// Centre of an entity that has one, in part units.
bool centreOf(tag_t entity, Point3* centre)
{
  double c[3];
  switch (ES_ask_entity_type(entity))
  {
  case ES_point_type:
    *centre = PT_ask_position(entity);
    return true;
  case ES_arc_type:
  {
    // An arc keeps its centre in its own coordinates: map it back through its orientation.
    double matrix[9], derived[9];
    if (ES_ask_centre_of_arc(entity, c) != 0 || ES_ask_matrix_values_of_entity(entity, matrix) != 0)
      return false;
    h110(matrix, derived);
    h100(c, derived, c);
    *centre = Point3(c);
    return true;
  }
  case ES_ellipse_type:
    // Unlike the arc above, the ellipse's centre is used as it is returned, without a mapping
    // through the orientation.
    if (ES_ask_centre_of_arc(entity, c) != 0)
      return false;
    *centre = Point3(c);
    return true;
  default:
    break;
  }
  const int subtype = Geom::SolidSubtype(entity);
  // Only circular edges have a centre here; an edge of another curve type falls through to the
  // face test and gives false.
  if (subtype == VK_solid_edge_subtype && VK_edge_ask_type(entity) == Geom::kCircleClass)
  {
    auto interrogator = Vorn::Cam::IEntityInterrogatorFactory::Create(entity, NULL_TAG, 1);
    return interrogator && interrogator->GetPosition(centre->Data());
  }
  if (subtype != VK_solid_face_subtype)
    return false;
  Point3  axisPoint;
  Vector3 axis;
  if (!Geom::FaceAxis(entity, &axisPoint, &axis))
    return false;
  // A face is centred on its axis, halfway along its extent: with top (0,0,10) and bottom (0,0,4)
  // the centre is (0,0,7). A face without an axis has no centre.
  Point3 top, bottom;
  if (!Geom::ProjectedExtent(entity, axisPoint, axis, &top, &bottom))
    return false;
  *centre = top + (bottom - top) * 0.5;
  return true;
}

// Collects the edges of the entity (an edge itself, or a face's edges); false for anything else.
bool edgesOf(tag_t entity, std::vector<tag_t>& edges)
{
  switch (Geom::SolidSubtype(entity))
  {
  case VK_solid_edge_subtype:
    edges.push_back(entity);
    return true;
  case VK_solid_face_subtype:
    VK_face_ask_edges_sm(entity, edges);
    return true;
  default:
    return false;
  }
}

// -1 when no given entity is a face, else whether one of them is adjacent to an edge.
int adjacency(const std::vector<tag_t>& edges, const tag_t* faces, int count)
{
  // Separates "no face was given" from "no face touches", because the callers treat the two
  // differently. For a list holding only edges this returns -1: the entity test then answers
  // false, the feature test true.
  bool tested = false;
  for (int i = 0; i < count; ++i)
  {
    if (Geom::SolidSubtype(faces[i]) != VK_solid_face_subtype)
      continue;
    tested = true;
    for (tag_t edge : edges)
    {
      // Two faces count as adjacent when they share an edge, so a face that owns one of the edges
      // is also adjacent to itself.
      std::vector<tag_t> edgeFaces;
      VK_edge_ask_faces_sm(edge, edgeFaces);
      if (std::find(edgeFaces.begin(), edgeFaces.end(), faces[i]) != edgeFaces.end())
        return 1;
    }
  }
  return tested ? 0 : -1;
}

// Walks the parameter tree depth first and puts each parameter before its members. An object that
// is no PARAM ends its branch and adds nothing.
void collectParams(Vorn::OM::Object* object, std::vector<PARAM*>& params)
{
  auto* param = dynamic_cast<PARAM*>(object);
  if (!param)
    return;
  params.push_back(param);
  for (PARAM* member : param->ask_member_list())
    collectParams(member, params);
}

// Copies name into the caller's buffer when it fits with its terminating zero.
bool copyName(const Vorn::UString& name, char* buffer, std::size_t bufferSize)
{
  // The size is tested after conversion, in bytes of the locale text: "pocket" becomes "POCKET"
  // and needs a buffer of 7. A text that does not fit is not cut short; the buffer stays as it
  // was.
  const std::string text = name.to_upper().to_locale();
  if (text.size() + 1 > bufferSize)
    return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

bool isAwakeEdge(tag_t edge)
{
  return edge != NULL_TAG && Geom::SolidSubtype(edge) == VK_solid_edge_subtype &&
         stateOf(edge) == PART_state_alive;
}

// Adds to what curves already holds, so the threads of several faces gather in one vector. Arcs
// whose edge is null, not an edge or not alive are left out, and duplicates are kept.
void appendThreadCurves(tag_t thread, std::vector<tag_t>& curves)
{
  SYMB_THD_geom geom;
  if (thread == NULL_TAG || SYMB_THD_ask_geom(thread, &geom) != 0)
    return;
  for (const THD_arc_t& arc : geom.arcs)
    if (isAwakeEdge(arc.edge))
      curves.push_back(arc.edge);
}
} // namespace

// ---- shared primitives ----

bool NCFEAT_is_ahead(const Point3& a, const Point3& b, const Vector3& d)
{
  // Tells whether b lies ahead of a along d, by the angle between a-to-b and d. The angle may be
  // counted either way round the reference vector, so both ends of the circle are accepted: 30 and
  // 330 degrees are ahead, 120 and 240 are not.
  const Vector3 ab        = b - a;
  const Vector3 reference = Cross(Vector3(a.X(), a.Y(), a.Z()), Vector3(b.X(), b.Y(), b.Z()));
  const double  degrees   = VEC3_angle_between(ab.Data(), d.Data(), reference.Data()) * 180.0 / kPi;
  return degrees < kAheadBelow || degrees > kAheadAbove;
}

bool NCFEAT_ask_extreme_point(tag_t entity, const Vector3& d, Point3* point)
{
  // A direction that is zero within the system tolerance has no extreme point, so it is refused
  // before the interrogator is asked.
  if (entity == NULL_TAG || !point || d.IsZero(EQ_ask_systol()))
    return false;
  return Vorn::Cam::IEntityInterrogator::GetExtremePointOfEntities({entity}, d.Data(),
                                                                   point->Data());
}

// ---- CAM geometry lists and heights ----

bool NCFEAT_append_an_entity_to_camgeom_list(tag_t entity, const CUTAPP_data_s* cutData,
                                             MATERIAL_SIDE side, CAMGEOM_hole_status_t status,
                                             const double* tolerances, RING_header_s* list)
{
  if (entity == NULL_TAG || !list || !tolerances)
    return false;
  const PART_entity_state_t state = stateOf(entity);
  // Condemned and sleeping entities are refused before an item is made, so the list stays
  // unchanged for them.
  if (state == PART_state_condemned || state == PART_state_asleep)
    return false;
  CAMGEOM_item_s* item = CAMGEOM_create_item(list);
  // The item takes the mean of the two tolerances, so 0.002 and 0.004 give 0.003, while the cut
  // data below keeps both values. The item is already in the list at this point and must be
  // deleted again if it cannot be initialised.
  if (!CAMGEOM_init_item(item, entity, (tolerances[0] + tolerances[1]) / 2, status, side))
  {
    CAMGEOM_delete_item(list, item);
    return false;
  }
  CUTAPP_data_s* defaults = cutData ? nullptr : CUTAPP_create_data_pool(list->pool);
  // Works on a copy, so the caller's cutData is not changed. The fields set below come after the
  // copy because the entity, tolerances, side and hole status of this call must win over those in
  // the cut data.
  CUTAPP_data_s  data     = cutData ? *cutData : *defaults;
  CUTAPP_delete_data(defaults, list->pool);
  data.entity         = entity;
  data.entity_set     = true;
  data.tolerances[0]  = tolerances[0];
  data.tolerances[1]  = tolerances[1];
  data.tolerances_set = true;
  data.material_side  = side;
  data.hole_status    = status;
  CAMGEOM_init_item_cutapp(item, &data);
  return true;
}

bool NCFEAT_ask_camgeom_list(NCFEAT* record, const CUTAPP_data_s* cutData, MATERIAL_SIDE side,
                             CAMGEOM_hole_status_t status, const double* tolerances,
                             RING_header_s* list)
{
  if (!record || !list)
    return false;
  bool appended = false;
  // The append call stands before the "or" on purpose: with appended first, the loop would stop
  // adding faces after the first success. True therefore means at least one face was added, not
  // that all were.
  for (tag_t face : Geom::EntitiesOf(record))
    appended =
        NCFEAT_append_an_entity_to_camgeom_list(face, cutData, side, status, tolerances, list) ||
        appended;
  return appended;
}

double NCFEAT_ask_feature_height(NCFEAT* record, const Vector3* direction, bool* failed)
{
  // The flag starts as failed and is cleared only after a measurement, so a caller can tell a flat
  // feature of height 0 from a failure, which also returns 0.
  if (failed)
    *failed = true;
  if (!record || !direction)
    return 0.0;
  double max = 0.0, min = 0.0;
  if (!listMaxMin(record, *direction, "NCFEAT_ask_feature_height", &max, &min))
    return 0.0;
  if (failed)
    *failed = false;
  return std::fabs(max - min);
}

bool NCFEAT_ask_max_point(NCFEAT* record, const Vector3* direction, const Point3* base,
                          Point3* maxPoint)
{
  if (!record || !direction || !base || !maxPoint)
    return false;
  double max = 0.0, min = 0.0;
  if (!listMaxMin(record, *direction, "NCFEAT_ask_max_point", &max, &min))
    return false;
  // The list measures along the unit direction: max is a level, m the point at that level on
  // the line through the origin.
  const Vector3 unit = *direction / direction->Length();
  // With direction (0,0,2) and a level of 5 the unit vector is (0,0,1) and m is (0,0,5); using the
  // direction unscaled would put m at 10.
  const Point3  m    = Point3() + unit * max;
  *maxPoint          = Geom::Project(m, *base, *direction);
  return true;
}

bool NCFEAT_is_max_point_ahead(NCFEAT* a, NCFEAT* b, const Vector3* direction, const Point3* base)
{
  // The length test keeps NCFEAT_ask_max_point from dividing by a length near zero.
  if (!a || !b || !direction || !base || !(direction->Length() > kMinDirection))
    return false;
  Point3 maxA, maxB;
  if (!NCFEAT_ask_max_point(a, direction, base, &maxA) ||
      !NCFEAT_ask_max_point(b, direction, base, &maxB))
    return false;
  // The points are passed in reverse because the question is whether a's point is ahead of b's.
  // With a at 10 and b at 6 along +Z, the step from b to a is +4 in Z, its angle to the direction
  // is 0, and the answer is true.
  return NCFEAT_is_ahead(maxB, maxA, *direction);
}

// ---- points, axes and centres ----

bool NCFEAT_ask_centroid(NCFEAT* record, Point3* centroid)
{
  if (!record || !centroid)
    return false;
  // The result is the centre of the first entity that has one, not an average over the record.
  for (tag_t entity : Geom::EntitiesOf(record))
    if (centreOf(entity, centroid))
      return true;
  return false;
}

bool NCFEAT_ask_ncfeat_normal(NCFEAT* record, Vector3* normal)
{
  DBC_REQUIRE(normal != nullptr, "normal != NULL");
  if (!record || !normal)
    return false;
  return record->GetAxisZ(*normal);
}

bool NCFEAT_ask_hole_axis(NCFEAT* record, Vector3* axis, Point3* point)
{
  if (!record || !axis || !point)
    return false;
  // The first cylindrical face stands for the whole hole. A record with only conical or flat faces
  // has no hole axis here.
  const tag_t cylinder = Geom::FirstCylinder(Geom::EntitiesOf(record));
  return cylinder != NULL_TAG && Geom::FaceAxis(cylinder, point, axis);
}

bool NCFEAT_ask_mapping_axis(NCFEAT* from, NCFEAT* to, const Vector3* axis, Vector3* mappedAxis)
{
  if (!from || !to || !axis || !mappedAxis)
    return false;
  const double tolerance = EQ_ask_number_tolerance();
  // Looks for a cylinder or cone of the source whose axis is parallel to the given one, then reads
  // the axis of its match in the target. A face whose match is missing or of another class is
  // passed over and the next one is tried.
  for (tag_t face : Geom::EntitiesOf(from))
  {
    const int faceClass = Geom::FaceClass(face);
    Vector3   faceAxis;
    if ((faceClass != Geom::kCylinderClass && faceClass != Geom::kConeClass) ||
        !Geom::FaceAxis(face, nullptr, &faceAxis) ||
        !VEC3_is_parallel(faceAxis.Data(), axis->Data(), tolerance))
      continue;
    tag_t match = NULL_TAG;
    if (!from->ask_matching_entity(to->Tag(), face, &match) || match == NULL_TAG ||
        Geom::FaceClass(match) != faceClass)
      continue;
    Vector3 matchAxis;
    if (!Geom::FaceAxis(match, nullptr, &matchAxis))
      continue;
    bool differs = false;
    // A parallel face axis may still point the other way, and then the match's axis has to be
    // turned round too. With axis (0,0,1) and face axis (0,0,-1) the Z components differ by 2, so
    // a match axis of (1,0,0) is returned as (-1,0,0). The comparison is by component, so axis
    // must have the same length as the axes FaceAxis returns.
    for (int i = 0; i < 3; ++i)
      differs = differs || std::fabs(faceAxis[i] - (*axis)[i]) > tolerance;
    *mappedAxis = differs ? -matchAxis : matchAxis;
    return true;
  }
  return false;
}

// ---- entity functions ----

tag_t NCFEAT_ask_entity_of_so(NCFEAT* record, tag_t smartObject)
{
  if (!record || smartObject == NULL_TAG || !SO_is_so(smartObject))
    return NULL_TAG;
  try
  {
    std::vector<tag_t> parents;
    SO_ask_parents(smartObject, 20, parents);
    // The first parent that is both alive and a member of the record wins, so the order of the
    // parents matters.
    for (tag_t parent : parents)
      if (stateOf(parent) == PART_state_alive && record->is_entity_member(parent))
        return parent;
  }
  catch (Vorn::Error::Exception& error)
  {
    // The exception ends here: after the report the caller sees the same null tag as when no
    // parent fits.
    error.Stamp(__FILE__, __LINE__);
    error.Report();
  }
  return NULL_TAG;
}

void NCFEAT_ask_faces_of_frec(tag_t frec, int* count, tag_t** faces)
{
  if (!count || !faces)
    return;
  std::vector<tag_t> found;
  // The faces are asked in the context of the work part, so the current work part is an input to
  // the result.
  FEAT_ask_kt_faces_of_frec(CONTEXT_ask_work_part(), frec, found);
  handBack(found, count, faces);
}

bool NCFEAT_ask_feature_name_of_entity(tag_t entity, char* name, std::size_t bufferSize,
                                       NCFEAT_feature_name_kind_t* kind)
{
  if (kind)
    *kind = NCFEAT_feature_name_none;
  if (!name || bufferSize == 0)
    return false;
  // Name and kind are reset before anything can fail, so after a false answer the buffer holds an
  // empty string and kind is none. A buffer that is too small for the name ends the same way.
  name[0] = '\0';
  if (entity == NULL_TAG || TAG_ask_pointer_of_tag(entity) == nullptr)
    return false;
  Vorn::UString              found;
  NCFEAT_feature_name_kind_t foundKind = NCFEAT_feature_name_none;
  // An occurrence's own attribute goes first, so it overrides the name on its prototype. Otherwise
  // the prototype is asked, its knowledge attribute before its user attribute.
  if (OCC_is_occurrence(entity) &&
      Vorn::Attr::GetUserAttribute(entity, Vorn::UString(kFeatureNameAttr), &found))
    foundKind = NCFEAT_feature_name_user_attribute;
  else
  {
    const tag_t prototype  = NCFEAT_ask_prototype_of_entity(entity);
    int         valueClass = 0;
    char*       value      = nullptr;
    // Each test guards the next: the type is asked only of a knowledge instance, and the value is
    // read as a string only when its class is string.
    if (CAM_KBE_ask_im_instance_of_obj(prototype, "NCFEAT_ask_feature_name_of_entity") &&
        CAM_KBE_ask_attr_type(prototype, kFeatureNameAttr, &valueClass) &&
        valueClass == Vorn_IM_StringInstanceValueClassId &&
        CAM_KBE_ask_string_attr_value(prototype, kFeatureNameAttr, &value))
    {
      // The text is copied into found before the value is freed.
      found     = Vorn::UString::FromUtf8(value ? value : "");
      foundKind = NCFEAT_feature_name_knowledge;
      SM_free(value);
    }
    else if (Vorn::Attr::GetUserAttribute(prototype, Vorn::UString(kFeatureNameAttr), &found))
      foundKind = NCFEAT_feature_name_user_attribute;
  }
  if (foundKind == NCFEAT_feature_name_none || !copyName(found, name, bufferSize))
    return false;
  if (kind)
    *kind = foundKind;
  return true;
}

Vorn::UString NCFEAT_ask_feature_type(tag_t feature)
{
  DBC_REQUIRE(feature != NULL_TAG);
  if (feature == NULL_TAG)
    return {};
  // The recognizer comes from the part that owns the feature, not from the work part. A missing
  // module root or recognizer gives an empty string.
  CAM_module_root* pModuleRoot = PART_ask_cam_module_root(PART_ask_part_of_object(feature));
  DBC_ASSERT(pModuleRoot != nullptr);
  if (!pModuleRoot)
    return {};
  auto* ftrRecognizer =
      dynamic_cast<Vorn::Cam::IFeatureRecognizer*>(pModuleRoot->GetFeatureRecognizer(true));
  DBC_ASSERT(ftrRecognizer != nullptr);
  if (!ftrRecognizer)
    return {};
  return ftrRecognizer->GetFeatureType(FREC_ask_frec(feature), true);
}

tag_t NCFEAT_ask_occurrence_of_entity(tag_t prototype, tag_t partOccurrence)
{
  // Where there is nothing to map, the input comes back unchanged: a null tag, an entity that is
  // already an occurrence, or a second argument that is not an occurrence.
  if (prototype == NULL_TAG || partOccurrence == NULL_TAG || OCC_is_occurrence(prototype) ||
      !OCC_is_occurrence(partOccurrence))
    return prototype;
  return OCC_find_occurrence(partOccurrence, prototype);
}

tag_t NCFEAT_ask_body_of_entity(NCFEAT* record)
{
  // Only the first face is asked, so its body stands for the whole record; without a face the
  // result is a null tag.
  for (tag_t entity : Geom::EntitiesOf(record))
    if (Geom::SolidSubtype(entity) == VK_solid_face_subtype)
      return VK_face_ask_body_sm(entity);
  return NULL_TAG;
}

void NCFEAT_ask_thread_curves_of_frec(tag_t frec, int* count, tag_t** curves)
{
  if (!count || !curves)
    return;
  std::vector<tag_t> found;
  // A thread record supplies its own curves, while a hole record supplies those of the threads on
  // its faces. The null tests come first because NCFEAT_is_hole_frec requires a tag with an object
  // behind it.
  if (frec != NULL_TAG && THD_is_symb_thd_frec(frec))
    appendThreadCurves(frec, found);
  else if (frec != NULL_TAG && NCFEAT_is_hole_frec(frec))
  {
    std::vector<tag_t> faces;
    FEAT_ask_kt_faces_of_frec(NULL_TAG, frec, faces);
    // A face without thread data passes a null tag on, which appendThreadCurves skips.
    for (tag_t face : faces)
      appendThreadCurves(THD_ask_thread_data_for_face(face), found);
  }
  handBack(found, count, curves);
}

void NCFEAT_remove_from_params(NCFEAT* record, Vorn::OM::Object* group)
{
  DBC_REQUIRE(record != nullptr);
  DBC_REQUIRE(group != nullptr);
  if (!record || !group)
    return;
  // All parameters are collected before the first mapping is removed, so the removals cannot
  // disturb the walk through the members.
  std::vector<PARAM*> params;
  collectParams(group, params);
  for (PARAM* param : params)
    record->remove_map_by_param(param);
}

bool NCFEAT_is_hole_frec(tag_t frecTag)
{
  const Vorn::OM::Object* frec = TAG_ask_pointer_of_tag(frecTag);
  DBC_REQUIRE(frec != nullptr, "frec != NULL");
  if (!frec)
    return false;
  DBC_REQUIRE(!OM_is_stub(frec), "! OM_is_stub( frec )");
  // An instance makes what its set's first master makes.
  if (ISET_is_an_instance_frec(frecTag))
    frecTag = ISET_ask_initial_master_of_ins(frecTag);
  const Vorn::FEATURE_PARMS* parms = FREC_ask_parms_of_frec(frecTag);
  if (dynamic_cast<const HOLE_PARMS*>(parms) ||
      dynamic_cast<const ModlFeature::HolePackageParms*>(parms))
    return true;
  // Records without hole parameters can still count as holes by the start of their name:
  // "QJ_HOLE_2" matches, a name with "QJ_HOLE" further in does not.
  const std::string name = FREC_ask_displayed_legacy_name(frecTag).str();
  return name.compare(0, 7, "QJ_HOLE") == 0 || name.compare(0, 8, "VTL_HOLE") == 0;
}

bool NCFEAT_is_entity_adjacent_to_faces(tag_t entity, tag_t, const tag_t* faces, int count)
{
  if (entity == NULL_TAG)
    return false;
  // An empty face list means no restriction, so any entity passes, even one that is neither a face
  // nor an edge.
  if (!faces || count < 1)
    return true;
  std::vector<tag_t> edges;
  if (!edgesOf(entity, edges))
    return false;
  return adjacency(edges, faces, count) == 1;
}

bool NCFEAT_is_feature_adjacent_to_faces(tag_t frec, tag_t, const tag_t* faces, int count)
{
  if (frec == NULL_TAG)
    return false;
  if (!faces || count < 1)
    return true;
  std::vector<tag_t> frecFaces, edges;
  FEAT_ask_kt_faces_of_frec(NULL_TAG, frec, frecFaces);
  for (tag_t face : frecFaces)
    VK_face_ask_edges_sm(face, edges);
  // Only a definite "no face touches" rejects the feature; a list without a single face lets it
  // pass, just as an empty list does.
  return adjacency(edges, faces, count) != 0;
}

bool NCFEAT_ask_matching_entity_guarded(tag_t entity, void* pair, tag_t* match)
{
  if (match)
    *match = NULL_TAG;
  // The untyped pointer must point to an NCFEAT_matching_pair_s; the cast cannot check this.
  auto* records = static_cast<NCFEAT_matching_pair_s*>(pair);
  if (!records || !records->record || !records->target || !match)
    return false;
  bool response = false;
  try
  {
    // The match may already be written when an exception arrives, so the handler clears it again
    // and the caller sees an ordinary "no match".
    response = records->record->ask_matching_entity(records->target->Tag(), entity, match);
  }
  catch (Vorn::Error::Exception& error)
  {
    error.Stamp(__FILE__, __LINE__);
    error.Report();
    *match   = NULL_TAG;
    response = false;
    DBC_ASSERT(response);
  }
  return response;
}

tag_t NCFEAT_ask_loaded_body_prototype(tag_t body)
{
  constexpr int kSolidBody = 70;
  // Only an occurrence of a solid body is exchanged for its prototype; other tags come back as
  // given. If the prototype is null, the occurrence itself is returned, so a body that was passed
  // in is not lost.
  if (body == NULL_TAG || !OCC_is_occurrence(body) || ES_ask_entity_type(body) != kSolidBody)
    return body;
  const tag_t prototype = OCC_ask_prototype_of_occ(body);
  return prototype != NULL_TAG ? prototype : body;
}
