/*
 * Runs Tcl definition files and event procedures in safe interpreters and passes values through
 * prefixed global variables. MOM_TCL::init reads the file, then start_translator creates the
 * interpreter, lets the subclass add its commands and evaluates the text. The interpreter pointer
 * sits in the MOM_TCL_NU holder, and a null there is what makes the set, ask and do_event calls
 * report kErrorNoInterpreter. The session's limits are one shared record, which armLimits turns
 * into absolute Tcl limits before an evaluation. The SCRIPT_ functions at the end offer the same
 * creation, limits and deletion to callers that have no MOM_TCL object.
 */
#include "script/Mom.h"
#include "script/DefinitionFile.h"

#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <tcl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Vorn
{
int MOM::ThisClassId     = 0;
int MOM_TCL::ThisClassId = 0;

namespace
{
using namespace Script;

// The row with code 0 and no text closes the table, so new rows go before it. A new code must also
// lie between kErrorNoInterpreter and kErrorLast, the range for which decode is registered.
const ERROR_table_entry_s kMessages[] = {
    {kErrorNoInterpreter, "The Tcl interpreter has not been started."},
    {kErrorNoHandler, "The Tcl interpreter has no procedure of that name."},
    {kErrorEventFailed, "The Tcl procedure failed."},
    {kErrorNoVariable, "The Tcl variable does not exist."},
    {kErrorBadValue, "The Tcl variable does not hold a value of the type asked for."},
    {kErrorDefinitionFile, "The Tcl definition file is missing or was refused."},
    {kErrorDefinitionError, "The Tcl definition file could not be evaluated."},
    {kErrorBadName, "A Tcl variable or procedure needs a name."},
    {0, nullptr},
};

const char* decode(int code, void*)
{
  return ERROR_decode_in_table(code, kMessages);
}

void registerClasses()
{
  using namespace OM;
  // Function statics keep the registrants until the process ends. MOM comes first because MOM_TCL
  // names it as its parent class, and statics are destroyed in reverse order, so MOM_TCL also goes
  // first at exit.
  static const auto mom = std::make_unique<ClassRegistrant>(
      MOM::kClassName, 0, nullptr, &MOM::ThisClassId, 0x80000001u, kClassTransient | kClassAbstract,
      nullptr, 0, nullptr, MethodicObject::kClassName, "Vorn::MOM", 0, nullptr, 1, nullptr, nullptr,
      nullptr, 0);
  static const auto momTcl = std::make_unique<ClassRegistrant>(
      MOM_TCL::kClassName, 0, nullptr, &MOM_TCL::ThisClassId, 0x80000002u,
      kClassTransient | kClassAbstract, nullptr, 0, nullptr, MOM::kClassName, "Vorn::MOM", 0,
      nullptr, 1, nullptr, nullptr, nullptr, 0);
}

// Registration happens while this file's globals are initialized; the comma expression only exists
// to run it, and its value is just true. The range covers 3680099 - 3680001 + 1 = 99 codes.
[[maybe_unused]] const bool kRegistered =
    (registerClasses(),
     ERROR_register_decoder_fn(kErrorNoInterpreter, kErrorLast - kErrorNoInterpreter + 1, &decode,
                               nullptr),
     true);

// Tcl learns where it runs from once per process. No Tcl_Init: the interpreters are safe ones that
// load no script library.
void startTcl()
{
  static std::once_flag once;
  std::call_once(once, [] { Tcl_FindExecutable(nullptr); });
}

Tcl_Interp* tcl(SCRIPT_interp_s* interp)
{
  return reinterpret_cast<Tcl_Interp*>(interp);
}

// A function static is built on first use, so the limits can be read or set even while other
// globals are still being initialized.
SCRIPT_limits_s& sessionLimits()
{
  static SCRIPT_limits_s limits;
  return limits;
}

// The limits of an evaluation about to start: so many seconds from now, so many commands more
// than the interpreter has run. The interpreter's count is read with the limits off (a limit once
// exceeded refuses every command until it is set again).
void armLimits(Tcl_Interp* interp)
{
  Tcl_LimitTypeReset(interp, TCL_LIMIT_COMMANDS);
  Tcl_LimitTypeReset(interp, TCL_LIMIT_TIME);
  // If the count cannot be read, this stays 0 and the command limit is counted from zero.
  long ran = 0;
  if (Tcl_Eval(interp, "info cmdcount") == TCL_OK)
    Tcl_GetLongFromObj(nullptr, Tcl_GetObjResult(interp), &ran);
  // Clears the count, which would otherwise pass for the result of the evaluation that follows.
  Tcl_ResetResult(interp);
  const SCRIPT_limits_s limits = sessionLimits();
  // At least one command is allowed, even when the session's limit is zero or negative.
  const long            room   = std::max(1L, limits.commands);
  // Tcl's command limit is an absolute int. After 5000 commands, the default of 100000000 gives
  // 100005000; after 2147483000, the sum would pass INT_MAX, so INT_MAX is used. Comparing with
  // INT_MAX - room avoids computing a sum that overflows.
  Tcl_LimitSetCommands(interp, ran > INT_MAX - room ? INT_MAX : static_cast<int>(ran + room));
  Tcl_Time deadline;
  Tcl_GetTime(&deadline);
  deadline.sec += std::max(0, limits.seconds);
  Tcl_LimitSetTime(interp, &deadline);
  // Setting the values does not enforce them; this call switches both limits on.
  Tcl_LimitTypeSet(interp, TCL_LIMIT_COMMANDS | TCL_LIMIT_TIME);
}

// Answers null when any restriction cannot be applied, so no caller gets a partly restricted
// interpreter. The caller owns the result and releases it with deleteInterp.
Tcl_Interp* newSafeInterp()
{
  startTcl();
  Tcl_Interp* interp = Tcl_CreateInterp();
  if (Tcl_MakeSafe(interp) != TCL_OK)
  {
    Tcl_DeleteInterp(interp);
    return nullptr;
  }
  // A procedure that waits on the event loop would wait past any limit: it cannot wait.
  for (const char* waiting : {"after", "vwait", "update"})
    if (Tcl_HideCommand(interp, waiting, waiting) != TCL_OK)
    {
      Tcl_DeleteInterp(interp);
      return nullptr;
    }
  // These bounds count from creation. With the default of 10 seconds, a caller that evaluates
  // later than that must arm the limits again first, or Tcl may refuse the script.
  armLimits(interp);
  return interp;
}

void deleteInterp(Tcl_Interp* interp)
{
  // An interpreter deleted while still in use remains marked as deleted until its last user lets
  // go; the test keeps deletion from being started twice.
  if (interp && !Tcl_InterpDeleted(interp))
    Tcl_DeleteInterp(interp);
}

// A Tcl object held for the length of one call.
class ObjRef
{
public:
  // A new Tcl object has a reference count of 0, and a Tcl call may free it by taking and dropping
  // a reference. Holding one here keeps it alive; if Tcl stored the object, as a variable does, it
  // outlives this holder.
  explicit ObjRef(Tcl_Obj* obj) : m_obj(obj) { Tcl_IncrRefCount(m_obj); }
  ~ObjRef() { Tcl_DecrRefCount(m_obj); }
  ObjRef(const ObjRef&)             = delete;
  ObjRef&  operator=(const ObjRef&) = delete;
  Tcl_Obj* get() const { return m_obj; }

private:
  Tcl_Obj* m_obj;
};

// Null becomes the empty text, and -1 makes Tcl measure up to the terminating zero. The object
// comes back unreferenced, so the caller must hold it or hand it to Tcl.
Tcl_Obj* newText(const char* text)
{
  return Tcl_NewStringObj(text ? text : "", -1);
}

// Reads the definition file under the conditions of the header comment. The checks are made on
// the open file itself, so the file cannot be swapped between the check and the read.
int readDefinitionFile(const char* path, std::string* content, std::string* reason)
{
  if (!path || !*path)
  {
    *reason = "no definition file is named";
    return kErrorDefinitionFile;
  }
  // O_NOFOLLOW makes a link in the last component fail with ELOOP. O_NONBLOCK keeps the open from
  // waiting for a writer on a named pipe, so the file type check below can refuse it. O_CLOEXEC
  // keeps the descriptor out of programs the host starts.
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
  {
    *reason = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    return kErrorDefinitionFile;
  }
  struct stat st
  {
  };
  int status = 0;
  if (::fstat(fd, &st) != 0)
    *reason = std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    *reason = "it is not a regular file";
  else if (st.st_uid != ::geteuid())
    *reason = "it is not owned by the user";
  else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    *reason = "others may write it";
  else if (st.st_nlink != 1)
    *reason = "it has other hard links";
  // An empty reason is the sign that every check passed, so the caller must pass an empty string:
  // text left in it from before would refuse a good file.
  if (!reason->empty())
    status = kErrorDefinitionFile;
  else
  {
    char buffer[8192];
    for (;;)
    {
      // Blocks are appended, so content must also start empty. A file of 10000 bytes arrives as
      // 8192, then 1808, then 0 for the end. After a read error, content may hold the part read so
      // far.
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0)
        break;
      if (n < 0)
      {
        // A signal interrupted the read before any byte arrived; nothing is lost by trying again.
        if (errno == EINTR)
          continue;
        *reason = std::strerror(errno);
        status  = kErrorDefinitionFile;
        break;
      }
      content->append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return status;
}

// One is allocated for each command and given to Tcl as its client data; dropCommand frees it.
struct CommandBinding
{
  MOM_tcl_command_fn_t fn;
  void*                clientData;
  MOM_tcl_delete_fn_t  deleteFn;
};

// The argument texts belong to Tcl's objects, so a command must copy what it wants to keep after
// returning. The interpreter's result is not touched here, and any nonzero answer becomes a Tcl
// error.
int runCommand(ClientData data, Tcl_Interp*, int objc, Tcl_Obj* const objv[])
{
  const auto*              binding = static_cast<const CommandBinding*>(data);
  std::vector<const char*> argv;
  argv.reserve(static_cast<std::size_t>(objc) + 1);
  for (int i = 0; i < objc; ++i)
    argv.push_back(Tcl_GetString(objv[i]));
  argv.push_back(nullptr);
  return binding->fn(binding->clientData, objc, argv.data()) == 0 ? TCL_OK : TCL_ERROR;
}

// Tcl calls this when the command is deleted or replaced, or when its interpreter goes away. The
// client data is released first, while the binding still holds it.
void dropCommand(ClientData data)
{
  auto* binding = static_cast<CommandBinding*>(data);
  if (binding->deleteFn)
    binding->deleteFn(binding->clientData);
  delete binding;
}

int createCommand(MOM_TCL* translator, const char* name, MOM_tcl_command_fn_t fn, void* clientData,
                  MOM_tcl_delete_fn_t deleteFn)
{
  // On either refusal no binding is made and deleteFn is not called, so the client data remains
  // the caller's to release.
  if (!translator || !translator->ask_interpreter())
    return kErrorNoInterpreter;
  if (!name || !*name || !fn)
    return kErrorBadName;
  Tcl_CreateObjCommand(tcl(translator->ask_interpreter()), name, &runCommand,
                       new CommandBinding{fn, clientData, deleteFn}, &dropCommand);
  return 0;
}

const MOM_tcl_function_table_s kFunctionTable = {&createCommand};

// The name must not be null; callers test it first, while a null prefix counts as empty.
std::string prefixed(const char* prefix, const char* name)
{
  return std::string(prefix ? prefix : "") + name;
}

const char* label(const UString& name)
{
  return name.empty() ? "Tcl" : name.utf8();
}
} // namespace

const MOM_tcl_function_table_s* const pvtbl_tcl = &kFunctionTable;

// ---------------------------------------------------------------------------------------------
// MOM

MOM::~MOM()
{
  if (m_pool)
    CMEM_private_delete_pool(m_pool);
}

bool MOM::IsValidObject() const
{
  // Both parts are needed: the object has a tag, and that tag still leads back to this very
  // address.
  return Tag() != NULL_TAG && TAG_ask_pointer_of_tag(Tag()) == this;
}

void MOM::delete_obj()
{
  if (IsValidObject())
    OM_delete_object(this);
}

void MOM::set_memory_pool(CMEM_pool_s* pool)
{
  // Setting the same pool again keeps it, and setting null deletes the current one.
  if (m_pool && m_pool != pool)
    CMEM_private_delete_pool(m_pool);
  m_pool = pool;
}

// ---------------------------------------------------------------------------------------------
// MOM_TCL

MOM_TCL_NU::~MOM_TCL_NU()
{
  deleteInterp(tcl(m_interp));
}

MOM_TCL::MOM_TCL() : m_nu(std::make_unique<MOM_TCL_NU>()) {}

// The holder, and any interpreter still in it, goes here, before ~MOM deletes the pool. Command
// delete functions can therefore still read pool memory, but a subclass's own members are already
// destroyed.
MOM_TCL::~MOM_TCL() = default;

void MOM_TCL::attach_nu(std::unique_ptr<MOM_TCL_NU> holder)
{
  // Null is ignored so that m_nu is never empty; ask_interpreter and others use it without a test.
  // Replacing the holder deletes the old one with its interpreter and last results, so a subclass
  // attaches its own before init.
  if (holder)
    m_nu = std::move(holder);
}

void MOM_TCL::delete_obj()
{
  // Stopping first lets the commands' delete functions run while the whole object, subclass
  // members included, still exists.
  if (IsValidObject())
    stop_translator();
  MOM::delete_obj();
}

int MOM_TCL::init()
{
  // Stopping before the file is read means that a refused file leaves no interpreter, rather than
  // the previous one with old definitions. The hooks below run only for an accepted file.
  stop_translator();
  std::string content, reason;
  if (const int status = readDefinitionFile(m_definitionFile, &content, &reason))
  {
    ERROR_lprintf("%s: the definition file %s is not loaded: %s\n", label(m_translatorName),
                  m_definitionFile ? m_definitionFile : "(none)", reason.c_str());
    return status;
  }
  prepare_translator_log();
  prepare_translator_variables();
  prepare_translator_commands();
  return start_translator(content);
}

int MOM_TCL::start_translator(const std::string& definition)
{
  Tcl_Interp* interp = newSafeInterp();
  if (!interp)
  {
    ERROR_lprintf("%s: the interpreter could not be made safe\n", label(m_translatorName));
    return kErrorNoInterpreter;
  }
  // Stored before add_funcs_to_xlator because create_command finds the interpreter through the
  // translator.
  m_nu->m_interp = reinterpret_cast<SCRIPT_interp_s*>(interp);
  add_funcs_to_xlator();
  const ObjRef script(Tcl_NewStringObj(definition.data(), static_cast<int>(definition.size())));
  // Armed again so that time and commands spent on adding commands are not charged to the
  // definition file.
  armLimits(interp);
  if (Tcl_EvalObjEx(interp, script.get(), TCL_EVAL_GLOBAL) != TCL_OK)
  {
    // The message belongs to the interpreter, so it is copied before stop_translator deletes it.
    // The copy lives in the holder and can still be read through ask_last_result.
    set_last_result_from_interp();
    ERROR_lprintf("%s: the definition file %s does not evaluate: %s\n", label(m_translatorName),
                  m_definitionFile ? m_definitionFile : "(none)", m_nu->m_lastResult.utf8());
    stop_translator();
    return kErrorDefinitionError;
  }
  Tcl_ResetResult(interp);
  return 0;
}

SCRIPT_interp_s* MOM_TCL::ask_interpreter() const
{
  return m_nu->m_interp;
}

void MOM_TCL::stop_translator()
{
  SCRIPT_interp_s* interp = m_nu->m_interp;
  // Cleared before the deletion, so a delete function that runs during it sees no interpreter and
  // cannot use the dying one.
  m_nu->m_interp          = nullptr;
  deleteInterp(tcl(interp));
}

namespace
{
// makeValue runs only once the interpreter is known to run: Tcl objects need a started Tcl.
template <class MakeValue> int setVariable(MOM_TCL* self, const char* name, MakeValue makeValue)
{
  if (!self->ask_interpreter())
    return kErrorNoInterpreter;
  if (!name || !*name)
    return kErrorBadName;
  const ObjRef      value(makeValue());
  const std::string full = prefixed(self->ask_variable_prefix(), name);
  // TCL_LEAVE_ERR_MSG is not given, so a refusal leaves the interpreter's result alone, and a
  // command can set variables without losing a result it has already set.
  if (!Tcl_SetVar2Ex(tcl(self->ask_interpreter()), full.c_str(), nullptr, value.get(),
                     TCL_GLOBAL_ONLY))
    return kErrorBadValue;
  return 0;
}

// Writes *error on failure only, so a caller can make several reads with one status and test it
// once; the latest failure is the one kept. The object answered is borrowed from the variable, so
// it must be used before any script can change that variable.
Tcl_Obj* getVariable(const MOM_TCL* self, const char* name, int* error)
{
  int failure = 0;
  if (!self->ask_interpreter())
    failure = kErrorNoInterpreter;
  else if (!name || !*name)
    failure = kErrorBadName;
  Tcl_Obj* value = nullptr;
  if (failure == 0)
  {
    const std::string full = prefixed(self->ask_variable_prefix(), name);
    value = Tcl_GetVar2Ex(tcl(self->ask_interpreter()), full.c_str(), nullptr, TCL_GLOBAL_ONLY);
    if (!value)
      failure = kErrorNoVariable;
  }
  if (failure != 0 && error)
    *error = failure;
  return value;
}
} // namespace

int MOM_TCL::set_int(const char* name, int value)
{
  return setVariable(this, name, [value] { return Tcl_NewIntObj(value); });
}

int MOM_TCL::set_double(const char* name, double value)
{
  return setVariable(this, name, [value] { return Tcl_NewDoubleObj(value); });
}

int MOM_TCL::set_string(const char* name, const char* value)
{
  return setVariable(this, name, [value] { return newText(value); });
}

// The value is converted by Tcl's integer rules: "0x1F" gives 31, while "7.5" gives 0 and
// kErrorBadValue. The null interpreter passed to the conversion keeps its message out of the
// interpreter's result.
int MOM_TCL::ask_integer(const char* name, int* error)
{
  int value = 0;
  if (Tcl_Obj* obj = getVariable(this, name, error))
    if (Tcl_GetIntFromObj(nullptr, obj, &value) != TCL_OK)
    {
      value = 0;
      if (error)
        *error = kErrorBadValue;
    }
  return value;
}

double MOM_TCL::ask_double(const char* name, int* error)
{
  double value = 0.0;
  if (Tcl_Obj* obj = getVariable(this, name, error))
    if (Tcl_GetDoubleFromObj(nullptr, obj, &value) != TCL_OK)
    {
      value = 0.0;
      if (error)
        *error = kErrorBadValue;
    }
  return value;
}

const char* MOM_TCL::ask_string(const char* name, int* error)
{
  // Emptied first so that a failed read answers "". For the same reason, name must not be the
  // pointer an earlier ask_string answered.
  m_nu->m_lastString.clear();
  if (Tcl_Obj* obj = getVariable(this, name, error))
  {
    int         length = 0;
    const char* text   = Tcl_GetStringFromObj(obj, &length);
    m_nu->m_lastString.assign(text, static_cast<std::size_t>(length));
  }
  return m_nu->m_lastString.c_str();
}

bool MOM_TCL::does_handler_handle_event(const char* event) const
{
  if (!ask_interpreter() || !event || !*event)
    return false;
  const std::string full = prefixed(ask_procedure_prefix(), event);
  Tcl_CmdInfo       info;
  // Any command counts, whether a procedure of the definition file or one added through
  // create_command.
  return Tcl_GetCommandInfo(tcl(ask_interpreter()), full.c_str(), &info) != 0;
}

int MOM_TCL::do_event(const char* event)
{
  if (!ask_interpreter())
    return kErrorNoInterpreter;
  // Checked first: an event name that names no command must not reach Tcl's "unknown" handler,
  // which a definition file may have defined.
  if (!does_handler_handle_event(event))
    return kErrorNoHandler;
  Tcl_Interp*  interp = tcl(ask_interpreter());
  // The name is passed as a ready-made word, so Tcl does no parsing or substitution: an event "a
  // b" is one name, not a command with an argument.
  const ObjRef word(newText(prefixed(ask_procedure_prefix(), event).c_str()));
  Tcl_Obj*     words[] = {word.get()};
  armLimits(interp);
  if (Tcl_EvalObjv(interp, 1, words, TCL_EVAL_GLOBAL) != TCL_OK)
  {
    set_last_result_from_interp();
    ERROR_lprintf("%s: %s%s failed: %s\n", label(m_translatorName), ask_procedure_prefix(), event,
                  m_nu->m_lastResult.utf8());
    Tcl_ResetResult(interp);
    return kErrorEventFailed;
  }
  // The procedure's result stays in the interpreter, where set_last_result_from_interp can pick it
  // up until the next evaluation.
  return 0;
}

void MOM_TCL::set_interp_result(const char* text)
{
  if (ask_interpreter())
    Tcl_SetObjResult(tcl(ask_interpreter()), newText(text));
}

void MOM_TCL::set_last_result_from_interp()
{
  m_nu->m_lastResult = ask_interpreter()
                           ? UString::FromUtf8(Tcl_GetStringResult(tcl(ask_interpreter())))
                           : UString();
}

const UString& MOM_TCL::ask_last_result() const
{
  return m_nu->m_lastResult;
}
} // namespace Vorn

// ---------------------------------------------------------------------------------------------
// Interpreters on request

SCRIPT_interp_s* SCRIPT_create_interpreter()
{
  return reinterpret_cast<SCRIPT_interp_s*>(Vorn::newSafeInterp());
}

void SCRIPT_set_limits(const SCRIPT_limits_s& limits)
{
  // An evaluation already running keeps the limits it was armed with.
  Vorn::sessionLimits() = limits;
}

SCRIPT_limits_s SCRIPT_ask_limits()
{
  return Vorn::sessionLimits();
}

void SCRIPT_arm_limits(SCRIPT_interp_s* interp)
{
  if (interp)
    Vorn::armLimits(Vorn::tcl(interp));
}

void SCRIPT_delete_interpreter(SCRIPT_interp_s* interp)
{
  Vorn::deleteInterp(Vorn::tcl(interp));
}

int SCRIPT_regexp_match(SCRIPT_interp_s* interp, const char* text, const char* pattern,
                        Vorn::UString* error)
{
  if (!interp)
  {
    if (error)
      *error = "no interpreter";
    return -1;
  }
  Tcl_Interp*        tclInterp = Vorn::tcl(interp);
  const Vorn::ObjRef subject(Vorn::newText(text));
  const Vorn::ObjRef expression(Vorn::newText(pattern));
  // The match may lie anywhere in the text unless the pattern is anchored: "b" matches "abc", "^b"
  // does not.
  const int          matched = Tcl_RegExpMatchObj(tclInterp, subject.get(), expression.get());
  if (matched < 0 && error)
    *error = Vorn::UString::FromUtf8(Tcl_GetStringResult(tclInterp));
  // Done after the message is copied, since the reset discards it. *error is written only on
  // failure.
  Tcl_ResetResult(tclInterp);
  return matched < 0 ? -1 : matched;
}

int Vorn::Script::ReadDefinitionFile(const char* path, std::string* content, std::string* reason)
{
  return Vorn::readDefinitionFile(path, content, reason);
}
