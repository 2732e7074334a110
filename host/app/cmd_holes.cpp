// camhost holes PART.prt [--operation NAME]: per older hole-making operation of the part (the one
// named) the geometry of each hole it machines (axis, top, clearance, retract and cut depth
// points, the top of the in-process workpiece over it), the checks of its tool, and the drilling
// moves of the path its generation gives. Nothing is saved. Exit code 2 for an unknown operation
// or bad arguments, 1 when a value raised an error (listed on its line) or the part is unreadable.
#include "Commands.h"

#include "part/PartFile.h"
#include "sys/Error.h"

#include <cstdio>

namespace Vorn::App
{
int RunHoles(Session& session, const std::vector<std::string>& args)
{
  std::string part, operation;
  bool        ok = true;
  for (std::size_t i = 0; i < args.size() && ok; ++i)
  {
    const bool more = i + 1 < args.size();
    if (args[i] == "--operation" && more && operation.empty())
      operation = args[++i];
    else if (args[i].rfind("--", 0) != 0 && part.empty())
      part = args[i];
    else
      ok = false;
  }
  if (!ok || part.empty())
  {
    std::fprintf(session.err, "camhost: holes takes PART.prt [--operation NAME]\n");
    return 2;
  }
  using JobFn = int (*)(unsigned, const char*);
  auto run    = reinterpret_cast<JobFn>(session.library.Symbol("MF_run_holes"));
  if (!run)
  {
    std::fprintf(session.err, "camhost: the library has no hole making\n");
    return 2;
  }
  try
  {
    const tag_t loaded = PartFile::Load(part);
    ReportJobErrorsTo(session.err);
    const int status = run(loaded, operation.empty() ? nullptr : operation.c_str());
    ReportJobErrorsTo(nullptr);
    return status;
  }
  catch (const Error::Exception& e)
  {
    ReportJobErrorsTo(nullptr);
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
}
} // namespace Vorn::App
