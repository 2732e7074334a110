// How far a hole is machined, driven the way the host drives it: a hole record of a part with two
// drilling in-process features (a drill and a reamer of one setup, their cut volumes computed by
// their own update), asked through the record's preview bodies and the factory's calculators, and
// measured by the kernel against closed forms of the drilled shapes.
#include "volumes/Cam_VolumeCalculatorMachined.h"

#include "VolumeTestSupport.h"
#include "foundation/Cam_HoleThrough.h"
#include "kernel/KernelBodies.h"
#include "om/Update.h"

#include <cmath>
#include <numbers>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
constexpr double kPi = std::numbers::pi;

// The cone of a 118 degree drill point of diameter d.
double point(double d)
{
  const double r = d / 2.0;
  return kPi * r * r * (r / std::tan(59.0 * kPi / 180.0)) / 3.0;
}
// A drilled hole of diameter d, 20 deep, with its point.
double drilled(double d)
{
  return kPi * d * d / 4.0 * 20.0 + point(d);
}

class MachinedTest : public VolumeTest::CalculatorSession
{
public:
  void SetUp() override
  {
    SetUpSession(PART_millimetres);
    // The volume factory's blank of the hole: the cylinder of its diameter and depth below its
    // top; features of other types have none.
    VolumeCalculatorEntries::Entries entries = VolumeCalculatorEntries::Get();
    entries.featureVolume                    = [](const IFeature* feature)
    {
      if (!feature || feature->GetType() != UString("HOLE_ROUND_STRAIGHT"))
        return std::vector<int>();
      QB_AXIS2_sf_t basis{};
      basis.location.coord[2]      = -0.02;
      basis.axis.coord[2]          = 1.0;
      basis.ref_direction.coord[0] = 1.0;
      tag_t cylinder               = NULL_TAG;
      EXPECT_EQ(QB_BODY_create_solid_cyl(0.005, 0.02, &basis, &cylinder), 0);
      return std::vector<int>{static_cast<int>(cylinder)};
    };
    VolumeCalculatorEntries::Register(entries);
    VolumeCalculatorFactory::RegisterMachinedEntries();
    auto tool = [](const char* name, int subtype, double d)
    {
      ::Vorn::Test::CamToolSpec t{name, 2, subtype, "", {}};
      t.values.doubles = {{1000, d}, {1001, 80.0}, {1016, 118.0 * kPi / 180.0}};
      return t;
    };
    auto operation = [](const char* name, const char* toolName)
    {
      return ::Vorn::Test::CamOperationSpec{name, "Vorn::Cam::HoleDrilling", "", "", "", toolName,
                                            {}};
    };
    BuildOperations({tool("DRILL_8", 0, 8.0), tool("REAMER", 6, 8.5)},
                    {operation("DRILLING", "DRILL_8"), operation("REAMING", "REAMER")});
    Part::Context::SetRootPart(m_part);
  }

  // The part: a 40 x 40 block whose top lies at the given height, under the hole of diameter 10
  // and depth 20 that hangs below the origin.
  VolumeTest::Record* HoleOnPartTopAt(double top)
  {
    QB_AXIS2_sf_t basis{};
    basis.location.coord[2]      = (top - 20.0) * 0.001;
    basis.axis.coord[2]          = 1.0;
    basis.ref_direction.coord[0] = 1.0;
    tag_t block                  = NULL_TAG;
    EXPECT_EQ(QB_BODY_create_solid_block(0.04, 0.04, 0.02, &basis, &block), 0);
    EXPECT_EQ(Kernel::SetBodyPart(block, m_part), 0);
    VolumeTest::Record* record =
        VolumeTest::Record::CreateOnBody(m_part, "HOLE_ROUND_STRAIGHT", block);
    record->SetUserObjectName(UString("HOLE_A"));
    return record;
  }

  InProcessFeature* Drill(VolumeTest::Record* record, const char* operation, double diameter)
  {
    return Place(HoleThroughFactory::CreateFeature(record, m_cam.Operation(operation)),
                 {{"Diameter_1", diameter}, {"Depth", 20}, {"TIP_ANGLE", 118}});
  }
  static void Update(const std::vector<InProcessFeature*>& features)
  {
    for (InProcessFeature* f : features)
    {
      f->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
      UPDATE_log_object_to_update(f);
      UPDATE_do_update();
    }
  }
  static double Sum(const std::vector<tag_t>& bodies)
  {
    double total = 0.0;
    for (const tag_t body : bodies)
      total += GetBodyVolume(body);
    return total;
  }
  static double Sum(const std::vector<int>& bodies)
  {
    return Sum(std::vector<tag_t>(bodies.begin(), bodies.end()));
  }
  static int SessionBodies()
  {
    int          n      = 0;
    QB_ENTITY_t* bodies = nullptr;
    QB_SESSION_ask_entities(QB_CLASS_body, &n, &bodies);
    QB_MEMORY_free(bodies);
    return n;
  }
  static std::vector<int> Of(VolumeCalculatorFactory::Calculator calculator)
  {
    return calculator ? calculator->CreateFeatureBodies() : std::vector<int>();
  }
};

// A drill of 8 and a reamer of 8.5 in a hole of 10 x 20 on a part whose top is the hole's floor:
// already machined are the two cut volumes, not yet machined the blank's ring the reamer left,
// and the reamer's point below the floor is cut into the part: a gouge reported on the record.
TEST_F(MachinedTest, AHoleMachinedByTwoOperationsShowsWhatIsMachinedLeftAndGouged)
{
  VolumeTest::Record* hole  = HoleOnPartTopAt(-20.0);
  InProcessFeature*   drill = Drill(hole, "DRILLING", 8.0);
  InProcessFeature*   ream  = Drill(hole, "REAMING", 8.5);
  Update({drill, ream});
  ASSERT_EQ(drill->GetNumberSolidBodies(), 1);
  ASSERT_EQ(ream->GetNumberSolidBodies(), 1);

  // Already machined: copies of both cut volumes; the record's in-process bodies (made from the
  // same calculator with the option set) come with them unless the option says no.
  const std::vector<int> machined =
      Of(VolumeCalculatorFactory::CreateAlreadyMachinedCalculator(hole, true));
  ASSERT_EQ(machined.size(), 2u);
  EXPECT_NEAR(Sum(machined), drilled(8.5), 1e-6 * drilled(8.5));
  const std::vector<tag_t> ipw = hole->CalculateIpwFeatureZqBodies(true);
  ASSERT_EQ(ipw.size(), 2u);
  hole->SetIpwFeatureZqBodies(ipw);
  EXPECT_EQ(Of(VolumeCalculatorFactory::CreateAlreadyMachinedCalculator(hole, false)).size(), 4u);

  // Not yet machined: the blank less the reamed hole.
  const double             ring   = kPi * (25.0 - 4.25 * 4.25) * 20.0;
  const std::vector<tag_t> notYet = hole->GetNotYetMachinedBodies();
  ASSERT_EQ(notYet.size(), 1u);
  EXPECT_NEAR(Sum(notYet), ring, 1e-6 * ring);

  // Machined too much: the reamer's point where the part stands, in the drill's and the reamer's
  // pieces.
  const std::vector<tag_t> gouges = hole->GetMachinedTooMuchBodies();
  ASSERT_FALSE(gouges.empty());
  EXPECT_NEAR(Sum(gouges), point(8.5), 1e-6 * point(8.5));
  EXPECT_EQ(Codes(hole), std::vector<int>{3935042});

  // For the reamer alone: what it and its predecessor removed, and what is left of the blank.
  EXPECT_NEAR(Sum(Of(VolumeCalculatorFactory::CreateAlreadyMachinedCalculator(ream, true))),
              drilled(8.5), 1e-6 * drilled(8.5));
  EXPECT_NEAR(Sum(Of(VolumeCalculatorFactory::CreateNotYetMachinedCalculator(ream))), ring,
              1e-6 * ring);
}

// A part that the cut volumes do not reach has no gouge and no finding.
TEST_F(MachinedTest, NoOverlapWithThePartIsNoGouge)
{
  VolumeTest::Record* hole = HoleOnPartTopAt(-30.0);
  Update({Drill(hole, "DRILLING", 8.0)});
  EXPECT_TRUE(hole->GetMachinedTooMuchBodies().empty());
  EXPECT_TRUE(Codes(hole).empty());
}

// A machining feature that no operation machines: nothing machined (its in-process bodies only,
// none with the option), nothing gouged and no finding, the whole blank still to machine; a
// feature without a blank has nothing to compare with and no part body nothing to gouge.
TEST_F(MachinedTest, AFeatureWithoutOperationsIsWhollyToMachine)
{
  VolumeTest::Record* hole = HoleOnPartTopAt(-20.0);
  EXPECT_TRUE(Of(VolumeCalculatorFactory::CreateAlreadyMachinedCalculator(hole, true)).empty());
  EXPECT_TRUE(Of(VolumeCalculatorFactory::CreateAlreadyMachinedCalculator(hole, false)).empty());
  EXPECT_TRUE(Of(VolumeCalculatorFactory::CreateMachinedTooMuchCalculator(hole)).empty());
  EXPECT_TRUE(Codes(hole).empty());
  const double           blank  = kPi * 25.0 * 20.0;
  const int              before = SessionBodies();
  const std::vector<int> whole  = Of(VolumeCalculatorFactory::CreateNotYetMachinedCalculator(hole));
  EXPECT_NEAR(Sum(whole), blank, 1e-6 * blank);
  EXPECT_EQ(SessionBodies(), before + static_cast<int>(whole.size()))
      << "the blank made to check the input is not left behind";

  VolumeTest::Record* bare = NewRecord("ZQHOLE");
  EXPECT_TRUE(Of(VolumeCalculatorFactory::CreateNotYetMachinedCalculator(bare)).empty());
  EXPECT_EQ(Codes(bare), std::vector<int>{3935051});
  EXPECT_TRUE(Of(VolumeCalculatorFactory::CreateMachinedTooMuchCalculator(bare)).empty());
}

// Everything the blank held is gone when a wider drill went through it: nothing is left.
TEST_F(MachinedTest, AFullyMachinedBlankLeavesNothing)
{
  VolumeTest::Record* hole = HoleOnPartTopAt(-20.0);
  Update({Drill(hole, "DRILLING", 12.0)});
  EXPECT_TRUE(Of(VolumeCalculatorFactory::CreateNotYetMachinedCalculator(hole)).empty());
}
} // namespace
