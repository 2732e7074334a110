// Fitting nominal cut volumes to the solid in-process workpiece on real kernel bodies: a 100 x 80
// x 20 block of stock, the finished part the same block with a pocket 60 x 20 x 10 open at the
// top, nominal boxes in the pocket with their top faces open, fitted for an in-process feature of
// a milling operation (the operation's tool axis is the machining direction) and measured against
// closed forms.
#include "volumes/Cam_VolumeCalculatorAdjust.h"

#include "VolumeTestSupport.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_HoleThrough.h"
#include "volumes/Cam_FaceAnalysis.h"

#include <cmath>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
constexpr double mm = 0.001;

// A box x0..x1, y0..y1, z0..z1 (mm) as a kernel body.
tag_t box(double x0, double x1, double y0, double y1, double z0, double z1)
{
  QB_AXIS2_sf_t basis{};
  basis.location               = {{(x0 + x1) / 2 * mm, (y0 + y1) / 2 * mm, z0 * mm}};
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  tag_t body                   = NULL_TAG;
  EXPECT_EQ(
      QB_BODY_create_solid_block((x1 - x0) * mm, (y1 - y0) * mm, (z1 - z0) * mm, &basis, &body), 0);
  return body;
}

// A nominal box of the pocket (from z0 up to the top) with its top face open, its bottom face open
// when asked, and the others closed.
tag_t nominal(double x0, double x1, double z0 = 10, bool openBottom = false)
{
  const tag_t        body = box(x0, x1, -10, 10, z0, 20);
  std::vector<tag_t> open, closed;
  for (const tag_t face : VolumeCalculatorBase::getBodyFaces(body))
  {
    QB_BOX_t extent{};
    EXPECT_EQ(QB_TOPOL_find_box(static_cast<QB_TOPOL_t>(face), &extent), 0);
    const bool flatAt = std::fabs(extent.coord[2] - extent.coord[5]) < 1e-9;
    const bool top    = flatAt && std::fabs(extent.coord[5] - 20 * mm) < 1e-9;
    const bool bottom = flatAt && std::fabs(extent.coord[2] - z0 * mm) < 1e-9;
    (top || (bottom && openBottom) ? open : closed).push_back(face);
  }
  EXPECT_EQ(open.size(), openBottom ? 2u : 1u);
  VolumeCalculatorBase::setFaceAttribute(open, VolumeCalculatorBase::getFaceOpenAttribute(), 1);
  VolumeCalculatorBase::setFaceAttribute(closed, VolumeCalculatorBase::getFaceOpenAttribute(), 0);
  return body;
}

class AdjustToSolidIpwTest : public VolumeTest::CalculatorSession
{
public:
  void SetUp() override
  {
    SetUpSession(PART_millimetres);
    // Faces are classified against the part by the face analysis, as in the library.
    RegisterFaceAnalysisEntry();
    ::Vorn::Test::CamToolSpec mill{"MILL_10", 1, 0, "", {}};
    mill.values.doubles = {{1000, 10.0}, {1001, 30.0}};
    BuildOperations({mill}, {{"POCKETING", "PMOP", "", "", "", "MILL_10", {}}});
    OPR* pocketing = m_cam.Operation("POCKETING");
    stock          = box(-50, 50, -40, 40, 0, 20);
    ASSERT_TRUE(pocketing->set_tag_vla(3001, {FeatureUtils::CreateZqBody(stock, 1, 0, false)}));
    part = box(-50, 50, -40, 40, 0, 20);
    cut(part, box(-30, 30, -10, 10, 10, 20));
    feature = Place(HoleThroughFactory::CreateFeature(NewRecord("POCKET"), pocketing), {});
  }

  static void cut(tag_t target, tag_t tool)
  {
    QB_BODY_boolean_o_t options;
    QB_TRACK_r_t        tracking{};
    QB_boolean_r_t      result{};
    ASSERT_EQ(QB_BODY_boolean_2(target, 1, &tool, &options, &tracking, &result), 0);
    ASSERT_EQ(result.n_bodies, 1);
    QB_TOPOL_track_r_f(&tracking);
    QB_boolean_r_f(&result);
  }

  std::vector<int> Fit(const std::vector<tag_t>& bodies, double floorStock)
  {
    EXPECT_TRUE(feature->AddAttributeDoubleValue(UString("Floor Stock"), false, floorStock));
    VolumeCalculatorFactory::Calculator calculator =
        VolumeCalculatorFactory::CreateAdjustToSolidIPWCalculator(feature);
    EXPECT_TRUE(calculator);
    calculator->SetLogProgress(true);
    calculator->SetBodies(bodies);
    calculator->SetPartBody(part);
    return calculator->CreateFeatureBodies();
  }
  static double Sum(const std::vector<int>& bodies)
  {
    double total = 0.0;
    for (const int body : bodies)
      total += GetBodyVolume(static_cast<tag_t>(body));
    return total;
  }

  tag_t             stock = NULL_TAG, part = NULL_TAG;
  InProcessFeature* feature = nullptr;
};

// No floor stock moves nothing; a floor stock of 0.5 lifts the closed floor by 0.5.
TEST_F(AdjustToSolidIpwTest, FloorStockPullsBackTheClosedFloor)
{
  const std::vector<int> plain = Fit({nominal(-20, 20)}, 0.0);
  EXPECT_NEAR(Sum(plain), 40 * 20 * 10, 1e-6 * 8000);
  EXPECT_TRUE(LogHas("Offset distance = 0.0, no need for an offset"));

  const std::vector<int> stocked = Fit({nominal(-20, 20)}, 0.5);
  EXPECT_NEAR(Sum(stocked), 40 * 20 * 10 - 0.5 * 40 * 20, 1e-6 * 8000);
  EXPECT_TRUE(LogHas("Offsetting 1 Floor faces over distance -0.500000"));
}

// Two nominal bodies that overlap, the second reaching 10 into the part's material: the overlap
// is cut once (the first takes it from the stock before the second is fitted), the part is never
// cut and the open tops, pushed far out, come back to the stock's top.
TEST_F(AdjustToSolidIpwTest, OverlappingBodiesShareTheStockInOrder)
{
  const std::vector<int> fitted = Fit({nominal(-30, 10), nominal(-10, 40)}, 0.0);
  ASSERT_FALSE(fitted.empty());
  EXPECT_NEAR(Sum(fitted), 60 * 20 * 10, 1e-6 * 12000);
  for (const int body : fitted)
  {
    QB_BOX_t extent{};
    ASSERT_EQ(QB_TOPOL_find_box(static_cast<QB_TOPOL_t>(body), &extent), 0);
    EXPECT_GE(extent.coord[0], -30 * mm - 1e-6);
    EXPECT_LE(extent.coord[3], 30 * mm + 1e-6);
    EXPECT_GE(extent.coord[2], 10 * mm - 1e-6);
    EXPECT_LE(extent.coord[5], 20 * mm + 1e-6) << "the open top was cut back to the stock";
  }
}
} // namespace

// A channel across the whole stock splits the working copy in two: both halves stay stock, so the
// pockets fitted after it on either side still find their material.
TEST_F(AdjustToSolidIpwTest, AStockSplitByABodyKeepsBothPieces)
{
  // The stock is the layer z 10 to 20; the part has the channel and two pockets cut from it.
  stock = box(-50, 50, -40, 40, 10, 20);
  ASSERT_TRUE(m_cam.Operation("POCKETING")
                  ->set_tag_vla(3001, {FeatureUtils::CreateZqBody(stock, 1, 0, false)}));
  part = box(-50, 50, -40, 40, 0, 20);
  cut(part, box(-5, 5, -40, 40, 10, 20));
  cut(part, box(20, 30, -10, 10, 10, 20));
  cut(part, box(-30, -20, -10, 10, 10, 20));
  const tag_t channel = box(-5, 5, -40, 40, 10, 20);
  VolumeCalculatorBase::setFaceAttribute(VolumeCalculatorBase::getBodyFaces(channel),
                                         VolumeCalculatorBase::getFaceOpenAttribute(), 0);
  const std::vector<int> fitted = Fit({channel, nominal(20, 30), nominal(-30, -20)}, 0.0);
  EXPECT_NEAR(Sum(fitted), 10 * 80 * 10 + 2 * (10 * 20 * 10), 1e-6 * 12000);
  EXPECT_TRUE(LogHas("IPW is split in to several pieces"));
}

// A pocket through the part: its floor is the stock's bottom, open, and the floor stock leaves it
// where it is.
TEST_F(AdjustToSolidIpwTest, AnOpenFloorKeepsItsPlace)
{
  part = box(-50, 50, -40, 40, 0, 20);
  cut(part, box(-30, 30, -10, 10, 0, 20));
  const std::vector<int> fitted = Fit({nominal(-20, 20, 0, true)}, 0.5);
  EXPECT_NEAR(Sum(fitted), 40 * 20 * 20, 1e-6 * 16000);
  EXPECT_FALSE(LogHas("Floor faces over distance"));
}
