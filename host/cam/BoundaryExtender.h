#pragma once
// Closing the outline of a pocket given by its walls: the wires cut from the walls become
// boundaries, whose open ends are bridged by straight lines in the floor plane.
//
// A boundary is a chain of the edges of one kernel wire body (kernel units) with the bridges added
// to it; its open ends are the vertices where one edge ends. Gaps are pairs of open ends: type 0
// the two ends of one boundary, type 4 ends of two different boundaries. Closing a gap adds the
// straight line between its ends (measured in the plane across the floor direction, in part
// units) unless it is longer than the maximum extension; closing a type 4 gap joins the two
// boundaries into the first. A boundary joined into another is no longer valid.

#include "sys/Types.h"
#include "sys/Vector3.h"

#include <map>
#include <memory>
#include <vector>

namespace Vorn::Cam
{
struct BoundaryEnd
{
  tag_t  vertex = NULL_TAG;
  double point[3]{};
};

class Boundary
{
public:
  std::vector<tag_t>                               edges;   // of the wire, in kernel order
  std::vector<std::pair<BoundaryEnd, BoundaryEnd>> bridges; // straight lines added
  std::vector<BoundaryEnd>                         openEnds;
  Math::Vector3                                    direction{0.0, 0.0, 1.0};
  tag_t                                            senseEdge = NULL_TAG;
  bool                                             valid     = true;
  std::weak_ptr<Boundary>                          joinedInto; // after a type 4 join
};
using BoundaryPtr  = std::shared_ptr<Boundary>;
using BoundaryList = std::vector<BoundaryPtr>;

struct BoundaryGap
{
  BoundaryPtr first, second; // the same boundary for type 0
  BoundaryEnd firstEnd, secondEnd;
  double      size = 0.0; // part units, in the floor plane
};
using BoundaryGapList = std::vector<BoundaryGap>;

namespace BoundaryFactory
{
// One boundary per wire body of the map (wire -> the edge that fixes its direction), in map
// order; a tag that is no wire body gives none.
BoundaryList MakeBoundaries(const std::map<int, int>& wires, const Math::Vector3& direction,
                            bool reverse);
// Action 1: a new wire body of the boundary's edges and bridges. False for other actions, an
// invalid boundary or a wire the kernel refuses.
bool TranslateBoundary(const BoundaryPtr& boundary, int action, tag_t& wire);
} // namespace BoundaryFactory

class BoundaryExtender
{
public:
  void   SetMaximumExtension(double extension) { m_maximum = extension; }
  double GetMaximumExtension() const { return m_maximum; }
  // The open ends of every valid boundary; false when a boundary's wire cannot be read.
  bool FindOpenEnds(const BoundaryList& boundaries, std::vector<BoundaryEnd>& ends) const;
  // The gaps of the type (0 or 4) between open ends; false for another type.
  bool FindGaps(const BoundaryList& boundaries, int type, BoundaryGapList& gaps) const;
  // Gaps within the maximum extension go to accepted, the others to rejected; those already
  // listed in taken are left out.
  void QualifyGaps(const BoundaryGapList& taken, const BoundaryGapList& gaps,
                   BoundaryGapList& rejected, BoundaryGapList& accepted) const;
  // Bridges each gap whose ends are both still open and that the maximum extension allows.
  void CloseGaps(int type, const BoundaryGapList& gaps) const;

private:
  double m_maximum = 0.0;
};

namespace BoundaryExtendUtils
{
// The valid boundaries that have edges.
BoundaryList FilterValidBoundaries(const BoundaryList& boundaries);
// Orders gaps from the smallest.
bool SortByGapSize(const BoundaryGap& a, const BoundaryGap& b);
} // namespace BoundaryExtendUtils
} // namespace Vorn::Cam
