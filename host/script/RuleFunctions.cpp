/*
 * Loads a Tcl file of rule functions into a safe interpreter of its own and calls its procedures
 * by name with text arguments. SCRIPT_rule_file_load makes the handle, the other functions work on
 * it, and SCRIPT_rule_file_free ends it together with its variables and commands. Evaluating file
 * text or calling a function runs between startLimits and endLimits, so time and commands are
 * bounded per call. State persists in the interpreter: variables set by the host or by one call
 * are seen by the next.
 */
#include "script/RuleFunctions.h"

#include "script/DefinitionFile.h"
#include "script/Mom.h"

#include <tcl.h>

#include <sys/stat.h>

#include <climits>

struct SCRIPT_rule_file_s
{
  // Owned by the handle. Load hands out a handle only with a working interpreter, so the functions
  // test the handle but not this pointer.
  Tcl_Interp* interp = nullptr;
};

namespace
{
using namespace Vorn::Script;

Tcl_Interp* tcl(SCRIPT_interp_s* interp)
{
  return reinterpret_cast<Tcl_Interp*>(interp);
}

// The interpreter's objects are held for the length of one call.
struct Words
{
  // Each entry carries one reference taken by Add and dropped by the destructor. A copy would drop
  // them twice, so a Words must not be copied.
  std::vector<Tcl_Obj*> objs;
  ~Words()
  {
    for (Tcl_Obj* obj : objs)
      Tcl_DecrRefCount(obj);
  }
  void Add(const std::string& text)
  {
    Tcl_Obj* obj = Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
    Tcl_IncrRefCount(obj);
    objs.push_back(obj);
  }
};

void startLimits(Tcl_Interp* interp)
{
  Tcl_Time deadline;
  Tcl_GetTime(&deadline);
  deadline.sec += kCallSeconds;
  Tcl_LimitSetTime(interp, &deadline);
  Tcl_LimitTypeSet(interp, TCL_LIMIT_TIME);
  // The bound counts from the commands run so far: the limit of the call before is no base, as
  // it would grow with every call until it overflows.
  Tcl_LimitTypeReset(interp, TCL_LIMIT_COMMANDS);
  long ran = 0;
  if (Tcl_Eval(interp, "info cmdcount") == TCL_OK)
    Tcl_GetLongFromObj(nullptr, Tcl_GetObjResult(interp), &ran);
  Tcl_ResetResult(interp);
  // The limit is an absolute count: if 250 commands have run and kCallCommands were 1000, it would
  // be 1250. Near the top of the int range it stops at INT_MAX.
  Tcl_LimitSetCommands(
      interp, ran > INT_MAX - kCallCommands ? INT_MAX : static_cast<int>(ran + kCallCommands));
  Tcl_LimitTypeSet(interp, TCL_LIMIT_COMMANDS);
}

// Without this, a limit that has run out would also refuse later work, such as the "info procs" in
// SCRIPT_rule_file_defines, which sets no limits of its own.
void endLimits(Tcl_Interp* interp)
{
  Tcl_LimitTypeReset(interp, TCL_LIMIT_TIME);
  Tcl_LimitTypeReset(interp, TCL_LIMIT_COMMANDS);
}

// The client data is not owned: no delete function is kept, so the caller must keep the data alive
// as long as the command exists.
struct Binding
{
  SCRIPT_rule_command_fn_t fn;
  void*                    clientData;
};

int runBinding(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
  const auto*              binding = static_cast<const Binding*>(data);
  std::vector<std::string> args;
  // Starts at 1 because objv[0] is the command's own name, which fn does not receive.
  for (int i = 1; i < objc; ++i)
  {
    int         length = 0;
    const char* text   = Tcl_GetStringFromObj(objv[i], &length);
    args.emplace_back(text, static_cast<std::size_t>(length));
  }
  std::string result;
  const int   status = binding->fn(binding->clientData, args, &result);
  // Set on failure too, where the text becomes the Tcl error message.
  Tcl_SetObjResult(interp, Tcl_NewStringObj(result.data(), static_cast<int>(result.size())));
  return status == 0 ? TCL_OK : TCL_ERROR;
}

void dropBinding(ClientData data)
{
  delete static_cast<Binding*>(data);
}
} // namespace

SCRIPT_rule_file_s* SCRIPT_rule_file_load(const char* path, Vorn::UString* reason)
{
  struct stat st
  {
  };
  // Refuses a large regular file before it is read into memory. A missing file or a link passes on
  // to ReadDefinitionFile, which gives the reason, and the size is tested again on the text
  // actually read.
  if (path && ::lstat(path, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::size_t>(st.st_size) > kMaxFileBytes)
  {
    if (reason)
      *reason = "the function file is larger than 1 MiB";
    return nullptr;
  }
  std::string text, why;
  if (ReadDefinitionFile(path, &text, &why) != 0 || text.size() > kMaxFileBytes)
  {
    if (reason)
      *reason = why.empty() ? "the function file is larger than 1 MiB" : why.c_str();
    return nullptr;
  }
  Tcl_Interp* interp = tcl(SCRIPT_create_interpreter());
  if (!interp)
  {
    if (reason)
      *reason = "no interpreter could be made";
    return nullptr;
  }
  // Set before the first evaluation, so endless recursion ends as a Tcl error instead of using up
  // the C stack.
  Tcl_SetRecursionLimit(interp, kNestingLimit);
  Words script;
  script.Add(text);
  // Replaces the session's limits, which SCRIPT_create_interpreter armed, with this file's own;
  // after endLimits none are left on.
  startLimits(interp);
  const int status = Tcl_EvalObjEx(interp, script.objs[0], TCL_EVAL_GLOBAL);
  endLimits(interp);
  if (status != TCL_OK)
  {
    // The message must be copied before the interpreter that holds it is deleted.
    if (reason)
      *reason = Vorn::UString::FromUtf8(Tcl_GetStringResult(interp));
    SCRIPT_delete_interpreter(reinterpret_cast<SCRIPT_interp_s*>(interp));
    return nullptr;
  }
  Tcl_ResetResult(interp);
  auto* file   = new SCRIPT_rule_file_s;
  file->interp = interp;
  return file;
}

void SCRIPT_rule_file_free(SCRIPT_rule_file_s* file)
{
  if (!file)
    return;
  SCRIPT_delete_interpreter(reinterpret_cast<SCRIPT_interp_s*>(file->interp));
  delete file;
}

// Only procedures count, not commands added with SCRIPT_rule_file_add_command. The name must be
// written as Tcl lists it: "area" is found, "::area" is not.
bool SCRIPT_rule_file_defines(const SCRIPT_rule_file_s* file, const char* name)
{
  if (!file || !name || !*name)
    return false;
  // The list of procedures, compared whole: "info procs NAME" would take the name as a pattern.
  Words words;
  words.Add("info");
  words.Add("procs");
  Tcl_Interp* interp = file->interp;
  if (Tcl_EvalObjv(interp, 2, words.objs.data(), TCL_EVAL_GLOBAL) != TCL_OK)
  {
    Tcl_ResetResult(interp);
    return false;
  }
  Tcl_Obj* list = Tcl_GetObjResult(interp);
  // The elements array points into the list, so the list is held until the comparison is done.
  Tcl_IncrRefCount(list);
  int       count    = 0;
  Tcl_Obj** elements = nullptr;
  bool      found    = false;
  if (Tcl_ListObjGetElements(nullptr, list, &count, &elements) == TCL_OK)
    for (int i = 0; i < count && !found; ++i)
      found = std::string(Tcl_GetString(elements[i])) == name;
  Tcl_DecrRefCount(list);
  Tcl_ResetResult(interp);
  return found;
}

int SCRIPT_rule_file_call(SCRIPT_rule_file_s* file, const char* name,
                          const std::vector<std::string>& args, std::string* result)
{
  result->clear();
  // Keeps unknown names away from Tcl's "unknown" handler, and guarantees a non-null file and name
  // for the lines below.
  if (!SCRIPT_rule_file_defines(file, name))
  {
    *result = std::string("no rule function ") + (name ? name : "") + " is defined";
    return 1;
  }
  Words words;
  words.Add(name);
  for (const std::string& arg : args)
    words.Add(arg);
  Tcl_Interp* interp = file->interp;
  startLimits(interp);
  // Each argument stays one word and is not evaluated: "3 4" is a single argument, and "[clock
  // seconds]" arrives as that text.
  const int status =
      Tcl_EvalObjv(interp, static_cast<int>(words.objs.size()), words.objs.data(), TCL_EVAL_GLOBAL);
  endLimits(interp);
  int         length = 0;
  const char* text   = Tcl_GetStringFromObj(Tcl_GetObjResult(interp), &length);
  // On success this is the function's value, on failure Tcl's error message; the return value
  // tells which.
  result->assign(text, static_cast<std::size_t>(length));
  Tcl_ResetResult(interp);
  return status == TCL_OK ? 0 : 1;
}

void SCRIPT_rule_file_add_command(SCRIPT_rule_file_s* file, const char* name,
                                  SCRIPT_rule_command_fn_t fn, void* clientData)
{
  if (!file || !name || !*name || !fn)
    return;
  // A command or procedure that already has this name is replaced. If it was a procedure,
  // SCRIPT_rule_file_defines no longer finds it.
  Tcl_CreateObjCommand(file->interp, name, &runBinding, new Binding{fn, clientData}, &dropBinding);
}

bool SCRIPT_rule_file_set_variable(SCRIPT_rule_file_s* file, const char* name,
                                   const std::string& value)
{
  if (!file || !name || !*name)
    return false;
  // Our own reference keeps the object valid even if Tcl refuses it, for instance when the name is
  // that of an array.
  Tcl_Obj* obj = Tcl_NewStringObj(value.data(), static_cast<int>(value.size()));
  Tcl_IncrRefCount(obj);
  const bool set = Tcl_SetVar2Ex(file->interp, name, nullptr, obj, TCL_GLOBAL_ONLY) != nullptr;
  Tcl_DecrRefCount(obj);
  Tcl_ResetResult(file->interp);
  return set;
}

bool SCRIPT_rule_file_ask_variable(SCRIPT_rule_file_s* file, const char* name, std::string* value)
{
  if (!file || !name || !*name)
    return false;
  // The object belongs to the variable, so its text is copied at once. When there is no such
  // variable, *value is left as it was.
  Tcl_Obj* obj = Tcl_GetVar2Ex(file->interp, name, nullptr, TCL_GLOBAL_ONLY);
  if (!obj)
    return false;
  int         length = 0;
  const char* text   = Tcl_GetStringFromObj(obj, &length);
  value->assign(text, static_cast<std::size_t>(length));
  return true;
}

void SCRIPT_rule_file_unset_variable(SCRIPT_rule_file_s* file, const char* name)
{
  if (file && name && *name)
    Tcl_UnsetVar2(file->interp, name, nullptr, TCL_GLOBAL_ONLY);
}

bool SCRIPT_rule_file_source(SCRIPT_rule_file_s* file, const char* path, Vorn::UString* reason)
{
  if (!file)
    return false;
  std::string text, why;
  if (ReadDefinitionFile(path, &text, &why) != 0 || text.size() > kMaxFileBytes)
  {
    if (reason)
      *reason = why.empty() ? "the file is larger than 1 MiB" : why.c_str();
    return false;
  }
  Words script;
  script.Add(text);
  startLimits(file->interp);
  // Runs in the interpreter already loaded, so procedures of the same name are replaced. If the
  // script fails midway, what it defined before the error remains and the handle stays usable.
  const int status = Tcl_EvalObjEx(file->interp, script.objs[0], TCL_EVAL_GLOBAL);
  endLimits(file->interp);
  if (status != TCL_OK && reason)
    *reason = Vorn::UString::FromUtf8(Tcl_GetStringResult(file->interp));
  Tcl_ResetResult(file->interp);
  return status == TCL_OK;
}
