#pragma once
// The engine library's text: UTF-8 bytes with the few operations the rules and exchangers need.
// Case folding is ASCII only, so names fold the same way on every machine.

#include "sys/UString.h"

#include <string>
#include <string_view>

class QivUcString
{
public:
  QivUcString() = default;
  QivUcString(const char* utf8) : m_text(utf8 ? utf8 : "") {}
  QivUcString(std::string_view utf8) : m_text(utf8) {}
  QivUcString(const std::string& utf8) : m_text(utf8) {}
  QivUcString(const Vorn::UString& text) : m_text(text.str()) {}

  const char*        utf8() const { return m_text.c_str(); }
  const std::string& str() const { return m_text; }
  // The text in the host's locale encoding (UTF-8 on this platform).
  std::string   toLocale() const { return m_text; }
  Vorn::UString toUString() const { return Vorn::UString::FromUtf8(m_text); }
  bool          empty() const { return m_text.empty(); }

  // printf-style; the arguments are printf's.
  static QivUcString format(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // The whole file as text; empty when it cannot be read.
  static QivUcString loadFromFile(const std::string& path);
  QivUcString        toUpperCase() const;
  // Every occurrence of `from` replaced by `to`; an empty `from` changes nothing.
  QivUcString replace(std::string_view from, std::string_view to) const;

  bool operator==(const QivUcString& other) const  = default;
  auto operator<=>(const QivUcString& other) const = default;

  // Orders texts by bytes, for maps keyed by engine names.
  struct SComparator
  {
    bool operator()(const QivUcString& a, const QivUcString& b) const
    {
      return a.m_text < b.m_text;
    }
  };

private:
  std::string m_text;
};
