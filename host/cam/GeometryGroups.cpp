/*
 * Finds the faces or boundaries an operation or group works on by climbing from the object to the
 * nearest holder with entries of its own, while setting and deleting touch just the object passed
 * in. NCGEOM and OPR receive the same plane and face rows, so one climb can ask each level the
 * same question. The axis, contouring and plane functions are thin readers and writers of
 * parameters. RegisterGeometryGroupClasses has to run before DefineGeometryGroupParameters,
 * because the rows are attached by the ThisClassId values that registration fills in.
 */
#include "cam/GeometryGroups.h"

#include "cam/CamSchema.h"
#include "kernel/vk.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"

#include <cmath>

using Vorn::UString;
using namespace Vorn::CamHost;

int MILL_area::ThisClassId   = 0;
int MILL_bnd::ThisClassId    = 0;
int WEDM_geom::ThisClassId   = 0;
int WEDM_int::ThisClassId    = 0;
int WEDM_ext::ThisClassId    = 0;
int WEDM_nocore::ThisClassId = 0;
int TURN_featr::ThisClassId  = 0;
int CAM_plane::ThisClassId   = 0;

namespace
{
constexpr int kScoprKind       = kParamContouringKind;
constexpr int kDriveMethodType = kParamDriveMethodType;
constexpr int kPlaneOrigin     = 8620;
constexpr int kPlaneNormal     = 8621;

ParamDescriptor intRow(int index, const char* name, int value)
{
  ParamDescriptor d   = ParamRow(index, name, kParamInteger);
  d.hasDefault        = true;
  d.defaultValue.ints = {value};
  return d;
}
// The kernelEntities mark sets these tag rows apart from the plane row, whose tag names a part
// object.
ParamDescriptor faces(int index, const char* name)
{
  ParamDescriptor d = ParamRow(index, name, kParamTag);
  d.kernelEntities  = true;
  return d;
}

// An operation leaves through its parent in the geometry view; from there on the climb follows
// plain group parents until one is null. The object itself must not be null.
const PARAM* geometryParentOf(const PARAM* object)
{
  if (const auto* operation = dynamic_cast<const OPR*>(object))
    return operation->ask_view_parent(SETUP_geometry_view);
  return object->ask_parent();
}

bool isFaceType(int type)
{
  return type == kParamCutArea || type == kParamWalls;
}

// An empty list counts as having none, so clearing a list brings the inherited geometry back. An
// operation with no cut area below a group holding five faces answers those five.
bool hasOwn(const PARAM* object, int type)
{
  return object && object->ask_vla_length(type) > 0;
}
} // namespace

// Null gives 0, which is neither of the two contouring kinds 210 and 211.
int SCOPR_ask_kind(const SCOPR* operation)
{
  return operation ? operation->ask_int_value(kScoprKind) : 0;
}

int SCOPR_ask_dpm_type(SCOPR* operation)
{
  const SCOPR_drive_method* method = operation ? operation->ask_drive_method(false) : nullptr;
  return method ? method->ask_int_value(kDriveMethodType) : DPM_type_none;
}

void* CAM_plane::GetInterfaceByName(const char* name)
{
  // The cast to IPlane comes before the conversion to void*, because the IPlane base lies at a
  // different address than the PARAM base. A caller turning the pointer back into an IPlane* would
  // otherwise reach the wrong virtual table.
  if (name && std::string(name) == "ZQOpen.IPlane")
    return static_cast<ZQOpen::IPlane*>(this);
  return PARAM::GetInterfaceByName(name);
}
void CAM_plane::GetOrigin(double origin[3]) const
{
  ask_3d_value(kPlaneOrigin, origin);
}
void CAM_plane::GetNormal(double normal[3]) const
{
  ask_3d_value(kPlaneNormal, normal);
}

CAM_plane* CAM_create_plane(const double origin[3], const double normal[3])
{
  const double length =
      std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  // Written as a negated comparison so that a NaN length is refused too. The test precedes the
  // creation, so a refused call leaves no object in the part.
  if (!(length > 1e-12))
    return nullptr;
  auto* plane = dynamic_cast<CAM_plane*>(PARAM_create(CAM_plane::ThisClassId, UString("PLANE")));
  // A normal of (0, 0, 5) has length 5 and is stored as (0, 0, 1); the origin is kept as given.
  const double unit[3] = {normal[0] / length, normal[1] / length, normal[2] / length};
  plane->set_3d_value(kPlaneOrigin, origin);
  plane->set_3d_value(kPlaneNormal, unit);
  return plane;
}

// Either output may be null when the caller wants just the other one.
bool OPR_ask_axis(const OPR* operation, int* kind, double direction[3])
{
  if (!operation)
    return false;
  if (kind)
    *kind = operation->ask_int_value(kParamAxisKind);
  if (direction)
    operation->ask_tool_axis(direction);
  return true;
}

bool OPR_set_axis_kind(OPR* operation, int kind)
{
  return operation && operation->set_int_value(kParamAxisKind, kind);
}

// The cast yields null for a null operation as well as for one of another class, so both are
// refused before the axis is touched.
bool PMOP_set_taxis(OPR* operation, const double axis[3])
{
  return dynamic_cast<PMOP*>(operation) && operation->set_tool_axis(axis);
}

bool NCGEOM_set_camgeom(PARAM* object, int type, const std::vector<tag_t>& list)
{
  // Part boundaries (3003) are refused here although the query and delete functions below accept
  // them. A negative status is taken as the object lacking the parameter.
  if (!object || !isFaceType(type) || object->ask_param_status(type) < 0)
    return false;
  // All faces are checked before anything is stored, so one bad tag leaves the previous list as it
  // was. An empty list passes the loop and clears the parameter.
  for (const tag_t face : list)
    if (VK_face_ask_body_sm(face) == NULL_TAG)
      return false;
  return object->set_tag_vla(type, list);
}

// The nearest holder wins outright and lists of different levels are not merged: two own faces
// hide the five of the group above.
std::vector<tag_t> NCGEOM_ask_camgeom(const PARAM* object, int type)
{
  for (const PARAM* at = object; at; at = geometryParentOf(at))
    if (hasOwn(at, type))
    {
      std::vector<tag_t> out;
      at->ask_tag_vla(type, &out);
      return out;
    }
  return {};
}

bool NCGEOM_has_geom_of_type(const PARAM* object, int type)
{
  for (const PARAM* at = object; at; at = geometryParentOf(at))
    if (hasOwn(at, type))
      return true;
  return false;
}

bool NCGEOM_is_inherited_geom_type(const PARAM* object, int type)
{
  // The null test must stay first, since geometryParentOf dereferences its argument. The search
  // starts one level up because the object's own geometry would not be inherited.
  return object && !hasOwn(object, type) && NCGEOM_has_geom_of_type(geometryParentOf(object), type);
}

bool NCGEOM_delete_geom_of_type(PARAM* object, int type)
{
  if (!hasOwn(object, type))
    return false;
  // The tags are read before the list is cleared, as they could not be found afterwards. The
  // boundary objects are deleted last, so the parameter does not refer to deleted objects, and a
  // failed clear deletes none of them.
  std::vector<tag_t> old;
  object->ask_tag_vla(type, &old);
  if (!object->set_tag_vla(type, {}))
    return false;
  // Part boundaries are objects of their own that go with the list.
  if (type == kParamPartBoundaries)
    for (const tag_t tag : old)
      if (Vorn::OM::Object* gone = OM_ask_object_of_tag(tag))
        OM_delete_object(gone);
  return true;
}

namespace Vorn::CamHost
{
void RegisterGeometryGroupClasses()
{
  using OM::CreateCallbackFor;
  using OM::SizeCallbackFor;
  RegisterCamClass("MILL_area", &MILL_area::ThisClassId, 61, 0, {}, "MILL_geom",
                   &CreateCallbackFor<MILL_area>, &SizeCallbackFor<MILL_area>);
  RegisterCamClass("MILL_bnd", &MILL_bnd::ThisClassId, 62, 0, {}, "MILL_geom",
                   &CreateCallbackFor<MILL_bnd>, &SizeCallbackFor<MILL_bnd>);
  // WEDM_geom is registered ahead of the three classes below that name it as their base.
  RegisterCamClass("WEDM_geom", &WEDM_geom::ThisClassId, 63, 0, {}, "NCGEOM",
                   &CreateCallbackFor<WEDM_geom>, &SizeCallbackFor<WEDM_geom>);
  RegisterCamClass("WEDM_int", &WEDM_int::ThisClassId, 64, 0, {}, "WEDM_geom",
                   &CreateCallbackFor<WEDM_int>, &SizeCallbackFor<WEDM_int>);
  RegisterCamClass("WEDM_ext", &WEDM_ext::ThisClassId, 65, 0, {}, "WEDM_geom",
                   &CreateCallbackFor<WEDM_ext>, &SizeCallbackFor<WEDM_ext>);
  RegisterCamClass("WEDM_nocore", &WEDM_nocore::ThisClassId, 66, 0, {}, "WEDM_geom",
                   &CreateCallbackFor<WEDM_nocore>, &SizeCallbackFor<WEDM_nocore>);
  RegisterCamClass("TURN_featr", &TURN_featr::ThisClassId, 67, 0, {}, "NCGEOM",
                   &CreateCallbackFor<TURN_featr>, &SizeCallbackFor<TURN_featr>);
  RegisterCamClass("CAM_plane", &CAM_plane::ThisClassId, 69, 0, {}, "PARAM",
                   &CreateCallbackFor<CAM_plane>, &SizeCallbackFor<CAM_plane>);
}

void DefineGeometryGroupParameters()
{
  const std::vector<ParamDescriptor> shared = {ParamRow(kParamPlane, "Plane", kParamTag),
                                               faces(kParamCutArea, "Cut Area Faces"),
                                               faces(kParamWalls, "Wall Faces")};
  PARAM_define_class_params(NCGEOM::ThisClassId, shared);
  PARAM_define_class_params(OPR::ThisClassId, shared);
  // The default of 3 makes an operation whose axis kind was not set report one fixed axis.
  PARAM_define_class_params(OPR::ThisClassId,
                            {ParamRow(kParamToolAxisType, "Tool Axis Type", kParamInteger),
                             ParamRow(kParamToolAxisObject, "Tool Axis Direction", kParamTag),
                             ParamRow(kParamBoundaryType, "Boundary Type", kParamInteger),
                             intRow(kParamAxisKind, "Axis Kind", 3)});
  PARAM_define_class_params(MILL_bnd::ThisClassId,
                            {ParamRow(kParamBoundaryType, "Boundary Type", kParamInteger)});
  PARAM_define_class_params(WEDM_geom::ThisClassId,
                            {ParamRow(kParamToolAxisType, "Tool Axis Type", kParamInteger)});
  // An operation whose kind was not set counts as area milling (210), and a drive method starts
  // with no type.
  PARAM_define_class_params(SCOPR::ThisClassId, {intRow(kScoprKind, "Contouring Kind", 210)});
  PARAM_define_class_params(SCOPR_drive_method::ThisClassId,
                            {intRow(kDriveMethodType, "Drive Method Type", DPM_type_none)});
  ParamDescriptor origin = ParamRow(kPlaneOrigin, "Origin", kParamThreeDoubles);
  ParamDescriptor normal = ParamRow(kPlaneNormal, "Normal", kParamThreeDoubles);
  PARAM_define_class_params(CAM_plane::ThisClassId, {origin, normal});
}
} // namespace Vorn::CamHost
