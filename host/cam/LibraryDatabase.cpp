/*
 * Reads an XML library into flat tables of classes, attributes and records, then answers queries
 * and small named functions from them. DBC::LoadFromText hands a new DBC to Reader, which fills
 * the tables in one pass and raises at the first fault it meets. The tables refer to each other by
 * pointer or position, so their order must stay fixed after loading. Execute parses the text of a
 * QRY, binds attribute names to ids, walks the leaf classes and copies matching rows into an RSET.
 * Variables and inputs stay set between calls, and Execute and CallFunction write to the same
 * outputs.
 */
#include "cam/LibraryDatabase.h"

#include "cam/CamErrors.h"
#include "sys/Error.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Vorn
{
namespace
{
// Name of the built-in attribute that Run registers as id 0 and readRecord fills with the class
// name. readAttribute refuses it in a file, so the id has one meaning.
constexpr std::string_view kClassAttribute = "class";
} // namespace

// One node of the class tree. DBC::m_classes owns the nodes, so parent and children are plain
// pointers; they stay valid while that vector grows, because the nodes sit on the heap. Attributes
// and records are positions in the database's tables.
struct DBC::Class
{
  UString              name, label;
  int                  cutterType = -1, cutterSubtype = -1;
  const Class*         parent = nullptr;
  std::vector<Class*>  children;
  std::vector<int>     attributes; // own and inherited ids, inherited first
  std::vector<int>     records;    // own records (leaf classes only)
  std::vector<UString> leafNames;  // leaves at or below, depth first
};

// An attribute's id is its position in DBC::m_attributes. One entry serves all classes that
// declare the name, so label and index come from the declaration read first.
struct DBC::Attribute
{
  UString name, label;
  char    type  = 's';
  int     index = -1;
};

// A record has a slot for each attribute of the whole library, not just those of its class, so an
// id can index values directly whichever class declared it.
struct DBC::Record
{
  const Class*                     cls = nullptr;
  UString                          libref;
  std::vector<CamHost::QueryValue> values; // by attribute id
};

struct DBC::Outputs
{
  std::map<std::string, UString>              texts;
  std::map<std::string, int>                  ints;
  std::map<std::string, std::vector<UString>> lists;
};

DBC::DBC() : m_outputs(std::make_unique<Outputs>()) {}
DBC::~DBC() = default;

// ---- reading ----

class DBC::Reader
{
public:
  Reader(DBC& db, std::string_view text, const std::string& source)
      : m_db(db), m_text(text), m_source(source)
  {
  }

  void Run()
  {
    pugi::xml_document     doc;
    pugi::xml_parse_result parsed =
        doc.load_buffer(m_text.data(), m_text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
      fail(static_cast<std::ptrdiff_t>(parsed.offset), parsed.description());
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "Library")
      fail(root, "the root element is not <Library>");
    checkAttributes(root, {"kind", "version", "libref", "refPrefix", "refSuffix"});
    if (std::string_view(root.attribute("version").as_string("1")) != "1")
      fail(root, "library version not 1");
    m_db.m_kind       = UString(root.attribute("kind").as_string());
    m_db.m_librefName = UString(root.attribute("libref").as_string());
    m_db.m_prefix     = UString(root.attribute("refPrefix").as_string());
    m_db.m_suffix     = UString(root.attribute("refSuffix").as_string());
    if (m_db.m_kind.empty() || m_db.m_librefName.empty())
      fail(root, "<Library> needs kind and libref");
    // The built-in entry must go in first, as readRecord writes the class name to slot 0 and
    // refuses a file attribute with id 0.
    m_db.m_attributes.push_back({UString(kClassAttribute), UString("Class"), 's', -1});
    m_db.m_attributeIds.emplace(std::string(kClassAttribute), 0);
    for (pugi::xml_node child : root.children())
    {
      if (child.type() != pugi::node_element)
        continue;
      if (std::string_view(child.name()) != "Class")
        fail(child, "only <Class> elements may sit in <Library>");
      readClass(child, nullptr);
    }
    if (m_db.m_classes.empty())
      fail(root, "the library has no class");
    // Records read early were sized to the attributes known then. If 4 were known and later
    // classes add 2, the slots grow from 4 to 6 here, so a query may name any attribute and find
    // an empty slot instead of running past the end.
    for (Record& r : m_db.m_records)
      r.values.resize(m_db.m_attributes.size());
    // Looked up after reading because any class may declare Units; -1 switches off the test in
    // seenUnderUnits.
    auto units     = m_db.m_attributeIds.find(std::string_view("Units"));
    m_db.m_unitsId = units == m_db.m_attributeIds.end() ? -1 : units->second;
  }

private:
  [[noreturn]] void fail(std::ptrdiff_t offset, const std::string& reason) const
  {
    const std::size_t end = std::min<std::size_t>(offset < 0 ? 0 : offset, m_text.size());
    const long line = 1 + std::count(m_text.begin(), m_text.begin() + static_cast<long>(end), '\n');
    ERROR_RAISE(Vorn::CamHost::kErrorLibraryFile, "%s:%ld: %s", m_source.c_str(), line,
                reason.c_str());
  }
  [[noreturn]] void fail(pugi::xml_node node, const std::string& reason) const
  {
    fail(node.offset_debug(), reason);
  }

  void checkAttributes(pugi::xml_node node, std::initializer_list<std::string_view> allowed) const
  {
    for (pugi::xml_attribute a : node.attributes())
      if (std::find(allowed.begin(), allowed.end(), std::string_view(a.name())) == allowed.end())
        fail(node, std::string("unknown attribute \"") + a.name() + "\" of <" + node.name() + ">");
  }

  int readInt(pugi::xml_node node, const char* name, int fallback) const
  {
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
      return fallback;
    int value = 0;
    if (!parseInt(a.value(), &value))
      fail(node, std::string(name) + " is not an integer");
    return value;
  }

  static bool parseInt(const char* text, int* value)
  {
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for a new one.
    errno          = 0;
    char*      end = nullptr;
    const long v   = std::strtol(text, &end, 10);
    // The whole text must be used: an empty text leaves end at its start, and 12mm leaves end at
    // the first m. The range test is needed where long is wider than int, as with 3000000000.
    if (end == text || *end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX)
      return false;
    *value = static_cast<int>(v);
    return true;
  }

  static bool parseDouble(const char* text, double* value)
  {
    errno      = 0;
    char*  end = nullptr;
    double v   = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(v))
      return false;
    *value = v;
    return true;
  }

  // Reads one class and, by recursion, those below it. A class is stored before its subclasses,
  // which gives m_classes its depth-first order and lets the name check see the parents too.
  // Attributes are taken as they are met, records after the loop, and leaf names last, once those
  // of the subclasses are known.
  void readClass(pugi::xml_node node, Class* parent)
  {
    checkAttributes(node, {"name", "label", "cutterType", "cutterSubtype"});
    auto cls  = std::make_unique<Class>();
    cls->name = UString(node.attribute("name").as_string());
    if (cls->name.empty())
      fail(node, "<Class> without name");
    if (m_db.AskClassOfName(cls->name.str()))
      fail(node, "class \"" + cls->name.str() + "\" is defined twice");
    cls->label         = UString(node.attribute("label").as_string(cls->name.utf8()));
    cls->parent        = parent;
    // A class of type 2 passes 2 on to a subclass that names no type. The subtype falls back to -1
    // instead, which map_class takes as matching any subtype.
    cls->cutterType    = readInt(node, "cutterType", parent ? parent->cutterType : -1);
    cls->cutterSubtype = readInt(node, "cutterSubtype", -1);
    // The subclass gets a copy of the list as it stands now, which is why readAttribute refuses to
    // add to a class that already has subclasses.
    if (parent)
      cls->attributes = parent->attributes;
    Class* self = cls.get();
    m_db.m_classes.push_back(std::move(cls));
    if (parent)
      parent->children.push_back(self);

    // Records are held back until all child elements are read, so that each sees the full
    // attribute list and a subclass standing after a record is still noticed.
    std::vector<pugi::xml_node> records;
    for (pugi::xml_node child : node.children())
    {
      if (child.type() != pugi::node_element)
        continue;
      const std::string_view kind = child.name();
      if (kind == "Attribute")
        readAttribute(child, *self);
      else if (kind == "Class")
        readClass(child, self);
      else if (kind == "Record")
        records.push_back(child);
      else
        fail(child, "unknown element <" + std::string(kind) + "> in <Class>");
    }
    if (!records.empty() && !self->children.empty())
      fail(records.front(),
           "class \"" + self->name.str() + "\" has subclasses and may hold no records");
    for (pugi::xml_node r : records)
      readRecord(r, *self);
    // With leaves A and B below one child and C below the next, the list becomes A, B, C; a class
    // without subclasses lists just itself.
    if (self->children.empty())
      self->leafNames.push_back(self->name);
    else
      for (const Class* c : self->children)
        self->leafNames.insert(self->leafNames.end(), c->leafNames.begin(), c->leafNames.end());
  }

  void readAttribute(pugi::xml_node node, Class& cls)
  {
    checkAttributes(node, {"name", "type", "label", "index"});
    const std::string name = node.attribute("name").as_string();
    const std::string type = node.attribute("type").as_string();
    if (name.empty())
      fail(node, "<Attribute> without name");
    if (name == kClassAttribute)
      fail(node, "the attribute name \"class\" is reserved for the record's class");
    if (type != "d" && type != "i" && type != "s")
      fail(node, "attribute \"" + name + "\" has type \"" + type + "\", not d, i or s");
    if (!cls.children.empty() || !cls.records.empty())
      fail(node, "attribute \"" + name + "\" is declared after subclasses or records");
    int  id = -1;
    auto it = m_db.m_attributeIds.find(name);
    if (it == m_db.m_attributeIds.end())
    {
      id = static_cast<int>(m_db.m_attributes.size());
      m_db.m_attributes.push_back({UString(name),
                                   UString(node.attribute("label").as_string(name.c_str())),
                                   type[0], readInt(node, "index", -1)});
      m_db.m_attributeIds.emplace(name, id);
    }
    else
    {
      // A name shared by unrelated classes must keep its type, as AskAttributeType answers by name
      // alone. Label and index of the later declaration are not read.
      id = it->second;
      if (m_db.m_attributes[static_cast<std::size_t>(id)].type != type[0])
        fail(node, "attribute \"" + name + "\" is declared with another type elsewhere");
    }
    // The list includes inherited ids, so a subclass cannot declare its parent's attribute again.
    if (std::find(cls.attributes.begin(), cls.attributes.end(), id) != cls.attributes.end())
      fail(node,
           "attribute \"" + name + "\" is declared twice for class \"" + cls.name.str() + "\"");
    cls.attributes.push_back(id);
  }

  // Checks the values against the class's attributes and gathers them by id, then stores the
  // record. The key map and cls.records both get the position the record is about to take in
  // m_records, so the push_back must come last.
  void readRecord(pugi::xml_node node, Class& cls)
  {
    Record r;
    r.cls = &cls;
    std::vector<std::pair<int, CamHost::QueryValue>> values;
    for (pugi::xml_attribute a : node.attributes())
    {
      const std::string_view name = a.name();
      auto                   it   = m_db.m_attributeIds.find(name);
      if (it == m_db.m_attributeIds.end() || it->second == 0 ||
          std::find(cls.attributes.begin(), cls.attributes.end(), it->second) ==
              cls.attributes.end())
        fail(node, "attribute \"" + std::string(name) + "\" is not declared for class \"" +
                       cls.name.str() + "\"");
      const Attribute& att = m_db.m_attributes[static_cast<std::size_t>(it->second)];
      int              i   = 0;
      double           d   = 0.0;
      // The parse only validates. QueryValue::Of keeps the value's text, so AskString later gives
      // back what the file held.
      if ((att.type == 'i' && !parseInt(a.value(), &i)) ||
          (att.type == 'd' && !parseDouble(a.value(), &d)))
        fail(node, "value \"" + std::string(a.value()) + "\" of \"" + std::string(name) +
                       "\" is not " + (att.type == 'i' ? "an integer" : "a number"));
      values.emplace_back(it->second, CamHost::QueryValue::Of(a.value()));
      if (name == m_db.m_librefName.str())
        r.libref = UString(a.value());
    }
    if (r.libref.empty())
      fail(node, "record without " + m_db.m_librefName.str());
    if (!m_db.m_recordOfLibref.emplace(r.libref.str(), static_cast<int>(m_db.m_records.size()))
             .second)
      fail(node, "library reference \"" + r.libref.str() + "\" is used twice");
    // Slots of attributes the record does not set stay default values, distinct from those made by
    // QueryValue::Of, which marks its result as present.
    r.values.resize(m_db.m_attributes.size());
    for (auto& [id, v] : values)
      r.values[static_cast<std::size_t>(id)] = std::move(v);
    r.values[0] = CamHost::QueryValue::Of(cls.name.str());
    cls.records.push_back(static_cast<int>(m_db.m_records.size()));
    m_db.m_records.push_back(std::move(r));
  }

  DBC&               m_db;
  std::string_view   m_text;
  const std::string& m_source;
};

std::unique_ptr<DBC> DBC::LoadFromText(std::string_view xml, const std::string& sourceName)
{
  std::unique_ptr<DBC> db(new DBC());
  db->m_source = UString(sourceName);
  Reader(*db, xml, sourceName).Run();
  return db;
}

std::unique_ptr<DBC> DBC::Load(const std::string& path)
{
  // Far more than any tool library holds: ten thousand records are a few megabytes.
  constexpr std::uintmax_t kMaxBytes = std::uintmax_t(256) << 20;
  return LoadFromText(CamHost::ReadDataFile(path, kMaxBytes, "a tool library",
                                            CamHost::kErrorLibraryFile,
                                            "the library file cannot be read"),
                      path);
}

// ---- classes and attributes ----

std::vector<const DBC::Class*> DBC::AskRootClasses() const
{
  return AskSubClasses(nullptr);
}

std::vector<const DBC::Class*> DBC::AskSubClasses(const Class* parent) const
{
  std::vector<const Class*> out;
  if (parent)
    out.assign(parent->children.begin(), parent->children.end());
  else
    for (const auto& c : m_classes)
      if (!c->parent)
        out.push_back(c.get());
  return out;
}

const DBC::Class* DBC::AskClassOfName(std::string_view name) const
{
  for (const auto& c : m_classes)
    if (c->name.str() == name)
      return c.get();
  return nullptr;
}

const UString& DBC::AskClassName(const Class* cls) const
{
  return cls->name;
}
const UString& DBC::AskClassLabel(const Class* cls) const
{
  return cls->label;
}
int DBC::AskCutterType(const Class* cls) const
{
  return cls->cutterType;
}
int DBC::AskCutterSubtype(const Class* cls) const
{
  return cls->cutterSubtype;
}

std::vector<UString> DBC::AskClassAttributeNames(const Class* cls) const
{
  std::vector<UString> out;
  for (int id : cls->attributes)
    out.push_back(m_attributes[static_cast<std::size_t>(id)].name);
  return out;
}

// Gives 0 for the built-in class attribute and -1 for an unknown name, so callers must test for a
// negative id, not for zero.
int DBC::attributeId(std::string_view name) const
{
  auto it = m_attributeIds.find(name);
  return it == m_attributeIds.end() ? -1 : it->second;
}

char DBC::AskAttributeType(std::string_view name) const
{
  const int id = attributeId(name);
  return id < 0 ? '\0' : m_attributes[static_cast<std::size_t>(id)].type;
}

UString DBC::AskAttributeLabel(std::string_view name) const
{
  const int id = attributeId(name);
  return id < 0 ? UString() : m_attributes[static_cast<std::size_t>(id)].label;
}

int DBC::AskAttributeIndex(std::string_view name) const
{
  const int id = attributeId(name);
  return id < 0 ? -1 : m_attributes[static_cast<std::size_t>(id)].index;
}

// Joins one comparison per leaf with OR. With affixes DB( and ) and leaves Drill and Mill, the
// text is ([DB(class)] == [Drill] OR [DB(class)] == [Mill]). The outer parentheses keep the group
// whole when a caller appends AND, which binds tighter than OR; a single leaf needs none.
UString DBC::AskClassQueryText(const Class* cls) const
{
  const UString ref =
      QRY_quote_operand(m_prefix.str() + std::string(kClassAttribute) + m_suffix.str());
  std::string text;
  for (const UString& leaf : cls->leafNames)
  {
    if (!text.empty())
      text += " OR ";
    text += ref.str() + " == " + QRY_quote_operand(leaf).str();
  }
  return UString(cls->leafNames.size() > 1 ? "(" + text + ")" : text);
}

// ---- queries ----

const DBC::Record* DBC::findRecord(std::string_view libref) const
{
  auto it = m_recordOfLibref.find(libref);
  return it == m_recordOfLibref.end() ? nullptr : &m_records[static_cast<std::size_t>(it->second)];
}

// Hides a record only when the library has Units, search_units is set and the record gives a
// value. Under code 0 the text must then be exactly Metric, so an Inch record is hidden; a code
// other than 0 or 1 hides nothing.
bool DBC::seenUnderUnits(const Record& record) const
{
  if (m_unitsId < 0)
    return true;
  auto units = m_variables.find("search_units");
  if (units == m_variables.end() || units->second.empty())
    return true;
  const CamHost::QueryValue& v = record.values[static_cast<std::size_t>(m_unitsId)];
  if (!v.present)
    return true;
  if (units->second.str() == "0")
    return v.text == "Metric";
  if (units->second.str() == "1")
    return v.text == "Inch";
  return true;
}

// Parses the text again on each call, because the library's affixes are known only here: QRY
// checks its text without them. cls must not be null, as its attributes become the columns.
std::unique_ptr<RSET> DBC::Execute(const QRY& query, const Class* cls)
{
  CamHost::QueryCondition condition =
      CamHost::QueryCondition::Parse(query.AskText().str(), m_prefix.str(), m_suffix.str());
  // Names are resolved once, before the record loop, so each test just indexes values. An unknown
  // name gets -1, and a comparison that uses it is then false for each record.
  condition.Bind([this](std::string_view name) { return attributeId(name); });

  auto rset = std::unique_ptr<RSET>(new RSET());
  // Columns come from the queried class, so an attribute declared only in a subclass can be used
  // in the condition but does not show in the result.
  for (int id : cls->attributes)
  {
    const Attribute& a = m_attributes[static_cast<std::size_t>(id)];
    rset->m_columns.push_back(
        {a.name, a.type == 'i' ? RSET::kInteger : (a.type == 'd' ? RSET::kDouble : RSET::kString)});
  }
  // The class's records are its own or, for a class with subclasses, those of its leaves.
  std::vector<const Class*> stack{cls};
  std::vector<const Class*> leaves;
  // Depth-first walk without recursion. Children go on the stack in reverse: for A, B the pushes
  // are B, A, so A is popped first and file order is kept.
  while (!stack.empty())
  {
    const Class* c = stack.back();
    stack.pop_back();
    if (c->children.empty())
      leaves.push_back(c);
    for (auto it = c->children.rbegin(); it != c->children.rend(); ++it)
      stack.push_back(*it);
  }
  for (const Class* leaf : leaves)
    for (int r : leaf->records)
    {
      const Record& record = m_records[static_cast<std::size_t>(r)];
      if (!seenUnderUnits(record))
        continue;
      if (!condition.Holds([&record](int id)
                           { return &record.values[static_cast<std::size_t>(id)]; }))
        continue;
      // The three vectors must grow together, as AskNumRecords counts only the keys and the
      // readers index m_values within that count.
      rset->m_keys.push_back(record.libref);
      rset->m_classes.push_back(record.cls->name);
      std::vector<CamHost::QueryValue> row;
      row.reserve(cls->attributes.size());
      for (int id : cls->attributes)
        row.push_back(record.values[static_cast<std::size_t>(id)]);
      rset->m_values.push_back(std::move(row));
    }
  // Replaces the answer of an earlier ask_class, as both write the output named class.
  m_outputs->texts["class"] = rset->m_classes.empty() ? UString() : rset->m_classes.front();
  return rset;
}

// ---- variables, functions ----

void DBC::SetVariable(const std::string& name, const UString& value)
{
  m_variables[name] = value;
}

UString DBC::AskVariable(const std::string& name) const
{
  auto it = m_variables.find(name);
  return it == m_variables.end() ? UString() : it->second;
}

void DBC::ClearVariables()
{
  m_variables.clear();
}

void DBC::SetInput(const std::string& name, const UString& value)
{
  m_textInputs[name] = value;
}

void DBC::SetInput(const std::string& name, int value)
{
  m_intInputs[name] = value;
}

// Inputs are left in place after a call, so a later call sees the old values unless they are set
// again. A raise for an unknown name or a missing input comes before any output is written.
void DBC::CallFunction(const std::string& name)
{
  if (name == "ask_class")
  {
    auto in = m_textInputs.find(m_librefName.str());
    if (in == m_textInputs.end())
      ERROR_RAISE(Vorn::CamHost::kErrorLibFunction, "ask_class needs the input %s",
                  m_librefName.utf8());
    const Record* r           = findRecord(in->second.str());
    m_outputs->texts["class"] = r ? r->cls->name : UString();
    return;
  }
  if (name == "map_class")
  {
    auto type    = m_intInputs.find("cutter_type");
    auto subtype = m_intInputs.find("cutter_subtype");
    if (type == m_intInputs.end() || subtype == m_intInputs.end())
      ERROR_RAISE(Vorn::CamHost::kErrorLibFunction,
                  "map_class needs the inputs cutter_type and cutter_subtype");
    std::vector<UString> names;
    // Only leaves are offered. With inputs 2 and 5, a leaf of type 2 and subtype -1 matches, while
    // one of type 2 and subtype 3 does not.
    for (const auto& c : m_classes)
      if (c->children.empty() && c->cutterType == type->second &&
          (c->cutterSubtype < 0 || c->cutterSubtype == subtype->second))
        names.push_back(c->name);
    // The count must be taken before names is moved away in the next statement.
    m_outputs->ints["num_classes"]  = static_cast<int>(names.size());
    m_outputs->lists["class_names"] = std::move(names);
    return;
  }
  ERROR_RAISE(Vorn::CamHost::kErrorLibFunction, "the library has no function \"%s\"", name.c_str());
}

bool DBC::AskOutput(const std::string& name, UString* value) const
{
  auto it = m_outputs->texts.find(name);
  if (it == m_outputs->texts.end())
    return false;
  *value = it->second;
  return true;
}

bool DBC::AskOutput(const std::string& name, int* value) const
{
  auto it = m_outputs->ints.find(name);
  if (it == m_outputs->ints.end())
    return false;
  *value = it->second;
  return true;
}

bool DBC::AskOutput(const std::string& name, std::vector<UString>* values) const
{
  auto it = m_outputs->lists.find(name);
  if (it == m_outputs->lists.end())
    return false;
  *values = it->second;
  return true;
}

// ---- record sets ----

int RSET::AskColumnIndex(std::string_view name) const
{
  for (std::size_t i = 0; i < m_columns.size(); ++i)
    if (m_columns[i].name.str() == name)
      return static_cast<int>(i);
  return -1;
}

bool RSET::AskInt(int record, int column, int* value) const
{
  if (record < 0 || record >= AskNumRecords() || column < 0 || column >= AskNumColumns() ||
      m_columns[static_cast<std::size_t>(column)].type != kInteger)
    return false;
  const CamHost::QueryValue& v =
      m_values[static_cast<std::size_t>(record)][static_cast<std::size_t>(column)];
  if (!v.present)
    return false;
  *value = static_cast<int>(v.number);
  return true;
}

bool RSET::AskDouble(int record, int column, double* value) const
{
  if (record < 0 || record >= AskNumRecords() || column < 0 || column >= AskNumColumns() ||
      m_columns[static_cast<std::size_t>(column)].type != kDouble)
    return false;
  const CamHost::QueryValue& v =
      m_values[static_cast<std::size_t>(record)][static_cast<std::size_t>(column)];
  if (!v.present)
    return false;
  *value = v.number;
  return true;
}

// There is no type test, so numeric columns can be read as text too; SetString, in contrast, takes
// text columns only.
bool RSET::AskString(int record, int column, UString* value) const
{
  if (record < 0 || record >= AskNumRecords() || column < 0 || column >= AskNumColumns())
    return false;
  const CamHost::QueryValue& v =
      m_values[static_cast<std::size_t>(record)][static_cast<std::size_t>(column)];
  if (!v.present)
    return false;
  *value = UString(v.text);
  return true;
}

// Goes through text so that QueryValue::Of sets text and number together and AskString agrees with
// AskInt afterwards. A slot that was absent becomes present.
bool RSET::SetInt(int record, int column, int value)
{
  if (!inRange(record, column) || m_columns[static_cast<std::size_t>(column)].type != kInteger)
    return false;
  m_values[static_cast<std::size_t>(record)][static_cast<std::size_t>(column)] =
      CamHost::QueryValue::Of(std::to_string(value));
  return true;
}

bool RSET::SetDouble(int record, int column, double value)
{
  if (!inRange(record, column) || m_columns[static_cast<std::size_t>(column)].type != kDouble)
    return false;
  char text[40];
  // 17 significant digits bring a finite double back unchanged; 0.1 is stored as
  // 0.10000000000000001, which AskString then returns. The longest such text has 24 characters, so
  // it fits the buffer.
  std::snprintf(text, sizeof text, "%.17g", value);
  m_values[static_cast<std::size_t>(record)][static_cast<std::size_t>(column)] =
      CamHost::QueryValue::Of(text);
  return true;
}

bool RSET::SetString(int record, int column, const UString& value)
{
  if (!inRange(record, column) || m_columns[static_cast<std::size_t>(column)].type != kString)
    return false;
  m_values[static_cast<std::size_t>(record)][static_cast<std::size_t>(column)] =
      CamHost::QueryValue::Of(value.str());
  return true;
}

// ---- transient queries ----

QRY::QRY(const UString& text) : m_text(text)
{
  (void)CamHost::QueryCondition::Parse(text.str(), "", "");
}

// Validates the condition and the mode before touching m_text, so a raise leaves the query as it
// was. The mode is tested even when the condition is empty.
void QRY::AddCondition(const UString& condition, int mode)
{
  (void)CamHost::QueryCondition::Parse(condition.str(), "", "");
  const char* op = QRY_translate_boolop(mode);
  if (!op)
    ERROR_RAISE(Vorn::CamHost::kErrorQuerySyntax, "combining mode %d is not 1 (AND) or 2 (OR)",
                mode);
  if (condition.empty())
    return;
  if (m_text.empty())
  {
    m_text = condition;
    return;
  }
  // Joining A OR B with C by mode 1 gives (A OR B) AND (C); without the parentheses AND would take
  // B and C first.
  m_text = UString("(" + m_text.str() + ") " + op + " (" + condition.str() + ")");
}

std::unique_ptr<QRY> QRY_transFactory::transient_query(const UString& text)
{
  return std::make_unique<QRY>(text);
}
} // namespace Vorn

namespace Vorn
{
int DBC::AskNumRecords() const
{
  return static_cast<int>(m_records.size());
}
} // namespace Vorn
