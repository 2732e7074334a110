#pragma once
// Pockets, slots and steps with straight walls, read from a body's face graph (kernel/FaceGraph.h).
//
// A floor is one or more coplanar planar faces; its walls are the faces square to it (planes
// parallel to its normal, hollow cylinders about an axis along it) joined to the floor or to each
// other by concave or smooth edges. The walls' outline gives the class: walls all round
// (rectangular, round-ended or any other outline), walls on three sides, two opposite parallel
// walls, one wall (a step) or two adjacent walls (a corner step). A closed ring of walls that faces
// outwards stands on the floor as an island and belongs to the pocket round it.
//
// Each feature has one reading: its class, its frame (origin at the centre of the outline's
// bounding rectangle at the top of the walls, Z into the material, X along the longest straight
// wall edge) and its values and faces under the class's member names ("LENGTH", "FACES_FLOOR").
// Values are in part units. A face belongs to at most one feature.

#include "fbm/RoundFeatureFinder.h"

namespace Vorn::Mfg::Core
{
struct MillingFeature
{
  std::vector<tag_t>        faces; // floor, walls, then island walls
  std::vector<RoundReading> readings;
};

struct MillingFinderOptions
{
  double kernelToPart = 1000.0; // part units per kernel unit (metres)
  // When not empty, only features all of whose faces are among these are found.
  std::vector<tag_t> faces;
  // Faces already in another feature (holes, bosses): never a floor or wall.
  std::vector<tag_t> taken;
};

std::vector<MillingFeature> FindMillingFeatures(const Kernel::FaceGraph&    graph,
                                                const MillingFinderOptions& options);
} // namespace Vorn::Mfg::Core
