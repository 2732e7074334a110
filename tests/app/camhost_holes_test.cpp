// camhost holes as the user runs it on a recognised plate with a feature group made from the
// bundled template: each hole's axis, top, positions and depth, the tool checks and the drilling
// moves of the path, per older hole-making operation.
#include <gtest/gtest.h>

#include "camhost_run.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::filesystem::path sharedParts()
{
  return std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." / "shared" / "parts";
}

std::vector<std::string> linesStarting(const std::string& text, const std::string& start)
{
  std::vector<std::string> out;
  std::istringstream       in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(start, 0) == 0)
      out.push_back(line);
  return out;
}
} // namespace

// The AS1 plate (180 x 150 x 20) has six through holes of diameter 10 from its top at z = 20: each
// has the axis (0, 0, 1), its top on the top face at its recognised origin, the clearance and
// retract 3 above it (the operations' defaults), and, the template's operations having no tool,
// its depth at the hole's bottom; the path holds six drilling moves in the features' order.
TEST(CamhostHoles, ThePlatesSixHolesFromTheTemplateGroup)
{
  const std::filesystem::path plate = sharedParts() / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << sharedParts();
  const std::string part = ::testing::TempDir() + "camhost_holes_plate.prt";
  std::filesystem::remove(part);
  ASSERT_EQ(runCamhost({"recognise", part, plate.string()}).exitCode, 0);
  ASSERT_EQ(runCamhost({"template", part}).exitCode, 0);

  const ProcessRun listed = runCamhost({"holes", part, "--operation", "DRILLING_LARGE"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(linesStarting(listed.out, "Operation "),
            std::vector<std::string>{"Operation DRILLING_LARGE"});
  const std::vector<std::string> features = linesStarting(listed.out, "  Feature ");
  ASSERT_EQ(features.size(), 6u) << listed.out;
  std::string moves;
  for (const std::string& line : features)
  {
    SCOPED_TRACE(line);
    double x = 0, y = 0, cx = 0, cy = 0;
    char   name[64];
    ASSERT_EQ(std::sscanf(line.c_str(),
                          "  Feature %63s axis (0, 0, 1) top (%lf, %lf, 20) "
                          "clearance (%lf, %lf, 23)",
                          name, &x, &y, &cx, &cy),
              5);
    EXPECT_EQ(cx, x);
    EXPECT_EQ(cy, y);
    char tail[160];
    std::snprintf(tail, sizeof tail, "retract (%g, %g, 23) depth (%g, %g, 0) ipw_top -", x, y, x,
                  y);
    EXPECT_NE(line.find(tail), std::string::npos);
    char move[64];
    std::snprintf(move, sizeof move, " (%g, %g, 0)", x, y);
    moves += move;
  }
  EXPECT_NE(listed.out.find("  Tool - valid=yes max_depth=20 holder=clear resize=0\n"),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("  Path: 6 drilling moves" + moves + "\n"), std::string::npos)
      << listed.out;

  const ProcessRun unknown = runCamhost({"holes", part, "--operation", "NO_SUCH"});
  EXPECT_EQ(unknown.exitCode, 2);
  const ProcessRun error = runCamhost({"error", "3225004"});
  EXPECT_NE(error.out.find("Hole Axis mapping fail"), std::string::npos) << error.out;
}
