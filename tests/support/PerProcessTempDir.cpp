// Every test process works in a temporary folder of its own. CTest runs each test case as a process
// of its own and many at once; tests that save parts under fixed names in the shared temporary
// folder would otherwise overwrite, read or delete each other's files. The folder is made before
// the tests run (static initialisation), named through TEST_TMPDIR (GoogleTest's TempDir) and
// TMPDIR (std::filesystem::temp_directory_path), and removed with everything in it when the process
// ends.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
class PerProcessTempDir
{
public:
  PerProcessTempDir()
  {
    const char*       given = std::getenv("TMPDIR");
    const std::string base  = given && *given ? given : "/tmp";
    std::string       name  = base + "/mf-test-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
      return; // the tests then share the system folder, as they would without this
    m_dir = buffer.data();
    ::setenv("TEST_TMPDIR", (m_dir + "/").c_str(), 1);
    ::setenv("TMPDIR", m_dir.c_str(), 1);
  }
  ~PerProcessTempDir()
  {
    if (m_dir.empty())
      return;
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  PerProcessTempDir(const PerProcessTempDir&)            = delete;
  PerProcessTempDir& operator=(const PerProcessTempDir&) = delete;

private:
  std::string m_dir;
};

const PerProcessTempDir kTempDir;
} // namespace
