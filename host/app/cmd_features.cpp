// camhost features PART.prt: the machining features of a part file as the host's listing window
// shows them (name, type, status, source, attributes, faces), read back from the file.
#include "Commands.h"

#include "part/PartFile.h"
#include "sys/Error.h"

namespace Vorn::App
{
int RunFeatures(Session& session, const std::vector<std::string>& args)
{
  if (args.size() != 1)
  {
    std::fprintf(session.err, "camhost: features takes one part file name\n");
    return 2;
  }
  using JobFn = int (*)(unsigned);
  auto list   = reinterpret_cast<JobFn>(session.library.Symbol("MF_list_machining_features"));
  if (!list)
  {
    std::fprintf(session.err, "camhost: the library cannot list machining features\n");
    return 2;
  }
  try
  {
    const tag_t part   = PartFile::Load(args[0]);
    const int   listed = list(part);
    if (listed < 0)
      return 1;
    std::fprintf(session.out, "%d machining features in %s\n", listed, args[0].c_str());
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  return 0;
}
} // namespace Vorn::App
