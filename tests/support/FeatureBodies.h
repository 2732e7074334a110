#pragma once
// Bodies with round features, built by Booleans through the kernel calls, with what was removed.
//
// A feature is given by its kind, the point where it opens (on the body's surface), the direction
// into the material and its sizes; lengths in part units, scaled by the part-to-kernel factor.
// A hole is a stack of steps from the opening, each a diameter and a cylinder length, with an
// optional entry cone and a through exit, a flat bottom or a drill point. The tool of each feature
// reaches out of the material, so faces are cut cleanly; Removed() is the volume taken out of
// the stock (part units cubed), measured by the modeller.

#include "sys/Types.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Vorn::Test
{
using Vec = std::array<double, 3>;

struct HoleStep
{
  double diameter = 10.0;
  double length   = 10.0; // of the cylinder, along the axis
};

struct RoundSpec
{
  enum Kind
  {
    hole,
    boss
  } kind = hole;
  Vec                   at{0, 0, 0};
  Vec                   into{0, 0, -1};
  std::vector<HoleStep> steps{{10.0, 10.0}};
  // The entry cone: its axial depth and its angle to the axis (degrees); 0 depth for none.
  double entryDepth = 0.0, entryAngle = 45.0;
  // The end: through (the last step runs on beyond the body), a flat bottom, or a point of the
  // given included angle.
  enum End
  {
    through,
    flat,
    point
  } end             = through;
  double pointAngle = 118.0;
  // A boss: its diameter and height (the first step), standing out against `into`.
};

// The body as other systems often write it, through a STEP file at the path: every surface and
// curve free-form and the faces over 300 square millimetres split in pieces, read back. NULL_TAG
// when the file cannot be written or does not read back as one solid.
tag_t ThroughStepFile(tag_t body, const std::string& path, double partToKernel);

class FeatureBodyBuilder
{
public:
  explicit FeatureBodyBuilder(double partToKernel) : m_f(partToKernel) {}

  // Stock: a block lx by ly by lz standing on z = 0 centred on the z axis, or a shaft of the
  // diameter along x from x = 0 to length.
  tag_t Block(double lx = 100.0, double ly = 80.0, double lz = 40.0);
  tag_t Shaft(double diameter, double length);

  void Add(const RoundSpec& spec);
  // Holes on a columns by rows grid from the top of an lx by ly by 40 block: through, blind
  // drilled, counterbored and countersunk in turn.
  void AddHoleGrid(int columns, int rows, double lx = 100.0, double ly = 80.0);
  // The same holes cut in one multi-tool subtraction: the same body, built in time that grows
  // with the holes rather than with holes times faces, for plates of thousands of holes.
  void CutHoleGrid(int columns, int rows, double lx = 100.0, double ly = 80.0);
  // Round features cut into the stock in one multi-tool subtraction (no bosses).
  void CutAll(const std::vector<RoundSpec>& specs);
  // A plain box cut out of the stock (a slot or a cavity), corner at low, sizes along x, y, z.
  void CutBox(const Vec& low, const Vec& size);
  // A box cut whose four edges along z are rounded to the radius (a milled pocket's corners).
  void CutRoundedBox(const Vec& low, const Vec& size, double radius);
  // A box cut whose four edges round its bottom face are rounded to the floor radius (a pocket
  // milled with a bull-nose cutter); edges outside the stock leave nothing.
  void CutFilletedBox(const Vec& low, const Vec& size, double floorRadius);
  // A closed pocket milled with a bull-nose cutter: the box's four edges along z rounded to the
  // corner radius and its floor's edges to the smaller floor radius, the corners between them
  // quarter tori.
  void CutBullNoseBox(const Vec& low, const Vec& size, double cornerRadius, double floorRadius);
  // A pocket with drafted walls: the box's floor at low, its sides leaning outward by the draft
  // angle (degrees) as they rise the height size[2].
  void CutDraftedBox(const Vec& low, const Vec& size, double draft);
  // Cuts away where the body lies beyond every one of the planes (a point and the normal pointing
  // to the side taken away): one plane along an edge is a chamfer, two a slanted step.
  void CutBeyondPlanes(const std::vector<std::pair<Vec, Vec>>& planes);
  // Turns the body a quarter turn about the y axis, so that what was cut into its top (z up) now
  // opens on its +x side: x becomes z, z becomes -x.
  void TurnTopToSide();
  // A plain box added to the stock (an island or a rib).
  void AddBox(const Vec& low, const Vec& size);
  // A cylinder of the diameter cut out of the stock along an axis, from `from` for length.
  void CutCylinder(const Vec& from, const Vec& axis, double diameter, double length);
  // A ring between two diameters cut out along an axis, from `from` for the width: a groove with
  // a square floor round a boss (inner diameter its floor) or, wider than a bore, in it.
  void CutRing(const Vec& from, const Vec& axis, double inner, double outer, double width);
  // A full round groove: a torus about the axis through `centre`, its tube's centre on the
  // circle of the ring diameter, cut out of the stock.
  void CutTorusRing(const Vec& centre, const Vec& axis, double ringDiameter, double tubeDiameter);

  tag_t  Body() const { return m_body; }
  double StockVolume() const { return m_stock; }
  double Volume() const; // of the body now

private:
  tag_t  tool(const RoundSpec& spec) const;
  double m_f;
  tag_t  m_body  = NULL_TAG;
  double m_stock = 0.0;
};
} // namespace Vorn::Test
