// camhost new FILE.prt [mm|inch]: a new empty part, saved to FILE.prt. The part is named after
// the file and is in millimetres unless "inch" is given.
#include "Commands.h"

#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <filesystem>

namespace Vorn::App
{
int RunNew(Session& session, const std::vector<std::string>& args)
{
  if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "mm" && args[1] != "inch"))
  {
    std::fprintf(session.err, "camhost: new takes a part file name and optionally mm or inch\n");
    return 2;
  }
  const PART_units_t units = args.size() == 2 && args[1] == "inch" ? PART_inches : PART_millimetres;
  try
  {
    const std::string name = std::filesystem::path(args[0]).stem().string();
    const tag_t       part = PART_create_part(name.c_str(), units);
    PartFile::Save(part, args[0]);
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  std::fprintf(session.out, "created %s (%s)\n", args[0].c_str(),
               units == PART_inches ? "inch" : "millimetre");
  return 0;
}
} // namespace Vorn::App
