#pragma once
// Modelled parts for tests of patterns, sets, copies, Booleans, threads and hole packages:
// millimetre parts built by their modelling history, with the closed-form volume of the result.
// Every builder makes a new part, adds its records, updates it and raises std::runtime_error when
// a record fails. features lists the records named in each builder's comment, in that order.

#include "support/ModelFixtures.h"

namespace Vorn::Test
{
// Plate 100 x 80 x 20 with a through hole of diameter 10 at (-30, 0) and a circular pattern of 4
// about the z axis by 90 degrees. features: master hole, set, three instances.
ModelFixture MakeCircularHolePattern(const char* partName = "hole_pattern");
// Plate 100 x 80 x 20 with a through hole of diameter 8 at (-40, -25) and a linear pattern of 3,
// 20 apart along x. features: master hole, set, two instances.
ModelFixture MakeLinearHolePattern(const char* partName = "hole_row");
// Plate 100 x 80 x 10 with a boss of diameter 20, height 15 at (20, 10) mirrored in the plane
// x = 0. features: boss, mirror pattern, mirrored boss.
ModelFixture MakeMirroredBoss(const char* partName = "mirrored_boss");
// Plate 100 x 80 x 20 with through holes of diameter 10 at (-30, 0) and (30, 0) grouped in a
// feature set. features: hole, hole, set.
ModelFixture MakeFeatureSetPart(const char* partName = "feature_set");
// Plate 100 x 80 x 10 with a through hole of diameter 10 at (-30, 0), a boss of diameter 20,
// height 15 at (20, 0) and a datum coordinate system, grouped in a user-defined feature set.
// features: hole, boss, csys, set.
ModelFixture MakeUserDefinedFeatureSet(const char* partName = "udf_set");
// Block 60 x 40 x 30 with a through hole of diameter 10 along z at the centre, and a copy of its
// body. base: the block; features: hole, copy. volume: of each body.
ModelFixture MakeCopiedBody(const char* partName = "copied_body");
// Block 60 x 40 x 30 with a through hole of diameter 10 along z at (15, 5), and the mirror image
// of its body in the plane x = 100 (block centred on x = 200, hole at (185, 5)). base: the block;
// features: hole, mirror. volume: of each body.
ModelFixture MakeMirroredBody(const char* partName = "mirrored_body");
// Stock 100 x 80 x 20, its extracted body, and a tool block 20 x 20 x 40 standing at z = 10 on the
// centre, subtracted from the extract. base: the stock; features: extract, tool, subtract.
// volume: of the extract after the subtraction.
ModelFixture MakeExtractAndSubtract(const char* partName = "extract_subtract");
// Plate 100 x 80 x 20 with a through hole of diameter 8.5 at the centre and an M10 x 1.5 symbolic
// thread of length 15 on its wall. features: hole, thread.
ModelFixture MakeThreadedHole(const char* partName = "threaded_hole");
// Plate 100 x 80 x 20 with a hole package of three blind holes of diameter 6.8, depth 15 and a
// 118 degree point at (-30, 0), (0, 20) and (30, 0), threaded form (M8 x 1.25).
// features: package, the three holes.
ModelFixture MakeHolePackage(const char* partName = "hole_package");
} // namespace Vorn::Test

namespace Vorn::Test
{
// What identification from the modelling history meets, on one part: plate 160 x 120 x 20 with a
// through hole of diameter 8.5 at (-60, -40) carrying an M10 x 1.5 symbolic thread; a user-defined
// feature of a through hole of diameter 6 at (-60, 40) and a boss of diameter 10, height 10 at
// (60, 40); a screw-clearance hole package of two through holes of diameter 9 at (10, 10) and
// (25, 10) in a circular pattern of four copies about the z axis (90 degrees); and the mirror image
// of the plate's body in the plane x = 100. features: hole, thread, member hole, member boss,
// user-defined set, package, its two holes, pattern, its six instances, mirror.
ModelFixture MakeIdentificationHistory(const char* partName = "identification_history");
} // namespace Vorn::Test
