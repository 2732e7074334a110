/*
 * Collects report output and sends it to memory, a listing file and an echo stream as the selected
 * device directs. The output functions only shape their text and pass it to write, which applies
 * the open state and the device under one mutex. Selecting or closing a device changes that same
 * state, so it cannot happen in the middle of a write.
 */
#include "sys/ListingWindow.h"

#include "sys/Cfi.h"
#include "sys/UString.h"

#include <cstdarg>
#include <mutex>

namespace
{
struct ListingState
{
  std::mutex  lock;
  std::string text;
  bool        open   = true;
  std::FILE*  echo   = nullptr;
  int         device = 0;
  std::FILE*  file   = nullptr;
};

ListingState& state()
{
  static ListingState s;
  return s;
}

void write(const std::string& text)
{
  ListingState&               s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Tested first, so a closed device drops text for the file, the echo and the memory alike.
  if (!s.open)
    return;
  if (s.file)
    std::fputs(text.c_str(), s.file);
  // Device 1 skips both memory and echo. Once its file has been closed by LISTWIN_close_output,
  // text goes nowhere until another device is selected.
  if (s.device == 1)
    return;
  s.text += text;
  if (s.echo)
  {
    std::fputs(text.c_str(), s.echo);
    std::fflush(s.echo);
  }
}
} // namespace

void base_ListWin_AddLine(const char* text)
{
  write(std::string(text ? text : "") + "\n");
}

void base_ListWin_OutputLine(const char* text)
{
  write(std::string(text ? text : "") + "\n");
}

void base_ListWin_OutputPrintf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const std::string text = Vorn::UString::FormatV(format, args).str();
  va_end(args);
  write(text);
}

void base_ListWin_OutputSep(int)
{
  write(std::string(80, '-') + "\n");
}

namespace
{
std::string labelled(const char* label)
{
  const std::string text = label ? label : "";
  // "Count" and "Count:" both become "Count: ", and a label of two blanks stays as it is. An empty
  // or null label fails both tests and gives ": ".
  if (!text.empty() && text.back() == ':')
    return text + " ";
  if (!text.empty() && text.find_first_not_of(' ') == std::string::npos)
    return text;
  return text + ": ";
}
} // namespace

void base_ListWin_OutputString(const char* label, const char* text)
{
  write(labelled(label) + (text ? text : "") + "\n");
}

void base_ListWin_OutputInteger(const char* label, int number)
{
  write(labelled(label) + std::to_string(number) + "\n");
}

bool BASE_LISTWIN_is_listdev_closed()
{
  ListingState&               s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return !s.open;
}

void BASE_LISTWIN_open_device()
{
  ListingState&               s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.open = true;
}

void BASE_LISTWIN_close_device()
{
  ListingState&               s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.open = false;
}

bool LISTUI_ask_uf_lwin_open()
{
  return !BASE_LISTWIN_is_listdev_closed();
}

bool LISTWIN_select_device(int kind, const char* fileName)
{
  if (kind < 0 || kind > 2)
    return false;
  std::FILE* file = nullptr;
  // The new file is opened before the state is touched, so a failure leaves the old device and
  // file in use. Kind 0 needs no name and leaves file null.
  if (kind != 0 &&
      (!fileName || !*fileName || CFI_open_file(fileName, CFI_OPEN_CREATE, &file) != 0))
    return false;
  ListingState&               s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Closed under the lock, so no writer can still be using the old stream. Choosing the window
  // alone also ends a listing file this way.
  if (s.file)
    CFI_close_file(s.file);
  s.file   = file;
  s.device = kind;
  return true;
}

void LISTWIN_close_output()
{
  ListingState&               s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.file)
    CFI_close_file(s.file);
  // Cleared so that later writes skip the closed stream and a second close does nothing.
  s.file = nullptr;
}

int LISTWIN_ask_device()
{
  ListingState&               s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.device;
}

namespace Vorn::System::ListingWindow
{
std::string Text()
{
  ListingState&               s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.text;
}

std::vector<std::string> Lines()
{
  // Works on a copy. Text takes the lock itself, so holding it here would deadlock.
  const std::string        text = Text();
  std::vector<std::string> lines;
  std::size_t              start = 0;
  while (start < text.size())
  {
    const std::size_t end = text.find('\n', start);
    // "a\n\nb" gives "a", "" and "b". A final line end adds no empty line, because start then
    // equals the size and the loop stops.
    if (end == std::string::npos)
    {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void Clear()
{
  ListingState&               s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Empties only the text in memory; the listing file and the echo keep what they received.
  s.text.clear();
}

void SetEcho(std::FILE* stream)
{
  ListingState&               s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // The stream is never closed here, so the caller must keep it open until another, or null, is
  // set.
  s.echo = stream;
}
} // namespace Vorn::System::ListingWindow
