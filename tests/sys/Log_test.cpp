#include "sys/Log.h"
#include "sys/StatusArea.h"

#include <gtest/gtest.h>

namespace
{
struct Logs : ::testing::Test
{
  void SetUp() override
  {
    Vorn::System::Log::ClearAll();
    Vorn::System::StatusArea::Clear();
    Vorn::System::MessageDialogs::Clear();
  }
};
} // namespace

TEST_F(Logs, SystemLogKeepsTextAndNotesAsTold)
{
  ERROR_lprintf("OBRIX_relabel_features relabelled %d features\n", 2);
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
  EXPECT_EQ(std::string(ERROR_timestamp()).size(), 19u);
}

TEST_F(Logs, StatusAreaAndDialogsRecord)
{
  mtStatusAreaImmediate("Feature successfully updated");
  mtStatusAreaImmediate(nullptr);
  EXPECT_EQ(Vorn::System::StatusArea::Texts(),
            (std::vector<std::string>{"Feature successfully updated", ""}));
  EXPECT_EQ(mtWarningDialog("File Reading Error", "One of the line is too long.", 1, 1), 1);
  EXPECT_EQ(mtWarningDialog("t", "x", 2, 7), 1) << "a default outside the buttons answers 1";
  const auto requests = Vorn::System::MessageDialogs::Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].title, "File Reading Error");
  EXPECT_EQ(requests[0].text, "One of the line is too long.");
}
