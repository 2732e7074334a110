// camhost operations PART.prt [--details]: the feature groups of a saved part as camhost generate
// lists them: per group its features and operations, each operation in program order with its
// tool and tool query (with --details also its parameters, parents, in-process features, cycle,
// move sets and cut levels), then each feature; then the part's optimize-traverse groups as
// camhost optimize lists them.
#include "Commands.h"

#include "part/PartFile.h"
#include "sys/Error.h"

#include <string>
#include <vector>

namespace Vorn::App
{
int RunOperations(Session& session, const std::vector<std::string>& args)
{
  std::vector<std::string> rest;
  bool                     details = false;
  for (const std::string& arg : args)
    if (arg == "--details")
      details = true;
    else
      rest.push_back(arg);
  if (rest.size() != 1)
  {
    std::fprintf(session.err, "camhost: operations takes one part file name\n");
    return 2;
  }
  using JobFn = int (*)(unsigned);
  auto groups = reinterpret_cast<JobFn>(session.library.Symbol(
      details ? "MF_list_operation_details" : "MF_list_operation_groups"));
  auto traverses = reinterpret_cast<JobFn>(session.library.Symbol("MF_list_optimize_groups"));
  if (!groups)
  {
    std::fprintf(session.err, "camhost: the library cannot list feature groups\n");
    return 2;
  }
  try
  {
    const tag_t part   = PartFile::Load(rest[0]);
    const int   listed = groups(part);
    if (listed < 0)
      return 1;
    std::fprintf(session.out, "%d feature groups in %s\n", listed, rest[0].c_str());
    const int optimized = traverses ? traverses(part) : 0;
    if (optimized < 0)
      return 1;
    if (optimized > 0)
      std::fprintf(session.out, "%d optimize-traverse groups in %s\n", optimized, rest[0].c_str());
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  return 0;
}
} // namespace Vorn::App
