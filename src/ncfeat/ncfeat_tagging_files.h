#pragma once
// The tagging data files ("tagging.dat", "tagging_fea.dat"): for every kind of feature a user may
// tag by hand, its name and description, three dialog pages of attributes (shown and stored names,
// type, allowed values, free input) and optional templates, rows of values for a chosen set of
// columns. The tagged records read them to know which entity attributes a tag put there.
//
// The files are outside input. The reader counts the file first and then reads it into arrays of
// exactly the counted sizes; a reading pass that finds more pages, attributes, values or rows than
// were counted ends with a format error instead of writing past them. Limits: 3072 characters per
// line (the first 3073 characters of a longer line are dropped and the rest read as a new line),
// 399 characters per quoted text (the rest is dropped), per word and per bar-list field, 700 bars
// per bar list (a longer word or bar list is a format error), exactly three pages per record.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace Vorn
{
// Results of MFM_read_tagging_file.
inline constexpr int kTaggingRead        = 0;
inline constexpr int kTaggingCannotOpen  = 1;
inline constexpr int kTaggingFormatError = 2;
inline constexpr int kTaggingNoMemory    = 3;

// Attribute types.
inline constexpr int kTaggingAttrUnset  = -1; // a type word the reader does not know
inline constexpr int kTaggingAttrReal   = 0;
inline constexpr int kTaggingAttrString = 1;
inline constexpr int kTaggingAttrInt    = 2;

// Column indices of the direction components in a template's column entry (page 0).
inline constexpr int kTaggingColumnI = 901;
inline constexpr int kTaggingColumnJ = 902;
inline constexpr int kTaggingColumnK = 903;

struct TaggingTemplateField
{
  int         attributeIndex = 0;
  int         pageIndex      = 0;
  std::string text;
  int         length = 0; // characters of text
};

// One template line: entry 0 of a record describes the columns, the others are rows.
struct TaggingTemplate
{
  std::string                       text; // from the first to the last '|', bars included
  int                               fieldCount = 0;
  std::vector<TaggingTemplateField> fields;
};

struct TaggingAttribute
{
  std::string shownName; // the dialog's label, and the name templates refer to
  std::string storedName;
  int         type         = kTaggingAttrUnset;
  int         inputAllowed = 0;
  int         valueCount   = 0;
  // valueCount + 1 entries: a single blank, then the allowed values in file order.
  std::vector<std::string> values;
};

struct TaggingPage
{
  std::string                   name; // empty for a hidden page
  int                           hidden         = 0;
  int                           attributeCount = 0;
  std::vector<TaggingAttribute> attributes;
};

struct TaggingRecord
{
  std::string                  name;
  std::string                  description;
  int                          pageCount = 3;
  std::array<TaggingPage, 3>   pages;
  int                          templateCount = 0; // rows; templates[0] is the column entry
  std::vector<TaggingTemplate> templates;
  bool                         hasTemplateTexts = false; // false when templates are NO
  std::vector<std::string>     templateTexts;            // templateCount + 1 texts
};

struct TaggingData
{
  int                        recordCount = 0;
  std::vector<TaggingRecord> records;
  std::vector<std::string>   names; // the records' names in file order
};

// Reads one tagging file. 0: *data receives a result that the caller releases with
// MFM_free_tagging_data; 1: the file does not open for reading; 2: format error; 3: out of memory.
// On 1, 2 and 3 *data is left as it was. Warnings of a malformed file go to the host's warning
// dialog ("File Reading Error").
int MFM_read_tagging_file(const char* path, TaggingData** data);
// The same on the bytes of a file already in memory.
int MFM_read_tagging_text(const char* text, std::size_t size, TaggingData** data);
// Releases a result of MFM_read_tagging_file; nothing for null.
void MFM_free_tagging_data(TaggingData* data);
} // namespace Vorn
