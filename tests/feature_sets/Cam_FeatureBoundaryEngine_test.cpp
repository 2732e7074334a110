// What the boundary engines share: the table of distribution messages, the listing-window printer,
// the debug level from the environment, the report of distributed and rejected features, and the
// test whether a feature lies on the planes of a group's members.
#include "DistributionTestSupport.h"

#include "feature_sets/Cam_FeatureBoundaryEngine.h"
#include "feature_sets/Cam_FeatureBoundaryUtils.h"
#include "ncfeat/NCFEAT.h"
#include "sys/Debug.h"

using namespace Vorn;
namespace Utils = Cam::FeatureBoundaryUtils;

namespace
{
// An engine that only reports: the rejected features with the reasons given.
class ReportingEngine : public Cam::FeatureBoundaryEngine
{
public:
  std::vector<std::pair<NCFEAT*, int>> rejected; // reason 0: none recorded
  // Both arguments are ignored and the outcome is taken from the list above, so a test may pass
  // null for the group and the parameter object.
  bool                                 Generate(Cam::FeatureGeometry*, PARAM*) override
  {
    Initialize();
    std::vector<NCFEAT*> features;
    for (const auto& [feature, reason] : rejected)
    {
      // A feature with reason 0 skips Reject but is still handed to Report, which puts the case of
      // a missing reason to the test.
      if (reason)
        Reject(feature, reason);
      features.push_back(feature);
    }
    // The first list, the distributed features, is empty, so the expected listing holds no
    // "Feature(s) distributed :" heading.
    Report({}, features);
    Cleanup();
    return true;
  }
};

class FeatureBoundaryEngine : public DistributionTest::Session
{
protected:
  // Gives a fixture feature a name the test chooses, so that the report's text can be compared
  // exactly.
  NCFEAT* named(const char* name)
  {
    auto* record = dynamic_cast<NCFEAT*>(feature()->GetBaseOMObject());
    record->set_user_defined_name(UString(name));
    return record;
  }
};

TEST_F(FeatureBoundaryEngine, TheMessageTableHoldsTheTwentyTexts)
{
  const std::pair<int, const char*> entries[] = {
      {1, "\nDistributing geometry: %s"},
      {2, "Distribute geometry successfully."},
      {3, "Failed to distribute geometry."},
      {11, "Failed to distribute because of operation axis."},
      {12, "Empty geometry group."},
      {13, "Unsupported geometry group."},
      {14, "WEDM_nocore only supports two-axis machine."},
      {21, "Feature(s) not distributed :"},
      {22, "Feature %s is blind"},
      {23, "Feature %s is open"},
      {24, "Feature %s is intersected."},
      {25, "Feature %s is not supported."},
      {26, "Feature(s) distributed :"},
      {27, "Feature %s is filtered out by tool axis."},
      {28, "Feature %s is filtered out by unique floor constraint."},
      {31, "Tool axis type is not set by template, rule or DQ."},
      {32, "Default tool axis type is WE_2_AXIS."},
      {41, "No feature. Empty feature group."},
      {51, "Set %s."},
      {52, "Failed to set %s."},
  };
  // Counting the non-empty texts over the whole table catches an extra message at an index the
  // list above doesn't name. The dereference also needs a non-null string for each index in range,
  // gaps included.
  int filled = 0;
  for (int i = 0; i < Utils::kInfoTableSize; ++i)
    filled += *Utils::GetInfoString(i) != '\0';
  EXPECT_EQ(filled, 20);
  for (const auto& [index, text] : entries)
    EXPECT_STREQ(Utils::GetInfoString(index), text) << index;
  MACH__checking_level = 0;
  // A gap inside the table gives an empty string, while an index outside it, 100 or -1, gives
  // null.
  EXPECT_STREQ(Utils::GetInfoString(4), "");
  EXPECT_EQ(Utils::GetInfoString(100), nullptr);
  EXPECT_EQ(Utils::GetInfoString(-1), nullptr);
}

TEST_F(FeatureBoundaryEngine, PrintInfoWritesOneLineCutToItsBuffer)
{
  const std::string longLine(20000, 'x');
  Utils::PrintInfo("%s", longLine.c_str());
  Utils::PrintInfo("Set %s.", "part boundaries");
  MACH__checking_level = 0;
  Utils::PrintInfo(nullptr);
  const std::vector<std::string> lines = listing();
  // Three calls leave two lines, because the null format writes nothing. Of the 20000 characters,
  // 12291 remain, and the cut doesn't spill into the next line.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 12291u);
  EXPECT_EQ(lines[1], "Set part boundaries.");
}

TEST_F(FeatureBoundaryEngine, TheEnvironmentSetsTheLevelOfDiagnostics)
{
  struct Row
  {
    const char* environment;
    bool        hostFlag;
    bool        shown;
  };
  // Only the numbers 2 and 3 bring out the extra message; 1, a word and an unset variable don't.
  // The last row leaves the variable unset and uses the host's flag, which gives level 1 and so
  // isn't enough either.
  const Row rows[] = {
      {nullptr, false, false}, {"2", false, true},    {"3", false, true},
      {"1", false, false},     {"two", false, false}, {nullptr, true, false},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.environment ? row.environment : "unset");
    // The level is set before the engine is created, so the row holds whether the engine reads it
    // on construction or in Generate.
    setDebugLevel(row.environment);
    RDEBUG__enabled = row.hostFlag;
    if (row.hostFlag)
      System::Debug::SetFlag("Cam_FeatureProcess", 1);
    System::ListingWindow::Clear();
    // A milling-boundary group without operations, fed by a group without features.
    std::unique_ptr<Cam::IFeatureBoundaryEngine> engine(Utils::CreateMillBoundaryEngine());
    EXPECT_FALSE(
        engine->Generate(Cam::CylindricalGeometryFactory::Create(NULL_TAG), make<MILL_bnd>("BND")));
    // The reason for the failure depends on the level, but the "Distributing geometry" line is
    // expected in every row.
    EXPECT_EQ(listed("Empty geometry group."), row.shown);
    EXPECT_TRUE(listed("Distributing geometry: BND"));
    if (row.hostFlag)
    {
      EXPECT_EQ(static_cast<const Cam::FeatureBoundaryEngine*>(engine.get())->Verbosity(), 1);
    }
    System::Debug::ResetForTests();
  }
}

TEST_F(FeatureBoundaryEngine, RejectedFeaturesAreListedWithTheirReasonAndNameAsText)
{
  ReportingEngine engine;
  // The name containing "%s" must come out unchanged, which holds only if it is passed as an
  // argument and not used as part of the format.
  engine.rejected      = {{named("POCKET_1"), 23}, {named("50%s off"), 27}, {named("BARE"), 0}};
  MACH__checking_level = 0; // the missing reason is a contract breach, reported when checking
  engine.Generate(nullptr, nullptr);
  // Features follow the heading in the order given, and the one without a reason gets the "not
  // supported" text.
  const std::vector<std::string> want = {"Feature(s) not distributed :", "Feature POCKET_1 is open",
                                         "Feature 50%s off is filtered out by tool axis.",
                                         "Feature BARE is not supported."};
  EXPECT_EQ(listing(), want);
}

TEST_F(FeatureBoundaryEngine, AFeatureLiesOnTheMembersPlanesAtTheGivenLevels)
{
  plate(100, 80, 30);
  const tag_t drilled = hole({0, 0, 30, 0, 0, -1}, 10, 15);
  build();
  Cam::CylindricalGeometry*   features = group({drilled});
  std::vector<Cam::IFeature*> members;
  features->GetFeatures(members);
  ASSERT_EQ(members.size(), 1u);
  Cam::IFeature* hole = members.front();

  struct Row
  {
    const char*         what;
    std::vector<double> plane; // origin z, normal; empty: no plane
    std::vector<double> levels;
    bool                on;
  };
  // The hole starts at z = 30 and the plane lies at z = 35, a distance of 5. One matching level is
  // enough: 5.0000005 is off by 5e-7 and passes, 5.00001 is off by 1e-5 and fails. A normal along
  // X fails even at level 5.
  const Row rows[] = {
      {"no plane", {}, {}, true},
      {"5 above, level 5", {35, 0, 0, 1}, {5.0}, true},
      {"5 above, level within 1e-6", {35, 0, 0, 1}, {1.0, 5.0000005}, true},
      {"5 above, level 1e-5 off", {35, 0, 0, 1}, {5.00001}, false},
      {"normal across the feature", {35, 1, 0, 0}, {5.0}, false},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    // Each row gets a new group, so planes of earlier rows' operations can't affect the result.
    auto* bnd = make<MILL_bnd>("BND");
    auto* op  = under<PMOP_pm>(bnd, "PLANAR");
    if (!row.plane.empty())
    {
      const double origin[3] = {0, 0, row.plane[0]};
      // The vector's elements are contiguous, so the address of element 1 serves as the
      // three-component normal: {35, 0, 0, 1} gives origin (0, 0, 35) and normal (0, 0, 1).
      CAM_plane*   plane     = CAM_create_plane(origin, &row.plane[1]);
      ASSERT_TRUE(op->set_eid_value(CamHost::kParamPlane, plane->Tag()));
    }
    EXPECT_EQ(Utils::IsFeatureOnOperationPlanes(bnd, row.levels, hole), row.on);
  }
}

TEST_F(FeatureBoundaryEngine, TagsOfOperationsAreOperations)
{
  auto* op = make<PMOP_pm>("PLANAR");
  EXPECT_EQ(Utils::TagToOperation(op->Tag()), op);
  // A valid tag of another kind of object gives null just as the null tag does, so callers can
  // test the result alone.
  EXPECT_EQ(Utils::TagToOperation(make<MILL_bnd>("BND")->Tag()), nullptr);
  EXPECT_EQ(Utils::TagToOperation(NULL_TAG), nullptr);
}
} // namespace
