#pragma once
// The host's loader of its own shared libraries (the rule engine among them). A library is opened
// only from the host's library directory, the folder this library was loaded from: a name such
// as "X.dll" stands for "libX.so" there. The library must be a regular file, a link must not lead
// out of the folder, and neither the file nor the folder may be writable by every user. No
// environment variable widens the search.

#include <string>

namespace Vorn::System::SearchServices
{
// The host's library directory (canonical); empty when it cannot be told.
std::string LocateBinDirectory();
} // namespace Vorn::System::SearchServices

// The file a library name stands for: "X.dll" is "libX.so", other names stay as they are.
std::string ldr_library_file(const char* library);

// Opens the library and gives the address of `symbol`; null with `reason` ("PATH: why") when the
// library is refused, cannot be opened or has no such entry. `path` is the file opened.
void* ldr_load(const char* library, const char* symbol, std::string& path, std::string& reason);
