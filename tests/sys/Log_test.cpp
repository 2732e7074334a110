/*
 * Checks the texts collected by the system log and the developer log. Both persist between tests,
 * so the fixture empties them first.
 */
#include "sys/Log.h"

#include <gtest/gtest.h>

namespace
{
struct Logs : ::testing::Test
{
  void SetUp() override { Vorn::System::Log::ClearAll(); }
};
} // namespace

TEST_F(Logs, SystemLogKeepsTextAndNotesAsTold)
{
  ERROR_lprintf("OBRIX_relabel_features relabelled %d features\n", 2);
  // Without a newline the line stays open and the note continues it. The log adds "NOTE: " and a
  // newline; Notes() keeps the bare text.
  ERROR_lprintf("partial ");
  ERROR_note("Cannot output CAM feature update information");
  EXPECT_EQ(Vorn::System::Log::SystemLogText(),
            "OBRIX_relabel_features relabelled 2 features\n"
            "partial NOTE: Cannot output CAM feature update information\n");
  EXPECT_EQ(Vorn::System::Log::Notes(),
            (std::vector<std::string>{"Cannot output CAM feature update information"}));
}

TEST_F(Logs, DeveloperLogIsAStream)
{
  Vorn::devlog << "Vorn::Cam::GetObjectDescrCommand::Execute() - "
               << "FbmEngine not found" << std::endl;
  EXPECT_EQ(Vorn::System::Log::DeveloperLogText(),
            "Vorn::Cam::GetObjectDescrCommand::Execute() - FbmEngine not found\n");
  Vorn::System::Log::ClearDeveloperLog();
  EXPECT_EQ(Vorn::System::Log::DeveloperLogText(), "");
}

TEST_F(Logs, TimestampHasDateAndTime)
{
  // A date of 10 characters, a separator and a time of 8 make 19.
  EXPECT_EQ(std::string(ERROR_timestamp()).size(), 19u);
}
