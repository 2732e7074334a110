/*
 * Builds solid test bodies by making a tool body for each feature and uniting it with, or
 * subtracting it from, the one stock body. Callers work in part units; every length is multiplied
 * by the part-to-kernel factor where it is handed to the kernel, while directions and angles are
 * not. Block or Shaft has to run first, since the cutting, adding and measuring methods all act on
 * the body it stores. A round feature goes from its spec through the private tool method, which
 * stacks cylinders and cones along one axis, and then into a Boolean. A Boolean that does not
 * leave exactly one body throws, so a split or vanished stock shows up at the step that caused it.
 */
#include "support/FeatureBodies.h"

#include "kernel/KernelBench.h"
#include "kernel/KernelImport.h"
#include "kernel/qb.h"
#include "support/KernelFixtures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace Vorn::Test
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// The vector must not be zero, because its length divides each component.
Vec unit(const Vec& v)
{
  const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / n, v[1] / n, v[2] / n};
}

Vec along(const Vec& p, const Vec& d, double s)
{
  return {p[0] + d[0] * s, p[1] + d[1] * s, p[2] + d[2] * s};
}

// Places a kernel primitive at p with its axis along d. Only the point is scaled by f; the axis is
// normalised here, so d may have any length other than zero.
QB_AXIS2_sf_t basis(const Vec& p, const Vec& d, double f)
{
  const Vec    axis = unit(d);
  // The reference starts as x and changes to y when the axis lies within about 26 degrees of x
  // (cosine 0.9 or more), since a nearly parallel reference would leave almost nothing after the
  // projection below.
  Vec          ref  = std::fabs(axis[0]) < 0.9 ? Vec{1, 0, 0} : Vec{0, 1, 0};
  const double k    = ref[0] * axis[0] + ref[1] * axis[1] + ref[2] * axis[2];
  // Subtracting the part along the axis leaves the reference square to it. For the axis (0, 0, 1)
  // k is 0 and the reference stays (1, 0, 0).
  ref               = unit({ref[0] - k * axis[0], ref[1] - k * axis[1], ref[2] - k * axis[2]});
  return QB_AXIS2_sf_t{
      {{p[0] * f, p[1] * f, p[2] * f}}, {{axis[0], axis[1], axis[2]}}, {{ref[0], ref[1], ref[2]}}};
}

// Combines one tool with the target; callers go on using the target's tag as the result.
void boolean(tag_t target, tag_t tool, int function)
{
  QB_BODY_boolean_o_t options;
  options.function = function;
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  Check(QB_BODY_boolean_2(target, 1, &tool, &options, &tracking, &results), "boolean");
  QB_TOPOL_track_r_f(&tracking);
  // The count is copied out first because the results structure is released on the next line.
  const int n = results.n_bodies;
  QB_boolean_r_f(&results);
  if (n != 1)
    throw std::runtime_error("feature body boolean gave " + std::to_string(n) + " bodies");
}

// A cylinder or frustum between axial places w0 < w1 of an axis, radii r0 at w0 and r1 at w1.
tag_t frustum(const Vec& p, const Vec& d, double w0, double w1, double r0, double r1, double f)
{
  tag_t body = NULL_TAG;
  // Equal radii would give a cone of half angle zero, so they are made as a cylinder. Here as
  // below, d must be a unit vector, or the places w0 and w1 would not be distances.
  if (std::fabs(r0 - r1) < 1e-12)
  {
    const QB_AXIS2_sf_t b = basis(along(p, d, w0), d, f);
    Check(QB_BODY_create_solid_cyl(r0 * f, (w1 - w0) * f, &b, &body), "cylinder");
    return body;
  }
  // The modeller's cone widens from its base along its axis.
  const bool          widening = r1 > r0;
  // The half angle follows from the change of radius over the height: radii 8 and 5 over a height
  // of 3 give atan(3 / 3), 45 degrees.
  const double        semi     = std::atan(std::fabs(r1 - r0) / (w1 - w0));
  // A narrowing piece is built from its far end w1 with the axis turned round, so the smaller
  // radius is the base in both cases. For a drill point that base is the tip itself, with radius
  // 0.
  const Vec           axis     = widening ? d : Vec{-d[0], -d[1], -d[2]};
  const QB_AXIS2_sf_t b        = basis(along(p, d, widening ? w0 : w1), axis, f);
  Check(QB_BODY_create_solid_cone((widening ? r0 : r1) * f, (w1 - w0) * f, semi, &b, &body),
        "cone");
  return body;
}
} // namespace

tag_t ThroughStepFile(tag_t body, const std::string& path, double partToKernel)
{
  // The area limit scales with the square of the factor: 300 square millimetres at a factor of
  // 0.001 is 0.0003 in kernel units.
  if (!Vorn::Kernel::WriteStepCopy(body, path, true, 300 * partToKernel * partToKernel))
    return NULL_TAG;
  std::vector<tag_t> bodies;
  // Anything other than exactly one imported body counts as a failed round trip.
  if (Vorn::Kernel::ImportBodies(path, bodies) != 0 || bodies.size() != 1)
    return NULL_TAG;
  return bodies[0];
}

// Starts the builder's body and records the stock volume by arithmetic in part units, so it stays
// the uncut value (100 by 80 by 40 gives 320000) whatever is cut later.
tag_t FeatureBodyBuilder::Block(double lx, double ly, double lz)
{
  const QB_AXIS2_sf_t b = basis({0, 0, 0}, {0, 0, 1}, m_f);
  Check(QB_BODY_create_solid_block(lx * m_f, ly * m_f, lz * m_f, &b, &m_body), "block");
  m_stock = lx * ly * lz;
  return m_body;
}

// The alternative start to Block: the cylinder's base is at the origin and its axis is x, and the
// stock volume is the circle's area times the length.
tag_t FeatureBodyBuilder::Shaft(double diameter, double length)
{
  const QB_AXIS2_sf_t b = basis({0, 0, 0}, {1, 0, 0}, m_f);
  Check(QB_BODY_create_solid_cyl(diameter / 2 * m_f, length * m_f, &b, &m_body), "shaft");
  m_stock = kPi * diameter * diameter / 4 * length;
  return m_body;
}

// Builds the whole cutting body of a hole in place, ready for one subtraction. The spec needs at
// least one step, since the first step's diameter sets the entry radius and the overreach.
tag_t FeatureBodyBuilder::tool(const RoundSpec& s) const
{
  const Vec d = unit(s.into);
  // Pieces from the opening: entry cone, then each step with its end; the first reaches 1 out.
  std::vector<tag_t> pieces;
  // The axial place where the next piece begins, measured from the opening into the material; the
  // first step's length counts from the bottom of the entry cone.
  double             w = s.entryDepth;
  const double       r = s.steps.front().diameter / 2;
  // Out of the material far enough that a tilted or curved entry is cut cleanly.
  const double out = 1.0 + s.steps.front().diameter;
  if (s.entryDepth > 0)
  {
    // The cone is carried 1 above the surface at the same slope. With radius 5, depth 2 and 45
    // degrees it runs from radius 8 at -1 through 7 at the surface to 5 at depth 2.
    const double slope = std::tan(s.entryAngle * kPi / 180.0);
    pieces.push_back(
        frustum(s.at, d, -1.0, s.entryDepth, r + slope * (s.entryDepth + 1.0), r, m_f));
  }
  for (std::size_t i = 0; i < s.steps.size(); ++i)
  {
    const double ri    = s.steps[i].diameter / 2;
    // The first step starts outside the material even when there is an entry cone, so it passes
    // through the cone and the two overlap when united. Later steps start exactly where the one
    // before ended.
    const double start = i == 0 ? -out : w;
    const bool   last  = i + 1 == s.steps.size();
    // Only the last step of a through hole is lengthened. A single step of diameter 10 and length
    // 40 has an overreach of 11 and runs from -11 to 51.
    const double end   = w + s.steps[i].length + (last && s.end == RoundSpec::through ? out : 0.0);
    pieces.push_back(frustum(s.at, d, start, end, ri, ri, m_f));
    w += s.steps[i].length;
  }
  if (s.end == RoundSpec::point)
  {
    const double rl  = s.steps.back().diameter / 2;
    // The point is added beyond the last step's length. Diameter 10 with an included angle of 118
    // degrees gives 5 / tan(59), about 3.0 more depth.
    const double tip = rl / std::tan(s.pointAngle / 2 * kPi / 180.0);
    pieces.push_back(frustum(s.at, d, w, w + tip, rl, 0.0, m_f));
  }
  // The other pieces are united into the first, and each must touch what is already there or the
  // Boolean throws.
  const tag_t result = pieces.front();
  for (std::size_t i = 1; i < pieces.size(); ++i)
    boolean(result, pieces[i], QB_boolean_unite);
  return result;
}

namespace
{
// Lists the specs for both grid methods, so that adding the holes singly and cutting them together
// use the same geometry.
std::vector<RoundSpec> holeGrid(int columns, int rows, double lx, double ly)
{
  std::vector<RoundSpec> specs;
  const double           px = lx / columns, py = ly / rows;
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j < rows; ++j)
    {
      RoundSpec s;
      // Each hole sits in the middle of its cell: four columns over 100 have a pitch of 25 and
      // start at x = -37.5. The opening height of 40 is fixed, so the stock must be 40 high.
      s.at           = {-lx / 2 + px * (i + 0.5), -ly / 2 + py * (j + 0.5), 40};
      s.into         = {0, 0, -1};
      // The diameter is 0.45 of the smaller pitch, so even the counterbore, 1.6 times wider, takes
      // only 0.72 of it and leaves a wall between neighbours.
      const double d = std::min(px, py) * 0.45;
      // The kind changes along both rows and columns, so direct neighbours differ. All but the
      // drilled hole keep the default through end, and their axial lengths add up to the block's
      // 40 (3 + 37, 2 + 38).
      switch ((i + j) % 4)
      {
      case 0:
        s.steps = {{d, 40}};
        break;
      case 1:
        s.steps = {{d, 15}}, s.end = RoundSpec::point;
        break;
      case 2:
        s.steps = {{d * 1.6, 3}, {d, 37}};
        break;
      default:
        s.steps = {{d, 38}}, s.entryDepth = 2, s.entryAngle = 45;
        break;
      }
      specs.push_back(s);
    }
  return specs;
}
} // namespace

// Runs one Boolean per hole, each against the body already cut by the earlier ones.
void FeatureBodyBuilder::AddHoleGrid(int columns, int rows, double lx, double ly)
{
  for (const RoundSpec& s : holeGrid(columns, rows, lx, ly))
    Add(s);
}

void FeatureBodyBuilder::CutHoleGrid(int columns, int rows, double lx, double ly)
{
  CutAll(holeGrid(columns, rows, lx, ly));
}

// Builds every tool before the body is touched, so a boss in the list throws while the stock is
// still unchanged.
void FeatureBodyBuilder::CutAll(const std::vector<RoundSpec>& specs)
{
  std::vector<tag_t> tools;
  for (const RoundSpec& s : specs)
  {
    if (s.kind == RoundSpec::boss)
      throw std::runtime_error("a boss is added, not cut");
    tools.push_back(tool(s));
  }
  QB_BODY_boolean_o_t options;
  options.function = QB_boolean_subtract;
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  // All tools go into a single kernel call, which the one-tool helper cannot do; the check for one
  // resulting body is repeated here for that reason.
  Check(QB_BODY_boolean_2(m_body, static_cast<int>(tools.size()), tools.data(), &options, &tracking,
                          &results),
        "multi-tool cut");
  QB_TOPOL_track_r_f(&tracking);
  const int n = results.n_bodies;
  QB_boolean_r_f(&results);
  if (n != 1)
    throw std::runtime_error("multi-tool cut gave " + std::to_string(n) + " bodies");
}

// Cuts a hole or unites a boss, with one Boolean for either.
void FeatureBodyBuilder::Add(const RoundSpec& s)
{
  if (s.kind == RoundSpec::boss)
  {
    const Vec d = unit(s.into);
    // Standing out of the surface against `into`, sunk 1 into the stock so the foot is clean.
    const double h = s.steps.front().length;
    const tag_t  boss =
        frustum(s.at, d, -h, 1.0, s.steps.front().diameter / 2, s.steps.front().diameter / 2, m_f);
    boolean(m_body, boss, QB_boolean_unite);
    return;
  }
  boolean(m_body, tool(s), QB_boolean_subtract);
}

void FeatureBodyBuilder::CutBox(const Vec& low, const Vec& size)
{
  tag_t               box = NULL_TAG;
  // The kernel block is placed by the centre of its base, so half the x and y sizes are added to
  // the corner, while z is already the base height.
  const QB_AXIS2_sf_t b =
      basis({low[0] + size[0] / 2, low[1] + size[1] / 2, low[2]}, {0, 0, 1}, m_f);
  Check(QB_BODY_create_solid_block(size[0] * m_f, size[1] * m_f, size[2] * m_f, &b, &box), "box");
  boolean(m_body, box, QB_boolean_subtract);
}

// Cuts a cross of two boxes and then a cylinder in each corner. For 40 by 20 with radius 5 the
// boxes are 30 by 20 and 40 by 10, and the cylinder axes stand 5 in from both sides. Twice the
// radius must stay below both sizes, or a box has no width.
void FeatureBodyBuilder::CutRoundedBox(const Vec& low, const Vec& size, double r)
{
  CutBox({low[0] + r, low[1], low[2]}, {size[0] - 2 * r, size[1], size[2]});
  CutBox({low[0], low[1] + r, low[2]}, {size[0], size[1] - 2 * r, size[2]});
  for (double x : {low[0] + r, low[0] + size[0] - r})
    for (double y : {low[1] + r, low[1] + size[1] - r})
      CutCylinder({x, y, low[2]}, {0, 0, 1}, 2 * r, size[2]);
}

void FeatureBodyBuilder::CutFilletedBox(const Vec& low, const Vec& size, double r)
{
  // Makes a box as CutBox does but returns it, since the tool has to be assembled before it meets
  // the stock.
  auto block = [&](const Vec& lo, const Vec& sz)
  {
    tag_t               box = NULL_TAG;
    const QB_AXIS2_sf_t b   = basis({lo[0] + sz[0] / 2, lo[1] + sz[1] / 2, lo[2]}, {0, 0, 1}, m_f);
    Check(QB_BODY_create_solid_block(sz[0] * m_f, sz[1] * m_f, sz[2] * m_f, &b, &box), "box");
    return box;
  };
  // The bottom rounded along one horizontal axis: the section across it (a rectangle with two
  // rounded bottom corners) swept along it; the tool is where both sweeps overlap.
  auto sweep = [&](int across, int alongAxis)
  {
    Vec lo = low, sz = size;
    // The first box keeps the full width but starts r above the floor; the second, below, reaches
    // the floor but is r narrower on both sides. That leaves the two bottom corners open for the
    // cylinders.
    lo[2] += r;
    sz[2] -= r;
    const tag_t body = block(lo, sz);
    lo               = low;
    sz               = size;
    lo[across] += r;
    sz[across] -= 2 * r;
    boolean(body, block(lo, sz), QB_boolean_unite);
    for (double c : {low[across] + r, low[across] + size[across] - r})
    {
      Vec from     = low;
      from[across] = c;
      // The cylinder's axis lies r above the floor and r in from the side, so it touches both and
      // closes the corner. For width 40 and radius 3 the axes are at 3 and 37.
      from[2]      = low[2] + r;
      Vec axis{0, 0, 0};
      axis[alongAxis] = 1;
      boolean(body, frustum(from, axis, 0.0, size[alongAxis], r, r, m_f), QB_boolean_unite);
    }
    return body;
  };
  // This sweep rounds the bottom edges along y and the next those along x. Each still has square
  // edges the other way, so only their intersection has all four rounded.
  const tag_t tool = sweep(0, 1);
  boolean(tool, sweep(1, 0), QB_boolean_intersect);
  boolean(m_body, tool, QB_boolean_subtract);
}

void FeatureBodyBuilder::CutBullNoseBox(const Vec& low, const Vec& size, double R, double r)
{
  // The lower layer below has corner radius R - r, which must be positive for its corner cylinders
  // and for the tori to exist.
  if (!(R > r && r > 0))
    throw std::runtime_error("bull-nose box: the corner radius must exceed the floor radius");
  auto block = [&](const Vec& lo, const Vec& sz)
  {
    tag_t               box = NULL_TAG;
    const QB_AXIS2_sf_t b   = basis({lo[0] + sz[0] / 2, lo[1] + sz[1] / 2, lo[2]}, {0, 0, 1}, m_f);
    Check(QB_BODY_create_solid_block(sz[0] * m_f, sz[1] * m_f, sz[2] * m_f, &b, &box), "box");
    return box;
  };
  // A box of corner radius rc, inset by `in` on every side, between heights z0 and z1.
  auto rounded = [&](double in, double rc, double z0, double z1)
  {
    // Uses the same cross and corner cylinders as CutRoundedBox, but united into one separate body
    // so that two such layers can be stacked.
    const Vec   lo{low[0] + in, low[1] + in, z0};
    const Vec   sz{size[0] - 2 * in, size[1] - 2 * in, z1 - z0};
    const tag_t body = block({lo[0] + rc, lo[1], z0}, {sz[0] - 2 * rc, sz[1], sz[2]});
    boolean(body, block({lo[0], lo[1] + rc, z0}, {sz[0], sz[1] - 2 * rc, sz[2]}), QB_boolean_unite);
    for (double x : {lo[0] + rc, lo[0] + sz[0] - rc})
      for (double y : {lo[1] + rc, lo[1] + sz[1] - rc})
        boolean(body, frustum({x, y, z0}, {0, 0, 1}, 0.0, sz[2], rc, rc, m_f), QB_boolean_unite);
    return body;
  };
  // zb is the flat floor and zr the height at which the rounding ends and the upright walls begin.
  const double zb = low[2], zr = low[2] + r, top = low[2] + size[2];
  const tag_t  tool = rounded(0.0, R, zr, top);
  // The lower layer is inset by r, so its base is the flat part of the floor. Both layers share
  // the plane zr, and the band left open around the lower one is filled by the edge cylinders and
  // the tori.
  boolean(tool, rounded(r, R - r, zb, zr), QB_boolean_unite);
  // The floor's edges: cylinders of the floor radius between the corners.
  for (double y : {low[1] + r, low[1] + size[1] - r})
    boolean(tool, frustum({low[0] + R, y, zr}, {1, 0, 0}, 0.0, size[0] - 2 * R, r, r, m_f),
            QB_boolean_unite);
  for (double x : {low[0] + r, low[0] + size[0] - r})
    boolean(tool, frustum({x, low[1] + R, zr}, {0, 1, 0}, 0.0, size[1] - 2 * R, r, r, m_f),
            QB_boolean_unite);
  // The corners: tori about the corner axes, the floor radius's circle swept round them.
  for (double x : {low[0] + R, low[0] + size[0] - R})
    for (double y : {low[1] + R, low[1] + size[1] - R})
    {
      tag_t               torus = NULL_TAG;
      // The circle stands upright at R - r from the corner axis. With R 10 and r 3 its centre is 7
      // out, so the tube reaches the wall at 10 and the floor 3 below zr.
      const QB_AXIS2_sf_t b     = basis({x + (R - r), y, zr}, {0, 1, 0}, m_f);
      Check(QB_BODY_create_sheet_circle(r * m_f, &b, &torus), "circle");
      const QB_AXIS1_sf_t axis{{{x * m_f, y * m_f, 0}}, {{0, 0, 1}}};
      // The full turn makes a solid from the circle's sheet, under the same tag, which is then
      // united with the tool.
      Check(QB_BODY_spin(torus, &axis, 2 * 3.14159265358979323846), "spin");
      boolean(tool, torus, QB_boolean_unite);
    }
  boolean(m_body, tool, QB_boolean_subtract);
}

void FeatureBodyBuilder::CutDraftedBox(const Vec& low, const Vec& size, double draft)
{
  // The starting slab must be wider than the leaning walls at the top: height 20 at 10 degrees
  // leans out by about 3.5, and 1 more is added so that the sides are formed by the planes.
  const double a = draft * kPi / 180.0, spread = size[2] * std::tan(a) + 1.0;
  auto         block = [&](const Vec& centre, const Vec& sz)
  {
    tag_t               box = NULL_TAG;
    const QB_AXIS2_sf_t b   = basis(centre, {0, 0, 1}, m_f);
    Check(QB_BODY_create_solid_block(sz[0] * m_f, sz[1] * m_f, sz[2] * m_f, &b, &box), "box");
    return box;
  };
  const double cx = low[0] + size[0] / 2, cy = low[1] + size[1] / 2;
  const tag_t tool = block({cx, cy, low[2]}, {size[0] + 2 * spread, size[1] + 2 * spread, size[2]});
  // Each side: the half space behind a plane through the floor's edge, leaning out by the draft.
  const double big         = 10 * (size[0] + size[1] + size[2]);
  const double sides[4][3] = {
      {1, 0, size[0] / 2}, {-1, 0, size[0] / 2}, {0, 1, size[1] / 2}, {0, -1, size[1] / 2}};
  for (const auto& side : sides)
  {
    // Before it is moved, this block fills x from -big to 0, so its face x = 0 is the future wall
    // and the material kept lies behind it.
    const tag_t    half = block({-big / 2, 0, -big / 2}, {big, big, big});
    const double   c = std::cos(a), s = std::sin(a), cz = side[0], sz = side[1];
    QB_TRANSF_sf_t m{};
    // Turned about y by the draft, then about z to the side's normal, then onto the floor's edge.
    const double ry[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    const double rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
          m.matrix[i][j] += rz[i][k] * ry[k][j];
    // The shift goes to the middle of the floor's edge on this side. It is in kernel units because
    // the block it moves is already scaled.
    m.matrix[0][3] = (cx + side[0] * side[2]) * m_f;
    m.matrix[1][3] = (cy + side[1] * side[2]) * m_f;
    m.matrix[2][3] = low[2] * m_f;
    m.matrix[3][3] = 1;
    tag_t transf   = NULL_TAG;
    Check(QB_TRANSF_create(&m, &transf), "transformation");
    Check(QB_BODY_transform_2(half, transf, 1e-8, nullptr), "lean");
    // Each intersection trims one side of the slab; after four, only the drafted pocket is left.
    boolean(tool, half, QB_boolean_intersect);
  }
  boolean(m_body, tool, QB_boolean_subtract);
}

// Each plane becomes a block standing on it along its normal, and their intersection is removed.
// At least one plane is needed, as the first block is the tool the others are intersected with.
// The blocks reach 1000 along the normal but only 500 to each side of the given point.
void FeatureBodyBuilder::CutBeyondPlanes(const std::vector<std::pair<Vec, Vec>>& planes)
{
  // Each plane's far side as a block standing on it, far larger than the stock.
  const double big  = 1000.0;
  tag_t        tool = NULL_TAG;
  for (const auto& [point, normal] : planes)
  {
    tag_t               half = NULL_TAG;
    const QB_AXIS2_sf_t b    = basis(point, normal, m_f);
    Check(QB_BODY_create_solid_block(big * m_f, big * m_f, big * m_f, &b, &half), "half space");
    if (tool == NULL_TAG)
      tool = half;
    else
      boolean(tool, half, QB_boolean_intersect);
  }
  boolean(m_body, tool, QB_boolean_subtract);
}

// The rows of the matrix give x' = z, y' = y and z' = -x, so (10, 0, 40) moves to (40, 0, -10).
// Later cuts must be given in the turned position.
void FeatureBodyBuilder::TurnTopToSide()
{
  QB_TRANSF_sf_t turn{};
  turn.matrix[0][2] = 1;
  turn.matrix[1][1] = 1;
  turn.matrix[2][0] = -1;
  turn.matrix[3][3] = 1;
  tag_t transf      = NULL_TAG;
  Check(QB_TRANSF_create(&turn, &transf), "transformation");
  Check(QB_BODY_transform_2(m_body, transf, 1e-8, nullptr), "turn");
}

// The box has to touch or overlap the body, since a separate one would leave two bodies and throw.
void FeatureBodyBuilder::AddBox(const Vec& low, const Vec& size)
{
  tag_t               box = NULL_TAG;
  const QB_AXIS2_sf_t b =
      basis({low[0] + size[0] / 2, low[1] + size[1] / 2, low[2]}, {0, 0, 1}, m_f);
  Check(QB_BODY_create_solid_block(size[0] * m_f, size[1] * m_f, size[2] * m_f, &b, &box), "box");
  boolean(m_body, box, QB_boolean_unite);
}

// Unlike a hole from Add, the cylinder gets no overreach; start and length must already run past
// the surface where an open end is wanted.
void FeatureBodyBuilder::CutCylinder(const Vec& from, const Vec& axis, double diameter,
                                     double length)
{
  boolean(m_body, frustum(from, unit(axis), 0.0, length, diameter / 2, diameter / 2, m_f),
          QB_boolean_subtract);
}

void FeatureBodyBuilder::CutRing(const Vec& from, const Vec& axis, double inner, double outer,
                                 double width)
{
  const Vec   d    = unit(axis);
  const tag_t ring = frustum(from, d, 0.0, width, outer / 2, outer / 2, m_f);
  // The core is taken out from 1 before the ring to 1 after it, so both end faces are opened
  // cleanly. An inner diameter of 0 skips this and cuts a full disc.
  if (inner > 0)
    boolean(ring, frustum(from, d, -1.0, width + 1.0, inner / 2, inner / 2, m_f),
            QB_boolean_subtract);
  boolean(m_body, ring, QB_boolean_subtract);
}

void FeatureBodyBuilder::CutTorusRing(const Vec& centre, const Vec& axis, double ringDiameter,
                                      double tubeDiameter)
{
  const Vec d = unit(axis);
  // The tube's circle in a plane through the axis, spun once round it.
  const Vec    across = std::fabs(d[0]) < 0.9 ? Vec{1, 0, 0} : Vec{0, 1, 0};
  const double k      = across[0] * d[0] + across[1] * d[1] + across[2] * d[2];
  // A unit direction square to the axis, found as in basis(), along which the tube's centre is
  // moved off the axis.
  const Vec    radial = unit({across[0] - k * d[0], across[1] - k * d[1], across[2] - k * d[2]});
  // The cross product of the radial direction and the axis is the circle's normal, so the circle
  // lies in a plane that contains the axis, as the spin needs.
  const Vec    normal{radial[1] * d[2] - radial[2] * d[1], radial[2] * d[0] - radial[0] * d[2],
                   radial[0] * d[1] - radial[1] * d[0]};
  // A ring diameter of 40 puts the tube's centre 20 from the axis; a tube diameter of 6 then cuts
  // 3 deep into a boss of radius 20.
  const Vec    at       = along(centre, radial, ringDiameter / 2);
  tag_t        torus    = NULL_TAG;
  const QB_AXIS2_sf_t b = basis(at, normal, m_f);
  Check(QB_BODY_create_sheet_circle(tubeDiameter / 2 * m_f, &b, &torus), "circle");
  const QB_AXIS1_sf_t spin{{{centre[0] * m_f, centre[1] * m_f, centre[2] * m_f}},
                           {{d[0], d[1], d[2]}}};
  Check(QB_BODY_spin(torus, &spin, 2 * kPi), "spin");
  boolean(m_body, torus, QB_boolean_subtract);
}

double FeatureBodyBuilder::Volume() const
{
  QB_MASS_PROPS_r_t props{};
  Check(QB_TOPOL_eval_mass_props(1, &m_body, 1.0, nullptr, &props), "mass properties");
  // The modeller answers in kernel units cubed, so the factor is divided out three times: 0.00032
  // at a factor of 0.001 is 320000.
  return props.amount / (m_f * m_f * m_f);
}
} // namespace Vorn::Test
