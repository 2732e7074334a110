// camhost feature-groups PART.prt [--group NAME] [--axis X,Y,Z]: per feature geometry group of the
// part (the one named) its information listing and its operations; with --axis the groups' tool
// axis becomes that fixed direction, the groups re-check their features, the lines the update
// wrote to the feature update information are listed and the part is saved. Exit code 2 for an
// unknown group or a bad axis (nothing saved).
#include "Commands.h"

#include "part/PartFile.h"
#include "sys/Error.h"

#include <cstdio>

namespace Vorn::App
{
int RunFeatureGroups(Session& session, const std::vector<std::string>& args)
{
  std::string part, group;
  bool        hasAxis = false;
  double      axis[3] = {0, 0, 1};
  bool        ok      = true;
  for (std::size_t i = 0; i < args.size() && ok; ++i)
  {
    const bool more = i + 1 < args.size();
    if (args[i] == "--group" && more && group.empty())
      group = args[++i];
    else if (args[i] == "--axis" && more && !hasAxis)
      ok = hasAxis = ParseAxis(args[++i], axis);
    else if (args[i].rfind("--", 0) != 0 && part.empty())
      part = args[i];
    else
      ok = false;
  }
  if (!ok || part.empty())
  {
    std::fprintf(session.err,
                 "camhost: feature-groups takes PART.prt [--group NAME] [--axis X,Y,Z]\n");
    return 2;
  }
  using JobFn = int (*)(unsigned, const char*, const double*);
  auto run    = reinterpret_cast<JobFn>(session.library.Symbol("MF_run_feature_groups"));
  if (!run)
  {
    std::fprintf(session.err, "camhost: the library has no feature geometry groups\n");
    return 2;
  }
  try
  {
    const tag_t loaded = PartFile::Load(part);
    ReportJobErrorsTo(session.err);
    const int status =
        run(loaded, group.empty() ? nullptr : group.c_str(), hasAxis ? axis : nullptr);
    ReportJobErrorsTo(nullptr);
    if (status == 0 && hasAxis)
      PartFile::Save(loaded, part);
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
