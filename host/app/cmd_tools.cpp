// camhost tools QUERY [LIBRARY.xml]: the records of the tool library (the bundled one unless a file
// is named) that a query selects, one line each: library reference, class, description. A query
// that is not of the query language, or a library that cannot be read, is reported with its CAM
// error code and ends the command with exit code 2.
#include "Commands.h"

#include "cam/CamSession.h"
#include "cam/LibraryDatabase.h"
#include "sys/Error.h"

namespace Vorn::App
{
int RunTools(Session& session, const std::vector<std::string>& args)
{
  if (args.empty() || args.size() > 2)
  {
    std::fprintf(session.err, "camhost: tools takes a query and optionally a library file\n");
    return 2;
  }
  try
  {
    const std::string path =
        args.size() == 2 ? args[1] : CAM_ask_library_directory() + "/tool_library.xml";
    std::unique_ptr<DBC> library = DBC::Load(path);
    std::unique_ptr<QRY> query   = QRY_transFactory::transient_query(UString(args[0]));
    int                  count   = 0;
    for (const DBC::Class* root : library->AskRootClasses())
    {
      std::unique_ptr<RSET> records     = library->Execute(*query, root);
      const int             description = records->AskColumnIndex("Description");
      for (int r = 0; r < records->AskNumRecords(); ++r)
      {
        UString text;
        records->AskString(r, description, &text);
        std::fprintf(session.out, "%-18s %-14s %s\n", records->AskKey(r).utf8(),
                     records->AskClassName(r).utf8(), text.utf8());
        ++count;
      }
    }
    std::fprintf(session.out, "%d tool%s\n", count, count == 1 ? "" : "s");
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: error %d: %s\n", e.code(), e.message().c_str());
    return 2;
  }
  return 0;
}
} // namespace Vorn::App
