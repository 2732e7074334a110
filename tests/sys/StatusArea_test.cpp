/*
 * Empties the shared recorders, sends texts and warnings through the C functions, then checks the
 * recorded entries and the button answers.
 */
#include "sys/StatusArea.h"

#include <gtest/gtest.h>

TEST(StatusArea, TextsAndDialogsAreRecorded)
{
  Vorn::System::StatusArea::Clear();
  Vorn::System::MessageDialogs::Clear();

  mtStatusAreaImmediate("Feature successfully updated");
  // A null text still makes an entry, as an empty string, so the list holds two.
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
