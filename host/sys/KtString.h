#pragma once
// KT_STRING_: the host's text patterns, as its lists and navigators filter names with them.
//
// The standard filter is a glob over the whole text: "*" stands for any run of characters (none
// too), "?" for exactly one character, every other character for itself. Matching is
// case-sensitive and counts characters, not bytes: "?" takes one whole UTF-8 sequence. There is no
// escape and no character class, so "[" and "\" are plain characters. A null pattern or text
// matches nothing; the empty pattern matches the empty text only.

#include "sys/UString.h"

bool KT_STRING_standard_filter(const char* pattern, const char* text);
bool KT_STRING_standard_filter(const Vorn::UString& pattern, const Vorn::UString& text);
