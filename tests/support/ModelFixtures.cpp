/*
 * Builds test parts as modelling histories and pairs them with the volume and face count worked
 * out by hand from the same dimensions. A builder creates a part, adds a base feature and then the
 * features that refer to it, and calls UpdateOrThrow once after the last record, so a failing
 * record surfaces there as an exception. Parameters travel as flat lists of numbers whose order
 * must match the feature class they are passed with. The measuring helpers read the finished body,
 * so they need an updated part.
 */
#include "support/ModelFixtures.h"

#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/BossParms.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/SketchParms.h"
#include "modl/SlotParms.h"
#include "modl/SweepParms.h"
#include "part/Part.h"

#include <cmath>
#include <stdexcept>

namespace Vorn::Test
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// The origin is the centre of the bottom face: the block spans -x/2 to x/2 and -y/2 to y/2 and
// stands on z = 0. Hole positions in the builders count on this.
tag_t block(tag_t part, double x, double y, double z)
{
  return MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, x, y, z});
}

// A hole along -z from (x, y, top): through, or blind with depth and tip angle.
std::vector<double> hole(double x, double y, double top, double d, double depth, double tip,
                         bool through)
{
  return {x, y, top, 0, 0, -1, d, depth, tip, through ? 1.0 : 0.0};
}

// A closed rectangle u0..u1 x v0..v1 as sketch segments on the frame.
std::vector<double> rectangleSketch(const std::vector<double>& frame, double u0, double v0,
                                    double u1, double v1)
{
  // The frame is taken as a copy, so a caller can use one frame for several sketches. The first
  // corner is repeated as the fifth point, which lets the loop close the outline with its fourth
  // segment.
  std::vector<double> s         = frame;
  const double        pts[5][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}, {u0, v0}};
  for (int i = 0; i < 4; ++i)
    s.insert(s.end(), {0, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], 0});
  return s;
}
} // namespace

double BodyVolumeMm3(tag_t body)
{
  QB_TOPOL_eval_mass_props_o_t options;
  QB_MASS_PROPS_r_t            props{};
  if (QB_TOPOL_eval_mass_props(1, &body, 0.99, &options, &props) != 0)
    throw std::runtime_error("mass properties failed");
  // The kernel measures in metres, whatever the part's units, and a cubic metre is 1e9 cubic
  // millimetres: 0.00016 becomes 160000 for a plate 100 x 80 x 20.
  return props.amount * 1e9;
}

int BodyFaceCount(tag_t body)
{
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);
  return static_cast<int>(faces.size());
}

void UpdateOrThrow(tag_t part)
{
  std::vector<MODL_update_failure_t> failures;
  if (MODL_update_part(part, &failures) == 0)
    return;
  std::string text = "model update failed:";
  // The failures are joined into one text, so a test log shows each reported feature with its
  // message and not just the first.
  for (const auto& f : failures)
    text += " " + f.name + ": " + f.message + ";";
  throw std::runtime_error(text);
}

ModelFixture MakePlateWithHoles(const char* partName)
{
  ModelFixture m;
  m.part                    = PART_create_part(partName, PART_millimetres);
  m.base                    = block(m.part, 100, 80, 20);
  std::vector<double> cbore = hole(0, 0, 20, 10, 0, 0, true);
  // The counterbore's diameter and depth follow the common hole numbers; the countersink below
  // appends its diameter and its full angle in degrees instead.
  cbore.insert(cbore.end(), {18, 6});
  std::vector<double> csunk = hole(30, 0, 20, 10, 0, 0, true);
  csunk.insert(csunk.end(), {20, 90});
  m.features = {MODL_create_feature(m.part, SIMPLE_HOLE_PARMS::ThisClassId,
                                    hole(-30, 0, 20, 10, 0, 0, true), m.base),
                MODL_create_feature(m.part, CBORE_HOLE_PARMS::ThisClassId, cbore, m.base),
                MODL_create_feature(m.part, CSUNK_HOLE_PARMS::ThisClassId, csunk, m.base)};
  UpdateOrThrow(m.part);
  const double bore = kPi * 25 * 20;
  // Countersink 5 deep: a frustum from radius 5 to 10 less the bore's share of it.
  const double sink = kPi * 5 / 3 * (25 + 50 + 100) - kPi * 25 * 5;
  // In multiples of pi the holes remove 500, 500 + 336 and 500 + 166.7, which leaves about 153708
  // of 160000.
  m.volume          = 100 * 80 * 20 - bore - (bore + kPi * (81 - 25) * 6) - (bore + sink);
  // The plain hole adds its wall, the counterbore two walls and a ring-shaped floor, the
  // countersink a wall and a cone.
  m.faces           = 6 + 1 + 3 + 2;
  return m;
}

ModelFixture MakePlateWithThroughHoles(const std::vector<double>& diameters, const char* partName)
{
  // Holes sit at x = -45, -15, 15 and 45; a fifth would fall at 75, beyond the plate's end at 60.
  // Diameters must stay below 30, or neighbouring holes meet and the volume and face count no
  // longer hold. An empty list gives the plain plate.
  if (diameters.size() > 4)
    throw std::runtime_error("the plate takes at most four holes");
  ModelFixture m;
  m.part   = PART_create_part(partName, PART_millimetres);
  m.base   = block(m.part, 120, 40, 10);
  m.volume = 120 * 40 * 10;
  m.faces  = 6;
  double x = -45;
  for (const double d : diameters)
  {
    m.features.push_back(MODL_create_feature(m.part, SIMPLE_HOLE_PARMS::ThisClassId,
                                             hole(x, 0, 10, d, 0, 0, true), m.base));
    m.volume -= kPi * d * d / 4 * 10;
    m.faces += 1;
    x += 30;
  }
  UpdateOrThrow(m.part);
  return m;
}

ModelFixture MakeHoleMakingBlock(const char* partName)
{
  ModelFixture m;
  m.part                    = PART_create_part(partName, PART_millimetres);
  m.base                    = block(m.part, 200, 60, 30);
  std::vector<double> cbore = hole(-75, 0, 30, 10, 0, 0, true);
  cbore.insert(cbore.end(), {16, 6});
  std::vector<double> csunk = hole(-40, 0, 30, 10, 0, 0, true);
  csunk.insert(csunk.end(), {20, 90});
  // From the bottom face, into the material along +z.
  const auto up = [](double x, double d, double depth)
  { return std::vector<double>{x, 0, 0, 0, 0, 1, d, depth, 118, 0.0}; };
  m.features = {MODL_create_feature(m.part, CBORE_HOLE_PARMS::ThisClassId, cbore, m.base),
                MODL_create_feature(m.part, CSUNK_HOLE_PARMS::ThisClassId, csunk, m.base),
                MODL_create_feature(m.part, SIMPLE_HOLE_PARMS::ThisClassId,
                                    hole(-5, 0, 30, 10, 15, 118, false), m.base),
                MODL_create_feature(m.part, SIMPLE_HOLE_PARMS::ThisClassId, up(30, 8, 12), m.base),
                MODL_create_feature(m.part, SIMPLE_HOLE_PARMS::ThisClassId, up(65, 6, 10), m.base)};
  UpdateOrThrow(m.part);
  const double tan59 = std::tan(59.0 * kPi / 180.0);
  // A blind hole is its cylinder plus a cone of height r / tan 59, so depth is measured to the end
  // of the full diameter and not to the tip.
  const auto   blind = [&](double r, double depth)
  { return kPi * r * r * depth + kPi * r * r * (r / tan59) / 3; };
  const double bore = kPi * 25 * 30;
  const double sink = kPi * 5 / 3 * (25 + 50 + 100) - kPi * 25 * 5;
  m.volume          = 200 * 60 * 30 - (bore + kPi * (64 - 25) * 6) - (bore + sink) - blind(5, 15) -
             blind(4, 12) - blind(3, 10);
  m.faces = 6 + 3 + 2 + 3 * 2;
  return m;
}

ModelFixture MakePocketedPlate(const char* partName, bool inch)
{
  // Lengths are written in millimetres and scaled to the part's units, so both parts have the same
  // physical size. Angles stay unscaled, and the volume below takes s cubed to end up in part
  // units.
  const double s = inch ? 1.0 / 25.4 : 1.0;
  ModelFixture m;
  m.part = PART_create_part(partName, inch ? PART_inches : PART_millimetres);
  m.base = block(m.part, 100 * s, 80 * s, 25 * s);
  // The rounded rectangle on the top, counter-clockwise about +z: sides and quarter arcs.
  std::vector<double> sketch = {0, 0, 25 * s, 1, 0, 0, 0, 0, 1};
  const double        a = 15 * s, b = 10 * s, r = 5 * s, u = 20 * s, v = 15 * s;
  // A row starting with 0 is a line with its two end points; one starting with 1 is an arc with
  // centre, radius, and start and end angles in degrees. Each row must begin where the last one
  // ended: the first arc, centred at (15, -10) with radius 5, leads from (15, -15) to (20, -10).
  const double        segments[8][6] = {
             {0, -a, -v, a, -v, 0}, {1, a, -b, r, -90, 0},    {0, u, -b, u, b, 0},
             {1, a, b, r, 0, 90},   {0, a, v, -a, v, 0},      {1, -a, b, r, 90, 180},
             {0, -u, b, -u, -b, 0}, {1, -a, -b, r, 180, 270},
  };
  for (const auto& segment : segments)
    sketch.insert(sketch.end(), segment, segment + 6);
  const tag_t profile = MODL_create_feature(m.part, SKETCH_PARMS::ThisClassId, sketch);
  // The sketch normal points up out of the plate, so the extrusion distance is negative to cut
  // down into it.
  const tag_t pocket =
      MODL_create_feature(m.part, SWEEP_extruded_parms::ThisClassId,
                          {SWEEP_based_parms::kSubtract, -10 * s, 0}, m.base, profile);
  // This hole starts on the pocket's floor at 25 - 10 = 15, so it has to come after the pocket in
  // the history.
  const tag_t drilled = MODL_create_feature(m.part, SIMPLE_HOLE_PARMS::ThisClassId,
                                            hole(0, 0, 15 * s, 6 * s, 8 * s, 118, false), m.base);
  m.features          = {profile, pocket, drilled};
  UpdateOrThrow(m.part);
  const double pocketArea = 40 * 30 - (4 - kPi) * 25;
  const double tip        = 3 / std::tan(59 * kPi / 180);
  m.volume = (100 * 80 * 25 - pocketArea * 10 - kPi * 9 * 8 - kPi * 9 * tip / 3) * s * s * s;
  // The pocket adds eight walls and a floor, the drilled hole a wall and a cone.
  m.faces  = 6 + 9 + 2;
  return m;
}

double FaceLowZ(tag_t face)
{
  double box[6] = {};
  VK_face_ask_data(face, nullptr, nullptr, nullptr, box, nullptr, nullptr, nullptr);
  return box[2];
}

// For a level plane the low z of its box is its height, so facing up and matching z identify the
// face. z is in kernel units, the tolerance too; NULL_TAG means no face matched.
tag_t UpFaceAt(tag_t body, double z)
{
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);
  for (tag_t f : faces)
  {
    double n[3] = {};
    if (VK_get_planar_face_normal(f, n) == 1 && n[2] > 0.999 && std::abs(FaceLowZ(f) - z) < 1e-9)
      return f;
  }
  return NULL_TAG;
}

PocketPicks PickPocketedPlate(const char* partName, bool inch)
{
  PocketPicks p;
  p.model        = MakePocketedPlate(partName, inch);
  // Both branches come to 0.001, because the plate is equally large in either part and the heights
  // 25 and 15 below are millimetre figures.
  p.partToKernel = inch ? 0.0254 / 25.4 : 0.001;
  p.body         = FREC_ask_body_of_frec(p.model.base);
  p.top          = UpFaceAt(p.body, 25 * p.partToKernel);
  p.floor        = UpFaceAt(p.body, 15 * p.partToKernel);
  tag_t loops = NULL_TAG, loop = NULL_TAG;
  int   n = 0;
  QE_crlist(QB_CLASS_list, &loops);
  VK_face_ask_hole_loops(p.top, loops);
  // The first loop is the pocket's rim: the drilled hole opens on the pocket's floor, so the top
  // face has no other inner loop.
  QE_gtinli(loops, 0, &loop);
  QE_lenlst(loop, &n);
  for (int i = 0; i < n; ++i)
  {
    tag_t edge = NULL_TAG;
    QE_gtinli(loop, i, &edge);
    p.rim.push_back(edge);
  }
  // The list goes only after the edge tags have been copied into rim.
  QE_delent(loops);
  return p;
}

ModelFixture MakeBlindDrilledPart(const char* partName, double depth)
{
  ModelFixture m;
  m.part     = PART_create_part(partName, PART_millimetres);
  m.base     = block(m.part, 100, 80, 40);
  m.features = {MODL_create_feature(m.part, SIMPLE_HOLE_PARMS::ThisClassId,
                                    hole(0, 0, 40, 10, depth, 118, false), m.base)};
  UpdateOrThrow(m.part);
  const double tip = 5 / std::tan(59 * kPi / 180);
  // The formula holds while the point stays inside the block: its tip is 3.004 high, so depth must
  // stay below about 36.99.
  m.volume         = 100 * 80 * 40 - kPi * 25 * depth - kPi * 25 * tip / 3;
  m.faces          = 6 + 2;
  return m;
}

ModelFixture MakeSlottedBlock(const char* partName)
{
  ModelFixture m;
  m.part     = PART_create_part(partName, PART_millimetres);
  m.base     = block(m.part, 100, 80, 40);
  m.features = {MODL_create_feature(m.part, SLOT_PARMS::ThisClassId,
                                    {0, 0, 40, 0, 0, -1, 0, 1, 0, 100, 12, 10}, m.base)};
  UpdateOrThrow(m.part);
  // The slot is 100 long but the block measures only 80 along y, so it runs out at both ends and
  // just 80 counts.
  m.volume = 100 * 80 * 40 - 80 * 12 * 10;
  m.faces  = 7 + 3; // the top face falls in two
  return m;
}

ModelFixture MakePlateWithBoss(const char* partName)
{
  ModelFixture m;
  m.part     = PART_create_part(partName, PART_millimetres);
  m.base     = block(m.part, 100, 80, 10);
  m.features = {
      MODL_create_feature(m.part, BOSS_PARMS::ThisClassId, {0, 0, 10, 0, 0, 1, 20, 15}, m.base)};
  UpdateOrThrow(m.part);
  m.volume = 100 * 80 * 10 + kPi * 100 * 15;
  m.faces  = 6 + 2;
  return m;
}

ModelFixture MakeGroovedBar(const char* partName)
{
  ModelFixture m;
  m.part = PART_create_part(partName, PART_millimetres);
  // Sketches in the xz plane: sketch u along x, v along z.
  const std::vector<double> frame = {0, 0, 0, 1, 0, 0, 0, -1, 0};
  const std::vector<double> axis  = {0, 0, 0, 0, 0, 1, 360};
  const tag_t               barSketch =
      MODL_create_feature(m.part, SKETCH_PARMS::ThisClassId, rectangleSketch(frame, 0, 0, 20, 60));
  std::vector<double> create = {SWEEP_based_parms::kCreate};
  create.insert(create.end(), axis.begin(), axis.end());
  m.base =
      MODL_create_feature(m.part, SWEEP_revolved_parms::ThisClassId, create, NULL_TAG, barSketch);
  // The groove's profile reaches from radius 15 to 25, past the bar's radius of 20, so the cut is
  // open to the outside and only the ring from 15 to 20 is removed.
  const tag_t         grooveSketch = MODL_create_feature(m.part, SKETCH_PARMS::ThisClassId,
                                                         rectangleSketch(frame, 15, 20, 25, 30));
  std::vector<double> cut          = {SWEEP_based_parms::kSubtract};
  cut.insert(cut.end(), axis.begin(), axis.end());
  const tag_t groove =
      MODL_create_feature(m.part, SWEEP_revolved_parms::ThisClassId, cut, m.base, grooveSketch);
  m.features = {barSketch, grooveSketch, groove};
  UpdateOrThrow(m.part);
  m.volume = kPi * 400 * 60 - kPi * (400 - 225) * 10;
  m.faces  = 2 + 2 + 3; // ends, the split mantle, the groove's floor and sides
  return m;
}
// ---- setup command plates ----

ModelFixture MakePlateWithSixAndTenHoles(const char* partName)
{
  ModelFixture m;
  m.part = PART_create_part(partName, PART_millimetres);
  m.base = block(m.part, 120, 80, 20);
  // Each row holds x, y and diameter, two holes of 6 followed by two of 10; the volume below
  // relies on that split.
  const double holes[][3] = {{-45, -20, 6}, {-15, 20, 6}, {15, -20, 10}, {45, 20, 10}};
  for (const auto& h : holes)
    m.features.push_back(MODL_create_feature(m.part, SIMPLE_HOLE_PARMS::ThisClassId,
                                             hole(h[0], h[1], 20, h[2], 0, 0, true), m.base));
  UpdateOrThrow(m.part);
  m.volume = 120 * 80 * 20 - 2 * kPi * 9 * 20 - 2 * kPi * 25 * 20;
  m.faces  = 6 + 4;
  return m;
}
} // namespace Vorn::Test
