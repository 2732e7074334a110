// camhost classify PART.prt [--type T]... [--criterion NAME]... [--axis X,Y,Z] [--group NAME]:
// puts the part's NC features of the types (every one when none is given) into a feature
// geometry group (NAME, "FEATURE_GROUP" unless given; made under the setup's workpiece, the setup
// from the bundled template when the part has none) with the criteria, the group's tool axis fixed
// to X,Y,Z when given, classifies them, removes those the axis does not reach, saves the part and
// lists the group, its classes and what was removed. Exit code 2 for a type no NC feature of the
// part has (nothing saved).
#include "Commands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Vorn::App
{
namespace
{
struct Request
{
  std::string              part, group;
  std::vector<std::string> types, criteria;
  bool                     hasAxis = false;
  double                   axis[3] = {0, 0, 1};
};

bool parse(const std::vector<std::string>& args, Request& request)
{
  for (std::size_t i = 0; i < args.size(); ++i)
  {
    const std::string& arg  = args[i];
    const bool         more = i + 1 < args.size();
    if (arg == "--type" && more)
      request.types.push_back(args[++i]);
    else if (arg == "--criterion" && more)
      request.criteria.push_back(args[++i]);
    else if (arg == "--axis" && more)
    {
      if (!ParseAxis(args[++i], request.axis))
        return false;
      request.hasAxis = true;
    }
    else if (arg == "--group" && more && request.group.empty())
      request.group = args[++i];
    else if (arg.rfind("--", 0) != 0 && request.part.empty())
      request.part = arg;
    else
      return false;
  }
  return !request.part.empty();
}

std::vector<const char*> pointers(const std::vector<std::string>& texts)
{
  std::vector<const char*> out;
  for (const std::string& text : texts)
    out.push_back(text.c_str());
  return out;
}
} // namespace

int RunClassify(Session& session, const std::vector<std::string>& args)
{
  Request request;
  if (!parse(args, request))
  {
    std::fprintf(session.err,
                 "camhost: classify takes PART.prt [--type T]... [--criterion NAME]... "
                 "[--axis X,Y,Z] [--group NAME]\n");
    return 2;
  }
  using JobFn = int (*)(unsigned, const char* const*, int, const char* const*, int, const double*,
                        const char*);
  auto run    = reinterpret_cast<JobFn>(session.library.Symbol("MF_run_classify"));
  if (!run)
  {
    std::fprintf(session.err, "camhost: the library has no feature group classification\n");
    return 2;
  }
  const auto types    = pointers(request.types);
  const auto criteria = pointers(request.criteria);
  return RunSavingPartJob(session, request.part,
                          [&](unsigned part)
                          {
                            return run(part, types.data(), static_cast<int>(types.size()),
                                       criteria.data(), static_cast<int>(criteria.size()),
                                       request.hasAxis ? request.axis : nullptr,
                                       request.group.empty() ? nullptr : request.group.c_str());
                          });
}
} // namespace Vorn::App
