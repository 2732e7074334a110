// camhost identify OUT.prt [IN.prt] [--type TYPE]...: what a user does who asks for the machining
// features a part's CAD model already carries. IN is a part file; without it the example plate of
// camhost tag, untagged, built by its history. The library's recogniser lists the types the
// part's modelling features offer (saying when the site's identification list narrowed them),
// identifies the types given (every offered type when none is) on every solid body, colours and
// names the features, and the part is saved as OUT.prt. The new features are listed as camhost
// features lists them, then the recogniser's status text. The feature data directory is
// TELV_CAM_FEATURE_DATA_DIR, the bundled one when unset. Errors the library reports are printed;
// when the run fails, no OUT.prt is written.
#include "Commands.h"

#include "part/PartFile.h"
#include "sys/Error.h"
#include "sys/StatusArea.h"

#include <cstdlib>
#include <filesystem>

namespace Vorn::App
{
int RunIdentify(Session& session, const std::vector<std::string>& args)
{
  std::string              out, in;
  std::vector<std::string> types;
  bool                     bad = false;
  for (std::size_t i = 0; i < args.size() && !bad; ++i)
  {
    if (args[i] == "--type" && i + 1 < args.size())
      types.push_back(args[++i]);
    else if (args[i].rfind("--", 0) != 0 && out.empty())
      out = args[i];
    else if (args[i].rfind("--", 0) != 0 && in.empty())
      in = args[i];
    else
      bad = true;
  }
  if (out.empty() || bad)
  {
    std::fprintf(session.err, "camhost: identify takes the part file to write, optionally the "
                              "part file to read, and --type TYPE for each type\n");
    return 2;
  }
  using JobFn   = int (*)(unsigned, const char*, const char* const*, int);
  auto identify = reinterpret_cast<JobFn>(session.library.Symbol("MF_identify_features"));
  if (!identify)
  {
    std::fprintf(session.err, "camhost: the library has no identification job\n");
    return 2;
  }
  const std::string knowledge = BundledKnowledgeFile();
  return RunFeatureJob(
      session, out, "identification",
      [&]() -> unsigned
      { return in.empty() ? BuildExamplePlate("identified_plate") : PartFile::Load(in); },
      [&](unsigned part, const char* const* names, int count)
      { return identify(part, knowledge.c_str(), names, count); },
      types);
}
} // namespace Vorn::App
