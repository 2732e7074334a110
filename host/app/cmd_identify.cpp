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
namespace
{
std::FILE* g_identifyErrors = nullptr;
void       printIdentifyError(int code, const char*, int, const char* message)
{
  const char* text = ERROR_decode(code);
  std::fprintf(g_identifyErrors, "camhost: error %d: %s%s%s\n", code, text ? text : "",
               text && message && *message ? ": " : "", message ? message : "");
}
} // namespace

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
  using InitFn = void (*)();
  if (auto init = reinterpret_cast<InitFn>(session.library.Symbol("OBRIX_init_error_table")))
    init();
  const std::string dir = BundledKnowledgeDir();
  ::setenv("TELV_CAM_FEATURE_DATA_DIR", (dir + "/").c_str(), 0);
  std::error_code   ignored;
  const std::string knowledge =
      std::filesystem::absolute(dir + "/machining_knowledge.xml", ignored).string();
  try
  {
    const tag_t part = in.empty() ? BuildExamplePlate("identified_plate") : PartFile::Load(in);
    std::vector<const char*> names;
    for (const std::string& t : types)
      names.push_back(t.c_str());
    g_identifyErrors = session.err;
    ERROR_set_report_sink(&printIdentifyError);
    const int made =
        identify(part, knowledge.c_str(), names.data(), static_cast<int>(names.size()));
    ERROR_set_report_sink(nullptr);
    if (made < 0)
    {
      std::fprintf(session.err, "camhost: identification failed, %s not written\n", out.c_str());
      return 1;
    }
    PartFile::Save(part, out);
    std::fprintf(session.out, "%s\n", System::StatusArea::Current().c_str());
    std::fprintf(session.out, "%d new machining features saved in %s\n", made, out.c_str());
  }
  catch (const Error::Exception& e)
  {
    ERROR_set_report_sink(nullptr);
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  return 0;
}
} // namespace Vorn::App
