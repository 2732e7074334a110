/*
 * Exercises the CFI file functions against the real file system: the temporary directory, unique
 * names, path merging, open modes, deletion and leaf names. The fixture gives each test a fresh
 * directory and points TMPDIR at it, so names made by CFI_create_unique_filename can be checked
 * under m_dir. Several tests change TMPDIR again themselves; TearDown puts back the value found at
 * the start.
 */
#include "sys/Cfi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Points TMPDIR at a directory of this test's own for its lifetime.
class CfiTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // An array, not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char pattern[] = "/tmp/cfi_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_dir = pattern;
    if (const char* old = std::getenv("TMPDIR"))
    {
      // Copied before the setenv below, which may invalidate the pointer getenv returned.
      m_oldTmpdir = old;
      m_hadTmpdir = true;
    }
    ::setenv("TMPDIR", (m_dir + "/").c_str(), 1);
  }
  void TearDown() override
  {
    // An unset TMPDIR must end up unset again, not set to an empty string, hence the separate
    // flag.
    if (m_hadTmpdir)
      ::setenv("TMPDIR", m_oldTmpdir.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    std::system(("rm -rf '" + m_dir + "'").c_str());
  }

  // The whole text of a file, empty when it cannot be opened.
  std::string readAll(const std::string& path)
  {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string m_dir;
  std::string m_oldTmpdir;
  bool        m_hadTmpdir = false;
};
} // namespace

// Falling back to /tmp still counts as success, so callers see the change only in the directory
// they get.
TEST_F(CfiTest, TemporaryDirectoryFollowsTmpdir)
{
  UString dir;
  ASSERT_EQ(CFI_ask_temporary_directory(dir), 0);
  EXPECT_EQ(dir.str(), m_dir) << "trailing slash dropped";
  EXPECT_TRUE(CFI_ask_directory_exist(dir.utf8()));

  // A relative or missing TMPDIR is not trusted.
  ::setenv("TMPDIR", "relative/dir", 1);
  ASSERT_EQ(CFI_ask_temporary_directory(dir), 0);
  EXPECT_EQ(dir.str(), "/tmp");
  ::setenv("TMPDIR", (m_dir + "/missing").c_str(), 1);
  ASSERT_EQ(CFI_ask_temporary_directory(dir), 0);
  EXPECT_EQ(dir.str(), "/tmp");
}

TEST_F(CfiTest, UniqueFilenameIsCreatedExclusively)
{
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i)
  {
    UString name;
    ASSERT_EQ(CFI_create_unique_filename(name), 0);
    // The answer is a bare leaf name; the caller joins it to the temporary directory, as the next
    // line does.
    EXPECT_EQ(name.str().find('/'), std::string::npos);
    const std::string path = m_dir + "/" + name.str();
    struct stat       info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0) << "the name is reserved by an empty file";
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "private to the user";
    names.insert(name.str());
  }
  // A set drops duplicates, so 20 entries mean that 20 different names were given.
  EXPECT_EQ(names.size(), 20u);

  // The reservation cannot be taken again: creating that name exclusively fails, and so does
  // creating through a link planted under a derived name.
  UString name;
  ASSERT_EQ(CFI_create_unique_filename(name), 0);
  const std::string reserved = m_dir + "/" + name.str();
  std::FILE*        file     = nullptr;
  EXPECT_EQ(CFI_open_file(reserved.c_str(), CFI_OPEN_CREATE, &file), CFI_ERR_EXISTS);
  EXPECT_EQ(file, nullptr);

  const std::string victim  = m_dir + "/victim";
  const std::string planted = m_dir + "/fbm_update_" + name.str();
  std::ofstream(victim) << "keep";
  ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
  // The link itself counts as an existing name, so exclusive creation fails without following it.
  // Write and append must refuse it as well, and the target's text proves that nothing was
  // truncated or added.
  EXPECT_EQ(CFI_open_file(planted.c_str(), CFI_OPEN_CREATE, &file), CFI_ERR_EXISTS);
  EXPECT_NE(CFI_open_file(planted.c_str(), CFI_OPEN_WRITE, &file), 0);
  EXPECT_NE(CFI_open_file(planted.c_str(), CFI_OPEN_APPEND, &file), 0);
  EXPECT_EQ(readAll(victim), "keep");

  // Without a temporary directory there is no unique name.
  ::setenv("TMPDIR", (m_dir + "/missing").c_str(), 1);
  UString other;
  ASSERT_EQ(CFI_create_unique_filename(other), 0) << "falls back to /tmp";
  // This file was reserved in /tmp, outside m_dir, so TearDown would not remove it.
  CFI_delete_file(("/tmp/" + other.str()).c_str(), 0);
}

TEST_F(CfiTest, MergeFilespecKeepsTheNameInsideTheDirectory)
{
  UString path;
  ASSERT_EQ(CFI_merge_filespec("/work/tmp", "fbm_update_1", CFI_FILE_TYPE_PLAIN, path), 0);
  EXPECT_EQ(path.str(), "/work/tmp/fbm_update_1");
  ASSERT_EQ(CFI_merge_filespec("/work/tmp/", "a.tcl", CFI_FILE_TYPE_PLAIN, path), 0);
  EXPECT_EQ(path.str(), "/work/tmp/a.tcl");

  // A marker value: each refused call below must leave the output path as it was.
  path = UString("unchanged");
  for (const char* bad : {"", "..", ".", "../etc/passwd", "sub/name", "/abs"})
  {
    SCOPED_TRACE(bad);
    EXPECT_EQ(CFI_merge_filespec("/work/tmp", bad, CFI_FILE_TYPE_PLAIN, path),
              CFI_ERR_INVALID_NAME);
  }
  // The name is valid here, so only the file type can be the cause of the error.
  EXPECT_EQ(CFI_merge_filespec("/work/tmp", "x", 12, path), CFI_ERR_FILE_TYPE);
  EXPECT_EQ(CFI_merge_filespec(nullptr, "x", CFI_FILE_TYPE_PLAIN, path), CFI_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(path.str(), "unchanged");
}

// The steps build on one file: append needs it to exist, create makes it, append then adds a
// second line, and write replaces both lines with one. Each handle is closed before the text is
// read back, so buffered output has reached the file.
TEST_F(CfiTest, OpenModesWriteAppendAndDelete)
{
  const std::string path = m_dir + "/update.txt";
  EXPECT_FALSE(CFI_is_file(path.c_str()));
  std::FILE* file = nullptr;
  EXPECT_EQ(CFI_open_file(path.c_str(), CFI_OPEN_APPEND, &file), CFI_ERR_NOT_FOUND);

  ASSERT_EQ(CFI_open_file(path.c_str(), CFI_OPEN_CREATE, &file), 0);
  EXPECT_EQ(CFI_write_line(file, "first"), 0);
  EXPECT_EQ(CFI_close_file(file), 0);
  EXPECT_TRUE(CFI_is_file(path.c_str()));
  EXPECT_FALSE(CFI_is_file(m_dir.c_str())) << "a directory is not a file";

  ASSERT_EQ(CFI_open_file(path.c_str(), CFI_OPEN_APPEND, &file), 0);
  EXPECT_EQ(CFI_write_line(file, "second"), 0);
  EXPECT_EQ(CFI_close_file(file), 0);
  EXPECT_EQ(readAll(path), "first\nsecond\n");

  ASSERT_EQ(CFI_open_file(path.c_str(), CFI_OPEN_WRITE, &file), 0);
  EXPECT_EQ(CFI_write_line(file, "again"), 0);
  EXPECT_EQ(CFI_close_file(file), 0);
  EXPECT_EQ(readAll(path), "again\n");

  ASSERT_EQ(CFI_open_file(path.c_str(), CFI_OPEN_READ, &file), 0);
  char line[16] = {};
  EXPECT_NE(std::fgets(line, sizeof line, file), nullptr);
  EXPECT_STREQ(line, "again\n");
  EXPECT_EQ(CFI_close_file(file), 0);

  EXPECT_EQ(CFI_open_file(path.c_str(), 3 + 7, &file), CFI_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(CFI_delete_file(path.c_str(), 1), CFI_ERR_INVALID_ARGUMENT);
  // Succeeds only because the refused delete above left the file in place.
  EXPECT_EQ(CFI_delete_file(path.c_str(), 0), 0);
  EXPECT_FALSE(CFI_is_file(path.c_str()));
  EXPECT_EQ(CFI_delete_file(path.c_str(), 0), CFI_ERR_NOT_FOUND);
  EXPECT_NE(CFI_delete_file(m_dir.c_str(), 0), 0) << "directories are not deleted";
}

TEST_F(CfiTest, LeafName)
{
  EXPECT_EQ(CFI_ask_os_leaf("/kits/machining/knowledge.mkb").str(), "knowledge.mkb");
  EXPECT_EQ(CFI_ask_os_leaf("plain").str(), "plain");
  EXPECT_EQ(CFI_ask_os_leaf("/dir/").str(), "");
  EXPECT_EQ(CFI_get_simple_name("/parts/bracket.prt").str(), "bracket");
  // Only the last extension is cut, so the inner ".v2" stays. A leading dot, as in the next case,
  // starts a name and not an extension.
  EXPECT_EQ(CFI_get_simple_name("/parts/bracket_SIPW.v2.prt").str(), "bracket_SIPW.v2");
  EXPECT_EQ(CFI_get_simple_name("/parts/.hidden").str(), ".hidden");
  EXPECT_EQ(CFI_get_simple_name("noext").str(), "noext");
}
