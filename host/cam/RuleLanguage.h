#pragma once
// The host's rule language as the library's customer exits reach it: which function file defines
// a function, the evaluation of a rule call on an object, the rule-language context of a part,
// and the adoption of CAM objects into the rule language with their links and instances.
//
// The functions are the customer's Tcl procedures of the function file that the setting
// TELV_CAM_KBE_FUNCTION_FILE names (script/RuleFunctions.h: read only when the user owns it and
// nobody else may write it, run in a safe interpreter, bounded in time and nesting). KBL_init_part
// loads it, again whenever the setting names another file; no setting means no functions.
//
// Rule calls. CAM_KBE_eval_rule_on_object takes exactly two shapes of text, read by a parser of
// their literals, never handed to the interpreter as text:
//     name(self:);                  the procedure name runs with the object's tag as its argument
//     name("a", "b", ...);          the procedure runs with the object's tag, then the texts
// (blanks allowed between the tokens; texts in double quotes with \" and \\ as the only escapes;
// at most kMaxRuleArguments texts and kMaxRuleText bytes). The call is one command whose words
// are the name, the tag and the texts as values. Any other text, a name the file did not define
// as a procedure, or a procedure that raises an error is a failed evaluation.
//
// The commands a function can call, each taking and answering values:
//     fbm_features                  the features the exit works on (CAM_session::AskRuleFeatures)
//     fbm_name TAG                  the object's name
//     fbm_attribute TAG NAME        the object's rule-language value as text (an error for none)
//     fbm_set_attribute TAG NAME V  sets the object's rule-language text value
//     fbm_log TEXT                  writes the text as a line of the listing window
// and those the library adds (KBL_add_rule_command) for what only it knows of its objects.
//
// Adoption. An object adopted into the rule language has a link (KLINK) with one instance until
// the instance is deleted; the state lasts for the session and is not stored in parts.

#include "script/RuleFunctions.h"
#include "sys/Types.h"

#include <cstddef>

namespace Vorn::OM
{
class MethodicObject;
}

inline constexpr const char* KBE_function_file_setting = "TELV_CAM_KBE_FUNCTION_FILE";
inline constexpr int         kMaxRuleArguments         = 16;
inline constexpr std::size_t kMaxRuleText              = 4096;

// Initialises the rule-language context of the part: loads the function file the setting names.
// 0 always (the host reports no failure of its own); *problem is true when the named file is
// refused or does not evaluate (the reason goes to the system log), and then no function exists.
int KBL_init_part(tag_t part, bool* problem);

// *file is a copy (SM_alloc) of the path of the function file that defines a procedure of that
// exact name, or null. 0 always.
int DFK_file_ask_func_file(const char* name, char** file);

// Evaluates the rule call on the object (see above). The procedure's result as a copy the caller
// frees with SM_free (null when the evaluation failed or nothing ran), *ok whether it succeeded;
// a failure's message goes to the system log.
char* CAM_KBE_eval_rule_on_object(Vorn::OM::MethodicObject* object, const char* text, bool* ok);

// Links and instances of adopted objects; NULL_TAG for none.
tag_t KLINK_ask_klink_of_object(tag_t object);
tag_t KLINK_ask_instance(tag_t klink);
// Cuts the link from its object; deleting the instance ends the adoption.
void KLINK_disconnect(tag_t klink);
void KLINK_delete_instance(tag_t instance);

// Adds a command for the customer's functions under exactly that name: to the function file
// loaded now and to every one loaded later (a command of the name added before is replaced).
void KBL_add_rule_command(const char* name, SCRIPT_rule_command_fn_t fn, void* clientData);

// The session's rule-language state: no file loaded, nothing adopted (added commands stay).
void KBL_reset_session();
