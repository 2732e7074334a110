// camhost consolidate PART.prt [--operation NAME]...: what a user does who wants a setup's
// operations (those named, else all of the program view) machined with as few tool changes as
// the tool library allows. The library finds the fewest library tools that serve them all,
// reuses a tool already mounted or retrieves and mounts it, and moves each operation under its
// tool; the listing shows "Tool LIBREF weight W operations N" per tool chosen and
// "  Operation NAME -> TOOL" per operation moved. The part is saved in place. An unknown
// operation is told on stderr with exit code 2 and the part file is left as it was.
#include "Commands.h"

namespace Vorn::App
{
int RunConsolidate(Session& session, const std::vector<std::string>& args)
{
  std::string              part;
  std::vector<std::string> operations;
  bool                     usage = args.empty();
  for (std::size_t i = 0; i < args.size() && !usage; ++i)
  {
    if (args[i] == "--operation" && i + 1 < args.size())
      operations.push_back(args[++i]);
    else if (args[i].rfind("--", 0) != 0 && part.empty())
      part = args[i];
    else
      usage = true;
  }
  if (usage || part.empty())
  {
    std::fprintf(session.err,
                 "camhost: consolidate takes the part file and --operation NAME for each "
                 "operation\n");
    return 2;
  }
  using InitFn = void (*)();
  using JobFn  = int (*)(unsigned, const char* const*, int, char*, int);
  auto job     = reinterpret_cast<JobFn>(session.library.Symbol("MF_consolidate_tools"));
  if (!job)
  {
    std::fprintf(session.err, "camhost: the library has no tool consolidation\n");
    return 2;
  }
  if (auto init = reinterpret_cast<InitFn>(session.library.Symbol("OBRIX_init_error_table")))
    init();
  return RunOperationsJob(session, part, operations, "tools",
                          [&](unsigned loaded, const char* const* names, int count, char* message,
                              int size) { return job(loaded, names, count, message, size); });
}
} // namespace Vorn::App
