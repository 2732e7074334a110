/*
 * Checks the operating-system services that FbmEngineOsUtils offers: temporary files, data file
 * lookup, library loading, counted memory, progress, messages, environment and XML documents.
 * Before each test the fixture clears the system log and builds a small folder tree, and it
 * removes the tree afterwards. The object under test has no engine, so what is checked here works
 * without one. The log, the memory counters and the host meter lie outside that object, so the
 * tests read its effects there as well as in its answers.
 */
#include "fbm/FbmEngineOsUtils.h"

#include "fbm/QivXmlDoc.h"
#include "sys/Log.h"
#include "sys/Memory.h"
#include "sys/ProgressMeter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using Vorn::Mfg::Core::FbmEngineOsUtils;

namespace
{
class FbmEngineOsUtilsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // One test compares the whole log text, so a line left by an earlier test would break it.
    Vorn::System::Log::ClearAll();
    m_dir = fs::temp_directory_path() / "osutils";
    fs::create_directories(m_dir / "data" / "metric");
    fs::create_directories(m_dir / "extra" / "metric");
    std::ofstream(m_dir / "data" / "metric" / "a.xml") << "<a/>";
    std::ofstream(m_dir / "extra" / "metric" / "b.xml") << "<b/>";
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Answers the permission bits alone: the mask drops the file type, so a regular file of mode
  // 0100600 gives 0600. A path that cannot be read gives -1, which equals no expected mode.
  static int modeOf(const std::string& path)
  {
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  }

  fs::path         m_dir;
  FbmEngineOsUtils m_os{nullptr};
};
} // namespace

TEST_F(FbmEngineOsUtilsTest, TemporaryPlacesAreMadeAtOnceForTheCallerOnly)
{
  const std::string a = m_os.fileTmpName("knowledge");
  const std::string b = m_os.fileTmpName("knowledge");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b) << "a name already taken must never be answered again";
  EXPECT_TRUE(fs::is_regular_file(a));
  EXPECT_EQ(modeOf(a), 0600);
  // A prefix cannot move the file out of the temporary folder.
  const std::string c = m_os.fileTmpName("../../etc/x");
  // Compared with the folder of the first file, so the test need not know where temporary files
  // go.
  EXPECT_EQ(fs::path(c).parent_path(), fs::path(a).parent_path());
  const std::string dir = m_os.dirTmpName("work");
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(modeOf(dir), 0700);
  // These were made without any knowledge of m_dir, so TearDown would not remove them.
  for (const auto& p : {a, b, c, dir})
    fs::remove_all(p);
}

TEST_F(FbmEngineOsUtilsTest, DataFilesAreLocatedBelowTheDirectoryOrTheSearchList)
{
  // a.xml lies below "data" alone and b.xml below "extra" alone, so each expected path shows which
  // folder answered.
  m_os.addDirectory((m_dir / "extra").string());
  const std::string data = (m_dir / "data").string();
  struct Case
  {
    const char* name;
    std::string expected;
  } cases[] = {
      {"metric/a.xml", data + "/metric/a.xml"},
      {"metric/b.xml", (m_dir / "extra").string() + "/metric/b.xml"},
      {"metric/none.xml", ""},
      {"metric", ""}, // a folder is no data file
      {"../data/metric/a.xml", ""},
      {"metric/../metric/a.xml", ""},
      {"/etc/passwd", ""},
      {"", ""},
  };
  // Both names with ".." lead to an a.xml that exists, so an empty answer shows that the dots
  // themselves are refused, not that the file is missing.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m_os.fileLocate(data, c.name), c.expected);
  }
}

TEST_F(FbmEngineOsUtilsTest, ModulesAreRefusedAndLibrariesComeFromTheHostLibraryDirectoryOnly)
{
  // The file exists, so the null answer is a refusal and not a failed search; the log must say so.
  EXPECT_EQ(m_os.loadModule((m_dir / "data" / "metric" / "a.xml").string()), nullptr);
  EXPECT_NE(Vorn::System::Log::SystemLogText().find("not loaded"), std::string::npos);

  const std::string libDir = FbmEngineOsUtils::HostLibraryDirectory();
  // Without this library in place the refusals below would pass for the wrong reason.
  ASSERT_TRUE(fs::exists(fs::path(libDir) / "libhost_sys.so")) << libDir;
  // The first entry is the very library that opens below by its bare name: a path is refused even
  // when it leads into the right directory. libm.so.6 is one the system loader could find by
  // itself.
  const std::string refused[] = {libDir + "/libhost_sys.so", "../lib/libhost_sys.so", "libm.so.6",
                                 "", "libnot_there.so"};
  for (const std::string& name : refused)
  {
    SCOPED_TRACE(name);
    EXPECT_FALSE(m_os.libOpen(name.c_str()));
    EXPECT_EQ(m_os.libGetSymbol(name.c_str(), "SM_alloc"), nullptr);
  }
  ASSERT_TRUE(m_os.libOpen("libhost_sys.so"));
  // Symbols are looked up by library name, which works here because the library was opened under
  // that name.
  EXPECT_NE(m_os.libGetSymbol("libhost_sys.so", "MACH__checking_level"), nullptr);
  EXPECT_TRUE(m_os.libClose("libhost_sys.so"));
  // The first close ended the entry for this name, so there is nothing left to close.
  EXPECT_FALSE(m_os.libClose("libhost_sys.so"));
}

TEST_F(FbmEngineOsUtilsTest, RuleEngineMemoryIsCountedAndReleasedAsAWhole)
{
  using Vorn::System::Memory::GetCounters;
  // The counters cover more than this object, so later checks are made relative to this reading.
  const auto before = GetCounters();
  m_os.free(nullptr); // no area yet: nothing happens
  // Count times size gives 4 * 8 = 32 bytes, all of which must read zero.
  auto* first = static_cast<unsigned char*>(m_os.allocateOnHeap(4, 8));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(std::all_of(first, first + 32, [](unsigned char b) { return b == 0; }));
  void* second = m_os.allocateOnHeap(1, 100);
  EXPECT_EQ(m_os.allocatedBlocks(), 2u);
  // Two blocks share one area: the area count rises by one, not by two.
  EXPECT_EQ(GetCounters().areas, before.areas + 1);
  m_os.free(second);
  EXPECT_EQ(m_os.allocatedBlocks(), 1u);
  // The largest std::size_t times 16 does not fit, so the answer must be null and not a block of
  // the wrapped size.
  EXPECT_EQ(m_os.allocateOnHeap(static_cast<std::size_t>(-1), 16), nullptr) << "size overflow";

  // The first block was never freed; destroying the area must release it too and bring both
  // counters back.
  EXPECT_TRUE(m_os.destroyHeap());
  EXPECT_EQ(m_os.allocatedBlocks(), 0u);
  EXPECT_EQ(GetCounters().areas, before.areas);
  EXPECT_EQ(GetCounters().areaBlocks, before.areaBlocks);
  // A block after the release comes from a new area, which the destructor releases.
  {
    FbmEngineOsUtils other(nullptr);
    ASSERT_NE(other.allocateOnHeap(2, 2), nullptr);
    EXPECT_EQ(GetCounters().areas, before.areas + 1);
  }
  EXPECT_EQ(GetCounters().areas, before.areas);
}

TEST_F(FbmEngineOsUtilsTest, ProgressReachesTheHostMeterUnlessMuted)
{
  m_os.progressMeterStart(3, false); // no meter: nothing happens
  m_os.progressMeterFinish();

  // The meter is never handed to m_os; its mere existence makes it the receiver of the calls
  // below.
  Vorn::Cam::ProgressMeter meter(Vorn::UString("Search"));
  m_os.progressMeterStart(4, false);
  m_os.progressMeterUpdate(1, false);
  // A second start before the first finish opens a nested step, so two finishes are needed to
  // close both.
  m_os.progressMeterStart(50, true);
  m_os.progressMeterUpdate(20, true);
  m_os.progressMeterFinish();
  m_os.progressMeterFinish();
  m_os.progressMeterFinish(); // only the steps it opened are closed
  // The muted start and update leave no trace in the expected events.
  m_os.progressMeterMute(true);
  m_os.progressMeterStart(2, false);
  m_os.progressMeterUpdate(1, false);
  const std::vector<std::string> expected = {"start 4 steps", "advance 1", "start 50%",
                                             "percent 20",    "end",       "end"};
  EXPECT_EQ(meter.Events(), expected);
}

TEST_F(FbmEngineOsUtilsTest, MessagesAndEnvironment)
{
  m_os.logMessage(0, std::string("loaded"));
  m_os.logMessage(1, "odd value");
  m_os.logMessage(2, std::string("bad file"));
  // Level 0 has no prefix, 1 gives WARNING and 2 gives ERROR; each message ends its own line.
  EXPECT_EQ(Vorn::System::Log::SystemLogText(), "loaded\nWARNING: odd value\nERROR: bad file\n");
  ::unsetenv("FBM_OSUTILS_TEST_VAR");
  // An unset variable reads as an empty string. It is unset first in case the surrounding
  // environment defines it.
  EXPECT_EQ(m_os.getEnvironmentVariable("FBM_OSUTILS_TEST_VAR"), "");
  ::setenv("FBM_OSUTILS_TEST_VAR", "x", 1);
  EXPECT_EQ(m_os.getEnvironmentVariable("FBM_OSUTILS_TEST_VAR"), "x");
  EXPECT_EQ(m_os.createCommand("proc"), nullptr) << "the core runs no script";
}

TEST_F(FbmEngineOsUtilsTest, XmlDocumentsReportTheLineOfAFaultAndSaveWhole)
{
  std::unique_ptr<QivXmlDoc> doc = m_os.newXmlDoc();
  std::string                error;
  // The fault is on the third line, where </a> arrives while <b> is still open.
  EXPECT_FALSE(doc->loadString("<a>\n<b>\n</a>", error));
  // With a start position of 0, rfind can match at the beginning alone, so this is a test for a
  // prefix.
  EXPECT_EQ(error.rfind("<text>:3: ", 0), 0u) << error;
  // After a failed load the document has no root to name.
  EXPECT_EQ(doc->rootName(), "");
  ASSERT_TRUE(doc->loadString("<Root format=\"1\"/>", error));
  const std::string path = (m_dir / "saved.xml").string();
  ASSERT_TRUE(doc->saveFile(path, error)) << error;
  QivXmlDoc again;
  ASSERT_TRUE(again.loadFile(path, error)) << error;
  EXPECT_EQ(again.rootName(), "Root");
  // The folder "no" was never made, so the file cannot be written.
  EXPECT_FALSE(again.saveFile((m_dir / "no" / "dir.xml").string(), error));
  // The three entries are data, extra and saved.xml.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 3)
      << "a failed save leaves no temporary file behind";
}
