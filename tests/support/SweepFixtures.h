#pragma once
// A pocket block and the tool sweeps that mill it, for the face labels of tool sweeps: kernel
// bodies in a millimetre part, each sweep face carrying the tool axis of its motion (+z) as the
// tool-path calculator leaves it.
//
// The block is 100 x 80 x 20 (x -50 .. 50, y -40 .. 40, z 0 .. 20) with a pocket 40 x 30, 10 deep
// (x -20 .. 20, y -15 .. 15, floor at z 10) and a 45 degree chamfer along its +x top edge (the
// plane x + z = 60, from x 40 at the top to x 50 at z 10). The pocket sweep is the box the end
// mill sweeps along the pocket's floor, 5 above the top (z 10 .. 25): its floor lies on the
// pocket's floor, its four walls on the pocket's walls, its top on no face of the block. The
// chamfer sweep is a block standing on the chamfer plane (30 x 100 x 30, centred on the chamfer's
// middle line): its base lies on the chamfer face, its other faces in the air.

#include "sys/Types.h"

namespace Vorn::Test
{
struct PocketSweeps
{
  tag_t part    = NULL_TAG;
  tag_t block   = NULL_TAG;
  tag_t pocket  = NULL_TAG; // the pocket sweep
  tag_t chamfer = NULL_TAG; // the chamfer sweep
  // Faces of the block.
  tag_t pocketFloor = NULL_TAG, chamferFace = NULL_TAG;
};

// Raises std::runtime_error when a kernel call fails. writeToolAxis false leaves the sweep faces
// without "Tool axis of motion".
PocketSweeps MakePocketSweeps(const char* partName = "pocket_sweeps", bool writeToolAxis = true);

// The block's face with that unit normal whose box centre is nearest the point (part units).
tag_t FaceWithNormal(tag_t body, const double normal[3], const double near[3]);
} // namespace Vorn::Test
