#pragma once
// TEXT_: questions about raw 8-bit text.

// True when text is well-formed UTF-8: shortest-form sequences of at most four bytes, no
// surrogate code points, nothing above U+10FFFF. Plain ASCII and the empty text are UTF-8; a
// null pointer is not. Stored names written by older releases in a locale encoding fail this
// test, which is how readers tell the two apart.
bool TEXT_is_utf8(const char* text);

#include <string>
#include <vector>

// The lines of a text file, without their terminators ("\n", "\r\n" or a lone "\r"); a last line
// without a terminator counts. False, with lines empty, when the file cannot be opened or is no
// regular file.
bool TEXT_read_lines(const std::string& path, std::vector<std::string>& lines);

// Whether the byte is an ASCII letter or digit (the classification does not depend on the locale).
bool TEXT_isalnum(char c);

// Whether the text is longer than maxBytes bytes or, read as UTF-8, than maxChars characters.
bool STR_exceeds_limits(const char* text, int maxBytes, int maxChars);

// The text cut into lines of at most width bytes: at the last blank before the limit when there
// is one (the blank is dropped), else at the limit; line ends in the text end a line too.
std::vector<std::string> TEXT_lines_wrap_text(int width, const std::string& text);

// The text changed to upper case in place: ASCII letters only (bytes of multi-byte UTF-8
// characters are left as they are, so the text stays well formed). Nothing for null.
void STR_make_uc(char* text);
