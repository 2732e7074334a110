// Files from outside that the host reads whole: a tool library, a post definition, a template
// set, a thread table and a model to import. What is no regular file, or claims more than its
// reader would ever hold, is refused by name before a byte of it is read.
#include "cam/CamErrors.h"
#include "cam/CamTestSession.h"
#include "cam/LibraryDatabase.h"
#include "cam/Post.h"
#include "cam/Templates.h"
#include "cam/ThreadTable.h"
#include "kernel/KernelImport.h"
#include "kernel/qb.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace Vorn;

namespace
{
using Outcome = std::pair<int, std::string>; // error code and message

Outcome raised(const std::function<void()>& read)
{
  try
  {
    read();
  }
  catch (const Error::Exception& e)
  {
    return {e.code(), e.message()};
  }
  return {0, "read"};
}

class OutsideFilesTest : public Vorn::Test::CamSession
{
};
} // namespace

TEST_F(OutsideFilesTest, NoRegularFileAndAGigabyteAreRefusedBeforeTheyAreRead)
{
  namespace fs = std::filesystem;
  struct Reader
  {
    const char*                                  name;
    const char*                                  leaf; // the file's name in its own folder
    std::function<Outcome(const fs::path& file)> read;
    int                                          code;
    const char*                                  what;
    int                                          limitMB;
    // The message for a file, given the reason it is refused.
    std::function<std::string(const fs::path&, const std::string&)> says;
  };
  const auto pathFirst = [](const fs::path& file, const std::string& reason)
  { return file.string() + ": " + reason; };
  const Reader readers[] = {
      {"tool library", "tool_library.xml",
       [](const fs::path& f) { return raised([&] { (void)DBC::Load(f.string()); }); },
       CamHost::kErrorLibraryFile, "a tool library", 256, pathFirst},
      {"post definition", "post.def",
       [](const fs::path& f) { return raised([&] { (void)MOM_POST::Load(f.string()); }); },
       CamHost::kErrorPostFile, "a post definition", 256, pathFirst},
      {"template set", "hole_making.xml",
       [](const fs::path& f)
       {
         return raised(
             [&]
             { CAM_session_start()->AskOptions()->LoadTemplateSets(f.parent_path().string()); });
       },
       CamHost::kErrorTemplateFile, "a template set", 256, pathFirst},
      {"thread table", "thread_tables.xml",
       [](const fs::path& f) {
         return raised([&]
                       { (void)Cam::ThreadTable::Load(f.string(), Cam::ThreadTable::kHoleTable); });
       },
       CamHost::kErrorThreadTable, "a thread table", 256, pathFirst},
      {"model import", "bracket.step",
       [](const fs::path& f)
       {
         std::vector<tag_t> bodies;
         const int          code = Kernel::ImportBodies(f.string(), bodies);
         QB_ERROR_sf_t      error{};
         QB_ERROR_ask_last(&error);
         return Outcome{bodies.empty() ? code : -1, error.message};
       },
       QB_ERROR_bad_text, "an imported model", 512,
       [](const fs::path& file, const std::string& reason)
       { return "not a readable model file: " + file.string() + " (" + reason + ")"; }},
  };

  const fs::path dir = fs::path(::testing::TempDir()) / "outside-files";
  fs::remove_all(dir);
  for (const Reader& r : readers)
    for (const char* kind : {"gigabyte", "fifo", "folder"})
    {
      SCOPED_TRACE(std::string(r.name) + ", " + kind);
      // Each case in a folder of its own: a template set is read from the folder it is in.
      const fs::path file = dir / (std::string(r.name) + " " + kind) / r.leaf;
      fs::create_directories(file.parent_path());
      std::string reason;
      if (kind == std::string("gigabyte"))
      {
        // Sparse: the file claims a gigabyte and takes no disk.
        std::ofstream(file).close();
        fs::resize_file(file, std::uintmax_t(1) << 30);
        reason = "1073741824 bytes, more than " + std::string(r.what) + " may hold (" +
                 std::to_string(r.limitMB) + " MB)";
      }
      else
      {
        // A FIFO without a writer would stall a reader that opened it and waited for data.
        if (kind == std::string("fifo"))
          ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        else
          fs::create_directory(file);
        reason = "not a regular file";
      }
      const Outcome got = r.read(file);
      EXPECT_EQ(got.first, r.code);
      EXPECT_EQ(got.second, r.says(file, reason));
    }
  fs::remove_all(dir);
}
