// camhost operations PART.prt [--details]: the feature groups of a saved part as camhost generate
// lists them: per group its features and operations, each operation in program order with its
// tool and tool query (with --details also its parameters, parents, in-process features and
// cycle), then each feature.
#include "Commands.h"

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
  return RunPartListing(session, rest, "operations",
                        details ? "MF_list_operation_details" : "MF_list_operation_groups",
                        "feature groups");
}
} // namespace Vorn::App
