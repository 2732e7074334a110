#pragma once
// UString: the host's string of names, types and messages.
//
// Storage is UTF-8. The host's 8-bit locale encoding is UTF-8 on this platform, so text built
// "from 8-bit text" and text built from UTF-8 hold the same bytes; both constructors exist because
// callers say which one they mean. Case folding and collation are ASCII-based and byte-stable:
// letters outside ASCII compare by code point, which keeps orders repeatable across machines.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace Vorn
{
class UString
{
public:
  UString() = default;
  UString(const char* locale8Bit) : m_text(locale8Bit ? locale8Bit : "") {}
  UString(std::string_view locale8Bit) : m_text(locale8Bit) {}
  UString(const std::string& locale8Bit) : m_text(locale8Bit) {}

  static UString FromUtf8(std::string_view utf8) { return UString(utf8); }
  static UString FromLocale(std::string_view text) { return UString(text); }

  // printf-style formatting; "%U" takes a `const UString*` argument, everything else is printf's.
  // Not checked by the compiler as printf (it would reject "%U"). The host's other printf-style
  // calls (ERROR_raise, ERROR_lprintf, base_ListWin_OutputPrintf) are checked and take no "%U".
  static UString Format(const char* format, ...);
  static UString FormatV(const char* format, va_list args);

  const char*        utf8() const { return m_text.c_str(); }
  const std::string& str() const { return m_text; }
  // The text in the host's locale encoding (the same bytes on this platform).
  std::string to_locale() const { return m_text; }
  // Locale text cut to at most maxBytes bytes without splitting a UTF-8 sequence.
  std::string to_locale_truncated(std::size_t maxBytes) const;
  // Locale text of at most maxChars characters written zero-terminated into buffer of bufferSize
  // bytes, cut further so that it fits, never inside a UTF-8 sequence. Nothing happens for a null
  // buffer or a size of 0. Answers the number of bytes written before the terminating zero.
  std::size_t to_locale_truncated(char* buffer, std::size_t bufferSize, std::size_t maxChars) const;

  bool        empty() const { return m_text.empty(); }
  std::size_t length() const { return m_text.size(); }
  void        clear() { m_text.clear(); }

  bool    equal_i(const UString& other) const;
  bool    starts_with(const UString& prefix) const;
  bool    starts_with_i(const UString& prefix) const;
  bool    ends_with(const UString& suffix) const;
  UString to_upper() const;
  UString to_lower() const;

  // Collation: <0, 0, >0. collate ignores nothing; collate_i ignores ASCII case.
  int collate(const UString& other) const;
  int collate_i(const UString& other) const;

  struct CollatingComparator
  {
    bool operator()(const UString& a, const UString& b) const { return a.collate(b) < 0; }
  };
  struct CollatingComparatorNoCase
  {
    bool operator()(const UString& a, const UString& b) const { return a.collate_i(b) < 0; }
  };
  struct BytewiseComparator
  {
    bool operator()(const UString& a, const UString& b) const { return a.m_text < b.m_text; }
  };

  UString& operator+=(const UString& other)
  {
    m_text += other.m_text;
    return *this;
  }
  friend UString operator+(UString a, const UString& b) { return a += b; }
  friend bool    operator==(const UString& a, const UString& b) { return a.m_text == b.m_text; }
  friend bool    operator!=(const UString& a, const UString& b) { return a.m_text != b.m_text; }
  friend bool    operator<(const UString& a, const UString& b) { return a.m_text < b.m_text; }

private:
  std::string m_text;
};

// The host's short-lived name conversions: text read from an 8-bit host buffer as a UString (null
// gives the empty string), and a UString as a zero-terminated copy that the caller frees with
// SM_free.
UString TemporaryNameUString(const char* text);
char*   TemporaryNameString(const UString& text);
} // namespace Vorn

using Vorn::TemporaryNameString;
using Vorn::TemporaryNameUString;
using Vorn::UString;
