// Machining access directions: the axis, point and vector kinds, and the machine coordinate
// system read from MCS geometry groups of a real setup.
#include "AdapterTestSupport.h"
#include "cam/Ncgrp.h"
#include "foundation/Cam_AxisDirection.h"
#include "foundation/Cam_McsDirection.h"
#include "foundation/Cam_PointDirection.h"
#include "foundation/Cam_VectorDirection.h"
#include "part/Dirr.h"
#include "support/CamFixture.h"

#include <cmath>
#include <functional>
#include <memory>

using namespace Vorn;
using namespace Vorn::FeatureTest;
using Cam::McsDirection;

namespace
{
// Turns degrees into radians by multiplication, as std::sin and std::cos take radians: 180 *
// kDegree is pi.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// One question to an access direction and the answer expected for it. Tables of these are read by
// checkProbes.
struct Probe
{
  Math::Point3  point;
  Math::Vector3 direction;
  bool          allowed;
};

// Every probe, on the object and on its clone.
void checkProbes(const Cam::MachAccessDirection& access, const std::vector<Probe>& probes)
{
  // Clone hands over a raw pointer that the caller owns, so it is held here until every probe has
  // run.
  std::unique_ptr<Cam::MachAccessDirection> clone(access.Clone());
  for (std::size_t i = 0; i < probes.size(); ++i)
  {
    // Both expectations below serve every table, so a failure can only be placed by its probe
    // index.
    SCOPED_TRACE("probe " + std::to_string(i));
    EXPECT_EQ(access.IsDirectionAllowed(probes[i].point, probes[i].direction), probes[i].allowed);
    EXPECT_EQ(clone->IsDirectionAllowed(probes[i].point, probes[i].direction), probes[i].allowed);
  }
}

// Unit vector in the XZ plane, turned from +X towards -Z. For 5 degrees it is about (0.996, 0,
// -0.087), which is 95 degrees away from +Z.
Math::Vector3 belowHorizon(double degrees)
{
  return Math::Vector3(std::cos(degrees * kDegree), 0.0, -std::sin(degrees * kDegree));
}
} // namespace

class MachAccessDirectionTest : public AdapterTestBase
{
};

TEST_F(MachAccessDirectionTest, AxisPointAndVectorKinds)
{
  const Math::Point3 o(0, 0, 0);
  // Towards the Z axis from (10, 0, 5); along the axis or from a point on the plane: never.
  checkProbes(Cam::AxisDirection(o, {0, 0, 1}, false), {{{10, 0, 5}, {-1, 0, 0}, true},
                                                        {{10, 0, 5}, {1, 0, 0}, false},
                                                        {{10, 0, 5}, {0, 0, 1}, false},
                                                        {{0, 5, 0}, {-1, 0, 0}, false}});
  // The flag turns the sense round: from the same point, the outward direction now passes and the
  // inward one fails.
  checkProbes(Cam::AxisDirection(o, {0, 0, 1}, true),
              {{{10, 0, 5}, {1, 0, 0}, true}, {{10, 0, 5}, {-1, 0, 0}, false}});

  const Math::Point3 top(0, 0, 10);
  // From the origin the target lies along +Z, so the perpendicular +X fails as well as -Z. At the
  // target itself no direction towards it exists, and the probe expects the answer to be allowed.
  checkProbes(Cam::PointDirection(top, false), {{o, {0, 0, 1}, true},
                                                {o, {0, 0, -1}, false},
                                                {o, {1, 0, 0}, false},
                                                {top, {0, 0, -1}, true}}); // at the point
  checkProbes(Cam::PointDirection(top, true), {{o, {0, 0, -1}, true}, {o, {0, 0, 1}, false}});

  // Unit vectors leaning from +Z towards +X, one on each side of the 1 degree tolerance used
  // below.
  const Math::Vector3 halfDegree(std::sin(0.5 * kDegree), 0, std::cos(0.5 * kDegree));
  const Math::Vector3 twoDegrees(std::sin(2.0 * kDegree), 0, std::cos(2.0 * kDegree));
  checkProbes(Cam::VectorDirection({{0, 0, 1}}, 1.0), {{o, {0, 0, 1}, true},
                                                       {o, {0, 0, -1}, true}, // anti-parallel
                                                       {o, halfDegree, true},
                                                       {o, twoDegrees, false}});
  // With no vectors to compare against, nothing is allowed, even with a tolerance that spans every
  // angle.
  checkProbes(Cam::VectorDirection({}, 180.0), {{o, {0, 0, 1}, false}});
}

TEST_F(MachAccessDirectionTest, MachineCoordinateSystems)
{
  Vorn::Test::CamSetupSpec spec;
  for (const char* name : {"Z", "Z_TURNED", "Z_NO_CSYS", "TYPE_UNSET", "FIXED", "ALL_FREE",
                           "ALL_ABOUT_Z", "ALL_ROTATION_LIMITED", "ALL_NO_CSYS", "UNKNOWN"})
    spec.groups.push_back({name, "NCGEOM_orient", "", {}});
  Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(spec, m_part);

  const Math::Point3 o(0, 0, 0);
  // Z is not passed in; it follows from X cross Y. For the turned system, (1,0,0) x (0,0,-1) gives
  // (0,1,0).
  auto               csys = [&](Math::Vector3 x, Math::Vector3 y)
  {
    const tag_t xform = XFORM_create_doubles(m_part, 1, o, x, y, 1.0);
    return CSYSTEM_xform_create(m_part, 1, xform);
  };
  const tag_t identity = csys({1, 0, 0}, {0, 1, 0});
  const tag_t turned   = csys({1, 0, 0}, {0, 0, -1}); // Z along +Y
  auto        group    = [&](const char* name) { return cam.Find(name); };
  auto        setTilt = [](PARAM* mcs, double tiltMin, double tiltMax, double rotMin, double rotMax)
  {
    mcs->set_double_value(McsDirection::kTiltMinimumIndex, tiltMin);
    mcs->set_double_value(McsDirection::kTiltMaximumIndex, tiltMax);
    mcs->set_double_value(McsDirection::kRotationMinimumIndex, rotMin);
    mcs->set_double_value(McsDirection::kRotationMaximumIndex, rotMax);
  };

  group("Z")->set_eid_value(McsDirection::PARAM_MCS_INDEX, identity);
  group("Z_TURNED")->set_eid_value(McsDirection::PARAM_MCS_INDEX, turned);
  group("TYPE_UNSET")->set_eid_value(McsDirection::PARAM_MCS_INDEX, identity);
  // Only the status of the type parameter is set here, no value. The group is expected to behave
  // like "Z", with the Z axis of its coordinate system as the single direction.
  group("TYPE_UNSET")->set_param_status(McsDirection::PARAM_TLAXIS_TYPE_INDEX, 2);
  group("FIXED")->set_int_value(McsDirection::PARAM_TLAXIS_TYPE_INDEX, 1);
  // The allowed direction comes from this +X object. The group gets no coordinate system, and its
  // row still expects no report.
  group("FIXED")->set_eid_value(McsDirection::kFixedToolAxisIndex,
                                DIRR_create_doubles(m_part, 1, o, {1, 0, 0}));
  for (const char* name : {"ALL_FREE", "ALL_ABOUT_Z", "ALL_ROTATION_LIMITED", "ALL_NO_CSYS"})
  {
    group(name)->set_int_value(McsDirection::PARAM_TLAXIS_TYPE_INDEX,
                               McsDirection::PARAM_tlaxis_type_all);
    // ALL_FREE is left without rotary axes and tilt limits, so even 60 degrees below the horizon
    // must pass.
    if (std::string(name) != "ALL_FREE")
      group(name)->set_int_value(McsDirection::kRotaryAxesIndex, 3);
    // Leaving out the coordinate system is what provokes the report expected in the ALL_NO_CSYS
    // row.
    if (std::string(name) != "ALL_NO_CSYS")
      group(name)->set_eid_value(McsDirection::PARAM_MCS_INDEX, identity);
  }
  // Tilt counts from the XY plane: 5 degrees below lies within -10, 20 degrees below does not, and
  // +Z sits on the upper limit of 90. The full turn of rotation leaves -Y allowed.
  setTilt(group("ALL_ABOUT_Z"), -10.0, 90.0, -180.0, 180.0);
  // Rotation counts from +X towards +Y, so +X at 0 and +Y at 90 show that both limits are
  // inclusive, while -Y at -90 is refused.
  setTilt(group("ALL_ROTATION_LIMITED"), -10.0, 90.0, 0.0, 90.0);
  group("UNKNOWN")->set_int_value(McsDirection::PARAM_TLAXIS_TYPE_INDEX, 5);

  // Leans from +Z towards +X. At 1e-7 degrees the cosine rounds to exactly 1, so the lean survives
  // only in the x component.
  auto tilted = [](double degrees)
  { return Math::Vector3(std::sin(degrees * kDegree), 0, std::cos(degrees * kDegree)); };
  struct Row
  {
    const char*        group; // null: no MCS
    std::vector<Probe> probes;
    const char*        report; // contract report of the construction, or null
  };
  // Rows without a usable axis expect everything to be allowed. A null group or a missing
  // coordinate system does so silently, while ALL_NO_CSYS and UNKNOWN must also report.
  const Row rows[] = {
      {nullptr, {{o, {0, 0, -1}, true}, {o, {1, 0, 0}, true}}, nullptr},
      {"Z",
       {{o, {0, 0, 1}, true},
        {o, {0, 0, -1}, false},
        {o, tilted(1e-7), true}, // within the 1e-6 degree tolerance
        {o, tilted(1e-5), false},
        {o, {1, 0, 0}, false}},
       nullptr},
      {"Z_TURNED", {{o, {0, 1, 0}, true}, {o, {0, 0, 1}, false}}, nullptr},
      {"Z_NO_CSYS", {{o, {0, 0, -1}, true}}, nullptr},
      {"TYPE_UNSET", {{o, {0, 0, 1}, true}, {o, {0, 0, -1}, false}}, nullptr},
      {"FIXED", {{o, {1, 0, 0}, true}, {o, {0, 0, 1}, false}}, nullptr},
      {"ALL_FREE", {{o, {0, 0, -1}, true}, {o, belowHorizon(60.0), true}}, nullptr},
      {"ALL_ABOUT_Z",
       {{o, belowHorizon(5.0), true},
        {o, belowHorizon(20.0), false},
        {o, {0, 0, 1}, true},
        {o, {0, -1, 0}, true}},
       nullptr},
      {"ALL_ROTATION_LIMITED",
       {{o, {0, 1, 0}, true}, {o, {0, -1, 0}, false}, {o, {1, 0, 0}, true}},
       nullptr},
      {"ALL_NO_CSYS", {{o, {0, 0, -1}, true}}, "pMCS->IsIndexDefined(PARAM_MCS_INDEX)"},
      {"UNKNOWN", {{o, {0, 0, -1}, true}}, "Unknown PARAM_TLAXIS_TYPE_INDEX"},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.group ? row.group : "no MCS");
    // Must come before the construction: reports left by the setup or an earlier row would break
    // the check for an empty list.
    System::Assert::ClearReports();
    const McsDirection access(row.group ? group(row.group) : nullptr);
    checkProbes(access, row.probes);
    // Checked after the probes, so a null report also demands that cloning and every query stayed
    // silent.
    if (row.report)
      EXPECT_TRUE(reported(row.report));
    else
      EXPECT_TRUE(System::Assert::Reports().empty());
  }

  // A zero direction is reported and allowed; the default object allows everything.
  System::Assert::ClearReports();
  // This group refuses directions off its axis, so the true answer comes from the zero length and
  // not from a fallback that allows everything.
  EXPECT_TRUE(McsDirection(group("Z")).IsDirectionAllowed(o, {0, 0, 0}));
  EXPECT_TRUE(reported("EQ_is_gt(featureDirection.Length(), 0, EQ_ask_systol)"));
  EXPECT_TRUE(McsDirection().IsDirectionAllowed(o, {0, 0, -1}));
}
