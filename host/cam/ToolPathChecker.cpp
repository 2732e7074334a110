// The tool-path checker: contact of a tool moving along a line with faces, found on the solid
// kernel by sweeping the tool and clashing the swept volume with the faces.

#include "cam/ToolPathChecker.h"

#include "cam/Camgeom.h"
#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "cam/ToolPath.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "part/Part.h"
#include "sys/Memory.h"
#include "sys/Vec3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

// Finds where a tool moving in a straight line first meets kernel faces, and whether the motions
// of a path hit the part. Both come down to one chain: place a copy of the tool's solid, sweep it
// along the line, clash the result with a list of faces and delete the temporary bodies. The
// contact search repeats the chain with changing travels and writes into a cutter position; the
// motion check runs it once per motion and keeps the last point in the checker. Checker and
// positions lie in a memory pool, while the tool is a heap object released with TOOL_delete.
struct TPC_s
{
  // Borrowed: the checker does not delete it, so the tool has to outlive the last query made with
  // it.
  TOOL_s*      tool      = nullptr;
  tag_t*       faces     = nullptr; // part geometry of the motion check, in the pool
  int          faceCount = 0;
  bool         placed    = false; // whether the motion check knows where the tool stands
  double       at[3]     = {0.0, 0.0, 0.0};
  CMEM_pool_s* pool      = nullptr;
};

struct DRPOS_s
{
  double point[3] = {0.0, 0.0, 0.0};
};

// Input and result of the contact search in one record: a hit overwrites point and contact, so a
// second search starts from the first contact unless CPOS_set is called in between.
struct CPOS_s
{
  DRPOS_s* drive     = nullptr;
  double   point[3]  = {0.0, 0.0, 0.0};
  double   axis[3]   = {0.0, 0.0, 1.0};
  // Has to be of unit length, because the search adds travel times motion to the point.
  double   motion[3] = {0.0, 0.0, -1.0};
  tag_t    contact   = NULL_TAG;
};

namespace
{
// The resolution of the contact search, part units.
constexpr double kContactResolution = 1e-5;

// Factor from part units to kernel units. Without a part 0.001 is taken, so a length of 25 becomes
// 0.025.
double partScale(tag_t part)
{
  return part != NULL_TAG ? PART_ask_part_to_kernel_scale(part) : 0.001;
}

bool unit(const double in[3], double out[3])
{
  const double length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
  // Written as a negation so that a NaN length is refused too; out is left untouched then.
  if (!(length > 1e-12))
    return false;
  for (int i = 0; i < 3; ++i)
    out[i] = in[i] / length;
  return true;
}

TOOL_s* resize(const CUTTER* tool, double change)
{
  if (!tool)
    return nullptr;
  tag_t solid = NULL_TAG;
  try
  {
    solid = tool->CreateToolSolid(change);
  }
  catch (...)
  {
    QB_ERROR_clear_last();
    return nullptr;
  }
  if (solid == NULL_TAG)
    return nullptr;
  // Allocated only once the solid exists, so the failing paths above have nothing to release. From
  // here the TOOL_s owns the solid.
  auto* resized    = new TOOL_s;
  resized->solid   = solid;
  resized->type    = tool->ask_type();
  resized->subtype = tool->ask_subtype();
  resized->part    = PART_ask_part_of_object(tool->Tag());
  return resized;
}

// The faces the entities stand for: faces as they are, bodies by their faces.
std::vector<tag_t> facesOf(const std::vector<tag_t>& entities)
{
  std::vector<tag_t> faces;
  for (const tag_t entity : entities)
  {
    if (!Vorn::QBPlus::EntityIsAlive(entity))
      continue;
    // What is not a face is tried as a body; an entity that is neither only raises a kernel error,
    // which is cleared, and adds nothing.
    if (VK_face_ask_type(entity) != VK_face_type_none)
    {
      faces.push_back(entity);
      continue;
    }
    int        n    = 0;
    QB_FACE_t* list = nullptr;
    if (QB_BODY_ask_faces(entity, &n, &list) == QB_ERROR_no_errors)
    {
      faces.insert(faces.end(), list, list + n);
      QB_MEMORY_free(list);
    }
    else
      QB_ERROR_clear_last();
  }
  return faces;
}

// A transform (part units in, kernel units out) that puts the tool model, tip on the origin and
// axis along +X, at the point with its axis along the direction.
tag_t placement(const double point[3], const double axis[3], double scale)
{
  double p[3] = {};
  VEC3_ask_perpendicular(axis, p);
  // Y = P x A keeps the frame right-handed (X x Y = P): the tool is turned, never mirrored.
  const double   y[3] = {p[1] * axis[2] - p[2] * axis[1], p[2] * axis[0] - p[0] * axis[2],
                         p[0] * axis[1] - p[1] * axis[0]};
  QB_TRANSF_sf_t sf{};
  for (int i = 0; i < 3; ++i)
  {
    // The columns are the images of the model's X, Y and Z axes, the fourth is the shift in kernel
    // units. With axis (0,0,1) and perpendicular (1,0,0), Y becomes (0,-1,0), and X x Y gives
    // (1,0,0) again.
    sf.matrix[i][0] = axis[i];
    sf.matrix[i][1] = y[i];
    sf.matrix[i][2] = p[i];
    sf.matrix[i][3] = point[i] * scale;
  }
  sf.matrix[3][3] = 1.0;
  tag_t transform = NULL_TAG;
  if (QB_TRANSF_create(&sf, &transform) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return NULL_TAG;
  }
  return transform;
}

// Passes over null and dead tags, so cleanup code can call it for everything it might have made,
// whether or not each step ran.
void drop(tag_t entity)
{
  if (entity != NULL_TAG && Vorn::QBPlus::EntityIsAlive(entity))
    QB_ENTITY_delete(1, &entity);
}

// The volume the tool takes moving in a straight line from the point over the travel (part
// units) along the motion, its axis kept: a new body, or the tool placed at the point for no
// travel; 0 when the kernel cannot make it.
tag_t sweptTool(const TOOL_s* tool, const double point[3], const double axis[3],
                const double motion[3], double travel)
{
  const double scale = partScale(tool->part);
  const tag_t  place = placement(point, axis, scale);
  if (place == NULL_TAG)
    return NULL_TAG;
  QB_ENTITY_t        copy = NULL_TAG;
  QB_ENTITY_copy_o_t options;
  // The copy is transformed, not the tool's own solid, which has to stay with its tip on the
  // origin because every query places it anew.
  if (QB_ENTITY_copy_2(tool->solid, &options, &copy, nullptr) != QB_ERROR_no_errors ||
      QB_BODY_transform_2(copy, place, 0.0, nullptr) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    drop(place);
    drop(copy);
    return NULL_TAG;
  }
  drop(place);
  // Without travel there is no line to sweep along; the placed copy is the answer, and the caller
  // deletes it like a swept body.
  if (!(travel > 0.0))
    return copy;
  QB_LINE_sf_t line{};
  for (int i = 0; i < 3; ++i)
  {
    line.basis_set.location.coord[i] = point[i] * scale;
    line.basis_set.axis.coord[i]     = motion[i];
  }
  QB_CURVE_t          curve = NULL_TAG;
  QB_BODY_t           wire = NULL_TAG, swept = NULL_TAG;
  // The interval measures length because motion is a unit vector: a travel of 40 at scale 0.001
  // runs from 0 to 0.04.
  const QB_INTERVAL_t bound{{0.0, travel * scale}};
  double              precision = 1e-8;
  QB_SESSION_ask_precision(&precision);
  QB_VECTOR_t direction{};
  for (int i = 0; i < 3; ++i)
    direction.coord[i] = axis[i];
  // The chain stops at the first failure and leaves the later tags null, which drop then skips.
  const bool made =
      QB_LINE_create(&line, &curve) == QB_ERROR_no_errors &&
      QB_CURVE_make_wire_body_2(1, &curve, &bound, 10 * precision, &wire) == QB_ERROR_no_errors &&
      QB_BODY_make_swept_tool(copy, wire, &direction, 10 * precision, &swept) == QB_ERROR_no_errors;
  if (!made)
    QB_ERROR_clear_last();
  drop(wire);
  drop(curve);
  drop(copy);
  return made ? swept : NULL_TAG;
}

// The first face that the body touches or overlaps; 0 for none.
tag_t firstClash(tag_t body, const std::vector<tag_t>& faces)
{
  // A null body means the tool could not be placed or swept; it is answered like a tool that
  // touches nothing.
  if (body == NULL_TAG || faces.empty())
    return NULL_TAG;
  QB_TOPOL_clash_o_t options;
  // Mere touching counts as well as overlap. One clash is enough, since only the first target is
  // read; it is the one the kernel lists first, not necessarily the nearest.
  options.find_containment  = true;
  options.find_abutting     = true;
  options.max_clashes       = 1;
  int               n       = 0;
  QB_TOPOL_clash_t* clashes = nullptr;
  if (QB_TOPOL_clash(static_cast<int>(faces.size()), faces.data(), QB_ENTITY_null, 1, &body,
                     QB_ENTITY_null, &options, &n, &clashes) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return NULL_TAG;
  }
  const tag_t face = n > 0 ? clashes[0].target : NULL_TAG;
  QB_MEMORY_free(clashes);
  return face;
}

// Whether the tool moved from the point over the travel touches a face; the face is answered.
tag_t touchedAfter(const TOOL_s* tool, const CPOS_s* cutter, double travel,
                   const std::vector<tag_t>& faces)
{
  const tag_t swept = sweptTool(tool, cutter->point, cutter->axis, cutter->motion, travel);
  const tag_t face  = firstClash(swept, faces);
  drop(swept);
  return face;
}

// How far along the motion the faces reach from the point (part units), the tool's length aside.
double reach(const CPOS_s* cutter, const std::vector<tag_t>& faces, double scale)
{
  // Starts at zero, so faces lying wholly behind the point give no negative reach.
  double far = 0.0;
  for (const tag_t face : faces)
  {
    QB_BOX_t box{};
    if (QB_TOPOL_find_box(face, &box) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      continue;
    }
    for (int corner = 0; corner < 8; ++corner)
    {
      double along = 0.0;
      for (int i = 0; i < 3; ++i)
      {
        // The bits of corner choose between the minimum (0 to 2) and maximum (3 to 5) coordinates:
        // corner 5, binary 101, takes the largest x, the smallest y and the largest z.
        const double c = box.coord[(corner >> i) & 1 ? 3 + i : i] / scale;
        along += (c - cutter->point[i]) * cutter->motion[i];
      }
      far = std::max(far, along);
    }
  }
  return far;
}

// The first contact of the tool with the faces along the cutter position's motion.
bool positionAgainst(TPC_s* checker, CPOS_s* cutter, const std::vector<tag_t>& faces)
{
  if (!checker || !cutter || !checker->tool || faces.empty())
    return false;
  const TOOL_s* tool  = checker->tool;
  const double  scale = partScale(tool->part);
  // The extra unit carries the tool past the farthest box corner. From z = 50 moving along -Z over
  // a face whose box goes down to z = 0, reach is 50 and the first sweep covers 51.
  double        high  = reach(cutter, faces, scale) + 1.0;
  tag_t         face  = touchedAfter(tool, cutter, high, faces);
  if (face == NULL_TAG)
    return false;
  double low     = 0.0;
  // A tool already touching where it stands needs no search: high becomes 0, the loop is skipped
  // and the point stays.
  tag_t  atStart = touchedAfter(tool, cutter, 0.0, faces);
  if (atStart != NULL_TAG)
  {
    high = 0.0;
    face = atStart;
  }
  // Halving works because the volume of a shorter travel lies inside that of a longer one. A
  // travel of low is clear and one of high touches, throughout the loop. Starting from 101, 24
  // halvings bring the gap to about 6e-6.
  while (high - low > kContactResolution)
  {
    const double middle  = 0.5 * (low + high);
    const tag_t  touched = touchedAfter(tool, cutter, middle, faces);
    if (touched != NULL_TAG)
    {
      high = middle;
      face = touched;
    }
    else
      low = middle;
  }
  // Moves by high, not low, so the tool ends on the touching side, and face comes from the sweep
  // over that same travel.
  for (int i = 0; i < 3; ++i)
    cutter->point[i] += high * cutter->motion[i];
  if (cutter->drive)
    std::memcpy(cutter->drive->point, cutter->point, sizeof cutter->point);
  cutter->contact = face;
  return true;
}
} // namespace

TOOL_s* CUTTER_resize(const CUTTER* tool, double change)
{
  return resize(tool, change);
}

TOOL_s* CUTTER_resize_drill(const CUTTER* tool, double change, bool /*boringBar*/)
{
  // A boring bar cuts with its own diameter, which the tool solid already is.
  return resize(tool, change);
}

void TOOL_delete(TOOL_s* tool)
{
  if (!tool)
    return;
  // The solid goes first, as its tag is lost with the struct.
  drop(tool->solid);
  delete tool;
}

TPC_s* TPC_create(CMEM_pool_s* pool, TOOL_s* tool)
{
  if (!pool)
    return nullptr;
  // Built in pool memory and never destroyed explicitly, so TPC_s must not gain members whose
  // destructor has work to do.
  auto* checker = new (CMEM_private_alloc_in_pool(pool, sizeof(TPC_s))) TPC_s;
  checker->tool = tool;
  checker->pool = pool;
  return checker;
}

void TPC_set_tool(TPC_s* checker, TOOL_s* tool)
{
  if (checker)
    checker->tool = tool;
}

TOOL_s* TPC_ask_tool(const TPC_s* checker)
{
  return checker ? checker->tool : nullptr;
}

void TPC_set_part_geometry(TPC_s* checker, const tag_t* entities, int count)
{
  if (!checker)
    return;
  // Bodies are resolved to faces now, so faces a body gains later are not seen until this is
  // called again. A repeated call takes a new array from the pool.
  const std::vector<tag_t> faces =
      facesOf(entities && count > 0 ? std::vector<tag_t>(entities, entities + count)
                                    : std::vector<tag_t>{});
  checker->faceCount = static_cast<int>(faces.size());
  checker->faces     = faces.empty() ? nullptr
                                     : static_cast<tag_t*>(CMEM_private_alloc_in_pool(
                                           checker->pool, faces.size() * sizeof(tag_t)));
  if (!faces.empty())
    std::memcpy(checker->faces, faces.data(), faces.size() * sizeof(tag_t));
}

void TPC_reset(TPC_s* checker)
{
  if (checker)
    checker->placed = false;
}

DRPOS_s* DRPOS_create(TPC_s* checker)
{
  return checker ? new (CMEM_private_alloc_in_pool(checker->pool, sizeof(DRPOS_s))) DRPOS_s
                 : nullptr;
}

CPOS_s* CPOS_create(TPC_s* checker, DRPOS_s* drive)
{
  if (!checker)
    return nullptr;
  auto* cutter  = new (CMEM_private_alloc_in_pool(checker->pool, sizeof(CPOS_s))) CPOS_s;
  cutter->drive = drive;
  return cutter;
}

bool CPOS_set(CPOS_s* cutter, const double point[3], const double toolAxis[3],
              const double motion[3])
{
  double axis[3] = {}, along[3] = {};
  // Both vectors are checked before anything is written, so a refused call leaves the old position
  // intact.
  if (!cutter || !unit(toolAxis, axis) || !unit(motion, along))
    return false;
  std::memcpy(cutter->point, point, sizeof cutter->point);
  std::memcpy(cutter->axis, axis, sizeof axis);
  std::memcpy(cutter->motion, along, sizeof along);
  if (cutter->drive)
    std::memcpy(cutter->drive->point, point, sizeof cutter->point);
  cutter->contact = NULL_TAG;
  return true;
}

void CPOS_ask_point(const CPOS_s* cutter, double point[3])
{
  if (cutter)
    std::memcpy(point, cutter->point, sizeof cutter->point);
}

void DRPOS_ask_point(const DRPOS_s* drive, double point[3])
{
  if (drive)
    std::memcpy(point, drive->point, sizeof drive->point);
}

tag_t CPOS_ask_contact_entity(const CPOS_s* cutter)
{
  return cutter ? cutter->contact : NULL_TAG;
}

// Searches the faces of the given list; the geometry set with TPC_set_part_geometry serves the
// motion check alone.
bool TPC_position_cutter(TPC_s* checker, CPOS_s* cutter, RING_header_s* items)
{
  return items && positionAgainst(checker, cutter, facesOf(CAMGEOM_ask_list_entities(items)));
}

bool TPC_position_cutter_at_entity(TPC_s* checker, CPOS_s* cutter, tag_t entity,
                                   RING_header_s* items)
{
  if (!items)
    return false;
  const std::vector<tag_t> faces = facesOf(CAMGEOM_ask_list_entities(items));
  // The list is already expanded to faces here, so the entity has to be a face tag itself.
  if (std::find(faces.begin(), faces.end(), entity) == faces.end())
    return false;
  return positionAgainst(checker, cutter, facesOf({entity}));
}

int TPC_check_motion(TPC_s* checker, const PATH_motion_record_s& motion)
{
  if (!checker || !checker->tool)
    return 0;
  double axis[3] = {};
  // Returns before the stored position changes, so the next motion still starts from the earlier
  // point.
  if (!unit(motion.toolAxis.data(), axis))
    return 0;
  const double end[3] = {motion.end[0], motion.end[1], motion.end[2]};
  double       from[3], along[3] = {0.0, 0.0, 0.0}, travel = 0.0;
  // From (0,0,0) to (3,4,0) travel is 5 and along (0.6,0.8,0). An unplaced tool keeps travel 0 and
  // is tested standing at the end point.
  if (checker->placed)
  {
    const double d[3] = {end[0] - checker->at[0], end[1] - checker->at[1], end[2] - checker->at[2]};
    travel            = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (travel > 0.0)
      for (int i = 0; i < 3; ++i)
        along[i] = d[i] / travel;
    std::memcpy(from, checker->at, sizeof from);
  }
  else
    std::memcpy(from, end, sizeof from);
  // Updated before the clash, so the path goes on from this end whether or not the motion
  // collides.
  std::memcpy(checker->at, end, sizeof end);
  checker->placed = true;
  const std::vector<tag_t> faces(checker->faces, checker->faces + checker->faceCount);
  const tag_t              swept = sweptTool(checker->tool, from, axis, along, travel);
  const tag_t              hit   = firstClash(swept, faces);
  drop(swept);
  return hit != NULL_TAG ? 1 : 0;
}

// Builds a new list in the caller's pool at each call; null when there is no pool or no geometry.
RING_header_s* Vorn::Cam::HoleDrilling::GetCachedPartGeometry(CMEM_pool_s* pool) const
{
  const std::vector<tag_t> geometry = GetGeometry(3000, -1, -1);
  if (!pool || geometry.empty())
    return nullptr;
  RING_header_s* list = CAMGEOM_create_list_in_pool(pool, pool);
  CAMGEOM_init_list_custom(list, 0, 0);
  for (const tag_t entity : geometry)
    CAMGEOM_init_item(CAMGEOM_create_item(list), entity, 0.001, CAMGEOM_hole_none, 0);
  return list;
}

namespace Vorn::Cam
{
ThreadMillingOutputFactory::ThreadMillingOutputFactory(const OPR* operation)
    : m_operation(operation)
{
}

ThreadMillingOutputFactory::~ThreadMillingOutputFactory()
{
  // The tool is not pool memory and needs its own release; the checker goes with the pool.
  TOOL_delete(m_tool);
  if (m_pool)
    CMEM_private_delete_pool(m_pool);
}

TPC_s* ThreadMillingOutputFactory::GetPathChecker()
{
  // Built on first use and then handed out again. If the tool cannot be made, m_checker stays null
  // and the next call tries once more.
  if (m_checker || !m_operation)
    return m_checker;
  m_tool = resize(m_operation->ask_cutter(), 0.0);
  if (!m_tool)
    return nullptr;
  m_pool                            = CMEM_private_create_pool(0, "ThreadMillingOutputFactory");
  m_checker                         = TPC_create(m_pool, m_tool);
  const std::vector<tag_t> geometry = m_operation->GetGeometry(3000, -1, -1);
  TPC_set_part_geometry(m_checker, geometry.data(), static_cast<int>(geometry.size()));
  return m_checker;
}
} // namespace Vorn::Cam
