// camhost optimize PART.prt [--operation NAME]... [--name GROUP]: what a user does who wants the
// holes of a run of hole-making operations machined in one pass with the shortest travel. The
// operations named (else each run of consecutive hole-making operations with one tool) go into a
// new optimize-traverse group under their program group (operations already in one have it
// generated again); the group generates its combined path and lists, per feature in its order,
// where it is, then the rapid travel between them. The part is saved in place. An operation the
// group refuses, or a name the part does not have, is told on stderr with exit code 2 and the part
// file is left as it was.
#include "Commands.h"

namespace Vorn::App
{
int RunOptimize(Session& session, const std::vector<std::string>& args)
{
  std::string              part, name;
  std::vector<std::string> operations;
  bool                     usage = args.empty();
  for (std::size_t i = 0; i < args.size() && !usage; ++i)
  {
    if (args[i] == "--operation" && i + 1 < args.size())
      operations.push_back(args[++i]);
    else if (args[i] == "--name" && i + 1 < args.size() && name.empty())
      name = args[++i];
    else if (args[i].rfind("--", 0) != 0 && part.empty())
      part = args[i];
    else
      usage = true;
  }
  if (usage || part.empty())
  {
    std::fprintf(session.err, "camhost: optimize takes the part file, --operation NAME for each "
                              "operation and --name GROUP\n");
    return 2;
  }
  using InitFn = void (*)();
  using JobFn  = int (*)(unsigned, const char* const*, int, const char*, char*, int);
  auto job     = reinterpret_cast<JobFn>(session.library.Symbol("MF_optimize_operations"));
  if (!job)
  {
    std::fprintf(session.err, "camhost: the library has no optimize-traverse groups\n");
    return 2;
  }
  if (auto init = reinterpret_cast<InitFn>(session.library.Symbol("OBRIX_init_error_table")))
    init();
  return RunOperationsJob(
      session, part, operations, "optimize-traverse groups",
      [&](unsigned loaded, const char* const* names, int count, char* message, int size)
      { return job(loaded, names, count, name.empty() ? nullptr : name.c_str(), message, size); });
}
} // namespace Vorn::App
