/*
 * Checks, reads, measures and wraps 8-bit text byte by byte, without consulting the locale. The
 * functions are independent of each other and keep no state between calls. Where characters
 * matter, they are told apart by the UTF-8 rule that continuation bytes have the form 10xxxxxx.
 */
#include "sys/Text.h"

bool TEXT_is_utf8(const char* text)
{
  if (!text)
    return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p)
  {
    const unsigned char lead = *p;
    if (lead < 0x80)
    {
      ++p;
      continue;
    }
    int           count    = 0;
    unsigned long code     = 0;
    unsigned long smallest = 0;
    // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so none of
    // them is accepted as a lead.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
      count    = 1;
      code     = lead & 0x1F;
      smallest = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
      count    = 2;
      code     = lead & 0x0F;
      smallest = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
      count    = 3;
      code     = lead & 0x07;
      smallest = 0x10000;
    }
    else
      return false;
    ++p;
    for (int i = 0; i < count; ++i, ++p)
    {
      // The terminating zero is not a continuation byte, so a cut sequence ends here.
      if ((*p & 0xC0) != 0x80)
        return false;
      code = (code << 6) | (*p & 0x3F);
    }
    // The lead byte alone cannot rule out every bad value: E0 80 80 decodes to 0, below 0x800, and
    // F4 90 80 80 to 0x110000. A good pair such as C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
  }
  return true;
}

#include <filesystem>
#include <fstream>

bool TEXT_read_lines(const std::string& path, std::vector<std::string>& lines)
{
  lines.clear();
  std::error_code error;
  // Opening a directory as a stream can succeed on some platforms, so the file type is tested
  // first; the error_code overload reports failure without throwing.
  if (!std::filesystem::is_regular_file(path, error))
    return false;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::string line;
  bool        pending = false;
  char        c       = 0;
  while (in.get(c))
  {
    if (c == '\n' || c == '\r')
    {
      lines.push_back(line);
      line.clear();
      pending = false;
      // The LF of a CR LF pair is consumed here, otherwise it would add an empty line.
      if (c == '\r' && in.peek() == '\n')
        in.get(c);
      continue;
    }
    line.push_back(c);
    pending = true;
  }
  // Only bytes after the last terminator make a further line: "a\n" gives one line, "a\n\nb" gives
  // three, an empty file none.
  if (pending)
    lines.push_back(line);
  return true;
}

bool TEXT_isalnum(char c)
{
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool STR_exceeds_limits(const char* text, int maxBytes, int maxChars)
{
  if (!text)
    return false;
  int bytes = 0, chars = 0;
  for (const char* p = text; *p; ++p)
  {
    ++bytes;
    // Continuation bytes of a UTF-8 sequence do not start a character.
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80)
      ++chars;
  }
  // The two limits count differently: "é" is 2 bytes but 1 character.
  return bytes > maxBytes || chars > maxChars;
}

std::vector<std::string> TEXT_lines_wrap_text(int width, const std::string& text)
{
  std::vector<std::string> lines;
  if (width < 1)
    width = 1;
  const std::size_t limit = static_cast<std::size_t>(width);
  std::size_t       start = 0;
  while (start < text.size())
  {
    const std::size_t end = text.find('\n', start);
    std::string       rest =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (rest.size() > limit)
    {
      // The search includes index limit itself, so a word that exactly fills the width stays
      // whole: "hello world" at width 5 finds the blank at 5 and gives "hello" and "world".
      std::size_t cut = rest.rfind(' ', limit);
      // A blank at index 0 is no use as a cut, since it would produce an empty line.
      if (cut == std::string::npos || cut == 0)
      {
        lines.push_back(rest.substr(0, limit));
        rest.erase(0, limit);
      }
      else
      {
        lines.push_back(rest.substr(0, cut));
        rest.erase(0, cut + 1);
      }
    }
    lines.push_back(rest);
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return lines;
}

void STR_make_uc(char* text)
{
  for (; text && *text; ++text)
    if (*text >= 'a' && *text <= 'z')
      *text = static_cast<char>(*text - 'a' + 'A');
}
