#pragma once
// Tool-path volumes: the solid an operation's tool sweeps along its generated tool path, which the
// solid in-process workpiece takes away for that operation.
//
// The path's events are walked in order; consecutive motions become kernel curves grouped in
// segments that one tool axis sweeps as one wire (a plunge or retract along the axis, a run across
// it, a full circle or a change of axis each start a new segment). A solid copy of the tool is
// swept along each segment (curve by curve when the segment as a whole does not sweep), every face
// of a swept body is labelled with its tool axis, and the swept bodies are united.

#include "cam/ToolPath.h"
#include "volumes/Cam_VolumeCalculatorBase.h"

#include <array>
#include <vector>

namespace Vorn::Cam
{
// A run of motions with one tool axis: the bounded motion curves in path order.
class PathSegment
{
public:
  PathSegment() = default;
  explicit PathSegment(const std::array<double, 3>& axis) : m_toolAxis(axis) {}
  virtual ~PathSegment()                     = default;
  PathSegment(const PathSegment&)            = default;
  PathSegment& operator=(const PathSegment&) = default;

  std::array<double, 3>      m_toolAxis{};
  std::vector<tag_t>         m_curves;
  std::vector<QB_INTERVAL_t> m_intervals;
};

// Walks a path's events (or a given list of motions) into segments. The curves it makes are the
// caller's.
class VolumeCalculatorTpEventVisitor : public IEventVisitor
{
public:
  explicit VolumeCalculatorTpEventVisitor(PATH_entity* path);
  int  Visit(PATH_event* event) override;
  void addMotion(const PATH_motion_record_s* motion);

  const std::vector<PathSegment>& GetSegments() const { return m_segments; }

private:
  using Point = std::array<double, 3>;
  tag_t createMotionCurve(const Point& last, const PATH_motion_record_s& motion) const;
  tag_t createArcCurve(const PATH_motion_record_s& motion, bool reverse) const;
  tag_t createHelixCurve(const Point& last, const PATH_motion_record_s& motion) const;
  tag_t createLineCurve(const Point& last, const Point& end) const;
  void  appendCurve(tag_t curve, const Point& last, const Point& end, const Point& axis);
  void  setLastPoint(const Point& point, const Point& axis, bool sameSegment);
  void  startSegment(const Point& point, const Point& axis);

  PATH_entity*                 m_toolPath   = nullptr;
  const CycleCannedStartEvent* m_cycleStart = nullptr;
  std::vector<PathSegment>     m_segments;
  bool                         m_hasLastPoint = false;
  bool                         m_axialRun     = false;
  Point                        m_lastPoint{};
  std::vector<Point>           m_points;
  int                          m_current = 0;
};

class VolumeCalculatorTp : public VolumeCalculatorBase
{
public:
  explicit VolumeCalculatorTp(const OPR* operation) : m_pOperation(operation) {}
  ~VolumeCalculatorTp() override = default;

  bool        CheckInput() override { return m_pOperation != nullptr; }
  const char* GetName() const override { return "Tool Path Volume"; }
  void        SetMotionPath(IMotionPath* path) { m_motionPath = path; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  friend class VolumeCalculatorTpEventVisitor; // bounds its motion curves as the calculators do
  struct Frame
  {
    QB_VECTOR_t position{}; // kernel units
    QB_VECTOR_t direction{};
  };
  std::vector<PathSegment> collectSegments();
  std::vector<tag_t>       sweepSegment(const PathSegment& segment);
  tag_t                    sweepSegmentPath(const PathSegment& segment);
  static tag_t             createPathWireBody(const std::vector<tag_t>&         curves,
                                              const std::vector<QB_INTERVAL_t>& intervals, QB_VECTOR_t& start);
  static QB_VECTOR_t       getPathStartPoint(tag_t curve, const QB_INTERVAL_t& interval);
  tag_t                    placeToolBody(const Frame& frame);
  tag_t                    sweepTool(tag_t tool, const Frame& frame, tag_t wire);
  static tag_t             makeSweptToolBody(tag_t tool, const Frame& frame, tag_t wire);
  static void              showBodyInDebugDisplay(tag_t body);

  const OPR*   m_pOperation    = nullptr;
  tag_t        m_qbSolidCutter = NULL_TAG;
  IMotionPath* m_motionPath    = nullptr;
};
} // namespace Vorn::Cam
