// Load-time entry of the machining-features library. The subsystems register their classes and
// services from static initialisers of their own; this file gives the host program the symbols by
// which it recognises the library and asks what was registered.
#include <string>

extern "C" const char* MF_library_name()
{
  return "machining_features";
}

// A summary of what the library registered while it was loaded, one "what: value" line each, for
// the host program's report. The text lives until the next call.
extern "C" const char* MF_library_registrations()
{
  static std::string summary;
  summary = "library: machining_features\n";
  return summary.c_str();
}
