#pragma once
// Vorn::DBC: a CAM library database (tool, machine or material library), read from one XML file;
// Vorn::RSET: the records a query selected, as a copy; Vorn::QRY: a transient query.
//
// File. The root <Library kind="tool" version="1" libref="libref" refPrefix="DB(" refSuffix=")">
// names the record attribute that holds each record's library reference (its key, unique in the
// library) and the reference form of the query language (cam/LibraryQuery.h). Classes nest:
// <Class name label cutterType cutterSubtype> (names unique in the library; the cutter type and
// subtype say what a tool of the class is mounted as). <Attribute name type label index> declares
// an attribute (type "d" double, "i" integer, "s" text; index the tool parameter it fills, if any)
// for the class and all its subclasses; one name has one type throughout. <Record> elements sit in
// classes without subclasses only; their XML attributes are values of declared attributes. A file
// that is not so (truncated XML, an undeclared attribute, a record in a class with subclasses, a
// repeated or missing library reference, a value not of its type) is refused with file, line and
// reason (kErrorLibraryFile) and nothing of it is kept. The format is documented in host/README.md.
//
// Queries run against a class: they see the records of the class and of its subclasses, in the
// file's order. A class's query text (AskClassQueryText) selects exactly those records; it is a
// condition on the attribute "class", which every record answers with its class's name and which
// no file may declare. Record sets are copies: later loads or changes do not reach them.
//
// Variables (SetVariable) hold the context of a search. "search_units" restricts the records of a
// library whose records carry "Units" to those of the work part's units: the part-units code
// "0" (millimetre) takes "Metric" records, "1" (inch) "Inch" records; records without "Units"
// are always seen. "machine_description" and "part_material_name" are kept for the library's
// functions to read and restrict nothing in the bundled libraries.
//
// Functions (CallFunction) read inputs and write outputs:
//   "ask_class": input text named by the library-reference attribute -> output text "class", the
//     class of the record of that reference (empty when there is none);
//   "map_class": integer inputs "cutter_type" and "cutter_subtype" -> integer output "num_classes"
//     and text list "class_names", the classes whose tools are mounted as that type and subtype
//     (a class without subtype matches any), in depth-first order.
// An unknown function or a missing input raises kErrorLibFunction. Running a query sets the output
// "class" to the class of its first record (empty when it selected none).

#include "cam/LibraryQuery.h"
#include "sys/UString.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vorn
{
class QRY;

// The selected records of one query, with the columns of the class queried (its own and inherited
// attributes, in declaration order). Values are absent where a record holds none.
class RSET
{
public:
  enum ColumnType : int
  {
    kInteger = 0,
    kDouble  = 1,
    kString  = 2,
  };

  int            AskNumRecords() const { return static_cast<int>(m_keys.size()); }
  int            AskNumColumns() const { return static_cast<int>(m_columns.size()); }
  const UString& AskColumnName(int column) const { return m_columns.at(column).name; }
  int            AskColumnType(int column) const { return m_columns.at(column).type; }
  int            AskColumnIndex(std::string_view name) const; // -1 when none
  // Typed readers: false (output untouched) for an absent value or a column of another type.
  bool AskInt(int record, int column, int* value) const;
  bool AskDouble(int record, int column, double* value) const;
  // Any column as its text as written in the library; false when absent.
  bool AskString(int record, int column, UString* value) const;
  // Writers of the copy: the library the set was read from never sees them. False (nothing
  // written) for a record or column out of range, or a column of another type.
  bool           SetInt(int record, int column, int value);
  bool           SetDouble(int record, int column, double value);
  bool           SetString(int record, int column, const UString& value);
  const UString& AskKey(int record) const { return m_keys.at(record); }
  const UString& AskClassName(int record) const { return m_classes.at(record); }

private:
  friend class DBC;
  bool inRange(int record, int column) const
  {
    return record >= 0 && record < AskNumRecords() && column >= 0 && column < AskNumColumns();
  }
  struct Column
  {
    UString name;
    int     type = kString;
  };
  std::vector<Column>                           m_columns;
  std::vector<UString>                          m_keys, m_classes;
  std::vector<std::vector<CamHost::QueryValue>> m_values; // per record, per column
};

class DBC
{
public:
  struct Class; // opaque to callers: handles are only passed back to the library

  // Raises kErrorLibraryFile for a missing, unreadable or damaged file (see above).
  static std::unique_ptr<DBC> Load(const std::string& path);
  static std::unique_ptr<DBC> LoadFromText(std::string_view xml, const std::string& sourceName);
  ~DBC();

  const UString& AskKind() const { return m_kind; }
  const UString& AskSourcePath() const { return m_source; }
  // The record attribute holding library references, and the reference form's prefix and suffix.
  const UString& AskLibrefAttributeName() const { return m_librefName; }
  const UString& AskRefPrefix() const { return m_prefix; }
  const UString& AskRefSuffix() const { return m_suffix; }
  // Both in one call, as the exchangers read them.
  void AskRefAffixes(UString* prefix, UString* suffix) const
  {
    if (prefix)
      *prefix = m_prefix;
    if (suffix)
      *suffix = m_suffix;
  }

  std::vector<const Class*> AskRootClasses() const;
  std::vector<const Class*> AskSubClasses(const Class* parent) const;    // roots for null
  const Class*              AskClassOfName(std::string_view name) const; // null when none
  const UString&            AskClassName(const Class* cls) const;
  const UString&            AskClassLabel(const Class* cls) const;
  // Cutter type and subtype of tools of the class; -1 when the class gives none.
  int AskCutterType(const Class* cls) const;
  int AskCutterSubtype(const Class* cls) const;
  // Attributes of the class, inherited ones first, in declaration order.
  std::vector<UString> AskClassAttributeNames(const Class* cls) const;
  // Of a declared attribute name: type letter ('\0' when undeclared), label, tool parameter index
  // (-1 when none).
  char    AskAttributeType(std::string_view name) const;
  UString AskAttributeLabel(std::string_view name) const;
  int     AskAttributeIndex(std::string_view name) const;
  UString AskClassQueryText(const Class* cls) const;
  int     AskNumRecords() const;

  // The records of the class and its subclasses that the query selects, in file order, with the
  // search variables applied. Raises kErrorQuerySyntax for a query text not of the language.
  std::unique_ptr<RSET> Execute(const QRY& query, const Class* cls);

  void    SetVariable(const std::string& name, const UString& value);
  UString AskVariable(const std::string& name) const; // empty when unset
  void    ClearVariables();

  void SetInput(const std::string& name, const UString& value);
  void SetInput(const std::string& name, int value);
  void CallFunction(const std::string& name);
  bool AskOutput(const std::string& name, UString* value) const;
  bool AskOutput(const std::string& name, int* value) const;
  bool AskOutput(const std::string& name, std::vector<UString>* values) const;

private:
  DBC();
  struct Attribute;
  struct Record;
  struct Outputs;
  class Reader;
  const Record* findRecord(std::string_view libref) const;
  bool          seenUnderUnits(const Record& record) const;
  int           attributeId(std::string_view name) const;

  UString                                 m_kind, m_source, m_librefName, m_prefix, m_suffix;
  std::vector<std::unique_ptr<Class>>     m_classes; // depth-first order
  std::vector<Attribute>                  m_attributes;
  std::vector<Record>                     m_records;
  std::map<std::string, int, std::less<>> m_attributeIds;
  std::map<std::string, int, std::less<>> m_recordOfLibref;
  std::map<std::string, UString>          m_variables;
  std::map<std::string, UString>          m_textInputs;
  std::map<std::string, int>              m_intInputs;
  std::unique_ptr<Outputs>                m_outputs;
  int                                     m_unitsId = -1;
};

// A transient query: a condition text, checked when made, combined with more conditions.
class QRY
{
public:
  // Raises kErrorQuerySyntax for a text not of the language.
  explicit QRY(const UString& text);
  const UString& AskText() const { return m_text; }
  // Combines a further condition: mode 1 both must hold (AND), mode 2 either (OR). Each side is
  // kept in parentheses so the combination means what it says whatever the texts hold.
  void AddCondition(const UString& condition, int mode);
  // Nothing to release beyond the object itself; kept for callers written against the host.
  void Release() {}

private:
  UString m_text;
};

struct QRY_transFactory
{
  static std::unique_ptr<QRY> transient_query(const UString& text);
};
} // namespace Vorn
