#pragma once
// The tool-path checker of the CAM core: where a tool moving along a line first touches geometry,
// and whether a motion of a path makes the tool collide with the part.
//
// A checker (TPC_create) lives in a memory pool together with its drive and cutter positions; the
// pool's deletion frees them. Its tool is a resized copy of a CUTTER (CUTTER_resize,
// CUTTER_resize_drill): the tool's solid with every radius changed by the amount (negative
// shrinks), the tip, lengths and angles kept; the caller releases it with TOOL_delete. Geometry
// is given as CAM geometry lists (cam/Camgeom.h) whose items are kernel faces or bodies (a body
// stands for its faces). All positions and lengths are in part units.
//
// The contact query moves the cutter position from where it stands along its motion direction
// until the tool first touches one of the items (contact within the kernel's precision, found to
// 1e-5 by halving the travel); a hit leaves the cutter position at the contact and records the
// face touched as the position's contact entity. A tool that meets nothing within the items' reach
// leaves the position where it was.
//
// The motion check takes the motions of a path in order: the first motion places the tool at its
// end, each later one moves it there along a straight line; the answer has bit 1 set when the
// tool's volume along the motion touches the part geometry of the checker. TPC_reset forgets the
// position.

#include "sys/Ring.h"
#include "sys/Types.h"

class CUTTER;
class OPR;
struct CMEM_pool_s;
struct PATH_motion_record_s;

// A resized tool: its solid (kernel units, tip on the origin, axis along +X) and its kind.
struct TOOL_s
{
  tag_t solid   = NULL_TAG;
  int   type    = 0;
  int   subtype = 0;
  tag_t part    = NULL_TAG; // the part whose units the tool is measured in
};

// Null when the tool is null or its resized solid cannot be made (a dimension missing, a radius
// that the change takes to nothing).
TOOL_s* CUTTER_resize(const CUTTER* tool, double change);
// The same for drills; a boring bar's cutting diameter is its own diameter, resized like it.
TOOL_s* CUTTER_resize_drill(const CUTTER* tool, double change, bool boringBar);
void    TOOL_delete(TOOL_s* tool);

struct TPC_s;
struct DRPOS_s;
struct CPOS_s;

// Null without pool.
TPC_s*  TPC_create(CMEM_pool_s* pool, TOOL_s* tool);
void    TPC_set_tool(TPC_s* checker, TOOL_s* tool);
TOOL_s* TPC_ask_tool(const TPC_s* checker);
// The part geometry the motion check runs against: a copy of the faces (bodies stand for theirs).
void TPC_set_part_geometry(TPC_s* checker, const tag_t* entities, int count);
// Forgets where the tool stands for the motion check.
void TPC_reset(TPC_s* checker);

DRPOS_s* DRPOS_create(TPC_s* checker);
CPOS_s*  CPOS_create(TPC_s* checker, DRPOS_s* drive);
// Places the cutter position (and its drive position) at the tool tip point with the tool axis
// and the direction it moves in (both made unit; false for a zero vector). The contact entity is
// cleared.
bool  CPOS_set(CPOS_s* cutter, const double point[3], const double toolAxis[3],
               const double motion[3]);
void  CPOS_ask_point(const CPOS_s* cutter, double point[3]);
void  DRPOS_ask_point(const DRPOS_s* drive, double point[3]);
tag_t CPOS_ask_contact_entity(const CPOS_s* cutter);

// The contact query against the items of the list (see above): true on a hit.
bool TPC_position_cutter(TPC_s* checker, CPOS_s* cutter, RING_header_s* items);
// The same query restricted to one entity that must be among the items (a face of an item's
// body counts); false when it is not.
bool TPC_position_cutter_at_entity(TPC_s* checker, CPOS_s* cutter, tag_t entity,
                                   RING_header_s* items);
// The motion check of one motion (see above): bit 1 for a collision with the part geometry.
int TPC_check_motion(TPC_s* checker, const PATH_motion_record_s& motion);

namespace Vorn::Cam
{
// Makes the output of a milling or drilling operation; what is used of it here is the path
// checker: the operation's tool as it is, checking against the operation's part geometry
// (parameter 3000). The checker and its tool belong to the factory.
class ThreadMillingOutputFactory
{
public:
  explicit ThreadMillingOutputFactory(const OPR* operation);
  ~ThreadMillingOutputFactory();
  ThreadMillingOutputFactory(const ThreadMillingOutputFactory&)            = delete;
  ThreadMillingOutputFactory& operator=(const ThreadMillingOutputFactory&) = delete;

  // Null when the operation has no tool or its solid cannot be made.
  TPC_s* GetPathChecker();

private:
  const OPR*   m_operation = nullptr;
  CMEM_pool_s* m_pool      = nullptr;
  TOOL_s*      m_tool      = nullptr;
  TPC_s*       m_checker   = nullptr;
};
} // namespace Vorn::Cam
