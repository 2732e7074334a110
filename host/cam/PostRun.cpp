// The running postprocessor: a definition with its event handler's interpreter and the output.
#include "cam/CamErrors.h"
#include "cam/CamSession.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Post.h"
#include "cam/PostData.h"
#include "script/RuleFunctions.h"
#include "sys/Error.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

using Vorn::UString;
using Vorn::CamHost::kErrorPostRun;

// State of one run, owned by its MOM_POST. def and mce point to blocks the run never frees; while
// one is null, ask_def_data or ask_mce answers with ownDef or ownMce.
struct MOM_POST::Run
{
  SCRIPT_rule_file_s*     handler = nullptr;
  std::string             handlerFolder;
  std::string             file;
  std::string             partFile; // written beside file, renamed over it on success
  std::FILE*              out          = nullptr;
  bool                    failed       = false; // a line could not be written
  MOM_POST_def_data_s     ownDef       = {};
  MCE_data_s              ownMce       = {};
  MOM_POST_def_data_s*    def          = nullptr;
  MCE_data_s*             mce          = nullptr;
  MOM_POST::EventListener listener     = nullptr;
  void*                   listenerData = nullptr;

  ~Run()
  {
    SCRIPT_rule_file_free(handler);
    if (out)
      std::fclose(out);
  }
};

namespace
{
std::string& sessionHandler()
{
  static std::string handler;
  return handler;
}

std::pair<MOM_POST::EventListener, void*>& sessionListener()
{
  static std::pair<MOM_POST::EventListener, void*> listener{nullptr, nullptr};
  return listener;
}

std::string prefixed(const char* name)
{
  return std::string("mom_") + (name ? name : "");
}

// Seventeen significant digits let a double survive the trip through text: 0.1 becomes
// 0.10000000000000001, which reads back as the same value.
std::string number(double value)
{
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The handler's way into output_line; MOM_POST_create registers it with the postprocessor itself
// as clientData. A wrong argument count returns 1 with the reason in result.
int outputLiteral(void* clientData, const std::vector<std::string>& args, std::string* result)
{
  auto* mom = static_cast<MOM_POST*>(clientData);
  if (args.size() != 1)
  {
    *result = "MOM_output_literal takes one text";
    return 1;
  }
  mom->output_line(args[0]);
  return 0;
}

// Resolves links and dots so that two spellings of one folder compare equal; an error gives an
// empty string.
std::string canonicalFolder(const std::filesystem::path& path)
{
  std::error_code             ec;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(path, ec);
  return ec ? std::string() : folder.string();
}
} // namespace

// Cuts text that does not fit and ends the field with a zero byte: "MMPM" into size 4 leaves
// "MMP". Null text empties the field; a null field or size 0 is left alone.
void MOM_copy_text(char* field, std::size_t size, const char* text)
{
  if (!field || size == 0)
    return;
  std::size_t n = text ? std::strlen(text) : 0;
  if (n >= size)
    n = size - 1;
  if (n)
    std::memcpy(field, text, n);
  field[n] = '\0';
}

MOM_POST::MOM_POST()  = default;
MOM_POST::~MOM_POST() = default;

MOM_POST::Run& MOM_POST::run()
{
  if (!m_run)
    ERROR_RAISE(kErrorPostRun, "the postprocessor %s is not running", m_file.c_str());
  return *m_run;
}

void MOM_POST::set_var(int n, const char* value)
{
  set_string(MOM_POST_ask_var_name(n).c_str(), value);
}
void MOM_POST::set_var(int n, int value)
{
  set_int(MOM_POST_ask_var_name(n).c_str(), value);
}
void MOM_POST::set_var(int n, double value)
{
  set_double(MOM_POST_ask_var_name(n).c_str(), value);
}

void MOM_POST::set_string(const char* name, const char* value)
{
  if (!SCRIPT_rule_file_set_variable(run().handler, prefixed(name).c_str(), value ? value : ""))
    ERROR_RAISE(kErrorPostRun, "the postprocessor variable %s cannot be set", name);
}
void MOM_POST::set_int(const char* name, int value)
{
  set_string(name, std::to_string(value).c_str());
}
void MOM_POST::set_double(const char* name, double value)
{
  set_string(name, number(value).c_str());
}
// Writes one element per value: "origin" with count 3 sets mom_origin(0) to mom_origin(2). A
// failure midway raises and leaves the earlier elements set.
void MOM_POST::set_doubles(const char* name, const double* values, int count)
{
  Run& r = run();
  for (int i = 0; i < count; ++i)
  {
    const std::string element = prefixed(name) + "(" + std::to_string(i) + ")";
    if (!SCRIPT_rule_file_set_variable(r.handler, element.c_str(), number(values[i])))
      ERROR_RAISE(kErrorPostRun, "the postprocessor array %s cannot be set", name);
  }
}

bool MOM_POST::ask_string(const char* name, std::string* value)
{
  return SCRIPT_rule_file_ask_variable(run().handler, prefixed(name).c_str(), value);
}

void MOM_POST::unset_var(const char* name)
{
  SCRIPT_rule_file_unset_variable(run().handler, prefixed(name).c_str());
}

// Calls the handler's procedure for the event, MOM_start_of_program for "start_of_program". An
// event the handler does not define is no error and returns false; a procedure that fails raises
// with the interpreter's message.
bool MOM_POST::raise_event(const char* name)
{
  Run&              r         = run();
  const std::string procedure = std::string("MOM_") + (name ? name : "");
  const bool        handled   = SCRIPT_rule_file_defines(r.handler, procedure.c_str());
  // The listener hears of the event before the procedure runs, and of events without a procedure
  // too.
  if (r.listener)
    r.listener(r.listenerData, name ? name : "", handled);
  if (!handled)
    return false;
  std::string result;
  if (SCRIPT_rule_file_call(r.handler, procedure.c_str(), {}, &result) != 0)
    ERROR_RAISE(kErrorPostRun, "the event %s of the postprocessor failed: %s", name,
                result.c_str());
  return true;
}

// Reads a further script into the running interpreter. A bare name is looked up in the main
// handler's folder; a name with a folder is used as given and must lie directly in that folder.
// With the handler in /post, "tools.tcl" and "/post/./tools.tcl" are accepted,
// "/post/sub/tools.tcl" is refused.
void MOM_POST::source_event_handler(const std::string& file)
{
  Run&                        r = run();
  const std::filesystem::path given(file);
  const std::filesystem::path path =
      given.has_parent_path() ? given : std::filesystem::path(r.handlerFolder) / given;
  // A path ending in "." or ".." can have the right parent and still name a directory, so both are
  // refused by name.
  if (file.empty() || canonicalFolder(path.parent_path()) != r.handlerFolder ||
      given.filename() == ".." || given.filename() == ".")
    ERROR_RAISE(kErrorPostRun, "the event handler %s is not in the postprocessor's folder %s",
                file.c_str(), r.handlerFolder.c_str());
  UString why;
  if (!SCRIPT_rule_file_source(r.handler, path.c_str(), &why))
    ERROR_RAISE(kErrorPostRun, "the event handler %s cannot be read: %s", file.c_str(), why.utf8());
}

void MOM_POST::set_event_listener(EventListener listener, void* data)
{
  Run& r         = run();
  r.listener     = listener;
  r.listenerData = data;
}

MOM_POST_def_data_s* MOM_POST::ask_def_data()
{
  Run& r = run();
  return r.def ? r.def : &r.ownDef;
}
MCE_data_s* MOM_POST::ask_mce()
{
  Run& r = run();
  return r.mce ? r.mce : &r.ownMce;
}

// Keeps the caller's pointers, so the blocks must outlive their use by the run, and fills def with
// the definition's settings; mce is not filled. Null returns to the run's own block.
void MOM_POST::receive_data_blocks(MOM_POST_def_data_s* def, MCE_data_s* mce)
{
  Run& r = run();
  r.def  = def;
  r.mce  = mce;
  if (def)
  {
    MOM_copy_text(def->units, m_units.c_str());
    def->clsfOutput     = m_clsf;
    def->lookAhead      = m_lookAhead;
    def->toolChangeTime = m_toolChangeTime;
  }
}

// A failed write only sets a flag; the run goes on and MOM_POST_close then drops the output.
void MOM_POST::output_line(const std::string& text)
{
  Run& r = run();
  if (std::fputs(text.c_str(), r.out) < 0 || std::fputc('\n', r.out) == EOF)
    r.failed = true;
}

// The handler loads before the output opens, so a refused handler leaves no part file. An error on
// the way frees both objects through their unique_ptrs. The caller owns the result and ends it
// with MOM_POST_close.
MOM_POST* MOM_POST_create(const std::string& eventHandler, const std::string& definition,
                          const std::string& file)
{
  std::unique_ptr<MOM_POST> mom = MOM_POST::Load(definition);
  auto                      run = std::make_unique<MOM_POST::Run>();
  UString                   why;
  run->handler = SCRIPT_rule_file_load(eventHandler.c_str(), &why);
  if (!run->handler)
    ERROR_RAISE(kErrorPostRun, "the event handler %s is refused: %s", eventHandler.c_str(),
                why.utf8());
  // A bare file name has no parent path, so "." stands in for the working directory.
  run->handlerFolder = canonicalFolder(std::filesystem::path(eventHandler).parent_path().empty()
                                           ? std::filesystem::path(".")
                                           : std::filesystem::path(eventHandler).parent_path());
  run->file          = file;
  run->partFile      = file + ".part";
  run->out           = std::fopen(run->partFile.c_str(), "w");
  if (!run->out)
    ERROR_RAISE(kErrorPostRun, "the output %s cannot be written", run->partFile.c_str());
  SCRIPT_rule_file_add_command(run->handler, "MOM_output_literal", &outputLiteral, mom.get());
  // Copied once: a later change of the session's listener reaches only runs created after it.
  run->listener     = sessionListener().first;
  run->listenerData = sessionListener().second;
  mom->m_run        = std::move(run);
  // The run's own definition data until the caller gives blocks of its own.
  mom->receive_data_blocks(&mom->m_run->ownDef, nullptr);
  mom->m_run->def = nullptr;
  return mom.release();
}

// Finishes the output and deletes the postprocessor. The target is replaced only when the caller
// reports success and the writes, flush and close all worked; otherwise the part file is removed
// and an earlier target stays.
void MOM_POST_close(MOM_POST* mom, bool success)
{
  if (!mom)
    return;
  if (mom->m_run)
  {
    MOM_POST::Run& r       = *mom->m_run;
    bool           written = !r.failed && std::fflush(r.out) == 0;
    // fclose stands first in the test so that the file is closed even after a failed write, and
    // before the rename.
    written                = std::fclose(r.out) == 0 && written;
    r.out                  = nullptr;
    if (success && written)
      written = std::rename(r.partFile.c_str(), r.file.c_str()) == 0;
    if (!success || !written)
      std::remove(r.partFile.c_str());
  }
  delete mom;
}

std::string MOM_POST_bundled_event_handler()
{
  return CAM_ask_library_directory() + "/post/mill_3axis.tcl";
}
void MOM_POST_set_session_event_listener(MOM_POST::EventListener listener, void* data)
{
  sessionListener() = {listener, data};
}

std::string MOM_POST_ask_event_handler()
{
  return sessionHandler().empty() ? MOM_POST_bundled_event_handler() : sessionHandler();
}
void MOM_POST_set_event_handler(const std::string& file)
{
  sessionHandler() = file;
}

std::string MOM_POST_ask_var_name(int n)
{
  static const std::map<int, const char*> kNames = {
      {31, "clsf_decimal_places"},
      {77, "tool_change_time"},
      {122, "machine_mode"},
      {124, "tool_change_time_total"},
      {163, "operation_type"},
      {181, "part_name"},
      {182, "part_unit"},
      {185, "group_name"},
      {192, "machine_mode_previous"},
      {240, "tool_defines_1040"},
      {289, "tool_defines_1038"},
      {327, "tool_defines_1034"},
      {322, "tool_defines_1035"},
      {324, "tool_defines_1036"},
      {286, "tool_name"},
      {310, "tool_change"},
      {317, "tool_type"},
      {333, "force_load_turret_tool"},
  };
  const auto found = kNames.find(n);
  return found != kNames.end() ? found->second : "var_" + std::to_string(n);
}

// Only these exact spellings count as on: "On" or "true" gives 0, as do an unset variable and a
// null mom.
int MOM_POST_determine_ON_OFF(MOM_POST* mom, const char* name)
{
  std::string value;
  if (!mom || !mom->ask_string(name, &value))
    return 0;
  return value == "1" || value == "ON" || value == "on" || value == "YES" || value == "yes";
}

void MOM_POST_reload_kinematics(MOM_POST*) {}
void MOM_POST_init_kinematic_data(MOM_POST*) {}

namespace
{
constexpr int kParamMcs           = 59;
constexpr int kParamSpecialOutput = 2410;

// Finds the nearest MCS group at or above the object. An operation's climb starts at its parent in
// the geometry view, a group's at the group itself.
const NCGEOM_orient* mcsGroupOf(const PARAM* object)
{
  if (!object)
    return nullptr;
  const PARAM* at = object;
  if (const auto* operation = dynamic_cast<const OPR*>(object))
    at = operation->ask_view_parent(SETUP_geometry_view);
  for (; at; at = at->ask_parent())
    if (const auto* mcs = dynamic_cast<const NCGEOM_orient*>(at))
      return mcs;
  return nullptr;
}

tag_t csysOf(const PARAM* group)
{
  tag_t csys = NULL_TAG;
  return group && group->ask_eid_value(kParamMcs, &csys) ? csys : NULL_TAG;
}

const NCGEOM_orient* enclosingMcsGroup(const NCGEOM_orient* group)
{
  for (const PARAM* at = group ? group->ask_parent() : nullptr; at; at = at->ask_parent())
    if (const auto* mcs = dynamic_cast<const NCGEOM_orient*>(at))
      return mcs;
  return nullptr;
}
} // namespace

// Takes own from the nearest MCS group and main from the outermost. With inherited set, a missing
// own comes from the next group up that has one: for inner (none), middle (A) and outer (B), own
// is A and main is B. Without an MCS group it returns false and leaves the results untouched.
bool MOM_POST_ask_csys_data(const PARAM* object, MOM_POST*, tag_t* own, int* special, tag_t* main,
                            bool inherited)
{
  const NCGEOM_orient* group = mcsGroupOf(object);
  if (!group)
    return false;
  tag_t ownCsys = csysOf(group);
  for (const NCGEOM_orient* up = enclosingMcsGroup(group); inherited && !ownCsys && up;
       up                      = enclosingMcsGroup(up))
    ownCsys = csysOf(up);
  const NCGEOM_orient* outer = group;
  while (const NCGEOM_orient* up = enclosingMcsGroup(outer))
    outer = up;
  if (own)
    *own = ownCsys;
  if (main)
    *main = csysOf(outer) ? csysOf(outer) : ownCsys;
  // Read from the nearest group even when own was inherited from one further up.
  if (special)
    *special = group->ask_int_value(kParamSpecialOutput);
  return true;
}

// Looks one MCS group up only: if that group has no coordinate system the answer is NULL_TAG, with
// no further climb.
tag_t MOM_POST_ask_parent_csys_tag(const PARAM* group)
{
  return csysOf(enclosingMcsGroup(mcsGroupOf(group)));
}
