// Coordinate-system records built, offset, read from and written to a feature, with the contract
// reports the host checking level asks for.
#include "foundation/Cam_CSYSUtils.h"

#include "foundation/Cam_IFeature.h"
#include "sys/Assert.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::Cam;
using Math::Point3;
using Math::Vector3;

namespace
{
// Far tighter than the deviation of 5e-11 that the contract checks let pass below. It suits
// results computed from exact or nearly exact input.
constexpr double kTol = 1e-12;

void expectVector(const Vector3& v, double x, double y, double z)
{
  EXPECT_NEAR(v.X(), x, kTol);
  EXPECT_NEAR(v.Y(), y, kTol);
  EXPECT_NEAR(v.Z(), z, kTol);
}
void expectPoint(const Point3& p, double x, double y, double z)
{
  EXPECT_NEAR(p.X(), x, kTol);
  EXPECT_NEAR(p.Y(), y, kTol);
  EXPECT_NEAR(p.Z(), z, kTol);
}

// A feature that keeps a frame and can refuse to give or take one.
class FrameFeature : public IFeature
{
public:
  // The default frame is turned a quarter about Z: X points along +Y and Y along -X. Neither axis
  // equals the identity's, so a value that was not read from the feature is noticed.
  Point3  origin{10.0, 20.0, 30.0};
  Vector3 x{0.0, 1.0, 0.0};
  Vector3 y{-1.0, 0.0, 0.0};
  // Makes GetAxisX alone fail, without touching its output, while the position and Y are still
  // given.
  bool    refuseX   = false;
  // Makes SetCoordinateSystem fail before it stores anything, so the frame kept here stays as it
  // was.
  bool    refuseSet = false;

  const OM::Object* GetBaseOMObject() const override { return nullptr; }
  OM::Object*       GetBaseOMObject() override { return nullptr; }
  bool              GetPosition(Point3& p) const override { return (p = origin), true; }
  bool              GetAxisX(Vector3& v) const override
  {
    if (refuseX)
      return false;
    v = x;
    return true;
  }
  bool GetAxisY(Vector3& v) const override { return (v = y), true; }
  bool SetCoordinateSystem(Point3& o, Vector3& vx, Vector3& vy) override
  {
    if (refuseSet)
      return false;
    origin = o;
    x      = vx;
    y      = vy;
    return true;
  }
};

class CSYSUtilsTest : public ::testing::Test
{
protected:
  // The checking level is a global, so it is saved here and put back in TearDown. Reports pile up
  // until cleared, and the tests compare the whole list, so leftovers from an earlier test would
  // break them.
  void SetUp() override
  {
    m_level              = MACH__checking_level;
    MACH__checking_level = 1;
    System::Assert::ClearReports();
  }
  void TearDown() override { MACH__checking_level = m_level; }

  // Copies the report texts in the order they were raised. Tests compare that order as well as the
  // content.
  static std::vector<std::string> reports()
  {
    std::vector<std::string> texts;
    for (const auto& r : System::Assert::Reports())
      texts.push_back(r.text);
    return texts;
  }

private:
  int m_level = 0;
};
} // namespace

// Z is X x Y. In the second case (1,0,0) x (0,0,1) gives (0,-1,0), so a swapped product would show
// in the sign.
TEST_F(CSYSUtilsTest, MakeCsysIsRightHanded)
{
  CSYS_s c = CSYSUtils::MakeCsys({1, 2, 3}, {1, 0, 0}, {0, 1, 0});
  expectPoint(c.origin, 1, 2, 3);
  expectVector(CSYS_ask_z_direction(c), 0, 0, 1);
  c = CSYSUtils::MakeCsys({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
  expectVector(CSYS_ask_y_direction(c), 0, 0, 1);
  expectVector(CSYS_ask_z_direction(c), 0, -1, 0);
  EXPECT_TRUE(reports().empty());
}

TEST_F(CSYSUtilsTest, MakeCsysReportsAxesThatAreNotUnitOrOrthogonalAndKeepsThem)
{
  // X has length 2, Y has length sqrt(2) and their dot product is 2, so all three checks fail. The
  // axes are still used as given, and Z becomes (2,0,0) x (1,1,0) = (0,0,2).
  const CSYS_s c = CSYSUtils::MakeCsys({0, 0, 0}, {2, 0, 0}, {1, 1, 0});
  EXPECT_EQ(reports(), (std::vector<std::string>{"EQ_is_eq(x.Length(), 1, EQ_ask_systol)",
                                                 "EQ_is_eq(y.Length(), 1, EQ_ask_systol)",
                                                 "EQ_is_eq(Math::Dot(x, y), 0, EQ_ask_systol)"}));
  expectVector(CSYS_ask_x_direction(c), 2, 0, 0); // not normalised
  expectVector(CSYS_ask_z_direction(c), 0, 0, 2);

  // Within the system tolerance nothing is reported; checking off reports nothing at all.
  System::Assert::ClearReports();
  CSYSUtils::MakeCsys({0, 0, 0}, {1 + 5e-11, 0, 0}, {0, 1, 0});
  // The axes on the next line are the ones that gave three reports above, so only the level can
  // explain the silence.
  MACH__checking_level = 0;
  CSYSUtils::MakeCsys({0, 0, 0}, {2, 0, 0}, {1, 1, 0});
  EXPECT_TRUE(reports().empty());
}

TEST_F(CSYSUtilsTest, OffsetCsysLooksFromTheOtherEnd)
{
  // The origin moves by -5 along Z, then Y and Z change sign while X stays. That is a half turn
  // about X, so the frame remains right-handed.
  const CSYS_s c = CSYSUtils::OffsetCsys(CSYSUtils::MakeCsys({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 5);
  expectPoint(c.origin, 0, 0, -5);
  expectVector(CSYS_ask_x_direction(c), 1, 0, 0);
  expectVector(CSYS_ask_y_direction(c), 0, -1, 0);
  expectVector(CSYS_ask_z_direction(c), 0, 0, -1);

  // A tilted frame moves along its own axis; the same offset of the offset frame comes back.
  const double s    = std::sqrt(0.5);
  // Y = (0,s,s) has unit length because s * s is one half. Z is (0,-s,s), so moving by -2 along it
  // leads to (1, 1 + 2s, 1 - 2s).
  const CSYS_s tilt = CSYSUtils::MakeCsys({1, 1, 1}, {1, 0, 0}, {0, s, s});
  const CSYS_s off  = CSYSUtils::OffsetCsys(tilt, 2);
  expectPoint(off.origin, 1, 1 + 2 * s, 1 - 2 * s);
  // The offset frame's Z is (0,s,-s), so a second move of -2 along it cancels the first, and the
  // second half turn restores Y.
  const CSYS_s back = CSYSUtils::OffsetCsys(off, 2);
  expectPoint(back.origin, 1, 1, 1);
  expectVector(CSYS_ask_y_direction(back), 0, s, s);
  EXPECT_TRUE(reports().empty());
}

TEST_F(CSYSUtilsTest, FeatureFrameIsReadAndWrittenThroughTheInterface)
{
  FrameFeature feature;
  CSYS_s       c = CSYSUtils::GetFeatureCsys(&feature);
  expectPoint(c.origin, 10, 20, 30);
  expectVector(CSYS_ask_z_direction(c), 0, 0, 1); // (0,1,0) x (-1,0,0)

  // Offsetting by 4 takes the origin from height 30 to 26 and turns Y from (-1,0,0) to (1,0,0).
  // The feature must then hold exactly this frame.
  CSYSUtils::SetFeatureCsys(&feature, CSYSUtils::OffsetCsys(c, 4));
  expectPoint(feature.origin, 10, 20, 26);
  expectVector(feature.x, 0, 1, 0);
  expectVector(feature.y, 1, 0, 0);
  EXPECT_TRUE(reports().empty());

  // Refusals are reported and the identity's value stands in; nothing raises.
  feature.refuseX   = true;
  feature.refuseSet = true;
  // X falls back to the identity's (1,0,0) while Y is still the feature's (1,0,0). The two are
  // parallel, so the frame is not orthonormal, which accounts for the matrix reports in the list
  // below.
  c                 = CSYSUtils::GetFeatureCsys(&feature);
  expectVector(CSYS_ask_x_direction(c), 1, 0, 0);
  CSYSUtils::SetFeatureCsys(&feature, c);
  // Without a feature the whole frame is the identity. It replaces the bad one in c, so the last
  // call adds just the report about the null pointer.
  c = CSYSUtils::GetFeatureCsys(nullptr);
  expectVector(CSYS_ask_z_direction(c), 0, 0, 1);
  CSYSUtils::SetFeatureCsys(nullptr, c);
  // The list follows the order of the calls above, so moving or adding a call changes the expected
  // sequence.
  EXPECT_EQ(reports(), (std::vector<std::string>{
                           "pIFeature->GetAxisX(x)", "MTX3_is_ortho_normal(&cSys.matrix)",
                           "MTX3_is_ortho_normal(&cSys.matrix)",
                           "pIFeature->SetCoordinateSystem(origin, xColumn, yColumn)", "pIFeature",
                           "pIFeature != nullptr"}));
}
