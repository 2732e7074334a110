// camhost sort PART.prt [--operation NAME]... [--criteria A,B,C] [--group] [--keep-order]: what a
// user does who wants a setup's operations (those named, else all of the program view) in an
// order that saves tool changes. The library sorts each run of sibling operations by up to three
// criteria (0 none, 1 same tool, 2 same coordinate system, 3 same method group; 1,0,0 unless
// given) while the operations of one feature geometry group keep their order; --group wraps runs
// of hole-making operations of one tool into new optimize-traverse groups, --keep-order leaves
// the runs in their order (grouping and the removal of optimisation groups left with one
// operation still run). The listing shows the program order "Before:" and "After:", one
// "  Operation NAME tool TOOL mcs MCS group GROUP" line each, and "New group NAME: OPERATION ..."
// per group made. The part is saved in place. An unknown operation or criterion is told on
// stderr with exit code 2 and the part file is left as it was.
#include "Commands.h"

#include <cstdlib>

namespace Vorn::App
{
namespace
{
// "A,B,C": three whole numbers; false for anything else.
bool parseCriteria(const std::string& text, int criteria[3])
{
  const char* p = text.c_str();
  for (int i = 0; i < 3; ++i)
  {
    char*      end   = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (end == p || value < -1000 || value > 1000)
      return false;
    criteria[i] = static_cast<int>(value);
    p           = end;
    if (i < 2 && *p++ != ',')
      return false;
  }
  return *p == '\0';
}
} // namespace

int RunSort(Session& session, const std::vector<std::string>& args)
{
  std::string              part;
  std::vector<std::string> operations;
  int                      criteria[3] = {1, 0, 0};
  bool                     group = false, keepOrder = false;
  bool                     usage = args.empty();
  for (std::size_t i = 0; i < args.size() && !usage; ++i)
  {
    if (args[i] == "--operation" && i + 1 < args.size())
      operations.push_back(args[++i]);
    else if (args[i] == "--criteria" && i + 1 < args.size())
      usage = !parseCriteria(args[++i], criteria);
    else if (args[i] == "--group")
      group = true;
    else if (args[i] == "--keep-order")
      keepOrder = true;
    else if (args[i].rfind("--", 0) != 0 && part.empty())
      part = args[i];
    else
      usage = true;
  }
  if (usage || part.empty())
  {
    std::fprintf(session.err,
                 "camhost: sort takes the part file, --operation NAME for each operation, "
                 "--criteria A,B,C (each 0 to 3), --group and --keep-order\n");
    return 2;
  }
  using InitFn = void (*)();
  using JobFn  = int (*)(unsigned, const char* const*, int, const int*, int, int, char*, int);
  auto job     = reinterpret_cast<JobFn>(session.library.Symbol("MF_sort_operations"));
  if (!job)
  {
    std::fprintf(session.err, "camhost: the library cannot reorder a setup's operations\n");
    return 2;
  }
  if (auto init = reinterpret_cast<InitFn>(session.library.Symbol("OBRIX_init_error_table")))
    init();
  return RunOperationsJob(
      session, part, operations, "new groups",
      [&](unsigned loaded, const char* const* names, int count, char* message, int size) {
        return job(loaded, names, count, criteria, keepOrder ? 0 : 1, group ? 1 : 0, message, size);
      });
}
} // namespace Vorn::App
