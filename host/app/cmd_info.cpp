// camhost info FILE.prt: what a part file holds: units, object count and every stored class with
// its schema, schema version, class number and object count. The file is checked as a load checks
// it, so a damaged file ends with the same message that every command reading a part gives.
#include "Commands.h"

#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

namespace Vorn::App
{
int RunInfo(Session& session, const std::vector<std::string>& args)
{
  if (args.size() != 1)
  {
    std::fprintf(session.err, "camhost: info takes one part file name\n");
    return 2;
  }
  PartFile::Summary summary;
  try
  {
    summary = PartFile::Inspect(args[0]);
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  std::fprintf(session.out, "part file %s\n", args[0].c_str());
  std::fprintf(session.out, "units    %s\n", summary.units == PART_inches ? "inch" : "millimetre");
  std::fprintf(session.out, "objects  %d\n", summary.objectCount);
  std::fprintf(session.out, "classes  (name, schema, schema version, class number, objects)\n");
  for (const PartFile::ClassSummary& c : summary.classes)
    std::fprintf(session.out, "  %-40s %-32s %3d %10u %8d\n", c.name.c_str(), c.schema.c_str(),
                 c.schemaVersion, c.classNumber, c.objectCount);
  return 0;
}
} // namespace Vorn::App
