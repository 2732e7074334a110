#pragma once
// The customer's rule functions: a function file of Tcl procedures that the host's rule language
// runs as exits. The file is read under the conditions of a definition file (DefinitionFile.h) and
// evaluated in a safe interpreter of its own; what it defines there is what the rule language
// knows of it.
//
// A function is run only as a procedure the file defined, by its exact name (never a built-in
// command, never a name matched as a pattern), as one command whose words are the name and the
// argument values as given: no outside text is ever parsed as Tcl. A call is bounded: at most
// kCallSeconds of time and kCallCommands commands, nesting at most kNestingLimit deep; a call over
// a bound fails with Tcl's message. The file is bounded to kMaxFileBytes.
//
// Commands the host adds for its rule functions take their words as texts and answer a text.

#include "sys/UString.h"

#include <string>
#include <vector>

struct SCRIPT_rule_file_s;

namespace Vorn::Script
{
inline constexpr int         kCallSeconds  = 5;
inline constexpr int         kCallCommands = 1000000;
inline constexpr int         kNestingLimit = 200;
inline constexpr std::size_t kMaxFileBytes = 1u << 20;
} // namespace Vorn::Script

// A command of the host: args are the words after the command's name. Answers 0 with its result
// text, or 1 with an error message in result.
using SCRIPT_rule_command_fn_t = int (*)(void* clientData, const std::vector<std::string>& args,
                                         std::string* result);

// Loads the function file; null (and the reason) when it is refused or does not evaluate.
SCRIPT_rule_file_s* SCRIPT_rule_file_load(const char* path, Vorn::UString* reason);
void                SCRIPT_rule_file_free(SCRIPT_rule_file_s* file);
// Whether the file defined a procedure of exactly that name.
bool SCRIPT_rule_file_defines(const SCRIPT_rule_file_s* file, const char* name);
// Runs the procedure with the arguments as values. 0 and its result, or 1 and the error message
// (also for a name the file did not define: nothing runs then).
int SCRIPT_rule_file_call(SCRIPT_rule_file_s* file, const char* name,
                          const std::vector<std::string>& args, std::string* result);
// Adds a host command under exactly that name (replacing one of the name).
void SCRIPT_rule_file_add_command(SCRIPT_rule_file_s* file, const char* name,
                                  SCRIPT_rule_command_fn_t fn, void* clientData);

// Global variables of the file's interpreter, as values (never parsed as Tcl). A name "a(b)"
// addresses element b of the array a. set answers false when Tcl refuses (a scalar named as an
// array); ask answers false, value untouched, when the variable does not exist.
bool SCRIPT_rule_file_set_variable(SCRIPT_rule_file_s* file, const char* name,
                                   const std::string& value);
bool SCRIPT_rule_file_ask_variable(SCRIPT_rule_file_s* file, const char* name, std::string* value);
void SCRIPT_rule_file_unset_variable(SCRIPT_rule_file_s* file, const char* name);
// Evaluates a further file of definitions in the file's interpreter, read under the same
// conditions and bounds as the function file. False and the reason when it is refused or does
// not evaluate (what it defined before the error stays).
bool SCRIPT_rule_file_source(SCRIPT_rule_file_s* file, const char* path, Vorn::UString* reason);
