#pragma once
// Holes and bosses of a solid body, read from its face graph (kernel/FaceGraph.h).
//
// A hole is a chain of hollow round faces about one axis, closing round wherever it runs (a wall
// split in two halves counts as one), open at one end (blind) or both (through); one counterbored
// from both ends is a stepped hole from each opening. A boss is a round wall with a flat top
// (chamfered or not) that stands on the body with a concave edge at its foot. A ring groove cut
// into a bore or round a boss is a feature of its own, and the bore or boss stays whole across it.
// Each found feature is given as the readings a tool can make of it: the first is the primary one,
// a through hole has the reading from its other end as an alternative. A reading holds its feature
// class, its frame and its values and faces under the names of the class's members ("DIAMETER_1",
// "FACES_CYLINDER_1").
//
// A symbolic thread on a wall of the feature gives the threaded kind of its class ("_THREAD").
// Values are in part units (the finder is told the kernel-to-part factor), angles in degrees. A
// face belongs to at most one feature.

#include "sys/Types.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace Vorn::Kernel
{
struct FaceGraph;
}

namespace Vorn::Mfg::Core
{
using FrameVector = std::array<double, 3>;

struct RoundFrame
{
  FrameVector origin{};      // on the axis at the opening
  FrameVector x{}, y{}, z{}; // z into the material
};

struct RoundReading
{
  std::string                               className; // "HOLE_ROUND_STRAIGHT", "STEP2HOLE", ...
  RoundFrame                                frame;
  std::map<std::string, double>             values;
  std::map<std::string, std::vector<tag_t>> faces; // member name to faces, axial order
};

enum class RoundKind
{
  throughHole,     // through stack of round steps
  blindHole,       // one blind bore
  blindStack,      // blind stack of round steps (chamfered or stepped)
  roundPocket,     // one blind bore shallower than the length-to-diameter ratio
  interruptedHole, // coaxial bores of one diameter across a cavity
  boss,
  groove // a ring groove in a bore or round a boss
};

struct RoundFeature
{
  RoundKind                 kind = RoundKind::throughHole;
  std::vector<tag_t>        faces;    // every face of the feature, axial order from the opening
  std::vector<RoundReading> readings; // primary first
};

struct RoundFinderOptions
{
  double kernelToPart = 1000.0; // part units per kernel unit (metres)
  // A blind bore whose depth is under this many diameters is a round pocket; 0 makes none.
  double lengthToDiameterRatio = 0.0;
  // When not empty, only features all of whose faces are among these are found.
  std::vector<tag_t> faces;
};

std::vector<RoundFeature> FindRoundFeatures(const Kernel::FaceGraph&  graph,
                                            const RoundFinderOptions& options);
} // namespace Vorn::Mfg::Core
