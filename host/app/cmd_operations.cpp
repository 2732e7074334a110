// camhost operations PART.prt: the feature groups of a saved part as camhost generate lists them:
// per group its features and operations, each operation in program order with its tool and tool
// query, then each feature.
#include "Commands.h"

#include "part/PartFile.h"
#include "sys/Error.h"

namespace Vorn::App
{
int RunOperations(Session& session, const std::vector<std::string>& args)
{
  if (args.size() != 1)
  {
    std::fprintf(session.err, "camhost: operations takes one part file name\n");
    return 2;
  }
  using JobFn = int (*)(unsigned);
  auto list   = reinterpret_cast<JobFn>(session.library.Symbol("MF_list_operation_groups"));
  if (!list)
  {
    std::fprintf(session.err, "camhost: the library cannot list feature groups\n");
    return 2;
  }
  try
  {
    const tag_t part   = PartFile::Load(args[0]);
    const int   listed = list(part);
    if (listed < 0)
      return 1;
    std::fprintf(session.out, "%d feature groups in %s\n", listed, args[0].c_str());
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  return 0;
}
} // namespace Vorn::App
