/*
 * Checks which lines the listing window records and that a closed device drops them. The window is
 * shared state, so the fixture clears it before and after each test.
 */
#include "sys/ListingWindow.h"

#include <gtest/gtest.h>

namespace
{
struct Listing : ::testing::Test
{
  void SetUp() override { Vorn::System::ListingWindow::Clear(); }
  void TearDown() override
  {
    // Reopened first, so a test that leaves the device closed does not silence the next one.
    BASE_LISTWIN_open_device();
    Vorn::System::ListingWindow::Clear();
  }
};
} // namespace

TEST_F(Listing, LineFormsAreRecordedInOrder)
{
  // The leading newline ends an empty line, which is why the recorded lines start with "".
  base_ListWin_OutputPrintf("\nTemplate Type and Subtype: %s, %s\n", "hole_making", "DRILL");
  base_ListWin_AddLine("Notified on tool axis change");
  base_ListWin_OutputSep(0);
  base_ListWin_OutputString("Feature Group", "POCKET_1");
  base_ListWin_OutputInteger("Features", 3);
  EXPECT_EQ(Vorn::System::ListingWindow::Lines(),
            (std::vector<std::string>{"", "Template Type and Subtype: hole_making, DRILL",
                                      "Notified on tool axis change", std::string(80, '-'),
                                      "Feature Group: POCKET_1", "Features: 3"}));
}

TEST_F(Listing, ClosedDeviceDropsOutput)
{
  BASE_LISTWIN_close_device();
  EXPECT_TRUE(BASE_LISTWIN_is_listdev_closed());
  EXPECT_FALSE(LISTUI_ask_uf_lwin_open());
  base_ListWin_AddLine("lost");
  BASE_LISTWIN_open_device();
  base_ListWin_OutputLine("kept");
  EXPECT_EQ(Vorn::System::ListingWindow::Text(), "kept\n");
}
