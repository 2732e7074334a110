// camhost operations PART.prt: the feature groups of a saved part as camhost generate lists them:
// per group its features and operations, each operation in program order with its tool and tool
// query, then each feature.
#include "Commands.h"

namespace Vorn::App
{
int RunOperations(Session& session, const std::vector<std::string>& args)
{
  return RunPartListing(session, args, "operations", "MF_list_operation_groups", "feature groups");
}
} // namespace Vorn::App
