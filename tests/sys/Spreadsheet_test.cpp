/*
 * Checks reading CSV files and looking up rows by the titles in one column. A sheet is read once,
 * SSP_ask_match picks rows from it, and the values of a column are then asked from the match. The
 * caller releases matches, value arrays and the sheet, each with its own function. Files that
 * cannot be read raise an error, whereas a lookup without a hit answers null.
 */
#include "sys/Spreadsheet.h"

#include "sys/Error.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
const std::string kHoleNames = std::string(MF_TEST_DATA_DIR) + "/sys/hole_names.csv";

// Copies the values of one column into strings and frees the C array; the match stays with the
// caller.
std::vector<std::string> valuesOf(const SSP_match* match, const char* column)
{
  char**                   values = nullptr;
  // Starts below zero so that the loop does nothing if the call leaves it unset.
  int                      count  = -1;
  std::vector<std::string> out;
  EXPECT_EQ(SSP_ask_match_values(match, column, &values, &count), 0);
  for (int i = 0; i < count; ++i)
    out.push_back(values[i]);
  SSP_free_string_array(values, count);
  return out;
}

// Raises the read of the text and answers the code and message.
Vorn::Error::Exception readFails(const std::string& text)
{
  // The process id keeps test processes that run at the same time from sharing a file.
  const std::string path = "/tmp/ssp_test_" + std::to_string(::getpid()) + ".csv";
  // Binary mode keeps the line ends as written. The temporary stream closes at the end of the
  // statement, so the file is complete before it is read.
  std::ofstream(path, std::ios::binary) << text;
  try
  {
    // The delete matters if the read succeeds against expectation.
    SSP_delete(SSP_read_csv(path.c_str()));
  }
  catch (const Vorn::Error::Exception& e)
  {
    std::remove(path.c_str());
    return e;
  }
  std::remove(path.c_str());
  ADD_FAILURE() << "no error for: " << text;
  return Vorn::Error::Exception(0, "", 0, "");
}

struct SpreadsheetDeleter
{
  void operator()(SSP* s) const { SSP_delete(s); }
};
using SpreadsheetPtr = std::unique_ptr<SSP, SpreadsheetDeleter>;
} // namespace

TEST(Spreadsheet, LooksUpTitlesInTheLookupColumn)
{
  SpreadsheetPtr ssp(SSP_read_csv(kHoleNames.c_str()));

  // Column titles ignore case; titles of holes do not.
  SSP_match* match = SSP_ask_match(ssp.get(), {UString("QJ_HOLE_1")}, UString("hole title"));
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(valuesOf(match, "STANDARD NAME"), std::vector<std::string>{"m6_clearance"});
  EXPECT_EQ(valuesOf(match, "Diameter"), std::vector<std::string>{"6.6"});
  SSP_release_match(match);
  EXPECT_EQ(SSP_ask_match(ssp.get(), {UString("qj_hole_1")}, UString("Hole Title")), nullptr);

  // Several titles: ordered by the title list, then by row; a row once; quoted fields intact.
  match = SSP_ask_match(
      ssp.get(),
      {UString("VTL_HOLE_7"), UString("QJ_HOLE_2"), UString("VTL_HOLE_7"), UString("NO_SUCH")},
      UString("Hole Title"));
  ASSERT_NE(match, nullptr);
  // VTL_HOLE_7 is asked for twice but its row comes once and first; QJ_HOLE_2 has two rows, and
  // NO_SUCH adds nothing.
  EXPECT_EQ(valuesOf(match, "Standard Name"),
            (std::vector<std::string>{"ejector \"pin\" 4", "cbore, m8", "cbore m8 second row"}));
  SSP_release_match(match);

  // Blanks around unquoted fields go; the blank line is no record.
  match = SSP_ask_match(ssp.get(), {UString("QJ_HOLE_9")}, UString("Hole Title"));
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(valuesOf(match, "Standard Name"), std::vector<std::string>{"padded"});

  // Starts as some non-null pointer, with a count of 5, so the checks below prove that a failed
  // call resets both. It is never read through.
  char** values = reinterpret_cast<char**>(&match);
  int    count  = 5;
  EXPECT_EQ(SSP_ask_match_values(match, "No Column", &values, &count), SSP_ERR_UNKNOWN_COLUMN);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(count, 0);
  SSP_release_match(match);
}

TEST(Spreadsheet, NoMatch)
{
  SpreadsheetPtr ssp(SSP_read_csv(kHoleNames.c_str()));
  // An unknown title, a missing column, an empty title list and a null sheet all answer null
  // without raising.
  EXPECT_EQ(SSP_ask_match(ssp.get(), {UString("QJ_HOLE_404")}, UString("Hole Title")), nullptr);
  EXPECT_EQ(SSP_ask_match(ssp.get(), {UString("QJ_HOLE_1")}, UString("Missing Column")), nullptr);
  EXPECT_EQ(SSP_ask_match(ssp.get(), {}, UString("Hole Title")), nullptr);
  EXPECT_EQ(SSP_ask_match(nullptr, {UString("QJ_HOLE_1")}, UString("Hole Title")), nullptr);
}

TEST(Spreadsheet, BadFilesRaiseWithCodeAndLine)
{
  try
  {
    SSP_read_csv("/nonexistent/holes.csv");
    FAIL() << "no error";
  }
  catch (const Vorn::Error::Exception& e)
  {
    EXPECT_EQ(e.code(), SSP_ERR_OPEN);
    EXPECT_NE(e.message().find("/nonexistent/holes.csv"), std::string::npos);
  }

  struct Row
  {
    const char* text;
    const char* where;
  };
  const Row rows[] = {
      {"", "no column titles"},
      {"A,B\n1,2,3\n", "line 2"},
      {"A,B\r\n1,2\r\n\"open,3\n", "line 3"},
      {"A,a\n", "appears twice"},
      {"A,B\n\"x\"y,2\n", "line 2"},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.text);
    const Vorn::Error::Exception e = readFails(r.text);
    EXPECT_EQ(e.code(), SSP_ERR_FORMAT);
    EXPECT_NE(e.message().find(r.where), std::string::npos) << e.message();
  }
}

TEST(Spreadsheet, CrLfAndByteOrderMark)
{
  const std::string path = "/tmp/ssp_bom_" + std::to_string(::getpid()) + ".csv";
  // The byte order mark stands right before Key; if it stayed in the title, the lookup of "key"
  // would fail. The last record has no line end and must still count.
  std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBFKey,Value\r\nk1,\"two\r\nlines\"\r\nk2,v2";
  SpreadsheetPtr ssp(SSP_read_csv(path.c_str()));
  std::remove(path.c_str());
  SSP_match* match = SSP_ask_match(ssp.get(), {UString("k2"), UString("k1")}, UString("key"));
  ASSERT_NE(match, nullptr);
  // The values follow the order of the titles asked for, not that of the rows, and the line break
  // inside the quotes is kept.
  EXPECT_EQ(valuesOf(match, "value"), (std::vector<std::string>{"v2", "two\r\nlines"}));
  SSP_release_match(match);
}
