#pragma once
// Tool paths: the events an operation outputs, in a path container (PATH_entity). Motion events
// (type 100, PATH_motion) carry a motion record: end point, tool axis, arc axis and centre, arc
// radius, shape kind (1 and 2 arcs of opposite sense, 5 and 6 helices, anything else straight)
// and helix turns, in part units; their motion type is 1 rapid, 2 feed, 14 cycle motion (a hole
// position a canned cycle machines). A canned-cycle start (627, CycleCannedStartEvent) holds the
// cycle's name, depth, clearance and peck step and expands a cycle motion into the moves it stands
// for (GetExpandedPath); a cycle end (628) closes it.
//
// An operation's path (parameter 7610) is available while the operation's parameters are those
// it was made with: any parameter change makes it unavailable until it is generated again (or
// given again through OPR_set_tool_path, the path service of the classes the host does not
// generate). Hole drilling generates its path from its in-process features, each asked for its
// hole (IHoleGeometrySource, answered through GetInterfaceByTypeInfo): for each hole in order, a
// rapid to the clearance point above it (clearance 7611 along the hole's axis), the cycle motion
// at the hole's top, all between the cycle's start and end events. Paths are saved with the part.

#include "cam/PathEntity.h"
#include "sys/UString.h"

#include <array>
#include <memory>
#include <vector>

class OPR;

struct PATH_motion_record_s
{
  std::array<double, 3> end{};
  std::array<double, 3> toolAxis{0.0, 0.0, 1.0};
  std::array<double, 3> arcAxis{};
  std::array<double, 3> arcCentre{};
  double                radius = 0.0;
  int                   kind   = 0;
  double                turns  = 0.0;
};

class PATH_motion : public PATH_event
{
public:
  static constexpr const char* kClassName = "PATH_motion";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_motionTypeAttId, m_valuesAttId, m_kindAttId;

  int                  ask_event_type() const override { return 100; }
  int                  ask_motion_type() const { return m_motionType; }
  PATH_motion_record_s ask_record() const;

  int                   m_motionType = 1;
  Vorn::OM::Vla<double> m_values; // end, tool axis, arc axis, arc centre, radius, turns
  int                   m_kind = 0;
};

class IMotionPath
{
public:
  virtual ~IMotionPath()                                                            = default;
  virtual void                        AddMotion(const PATH_motion_record_s& motion) = 0;
  virtual int                         AskCount() const                              = 0;
  virtual const PATH_motion_record_s& AskMotion(int index) const                    = 0;
};

class MotionPathFactory
{
public:
  static std::unique_ptr<IMotionPath> MakeBufferedPath();
};

class CycleCannedStartEvent : public PATH_event
{
public:
  static constexpr const char* kClassName = "CycleCannedStartEvent";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_depthAttId, m_clearanceAttId, m_stepAttId;

  int ask_event_type() const override { return 627; }
  // The moves of the cycle at a hole whose top is position and whose axis (out of the material)
  // is direction: rapid to the clearance point, feed down to the depth (in pecks of the step,
  // each back to the clearance point, when the step is positive), rapid back; appended to out.
  // False, nothing appended, for a zero direction or null out.
  bool GetExpandedPath(const double position[3], const double direction[3], IMotionPath* out) const;

  double m_depth = 0.0, m_clearance = 0.0, m_step = 0.0;
};

class CycleEndEvent : public PATH_event
{
public:
  static constexpr const char* kClassName = "CycleEndEvent";
  static int                   ThisClassId;
  int                          ask_event_type() const override { return 628; }
};

// The start of one member operation's part of a combined path (type 630): the events after it, up
// to the next such event, are that operation's and take its feeds.
class PATH_opr_start : public PATH_event
{
public:
  static constexpr const char* kClassName = "PATH_opr_start";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_operationAttId;
  int                          ask_event_type() const override { return 630; }
  tag_t                        m_operation = NULL_TAG;
};

class IEventVisitor
{
public:
  virtual ~IEventVisitor()             = default;
  virtual int Visit(PATH_event* event) = 0;
};
// Visits the path's events from the first to the last.
void PATH_visit_events(PATH_entity* path, IEventVisitor& visitor);

// New events of the part, not yet on any path: a motion of the motion
// type with the record, a canned-cycle start of the name with its depth, clearance and peck step,
// and a cycle end. What a path is given through the path service is made of these.
PATH_motion* PATH_create_motion(tag_t part, int motionType, const PATH_motion_record_s& record);
CycleCannedStartEvent* PATH_create_cycle_start(tag_t part, const Vorn::UString& name, double depth,
                                               double clearance, double step);
CycleEndEvent*         PATH_create_cycle_end(tag_t part);
PATH_opr_start*        PATH_create_opr_start(tag_t part, const OPR* operation);

// The motion record of a motion event; false for any other event.
bool PATH_entity_event_to_cevent(const PATH_event* event, PATH_motion_record_s* motion);
// Position and direction (tool axis) of the first and the last motion; false for a path without.
bool PATH_ask_first_position(const PATH_entity* path, double position[3], double direction[3]);
bool PATH_ask_last_position(const PATH_entity* path, double position[3], double direction[3]);

namespace Vorn::CamHost
{
inline constexpr int kParamToolPath  = 7610;
inline constexpr int kParamClearance = 7611;
// The depth a hole-making operation of its own drills every hole to (part units).
inline constexpr int kParamCutDepth = 1001;

// What a hole-drilling operation's in-process feature tells about its hole: the top point, the
// axis out of the material and the depth, in part units. False when it has no hole now.
class IHoleGeometrySource
{
public:
  virtual bool GenerateHoleGeometry(double top[3], double axis[3], double* depth) = 0;

protected:
  IHoleGeometrySource()          = default;
  virtual ~IHoleGeometrySource() = default;
};

void RegisterToolPathClasses();
void DefineToolPathParameters();
} // namespace Vorn::CamHost

PATH_entity* OPR_ask_tool_path(const OPR* operation); // null when none
bool         OPR_ask_tool_path_available(const OPR* operation);
// Gives the operation a path (the path service); the old one is deleted. False for null.
bool OPR_set_tool_path(OPR* operation, PATH_entity* path);
// Generates a hole-drilling operation's path (false, path unchanged, for another class or when no
// in-process feature gives a hole).
bool OPR_generate_tool_path(OPR* operation);
// Appends one hole's cycle as the operation drills it (its cycle, clearance 7611, peck step and
// depth: its own Cut Depth 1001 when it holds one above zero, else the hole's depth given):
// the cycle start, the rapid to the clearance point above the top (written to above), the cycle
// motion at the top and the cycle end. False, nothing written, for a null path or operation.
bool PATH_write_hole_cycle(PATH_entity* path, const OPR* operation, const double top[3],
                           const double axis[3], double depth, double above[3]);
// Appends a rapid motion to the position along the axis.
bool PATH_write_rapid(PATH_entity* path, const double position[3], const double axis[3]);
// The operation's available path as motions, cycles expanded; null when it has none available.
std::unique_ptr<IMotionPath> OPR_expand_path(const OPR* operation);
// Where an expanded path starts (its first motion's end point and tool axis) and where it ends
// (its last motion's); false for a null path or one without motions.
bool PATH_ask_motion_path_start(const IMotionPath* path, double position[3], double direction[3]);
bool PATH_ask_motion_path_end(const IMotionPath* path, double position[3], double direction[3]);
