// Hole sections along the axis on real kernel bores: relations between holes, the merged tops and
// bottoms of a hole's faces and its typed interrupt points, against the fixtures' closed-form
// levels (millimetre part, blocks 100 x 80 x 40 standing on z = 0, bores along z at x = y = 0).
#include "ncfeat/ncfeat_module_functions.h"

#include "NcfeatTestSupport.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "part/Part.h"
#include "support/KernelFixtures.h"
#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Vorn;
using Vorn::Math::Point3;
using Vorn::Math::Vector3;
namespace Fx = Vorn::Test;

namespace
{
// Levels come from kernel extreme points scaled from metres; well inside the 1e-5 section
// tolerance.
constexpr double kTol = 1e-6;

constexpr int kPlane    = 4001;
constexpr int kCylinder = 4002;
constexpr int kCone     = 4003;

struct Section
{
  double top, bottom;
  int    type = 0;
};

// Which faces of a fixture body make the record.
struct FacePick
{
  int    faceClass;
  double zLow, zHigh; // the face's extent along z must lie within [zLow, zHigh]
  double xLow = -1e9, xHigh = 1e9;
};

class HoleSectionsTest : public NcfeatTest::Session
{
protected:
  double f() const { return PART_ask_part_to_kernel_scale(m_part); }

  tag_t own(const Fx::Fixture& fixture)
  {
    Fx::Check(Kernel::SetBodyPart(fixture.body, m_part), "body ownership");
    return fixture.body;
  }

  // Faces of the body matching the picks, in the picks' order then the body's.
  std::vector<tag_t> faces(tag_t body, const std::vector<FacePick>& picks) const
  {
    std::vector<tag_t> all, picked;
    VK_body_ask_faces_sm(body, all);
    for (const FacePick& pick : picks)
      for (tag_t face : all)
      {
        double box[6];
        VK_face_ask_data(face, nullptr, nullptr, nullptr, box, nullptr, nullptr, nullptr);
        const double s = 1.0 / f(), e = 1e-6;
        if (VK_face_ask_type(face) == pick.faceClass && box[2] * s >= pick.zLow - e &&
            box[5] * s <= pick.zHigh + e && box[0] * s >= pick.xLow - e &&
            box[3] * s <= pick.xHigh + e)
          picked.push_back(face);
      }
    return picked;
  }

  NCFEAT* record(tag_t body, const std::vector<FacePick>& picks)
  {
    const std::vector<tag_t> picked = faces(body, picks);
    EXPECT_FALSE(picked.empty());
    return NcfeatTest::TestRecord::Create(m_part, picked, body);
  }

  static std::vector<Section> topsAndBottoms(NCFEAT* record, const Vector3& axis)
  {
    Point3 *tops = nullptr, *bottoms = nullptr;
    int     count = -1;
    NCFEAT_ask_hole_tops_and_bottoms(record, &axis, &tops, &bottoms, &count);
    std::vector<Section> out;
    for (int i = 0; i < count; ++i)
    {
      EXPECT_NEAR(tops[i].X(), bottoms[i].X(), kTol);
      EXPECT_NEAR(tops[i].Y(), bottoms[i].Y(), kTol);
      out.push_back({tops[i].Z(), bottoms[i].Z()});
    }
    SM_free(tops);
    SM_free(bottoms);
    return out;
  }

  static std::vector<Section> interrupts(NCFEAT* record, const Vector3& axis)
  {
    Point3 *                  tops = nullptr, *bottoms = nullptr;
    NCFEAT__interrupt_type_e* types = nullptr;
    int                       count = -1;
    NCFEAT_ask_hole_interrupt_points(record, &axis, 0.5, &tops, &bottoms, &types, &count);
    std::vector<Section> out;
    for (int i = 0; i < count; ++i)
      out.push_back({tops[i].Z(), bottoms[i].Z(), types[i]});
    SM_free(tops);
    SM_free(bottoms);
    SM_free(types);
    return out;
  }

  static void expectSections(const std::vector<Section>& got, const std::vector<Section>& want,
                             bool typed)
  {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
    {
      SCOPED_TRACE("section " + std::to_string(i));
      EXPECT_NEAR(got[i].top, want[i].top, kTol);
      EXPECT_NEAR(got[i].bottom, want[i].bottom, kTol);
      if (typed)
      {
        EXPECT_EQ(got[i].type, want[i].type);
      }
    }
  }
};

const Vector3 kUp(0.0, 0.0, 1.0);
const Vector3 kDown(0.0, 0.0, -1.0);

const FacePick kBores{kCylinder, -1.0, 41.0};

struct SectionCase
{
  const char*                        name;
  std::function<Fx::Fixture(double)> build;
  std::vector<FacePick>              picks;
  Vector3                            axis;
  std::vector<Section>               topsAndBottoms;
  std::vector<Section>               interrupts;
};

// Types: 1 span (a face of another kind, or a bore that closes round its axis between its two
// edges), 2 wall (a bore bounded by one loop of its own, here a half bore open to the side),
// 3 gap.
const std::vector<SectionCase>& sectionCases()
{
  static const std::vector<SectionCase> cases = {
      {"through hole",
       [](double f) { return Fx::MakeBlockWithThroughHole(f); },
       {kBores},
       kUp,
       {{40, 0}},
       {{40, 0, 1}}},
      {"through hole seen from below",
       [](double f) { return Fx::MakeBlockWithThroughHole(f); },
       {kBores},
       kDown,
       {{0, 40}},
       {{0, 40, 1}}},
      // Bore, counterbore floor (an empty plane section) and counterbore: the walk shortens the
      // sequence twice, well below the last face's original position.
      {"counterbore with its floor",
       [](double f) { return Fx::MakeCounterbore(f); },
       {{kCylinder, 31.0, 41.0}, {kPlane, 31.0, 33.0}, {kCylinder, -1.0, 33.0}},
       kUp,
       {{40, 0}},
       {{40, 0, 1}}},
      // The counterbore wall lies within the block's side face: one section spanning both.
      {"counterbore wall and the block side",
       [](double f) { return Fx::MakeCounterbore(f); },
       {{kCylinder, 31.0, 41.0}, {kPlane, -1.0, 41.0, 49.0, 51.0}},
       kUp,
       {{40, 0}},
       {{40, 0, 1}}},
      // The 90 degree countersink (a cone face, z 35 to 40) sits on the bore: one span.
      {"countersink",
       [](double f) { return Fx::MakeCountersink(f); },
       {{kCone, 34.0, 41.0}, kBores},
       kUp,
       {{40, 0}},
       {{40, 0, 1}}},
      {"interrupted hole",
       [](double f) { return Fx::MakeInterruptedHole(f); },
       {kBores},
       kUp,
       {{40, 25}, {15, 0}},
       {{40, 25, 1}, {25, 15, 3}, {15, 0, 1}}},
      // With the slot's ceiling, back wall and floor: the empty planes drop out, and bore, wall and
      // bore touch in turn, so one joined span grows over all three.
      {"interrupted hole with the slot's faces",
       [](double f) { return Fx::MakeInterruptedHole(f); },
       {kBores, {kPlane, 14.0, 26.0}},
       kUp,
       {{40, 0}},
       {{40, 0, 1}}},
      // The slot floor is the last face and empty: with nothing merged before it, its own pair
      // stays a section of its own.
      {"upper bore and slot floor",
       [](double f) { return Fx::MakeInterruptedHole(f); },
       {{kCylinder, 24.0, 41.0}, {kPlane, 14.0, 16.0}},
       kUp,
       {{40, 25}, {15, 15}},
       {{40, 25, 1}}},
      {"two touching cylinders",
       [](double f) { return Fx::MakeTwoTouchingCylinders(f); },
       {kBores},
       kUp,
       {{40, 0}},
       {{40, 0, 1}}},
      // Half bores on the block's side: each is a wall of one loop; the two touching walls are
      // joined into one wall and their own intervals are not handed back.
      {"two touching half bores",
       [](double f) { return Fx::MakeTwoTouchingCylinders(f, {}, 10.0, 20.0, 50.0); },
       {kBores},
       kUp,
       {{40, 0}},
       {{40, 0, 2}}},
  };
  return cases;
}

class HoleSectionCases : public HoleSectionsTest, public ::testing::WithParamInterface<SectionCase>
{
};

TEST_P(HoleSectionCases, TopsBottomsAndInterruptsFollowTheFixture)
{
  const SectionCase& c    = GetParam();
  NCFEAT*            hole = record(own(c.build(f())), c.picks);
  {
    SCOPED_TRACE("tops and bottoms");
    expectSections(topsAndBottoms(hole, c.axis), c.topsAndBottoms, false);
  }
  {
    SCOPED_TRACE("interrupt points");
    expectSections(interrupts(hole, c.axis), c.interrupts, true);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HoleSectionCases, ::testing::ValuesIn(sectionCases()),
                         [](const ::testing::TestParamInfo<SectionCase>& row)
                         {
                           std::string name = row.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           return name;
                         });

// Points of the sections lie on the hole's own axis, also for a bore off the origin.
TEST_F(HoleSectionsTest, SectionPointsLieOnTheBoreAxis)
{
  NCFEAT* hole = record(own(Fx::MakeTwoTouchingCylinders(f(), {}, 10.0, 20.0, 50.0)), {kBores});
  Point3 *tops = nullptr, *bottoms = nullptr;
  int     count = 0;
  NCFEAT_ask_hole_tops_and_bottoms(hole, &kUp, &tops, &bottoms, &count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(tops[0].X(), 50.0, kTol);
  EXPECT_NEAR(tops[0].Y(), 0.0, kTol);
  EXPECT_NEAR(bottoms[0].X(), 50.0, kTol);
  SM_free(tops);
  SM_free(bottoms);
}

// A counterbore (z 32 to 40) and the bore of a lower block (z 0 to 36) on one axis overlap without
// either lying within the other: they join into one wall over both, and their own intervals are
// not handed back.
TEST_F(HoleSectionsTest, OverlappingSectionsJoinIntoAWall)
{
  const tag_t counterbore = own(Fx::MakeCounterbore(f()));
  const tag_t lower       = own(Fx::MakeBlockWithThroughHole(f(), {100.0, 80.0, 36.0}));
  NCFEAT*     hole =
      NcfeatTest::TestRecord::Create(m_part,
                                     {faces(counterbore, {{kCylinder, 31.0, 41.0}}).front(),
                                      faces(lower, {{kCylinder, -1.0, 37.0}}).front()},
                                     NULL_TAG);
  expectSections(topsAndBottoms(hole, kUp), {{40, 0}}, false);
  expectSections(interrupts(hole, kUp), {{40, 0, 2}}, true);
}

// Levels come out in the units of the body's part: the same fixture in an inch part reads in
// inches.
TEST_F(HoleSectionsTest, SectionsInTheUnitsOfTheBodysPart)
{
  const tag_t inch = PART_create_part("inch", PART_inches);
  const tag_t body = Fx::MakeInterruptedHole(PART_ask_part_to_kernel_scale(inch)).body;
  Fx::Check(Kernel::SetBodyPart(body, inch), "body ownership");
  std::vector<tag_t> all, bores;
  VK_body_ask_faces_sm(body, all);
  for (tag_t face : all)
    if (VK_face_ask_type(face) == kCylinder)
      bores.push_back(face);
  NCFEAT* hole = NcfeatTest::TestRecord::Create(inch, bores, body);
  expectSections(topsAndBottoms(hole, kUp), {{40, 25}, {15, 0}}, false);
  expectSections(interrupts(hole, kUp), {{40, 25, 1}, {25, 15, 3}, {15, 0, 1}}, true);
}

TEST_F(HoleSectionsTest, NoSectionsWithoutAxisOrBore)
{
  NCFEAT*       hole  = record(own(Fx::MakeBlockWithThroughHole(f())), {kBores});
  NCFEAT*       plane = record(own(Fx::MakeCounterbore(f())), {{kPlane, 31.0, 33.0}});
  NCFEAT*       none  = NcfeatTest::TestRecord::Create(m_part, {}, NULL_TAG);
  const Vector3 tiny(0.0, 0.0, 1e-6);
  const Vector3 tinier(0.0, 0.0, 1e-11);
  struct Case
  {
    const char*    what;
    NCFEAT*        record;
    const Vector3* axis;
    bool           interruptsToo;
  };
  const Case cases[] = {
      {"an axis of length 1e-6 gives no tops and bottoms", hole, &tiny, false},
      {"an axis of length 1e-11", hole, &tinier, true},
      {"no axis", hole, nullptr, true},
      {"no cylindrical face", plane, &kUp, true},
      {"no faces", none, &kUp, true},
      {"no record", nullptr, &kUp, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Point3* tops    = reinterpret_cast<Point3*>(1);
    Point3* bottoms = reinterpret_cast<Point3*>(1);
    int     count   = -1;
    NCFEAT_ask_hole_tops_and_bottoms(c.record, c.axis, &tops, &bottoms, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(tops, nullptr);
    EXPECT_EQ(bottoms, nullptr);
    if (!c.interruptsToo)
      continue;
    NCFEAT__interrupt_type_e* types = reinterpret_cast<NCFEAT__interrupt_type_e*>(1);
    tops = bottoms = reinterpret_cast<Point3*>(1);
    count          = -1;
    NCFEAT_ask_hole_interrupt_points(c.record, c.axis, 0.0, &tops, &bottoms, &types, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(tops, nullptr);
    EXPECT_EQ(types, nullptr);
  }
  // 1e-6 is still an axis for the interrupt points (their limit is 1e-10).
  EXPECT_EQ(interrupts(hole, tiny).size(), 1u);
}

// The two bores of the interrupted hole as two records: coaxial, collinear, and 10 apart (the slot
// height); touching bores are 0 apart; a bore elsewhere is not collinear.
TEST_F(HoleSectionsTest, RelationsBetweenHoles)
{
  const tag_t interrupted = own(Fx::MakeInterruptedHole(f()));
  NCFEAT*     upper       = record(interrupted, {{kCylinder, 24.0, 41.0}});
  NCFEAT*     lower       = record(interrupted, {{kCylinder, -1.0, 16.0}});
  NCFEAT*     both        = record(interrupted, {kBores});
  const tag_t touching    = own(Fx::MakeTwoTouchingCylinders(f()));
  NCFEAT*     touchUpper  = record(touching, {{kCylinder, 19.0, 41.0}});
  NCFEAT*     touchLower  = record(touching, {{kCylinder, -1.0, 21.0}});
  const tag_t side        = own(Fx::MakeTwoTouchingCylinders(f(), {}, 10.0, 20.0, 50.0));
  NCFEAT*     offAxis     = record(side, {kBores});
  // A bore of a taller block (z from 0 to 60) on the same axis encloses the upper bore.
  NCFEAT* tall = record(own(Fx::MakeBlockWithThroughHole(f(), {100.0, 80.0, 60.0})),
                        {{kCylinder, -1.0, 61.0}});
  // Bores of two bodies at different places are not coaxial.
  NCFEAT* mixed = NcfeatTest::TestRecord::Create(
      m_part, {faces(interrupted, {kBores}).front(), faces(side, {kBores}).front()}, NULL_TAG);

  EXPECT_TRUE(NCFEAT_has_coaxial_cylinders(both));
  EXPECT_TRUE(NCFEAT_has_coaxial_cylinders(offAxis));
  EXPECT_FALSE(NCFEAT_has_coaxial_cylinders(mixed));
  EXPECT_FALSE(NCFEAT_has_coaxial_cylinders(NcfeatTest::TestRecord::Create(m_part, {}, NULL_TAG)));

  struct Case
  {
    const char* what;
    NCFEAT *    a, *b;
    bool        collinear;
    double      distance;
  };
  const Case cases[] = {
      {"upper to lower bore", upper, lower, true, 10.0},
      {"lower to upper bore", lower, upper, true, 10.0},
      {"touching bores", touchUpper, touchLower, true, 0.0},
      {"a bore and itself", upper, upper, true, 0.0},
      // Measuring only b's ends against a's extent would give 20 here.
      {"a bore enclosing the other", upper, tall, true, 0.0},
      {"the enclosed bore first", tall, upper, true, 0.0},
      {"bores on different axes", upper, offAxis, false, 0.0},
      {"a record with bores on two axes", upper, mixed, false, 0.0},
      {"no second hole", upper, nullptr, false, 0.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NCFEAT_is_collinear_holes(c.a, c.b), c.collinear);
    EXPECT_NEAR(NCFEAT_ask_hole_distance(c.a, c.b), c.distance, kTol);
  }
}
} // namespace
