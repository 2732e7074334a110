#pragma once
// The host's status area and message dialogs.
//
// The status area shows one short text at a time; mtStatusAreaImmediate shows it at once. This host
// has no window: it records every text in order (tests read them back) and Current() is the last.
//
// Message dialogs are not shown either: each request is recorded with its title, text and
// buttons, and the dialog answers its default button at once, as an unattended host run does. A
// default button outside 1 .. buttonCount answers 1.

#include <string>
#include <vector>

void mtStatusAreaImmediate(const char* text);
// Returns the number (from 1) of the button chosen: the default button.
int mtWarningDialog(const char* title, const char* text, int buttonCount, int defaultButton);
// An information dialog with its one button; recorded like the others.
void mtInformationDialog(const char* title, const char* text);

namespace Vorn::System::StatusArea
{
std::vector<std::string> Texts();
std::string              Current();
void                     Clear();
} // namespace Vorn::System::StatusArea

namespace Vorn::System::MessageDialogs
{
struct Request
{
  std::string title;
  std::string text;
  int         buttonCount   = 1;
  int         defaultButton = 1;
};

std::vector<Request> Requests();
void                 Clear();
} // namespace Vorn::System::MessageDialogs
