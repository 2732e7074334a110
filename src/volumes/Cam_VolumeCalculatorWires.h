#pragma once
// The outline of a pocket given by its walls alone.
//
//   VolumeCalculatorWiresFromWalls       cuts the walls at six heights from their lowest point
//                                        along the floor direction and turns the best cut (a
//                                        closed loop before a cut through every wall before any
//                                        other, the longest of its kind) into wire bodies at the
//                                        lowest level, each run so that the wall material lies on
//                                        one side of it, with the edge that fixed that
//   VolumeCalculatorClosedWireFromWires  closes those wires: open ends are bridged by straight
//                                        lines in the floor plane (the host's boundary extender)
//
// Wires are kernel wire bodies in kernel units and belong to the caller.

#include "volumes/Cam_VolumeCalculatorBase.h"

#include <map>

namespace Vorn::Cam
{
class VolumeCalculatorWiresFromWalls : public VolumeCalculatorBase
{
public:
  void setWalls(const std::vector<tag_t>& walls, const Math::Vector3& floorDirection)
  {
    m_vecWalls       = walls;
    m_floorDirection = floorDirection;
  }
  std::map<int, int> getWireSenseEdges() const { return m_wireSenseEdges; }
  bool               CheckInput() override;
  const char*        GetName() const override { return "WiresFromWalls"; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  struct Cut
  {
    tag_t              sheet       = NULL_TAG;
    tag_t              translation = NULL_TAG;
    std::vector<tag_t> edges;
  };
  bool               sliceWalls(const Math::Point3& base, double height, Cut& cut);
  std::map<int, int> selectSection(const std::map<tag_t, std::vector<tag_t>>& sections,
                                   const std::map<tag_t, tag_t>&              translations);
  std::map<int, int> makeWires(const std::vector<tag_t>& edges, tag_t translation);
  bool               makeSense(tag_t wire, tag_t& senseEdge) const;

  std::vector<tag_t> m_vecWalls;
  Math::Vector3      m_floorDirection{0.0, 0.0, 0.0};
  int                m_levels = 5;
  std::map<int, int> m_wireSenseEdges;
};

class VolumeCalculatorClosedWireFromWires : public VolumeCalculatorBase
{
public:
  void setWires(const std::map<int, int>& wires, const Math::Vector3& floorDirection)
  {
    m_mapWires       = wires;
    m_floorDirection = floorDirection;
  }
  bool        CheckInput() override;
  const char* GetName() const override { return "ClosedWireFromWires"; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  std::map<int, int> m_mapWires;
  Math::Vector3      m_floorDirection{0.0, 0.0, 0.0};
};

// Sections of edges: a single ring edge, or edges whose every vertex joins exactly two of them.
bool isClosedLoop(const std::vector<tag_t>& edges);
// The summed length of the edges' curves over their intervals (edges without one add nothing).
double getTotalEdgeLength(const std::vector<tag_t>& edges);
} // namespace Vorn::Cam
