// The rule engine opened the way the engine core opens it at start-up.

#include "rules/RecEngineLoader.h"
#include "sys/Loader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using Vorn::Rules::LoadRuleEngine;
using Vorn::System::SearchServices::LocateBinDirectory;

namespace
{

// Files made in the host's library directory for one test, removed after it.
struct Scratch
{
  fs::path dir     = LocateBinDirectory();
  fs::path outside = fs::temp_directory_path() / ("rules_out_" + std::to_string(::getpid()));
  std::vector<fs::path> made;

  Scratch() { fs::create_directories(outside); }
  // Removing a symbolic link with remove_all takes away the link and not its target, so the links
  // made to librecengine.so leave the real engine in place.
  ~Scratch()
  {
    for (const fs::path& p : made)
      fs::remove_all(p);
    fs::remove_all(outside);
  }
  std::string name(const std::string& stem) const
  {
    return "rules_" + stem + "_" + std::to_string(::getpid());
  }
  // The copy is entered in `made` only once it exists, and a leftover of the same name is
  // overwritten rather than failing the test.
  fs::path copyEngine(const fs::path& to)
  {
    fs::copy_file(dir / "librecengine.so", to, fs::copy_options::overwrite_existing);
    made.push_back(to);
    return to;
  }
};

} // namespace

TEST(RuleLoader, TheEngineComesFromTheHostLibraryDirectoryOnly)
{
  Scratch s;
  ASSERT_FALSE(s.dir.empty());
  ASSERT_TRUE(fs::exists(s.dir / "librecengine.so"));

  // Prepared files: a copy outside, a link leading out, a world-writable copy, a folder.
  const fs::path outsideCopy = s.copyEngine(s.outside / "librecengine.so");
  // The stem is kept apart from "lib" and ".so" because the cases ask for stem plus ".dll":
  // "missing.dll" is looked for as libmissing.so in the host's directory.
  const fs::path link        = s.dir / ("lib" + s.name("link") + ".so");
  fs::create_symlink(outsideCopy, link);
  s.made.push_back(link);
  // This link stays within the directory, so it must load; together with the link above it shows
  // that the target decides and not the link itself.
  const fs::path inside = s.dir / ("lib" + s.name("inlink") + ".so");
  fs::create_symlink(s.dir / "librecengine.so", inside);
  s.made.push_back(inside);
  const fs::path writable = s.copyEngine(s.dir / ("lib" + s.name("writable") + ".so"));
  ::chmod(writable.c_str(), 0666);
  const fs::path folder = s.dir / ("lib" + s.name("folder") + ".so");
  fs::create_directory(folder);
  s.made.push_back(folder);
  const std::string dir = s.dir.string();

  struct Case
  {
    std::string library;
    std::string reason; // empty: an engine
  };
  // Reasons are compared whole, so each path is spelled as the loader reports it. The outside copy
  // has the same bytes as the real engine, which leaves its place as the only ground for refusal.
  const std::vector<Case> cases = {
      {"recengine.dll", ""},
      {dir + "/librecengine.so", ""},
      {s.name("inlink") + ".dll", ""},
      {outsideCopy.string(),
       outsideCopy.string() + ": refused: not in the host's library directory " + dir},
      {s.name("link") + ".dll",
       link.string() + ": refused: a link out of the host's library directory " + dir},
      {s.name("writable") + ".dll", writable.string() + ": refused: writable by every user"},
      {s.name("folder") + ".dll", folder.string() + ": refused: not a regular file"},
      {"missing.dll", dir + "/libmissing.so: no such file"},
      {"rules_test_no_entry.dll",
       dir + "/librules_test_no_entry.so: no entry REC_API_get_interface"},
      {"rules_test_null_engine.dll",
       dir + "/librules_test_null_engine.so: REC_API_get_interface answered no rule engine"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.library);
    std::string reason;
    IRecAPI*    engine = LoadRuleEngine(c.library.c_str(), reason);
    EXPECT_EQ(reason, c.reason);
    // An engine and a reason exclude each other: a refusal must give null with its text, a success
    // an engine with the text empty.
    EXPECT_EQ(engine != nullptr, c.reason.empty());
    if (engine)
      engine->recRelease();
  }
}

TEST(RuleLoader, TheLibraryPathVariableChangesNothing)
{
  Scratch s;
  // A library of the same name in the folder the variable names: not the one loaded.
  fs::copy_file(s.dir / "librules_test_null_engine.so", s.outside / "librecengine.so");
  ::setenv("TELV_LIB_PATH", s.outside.c_str(), 1);
  // The planted library's entry returns null, so loading it by mistake would show twice: in the
  // reported path and in the engine pointer.
  std::string path, reason;
  void*       entry = ldr_load("recengine.dll", "REC_API_get_interface", path, reason);
  ::unsetenv("TELV_LIB_PATH");
  ASSERT_NE(entry, nullptr) << reason;
  EXPECT_EQ(path, (s.dir / "librecengine.so").string());
  // The loader hands back the entry as a plain address, which has to be cast to the entry's
  // function type before the call.
  IRecAPI* engine = reinterpret_cast<RecApiGetInterfaceFn>(entry)();
  ASSERT_NE(engine, nullptr);
  engine->recRelease();
}
