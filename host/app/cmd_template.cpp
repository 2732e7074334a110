// camhost template PART.prt [--set TYPE] [--group NAME]: makes a feature geometry group in the
// part's setup from a group template of a template set (the older hole making's unless --set
// names another type; the set's first group template unless --group names one), as a user makes
// a group from a template: the part's NC features of the template's types are the selection, the
// group classifies and splits them, makes a group per further class and keeps the operations of
// the alternate group whose rule holds. Prints the listing window's lines and each group made,
// and saves the part. The alternate groups' rules are the customer's rule functions; without the
// customer's function file (TELV_CAM_KBE_FUNCTION_FILE) those bundled with the template sets.
// Exit code 2 for an unknown set or group template (part unchanged).
#include "Commands.h"

#include "cam/CamSession.h"
#include "cam/RuleLanguage.h"

#include <cstdio>
#include <cstdlib>

namespace Vorn::App
{
namespace
{
constexpr const char* kBundledRules = "/templates/legacy_hole_making.tcl";

struct Request
{
  std::string part, set, group;
};

bool parse(const std::vector<std::string>& args, Request& request)
{
  for (std::size_t i = 0; i < args.size(); ++i)
  {
    const std::string& arg  = args[i];
    const bool         more = i + 1 < args.size();
    if (arg == "--set" && more && request.set.empty())
      request.set = args[++i];
    else if (arg == "--group" && more && request.group.empty())
      request.group = args[++i];
    else if (arg.rfind("--", 0) != 0 && request.part.empty())
      request.part = arg;
    else
      return false;
  }
  return !request.part.empty();
}
} // namespace

int RunTemplate(Session& session, const std::vector<std::string>& args)
{
  Request request;
  if (!parse(args, request))
  {
    std::fprintf(session.err, "camhost: template takes PART.prt [--set TYPE] [--group NAME]\n");
    return 2;
  }
  using JobFn = int (*)(unsigned, const char*, const char*);
  auto run    = reinterpret_cast<JobFn>(session.library.Symbol("MF_run_template"));
  if (!run)
  {
    std::fprintf(session.err, "camhost: the library makes no feature groups from templates\n");
    return 2;
  }
  const char* customer = std::getenv(KBE_function_file_setting);
  if (!customer || !*customer)
    ::setenv(KBE_function_file_setting, (CAM_ask_library_directory() + kBundledRules).c_str(), 1);
  return RunSavingPartJob(session, request.part,
                          [&](unsigned part)
                          {
                            return run(part, request.set.empty() ? nullptr : request.set.c_str(),
                                       request.group.empty() ? nullptr : request.group.c_str());
                          });
}
} // namespace Vorn::App
