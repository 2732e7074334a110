/*
 * Turns an operation's tool path into solids: motions become bounded kernel curves, curves are
 * grouped into segments, and a tool copy is swept along them before the results are united. The
 * visitor is a state machine: its last point, current segment and list of visited points decide
 * where a segment ends, so motions must arrive in path order. The calculator then places the tool
 * at a segment's start and sweeps it. It falls back to single curves when a segment does not
 * sweep, and to separate bodies when the union fails. Path coordinates are multiplied by vksfac()
 * on their way into the kernel.
 */
#include "volumes/Cam_VolumeCalculatorTp.h"

#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "cam/UndoScope.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "part/Display.h"
#include "part/Toler.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Tolerance.h"
#include "sys/Vec3.h"
#include "volumes/Cam_GeomAttr.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace Vorn::Cam
{
namespace
{
using Point = std::array<double, 3>;

// Motion types and events of a tool path.
constexpr int kMotionEvent     = 100;
constexpr int kCycleStartEvent = 627;
constexpr int kCycleEndEvent   = 628;
constexpr int kCycleMotion     = 14;

// Shape kinds of a motion record: two arc senses and two helix hands; anything else is straight.
constexpr int kArcReverse = 1, kArc = 2, kHelixRight = 5, kHelixLeft = 6;

// A segment starts again where the path comes back to a point it has been at.
constexpr double kClosingDistance = 1e-4;
constexpr double kAxisChange      = 1e-6;
// Compared component by component on unit vectors, and tighter than the axis change above: a
// motion whose direction is off by 1e-7 in one component is no longer axial, while an axis that
// turns by the same amount stays in its segment.
constexpr double kAxialMotion     = 1e-8;
constexpr double kWireTolerance   = 1e-6;
constexpr double kSweepTolerance  = 1e-5;

// The debug display of swept bodies is on for every run.
bool g_showInDebugDisplay = true;

// Reports only while assertions are being checked and then returns, so it does not guard what
// follows: callers still have to return by themselves when the condition does not hold.
void check(bool holds, const char* text, int line, const char* message = nullptr)
{
  if (holds || !System::Assert::IsChecking())
    return;
  if (message)
    System::Assert::FailedWithMessage(__FILE__, line, text, message);
  else
    System::Assert::Failed(__FILE__, line, text);
}

double distance(const Point& a, const Point& b)
{
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

QB_VECTOR_t scaled(const Point& p, double s)
{
  return QB_VECTOR_t{{p[0] * s, p[1] * s, p[2] * s}};
}

// Compares components without normalising, so both vectors need the same length. Opposite vectors
// count as different, which is why appendCurve also tests the negated axis.
bool sameDirection(const Point& a, const Point& b, double tol)
{
  return std::fabs(a[0] - b[0]) <= tol && std::fabs(a[1] - b[1]) <= tol &&
         std::fabs(a[2] - b[2]) <= tol;
}

// Reports a failure that the calculation goes on from: converted to the host's severe error,
// stamped where it was caught, and the kernel's pending error cleared.
void absorb(const char* file, int line)
{
  // std::current_exception() gives the active exception only while it is being handled, so absorb
  // must be called from inside a catch block.
  Error::Exception error = Error::Severe::Convert(std::current_exception(), file, line);
  error.Stamp(file, line);
  QB_ERROR_clear_last();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The visitor

VolumeCalculatorTpEventVisitor::VolumeCalculatorTpEventVisitor(PATH_entity* path)
    : m_toolPath(path), m_segments(1)
{
}

// The return value is 0 on each path through here. The cycle start event is remembered between
// calls, because a cycle motion carries only its end and tool axis, while the moves to make there
// come from the event that opened the cycle.
int VolumeCalculatorTpEventVisitor::Visit(PATH_event* event)
{
  if (!event || !m_toolPath)
  {
    check(false, "pEvent != nullptr && m_pToolPath != nullptr", __LINE__,
          "VolumeCalculatorTpEventVisitor::Visit() - no toolpath defined");
    return 0;
  }
  const int type = event->ask_event_type();
  if (type != kMotionEvent)
  {
    // The pointer is borrowed from the path and not owned here. The cycle end event clears it, so
    // a later cycle motion cannot be expanded with a cycle that is already over.
    if (type == kCycleStartEvent)
      m_cycleStart = dynamic_cast<const CycleCannedStartEvent*>(event);
    else if (type == kCycleEndEvent)
      m_cycleStart = nullptr;
    return 0;
  }
  const auto* motion = dynamic_cast<const PATH_motion*>(event);
  if (motion && motion->ask_motion_type() == kCycleMotion)
  {
    if (!m_cycleStart)
    {
      check(false, "No Cycle definition for legacy drilling operations", __LINE__);
      return 0;
    }
    // The cycle is expanded at this motion's end point into a buffered path. That buffer lives to
    // the end of this block, which is long enough because addMotion copies the points it keeps.
    const PATH_motion_record_s   at       = motion->ask_record();
    std::unique_ptr<IMotionPath> expanded = MotionPathFactory::MakeBufferedPath();
    m_cycleStart->GetExpandedPath(at.end.data(), at.toolAxis.data(), expanded.get());
    for (int i = 0; i < expanded->AskCount(); ++i)
      addMotion(&expanded->AskMotion(i));
    return 0;
  }
  PATH_motion_record_s record;
  if (PATH_entity_event_to_cevent(event, &record))
    addMotion(&record);
  return 0;
}

void VolumeCalculatorTpEventVisitor::addMotion(const PATH_motion_record_s* motion)
{
  if (!motion)
  {
    check(false, "pMotion != nullptr", __LINE__);
    return;
  }
  // The first motion has no start point, so it makes no curve and only sets where the next one
  // begins. A motion for which no curve can be made does the same: the path goes on from its end
  // in a fresh segment.
  const Point& end  = motion->end;
  const Point& axis = motion->toolAxis;
  if (m_hasLastPoint)
  {
    // Taken by value, because setLastPoint overwrites m_lastPoint while appendCurve still holds a
    // reference to the start point.
    const Point last  = m_lastPoint;
    const tag_t curve = createMotionCurve(last, *motion);
    if (curve != NULL_TAG)
    {
      appendCurve(curve, last, end, axis);
      return;
    }
  }
  setLastPoint(end, axis, false);
}

// The curves made here are not yet bounded, except that a helix is made over its number of turns;
// appendCurve finds the interval between the motion's two points afterwards.
tag_t VolumeCalculatorTpEventVisitor::createMotionCurve(const Point&                last,
                                                        const PATH_motion_record_s& motion) const
{
  switch (motion.kind)
  {
  case kArcReverse:
  case kArc:
    return createArcCurve(motion, motion.kind == kArcReverse);
  case kHelixRight:
  case kHelixLeft:
    return createHelixCurve(last, motion);
  default:
    return createLineCurve(last, motion.end);
  }
}

tag_t VolumeCalculatorTpEventVisitor::createArcCurve(const PATH_motion_record_s& motion,
                                                     bool                        reverse) const
{
  // The circle is built from centre, axis and radius alone; the start point is not needed until
  // the interval is found. A radius of -5 gives the same circle as 5.
  const double      s = vksfac();
  const QB_VECTOR_t given{{motion.arcAxis[0], motion.arcAxis[1], motion.arcAxis[2]}};
  QB_CIRCLE_sf_t    circle{};
  tag_t             curve = NULL_TAG;
  if (QB_VECTOR_normalise(&given, &circle.basis_set.axis) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return NULL_TAG;
  }
  // Turning the axis round reverses the sense in which the circle's parameter runs, so that a
  // growing parameter follows the motion for the reverse arc kind too.
  if (reverse)
    for (double& c : circle.basis_set.axis.coord)
      c = -c;
  circle.basis_set.location = scaled(motion.arcCentre, s);
  circle.radius             = std::fabs(motion.radius) * s;
  if (QB_VECTOR_perpendicular(&circle.basis_set.axis, &circle.basis_set.ref_direction) !=
          QB_ERROR_no_errors ||
      QB_CIRCLE_create(&circle, &curve) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return NULL_TAG;
  }
  return curve;
}

tag_t VolumeCalculatorTpEventVisitor::createHelixCurve(const Point&                last,
                                                       const PATH_motion_record_s& motion) const
{
  const double      s = vksfac();
  const QB_VECTOR_t given{{motion.arcAxis[0], motion.arcAxis[1], motion.arcAxis[2]}};
  QB_VECTOR_t       axis{};
  // Zero turns are refused before the pitch is worked out, since the rise is divided by them.
  if (QB_VECTOR_normalise(&given, &axis) != QB_ERROR_no_errors || !(motion.turns != 0.0))
  {
    QB_ERROR_clear_last();
    return NULL_TAG;
  }
  QB_POINT_sf_t start{scaled(last, s)};
  tag_t         point = NULL_TAG, curve = NULL_TAG;
  // The rise is the part of the motion that lies along the arc axis. A helix that climbs 6 in 3
  // turns has a pitch of 2 per turn, which is then scaled to kernel units.
  double        rise = 0.0;
  for (int i = 0; i < 3; ++i)
    rise += (motion.end[i] - last[i]) * axis.coord[i];
  const double        pitch  = rise / motion.turns * s;
  const QB_VECTOR_t   centre = scaled(motion.arcCentre, s);
  const QB_INTERVAL_t turns{{0.0, motion.turns}};
  // Kind 5 turns right-handed about the arc axis, kind 6 left-handed.
  const int hand = motion.kind == kHelixLeft ? -1 : 1;
  if (QB_POINT_create(&start, &point) != QB_ERROR_no_errors ||
      QB_POINT_make_helical_curve(point, &axis, &centre, hand, turns, pitch, 0.0, 1e-16, &curve) !=
          QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    curve = NULL_TAG;
  }
  // The point only serves as the start that is turned into the helix, so it is deleted whether or
  // not the curve was made.
  QBPlus::DeleteBrevikEntity(point);
  return curve;
}

tag_t VolumeCalculatorTpEventVisitor::createLineCurve(const Point& last, const Point& end) const
{
  const double s      = vksfac();
  double       d[3]   = {end[0] - last[0], end[1] - last[1], end[2] - last[2]};
  // Length and tolerance are compared before scaling. A motion too short for a line gives
  // NULL_TAG, and addMotion then moves the last point without adding a curve.
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (length <= EQ_ask_length_tolerance())
    return NULL_TAG;
  QB_LINE_sf_t      line{};
  const QB_VECTOR_t given{{d[0] / length, d[1] / length, d[2] / length}};
  tag_t             curve = NULL_TAG;
  line.basis_set.location = scaled(last, s);
  if (QB_VECTOR_normalise(&given, &line.basis_set.axis) != QB_ERROR_no_errors ||
      QB_LINE_create(&line, &curve) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return NULL_TAG;
  }
  return curve;
}

void VolumeCalculatorTpEventVisitor::appendCurve(tag_t curve, const Point& last, const Point& end,
                                                 const Point& axis)
{
  // The interval bounds the curve between the motion's start and end. Without one the curve cannot
  // join a wire, so the path is broken here and goes on from the end point.
  QB_INTERVAL_t interval{};
  if (!VolumeCalculatorTp::checkCurveInterval(last.data(), end.data(), curve, interval))
  {
    setLastPoint(end, axis, false);
    return;
  }
  // A motion that closes on itself (a full circle) or comes back to where the segment has been
  // cannot be swept in one wire with what went before.
  m_points.push_back(last);
  // The list holds the start points of the segment's motions, this one included. With the path
  // (0,0,0), (10,0,0), (10,5,0), (0,0,0), the third motion ends on the first point, so it opens a
  // new segment that starts at (10,5,0). The break is essential: startSegment replaces m_points,
  // which this loop is walking.
  for (const Point& p : m_points)
    if (distance(p, end) <= kClosingDistance)
    {
      startSegment(last, axis);
      break;
    }
  if (!sameDirection(m_segments[m_current].m_toolAxis, axis, kAxisChange))
    startSegment(last, axis);
  // Motions along the tool axis and motions across it are swept apart.
  // A motion back to its own start (a full circle) has no direction and is no axial motion.
  const double length = distance(last, end);
  bool         axial  = false;
  if (length > 0.0)
  {
    const Point u{(last[0] - end[0]) / length, (last[1] - end[1]) / length,
                  (last[2] - end[2]) / length};
    const Point minus{-axis[0], -axis[1], -axis[2]};
    axial = sameDirection(u, axis, kAxialMotion) || sameDirection(u, minus, kAxialMotion);
  }
  if (axial != m_axialRun)
  {
    startSegment(last, axis);
    m_axialRun = axial;
  }
  // Curves and intervals are parallel lists: index i in one belongs to index i in the other, and
  // createPathWireBody refuses lists of different length.
  m_segments[m_current].m_curves.push_back(curve);
  m_segments[m_current].m_intervals.push_back(interval);
  setLastPoint(end, axis, true);
}

void VolumeCalculatorTpEventVisitor::setLastPoint(const Point& point, const Point& axis,
                                                  bool sameSegment)
{
  if (!sameSegment)
    startSegment(point, axis);
  m_lastPoint    = point;
  m_hasLastPoint = true;
}

void VolumeCalculatorTpEventVisitor::startSegment(const Point& point, const Point& axis)
{
  // A segment that has no curves yet is reused and only takes the new axis, so several reasons to
  // break at the same motion do not leave empty segments between filled ones. The last segment can
  // still be empty, and sweeping has to accept that.
  PathSegment& current = m_segments[m_current];
  if (current.m_curves.empty())
  {
    current.m_toolAxis = axis;
    return;
  }
  m_segments.emplace_back(axis);
  // The new segment forgets the points of the earlier one, so coming back to a place that only an
  // earlier segment visited does not split it.
  m_points  = {point};
  m_current = static_cast<int>(m_segments.size()) - 1;
}

// ---------------------------------------------------------------------------------------------
// The calculator

std::vector<PathSegment> VolumeCalculatorTp::collectSegments()
{
  if (m_motionPath)
  {
    // A motion path given to the calculator is swept instead of the operation's own path.
    VolumeCalculatorTpEventVisitor visitor(nullptr);
    for (int i = 0; i < m_motionPath->AskCount(); ++i)
      visitor.addMotion(&m_motionPath->AskMotion(i));
    return visitor.GetSegments();
  }
  PATH_entity* path = OPR_ask_tool_path(m_pOperation);
  if (!path)
    return {};
  VolumeCalculatorTpEventVisitor visitor(path);
  PATH_visit_events(path, visitor);
  return visitor.GetSegments();
}

std::vector<int> VolumeCalculatorTp::doCreateFeatureBodies()
{
  if (!m_pOperation)
  {
    check(false, "m_pOperation != nullptr", __LINE__,
          "Cam::VolumeCalculatorTp::doCreateFeatureBodies() - no operation defined");
    return {};
  }
  std::vector<tag_t> swept;
  // The list returned by collectSegments lives until this loop ends. The visitor leaves the curves
  // to its caller, and they are registered as temporary entities before the sweep, so this also
  // holds for segments that fail to sweep.
  for (const PathSegment& segment : collectSegments())
  {
    addTemporaryEntities(segment.m_curves);
    for (const tag_t body : sweepSegment(segment))
      swept.push_back(body);
  }
  showProgress(std::vector<int>(swept.begin(), swept.end()),
               UString("Swept tool volumes (before unite)"));
  // One body needs no union and none has nothing to unite, so both are answered as they are.
  if (swept.size() < 2)
    return std::vector<int>(swept.begin(), swept.end());

  std::vector<int> answer;
  OvUndoScope      scope;
  try
  {
    QB_BODY_boolean_o_t   options;
    QB_TRACK_r_t          tracking{};
    QB_boolean_r_t        united{};
    // The first body is the target and the rest are the tools: with three swept bodies, one is the
    // target and two are passed from swept.data() + 1.
    const QB_ERROR_code_t code =
        QB_BODY_unite_bodies(swept.front(), static_cast<int>(swept.size()) - 1, swept.data() + 1,
                             &options, &tracking, &united);
    // Bodies and result are copied out first, because the frees below release what united points
    // to. When the call fails the count is taken as 0, so nothing is read from the array.
    std::vector<tag_t> bodies(united.bodies, united.bodies + (code == 0 ? united.n_bodies : 0));
    const int          result = united.result;
    QB_TOPOL_track_r_f(&tracking);
    QB_boolean_r_f(&united);
    if (code != QB_ERROR_no_errors)
      ERROR_RAISE(code, "The swept tool volumes cannot be united");
    if (result != QB_boolean_result_success)
      ERROR_RAISE(QB_ERROR_boolean_failed, "The swept tool volumes cannot be united");
    for (const tag_t body : bodies)
    {
      const std::vector<tag_t> faces = getBodyFaces(body);
      if (faces.empty())
        continue;
      QB_TOPOL_delete_redundant_o_t redundant;
      if (QB_TOPOL_delete_redundant_2(static_cast<int>(faces.size()), faces.data(), &redundant,
                                      nullptr) != QB_ERROR_no_errors)
        ERROR_RAISE(3935040, "Redundant topology of the united tool volumes cannot be removed");
      answer.push_back(static_cast<int>(body));
      showBodyInDebugDisplay(body);
    }
  }
  catch (...)
  {
    // The kernel goes back to the swept bodies as they were before the union: they are the
    // answer, each on its own, so that no body of the rolled-back union is handed out.
    absorb(__FILE__, __LINE__);
    scope.rollback();
    QB_ERROR_clear_last();
    log("Uniting %zu swept tool volumes failed; they are answered apart", swept.size());
    // assign replaces whatever the loop had already put into the answer before the failure. The
    // swept list was filled before the undo scope was opened, so its bodies are older than the
    // union.
    answer.assign(swept.begin(), swept.end());
  }
  return answer;
}

std::vector<tag_t> VolumeCalculatorTp::sweepSegment(const PathSegment& segment)
{
  // One sweep of the whole wire is tried first. Only when it gives no live body is each curve
  // swept on its own, with the segment's tool axis kept, so one bad motion costs its own material
  // and not that of its neighbours.
  const tag_t whole = sweepSegmentPath(segment);
  if (QBPlus::EntityIsAlive(whole))
    return {whole};
  std::vector<tag_t> bodies;
  for (std::size_t i = 0; i < segment.m_curves.size(); ++i)
  {
    PathSegment one(segment.m_toolAxis);
    one.m_curves     = {segment.m_curves[i]};
    one.m_intervals  = {segment.m_intervals[i]};
    const tag_t body = sweepSegmentPath(one);
    if (QBPlus::EntityIsAlive(body))
    {
      bodies.push_back(body);
      continue;
    }
    QB_VECTOR_t start{};
    const tag_t wire = createPathWireBody(one.m_curves, one.m_intervals, start);
    addTemporaryEntity(wire);
    showBodyInDebugDisplay(wire);
    // The user is told which motion's material the volume leaves out, never left to guess.
    int curveClass = 0;
    if (QB_ENTITY_ask_class(segment.m_curves[i], &curveClass) != QB_ERROR_no_errors)
      QB_ERROR_clear_last();
    const char* kind = curveClass == QB_CLASS_line     ? "line"
                       : curveClass == QB_CLASS_circle ? "arc"
                                                       : "curve (a helix)";
    char        line[512];
    // Motions are counted from 1 for the user, so index 2 is reported as motion 3 of its segment.
    // snprintf cuts a long operation name off at the buffer's size instead of writing past it.
    std::snprintf(line, sizeof line,
                  "Tool Path Volume of %s: the tool cannot be swept along the %s of motion %zu of "
                  "the segment; its material is left out of the volume",
                  m_pOperation ? m_pOperation->GetName().utf8() : "", kind, i + 1);
    base_ListWin_OutputLine(line);
  }
  return bodies;
}

tag_t VolumeCalculatorTp::sweepSegmentPath(const PathSegment& segment)
{
  if (segment.m_curves.empty())
    return NULL_TAG;
  QB_VECTOR_t start{};
  const tag_t wire = createPathWireBody(segment.m_curves, segment.m_intervals, start);
  addTemporaryEntity(wire);
  if (wire == NULL_TAG)
    return NULL_TAG;
  const double      s = vksfac();
  Frame             frame;
  const QB_VECTOR_t axis{{segment.m_toolAxis[0], segment.m_toolAxis[1], segment.m_toolAxis[2]}};
  // The start point comes back in part units and the frame's position is in kernel units, hence
  // the scaling; the direction has no unit and is only normalised.
  for (int i = 0; i < 3; ++i)
    frame.position.coord[i] = start.coord[i] * s;
  if (QB_VECTOR_normalise(&axis, &frame.direction) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return NULL_TAG;
  }
  const tag_t tool = placeToolBody(frame);
  // Unlike a failed sweep, a missing tool is not recovered from: this leaves doCreateFeatureBodies
  // as well, since the sweeps run before its try block.
  if (!QBPlus::EntityIsAlive(tool))
    ERROR_RAISE(3935040, "No tool defined");
  return sweepTool(tool, frame, wire);
}

tag_t VolumeCalculatorTp::createPathWireBody(const std::vector<tag_t>&         curves,
                                             const std::vector<QB_INTERVAL_t>& intervals,
                                             QB_VECTOR_t&                      start)
{
  if (curves.empty() || intervals.size() != curves.size())
    return NULL_TAG;
  start      = getPathStartPoint(curves.front(), intervals.front());
  tag_t wire = NULL_TAG;
  if (QB_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), intervals.data(),
                                kWireTolerance, &wire) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return NULL_TAG;
  }
  return wire;
}

QB_VECTOR_t VolumeCalculatorTp::getPathStartPoint(tag_t curve, const QB_INTERVAL_t& interval)
{
  QB_VECTOR_t start{};
  if (!QBPlus::EntityIsAlive(curve))
    return start;
  try
  {
    int                   n       = 0;
    QB_VECTOR_t*          vectors = nullptr;
    const double          tol     = EQ_ask_length_tolerance() * vksfac();
    const QB_ERROR_code_t code    = QB_CURVE_output_vectors(curve, interval, tol, &n, &vectors);
    if (code != QB_ERROR_no_errors)
      ERROR_RAISE(code, "The start of the path curve cannot be found");
    // The first vector put out for the bounded curve is taken as its start. It is divided by
    // vksfac() because the kernel answers in its own units and callers expect part units.
    if (n > 0)
      for (int i = 0; i < 3; ++i)
        start.coord[i] = vectors[0].coord[i] / vksfac();
    QB_MEMORY_free(vectors);
  }
  catch (...)
  {
    absorb(__FILE__, __LINE__);
  }
  return start;
}

tag_t VolumeCalculatorTp::placeToolBody(const Frame& frame)
{
  const CUTTER* tool = m_pOperation->ask_cutter();
  if (!tool)
    return NULL_TAG;
  // The solid tool is built once and kept for later segments. It is copied for each sweep, because
  // the copy is turned and moved and the original must stay at the origin.
  if (m_qbSolidCutter == NULL_TAG)
  {
    m_qbSolidCutter = getToolBody(m_pOperation);
    if (m_qbSolidCutter == NULL_TAG)
    {
      check(false, "m_qbSolidCutter != QB_ENTITY_null", __LINE__);
      return NULL_TAG;
    }
    addTemporaryEntity(m_qbSolidCutter);
  }
  const tag_t body = copyBody(m_qbSolidCutter);
  if (body == NULL_TAG)
    return NULL_TAG;
  addTemporaryEntity(body);
  // The tool model stands on its tip with its axis along X: X follows the tool axis.
  const double a[3] = {frame.direction.coord[0], frame.direction.coord[1],
                       frame.direction.coord[2]};
  double       p[3] = {};
  // For the tool axis a = (0,0,1) and p = (1,0,0), the cross product below gives y = (0,-1,0), and
  // a x y is (1,0,0) again, which is p.
  VEC3_ask_perpendicular(a, p);
  // Y = P x A keeps the frame right-handed (X x Y = P), so the copy is turned, never mirrored.
  const double y[3]      = {p[1] * a[2] - p[2] * a[1], p[2] * a[0] - p[0] * a[2],
                            p[0] * a[1] - p[1] * a[0]};
  const double origin[3] = {};
  // The turn is about the origin, where the tip stands, so it leaves the tip in place. It has to
  // come before the move; the other way round it would swing the tool away from the start of the
  // path.
  const tag_t  turn      = createTransform(origin, a, y, p);
  transformBody(body, turn);
  QBPlus::DeleteBrevikEntity(turn);
  tag_t move = NULL_TAG;
  if (QB_TRANSF_create_translation(&frame.position, &move) != QB_ERROR_no_errors ||
      QB_BODY_transform_2(body, move, EQ_ask_length_tolerance() * vksfac(), nullptr) !=
          QB_ERROR_no_errors)
    QB_ERROR_clear_last();
  QBPlus::DeleteBrevikEntity(move);
  const std::string label = std::string("Tool ") + tool->GetName().utf8() + " of operation " +
                            m_pOperation->GetName().utf8();
  showProgress({static_cast<int>(body)}, UString(label));
  return body;
}

tag_t VolumeCalculatorTp::sweepTool(tag_t tool, const Frame& frame, tag_t wire)
{
  const tag_t swept = makeSweptToolBody(tool, frame, wire);
  if (swept == NULL_TAG)
    return NULL_TAG;
  const double axis[3]  = {frame.direction.coord[0], frame.direction.coord[1],
                           frame.direction.coord[2]};
  bool         labelled = true;
  for (const tag_t face : getBodyFaces(swept))
    labelled =
        GeomAttr::SetVectorAttributeValue(face, UString("Tool axis of motion"), axis) && labelled;
  check(labelled, "bAttributed", __LINE__);
  return swept;
}

tag_t VolumeCalculatorTp::makeSweptToolBody(tag_t tool, const Frame& frame, tag_t wire)
{
  OvUndoScope scope;
  try
  {
    tag_t                 swept = NULL_TAG;
    const QB_ERROR_code_t code =
        QB_BODY_make_swept_tool(tool, wire, &frame.direction, kSweepTolerance, &swept);
    // Success returns before the rollback below. A kernel error, an empty result and an exception
    // all reach it, so what a failed attempt built is undone and the caller sees only NULL_TAG.
    if (code == QB_ERROR_no_errors && swept != NULL_TAG)
      return swept;
    QB_ERROR_clear_last();
  }
  catch (...)
  {
    absorb(__FILE__, __LINE__);
  }
  scope.rollback();
  return NULL_TAG;
}

void VolumeCalculatorTp::showBodyInDebugDisplay(tag_t body)
{
  if (g_showInDebugDisplay && QBPlus::EntityIsAlive(body))
    DSS_TEMP_display_entity(body, 0, 0);
}
} // namespace Vorn::Cam
