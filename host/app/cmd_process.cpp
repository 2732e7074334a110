// camhost process PART.prt [--feature NAME]... [--type T]... [--rules LIB]... [--mode N]
// [--group NAME] [--knowledge FILE] [--debug FLAG=V]... [--performance] [--feature-group]: what a
// user does who asks "Create Feature Process -> Rule Based" for a part's recognised machining
// features (those named, of the types given, or all). The part's setup is made ready as a user
// prepares it (a machine, the workpiece material, the part's bodies as part geometry, a mill MCS);
// the library's rule-based feature process runs with the rule libraries given ("feature_process" of
// the bundled knowledge unless --rules), in the mode given, or on the feature process group named
// by --group. Its lines and the listing window are printed, then the feature groups of the part and
// "Status S". Status 0 or 1: the part is saved, exit 0. Status 2 or an error (the code and reason
// on stderr): exit 2, and the part file is left as it was. With --feature-group the features
// (--feature, all unless given) are the feature manager's selection and a new feature process group
// under the workpiece makes their process; its lines and "Listing file: PATH" (the run's listing,
// left for the user) are printed; status 0 when operations were made, else 2.
#include "Commands.h"

#include "cam/CamSession.h"
#include "cam/MachiningKnowledge.h"
#include "part/PartFile.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Error.h"

#include <cstdlib>

namespace Vorn::App
{
namespace
{
bool isNumber(const std::string& text)
{
  char* end = nullptr;
  std::strtol(text.c_str(), &end, 10);
  return !text.empty() && end && *end == '\0';
}
} // namespace

int RunProcess(Session& session, const std::vector<std::string>& args)
{
  std::string                              part, group, knowledge;
  std::vector<std::string>                 features, types, rules;
  std::vector<std::pair<std::string, int>> flags;
  int                                      mode         = -1;
  bool                                     performance  = false;
  bool                                     featureGroup = false;
  bool                                     usage        = args.empty();
  for (std::size_t i = 0; i < args.size() && !usage; ++i)
  {
    const std::string& arg  = args[i];
    const bool         more = i + 1 < args.size();
    if (arg == "--feature" && more)
      features.push_back(args[++i]);
    else if (arg == "--type" && more)
      types.push_back(args[++i]);
    else if (arg == "--rules" && more)
      rules.push_back(args[++i]);
    else if (arg == "--mode" && more && isNumber(args[i + 1]))
      mode = std::atoi(args[++i].c_str());
    else if (arg == "--group" && more)
      group = args[++i];
    else if (arg == "--knowledge" && more)
      knowledge = args[++i];
    else if (arg == "--debug" && more)
    {
      const std::string flag = args[++i];
      const auto        eq   = flag.find('=');
      if (eq == std::string::npos || eq == 0 || !isNumber(flag.substr(eq + 1)))
        usage = true;
      else
        flags.emplace_back(flag.substr(0, eq), std::atoi(flag.c_str() + eq + 1));
    }
    else if (arg == "--performance")
      performance = true;
    else if (arg == "--feature-group")
      featureGroup = true;
    else if (arg.rfind("--", 0) != 0 && part.empty())
      part = arg;
    else
      usage = true;
  }
  if (usage || part.empty())
  {
    std::fprintf(session.err,
                 "camhost: process takes the part file, then --feature NAME, --type T, --rules "
                 "LIB, --mode N, --group NAME, --knowledge FILE, --debug FLAG=V, --performance, "
                 "--feature-group\n");
    return 2;
  }
  using InitFn  = void (*)();
  using JobFn   = int (*)(unsigned, const char*, const char* const*, int, const char* const*, int,
                        const char* const*, int, int, const char*, int);
  using ListFn  = int (*)(unsigned);
  using GroupFn = int (*)(unsigned, const char*, const char* const*, int, const char* const*, int);
  auto process  = reinterpret_cast<JobFn>(session.library.Symbol("MF_process_features"));
  auto processGroup = reinterpret_cast<GroupFn>(session.library.Symbol("MF_process_feature_group"));
  auto list         = reinterpret_cast<ListFn>(session.library.Symbol("MF_list_operation_groups"));
  if (!process || !list || (featureGroup && !processGroup))
  {
    std::fprintf(session.err, "camhost: the library has no rule-based feature process\n");
    return 2;
  }
  if (auto init = reinterpret_cast<InitFn>(session.library.Symbol("OBRIX_init_error_table")))
    init();
  const std::string bundled = BundledKnowledgeFile();
  try
  {
    const tag_t loaded = PartFile::Load(part);
    PrepareMachiningSetup(loaded);
    // The knowledge engine of the part's recogniser is started over the session's knowledge, as
    // the host does before its first use; the rule engine reads the knowledge through it.
    const std::string file = knowledge.empty() ? bundled : knowledge;
    CAM_session_ask_current()->AskMachiningKnowledge()->SetSourceFilePath(UString(file));
    using StartFn = int (*)(unsigned, const char*);
    auto start = reinterpret_cast<StartFn>(session.library.Symbol("MF_start_feature_recognizer"));
    if (!start || start(loaded, file.c_str()) != 0)
    {
      std::fprintf(session.err, "camhost: the machining knowledge engine does not start\n");
      return 2;
    }
    for (const auto& [name, value] : flags)
      System::Debug::SetFlag(name.c_str(), value);
    if (!flags.empty())
      RDEBUG__enabled = true;
    auto names = [](const std::vector<std::string>& texts)
    {
      std::vector<const char*> pointers;
      for (const std::string& text : texts)
        pointers.push_back(text.c_str());
      return pointers;
    };
    const auto featureNames = names(features), typeNames = names(types), ruleNames = names(rules);
    ReportJobErrorsTo(session.err);
    const int status = featureGroup ? processGroup(loaded, file.c_str(), featureNames.data(),
                                                   static_cast<int>(featureNames.size()),
                                                   ruleNames.data(),
                                                   static_cast<int>(ruleNames.size()))
                                    : process(loaded, file.c_str(), featureNames.data(),
                                              static_cast<int>(featureNames.size()),
                                              typeNames.data(), static_cast<int>(typeNames.size()),
                                              ruleNames.data(), static_cast<int>(ruleNames.size()),
                                              mode, group.c_str(), performance ? 1 : 0);
    ReportJobErrorsTo(nullptr);
    if (status < 0)
    {
      std::fprintf(session.err, "camhost: the feature process failed, %s not written\n",
                   part.c_str());
      return 2;
    }
    list(loaded);
    std::fprintf(session.out, "Status %d\n", status);
    if (status == 2)
    {
      std::fprintf(session.err, "camhost: no feature process was made, %s not written\n",
                   part.c_str());
      return 2;
    }
    PartFile::Save(loaded, part);
    return 0;
  }
  catch (const Error::Exception& e)
  {
    ReportJobErrorsTo(nullptr);
    std::fprintf(session.err, "camhost: error %d: %s\n", e.code(), e.message().c_str());
    return 2;
  }
}
} // namespace Vorn::App
