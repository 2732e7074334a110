#pragma once
// Modelled parts for tests: millimetre parts whose bodies are built by their modelling history
// (records of the host's modelling history), with the closed-form volume and face count of the
// result. Every builder makes a new part, adds its records, updates it and raises
// std::runtime_error when a record fails.

#include "sys/Types.h"

#include <string>
#include <vector>

namespace Vorn::Test
{
struct ModelFixture
{
  tag_t              part = NULL_TAG;
  tag_t              base = NULL_TAG; // the record that makes the body
  std::vector<tag_t> features;        // the records on it, in history order
  double             volume = 0.0;    // mm^3
  int                faces  = 0;
};

// Plate 100 x 80 x 20 with three through holes of diameter 10 along -z: simple at x = -30,
// counterbored (18, depth 6) at x = 0, countersunk (20, 90 degrees) at x = 30.
ModelFixture MakePlateWithHoles(const char* partName = "plate_holes");
// Plate 120 x 40 x 10 with simple through holes along -z of the diameters given, 30 apart along x
// from x = -45 (at most four).
ModelFixture MakePlateWithThroughHoles(const std::vector<double>& diameters,
                                       const char*                partName = "through_holes");
// Block 200 x 60 x 30 with the holes a hole-making process machines: from the top along -z a
// through hole of diameter 10 counterbored to 16, depth 6, at x = -75; a through hole of diameter
// 10 countersunk to 20 at 90 degrees at x = -40; a blind hole of diameter 10, depth 15, 118 degree
// point at x = -5; from the bottom along +z blind holes of diameter 8, depth 12 at x = 30 and of
// diameter 6, depth 10 at x = 65 (both with a 118 degree point). features in that order.
ModelFixture MakeHoleMakingBlock(const char* partName = "hole_making_block");
// Block 100 x 80 x 40 with a blind hole of diameter 10, depth 25, 118 degree drill point, from
// the top at the centre.
ModelFixture MakeBlindDrilledPart(const char* partName = "blind_hole", double depth = 25.0);
// Block 100 x 80 x 40 with a slot 12 wide, 10 deep across the top along y.
ModelFixture MakeSlottedBlock(const char* partName = "slot");
// Plate 100 x 80 x 10 with a boss of diameter 20 and height 15 on its top.
ModelFixture MakePlateWithBoss(const char* partName = "boss");
// Round bar of radius 20 and length 60 (revolved sketch) with a groove from radius 15 between
// z = 20 and z = 30 (revolved sketch, subtracted). features: bar sketch, groove sketch, groove.
ModelFixture MakeGroovedBar(const char* partName = "groove");
// Plate 100 x 80 x 25 mm with a pocket 40 x 30, 10 deep, corner radii 5, from the top at the centre
// (a sketch on the top, extruded and subtracted) and a blind hole of diameter 6, depth 8 with a
// 118 degree drill point at the centre of the pocket floor. In an inch part every size is the same
// length in inches (divided by 25.4). features: the pocket's sketch, the pocket, the hole; the
// pocket's start (SWEEP_extruded_parms::kStart, -10 part units) is its depth below the top;
// volume in the part's units cubed.
ModelFixture MakePocketedPlate(const char* partName = "pocket_plate", bool inch = false);

// What a user picks on the pocketed plate: its body, the pocket's floor, the plate's top and the
// pocket's rim (the edges of the top's hole loop: four sides and four corners).
struct PocketPicks
{
  ModelFixture       model;
  tag_t              body  = NULL_TAG;
  tag_t              floor = NULL_TAG;
  tag_t              top   = NULL_TAG;
  std::vector<tag_t> rim;
  double             partToKernel = 0.001;
};
PocketPicks PickPocketedPlate(const char* partName, bool inch = false);
// The lowest height of a face (kernel units), and the planar face facing up at height z
// (NULL_TAG for none).
double FaceLowZ(tag_t face);
tag_t  UpFaceAt(tag_t body, double z);

// Volume of a kernel body in mm^3 (millimetre parts).
double BodyVolumeMm3(tag_t body);
int    BodyFaceCount(tag_t body);
// Throws std::runtime_error with the failures when the update fails.
void UpdateOrThrow(tag_t part);

// ---- setup command plates ----
// Plate 120 x 80 x 20 with simple through holes along -z: diameter 6 at (-45, -20) and (-15, 20),
// diameter 10 at (15, -20) and (45, 20); features in that order.
ModelFixture MakePlateWithSixAndTenHoles(const char* partName = "plate_6_10");
} // namespace Vorn::Test
