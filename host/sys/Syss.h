#pragma once
// SYSS_: the host's thin layer over the C runtime.

#include <cstdio>

// fopen with the C modes ("r", "w", "a", with "b" or "+"), the file closed on exec. Null path or
// mode gives null with errno EINVAL.
std::FILE* SYSS_fopen(const char* path, const char* mode);
