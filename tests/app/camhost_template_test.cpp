// camhost template as the user runs it: feature geometry groups made from the bundled group
// templates on recognised parts, the listing window's lines, the groups and operations kept in
// the saved part.
#include "part/Part.h"
#include "part/PartFile.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include "camhost_run.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::filesystem::path sharedParts()
{
  return std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." / "shared" / "parts";
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}
} // namespace

// The plate's six holes of diameter 10 make one group that keeps the large holes' alternate
// group (spot drilling and the large drill; the small drill is deleted); the saved part holds the
// group with its six features; an unknown set or group template leaves the part as it was.
TEST(CamhostTemplate, ThePlatesHolesMakeOneGroupWithTheLargeHolesOperations)
{
  const std::filesystem::path plate = sharedParts() / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << sharedParts();
  const std::string part = ::testing::TempDir() + "camhost_template_plate.prt";
  std::filesystem::remove(part);
  ASSERT_EQ(runCamhost({"recognise", part, plate.string()}).exitCode, 0);

  const ProcessRun made = runCamhost({"template", part});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  for (const char* line :
       {"\nTemplate Type and Subtype: legacy_hole_making, HOLE_GROUP\n",
        "\nFeature Type : STEP1HOLE\n\tTotal Number of Features : 6\n",
        "\tClassification Criteria\n\t\t DIAMETER_1\n",
        "\n\tNumber of Feature Groups after Classification : 1\n",
        "\tNumber of Feature Groups after Accessibility check: 1\n",
        "\n\tCreating Group: HOLE_GROUP\n\t\tTotal Number of Features : 6\n",
        "\t\t\tDIAMETER_1 = 10.000000\n",
        "\t\tAlternate Group of Operations: LARGE_HOLES\n"
        "\t\t\tRule : GROUP_ONLYholes_above(\"DIAMETER_1\", \"7\");\n\n",
        "\n\t\tCreating Operation: SPOT_DRILLING\n", "\n\t\tCreating Operation: DRILLING_LARGE\n",
        "Group HOLE_GROUP: 6 features, operations SPOT_DRILLING DRILLING_LARGE\n"})
    EXPECT_NE(made.out.find(line), std::string::npos) << line << "\n---\n" << made.out;
  EXPECT_EQ(occurrences(made.out, "\n\tCreating Group: "), 1u) << made.out;
  EXPECT_EQ(made.out.find("DRILLING_SMALL"), std::string::npos) << made.out;

  const ProcessRun saved = runCamhost({"feature-groups", part, "--group", "HOLE_GROUP"});
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  EXPECT_NE(saved.out.find("Total Number of Features: 6\n"), std::string::npos) << saved.out;
  EXPECT_NE(saved.out.find("Operations of HOLE_GROUP: SPOT_DRILLING [update 5200] DRILLING_LARGE"),
            std::string::npos)
      << saved.out;

  const auto written = std::filesystem::last_write_time(part);
  EXPECT_EQ(runCamhost({"template", part, "--set", "no_such_set"}).exitCode, 2);
  EXPECT_EQ(runCamhost({"template", part, "--group", "NO_SUCH_GROUP"}).exitCode, 2);
  EXPECT_EQ(std::filesystem::last_write_time(part), written) << "the part stays as it was";
  std::filesystem::remove(part);
}

// Holes of 6, 6 and 8: two classes, the group keeps the pair with the small holes' operations and
// a second group, named by the host's default name from the template's, the 8 with the large
// holes' operations.
TEST(CamhostTemplate, TwoDiametersMakeTwoGroupsEachWithItsAlternateGroup)
{
  const std::string modelled = ::testing::TempDir() + "camhost_template_holes_model.prt";
  const std::string part     = ::testing::TempDir() + "camhost_template_holes.prt";
  std::filesystem::remove(modelled);
  std::filesystem::remove(part);
  const Vorn::Test::ModelFixture plate =
      Vorn::Test::MakePlateWithThroughHoles({6.0, 6.0, 8.0}, "camhost_template_holes_model");
  Vorn::PartFile::Save(plate.part, modelled);
  const ProcessRun recognised = runCamhost({"recognise", part, modelled});
  ASSERT_EQ(recognised.exitCode, 0) << recognised.err;

  const ProcessRun made = runCamhost({"template", part});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  for (const char* line :
       {"\tTotal Number of Features : 3\n",
        "\n\tNumber of Feature Groups after Classification : 2\n",
        "\n\tCreating Group: HOLE_GROUP\n\t\tTotal Number of Features : 2\n",
        "\t\t\tDIAMETER_1 = 6.000000\n", "\t\tAlternate Group of Operations: SMALL_HOLES\n",
        "\n\tCreating Group: HOLE_GROUP_1\n\t\tTotal Number of Features : 1\n",
        "\t\t\tDIAMETER_1 = 8.000000\n", "\t\tAlternate Group of Operations: LARGE_HOLES\n",
        "Group HOLE_GROUP: 2 features, operations SPOT_DRILLING DRILLING_SMALL\n",
        "Group HOLE_GROUP_1: 1 features, operations SPOT_DRILLING DRILLING_LARGE\n"})
    EXPECT_NE(made.out.find(line), std::string::npos) << line << "\n---\n" << made.out;
  std::filesystem::remove(modelled);
  std::filesystem::remove(part);
}

// A feature process group on the plate's six holes runs the bundled rules: the holes get their
// spot drilling and drilling in one feature group, the run's lines are in the listing file it
// names, and the part is saved with them.
TEST(CamhostTemplate, AFeatureProcessGroupMakesThePlatesOperations)
{
  const std::filesystem::path plate = sharedParts() / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << sharedParts();
  const std::string part = ::testing::TempDir() + "camhost_feature_group_plate.prt";
  std::filesystem::remove(part);
  ASSERT_EQ(runCamhost({"recognise", part, plate.string()}).exitCode, 0);
  const ProcessRun run = runCamhost({"process", part, "--feature-group"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Group STEP1HOLE: 6 features, 2 operations\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Status 0\n"), std::string::npos) << run.out;
  const auto named = run.out.find("Listing file: ");
  ASSERT_NE(named, std::string::npos) << run.out;
  const std::string file = run.out.substr(named + 14, run.out.find('\n', named) - named - 14);
  std::ifstream     in(file);
  const std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(listing.find("----- Set SET_6: 1 features, 2 operations\n"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("\tCreating feature group STEP1HOLE using parent WORKPIECE\n"),
            std::string::npos)
      << listing;
  std::filesystem::remove(file);

  const ProcessRun saved = runCamhost({"operations", part});
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  EXPECT_NE(saved.out.find("Group STEP1HOLE: 6 features, 2 operations\n"), std::string::npos)
      << saved.out;
  std::filesystem::remove(part);
}
