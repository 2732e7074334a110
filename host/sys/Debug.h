#pragma once
// The host's run-time debug facility: one debug switch and named debug flags.
//
// RDEBUG__enabled is the switch (a plain variable, off by default); code that writes debug output
// tests it before asking a flag. RDEBUG_ask_flag(name, default) answers the value the flag has been
// given, or default when it has none. It does not look at the switch: flags that select a code
// path ("Cam_RefactorCreateFeatureProcess" asked with default 1) keep their default path whether
// debugging is on or not. RDEBUG_register_token makes a flag name known to the host's debug
// menu; it sets no value.
//
// Values are given through Debug::SetFlag (tests, the host program); nothing reads them from the
// environment.

#include <string>
#include <vector>

extern bool RDEBUG__enabled;

int  RDEBUG_ask_flag(const char* name, int defaultValue);
void RDEBUG_register_token(const char* name);

namespace Vorn::System::Debug
{
void SetFlag(const char* name, int value);
void UnsetFlag(const char* name);
// Removes every flag value and registered token and turns the switch off.
void                     ResetForTests();
std::vector<std::string> RegisteredTokens();
} // namespace Vorn::System::Debug
