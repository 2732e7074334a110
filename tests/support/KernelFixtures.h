#pragma once
// Kernel bodies for tests: the usual machining situations, built through the QB_ calls.
//
// Dimensions are given in part units and multiplied by the part-to-kernel factor (0.001 for a
// millimetre part, 0.0254 for an inch part), so a fixture is the same shape in either part. Every
// block stands on z = 0 centred on the z axis; holes and bosses run along z through x = y = 0. The
// expected values are closed forms in part units. A builder raises std::runtime_error with the
// kernel's last error when a kernel call fails.

#include "sys/Types.h"

#include <string>

namespace Vorn::Test
{
struct PartUnits
{
  const char* name;
  double      partToKernel;
};
inline constexpr PartUnits kMillimetre{"mm", 0.001};
inline constexpr PartUnits kInch{"inch", 0.0254};

struct BlockSize
{
  double x = 100.0, y = 80.0, z = 40.0;
};

struct Fixture
{
  tag_t  body   = NULL_TAG;
  double volume = 0.0; // part units cubed
};

// A block with a through hole of diameter d.
Fixture MakeBlockWithThroughHole(double factor, BlockSize block = {}, double d = 10.0);
// A blind hole of diameter d, cylinder depth depth, ending in a 118 degree drill point.
Fixture MakeBlindDrilledHole(double factor, BlockSize block = {}, double d = 10.0,
                             double depth = 25.0);
// A blind hole of diameter d and depth depth with a flat floor.
Fixture MakeFlatBottomedHole(double factor, BlockSize block = {}, double d = 10.0,
                             double depth = 25.0);
// MakeBlindDrilledHole crossed by a slot open to -y that reaches past the bore (up to y = d),
// between slotTop and slotTop + slotH below the block's top.
Fixture MakeSlottedBlindHole(double factor, BlockSize block, double d, double depth, double slotTop,
                             double slotH);
// MakeBlindDrilledHole crossed at right angles by a through hole of diameter crossD along x, whose
// axis meets the hole's axis at crossDepth below the block's top.
Fixture MakeCrossDrilledBlindHole(double factor, BlockSize block, double d, double depth,
                                  double crossDepth, double crossD);
// A through hole d1 with a counterbore d2 of depth c at the top.
Fixture MakeCounterbore(double factor, BlockSize block = {}, double d1 = 10.0, double d2 = 18.0,
                        double c = 8.0);
// A through hole d with a 90 degree countersink to diameter dc at the top.
Fixture MakeCountersink(double factor, BlockSize block = {}, double d = 10.0, double dc = 20.0);
// Two coaxial bores of diameter d across a slot open to -y (z from slotZ to slotZ + slotH, y up to
// slotY).
Fixture MakeInterruptedHole(double factor, BlockSize block = {}, double d = 10.0,
                            double slotZ = 15.0, double slotH = 10.0, double slotY = 10.0);
// A through hole of diameter d cut by two coaxial cylinders that meet at z = splitZ, so the bore is
// two cylindrical faces sharing one circular edge. With axisX at the block's +x side (block.x / 2)
// each bore is a half cylinder open to that side.
Fixture MakeTwoTouchingCylinders(double factor, BlockSize block = {}, double d = 10.0,
                                 double splitZ = 20.0, double axisX = 0.0);
// A plate (block) with a cylindrical boss of diameter d and height h on its top.
Fixture MakeBossOnPlate(double factor, BlockSize plate = {100.0, 80.0, 10.0}, double d = 20.0,
                        double h = 15.0);
// A frustum: its cone face has two circular edges (radius r at z = 0, widening upward by the
// semi-angle in degrees over height h).
Fixture MakeFrustum(double factor, double r = 10.0, double h = 20.0, double semiAngleDeg = 30.0);
// A rectangular pocket lx by ly, depth deep, with vertical corner radius rc, from the top.
Fixture MakeRoundedPocket(double factor, BlockSize block = {}, double lx = 60.0, double ly = 40.0,
                          double depth = 15.0, double rc = 5.0);

// An assembly part holding two occurrences of one component part whose body is a block with a
// through hole (MakeBlockWithThroughHole): the first placed as it is, the second moved by
// (offsetX, 0, 0) assembly units. Both parts are in the given units.
struct TwoOccurrences
{
  tag_t   assembly  = NULL_TAG;
  tag_t   component = NULL_TAG;
  Fixture body;
  tag_t   occurrences[2] = {NULL_TAG, NULL_TAG};
};
TwoOccurrences MakeTwoOccurrences(bool inch, double offsetX = 200.0);

// Throws std::runtime_error naming the call and the kernel's last error when code is not 0.
void Check(int code, const std::string& what);
} // namespace Vorn::Test
