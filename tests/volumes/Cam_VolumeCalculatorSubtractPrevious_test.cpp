// What earlier operations already removed, driven the way the host drives it: in-process features
// of drilling operations of one setup in program order, their cut volumes computed by their own
// update through the update log, measured by the kernel against the difference of the closed
// forms of their nominal shapes.
#include "volumes/Cam_VolumeCalculatorSubtractPrevious.h"

#include "VolumeTestSupport.h"
#include "foundation/Cam_CenterHole.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_HoleThrough.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "om/Update.h"
#include "support/KernelFixtures.h"
#include "sys/Debug.h"

#include <cmath>
#include <numbers>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
constexpr double kPi = std::numbers::pi;

// A drilled hole of diameter d, 20 deep, with its 118 degree point.
double drilled(double d)
{
  const double r = d / 2.0;
  return kPi * r * r * 20.0 + kPi * r * r * (r / std::tan(59.0 * kPi / 180.0)) / 3.0;
}

class SubtractPreviousTest : public VolumeTest::CalculatorSession
{
public:
  void SetUp() override
  {
    SetUpSession(PART_millimetres);
    RDEBUG__enabled = true;
    auto tool       = [](const char* name, int subtype, double d)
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
    BuildOperations({tool("SPOT", 4, 10.0), tool("DRILL_8", 0, 8.0), tool("REAMER", 6, 8.5)},
                    {operation("SPOT_DRILLING", "SPOT"), operation("DRILLING", "DRILL_8"),
                     operation("DRILLING_2", "DRILL_8"), operation("REAMING", "REAMER")});
    hole = NewRecord("ZQHOLE");
  }
  void TearDown() override
  {
    RDEBUG__enabled = false;
    CalculatorSession::TearDown();
  }

  InProcessFeature* Drill(const char* operation, double diameter, VolumeTest::Record* on = nullptr)
  {
    return Place(HoleThroughFactory::CreateFeature(on ? on : hole, m_cam.Operation(operation)),
                 {{"Diameter_1", diameter}, {"Depth", 20}, {"TIP_ANGLE", 118}});
  }

  // Lets each feature's update compute its cut volume in program order, as after its attributes
  // changed (a computed predecessor puts its successors out of date, so one update at a time).
  static void Update(const std::vector<InProcessFeature*>& features)
  {
    for (InProcessFeature* f : features)
    {
      f->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
      UPDATE_log_object_to_update(f);
      UPDATE_do_update();
    }
  }

  static double CutVolume(const Feature* feature)
  {
    double total = 0.0;
    for (int i = 0; i < feature->GetNumberSolidBodies(); ++i)
      total += GetBodyVolume(GetKernelBodyOfSolid(feature->GetSolidBody(i)));
    return total;
  }

  VolumeTest::Record* hole = nullptr;
};

TEST_F(SubtractPreviousTest, ReamerCutsOnlyWhatTheDrillLeft)
{
  InProcessFeature* spot =
      Place(CenterHoleFactory::CreateFeature(hole, m_cam.Operation("SPOT_DRILLING")),
            {{"Depth", 3}, {"TIP_ANGLE", 90}});
  InProcessFeature* drill = Drill("DRILLING", 8.0);
  InProcessFeature* ream  = Drill("REAMING", 8.5);
  Update({spot, drill, ream});

  EXPECT_NEAR(CutVolume(drill), drilled(8.0), 1e-6 * drilled(8.0));
  EXPECT_NEAR(drilled(8.5) - drilled(8.0), 137.62, 5e-3);
  EXPECT_NEAR(CutVolume(ream), drilled(8.5) - drilled(8.0), 1e-6 * drilled(8.5));
  EXPECT_EQ(ream->GetGeometryStatus(), FTR_GEOMETRY_GENERATED);
  // The spot drill's cone is never taken out of a later hole.
  EXPECT_FALSE(LogHas("Subtract feature " + spot->GetFeatureName().str()));
  EXPECT_TRUE(LogHas("Subtract feature " + drill->GetFeatureName().str()));
}

TEST_F(SubtractPreviousTest, FullyMachinedFeatureIsMarkedAndComesBackWhenItCutsAgain)
{
  InProcessFeature* wide  = Drill("DRILLING", 9.0);
  InProcessFeature* drill = Drill("DRILLING_2", 8.0);
  InProcessFeature* ream  = Drill("REAMING", 8.5);
  Update({wide, drill, ream});

  EXPECT_EQ(ream->GetNumberSolidBodies(), 0);
  EXPECT_EQ(ream->GetGeometryStatus(), FTR_GEOMETRY_ALREADY_MACHINED);
  EXPECT_EQ(Codes(ream), std::vector<int>{3935049});
  EXPECT_TRUE(LogHas("Volume already completely machined by previous operations"));
  // The first predecessor removed everything: the second is never built for it.
  EXPECT_FALSE(LogHas("Subtract feature " + drill->GetFeatureName().str() + " from " +
                      ream->GetFeatureName().str()));

  System::ListingWindow::Clear();
  ASSERT_TRUE(ream->AddAttributeDoubleValue("Diameter_1", false, 9.5));
  UPDATE_log_object_to_update(ream);
  UPDATE_do_update();
  EXPECT_EQ(ream->GetGeometryStatus(), FTR_GEOMETRY_GENERATED);
  EXPECT_NEAR(CutVolume(ream), drilled(9.5) - drilled(9.0), 1e-6 * drilled(9.5));
}

TEST_F(SubtractPreviousTest, PredecessorOfAnotherFeatureIsNotSubtracted)
{
  // Another hole, drilled first, overlaps this one; it is no predecessor of this feature.
  VolumeTest::Record* other = NewRecord("ZQHOLE");
  InProcessFeature*   near  = Drill("DRILLING", 8.0, other);
  Math::Point3        beside(3.0, 0.0, 0.0);
  Math::Vector3       x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
  near->SetCoordinateSystem(beside, x, y);
  InProcessFeature* ream = Drill("REAMING", 8.5);
  Update({near, ream});
  EXPECT_NEAR(CutVolume(ream), drilled(8.5), 1e-6 * drilled(8.5));
}

TEST_F(SubtractPreviousTest, EarlierSetupThatMachinedEverythingLeavesNothing)
{
  InProcessFeature* drill = Drill("DRILLING", 8.0);
  QB_AXIS2_sf_t     basis{};
  basis.location.coord[2]      = -0.05;
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t block              = NULL_TAG;
  ASSERT_EQ(QB_BODY_create_solid_block(0.05, 0.05, 0.06, &basis, &block), 0);
  hole->SetIpwFeatureZqBodies({FeatureUtils::CreateZqBody(block, 1, 0, false)});
  Update({drill});
  EXPECT_EQ(drill->GetNumberSolidBodies(), 0);
  EXPECT_EQ(drill->GetGeometryStatus(), FTR_GEOMETRY_ALREADY_MACHINED);
  EXPECT_TRUE(
      LogHas("Volume already completely machined by previous operations in previous setups"));
}

// An operation that judges interference by geometry takes out the earlier holes of other machining
// features that share the hole's edges, and skips one that shares none even where its volume
// overlaps: the wider drill of a feature elsewhere in the model leaves the reamer its ring.
TEST_F(SubtractPreviousTest, InterferingOnlySkipsAPredecessorThatDoesNotInterfere)
{
  const tag_t block = ::Vorn::Test::MakeBlockWithThroughHole(0.001).body;
  ASSERT_EQ(Kernel::SetBodyPart(block, m_part), 0);
  tag_t wall = NULL_TAG;
  for (const tag_t face : VolumeCalculatorBase::getBodyFaces(block))
    if (VK_face_ask_type(face) == QB_CLASS_cyl)
      wall = face;
  auto* wallObject = dynamic_cast<OM::TaggedObject*>(OM_ask_object_of_tag(wall));
  ASSERT_NE(wallObject, nullptr);
  VolumeTest::Record* sharing = NewRecord("ZQHOLE");
  VolumeTest::Record* apart   = NewRecord("ZQHOLE");
  ASSERT_TRUE(hole->InsertLink(wallObject));
  ASSERT_TRUE(sharing->InsertLink(wallObject));
  ASSERT_TRUE(m_cam.Operation("REAMING")->set_int_value(7478, 2));

  InProcessFeature* drill = Drill("DRILLING", 8.0, sharing);
  InProcessFeature* wide  = Drill("DRILLING_2", 9.0, apart);
  InProcessFeature* ream  = Drill("REAMING", 8.5);
  Update({drill, wide, ream});
  EXPECT_EQ(ream->GetGeometryStatus(), FTR_GEOMETRY_GENERATED);
  EXPECT_NEAR(CutVolume(ream), drilled(8.5) - drilled(8.0), 1e-6 * drilled(8.5));
  EXPECT_FALSE(LogHas("Subtract feature " + wide->GetFeatureName().str()));
}
} // namespace
