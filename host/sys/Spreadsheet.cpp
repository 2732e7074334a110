/*
 * Reads a CSV file into column titles and text records, then answers lookups on them. Reading
 * splits the text into rows, takes the first as titles and fits the others to that width. A lookup
 * selects records by the values in one column, and the resulting match is then asked for the
 * values of another column. A match refers to its spreadsheet without owning it, so the
 * spreadsheet must outlive it.
 */
#include "sys/Spreadsheet.h"

#include "sys/Error.h"
#include "sys/Memory.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

struct SSP
{
  // SSP_read_csv keeps titles unique under case folding and each record exactly as long as titles,
  // so a column index found here is valid in every record.
  std::vector<std::string>              titles;
  std::vector<std::vector<std::string>> records;

  // Index of the column with that title (case folded), or -1.
  int Column(const UString& title) const
  {
    for (std::size_t i = 0; i < titles.size(); ++i)
      if (UString(titles[i]).equal_i(title))
        return static_cast<int>(i);
    return -1;
  }
};

struct SSP_match
{
  // Borrowed: releasing the match leaves the spreadsheet alone.
  const SSP*               spreadsheet;
  std::vector<std::size_t> records;
};

namespace
{
std::string trimmed(const std::string& text)
{
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos)
    return std::string();
  const std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

struct Row
{
  std::vector<std::string> fields;
  int                      line = 0; // where the row starts, counting from 1
};

// Splits CSV text into rows of fields; blank lines give no row.
std::vector<Row> splitRows(const std::string& text, const char* path)
{
  std::vector<Row> rows;
  std::size_t      i    = 0;
  int              line = 1;
  // Skips a UTF-8 byte order mark, which would otherwise become part of the first title.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
    i = 3;
  while (i < text.size())
  {
    Row row;
    // Kept apart from the running line number because a quoted field may span several lines.
    row.line = line;
    std::string field;
    bool        quoted = false, wasQuoted = false, endOfRow = false;
    auto        finishField = [&]()
    {
      // Blanks inside quotes are kept, those around an unquoted field are dropped.
      row.fields.push_back(wasQuoted ? field : trimmed(field));
      field.clear();
      wasQuoted = false;
    };
    while (!endOfRow)
    {
      // Ends the last row of a file without a final newline. A file that does end in one never
      // gets here with an extra row, as the outer loop stops first.
      if (i >= text.size())
      {
        if (quoted)
          ERROR_RAISE(SSP_ERR_FORMAT, "%s, line %d: quoted field not closed", path, row.line);
        finishField();
        break;
      }
      const char c = text[i++];
      if (quoted)
      {
        // Inside quotes a doubled quote stands for one: "a""b" gives a"b. A single quote character
        // closes the field.
        if (c == '"' && i < text.size() && text[i] == '"')
        {
          field += '"';
          ++i;
        }
        else if (c == '"')
          quoted = false;
        else
        {
          if (c == '\n')
            ++line;
          field += c;
        }
        continue;
      }
      switch (c)
      {
      case '"':
        // Blanks before an opening quote are allowed and discarded; other text there is an error.
        if (!trimmed(field).empty())
          ERROR_RAISE(SSP_ERR_FORMAT, "%s, line %d: quote inside an unquoted field", path, line);
        field.clear();
        quoted = wasQuoted = true;
        break;
      case ',':
        finishField();
        break;
      case '\r':
        // The carriage return of a CR LF pair is dropped and the newline that follows ends the
        // row. A lone one stays in the field.
        if (i < text.size() && text[i] == '\n')
          break;
        field += c;
        break;
      case '\n':
        ++line;
        finishField();
        endOfRow = true;
        break;
      default:
        if (wasQuoted && c != ' ' && c != '\t')
          ERROR_RAISE(SSP_ERR_FORMAT, "%s, line %d: text after a closing quote", path, line);
        if (!wasQuoted)
          field += c;
        break;
      }
    }
    // A line holding only blanks gives one empty field and is skipped, while a line holding only a
    // comma gives two and is kept.
    const bool blank = row.fields.size() == 1 && row.fields[0].empty();
    if (!blank)
      rows.push_back(std::move(row));
  }
  return rows;
}
} // namespace

SSP* SSP_read_csv(const char* path)
{
  if (!path || !*path)
    ERROR_RAISE(SSP_ERR_OPEN, "No spreadsheet file given");
  std::ifstream in(path, std::ios::binary);
  if (!in)
    ERROR_RAISE(SSP_ERR_OPEN, "Cannot open spreadsheet file %s", path);
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad())
    ERROR_RAISE(SSP_ERR_OPEN, "Cannot read spreadsheet file %s", path);

  std::vector<Row> rows = splitRows(content.str(), path);
  if (rows.empty())
    ERROR_RAISE(SSP_ERR_FORMAT, "%s: no column titles", path);
  SSP* spreadsheet    = new SSP;
  spreadsheet->titles = std::move(rows[0].fields);
  // The spreadsheet is held by a raw pointer, so it has to be deleted here if a check raises an
  // error.
  try
  {
    // Titles differing only in case also clash, since Column ignores case and would never reach
    // the second one.
    for (std::size_t i = 0; i < spreadsheet->titles.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (UString(spreadsheet->titles[i]).equal_i(UString(spreadsheet->titles[j])))
          ERROR_RAISE(SSP_ERR_FORMAT, "%s, line %d: column title \"%s\" appears twice", path,
                      rows[0].line, spreadsheet->titles[i].c_str());
    for (std::size_t r = 1; r < rows.size(); ++r)
    {
      std::vector<std::string>& fields = rows[r].fields;
      // Too many fields is an error, but a short row is padded: 2 fields under 3 titles get an
      // empty third.
      if (fields.size() > spreadsheet->titles.size())
        ERROR_RAISE(SSP_ERR_FORMAT, "%s, line %d: %zu fields under %zu column titles", path,
                    rows[r].line, fields.size(), spreadsheet->titles.size());
      fields.resize(spreadsheet->titles.size());
      spreadsheet->records.push_back(std::move(fields));
    }
  }
  catch (...)
  {
    delete spreadsheet;
    throw;
  }
  return spreadsheet;
}

void SSP_delete(SSP* spreadsheet)
{
  delete spreadsheet;
}

SSP_match* SSP_ask_match(const SSP* spreadsheet, const std::vector<UString>& titles,
                         const UString& lookupArgument)
{
  if (!spreadsheet)
    return nullptr;
  const int column = spreadsheet->Column(lookupArgument);
  if (column < 0)
    return nullptr;
  std::vector<std::size_t> found;
  // Results follow the order of titles, then of records, and a record is taken once even if a
  // title is repeated. For titles B, A and records A, B, A the indices found are 1, 0, 2.
  std::vector<bool>        taken(spreadsheet->records.size(), false);
  for (const UString& title : titles)
    for (std::size_t r = 0; r < spreadsheet->records.size(); ++r)
      if (!taken[r] && spreadsheet->records[r][static_cast<std::size_t>(column)] == title.str())
      {
        taken[r] = true;
        found.push_back(r);
      }
  // No hit answers null, as an unknown column does, so a match that exists holds at least one
  // record.
  if (found.empty())
    return nullptr;
  return new SSP_match{spreadsheet, std::move(found)};
}

void SSP_release_match(SSP_match* match)
{
  delete match;
}

int SSP_ask_match_values(const SSP_match* match, const char* valueArgument, char*** values,
                         int* count)
{
  *values = nullptr;
  *count  = 0;
  // The outputs were cleared above, so after an error return the caller can still pass them to
  // SSP_free_string_array.
  if (!match || !valueArgument)
    return SSP_ERR_UNKNOWN_COLUMN;
  const int column = match->spreadsheet->Column(UString(valueArgument));
  if (column < 0)
    return SSP_ERR_UNKNOWN_COLUMN;
  const std::size_t n     = match->records.size();
  char**            array = static_cast<char**>(SM_alloc_persistent(n * sizeof(char*)));
  // Each string is a separate copy, so the array stays usable after the match and the spreadsheet
  // are gone.
  for (std::size_t i = 0; i < n; ++i)
    array[i] = SM_string_copy(
        match->spreadsheet->records[match->records[i]][static_cast<std::size_t>(column)].c_str());
  *values = array;
  *count  = static_cast<int>(n);
  return 0;
}

void SSP_free_string_array(char** values, int count)
{
  if (!values)
    return;
  // The strings go before the array that holds their pointers; count must be the one
  // SSP_ask_match_values gave.
  for (int i = 0; i < count; ++i)
    SM_free(values[i]);
  SM_free(values);
}
