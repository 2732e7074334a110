/*
 * Builds parts with known feature histories and stores beside each the volume and face count
 * worked out by hand, for comparison with the modelled result. Each maker creates a millimetre
 * part and a base block, adds features to it, lists their tags and updates the part. Where a later
 * step needs a real body or face, the part is also updated midway. The expected figures repeat the
 * sizes given to the features, so the two must be changed together.
 */
#include "support/HistoryFixtures2.h"

#include "modl/BlockParms.h"
#include "modl/BooleanParms.h"
#include "modl/BossParms.h"
#include "modl/CopyBody.h"
#include "modl/DatumCsysParms.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/HolePackage.h"
#include "modl/HoleParms.h"
#include "modl/InstanceSet.h"
#include "modl/SymbolicThread.h"
#include "part/Part.h"

#include <cmath>
#include <stdexcept>

namespace Vorn::Test
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// The six values are a position and three sizes. The makers place features at negative x and y and
// at the top height z, so they rely on the block being centred on the z axis and standing on atZ.
tag_t block(tag_t part, double x, double y, double z, double atZ = 0.0)
{
  return MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, atZ, x, y, z});
}

// The values are the point, the downward direction, the diameter, the depth and tip angle left at
// 0, and a final 1 for through. The blind holes in MakeHolePackage give 15, 118 and 0 in the last
// three places.
std::vector<double> throughHole(double x, double y, double top, double d)
{
  return {x, y, top, 0, 0, -1, d, 0, 0, 1.0};
}

tag_t simpleHole(tag_t part, tag_t base, double x, double y, double top, double d)
{
  return MODL_create_feature(part, SIMPLE_HOLE_PARMS::ThisClassId, throughHole(x, y, top, d), base);
}

// Unlike a hole, a boss points up, away from the block; the last two values are its diameter and
// height.
tag_t boss(tag_t part, tag_t base, double x, double y, double top, double d, double h)
{
  return MODL_create_feature(part, BOSS_PARMS::ThisClassId, {x, y, top, 0, 0, 1, d, h}, base);
}
} // namespace

ModelFixture MakeCircularHolePattern(const char* partName)
{
  ModelFixture m;
  m.part                    = PART_create_part(partName, PART_millimetres);
  m.base                    = block(m.part, 100, 80, 20);
  const tag_t        master = simpleHole(m.part, m.base, -30, 0, 20, 10);
  std::vector<tag_t> instances;
  // Four places 90 degrees apart about the z axis, the master at (-30, 0) being one of them.
  const tag_t        set = ISET_create_iset(m.part, ISET_circular_parms::ThisClassId,
                                            {4, 0, 0, 0, 0, 0, 1, 90}, master, &instances);
  m.features             = {master, set};
  m.features.insert(m.features.end(), instances.begin(), instances.end());
  UpdateOrThrow(m.part);
  // The count of 4 includes the master: each hole of radius 5 through 20 removes 25 * 20 * pi.
  m.volume = 100 * 80 * 20 - 4 * kPi * 25 * 20;
  // A through hole adds only its wall, as it opens in faces the block already has.
  m.faces  = 6 + 4;
  return m;
}

ModelFixture MakeLinearHolePattern(const char* partName)
{
  ModelFixture m;
  m.part                    = PART_create_part(partName, PART_millimetres);
  m.base                    = block(m.part, 100, 80, 20);
  const tag_t        master = simpleHole(m.part, m.base, -40, -25, 20, 8);
  std::vector<tag_t> instances;
  // Three holes with a step of 20, the master counted as the first.
  const tag_t        set =
      ISET_create_iset(m.part, ISET_linear_parms::ThisClassId, {3, 20, 0, 0}, master, &instances);
  m.features = {master, set};
  m.features.insert(m.features.end(), instances.begin(), instances.end());
  UpdateOrThrow(m.part);
  // Diameter 8 gives the squared radius of 16 used here.
  m.volume = 100 * 80 * 20 - 3 * kPi * 16 * 20;
  m.faces  = 6 + 3;
  return m;
}

ModelFixture MakeMirroredBoss(const char* partName)
{
  ModelFixture m;
  m.part                      = PART_create_part(partName, PART_millimetres);
  m.base                      = block(m.part, 100, 80, 10);
  const tag_t        master   = boss(m.part, m.base, 20, 10, 10, 20, 15);
  // The plane x = 0 carries the boss from (20, 10) to (-20, 10). The centres are 40 apart and the
  // radius is 10, so the two do not meet and their volumes simply add.
  const double       point[3] = {0, 0, 0}, normal[3] = {1, 0, 0};
  std::vector<tag_t> instances;
  const tag_t        set = DM_create_mirror_pattern(m.part, {master}, point, normal, &instances);
  // at() throws if the mirror returned no instance, rather than storing a bad tag.
  m.features             = {master, set, instances.at(0)};
  UpdateOrThrow(m.part);
  m.volume = 100 * 80 * 10 + 2 * kPi * 100 * 15;
  // Each boss adds two faces, its side and its top.
  m.faces  = 6 + 2 * 2;
  return m;
}

ModelFixture MakeFeatureSetPart(const char* partName)
{
  ModelFixture m;
  m.part        = PART_create_part(partName, PART_millimetres);
  m.base        = block(m.part, 100, 80, 20);
  const tag_t a = simpleHole(m.part, m.base, -30, 0, 20, 10);
  const tag_t b = simpleHole(m.part, m.base, 30, 0, 20, 10);
  // The set only groups the two holes, so the figures below count the holes and nothing for the
  // set.
  m.features    = {a, b, FSET_create_fset(m.part, {a, b})};
  UpdateOrThrow(m.part);
  m.volume = 100 * 80 * 20 - 2 * kPi * 25 * 20;
  m.faces  = 6 + 2;
  return m;
}

ModelFixture MakeUserDefinedFeatureSet(const char* partName)
{
  ModelFixture m;
  m.part        = PART_create_part(partName, PART_millimetres);
  m.base        = block(m.part, 100, 80, 10);
  const tag_t h = simpleHole(m.part, m.base, -30, 0, 10, 10);
  const tag_t b = boss(m.part, m.base, 20, 0, 10, 20, 15);
  // The coordinate system sits at the centre of the boss's top, 10 + 15 = 25 high, and adds
  // neither volume nor faces.
  const tag_t c =
      MODL_create_feature(m.part, DATUM_CSYS_parms::ThisClassId, {20, 0, 25, 1, 0, 0, 0, 1, 0});
  const tag_t set = FSET_create_fset(m.part, {h, b, c}, UDFS_parms::ThisClassId);
  FREC_set_custom_name(set, UString::FromUtf8("LOCATING_PIN"));
  m.features = {h, b, c, set};
  UpdateOrThrow(m.part);
  m.volume = 100 * 80 * 10 - kPi * 25 * 10 + kPi * 100 * 15;
  // One face for the hole's wall and two for the boss.
  m.faces  = 6 + 1 + 2;
  return m;
}

ModelFixture MakeCopiedBody(const char* partName)
{
  ModelFixture m;
  m.part         = PART_create_part(partName, PART_millimetres);
  m.base         = block(m.part, 60, 40, 30);
  const tag_t h  = simpleHole(m.part, m.base, 0, 0, 30, 10);
  const tag_t cp = COPY_BODY_create_frec(m.part, h);
  m.features     = {h, cp};
  UpdateOrThrow(m.part);
  // The figures describe a single block with its hole, not the original and the copy together.
  m.volume = 60 * 40 * 30 - kPi * 25 * 30;
  m.faces  = 7;
  return m;
}

ModelFixture MakeMirroredBody(const char* partName)
{
  ModelFixture m;
  m.part                = PART_create_part(partName, PART_millimetres);
  m.base                = block(m.part, 60, 40, 30);
  const tag_t  h        = simpleHole(m.part, m.base, 15, 5, 30, 10);
  // The block ends at x = 30, so its image beyond the plane x = 100 stands clear of it. The hole
  // is off centre, which makes the mirrored body differ from one that was merely moved.
  const double point[3] = {100, 0, 0}, normal[3] = {1, 0, 0};
  m.features = {h, MODL_create_mirror_body(m.part, h, point, normal)};
  UpdateOrThrow(m.part);
  // As for the copied body, this is the volume of one body, which mirroring does not change.
  m.volume = 60 * 40 * 30 - kPi * 25 * 30;
  m.faces  = 7;
  return m;
}

ModelFixture MakeExtractAndSubtract(const char* partName)
{
  ModelFixture m;
  m.part = PART_create_part(partName, PART_millimetres);
  m.base = block(m.part, 100, 80, 20);
  // The block must exist as a body before its body can be asked for and extracted.
  UpdateOrThrow(m.part);
  tag_t extract = NULL_TAG;
  if (EXTRBDY_create_frec(m.part, {FREC_ask_body_of_frec(m.base)}, &extract) != 0)
    throw std::runtime_error("extract failed");
  // The tool stands at z = 10 and rises well past the top at 20, so only its lowest 10 cut the
  // block and the pocket's mouth is open.
  const tag_t tool     = block(m.part, 20, 20, 40, 10);
  const tag_t subtract = ModlFeature::CreateBooleanFeature(
      m.part, ModlFeature::BooleanParameters::kSubtract, BREF_ask_bref_of_frec(extract),
      {BREF_ask_bref_of_frec(tool)});
  m.features = {extract, tool, subtract};
  UpdateOrThrow(m.part);
  m.volume = 100 * 80 * 20 - 20 * 20 * 10;
  // The pocket adds four walls and a floor.
  m.faces  = 6 + 5;
  return m;
}

ModelFixture MakeThreadedHole(const char* partName)
{
  ModelFixture m;
  m.part        = PART_create_part(partName, PART_millimetres);
  m.base        = block(m.part, 100, 80, 20);
  const tag_t h = simpleHole(m.part, m.base, 0, 0, 20, 8.5);
  // The thread is attached to a face, and the hole's wall can only be asked for once the part has
  // been updated.
  UpdateOrThrow(m.part);
  std::vector<tag_t> faces;
  FEAT_ask_kt_faces_of_frec(m.part, h, faces);
  if (faces.size() != 1)
    throw std::runtime_error("the hole should have one wall");
  const tag_t thread =
      THD_create_symb_thd(faces[0], {10, 8.376, 1.5, 60, 15, 1, 1}, "Metric", "Cut", "M10x1.5");
  m.features = {h, thread};
  UpdateOrThrow(m.part);
  // The thread is symbolic and removes nothing, so only the 8.5 hole of radius 4.25 counts, and
  // the faces stay at 6 + 1.
  m.volume = 100 * 80 * 20 - kPi * 4.25 * 4.25 * 20;
  m.faces  = 7;
  return m;
}

ModelFixture MakeHolePackage(const char* partName)
{
  ModelFixture m;
  m.part = PART_create_part(partName, PART_millimetres);
  m.base = block(m.part, 100, 80, 20);
  ModlFeature::HolePackageDefinition d;
  d.formKind        = 2;
  d.depthLimit      = 0;
  d.sewTolerance    = 0.01;
  d.standard        = "ISO";
  d.screwType       = "Metric Coarse";
  d.size            = "M8x1.25";
  d.fit             = "0.75D";
  d.startChamfer[0] = 0.5;
  d.startChamfer[1] = 90;
  std::vector<tag_t> holes;
  // One set of blind hole values, diameter 6.8 and depth 15 with a 118 degree tip, is applied at
  // each of the three points.
  const tag_t        package = ModlFeature::HolePackageUtils::CreateHolePackage(
             m.part, m.base, d, SIMPLE_HOLE_PARMS::ThisClassId, {0, 0, 20, 0, 0, -1, 6.8, 15, 118, 0},
             {{-30, 0, 20}, {0, 20, 20}, {30, 0, 20}}, &holes);
  m.features = {package};
  m.features.insert(m.features.end(), holes.begin(), holes.end());
  UpdateOrThrow(m.part);
  const double r    = 3.4;
  // The drill point is a cone below the 15 depth, with height 3.4 / tan(59), about 2.04, and a
  // volume of about 24.7.
  const double cone = kPi * r * r * (r / std::tan(59.0 * kPi / 180.0)) / 3.0;
  m.volume          = 100 * 80 * 20 - 3 * (kPi * r * r * 15 + cone);
  // Each blind hole adds two faces, its wall and its conical bottom.
  m.faces           = 6 + 3 * 2;
  return m;
}
} // namespace Vorn::Test

namespace Vorn::Test
{
// Puts a threaded hole, a user-defined set, a patterned hole package and a mirrored body into one
// history. The block is larger than elsewhere so that these features stay clear of each other.
ModelFixture MakeIdentificationHistory(const char* partName)
{
  ModelFixture m;
  m.part        = PART_create_part(partName, PART_millimetres);
  m.base        = block(m.part, 160, 120, 20);
  const tag_t h = simpleHole(m.part, m.base, -60, -40, 20, 8.5);
  // The update comes before the rest of the history because the thread needs the hole's wall face.
  UpdateOrThrow(m.part);
  std::vector<tag_t> walls;
  FEAT_ask_kt_faces_of_frec(m.part, h, walls);
  if (walls.size() != 1)
    throw std::runtime_error("the hole should have one wall");
  const tag_t thread =
      THD_create_symb_thd(walls[0], {10, 8.376, 1.5, 60, 15, 1, 1}, "Metric", "Cut", "M10x1.5");
  const tag_t memberHole = simpleHole(m.part, m.base, -60, 40, 20, 6);
  const tag_t memberBoss = boss(m.part, m.base, 60, 40, 20, 10, 10);
  const tag_t udf = FSET_create_fset(m.part, {memberHole, memberBoss}, UDFS_parms::ThisClassId);
  ModlFeature::HolePackageDefinition d;
  d.formKind   = 1;
  d.depthLimit = 3;
  d.standard   = "ISO";
  d.screwType  = "Socket Head Cap Screw";
  d.size       = "M8";
  d.fit        = "Normal";
  std::vector<tag_t> holes;
  const tag_t        package = ModlFeature::HolePackageUtils::CreateHolePackage(
             m.part, m.base, d, SIMPLE_HOLE_PARMS::ThisClassId, throughHole(0, 0, 20, 9),
             {{10, 10, 20}, {25, 10, 20}}, &holes);
  std::vector<tag_t> instances;
  // The pattern's master is the whole package, so each of the four places carries both of its
  // holes, 8 in all.
  const tag_t        set      = ISET_create_iset(m.part, ISET_circular_parms::ThisClassId,
                                                 {4, 0, 0, 0, 0, 0, 1, 90}, package, &instances);
  const double       point[3] = {100, 0, 0}, normal[3] = {1, 0, 0};
  // The block reaches x = 80, so the image beyond the plane x = 100 is a separate body and is left
  // out of the volume and faces below.
  const tag_t        mirror = MODL_create_mirror_body(m.part, m.base, point, normal);
  // The tags are listed in the order in which the features were created, with the members of the
  // package and of the pattern directly after their owner.
  m.features                = {h, thread, memberHole, memberBoss, udf, package};
  m.features.insert(m.features.end(), holes.begin(), holes.end());
  m.features.push_back(set);
  m.features.insert(m.features.end(), instances.begin(), instances.end());
  m.features.push_back(mirror);
  UpdateOrThrow(m.part);
  // In order: the block, the 8.5 threaded hole, the 6 hole, the boss of radius 5 and height 10,
  // and the eight package holes of diameter 9.
  m.volume = 160 * 120 * 20 - kPi * 4.25 * 4.25 * 20 - kPi * 9 * 20 + kPi * 25 * 10 -
             8 * kPi * 4.5 * 4.5 * 20;
  // The block's 6, one wall for each of the two single holes, two for the boss and eight package
  // walls make 18.
  m.faces = 6 + 1 + 1 + 2 + 8;
  return m;
}
} // namespace Vorn::Test
