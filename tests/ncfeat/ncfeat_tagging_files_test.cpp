#include "ncfeat/ncfeat_tagging_files.h"

#include "sys/StatusArea.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Vorn
{
namespace
{
const std::string kMetricDir = std::string(MF_TEST_DATA_DIR) + "/ncfeat/metric/";

std::string readFile(const std::string& path)
{
  std::ifstream      in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Everything the reader handed back, one line per item, so two results compare as text.
std::string dump(const TaggingData& data)
{
  std::ostringstream out;
  out << "records " << data.recordCount << "\n";
  for (const std::string& name : data.names)
    out << "name " << name << "\n";
  for (const TaggingRecord& record : data.records)
  {
    out << "record " << record.name << " / " << record.description << " pages " << record.pageCount
        << "\n";
    for (const TaggingPage& page : record.pages)
    {
      out << " page " << page.name << " hidden " << page.hidden << " attrs " << page.attributeCount
          << "\n";
      for (const TaggingAttribute& a : page.attributes)
      {
        out << "  attr " << a.shownName << " " << a.storedName << " " << a.type << " "
            << a.inputAllowed << " " << a.valueCount << ":";
        for (const std::string& v : a.values)
          out << " [" << v << "]";
        out << "\n";
      }
    }
    out << " templates " << record.templateCount << " texts " << record.hasTemplateTexts << "\n";
    for (const TaggingTemplate& t : record.templates)
    {
      out << "  entry " << t.text << " fields " << t.fieldCount << ":";
      for (int f = 0; f < t.fieldCount; ++f)
        out << " (" << t.fields[f].pageIndex << "," << t.fields[f].attributeIndex << ","
            << t.fields[f].text << "," << t.fields[f].length << ")";
      out << "\n";
    }
    for (const std::string& text : record.templateTexts)
      out << "  text " << text << "\n";
  }
  return out.str();
}

struct Read
{
  int          result = -1;
  TaggingData* data   = nullptr;
  ~Read() { MFM_free_tagging_data(data); }
};

void read(const std::string& text, Read& out)
{
  System::MessageDialogs::Clear();
  MFM_free_tagging_data(out.data);
  out.data   = nullptr;
  out.result = MFM_read_tagging_text(text.data(), text.size(), &out.data);
}

std::string dialogTexts()
{
  std::string texts;
  for (const auto& request : System::MessageDialogs::Requests())
  {
    EXPECT_EQ(request.title, "File Reading Error");
    EXPECT_EQ(request.buttonCount, 1);
    texts += request.text;
  }
  return texts;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

TEST(TaggingFilesTest, ReadsTheSampleFileRecordByRecord)
{
  TaggingData* data = nullptr;
  ASSERT_EQ(MFM_read_tagging_file((kMetricDir + "tagging.dat").c_str(), &data), kTaggingRead);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->recordCount, 2);
  EXPECT_EQ(data->names, (std::vector<std::string>{"HOLE", "POCKET"}));

  const TaggingRecord& hole = data->records[0];
  EXPECT_EQ(hole.description, "Drilled hole");
  EXPECT_EQ(hole.pages[0].name, "Size");
  ASSERT_EQ(hole.pages[0].attributeCount, 2);
  const TaggingAttribute& diameter = hole.pages[0].attributes[0];
  EXPECT_EQ(diameter.storedName, "DIAMETER");
  EXPECT_EQ(diameter.type, kTaggingAttrReal);
  EXPECT_EQ(diameter.inputAllowed, 1);
  EXPECT_EQ(diameter.values, (std::vector<std::string>{" ", "6.0", "8.0"}));
  EXPECT_EQ(hole.pages[0].attributes[1].values, std::vector<std::string>{" "});
  EXPECT_EQ(hole.pages[1].attributes[0].type, kTaggingAttrString);
  EXPECT_EQ(hole.pages[2].hidden, 1);
  EXPECT_EQ(hole.pages[2].attributeCount, 0);

  // Columns: attributes by page and index, the direction components as page 0, 901..903.
  ASSERT_EQ(hole.templateCount, 2);
  const TaggingTemplate& columns = hole.templates[0];
  EXPECT_EQ(columns.text, "| Diameter | Fit | K |");
  ASSERT_EQ(columns.fieldCount, 3);
  EXPECT_EQ(columns.fields[0].pageIndex, 0);
  EXPECT_EQ(columns.fields[0].attributeIndex, 0);
  EXPECT_EQ(columns.fields[1].pageIndex, 1);
  EXPECT_EQ(columns.fields[1].attributeIndex, 0);
  EXPECT_EQ(columns.fields[2].pageIndex, 0);
  EXPECT_EQ(columns.fields[2].attributeIndex, kTaggingColumnK);
  // A field of blanks only stays as it is and matches the blank value.
  EXPECT_EQ(hole.templates[2].fields[1].text, " ");
  EXPECT_EQ(hole.templates[2].fields[2].text, "-1");
  EXPECT_EQ(hole.templates[2].fields[2].length, 2);
  ASSERT_TRUE(hole.hasTemplateTexts);
  EXPECT_EQ(hole.templateTexts.size(), 3u);

  const TaggingRecord& pocket = data->records[1];
  EXPECT_EQ(pocket.pages[0].attributes[0].type, kTaggingAttrInt);
  EXPECT_EQ(pocket.pages[1].attributeCount, 0);
  EXPECT_FALSE(pocket.hasTemplateTexts);
  EXPECT_TRUE(pocket.templateTexts.empty());
  MFM_free_tagging_data(data);
  MFM_free_tagging_data(nullptr);
}

TEST(TaggingFilesTest, CommentsEmptyLinesAndLineEndingsChangeNothing)
{
  const std::string  plain = readFile(kMetricDir + "tagging.dat");
  std::string        noisy, line;
  std::istringstream lines(plain);
  while (std::getline(lines, line))
    noisy += "\n   # a comment\n\n" + line + "\r\n";
  // 0xFF ends a line like a line feed; at the start of a line it ends the file.
  noisy += "\xFF"
           "FEATURE_NAME \"AFTER_THE_END\"\n";

  Read a, b;
  read(plain, a);
  read(noisy, b);
  ASSERT_EQ(a.result, kTaggingRead);
  ASSERT_EQ(b.result, kTaggingRead);
  EXPECT_EQ(dump(*a.data), dump(*b.data));
}

TEST(TaggingFilesTest, MissingFileAndMissingStartKeyword)
{
  TaggingData* data = nullptr;
  EXPECT_EQ(MFM_read_tagging_file((kMetricDir + "no_such.dat").c_str(), &data), kTaggingCannotOpen);
  EXPECT_EQ(data, nullptr);

  Read r;
  read(replaced(readFile(kMetricDir + "tagging.dat"), "START_DATA_RECORD", "# no start"), r);
  ASSERT_EQ(r.result, kTaggingRead);
  EXPECT_EQ(r.data->recordCount, 0);
  EXPECT_TRUE(r.data->names.empty());
  EXPECT_EQ(dialogTexts(), "keyword 'START_DATA_RECORD' not found.");
}

// Lines of more than 3072 characters: the first 3073 characters are dropped, the rest is a line.
TEST(TaggingFilesTest, LongLinesAndLongTexts)
{
  const std::string sample = readFile(kMetricDir + "tagging.dat");
  const std::string longDescription(500, 'd');
  std::string       text = std::string(3100, '#') + "\n" + sample;
  text                   = replaced(text, "FEATURE_DESCRIPTION \"Closed pocket\"",
                                    std::string(3073, 'x') + "FEATURE_DESCRIPTION \"" + longDescription + "\"");
  Read r;
  read(text, r);
  ASSERT_EQ(r.result, kTaggingRead);
  EXPECT_EQ(dialogTexts(), "One of the line is too long.");
  EXPECT_EQ(r.data->records[1].description, longDescription.substr(0, 399));

  // A line of exactly 3072 characters stays whole: its keyword is the run of x, so the pocket
  // has no description and is no record.
  const std::string description = "FEATURE_DESCRIPTION \"Closed pocket\"";
  read(replaced(sample, description, std::string(3072 - description.size(), 'x') + description), r);
  ASSERT_EQ(r.result, kTaggingRead);
  EXPECT_EQ(r.data->recordCount, 1);

  // A word keeps at most 399 characters; a longer one is no word of the file.
  for (const std::size_t length : {399u, 400u})
  {
    SCOPED_TRACE(length);
    read(replaced(sample, "ATTRIBUTE_TYPE CAM_TAGGING_ATTR_INT",
                  "ATTRIBUTE_TYPE " + std::string(length, 'w')),
         r);
    EXPECT_EQ(r.result, length == 399 ? kTaggingRead : kTaggingFormatError);
  }
}

// A file cut off in its last record keeps what was read.
TEST(TaggingFilesTest, FileCutOffInTheLastRecord)
{
  std::string text = readFile(kMetricDir + "tagging.dat");
  text             = text.substr(0, text.find("PAGE_NAME \"Notes\""));
  Read r;
  read(text, r);
  ASSERT_EQ(r.result, kTaggingRead);
  ASSERT_EQ(r.data->recordCount, 2);
  EXPECT_EQ(r.data->records[1].pages[0].attributes[0].storedName, "FLOOR_STOCK");
  EXPECT_EQ(r.data->records[1].pages[1].name, "");
  EXPECT_FALSE(r.data->records[1].hasTemplateTexts);

  // Cut before the pocket's description: the counting pass saw no second record.
  read(text.substr(0, text.find("FEATURE_DESCRIPTION \"Closed")), r);
  ASSERT_EQ(r.result, kTaggingRead);
  EXPECT_EQ(r.data->recordCount, 1);
  // A record that has its description but not its name is not a record.
  read(text.substr(0, text.find("FEATURE_NAME \"POCKET\"")) + "FEATURE_DESCRIPTION \"x\"\n", r);
  EXPECT_EQ(r.result, kTaggingFormatError);
}

struct Malformed
{
  const char* name;
  const char* from;
  const char* to;
  int         result;
  const char* dialog;
  const char* from2 = nullptr; // a second change, where one is not enough
  const char* to2   = nullptr;
};

class TaggingFilesMalformedTest : public ::testing::TestWithParam<Malformed>
{
};

TEST_P(TaggingFilesMalformedTest, GivesItsResultAndDialog)
{
  const Malformed& c = GetParam();
  Read             r;
  std::string      text = replaced(readFile(kMetricDir + "tagging.dat"), c.from, c.to);
  if (c.from2)
    text = replaced(text, c.from2, c.to2);
  read(text, r);
  EXPECT_EQ(r.result, c.result);
  EXPECT_EQ(dialogTexts(), c.dialog);
  if (c.result != kTaggingRead)
  {
    EXPECT_EQ(r.data, nullptr);
    return;
  }
  ASSERT_NE(r.data, nullptr);
  ASSERT_FALSE(r.data->names.empty());
  EXPECT_EQ(r.data->names.front(), "HOLE");
  const TaggingRecord& hole = r.data->records.front();
  ASSERT_TRUE(hole.hasTemplateTexts);
  EXPECT_EQ(hole.templateTexts.size(), static_cast<std::size_t>(hole.templateCount) + 1);
  EXPECT_EQ(hole.templates[0].fieldCount, 3);
}

// Every counted array is filled at most to its size: a reading pass that meets more values or
// rows than the counting pass counted stops with 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaggingFilesMalformedTest,
    ::testing::Values(
        Malformed{"PageHideNotYesNo", "PAGE_HIDE YES\nFEATURE_TEMPLATES YES",
                  "PAGE_HIDE MAYBE\nFEATURE_TEMPLATES YES", 2,
                  "Value of 'PAGE_HIDE' can only be 'NO' or 'YES'."},
        Malformed{"PageAddAttrsWithoutWord", "PAGE_ADD_ATTRS NO", "PAGE_ADD_ATTRS", 2,
                  "Value of 'PAGE_ADD_ATTRS' can only be 'NO' or 'YES'."},
        Malformed{"RowOneFieldShort", "TEMPLATE | 6.0 | H7 | 1 |", "TEMPLATE | 6.0 | H7 |", 2, ""},
        Malformed{"RowValueNotListed", "TEMPLATE | 6.0 | H7 |", "TEMPLATE | 6.0 | H9 |", 2,
                  "VALUE IN TEMPLATE NOT INCLUDED IN THE DEFAULT VALUES."},
        Malformed{"FreeInputAcceptsAnyValue", "TEMPLATE | 6.0 |", "TEMPLATE | 6.5 |", 0, ""},
        // Without listed values and without free input not even the blank field is accepted.
        Malformed{"BlankFieldOfAttributeWithoutValues", "VALUE \"H7\"\nVALUE \"H8\"\n", "", 2,
                  "VALUE IN TEMPLATE NOT INCLUDED IN THE DEFAULT VALUES.",
                  "TEMPLATE | 6.0 | H7 | 1 |", "TEMPLATE | 6.0 | | 1 |"},
        Malformed{"ColumnNamesNothing", "| Diameter | Fit | K |", "| Diameter | Fits | K |", 2, ""},
        Malformed{"EmptyName", "FEATURE_NAME \"HOLE\"", "FEATURE_NAME \"\"", 2, ""},
        Malformed{"TemplatesWithoutWord", "FEATURE_TEMPLATES NO", "FEATURE_TEMPLATES", 2, ""},
        Malformed{"ValueBeforeAnyAttribute", "PAGE_ADD_ATTRS YES\nATTRIBUTE_NAME_SHOWN \"Fit\"",
                  "PAGE_ADD_ATTRS YES\nVALUE \"x\"\nATTRIBUTE_NAME_SHOWN \"Fit\"", 2, ""},
        Malformed{"CountedAttributesOnPageWithoutAttrs", "PAGE_NAME \"Finish\"\nPAGE_ADD_ATTRS YES",
                  "PAGE_NAME \"Finish\"\nPAGE_ADD_ATTRS NO", 2, ""},
        Malformed{"FourPages", "PAGE_INDEX 3\nPAGE_HIDE YES\nFEATURE_TEMPLATES YES",
                  "PAGE_INDEX 3\nPAGE_HIDE YES\nPAGE_INDEX 4\nPAGE_HIDE YES\n"
                  "FEATURE_TEMPLATES YES",
                  2, ""},
        // Without DEFAULT_VALUES the diameter is not complete after its two values and takes the
        // depth's value as a third: more values than were counted for it.
        Malformed{"MoreValuesThanCounted",
                  "DEFAULT_VALUES YES\nVALUE \"6.0\"\nVALUE \"8.0\"\nATTRIBUTE_NAME_SHOWN "
                  "\"Depth\"\nATTRIBUTE_NAME_STORED \"DEPTH\"\n",
                  "VALUE \"6.0\"\nVALUE \"8.0\"\nATTRIBUTE_NAME_SHOWN \"Depth\"\n"
                  "ATTRIBUTE_NAME_STORED \"DEPTH\"\nVALUE \"9.0\"\n",
                  2, ""},
        // The description before the name ends the pocket's counting at once; its template rows
        // are then more than were counted.
        Malformed{"MoreRowsThanCounted",
                  "FEATURE_NAME \"POCKET\"\nFEATURE_DESCRIPTION \"Closed pocket\"",
                  "FEATURE_DESCRIPTION \"Closed pocket\"\nFEATURE_NAME \"POCKET\"", 2, "",
                  "FEATURE_TEMPLATES NO\nEND_DATA_RECORD",
                  "FEATURE_TEMPLATES YES\nTEMPLATE_ATTRNAMES | Floor |\nTEMPLATE | 1 |\n"
                  "END_DATA_RECORD"},
        Malformed{"SecondColumnLine", "TEMPLATE | 6.0 |",
                  "TEMPLATE_ATTRNAMES | Diameter | Fit | K |\nTEMPLATE | 6.0 |", 2, ""},
        // Templates with columns and no rows still have their column entry.
        Malformed{"TemplatesWithoutRows", "TEMPLATE | 6.0 | H7 | 1 |\nTEMPLATE | 8.0 | | -1 |\n",
                  "", 0, ""},
        // A header line before the start keyword that looks like a record is not read.
        Malformed{"RecordLikeHeaderLines",
                  "Lines before the start keyword are not read: FEATURE_NAME \"NOT_A_RECORD\"",
                  "FEATURE_NAME \"NOT_A_RECORD\"\nFEATURE_DESCRIPTION \"a header\"", 0, ""},
        Malformed{"UnknownTypeWordIsUnset", "ATTRIBUTE_TYPE CAM_TAGGING_ATTR_INT",
                  "ATTRIBUTE_TYPE CAM_TAGGING_ATTR_BOOL", 0, ""}),
    [](const ::testing::TestParamInfo<Malformed>& row) { return row.param.name; });
} // namespace
} // namespace Vorn
