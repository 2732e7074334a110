#pragma once
// MOM and MOM_TCL: the host's interpreter objects. An interpreter object runs procedures written
// in Tcl for a client of the host (the knowledge library's rules ask them for values they cannot
// compute from attributes alone). It owns one Tcl interpreter, started from one definition file,
// and a private memory pool; values go in and out through interpreter variables, never by pasting
// text into a command.
//
// Classes. "Vorn::MOM" (a methodic object: memory pool, validity, deletion) and "Vorn::MOM_TCL"
// (the Tcl interpreter) are transient classes of the object model: their objects live in the work
// part while the session runs and are never stored in a part file. What must not change with undo
// (the running interpreter, the last results) lives in a non-undoable holder, MOM_TCL_NU, a plain
// object that the interpreter object owns; a subclass attaches a holder of its own kind with
// attach_nu. Undo that takes the object away deletes the holder and with it the interpreter.
//
// Names. An interpreter object keeps its own names apart from Tcl's and from the definition file's
// helpers by two prefixes that subclasses give:
//   - the variable prefix (ask_variable_prefix) goes in front of every variable name that
//     set_int/set_double/set_string and ask_integer/ask_double/ask_string are given: with the
//     prefix "tzo_", set_int("depth", 5) sets the global Tcl variable "tzo_depth", and
//     ask_integer("integer_result") reads "tzo_integer_result";
//   - the procedure prefix (ask_procedure_prefix) goes in front of every event name that
//     does_handler_handle_event and do_event are given: with "TZO_", do_event("hole_depth") runs
//     the command "TZO_hole_depth". So an event name can only ever reach a command whose name
//     starts with the prefix, never a Tcl built-in.
// Variables are global (a procedure reads its inputs as $::tzo_depth or after `global tzo_depth`).
// A variable name written as "a(b)" addresses element b of the array "tzo_a", as in Tcl.
//
// The interpreter is a safe interpreter: it has no commands that reach the file system, other
// processes, the network or shared libraries (exec, open, socket, file, cd, load, source, glob,
// exit and their kind are hidden), so a definition file can compute but cannot act outside it.
// Nor can it wait: the event loop's commands (after, vwait, update) are hidden as well. Every
// evaluation the host starts (the definition file, an event) is bounded in time and in commands
// run (SCRIPT_limits_s, the same for every interpreter of the session); a procedure that runs past
// either (a loop without end) ends with Tcl's "time limit exceeded" or "command count limit
// exceeded", which the procedure itself cannot catch, and the event fails.
//
// Definition file. init() starts the interpreter from the file named by m_definitionFile. The file
// often lives in a shared temporary directory, so it is read only when it is a regular file owned
// by the user, writable by nobody else, not reached through a symbolic link in its last component
// and not hard-linked elsewhere; otherwise no interpreter is started and the reason goes to the
// system log. A file that does not evaluate cleanly starts no interpreter either.
//
// Status. The operations answer 0 on success and one of the codes below otherwise (decoded by the
// host error system); nothing is raised.
//
// Start-up order of init(): the three preparation hooks (prepare_translator_log,
// prepare_translator_variables, prepare_translator_commands; the base versions do nothing), then
// start_translator, which creates the interpreter, runs add_funcs_to_xlator and evaluates the
// definition file.

#include "om/Object.h"
#include "sys/UString.h"

#include <memory>
#include <string>

struct CMEM_pool_s;
// A Tcl interpreter as the host's callers see it: opaque.
struct SCRIPT_interp_s;

namespace Vorn
{
namespace Script
{
inline constexpr int kErrorNoInterpreter   = 3680001; // no interpreter has been started
inline constexpr int kErrorNoHandler       = 3680002; // no command of that (prefixed) name
inline constexpr int kErrorEventFailed     = 3680003; // the procedure raised a Tcl error
inline constexpr int kErrorNoVariable      = 3680004; // the variable does not exist
inline constexpr int kErrorBadValue        = 3680005; // the value is not of the type asked
inline constexpr int kErrorDefinitionFile  = 3680006; // the definition file is refused or missing
inline constexpr int kErrorDefinitionError = 3680007; // the definition file does not evaluate
inline constexpr int kErrorBadName         = 3680008; // a null or empty name
inline constexpr int kErrorLast            = 3680099;
} // namespace Script

class MOM_TCL;

// A command that an interpreter object adds to its interpreter. argv[0] is the command's own name,
// then the arguments as UTF-8 text; argv[argc] is null. Answers 0 (Tcl's ok) or 1 (Tcl's error);
// the command's result is whatever it set with set_interp_result (empty otherwise).
using MOM_tcl_command_fn_t = int (*)(void* clientData, int argc, const char* const* argv);
// Called when the interpreter goes away with the command's client data.
using MOM_tcl_delete_fn_t = void (*)(void* clientData);

// The host's Tcl function table: what an interpreter object's subclass needs of Tcl without
// seeing it.
struct MOM_tcl_function_table_s
{
  // Adds the command under exactly that name (no prefix) to the translator's running
  // interpreter, replacing a command of that name. 0, or kErrorNoInterpreter / kErrorBadName.
  int (*create_command)(MOM_TCL* translator, const char* name, MOM_tcl_command_fn_t fn,
                        void* clientData, MOM_tcl_delete_fn_t deleteFn);
};
extern const MOM_tcl_function_table_s* const pvtbl_tcl;

class MOM : public OM::MethodicObject
{
public:
  static constexpr const char* kClassName = "Vorn::MOM";
  static int                   ThisClassId;

  ~MOM() override;

  // The object is alive in the object model (not deleted, not a stale pointer's memory).
  bool IsValidObject() const;
  // Deletes the object through the object model; the pointer is dead afterwards.
  virtual void delete_obj();

  // The object's private pool: the object owns it and deletes it (and all its blocks) with
  // itself. Setting a pool deletes the one before.
  void         set_memory_pool(CMEM_pool_s* pool);
  CMEM_pool_s* ask_memory_pool() const { return m_pool; }

protected:
  MOM() = default;

private:
  CMEM_pool_s* m_pool = nullptr;
};

// The non-undoable part of an interpreter object: the running interpreter and the texts handed
// out. Deleting the holder deletes its interpreter.
class MOM_TCL_NU
{
public:
  MOM_TCL_NU() = default;
  virtual ~MOM_TCL_NU();
  MOM_TCL_NU(const MOM_TCL_NU&)            = delete;
  MOM_TCL_NU& operator=(const MOM_TCL_NU&) = delete;

private:
  friend class MOM_TCL;
  SCRIPT_interp_s* m_interp = nullptr;
  UString          m_lastResult;
  std::string      m_lastString;
};

class MOM_TCL : public MOM
{
public:
  static constexpr const char* kClassName = "Vorn::MOM_TCL";
  static int                   ThisClassId;

  ~MOM_TCL() override;

  void        attach_nu(std::unique_ptr<MOM_TCL_NU> holder);
  MOM_TCL_NU* ask_nu() const { return m_nu.get(); }

  // Stops the interpreter, then deletes the object.
  void delete_obj() override;

  // The two name prefixes (see the header comment); empty unless a subclass gives them.
  virtual const char* ask_variable_prefix() const { return ""; }
  virtual const char* ask_procedure_prefix() const { return ""; }

  // Starts the interpreter from the definition file (an interpreter already running is stopped
  // first). 0 when it runs.
  int init();
  // The interpreter; null when none is running.
  SCRIPT_interp_s* ask_interpreter() const;
  // Deletes the interpreter with its variables and commands; nothing happens when none runs.
  void stop_translator();

  // Sets the prefixed global variable. 0, kErrorNoInterpreter, kErrorBadName, or the code of a
  // refusal by Tcl (kErrorBadValue: an array named as a scalar, for instance).
  int set_int(const char* name, int value);
  int set_double(const char* name, double value);
  int set_string(const char* name, const char* value);

  // Reads the prefixed global variable. *error is the caller's status: it is left as it is when
  // the read succeeds and becomes kErrorNoInterpreter, kErrorNoVariable or kErrorBadValue when it
  // fails (the answer is then 0, 0.0 or ""). ask_string's text belongs to the object and lives
  // until the next ask_string on it.
  int         ask_integer(const char* name, int* error);
  double      ask_double(const char* name, int* error);
  const char* ask_string(const char* name, int* error);

  // Whether the interpreter has a command of exactly the prefixed event name (no pattern, no
  // parsing: "x; exec ls" names a command of that whole name, which nobody defines).
  bool does_handler_handle_event(const char* event) const;
  // Runs the handler of the event as a command of one word, with no arguments, at global level.
  // 0; kErrorNoHandler without one (nothing runs); kErrorEventFailed when it raised an error,
  // whose message becomes the last result and goes to the system log.
  int do_event(const char* event);

  // For commands added through pvtbl_tcl: the command's result text.
  void set_interp_result(const char* text);
  // Takes the interpreter's current result as the object's last result.
  void           set_last_result_from_interp();
  const UString& ask_last_result() const;

  // The name under which the interpreter reports in the system log; empty for none.
  UString m_translatorName;
  // The definition file's path, zero-terminated, in memory the subclass provides (usually the
  // object's pool); null until set.
  char* m_definitionFile = nullptr;

protected:
  MOM_TCL();

  // Preparation hooks run by init() before start_translator; the base versions do nothing.
  virtual void prepare_translator_log() {}
  virtual void prepare_translator_variables() {}
  virtual void prepare_translator_commands() {}
  // Creates the safe interpreter, adds the commands (add_funcs_to_xlator) and evaluates the
  // definition text. 0 when the interpreter runs; on failure none is left running.
  virtual int start_translator(const std::string& definition);
  // Adds the object's commands to the new interpreter; the base adds none.
  virtual void add_funcs_to_xlator() {}

private:
  std::unique_ptr<MOM_TCL_NU> m_nu;
};
} // namespace Vorn

// The bounds of one evaluation the host starts in one of its interpreters.
struct SCRIPT_limits_s
{
  int  seconds  = 10;        // of wall-clock time
  long commands = 100000000; // Tcl commands run, nested ones included
};
// The session's bounds (for every interpreter, from their next evaluation on) and the bounds now.
void            SCRIPT_set_limits(const SCRIPT_limits_s& limits);
SCRIPT_limits_s SCRIPT_ask_limits();
// Sets the interpreter's bounds afresh for an evaluation about to start; the host's own
// evaluations do so themselves, and so must a caller that evaluates in an interpreter of its own.
void SCRIPT_arm_limits(SCRIPT_interp_s* interp);

// The host's Tcl service for callers that need an interpreter of their own without a definition
// file (the feature-definition matcher): a safe interpreter made and deleted on request.
SCRIPT_interp_s* SCRIPT_create_interpreter();
void             SCRIPT_delete_interpreter(SCRIPT_interp_s* interp);
// Tcl's regular-expression match of the whole pattern syntax against text, as the command "regexp"
// does: 1 matches, 0 does not, -1 when Tcl rejects the pattern (its message in *error when given).
int SCRIPT_regexp_match(SCRIPT_interp_s* interp, const char* text, const char* pattern,
                        Vorn::UString* error);
