// camhost volumes with cut-volume preview on, as a user runs it: the example's drilling, tapping
// and slot milling filed as volume records in groups named after them, listed again from the
// saved part by camhost history.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The record and group lines of camhost's standard output, with the exit code first.
std::vector<std::string> volumeLines(const std::vector<std::string>& args, bool preview)
{
  char        name[] = "/tmp/camhost_volume_records_XXXXXX";
  const int   fd     = mkstemp(name);
  const pid_t child  = fork();
  if (child == 0)
  {
    dup2(fd, 1);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 2);
    if (preview)
      setenv("TELV_CAM_CUT_VOLUME_PREVIEW", "1", 1);
    else
      unsetenv("TELV_CAM_CUT_VOLUME_PREVIEW");
    std::vector<std::string> words{CAMHOST_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::vector<std::string> lines{"exit " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128)};
  lseek(fd, 0, SEEK_SET);
  std::string text;
  char        buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  unlink(name);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("record ", 0) == 0 || line.rfind("group ", 0) == 0)
      lines.push_back(line);
  return lines;
}

TEST(CamhostVolumeRecords, PreviewFilesTheExamplesVolumesPerOperationAndTheSavedPartListsThem)
{
  const std::string              dir      = std::filesystem::temp_directory_path().string();
  const std::string              path     = dir + "/camhost_volume_records.prt";
  const std::vector<std::string> made     = volumeLines({"volumes", path}, true);
  const std::vector<std::string> expected = {
      "exit 0",
      // The drilled hole's cut volume, its faces labelled on the cut-volume layer.
      "record DRILLING class=InProcessFeatureParms layer=200 bodies=1 volume=1570.796327",
      "record TAPPING class=InProcessFeatureParms layer=200 bodies=1 volume=1134.900346",
      // The slot milling's swept tool, on the tool-sweep layer.
      "record Tool Path Volume class=OperationVolumeParms layer=201 bodies=1 volume=17356.375906",
      // Without blank: groups, no subtraction.
      "group SLOT_MILLING members=1 subtract=-",
      // 160,000 of blank less the drilled hole.
      "group DRILLING members=1 subtract=158429.203673",
      "group TAPPING members=1 subtract=157294.303327",
  };
  EXPECT_EQ(made, expected);
  EXPECT_EQ(volumeLines({"history", path}, true), expected);
  std::filesystem::remove(path);
}

TEST(CamhostVolumeRecords, WithoutPreviewNoRecordIsMade)
{
  const std::string path =
      std::filesystem::temp_directory_path().string() + "/camhost_volume_records_off.prt";
  EXPECT_EQ(volumeLines({"volumes", path}, false), std::vector<std::string>{"exit 0"});
  EXPECT_EQ(volumeLines({"history", path}, false), std::vector<std::string>{"exit 0"});
  std::filesystem::remove(path);
}
} // namespace
