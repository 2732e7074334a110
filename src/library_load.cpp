// Load-time entry of the machining-features library. The subsystems register their classes and
// services from static initialisers of their own; this file only gives the host program a symbol
// by which it can ask what was registered.
#include <cstddef>

extern "C" const char* MF_library_name() { return "machining_features"; }
