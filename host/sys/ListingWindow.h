#pragma once
// The host's listing window: the text window (and listing file) where the library writes reports
// for the user.
//
// This host keeps what is written as text, line by line, so tests can read it back; camhost also
// echoes it to its standard output. The listing device starts open. While it is closed
// (BASE_LISTWIN_close_device) writes are dropped, as the host drops output to a closed device.
//
// Line forms: AddLine and OutputLine write the text and a line end; OutputPrintf writes its
// formatted text as it stands (callers give their own line ends); OutputSep writes a separator
// line of 80 '-' (the kind argument is accepted for every value and changes nothing here);
// OutputString writes "label: text" and OutputInteger "label: number", each with a line end; a
// label that ends with its own colon is followed by one space only, and a label of blanks alone
// (an indent) by the text directly.

#include <cstdio>
#include <string>
#include <vector>

void base_ListWin_AddLine(const char* text);
void base_ListWin_OutputLine(const char* text);
void base_ListWin_OutputPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void base_ListWin_OutputSep(int kind);
void base_ListWin_OutputString(const char* label, const char* text);
void base_ListWin_OutputInteger(const char* label, int number);

bool BASE_LISTWIN_is_listdev_closed();
void BASE_LISTWIN_open_device();
void BASE_LISTWIN_close_device();
// Whether the user-function listing window is open; the same state as the device here.
bool LISTUI_ask_uf_lwin_open();

// Output devices of the listing window interface ("ZQOpen.ListingWindow"): 0 the window (as at
// start), 1 a listing file alone, 2 the listing file and the window. Selecting 1 or 2 makes the
// named file new and exclusive (never a file that is there already, never through a link,
// readable by the user only); false, with the device as it was, when it cannot be made. Lines
// written while the device is closed go nowhere. Closing the output closes the file; the device
// kind stays until another is selected.
bool LISTWIN_select_device(int kind, const char* fileName);
void LISTWIN_close_output();
int  LISTWIN_ask_device();

namespace Vorn::System::ListingWindow
{
// Everything written since start or the last Clear.
std::string Text();
// Text() cut at line ends (a last line without an end is included).
std::vector<std::string> Lines();
void                     Clear();
// Also writes the listing to stream (null: nowhere, the default).
void SetEcho(std::FILE* stream);
} // namespace Vorn::System::ListingWindow
