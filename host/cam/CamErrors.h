#pragma once
// Error codes of the host's CAM services (range 3650001 .. 3650099, decoded by ERROR_decode).
// The CAM objects, the CAM libraries (tool, machine, material and thread libraries, the query
// language) and the templates raise these; the two codes of the feature-recognition module keep
// the numbers the library's messages use.

#include <cstdint>
#include <string>

namespace Vorn::CamHost
{
inline constexpr int kErrorFirst     = 3650001;
inline constexpr int kErrorNoIndex   = 3650001; // the class has no such parameter index
inline constexpr int kErrorParamType = 3650002; // value does not fit the index's type code
inline constexpr int kErrorRefused   = 3650003; // a group refused a member
inline constexpr int kErrorNoSetup   = 3650004; // no setup in the part
inline constexpr int kErrorBadView   = 3650005; // view number outside 0 .. 3
inline constexpr int kErrorFixture   = 3650006; // a CAM fixture description is wrong
inline constexpr int kErrorToolSolid = 3650007; // the tool solid could not be built
// CAM libraries and queries.
inline constexpr int kErrorLibraryFile  = 3650020; // a library file is missing or damaged
inline constexpr int kErrorQuerySyntax  = 3650021; // a query text is not of the query language
inline constexpr int kErrorLibFunction  = 3650022; // a library function unknown or without input
inline constexpr int kErrorNoLibrary    = 3650023; // the session has no such library
inline constexpr int kErrorNoRecord     = 3650024; // no library record of that reference
inline constexpr int kErrorThreadTable  = 3650025; // a thread table file is missing or damaged
inline constexpr int kErrorTemplateFile = 3650026; // a template set is missing or damaged
inline constexpr int kErrorClipboard    = 3650027; // nothing to paste, or a cut that cannot be
// Postprocessor definitions, path events and cycle tables.
inline constexpr int kErrorPostFile = 3650028; // a post definition is missing or damaged
inline constexpr int kErrorEventParm =
    3650029; // no such event parameter, or a value of another type
inline constexpr int kErrorCycleTable = 3650030; // a cycle table is missing or damaged
inline constexpr int kErrorNoSession  = 3650031; // the job needs a CAM session
inline constexpr int kErrorNoEvent    = 3650032; // the post defines no event or cycle of that name
// A running postprocessor: its event handler refused or failed, its output not written.
inline constexpr int kErrorPostRun = 3650040;
inline constexpr int kErrorLast    = 3650099;

inline constexpr int kErrorFtrModule     = 3935001; // "FTR module not found"
inline constexpr int kErrorFtrModuleFail = 3935002; // "FTR module error"

// The whole of a CAM data file from outside (a library, a post definition, a template set, a
// table) of at most maxBytes. Raises code naming the file: "<path>: <cannotOpen>" when it cannot
// be opened, else with what CFI_read_whole_file says of a file that is no regular file, larger
// than maxBytes (as much as "what" may hold) or cannot be read.
std::string ReadDataFile(const std::string& path, std::uintmax_t maxBytes, const char* what,
                         int code, const char* cannotOpen);
} // namespace Vorn::CamHost
