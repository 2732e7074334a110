// camhost customization [--level N]: what the bundled CAM session offers to knowledge rules, as
// the library's customisation dump writes it: the events and cycles of the session's post, the
// non-cutting-move classes and the session's templates with their fields, types and values. The
// dump is written through a debug object of process generation initialised at level N (0 unless
// given; 1 adds the fields rules cannot use, 2 the fields templates do not keep and those only
// the system writes). Exit code 2 for a bad command line, a library without the dump, or a
// session without template manager (no template sets could be read).
#include "Commands.h"

#include "cam/CamSession.h"
#include "cam/Opr.h"
#include "cam/Templates.h"
#include "sys/Error.h"

#include <cstdlib>
#include <string>

namespace Vorn::App
{
namespace
{
std::FILE* g_out = nullptr;
void       writeLine(const char* line)
{
  std::fprintf(g_out, "%s\n", line);
}
} // namespace

int RunCustomization(Session& session, const std::vector<std::string>& args)
{
  int  level = 0;
  bool usage = false;
  for (std::size_t i = 0; i < args.size() && !usage; ++i)
  {
    char* end = nullptr;
    if (args[i] == "--level" && i + 1 < args.size())
    {
      const long value = std::strtol(args[++i].c_str(), &end, 10);
      usage            = end == args[i].c_str() || *end != '\0' || value < 0 || value > 9;
      level            = static_cast<int>(value);
    }
    else
      usage = true;
  }
  if (usage)
  {
    std::fprintf(session.err, "camhost: customization takes --level N (0 .. 9)\n");
    return 2;
  }
  using DumpFn = int (*)(int, void (*)(const char*));
  auto dump    = reinterpret_cast<DumpFn>(session.library.Symbol("MF_dump_customization"));
  if (!dump)
  {
    std::fprintf(session.err, "camhost: the library has no customisation dump\n");
    return 2;
  }
  try
  {
    CAM_session* cam = CAM_session_ask_current();
    if (!cam)
      cam = CAM_session_start();
    if (cam->AskOptions()->AskTemplateTypes(OPR::ThisClassId).empty())
      cam->AskOptions()->LoadTemplateSets(CAM_ask_library_directory() + "/templates");
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: error %d: %s\n", e.code(), e.message().c_str());
  }
  g_out = session.out;
  if (dump(level, &writeLine) < 0)
  {
    std::fprintf(session.err, "camhost: the CAM session has no template manager\n");
    return 2;
  }
  return 0;
}
} // namespace Vorn::App
