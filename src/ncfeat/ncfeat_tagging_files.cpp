/*
 * Parses the text of a tagging file into a TaggingData tree in two passes over the same bytes.
 * countPass finds the records and counts their attributes, values, columns and rows; allocate
 * sizes the arrays from these counts; ReadPass then fills them, so both passes must recognise the
 * keywords in the same way. A format error is thrown as FormatError by the helper that meets it
 * and becomes a result code in MFM_read_tagging_text, which hands over the tree only after the
 * second pass has returned. Lines are views into the caller's bytes, which must outlive both
 * passes.
 */
#include "ncfeat/ncfeat_tagging_files.h"

#include "sys/StatusArea.h"
#include "sys/Syss.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace Vorn
{
namespace
{
// A line of exactly 3072 characters is still read; one of 3073 comes back as too long.
constexpr std::size_t kMaxLine   = 3072;
// quotedText cuts a longer text to 399 characters, while word and barList reject it as a format
// error.
constexpr std::size_t kMaxText   = 399;
// Limits a line to 699 fields, as n bars enclose n - 1 fields.
constexpr std::size_t kMaxBars   = 700;
constexpr int         kPageCount = 3;

constexpr const char* kDialogTitle = "File Reading Error";

// A format error that ends the read with result 2.
struct FormatError
{
};

void warn(const char* text)
{
  mtWarningDialog(kDialogTitle, text, 1, 1);
}

// Leaves by exception, so callers can use the checked value right after the call without a branch
// of their own.
[[noreturn]] void fail(const char* warning = nullptr)
{
  if (warning)
    warn(warning);
  throw FormatError{};
}

// A fixed set, so that token borders do not depend on the locale.
bool isSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Used for trimming bar fields; a carriage return or form feed inside a field stays part of it.
bool isBlank(char c)
{
  return c == ' ' || c == '\t';
}

// One line of the file as the reader sees it.
struct Line
{
  enum Kind
  {
    kText,
    kTooLong,
    kEnd
  } kind = kEnd;
  std::string_view text;

  // The n-th run of non-white-space characters (0 the keyword); empty when there is none.
  std::string_view Token(int n) const
  {
    std::size_t i = 0;
    for (int k = 0;; ++k)
    {
      while (i < text.size() && isSpace(text[i]))
        ++i;
      const std::size_t start = i;
      while (i < text.size() && !isSpace(text[i]))
        ++i;
      // An empty run means the text is used up, so asking past the last token ends here too. For
      // PAGE_HIDE YES, n = 1 gives YES and n = 2 an empty view.
      if (k == n || start == i)
        return text.substr(start, i - start);
    }
  }
  std::string_view Keyword() const { return Token(0); }
  bool             Is(const char* keyword) const { return Keyword() == keyword; }
};

// Splits the bytes into lines: a line feed or a byte 0xFF ends a line, 0xFF at the start of a line
// ends the file; a line over kMaxLine characters comes back as one too-long line of kMaxLine + 1
// characters followed by the rest.
class LineReader
{
public:
  explicit LineReader(std::string_view bytes) : m_bytes(bytes) {}

  Line Next()
  {
    Line line;
    // The cast is needed because char may be signed; the byte would then compare as -1 and not
    // equal 0xFF.
    if (m_pos >= m_bytes.size() || static_cast<unsigned char>(m_bytes[m_pos]) == 0xFF)
    {
      // Parks the position at the end, so each further call answers kEnd again even when bytes
      // follow the 0xFF.
      m_pos = m_bytes.size();
      return line;
    }
    std::size_t end = m_pos;
    while (end < m_bytes.size() && m_bytes[end] != '\n' &&
           static_cast<unsigned char>(m_bytes[end]) != 0xFF)
      ++end;
    if (end - m_pos > kMaxLine)
    {
      m_pos += kMaxLine + 1;
      line.kind = Line::kTooLong;
      return line;
    }
    line.kind = Line::kText;
    line.text = m_bytes.substr(m_pos, end - m_pos);
    // Steps over the line feed or 0xFF; a last line without either leaves the position at the end.
    m_pos     = end < m_bytes.size() ? end + 1 : end;
    return line;
  }

  // The next line that carries a keyword: empty, comment and too-long lines are passed over.
  Line NextMeaningful()
  {
    for (;;)
    {
      Line line = Next();
      if (line.kind == Line::kEnd)
        return line;
      // A line of white space alone has an empty keyword, which must be ruled out before its first
      // character is read.
      if (line.kind == Line::kText && !line.Keyword().empty() && line.Keyword()[0] != '#')
        return line;
    }
  }

private:
  std::string_view m_bytes;
  std::size_t      m_pos = 0;
};

// Moves the reader past the START_DATA_RECORD line; false at the end of the file. With warn set,
// the first pass's dialogs are shown.
bool skipToStart(LineReader& reader, bool showWarnings)
{
  for (;;)
  {
    const Line line = reader.Next();
    if (line.kind == Line::kEnd)
    {
      if (showWarnings)
        warn("keyword 'START_DATA_RECORD' not found.");
      return false;
    }
    if (line.kind == Line::kTooLong)
    {
      if (showWarnings)
        warn("One of the line is too long.");
      continue;
    }
    if (line.Is("START_DATA_RECORD"))
      return true;
  }
}

// The characters between the first and the last double quote, at most kMaxText of them; a
// missing or empty text is a format error.
std::string quotedText(const Line& line)
{
  const std::size_t first = line.text.find('"');
  const std::size_t last  = line.text.rfind('"');
  // Needs at least one character between two different quotes: a lone quote gives last == first
  // and an empty pair gives last == first + 1, and both fail. Quotes further inside stay part of
  // the text.
  if (first == std::string_view::npos || last <= first + 1)
    fail();
  return std::string(line.text.substr(first + 1, std::min(last - first - 1, kMaxText)));
}

// The second token; nullopt when the line has only one.
std::optional<std::string_view> word(const Line& line)
{
  const std::string_view w = line.Token(1);
  if (w.empty())
    return std::nullopt;
  if (w.size() > kMaxText)
    fail();
  return w;
}

// YES or NO as the line's word, else nullopt.
std::optional<bool> yesNo(const Line& line)
{
  const auto w = word(line);
  if (w && *w == "YES")
    return true;
  if (w && *w == "NO")
    return false;
  return std::nullopt;
}

// Turns a missing or different word into a format error. Inside a record, a bad PAGE_HIDE or
// PAGE_ADD_ATTRS already ends the read in countPass with its dialog, so ReadPass gives no warning
// text.
bool yesNoOrFail(const Line& line, const char* warning = nullptr)
{
  const auto answer = yesNo(line);
  if (!answer)
    fail(warning);
  return *answer;
}

// Counts bars, not fields: | A | B | has three bars and two fields. allocate uses the sum over the
// column lines as the number of field slots, so one column line always fits.
std::size_t countBars(std::string_view text)
{
  std::size_t bars = 0;
  for (const char c : text)
    bars += c == '|' ? 1 : 0;
  return bars;
}

// The bar-separated part of a line. Text outside the outer bars, such as the keyword, is dropped;
// both members are empty when the line has no bar.
struct BarList
{
  std::string              text; // first to last bar, bars included
  std::vector<std::string> fields;
};

// Cuts the line at each bar and trims blanks and tabs around the fields: TEMPLATE | 5 | a b |
// gives the fields 5 and a b. A lone bar gives a text but no field, since start is already past
// last.
BarList barList(const Line& line)
{
  BarList           list;
  const std::size_t first = line.text.find('|');
  if (first == std::string_view::npos)
    return list;
  const std::size_t last = line.text.rfind('|');
  if (countBars(line.text) > kMaxBars)
    fail();
  list.text         = std::string(line.text.substr(first, last - first + 1));
  std::size_t start = first + 1;
  while (start <= last)
  {
    // last is itself a bar and start is not beyond it, so find cannot return npos here.
    const std::size_t bar   = line.text.find('|', start);
    std::string_view  field = line.text.substr(start, bar - start);
    std::size_t       b = 0, e = field.size();
    while (b < e && isBlank(field[b]))
      ++b;
    while (e > b && isBlank(field[e - 1]))
      --e;
    // A field of blanks alone is kept untrimmed, so a single blank can still equal the blank first
    // value of an attribute.
    if (b < e)
      field = field.substr(b, e - b);
    if (field.size() > kMaxText)
      fail();
    list.fields.emplace_back(field);
    start = bar + 1;
  }
  return list;
}

// What the counting pass found for one record.
struct RecordCount
{
  std::array<std::vector<int>, kPageCount> values; // per page, per attribute: VALUE lines
  int                                      pages     = 0;
  bool                                     templates = false; // a FEATURE_TEMPLATES YES was seen
  std::size_t                              columns   = 0;     // bars of the column lines
  int                                      rows      = 0;
};

// Returns one entry per FEATURE_DESCRIPTION line after the start line. Without a start line the
// list is empty, which leads to an empty result and not to an error.
std::vector<RecordCount> countPass(std::string_view bytes)
{
  std::vector<RecordCount> counts;
  LineReader               reader(bytes);
  if (!skipToStart(reader, true))
    return counts;
  // Points into counts, whose growth may move the elements; it is set anew from each emplace_back,
  // so no stale pointer is used. Null means outside a record, where lines are ignored.
  RecordCount* record        = nullptr;
  bool         countTemplate = false;
  for (Line line = reader.NextMeaningful(); line.kind != Line::kEnd; line = reader.NextMeaningful())
  {
    if (line.Is("FEATURE_DESCRIPTION"))
    {
      record        = &counts.emplace_back();
      countTemplate = false;
      continue;
    }
    if (line.Is("FEATURE_NAME") || line.Is("END_DATA_RECORD"))
    {
      record = nullptr;
      continue;
    }
    if (!record)
      continue;
    if (line.Is("PAGE_INDEX"))
    {
      // A fourth page fails, which keeps pages - 1 a valid index into values.
      if (++record->pages > kPageCount)
        fail();
    }
    else if (line.Is("ATTRIBUTE_NAME_SHOWN"))
    {
      // Opens a counter for this attribute; the VALUE lines that follow add to the latest one.
      if (record->pages > 0)
        record->values[record->pages - 1].push_back(0);
    }
    else if (line.Is("VALUE"))
    {
      // A value before any attribute of its page belongs to nothing.
      if (record->pages == 0 || record->values[record->pages - 1].empty())
        fail();
      ++record->values[record->pages - 1].back();
    }
    else if (line.Is("PAGE_HIDE"))
      yesNoOrFail(line, "Value of 'PAGE_HIDE' can only be 'NO' or 'YES'.");
    else if (line.Is("PAGE_ADD_ATTRS"))
      yesNoOrFail(line, "Value of 'PAGE_ADD_ATTRS' can only be 'NO' or 'YES'.");
    else if (line.Is("FEATURE_TEMPLATES"))
    {
      const auto w = word(line);
      if (!w)
        fail();
      // templates stays true once a YES was seen, while NO merely stops the counting of template
      // lines. Another word changes nothing here; readTemplates fails on it when it reads the
      // line.
      if (*w == "YES")
        countTemplate = record->templates = true;
      else if (*w == "NO")
        countTemplate = false;
    }
    else if (countTemplate && line.Is("TEMPLATE_ATTRNAMES"))
      record->columns += countBars(line.text);
    else if (countTemplate && line.Is("TEMPLATE"))
      ++record->rows;
  }
  // Only the last record may stop short of its three pages: a file cut off in its last record.
  for (std::size_t r = 0; r + 1 < counts.size(); ++r)
    if (counts[r].pages != kPageCount)
      fail();
  return counts;
}

// Arrays of exactly the counted sizes.
std::unique_ptr<TaggingData> allocate(const std::vector<RecordCount>& counts)
{
  auto data         = std::make_unique<TaggingData>();
  data->recordCount = static_cast<int>(counts.size());
  data->records.resize(counts.size());
  for (std::size_t r = 0; r < counts.size(); ++r)
  {
    TaggingRecord& record = data->records[r];
    for (int p = 0; p < kPageCount; ++p)
    {
      TaggingPage& page   = record.pages[p];
      page.attributeCount = static_cast<int>(counts[r].values[p].size());
      page.attributes.resize(counts[r].values[p].size());
      for (std::size_t a = 0; a < page.attributes.size(); ++a)
      {
        page.attributes[a].valueCount = counts[r].values[p][a];
        // The list starts with one blank and the read values are appended behind it. valueCount
        // leaves the blank out: an attribute with two VALUE lines ends with three entries.
        page.attributes[a].values.assign(1, " ");
        page.attributes[a].values.reserve(counts[r].values[p][a] + 1);
      }
    }
    // The column entry exists whenever templates are on, also without rows.
    if (counts[r].templates)
    {
      record.templateCount = counts[r].rows;
      // Entry 0 holds the column line and row n goes to entry n, so two rows need three entries.
      record.templates.resize(counts[r].rows + 1);
      for (TaggingTemplate& entry : record.templates)
        entry.fields.resize(counts[r].columns);
    }
  }
  return data;
}

// Fills the arrays that allocate sized, walking the bytes again in record order. m_atEnd turns
// true when the reader runs out; pages, attributes and templates then stop without an error, while
// a record that still lacks its name or description fails.
class ReadPass
{
public:
  ReadPass(std::string_view bytes, TaggingData& data) : m_reader(bytes), m_data(data) {}

  void Run()
  {
    if (!skipToStart(m_reader, false))
      return;
    for (TaggingRecord& record : m_data.records)
    {
      readNameAndDescription(record);
      for (TaggingPage& page : record.pages)
        if (!m_atEnd)
          readPage(page);
      if (!m_atEnd)
        readTemplates(record);
      else
        dropTemplatesIfUnread(record, false);
    }
    // Keeps names in record order, so the same index refers to the same record in both lists.
    for (const TaggingRecord& record : m_data.records)
      m_data.names.push_back(record.name);
  }

private:
  Line next()
  {
    Line line = m_reader.NextMeaningful();
    m_atEnd   = line.kind == Line::kEnd;
    return line;
  }

  // Passes over other lines until both texts are found; meeting PAGE_INDEX or the end first is a
  // format error.
  void readNameAndDescription(TaggingRecord& record)
  {
    bool name = false, description = false;
    while (!(name && description))
    {
      const Line line = next();
      if (m_atEnd || line.Is("PAGE_INDEX"))
        fail();
      if (line.Is("FEATURE_NAME"))
      {
        record.name = quotedText(line);
        name        = true;
      }
      else if (line.Is("FEATURE_DESCRIPTION"))
      {
        record.description = quotedText(line);
        description        = true;
      }
    }
  }

  // Reads the page head, then the attributes if the page adds any. The head of a visible page is
  // complete once PAGE_NAME and PAGE_ADD_ATTRS were both seen.
  void readPage(TaggingPage& page)
  {
    bool named = false, addKnown = false, addAttrs = false;
    for (;;)
    {
      // Tested before the next read, so a PAGE_HIDE YES ahead of the other two keywords ends the
      // page without taking another line. Its counted attributes are dropped, so no template
      // column can refer to them.
      if (page.hidden && !named && !addKnown)
      {
        page.attributeCount = 0;
        page.attributes.clear();
        return;
      }
      if (!page.hidden && named && addKnown)
        break;
      const Line line = next();
      if (m_atEnd)
        return;
      if (line.Is("PAGE_HIDE"))
        page.hidden = yesNoOrFail(line) ? 1 : 0;
      else if (line.Is("PAGE_NAME"))
      {
        page.name = quotedText(line);
        named     = true;
      }
      else if (line.Is("PAGE_ADD_ATTRS"))
      {
        addAttrs = yesNoOrFail(line);
        addKnown = true;
      }
    }
    // Attributes counted on a page that says it adds none would be left unread.
    if (!addAttrs)
    {
      if (!page.attributes.empty())
        fail();
      return;
    }
    for (TaggingAttribute& attribute : page.attributes)
      if (!m_atEnd)
        readAttribute(attribute);
  }

  // Takes the lines in any order until all five keywords and the counted number of values were
  // seen. A new page, the template block or the end of the file stops it early, and what was not
  // reached keeps its initial content.
  void readAttribute(TaggingAttribute& attribute)
  {
    bool shown = false, stored = false, type = false, input = false, defaults = false;
    int  values = 0;
    while (!(shown && stored && type && input && defaults && values == attribute.valueCount))
    {
      const Line line = next();
      if (m_atEnd || line.Is("PAGE_INDEX") || line.Is("FEATURE_TEMPLATES"))
        return;
      if (line.Is("ATTRIBUTE_NAME_SHOWN"))
      {
        attribute.shownName = quotedText(line);
        shown               = true;
      }
      else if (line.Is("ATTRIBUTE_NAME_STORED"))
      {
        attribute.storedName = quotedText(line);
        stored               = true;
      }
      else if (line.Is("ATTRIBUTE_TYPE"))
      {
        const auto w = word(line);
        if (!w)
          fail();
        // An unknown type word is no error: it is stored as kTaggingAttrUnset and still counts as
        // a type seen.
        attribute.type = *w == "CAM_TAGGING_ATTR_REAL"     ? kTaggingAttrReal
                         : *w == "CAM_TAGGING_ATTR_STRING" ? kTaggingAttrString
                         : *w == "CAM_TAGGING_ATTR_INT"    ? kTaggingAttrInt
                                                           : kTaggingAttrUnset;
        type           = true;
      }
      else if (line.Is("INPUT_ALLOWED"))
      {
        attribute.inputAllowed = yesNoOrFail(line) ? 1 : 0;
        input                  = true;
      }
      else if (line.Is("DEFAULT_VALUES"))
      {
        // The answer must be YES or NO but is not stored.
        yesNoOrFail(line);
        defaults = true;
      }
      else if (line.Is("VALUE"))
      {
        // Refuses a value beyond the counted number, so values holds at most valueCount + 1
        // entries.
        if (values == attribute.valueCount)
          fail();
        attribute.values.push_back(quotedText(line));
        ++values;
      }
    }
  }

  // The column of a field of the column line: the shown name of an attribute of the record (a
  // later match replaces an earlier one), or one of the direction components.
  static TaggingTemplateField column(const TaggingRecord& record, const std::string& text)
  {
    TaggingTemplateField field;
    field.text   = text;
    field.length = static_cast<int>(text.size());
    // Tested first, so a direction component wins over an attribute with the same shown name. The
    // indexes are consecutive: J gives kTaggingColumnI + 1.
    if (text == "I" || text == "J" || text == "K")
    {
      field.attributeIndex = kTaggingColumnI + (text[0] - 'I');
      return field;
    }
    bool found = false;
    for (int p = 0; p < kPageCount; ++p)
      for (std::size_t a = 0; a < record.pages[p].attributes.size(); ++a)
        if (record.pages[p].attributes[a].shownName == text)
        {
          field.pageIndex      = p;
          field.attributeIndex = static_cast<int>(a);
          found                = true;
        }
    if (!found)
      fail();
    return field;
  }

  static void fillEntry(TaggingTemplate& entry, const BarList& list)
  {
    // The entry has as many slots as bars were counted; more fields than that would be written
    // past its end.
    if (list.fields.size() > entry.fields.size())
      fail();
    entry.text       = list.text;
    entry.fieldCount = static_cast<int>(list.fields.size());
  }

  void readColumns(TaggingRecord& record, const Line& line)
  {
    if (record.templates.empty())
      fail();
    const BarList    list  = barList(line);
    TaggingTemplate& entry = record.templates[0];
    fillEntry(entry, list);
    for (std::size_t f = 0; f < list.fields.size(); ++f)
      entry.fields[f] = column(record, list.fields[f]);
  }

  // Needs the column entry from readColumns: the equal field count gives each field of the row its
  // column, whose page and attribute indexes it takes over.
  static void readRow(TaggingRecord& record, TaggingTemplate& row, const Line& line)
  {
    const TaggingTemplate& columns = record.templates[0];
    const BarList          list    = barList(line);
    if (static_cast<int>(list.fields.size()) != columns.fieldCount)
      fail();
    const std::vector<std::string>& fields = list.fields;
    fillEntry(row, list);
    for (std::size_t f = 0; f < fields.size(); ++f)
    {
      const TaggingTemplateField& col   = columns.fields[f];
      TaggingTemplateField&       field = row.fields[f];
      field.pageIndex                   = col.pageIndex;
      field.attributeIndex              = col.attributeIndex;
      field.text                        = fields[f];
      field.length                      = static_cast<int>(fields[f].size());
      // A direction component has no attribute behind it, so the lookup below must not run with
      // its index.
      if (col.attributeIndex >= kTaggingColumnI)
        continue;
      const TaggingAttribute& attribute =
          record.pages[col.pageIndex].attributes[col.attributeIndex];
      if (attribute.inputAllowed)
        continue;
      // The blank first value counts only beside listed values: an attribute with none and
      // without free input accepts no field at all.
      bool listed = false;
      // With 5 and 6 listed, the entries are a blank, 5 and 6: a field of 5 or of one blank
      // passes, while 7 fails with the dialog.
      if (attribute.valueCount > 0)
        for (const std::string& value : attribute.values)
          listed = listed || value == fields[f];
      if (!listed)
        fail("VALUE IN TEMPLATE NOT INCLUDED IN THE DEFAULT VALUES.");
    }
  }

  // Ends as soon as FEATURE_TEMPLATES says NO, or once the column line and the counted number of
  // rows were read. A FEATURE_NAME, END_DATA_RECORD or the end of the file stops it too.
  void readTemplates(TaggingRecord& record)
  {
    bool known = false, on = false, columns = false;
    int  rows = 0;
    while (!(known && (!on || (columns && rows == record.templateCount))))
    {
      const Line line = next();
      if (m_atEnd || line.Is("FEATURE_NAME") || line.Is("END_DATA_RECORD"))
        break;
      if (line.Is("FEATURE_TEMPLATES"))
      {
        on    = yesNoOrFail(line);
        known = true;
        // The array is empty when countPass saw no YES for this record; entry 0 for the columns
        // would then not exist.
        if (on && record.templates.empty())
          fail();
      }
      else if (on && line.Is("TEMPLATE_ATTRNAMES"))
      {
        if (columns)
          fail();
        readColumns(record, line);
        columns = true;
      }
      else if (on && columns && line.Is("TEMPLATE"))
      {
        if (rows == record.templateCount)
          fail();
        // Counted up before use because entry 0 is the column line: the first row goes to
        // templates[1].
        ++rows;
        readRow(record, record.templates[rows], line);
      }
    }
    dropTemplatesIfUnread(record, on && columns);
    // The column line's text comes first, so the list is one longer than templateCount.
    if (record.hasTemplateTexts)
      for (const TaggingTemplate& entry : record.templates)
        record.templateTexts.push_back(entry.text);
  }

  // A record whose template block ended without templates keeps none, so that its counts and its
  // arrays agree.
  static void dropTemplatesIfUnread(TaggingRecord& record, bool read)
  {
    record.hasTemplateTexts = read;
    if (read)
      return;
    record.templateCount = 0;
    record.templates.clear();
  }

  LineReader   m_reader;
  TaggingData& m_data;
  bool         m_atEnd = false;
};
} // namespace

// Runs both passes and turns their exceptions into result codes. *data is written only on success
// and then belongs to the caller, who frees it with MFM_free_tagging_data. A null text with size 0
// counts as empty and succeeds with no records.
int MFM_read_tagging_text(const char* text, std::size_t size, TaggingData** data)
{
  if (!data || (!text && size > 0))
    return kTaggingFormatError;
  const std::string_view bytes(text ? text : "", size);
  try
  {
    auto result = allocate(countPass(bytes));
    ReadPass(bytes, *result).Run();
    *data = result.release();
    return kTaggingRead;
  }
  catch (const FormatError&)
  {
    return kTaggingFormatError;
  }
  catch (const std::bad_alloc&)
  {
    return kTaggingNoMemory;
  }
  catch (const std::length_error&)
  {
    // A count too large for a container is reported like exhausted memory.
    return kTaggingNoMemory;
  }
}

// Loads the whole file first, in blocks of up to 8192 bytes, because the text is walked twice; the
// parser's result code is passed on unchanged.
int MFM_read_tagging_file(const char* path, TaggingData** data)
{
  std::FILE* file = SYSS_fopen(path, "r");
  if (!file)
    return kTaggingCannotOpen;
  std::string bytes;
  try
  {
    char        buffer[8192];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      bytes.append(buffer, n);
  }
  catch (const std::bad_alloc&)
  {
    // The handle is a bare pointer without an owner, so this path has to close it itself.
    std::fclose(file);
    return kTaggingNoMemory;
  }
  // fread returns 0 both at the end and on an error, so the loop cannot tell them apart. The flag
  // must be read before fclose, after which the handle is invalid.
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError)
    return kTaggingCannotOpen;
  return MFM_read_tagging_text(bytes.data(), bytes.size(), data);
}

// Accepts null, which delete ignores.
void MFM_free_tagging_data(TaggingData* data)
{
  delete data;
}
} // namespace Vorn
