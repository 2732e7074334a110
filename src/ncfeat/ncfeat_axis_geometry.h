#pragma once
// Geometry the NC feature module measures along a feature's axis: the record's entities, the axis
// of a cylindrical or conical face, extreme points projected onto an axis line. Part units
// throughout: kernel lengths are scaled by the part that owns the entity's body (kernel units for
// a body of no part). Internal to the module; callers use ncfeat_module_functions.h.
#include "sys/Point3.h"
#include "sys/Types.h"
#include "sys/Vector3.h"

#include <vector>

namespace Vorn
{
class NCFEAT;
}

namespace Vorn::NcfeatGeometry
{
inline constexpr int kCylinderClass = 4002;
inline constexpr int kConeClass     = 4003;
inline constexpr int kCircleClass   = 3002;

// Kernel length (metres) per part length in the part of the entity's body; 1 for an entity of no
// body, a body of no part or one whose part has gone (its lengths are then read as they are).
double PartToKernel(tag_t entity);
// The record's entities in ask_list_of_faces order (empty for a null record).
std::vector<tag_t> EntitiesOf(NCFEAT* record);
// Subtype of a solid entity (body 0, face 2, edge 3), -1 for anything else.
int SolidSubtype(tag_t entity);
// Surface class of a face, 0 for anything else.
int FaceClass(tag_t face);
// Axis point and direction of a cylindrical or conical face.
bool FaceAxis(tag_t face, Math::Point3* point, Math::Vector3* axis);
// The first cylindrical face among the entities, NULL_TAG when there is none.
tag_t FirstCylinder(const std::vector<tag_t>& entities);
// Whether two axes (point and direction) are one line.
bool IsCoaxial(const Math::Point3& p1, const Math::Vector3& d1, const Math::Point3& p2,
               const Math::Vector3& d2);
// The foot of x on the line through p along d.
Math::Point3 Project(const Math::Point3& x, const Math::Point3& p, const Math::Vector3& d);
// The entity's extreme point along d and against it, projected onto the line through p along d.
bool ProjectedExtent(tag_t entity, const Math::Point3& p, const Math::Vector3& d, Math::Point3* top,
                     Math::Point3* bottom);
} // namespace Vorn::NcfeatGeometry
