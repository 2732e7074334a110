/*
 * Gives each feature test a known starting state and gives volume code a calculator whose bodies
 * have known sizes. The fixture registers the classes, empties the session, makes the work part
 * and installs the recogniser, in that order, and then clears the logs so that a test sees only
 * its own messages. Process-wide settings that a test may change are put back in TearDown. The
 * recogniser is a member of the fixture, so it stays installed through TearDown and is taken out
 * when the fixture is destroyed.
 */
#pragma once
// Shared set-up of the feature tests: the host classes and the feature schemas registered, a fresh
// session with a millimetre work part, a test recogniser, checking on, logs cleared; and a
// cut-volume calculator double that builds real kernel cylinders.

#include "foundation/Cam_Feature.h"
#include "foundation/Cam_FeatureFactory.h"
#include "foundation/Cam_GeometrySet.h"
#include "foundation/Cam_IVolumeCalculator.h"
#include "foundation/Cam_SubFeature.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "kernel/qb.h"
#include "om/ObjectStore.h"
#include "part/Attribute.h"
#include "part/Csystem.h"
#include "part/Display.h"
#include "part/FeatureRole.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Log.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace Vorn::FeatureTest
{
// A calculator that builds one kernel cylinder of radius r and height h (part units, millimetre
// part) standing on the origin along z per run, or nothing.
class CylinderCalculator : public Cam::IVolumeCalculator
{
public:
  // A count of 0 gives the run that produces no body; the default gives one.
  CylinderCalculator(double r, double h, int count = 1) : m_r(r), m_h(h), m_count(count) {}
  std::vector<int> CreateFeatureBodies() override
  {
    // Counted before the loop, so a run that returns nothing is counted too.
    ++runs;
    std::vector<int> out;
    for (int i = 0; i < m_count; ++i)
    {
      // The zeroed location puts the cylinder's base at the origin; axis and reference direction
      // must still be set, as two perpendicular unit vectors.
      QB_AXIS2_sf_t basis{};
      basis.axis.coord[2]          = 1.0;
      basis.ref_direction.coord[0] = 1.0;
      QB_BODY_t body               = 0;
      // The sizes are scaled from millimetres by a thousandth, so a radius of 5 is passed as
      // 0.005. A failed call is recorded and the loop goes on, since a fatal assertion cannot
      // stand in a function that returns a value.
      EXPECT_EQ(QB_BODY_create_solid_cyl(m_r * 0.001, m_h * 0.001, &basis, &body), 0);
      out.push_back(static_cast<int>(body));
    }
    return out;
  }
  void                 SetLogProgress(bool) override {}
  void                 AddBody(tag_t) override {}
  void                 SetBodies(const std::vector<tag_t>&) override {}
  void                 SetPartBody(tag_t) override {}
  void                 SetTransform(tag_t) override {}
  // The only setter that keeps its argument, so that a test can see which feature was handed over;
  // the pointer is not owned.
  void                 SetFeature(Cam::IFeature* given) override { feature = given; }
  void                 SetResultLabel(const UString&) override {}
  void                 SetBlankBody(tag_t) override {}
  std::vector<UString> GetKnowledgeClassNames(Cam::IInProcessFeature*) override { return {}; }
  void SplitIntoHoleSegments(std::vector<Cam::IFeature*>&, const std::vector<tag_t>&) override {}
  bool CheckInput() override { return true; }
  // CreateFeatureBodies above is overridden as a whole and does not call this.
  std::vector<int> doCreateFeatureBodies() override { return {}; }
  bool             checkEntity(tag_t) override { return true; }
  const char*      GetName() const override { return "Cylinder"; }
  void             DeleteTemporaryEntities() override {}
  bool             HandleException(int, const char*, bool&) override { return false; }
  void             GetInterferingPredecessors(std::vector<Cam::IInProcessFeature*>&) override {}
  bool             AllowReverse() const override { return false; }

  int            runs    = 0;
  Cam::IFeature* feature = nullptr;

private:
  double m_r, m_h;
  int    m_count;
};

class FeatureTestBase : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Cam::RegisterAttributeClasses();
    Cam::RegisterFeatureRoleClass();
    Cam::RegisterTypedObjectSchema();
    Cam::RegisterGeometrySetSchema();
    Cam::RegisterFeatureSchema();
    Cam::RegisterSubFeatureSchema();
    OM::ResetSessionForTesting();
    // Follows the reset so that the part belongs to the fresh session.
    m_part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    fake.Install();
    System::Log::ClearAll();
    System::Assert::ClearReports();
    Display::Recorder::Get().Clear();
    // Saved before it is overwritten, because TearDown writes this value back.
    m_level              = MACH__checking_level;
    MACH__checking_level = 1;
    m_dir =
        std::filesystem::path(::testing::TempDir()) /
        ("feature-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Files left by an earlier run that was broken off would otherwise be found by this one.
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override
  {
    MACH__checking_level = m_level;
    // A static switch, so a test that turned it on would pass it on to the next one.
    Cam::Feature::SetDisplayVectors(false);
    OM::ResetSessionForTesting();
    std::filesystem::remove_all(m_dir);
  }

  OM::TaggedObject* part() const { return OM::TagToTypedPointer<OM::TaggedObject>(m_part); }
  // Builds the path only; the test itself creates the file.
  std::string       file(const char* name) const { return (m_dir / name).string(); }

  // Matches any part of a report's text, among the reports made since SetUp cleared them.
  static bool reported(const std::string& text)
  {
    for (const auto& r : System::Assert::Reports())
      if (r.text.find(text) != std::string::npos)
        return true;
    return false;
  }

  CamTest::FakeFeatureRecognizer fake;
  tag_t                          m_part  = NULL_TAG;
  int                            m_level = 0;
  std::filesystem::path          m_dir;
};
} // namespace Vorn::FeatureTest
