/*
 * Implements formatting, truncation, comparison and case conversion over the UTF-8 bytes held in
 * m_text. Format wraps FormatV, which splits the format into single conversions, handles %U itself
 * and passes the others to appendConversion for snprintf. The comparisons that ignore case and
 * both collations share compareBytes, so they agree on order and on folding only ASCII letters.
 * Apart from the raw buffer that one to_locale_truncated fills, results are new strings and the
 * object stays unchanged.
 */
#include "sys/UString.h"

#include "sys/Memory.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Vorn
{
namespace
{
char foldAscii(char c)
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int compareBytes(const std::string& a, const std::string& b, bool ignoreCase)
{
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
  {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is signed; for
    // UTF-8 this byte order is also code point order.
    unsigned char ca = static_cast<unsigned char>(ignoreCase ? foldAscii(a[i]) : a[i]);
    unsigned char cb = static_cast<unsigned char>(ignoreCase ? foldAscii(b[i]) : b[i]);
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size())
    return 0;
  // With equal beginnings the shorter text comes first: "ab" sorts before "abc".
  return a.size() < b.size() ? -1 : 1;
}

// Formats one printf conversion (without %U) into out.
void appendConversion(std::string& out, const std::string& spec, va_list& args)
{
  const char conv = spec.back();
  char       buffer[512];
  int        written    = 0;
  const bool isLong     = spec.find('l') != std::string::npos;
  const bool isLongLong = spec.find("ll") != std::string::npos;
  const bool isSize     = spec.find('z') != std::string::npos;
  switch (conv)
  {
  case 'd':
  case 'i':
  case 'u':
  case 'x':
  case 'X':
  case 'o':
  case 'c':
    // "ll" is tested before "l" because the search for a single l finds it too. Arguments narrower
    // than int are promoted when passed, so c, h and hh conversions are fetched as int.
    if (isLongLong)
      written = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, long long));
    else if (isLong)
      written = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, long));
    else if (isSize)
      written = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, std::size_t));
    else
      written = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, int));
    break;
  case 'f':
  case 'F':
  case 'e':
  case 'E':
  case 'g':
  case 'G':
  case 'a':
  case 'A':
    written = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, double));
    break;
  case 'p':
    written = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, void*));
    break;
  case 's':
  {
    const char* s = va_arg(args, const char*);
    // The first call only measures, so a string of any length is kept whole instead of being
    // limited by the fixed buffer.
    const int   n = std::snprintf(nullptr, 0, spec.c_str(), s ? s : "(null)");
    std::string tmp(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
    std::snprintf(tmp.data(), tmp.size(), spec.c_str(), s ? s : "(null)");
    tmp.resize(static_cast<std::size_t>(std::max(n, 0)));
    out += tmp;
    return;
  }
  default:
    // An unknown letter is copied out as text and takes no argument, so the conversions after it
    // still read their own.
    out += spec;
    return;
  }
  // snprintf answers the length it needed, not what it stored: "%600d" reports 600, but 511 bytes
  // are in the buffer and only those are appended.
  if (written > 0)
    out.append(buffer, static_cast<std::size_t>(std::min<int>(written, sizeof buffer - 1)));
}
} // namespace

UString UString::Format(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  UString result = FormatV(format, args);
  va_end(args);
  return result;
}

UString UString::FormatV(const char* format, va_list argsIn)
{
  std::string out;
  // Leaves before va_copy, so there is no copy to end here.
  if (!format)
    return UString();
  va_list args;
  // Works on a copy; the caller still ends its own list, as Format does.
  va_copy(args, argsIn);
  for (const char* p = format; *p; ++p)
  {
    if (*p != '%')
    {
      out += *p;
      continue;
    }
    if (p[1] == '%')
    {
      out += '%';
      ++p;
      continue;
    }
    // Collect flags, width, precision and length up to the conversion letter.
    std::string spec = "%";
    const char* q    = p + 1;
    while (*q && std::string_view("-+ #0123456789.*hlLqjzt").find(*q) != std::string_view::npos)
    {
      if (*q == '*')
        spec += std::to_string(va_arg(args, int));
      else
        spec += *q;
      ++q;
    }
    if (!*q)
    {
      // The format ended inside a conversion, so what was collected is put out as text and no
      // argument is read.
      out += spec;
      break;
    }
    if (*q == 'U')
    {
      const UString* u = va_arg(args, const UString*);
      out += u ? u->m_text : std::string("(null)");
    }
    else
    {
      spec += *q;
      // args goes by reference, so the value taken there is skipped for the next conversion.
      appendConversion(out, spec, args);
    }
    // p now stands on the conversion letter, and the loop's increment moves past it.
    p = q;
  }
  va_end(args);
  return UString(out);
}

std::string UString::to_locale_truncated(std::size_t maxBytes) const
{
  if (m_text.size() <= maxBytes)
    return m_text;
  // The text is longer than maxBytes here, so m_text[cut] exists. For "aé" (61 C3 A9) and 2 bytes,
  // cut 2 points at A9, steps back to C3 at 1, and the result is "a".
  std::size_t cut = maxBytes;
  // Step back over UTF-8 continuation bytes so that no sequence is split.
  while (cut > 0 && (static_cast<unsigned char>(m_text[cut]) & 0xC0) == 0x80)
    --cut;
  return m_text.substr(0, cut);
}

std::size_t UString::to_locale_truncated(char* buffer, std::size_t bufferSize,
                                         std::size_t maxChars) const
{
  if (!buffer || bufferSize == 0)
    return 0;
  std::size_t cut   = 0;
  std::size_t chars = 0;
  while (cut < m_text.size() && chars < maxChars)
  {
    // Length of the UTF-8 sequence that starts here; a stray continuation byte counts as one.
    const auto  lead = static_cast<unsigned char>(m_text[cut]);
    std::size_t len  = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 1;
    // A sequence cut off at the end of the text must not carry cut past its last byte.
    len              = std::min(len, m_text.size() - cut);
    // One byte is kept for the terminating zero: "é" into a buffer of 2 does not fit and leaves an
    // empty string.
    if (cut + len > bufferSize - 1)
      break;
    cut += len;
    ++chars;
  }
  m_text.copy(buffer, cut);
  buffer[cut] = '\0';
  return cut;
}

bool UString::equal_i(const UString& other) const
{
  return compareBytes(m_text, other.m_text, true) == 0;
}

bool UString::starts_with(const UString& prefix) const
{
  return m_text.compare(0, prefix.m_text.size(), prefix.m_text) == 0 &&
         m_text.size() >= prefix.m_text.size();
}

bool UString::starts_with_i(const UString& prefix) const
{
  // Checked first so that the substring below has the prefix's full length.
  if (m_text.size() < prefix.m_text.size())
    return false;
  return compareBytes(m_text.substr(0, prefix.m_text.size()), prefix.m_text, true) == 0;
}

bool UString::ends_with(const UString& suffix) const
{
  // The size test must come first: the subtraction is unsigned and would wrap for a suffix longer
  // than the text, making compare throw.
  return m_text.size() >= suffix.m_text.size() &&
         m_text.compare(m_text.size() - suffix.m_text.size(), suffix.m_text.size(),
                        suffix.m_text) == 0;
}

UString UString::to_upper() const
{
  std::string s = m_text;
  for (char& c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return UString(s);
}

UString UString::to_lower() const
{
  std::string s = m_text;
  for (char& c : s)
    c = foldAscii(c);
  return UString(s);
}

int UString::collate(const UString& other) const
{
  return compareBytes(m_text, other.m_text, false);
}

int UString::collate_i(const UString& other) const
{
  return compareBytes(m_text, other.m_text, true);
}

UString TemporaryNameUString(const char* text)
{
  return UString(text);
}

char* TemporaryNameString(const UString& text)
{
  return SM_string_copy(text.utf8());
}
} // namespace Vorn
