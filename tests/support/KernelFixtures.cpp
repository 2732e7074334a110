/*
 * Builds solid test bodies directly in the kernel and, where a closed form is given, works out
 * their volume from the dimensions alone, so a test can compare a measurement with an independent
 * figure. A typical builder makes a starting body with block, adds tools from cylAt, coneAt or
 * boxAt and hands them to combine, which changes the starting body in place. Lengths are
 * multiplied by the factor f only on their way into a kernel call; the volume formulas use the
 * unscaled numbers. Modelling calls report through Check, so a failure ends the builder with an
 * exception.
 */
#include "support/KernelFixtures.h"

#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "part/Occurrence.h"
#include "part/Part.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace Vorn::Test
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// The reference direction is fixed along x, so the axis has to stay parallel to z; a tool lying
// along x needs its own basis, as in MakeCrossDrilledBlindHole.
QB_AXIS2_sf_t basisAt(double x, double y, double z, double dz = 1.0)
{
  return QB_AXIS2_sf_t{{{x, y, z}}, {{0.0, 0.0, dz}}, {{1.0, 0.0, 0.0}}};
}

tag_t block(double f, const BlockSize& b)
{
  tag_t               body  = NULL_TAG;
  const QB_AXIS2_sf_t basis = basisAt(0, 0, 0);
  Check(QB_BODY_create_solid_block(b.x * f, b.y * f, b.z * f, &basis, &body), "block");
  return body;
}

tag_t boxAt(double f, double cx, double cy, double z, double lx, double ly, double lz)
{
  tag_t               body  = NULL_TAG;
  const QB_AXIS2_sf_t basis = basisAt(cx * f, cy * f, z * f);
  Check(QB_BODY_create_solid_block(lx * f, ly * f, lz * f, &basis, &body), "box");
  return body;
}

tag_t cylAt(double f, double x, double y, double z, double r, double h)
{
  tag_t               body  = NULL_TAG;
  const QB_AXIS2_sf_t basis = basisAt(x * f, y * f, z * f);
  Check(QB_BODY_create_solid_cyl(r * f, h * f, &basis, &body), "cylinder");
  return body;
}

// r is the radius at the lower end and the cone widens upward; an r of 0 puts the apex there,
// which makes a drill point. The angle is in radians and is not scaled.
tag_t coneAt(double f, double z, double r, double h, double semiAngle)
{
  tag_t               body  = NULL_TAG;
  const QB_AXIS2_sf_t basis = basisAt(0, 0, z * f);
  Check(QB_BODY_create_solid_cone(r * f, h * f, semiAngle, &basis, &body), "cone");
  return body;
}

tag_t combine(tag_t target, const std::vector<tag_t>& tools, int function)
{
  QB_BODY_boolean_o_t options;
  options.function = function;
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  Check(QB_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &options, &tracking,
                          &results),
        "boolean");
  QB_TOPOL_track_r_f(&tracking);
  // The count is copied out before the results are freed, because the test below still needs it.
  const int n = results.n_bodies;
  QB_boolean_r_f(&results);
  // A cut that splits the body or leaves nothing counts as an error, since a fixture carries a
  // single body tag.
  if (n != 1)
    throw std::runtime_error("fixture boolean gave " + std::to_string(n) + " bodies");
  return target;
}
} // namespace

void Check(int code, const std::string& what)
{
  if (code == 0)
    return;
  QB_ERROR_sf_t error{};
  QB_ERROR_ask_last(&error);
  throw std::runtime_error(what + " failed with kernel error " + std::to_string(code) + ": " +
                           error.message);
}

Fixture MakeBlockWithThroughHole(double f, BlockSize b, double d)
{
  const tag_t body = block(f, b);
  // The tool runs from 1 below the block to 1 above it, so neither of its ends lies in the plane
  // of a block face.
  combine(body, {cylAt(f, 0, 0, -1.0, d / 2, b.z + 2.0)}, QB_boolean_subtract);
  return {body, b.x * b.y * b.z - kPi * d * d / 4 * b.z};
}

Fixture MakeBlindDrilledHole(double f, BlockSize b, double d, double depth)
{
  const double r     = d / 2;
  // The point's height is the radius over the tangent of half its angle: d = 10 gives 5 / tan 59 =
  // 3.004. In the default block the bore ends at z = 15 and the apex lies near z = 12.
  const double tip   = r / std::tan(59.0 * kPi / 180.0); // 118 degree point
  const tag_t  body  = block(f, b);
  const tag_t  bore  = cylAt(f, 0, 0, b.z - depth, r, depth + 1.0);
  const tag_t  point = coneAt(f, b.z - depth - tip, 0.0, tip, 59.0 * kPi / 180.0);
  combine(body, {bore, point}, QB_boolean_subtract);
  return {body, b.x * b.y * b.z - kPi * r * r * depth - kPi * r * r * tip / 3};
}

Fixture MakeFlatBottomedHole(double f, BlockSize b, double d, double depth)
{
  const tag_t body = block(f, b);
  combine(body, {cylAt(f, 0, 0, b.z - depth, d / 2, depth + 1.0)}, QB_boolean_subtract);
  return {body, b.x * b.y * b.z - kPi * d * d / 4 * depth};
}

Fixture MakeSlottedBlindHole(double f, BlockSize b, double d, double depth, double slotTop,
                             double slotH)
{
  Fixture      hole  = MakeBlindDrilledHole(f, b, d, depth);
  const double slotW = d + b.y / 2 + 1.0; // from beyond the -y side up to y = d
  combine(hole.body, {boxAt(f, 0, d - slotW / 2, b.z - slotTop - slotH, b.x + 2.0, slotW, slotH)},
          QB_boolean_subtract);
  // No volume is worked out for the crossed shape, so this 0 is not an expected value.
  return {hole.body, 0.0};
}

Fixture MakeCrossDrilledBlindHole(double f, BlockSize b, double d, double depth, double crossDepth,
                                  double crossD)
{
  Fixture             hole  = MakeBlindDrilledHole(f, b, d, depth);
  const QB_AXIS2_sf_t basis = {
      {{(-b.x / 2 - 1.0) * f, 0.0, (b.z - crossDepth) * f}}, {{1.0, 0.0, 0.0}}, {{0.0, 0.0, 1.0}}};
  tag_t cross = NULL_TAG;
  Check(QB_BODY_create_solid_cyl(crossD / 2 * f, (b.x + 2.0) * f, &basis, &cross), "cross hole");
  combine(hole.body, {cross}, QB_boolean_subtract);
  return {hole.body, 0.0};
}

Fixture MakeCounterbore(double f, BlockSize b, double d1, double d2, double c)
{
  const tag_t body = block(f, b);
  combine(body, {cylAt(f, 0, 0, -1.0, d1 / 2, b.z + 2.0), cylAt(f, 0, 0, b.z - c, d2 / 2, c + 1.0)},
          QB_boolean_subtract);
  return {body, b.x * b.y * b.z - kPi * d1 * d1 / 4 * (b.z - c) - kPi * d2 * d2 / 4 * c};
}

Fixture MakeCountersink(double f, BlockSize b, double d, double dc)
{
  const double r = d / 2, rc = dc / 2, h = rc - r; // 90 degrees: depth equals the radius step
  const tag_t  body = block(f, b);
  // With d = 10 and dc = 20 in a block 40 high, the cone starts at z = 35 with radius 5, reaches
  // 10 at the top face and runs on to 11 at z = 41.
  combine(body,
          {cylAt(f, 0, 0, -1.0, r, b.z + 2.0), coneAt(f, b.z - h, r, h + 1.0, 45.0 * kPi / 180.0)},
          QB_boolean_subtract);
  return {body,
          b.x * b.y * b.z - kPi * r * r * (b.z - h) - kPi * h / 3 * (r * r + r * rc + rc * rc)};
}

Fixture MakeInterruptedHole(double f, BlockSize b, double d, double slotZ, double slotH,
                            double slotY)
{
  const tag_t  body  = block(f, b);
  const double slotW = slotY + b.y / 2 + 1.0; // from beyond the -y side up to slotY
  const tag_t  slot  = boxAt(f, 0, slotY - slotW / 2, slotZ, b.x + 2.0, slotW, slotH);
  combine(body, {slot, cylAt(f, 0, 0, -1.0, d / 2, b.z + 2.0)}, QB_boolean_subtract);
  const double slotVolume = b.x * (slotY + b.y / 2) * slotH;
  // The bore is left out over the slot's height because the slot has already removed it there.
  // That holds only while the slot covers the whole bore, slotY >= d / 2.
  return {body, b.x * b.y * b.z - slotVolume - kPi * d * d / 4 * (b.z - slotH)};
}

Fixture MakeTwoTouchingCylinders(double f, BlockSize b, double d, double splitZ, double axisX)
{
  const tag_t  body = block(f, b);
  const double r    = d / 2;
  combine(body,
          {cylAt(f, axisX, 0, -1.0, r, splitZ + 1.0),
           cylAt(f, axisX, 0, splitZ, r, b.z - splitZ + 1.0)},
          QB_boolean_subtract);
  // The two shares fit an axis at least r inside the side face or exactly on it; an axis in
  // between would cut off some other part of the circle.
  const double share = std::fabs(axisX) >= b.x / 2 ? 0.5 : 1.0; // half a bore on the side face
  return {body, b.x * b.y * b.z - share * kPi * r * r * b.z};
}

Fixture MakeBossOnPlate(double f, BlockSize plate, double d, double h)
{
  const tag_t body = block(f, plate);
  combine(body, {cylAt(f, 0, 0, plate.z, d / 2, h)}, QB_boolean_unite);
  return {body, plate.x * plate.y * plate.z + kPi * d * d / 4 * h};
}

Fixture MakeFrustum(double f, double r, double h, double semiAngleDeg)
{
  const double a  = semiAngleDeg * kPi / 180.0;
  const double r2 = r + h * std::tan(a);
  return {coneAt(f, 0.0, r, h, a), kPi * h / 3 * (r * r + r * r2 + r2 * r2)};
}

Fixture MakeRoundedPocket(double f, BlockSize b, double lx, double ly, double depth, double rc)
{
  const tag_t        body = block(f, b);
  const double       z    = b.z - depth;
  const double       hz   = depth + 1.0;
  // The two boxes form a cross that leaves an rc by rc notch at each corner, and a cylinder rounds
  // each notch. For 60 x 40 with rc = 5 the area is 2400 - (4 - pi) * 25 = 2378.5.
  std::vector<tag_t> tools{boxAt(f, 0, 0, z, lx, ly - 2 * rc, hz),
                           boxAt(f, 0, 0, z, lx - 2 * rc, ly, hz)};
  for (int sx : {-1, 1})
    for (int sy : {-1, 1})
      tools.push_back(cylAt(f, sx * (lx / 2 - rc), sy * (ly / 2 - rc), z, rc, hz));
  combine(body, tools, QB_boolean_subtract);
  return {body, b.x * b.y * b.z - depth * (lx * ly - (4 - kPi) * rc * rc)};
}
TwoOccurrences MakeTwoOccurrences(bool inch, double offsetX)
{
  const PART_units_t units = inch ? PART_inches : PART_millimetres;
  TwoOccurrences     t;
  t.component = PART_create_part("component", units);
  t.assembly  = PART_create_part("assembly", units);
  t.body      = MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(t.component));
  Check(Kernel::SetBodyPart(t.body.body, t.component), "body ownership");
  OCC_transform_t moved;
  // The offset is in assembly units and is not multiplied by the kernel factor, unlike the body's
  // dimensions.
  moved.translation[0] = offsetX;
  t.occurrences[0]     = OCC_create_part_occurrence(t.assembly, t.component, OCC_transform_t{});
  t.occurrences[1]     = OCC_create_part_occurrence(t.assembly, t.component, moved);
  return t;
}
} // namespace Vorn::Test
