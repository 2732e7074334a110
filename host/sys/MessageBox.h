#pragma once
// User-controlled message boxes: a box the user may switch off by its key ("do not show again").
//
// This host has no display. A box that is shown is recorded (tests and the host program read the
// record back) and written to the system log; it never waits for an answer. A box whose key the
// user has switched off is neither recorded nor logged.

#include "sys/UString.h"

#include <string>
#include <vector>

struct UC_message_box_t
{
  int           type = 0; // 1 warning
  std::string   key;
  Vorn::UString title;
  Vorn::UString text;
};

void UC_show_user_controlled_message(int type, const char* key, const Vorn::UString& title,
                                     const Vorn::UString& text);
// The user's "do not show again" for the key, and its undoing.
void UC_suppress_message(const char* key, bool suppressed);

namespace Vorn::System::MessageBox
{
std::vector<UC_message_box_t> Shown();
void                          ClearShown();
} // namespace Vorn::System::MessageBox
