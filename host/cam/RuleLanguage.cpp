/*
 * Connects CAM objects to the customer's rule functions. KBL_init_part loads the function file and
 * gives it the host commands; CAM_KBE_eval_rule_on_object then parses a call into a name and texts
 * and runs it against that file. Adoption is separate bookkeeping: PARAM and the KLINK functions
 * keep three maps in step. All of it shares one static session state, which has no locking of its
 * own, while the added commands sit in a second static list that outlives a reset.
 */
#include "cam/RuleLanguage.h"

#include "cam/CamSession.h"
#include "cam/Kbe.h"
#include "cam/Param.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "script/RuleFunctions.h"
#include "sys/Environment.h"
#include "sys/ListingWindow.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
struct RuleFileDeleter
{
  void operator()(SCRIPT_rule_file_s* file) const { SCRIPT_rule_file_free(file); }
};

struct Link
{
  tag_t object   = NULL_TAG;
  tag_t instance = NULL_TAG;
};

// The session's rule-language state. Links and instances are numbered apart from object tags.
struct RuleSession
{
  // The setting's value at the last load attempt, kept even when that file was refused.
  std::string                                          path;
  std::unique_ptr<SCRIPT_rule_file_s, RuleFileDeleter> file;
  // The three maps describe one chain: object to link, link to object and instance, instance back
  // to link. Adopting, disconnecting and deleting must update them together.
  std::map<tag_t, tag_t>                               linkOfObject;
  std::map<tag_t, Link>                                links;
  std::map<tag_t, tag_t>                               linkOfInstance;
  tag_t                                                next = 1;
};

RuleSession& session()
{
  static RuleSession state;
  return state;
}

// Reads a whole decimal text as a tag: "12" gives 12, while "12x" and the empty text give
// NULL_TAG.
tag_t tagArgument(const std::string& text)
{
  char*               end   = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  return end && *end == '\0' && !text.empty() ? static_cast<tag_t>(value) : NULL_TAG;
}

// Like the other commands here, answers 0 with the value in *result, or 1 with an error message
// there. Tags are joined by single blanks, as in "5 9"; without a current session the list is
// empty and that is no error.
int features(void*, const std::vector<std::string>& args, std::string* result)
{
  if (!args.empty())
    return *result = "fbm_features takes no arguments", 1;
  if (const CAM_session* cam = CAM_session_ask_current())
    for (const tag_t feature : cam->AskRuleFeatures())
      *result += (result->empty() ? "" : " ") + std::to_string(feature);
  return 0;
}

int name(void*, const std::vector<std::string>& args, std::string* result)
{
  const Vorn::OM::Object* object =
      args.size() == 1 ? TAG_ask_pointer_of_tag(tagArgument(args[0])) : nullptr;
  if (!object)
    return *result = "fbm_name takes the tag of an object", 1;
  *result = Vorn::OM::UserObjectName::Get(object).utf8();
  return 0;
}

int attribute(void*, const std::vector<std::string>& args, std::string* result)
{
  if (args.size() != 2)
    return *result = "fbm_attribute takes a tag and a name", 1;
  std::vector<Vorn::UString> names, values;
  // All values of the object are fetched and searched for an exact name match; the first match is
  // taken.
  CAM_KBE_ask_all_attributes(tagArgument(args[0]), names, values);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i].str() == args[1])
      return *result = values[i].utf8(), 0;
  return *result = "the object has no value " + args[1], 1;
}

int setAttribute(void*, const std::vector<std::string>& args, std::string* result)
{
  if (args.size() != 3 || !TAG_ask_pointer_of_tag(tagArgument(args[0])))
    return *result = "fbm_set_attribute takes the tag of an object, a name and a value", 1;
  Vorn::Cam::Kbe::SetAttribute(tagArgument(args[0]), args[1].c_str(),
                               Vorn::Cam::Kbe::Value::String(Vorn::UString(args[2].c_str())));
  return 0;
}

int log(void*, const std::vector<std::string>& args, std::string* result)
{
  if (args.size() != 1)
    return *result = "fbm_log takes one text", 1;
  base_ListWin_OutputLine(args[0].c_str());
  return 0;
}

// A rule call of one of the two shapes, read token by token.
struct RuleCall
{
  std::string              name;
  std::vector<std::string> texts;
};

// Reads one call from left to right and gives up at the first token that does not fit. For
// name("a", "b"); it yields the name and the texts a and b; for name(self:); it yields no texts,
// since the caller puts the object's tag in front itself.
class CallParser
{
public:
  explicit CallParser(const char* text) : m_p(text) {}

  std::optional<RuleCall> Parse()
  {
    RuleCall call;
    blanks();
    // The cast is needed because the character functions are undefined for negative char values,
    // which bytes above 127 can be.
    if (!std::isalpha(static_cast<unsigned char>(*m_p)) && *m_p != '_')
      return std::nullopt;
    while (std::isalnum(static_cast<unsigned char>(*m_p)) || *m_p == '_')
      call.name += *m_p++;
    if (!take('('))
      return std::nullopt;
    blanks();
    if (std::string(m_p, 5) == "self:")
      m_p += 5;
    else
      for (;;)
      {
        std::string text;
        // At least one text is required here, so name(); is refused. With 16 texts already stored,
        // a seventeenth fails even if it is well formed.
        if (!quoted(text) || call.texts.size() == kMaxRuleArguments)
          return std::nullopt;
        call.texts.push_back(std::move(text));
        if (!take(','))
          break;
      }
    if (!take(')') || !take(';'))
      return std::nullopt;
    // Anything but blanks after the semicolon refuses the call, so a second call cannot ride along
    // behind the first.
    blanks();
    if (*m_p != '\0')
      return std::nullopt;
    return call;
  }

private:
  void blanks()
  {
    while (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')
      ++m_p;
  }
  bool take(char c)
  {
    blanks();
    if (*m_p != c)
      return false;
    ++m_p;
    return true;
  }
  // Blanks before the opening quote are skipped, those inside are kept. The text "a\"b" is read as
  // a"b; a backslash before any other character refuses the call.
  bool quoted(std::string& text)
  {
    if (!take('"'))
      return false;
    for (; *m_p != '"'; ++m_p)
    {
      if (*m_p == '\0')
        return false;
      if (*m_p == '\\')
      {
        ++m_p;
        // A backslash at the very end lands on the terminator, which fails this test, so the loop
        // does not step past it.
        if (*m_p != '"' && *m_p != '\\')
          return false;
      }
      text += *m_p;
    }
    ++m_p;
    return true;
  }

  const char* m_p;
};

struct AddedCommand
{
  std::string              name;
  SCRIPT_rule_command_fn_t fn;
  void*                    clientData;
};

// Kept outside RuleSession so that a reset leaves it alone and addCommands can give the commands
// to each newly loaded file.
std::vector<AddedCommand>& addedCommands()
{
  static std::vector<AddedCommand> commands;
  return commands;
}

void addCommands(SCRIPT_rule_file_s* file)
{
  for (const AddedCommand& command : addedCommands())
    SCRIPT_rule_file_add_command(file, command.name.c_str(), command.fn, command.clientData);
  SCRIPT_rule_file_add_command(file, "fbm_features", &features, nullptr);
  SCRIPT_rule_file_add_command(file, "fbm_name", &name, nullptr);
  SCRIPT_rule_file_add_command(file, "fbm_attribute", &attribute, nullptr);
  SCRIPT_rule_file_add_command(file, "fbm_set_attribute", &setAttribute, nullptr);
  SCRIPT_rule_file_add_command(file, "fbm_log", &log, nullptr);
}
} // namespace

int KBL_init_part(tag_t, bool* problem)
{
  if (problem)
    *problem = false;
  RuleSession&      state   = session();
  const char*       setting = ENV_translate_variable(KBE_function_file_setting);
  const std::string path    = setting ? setting : "";
  // Nothing to do when the same file is already loaded or the setting is still empty. A path that
  // was refused has no file, so it is tried again on each call.
  if (path == state.path && (state.file || path.empty()))
    return 0;
  // The old file goes before the new one is tried, so a refused replacement leaves no functions
  // rather than those of the former file.
  state.file.reset();
  state.path = path;
  if (path.empty())
    return 0;
  Vorn::UString reason;
  state.file.reset(SCRIPT_rule_file_load(path.c_str(), &reason));
  if (!state.file)
  {
    ERROR_lprintf("The rule function file %s is not used: %s\n", path.c_str(), reason.utf8());
    if (problem)
      *problem = true;
    return 0;
  }
  addCommands(state.file.get());
  return 0;
}

int DFK_file_ask_func_file(const char* name, char** file)
{
  if (!file)
    return 0;
  *file                    = nullptr;
  // The session holds one file, so the answer is either its path or null.
  const RuleSession& state = session();
  if (state.file && SCRIPT_rule_file_defines(state.file.get(), name))
    *file = SM_string_copy(state.path.c_str());
  return 0;
}

char* CAM_KBE_eval_rule_on_object(Vorn::OM::MethodicObject* object, const char* text, bool* ok)
{
  bool                    succeeded = false;
  char*                   result    = nullptr;
  RuleSession&            state     = session();
  // Copies at most one byte more than the limit: a text of 5000 bytes becomes 4097, enough for the
  // size test below to refuse it without reading the rest.
  const std::string       rule = text ? std::string(text, strnlen(text, kMaxRuleText + 1)) : "";
  std::optional<RuleCall> call;
  if (object && rule.size() <= kMaxRuleText)
    call = CallParser(rule.c_str()).Parse();
  if (!call)
    ERROR_lprintf("The rule call %.80s is not of the form name(self:); or name(\"text\", ...);\n",
                  rule.c_str());
  else if (!state.file)
    ERROR_lprintf("No rule function file is loaded for %s\n", call->name.c_str());
  else
  {
    // The object's tag becomes the first argument in both call shapes; the texts follow in their
    // order.
    std::vector<std::string> args{std::to_string(object->Tag())};
    args.insert(args.end(), call->texts.begin(), call->texts.end());
    std::string answer;
    succeeded = SCRIPT_rule_file_call(state.file.get(), call->name.c_str(), args, &answer) == 0;
    if (succeeded)
      result = SM_string_copy(answer.c_str());
    else
      ERROR_lprintf("The rule function %s failed: %s\n", call->name.c_str(), answer.c_str());
  }
  if (ok)
    *ok = succeeded;
  return result;
}

bool PARAM::is_object_kbe_adopted() const
{
  return session().linkOfObject.count(Tag()) != 0;
}

// Evaluates nothing here; an adopted object is only logged for update, and any other is left
// alone.
void PARAM::evaluate_kbe_rules()
{
  if (is_object_kbe_adopted())
    UPDATE_log_object_to_update(this);
}

// Adopting twice keeps the first link. Links and instances draw from one counter, so the first
// adoption takes 1 and 2 and the next takes 3 and 4.
void PARAM::adopt_object_into_kbe()
{
  RuleSession& state = session();
  if (state.linkOfObject.count(Tag()))
    return;
  const tag_t link               = state.next++;
  const tag_t instance           = state.next++;
  state.links[link]              = {Tag(), instance};
  state.linkOfObject[Tag()]      = link;
  state.linkOfInstance[instance] = link;
}

tag_t KLINK_ask_klink_of_object(tag_t object)
{
  const auto it = session().linkOfObject.find(object);
  return it == session().linkOfObject.end() ? NULL_TAG : it->second;
}

tag_t KLINK_ask_instance(tag_t klink)
{
  const auto it = session().links.find(klink);
  return it == session().links.end() ? NULL_TAG : it->second.instance;
}

// The link and its instance stay known, but the object no longer counts as adopted and can be
// adopted again under a new link.
void KLINK_disconnect(tag_t klink)
{
  RuleSession& state = session();
  const auto   it    = state.links.find(klink);
  if (it == state.links.end())
    return;
  state.linkOfObject.erase(it->second.object);
  it->second.object = NULL_TAG;
}

void KLINK_delete_instance(tag_t instance)
{
  RuleSession& state = session();
  const auto   it    = state.linkOfInstance.find(instance);
  if (it == state.linkOfInstance.end())
    return;
  if (const auto link = state.links.find(it->second); link != state.links.end())
  {
    // A disconnected link has no object left, so an entry that the same object gained by a later
    // adoption is not touched.
    if (link->second.object != NULL_TAG)
      state.linkOfObject.erase(link->second.object);
    state.links.erase(link);
  }
  // Erased last, because the link lookup above still reads its value.
  state.linkOfInstance.erase(it);
}

void KBL_add_rule_command(const char* name, SCRIPT_rule_command_fn_t fn, void* clientData)
{
  if (!name || !*name || !fn)
    return;
  auto& commands = addedCommands();
  // Removing the former entry first keeps one command per name in the list.
  std::erase_if(commands, [&](const AddedCommand& c) { return c.name == name; });
  commands.push_back({name, fn, clientData});
  if (session().file)
    SCRIPT_rule_file_add_command(session().file.get(), name, fn, clientData);
}

// The number counter is not set back, so links and instances made after a reset do not reuse the
// numbers of earlier ones.
void KBL_reset_session()
{
  RuleSession& state = session();
  state.file.reset();
  state.path.clear();
  state.linkOfObject.clear();
  state.links.clear();
  state.linkOfInstance.clear();
}
