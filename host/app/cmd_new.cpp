// camhost new FILE.prt [mm|inch] [--force]: a new empty part, saved to FILE.prt. The part is named
// after the file and is in millimetres unless "inch" is given. An existing file is kept unless
// --force asks to replace it.
#include "Commands.h"

#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <algorithm>
#include <filesystem>

namespace Vorn::App
{
int RunNew(Session& session, const std::vector<std::string>& args)
{
  std::vector<std::string> words   = args;
  const auto               force   = std::find(words.begin(), words.end(), "--force");
  const bool               replace = force != words.end();
  if (replace)
    words.erase(force);
  if (words.empty() || words.size() > 2 ||
      (words.size() == 2 && words[1] != "mm" && words[1] != "inch"))
  {
    std::fprintf(session.err,
                 "camhost: new takes a part file name, optionally mm or inch, and --force\n");
    return 2;
  }
  const PART_units_t units =
      words.size() == 2 && words[1] == "inch" ? PART_inches : PART_millimetres;
  std::error_code ec;
  if (!replace &&
      std::filesystem::symlink_status(words[0], ec).type() != std::filesystem::file_type::not_found)
  {
    std::fprintf(session.err, "camhost: %s exists (--force replaces it)\n", words[0].c_str());
    return 2;
  }
  try
  {
    const std::string name = std::filesystem::path(words[0]).stem().string();
    const tag_t       part = PART_create_part(name.c_str(), units);
    PartFile::Save(part, words[0]);
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  std::fprintf(session.out, "created %s (%s)\n", words[0].c_str(),
               units == PART_inches ? "inch" : "millimetre");
  return 0;
}
} // namespace Vorn::App
