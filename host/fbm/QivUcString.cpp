/*
 * Text helpers that work byte by byte and return a new string, leaving the one they are called on
 * as it was.
 */
#include "fbm/QivUcString.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

QivUcString QivUcString::format(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // This pass only measures the result. It uses up its argument list, hence the copy, and an error
  // (negative size) ends as empty text.
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (size > 0)
  {
    // One byte more for the terminating zero vsnprintf writes; the assign below leaves it out.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), static_cast<std::size_t>(size));
  }
  va_end(args);
  return QivUcString(text);
}

QivUcString QivUcString::toUpperCase() const
{
  std::string text = m_text;
  for (char& c : text)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return QivUcString(text);
}

QivUcString QivUcString::replace(std::string_view from, std::string_view to) const
{
  if (from.empty())
    return *this;
  std::string text;
  std::size_t start = 0;
  for (std::size_t at = m_text.find(from); at != std::string::npos; at = m_text.find(from, start))
  {
    text.append(m_text, start, at - start).append(to);
    // The search goes on behind the match, so inserted text is not searched again: "a" to "aa"
    // turns "aba" into "aabaa".
    start = at + from.size();
  }
  text.append(m_text, start, std::string::npos);
  return QivUcString(text);
}

QivUcString QivUcString::loadFromFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return QivUcString();
  std::ostringstream text;
  text << in.rdbuf();
  return QivUcString(text.str());
}
