/*
 * Loads drilling cycle tables from XML, finds the one that fits an operation, and turns a cycle of
 * it into a set of attributes that operations refer to through parameter 7460. The file's text
 * goes through a reader that stops at the first mistake; the bundled tables are then kept for the
 * rest of the run. A set holds its attributes and their toggle states in two parallel lists, which
 * have to grow together. The class registration at the end must run before a set can be created by
 * its class id.
 */
#include "cam/CycleTable.h"

#include "cam/CamErrors.h"
#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Opr.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/AttributeFactory.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <strings.h>

namespace Vorn::Cam
{
int             CycleAttributeSet::ThisClassId = 0;
OM::AttributeId CycleAttributeSet::m_attributesAttId, CycleAttributeSet::m_togglesAttId,
    CycleAttributeSet::m_tableTypeAttId;

namespace
{
struct CycleAttr
{
  UString              name, label, defaultValue;
  // The type is 0 integer, 1 double, 2 text or 3 bool; the flags are a bit mask that the reader
  // limits to 0 to 63.
  int                  type = 0, flags = 0;
  std::vector<UString> options;
};
struct Cycle
{
  UString                name, label;
  std::vector<UString>   features;
  // The reader accepts 0 to 100 for increments and 0.1 to 1.0 for degression.
  int                    increments = 0;
  double                 degression = 1.0;
  std::vector<CycleAttr> attributes;
};

// Filled by the reader and only queried afterwards. The queries with an out pointer return whether
// the entry exists: an unknown cycle or attribute leaves the target untouched, and a null pointer
// just asks for existence.
class Table final : public IDrillingTable
{
public:
  int                type = 0;
  std::vector<Cycle> cycles;
  // By its name, or by the name of its class in the session (every character that is not a
  // letter or digit as '_': "Drill_Deep" for "Drill Deep").
  const Cycle* find(const UString& name) const
  {
    // Two passes, so that an exact name is preferred to a cycle that matches only by its class
    // name. The pointer returned points into cycles and holds until that vector changes.
    for (const Cycle& c : cycles)
      if (c.name == name)
        return &c;
    for (const Cycle& c : cycles)
      if (classNameOf(c.name) == name.str())
        return &c;
    return nullptr;
  }
  static std::string classNameOf(const UString& name)
  {
    std::string text = name.str();
    for (char& ch : text)
      if (!std::isalnum(static_cast<unsigned char>(ch)))
        ch = '_';
    return text;
  }
  const CycleAttr* find(const UString& cycle, const UString& attribute) const
  {
    // The cycle may be given in either form here as well, since the lookup goes through find.
    if (const Cycle* c = find(cycle))
      for (const CycleAttr& a : c->attributes)
        if (a.name == attribute)
          return &a;
    return nullptr;
  }

  int                  AskType() const override { return type; }
  std::vector<UString> AskCycleNames() const override
  {
    std::vector<UString> names;
    for (const Cycle& c : cycles)
      names.push_back(c.name);
    return names;
  }
  bool    IsCycleKnown(const UString& cycle) const override { return find(cycle) != nullptr; }
  UString AskCycleUiName(const UString& cycle) const override
  {
    const Cycle* c = find(cycle);
    return c ? c->label : UString();
  }
  std::vector<UString> AskAcceptedFeatureTypes(const UString& cycle) const override
  {
    const Cycle* c = find(cycle);
    return c ? c->features : std::vector<UString>{};
  }
  std::vector<UString> AskAttributeNames(const UString& cycle) const override
  {
    std::vector<UString> names;
    if (const Cycle* c = find(cycle))
      for (const CycleAttr& a : c->attributes)
        names.push_back(a.name);
    return names;
  }
  bool AskAttributeLabel(const UString& c, const UString& a, UString* out) const override
  {
    const CycleAttr* attr = find(c, a);
    if (attr && out)
      *out = attr->label;
    return attr != nullptr;
  }
  bool AskAttributeType(const UString& c, const UString& a, int* out) const override
  {
    const CycleAttr* attr = find(c, a);
    if (attr && out)
      *out = attr->type;
    return attr != nullptr;
  }
  bool AskAttributeFlags(const UString& c, const UString& a, int* out) const override
  {
    const CycleAttr* attr = find(c, a);
    if (attr && out)
      *out = attr->flags;
    return attr != nullptr;
  }
  bool AskAttributeOptions(const UString& c, const UString& a,
                           std::vector<UString>* out) const override
  {
    const CycleAttr* attr = find(c, a);
    if (attr && out)
      *out = attr->options;
    return attr != nullptr;
  }
  bool AskAttributeDefault(const UString& c, const UString& a, UString* out) const override
  {
    const CycleAttr* attr = find(c, a);
    if (attr && out)
      *out = attr->defaultValue;
    return attr != nullptr;
  }
  bool AskDepthIncrementCount(const UString& cycle, int* count) const override
  {
    const Cycle* c = find(cycle);
    if (c && count)
      *count = c->increments;
    return c != nullptr;
  }
  bool AskDegression(const UString& cycle, double* degression) const override
  {
    const Cycle* c = find(cycle);
    if (c && degression)
      *degression = c->degression;
    return c != nullptr;
  }
};

// Walks the document once and checks each element as it is read; a mistake raises an error with
// the source name and line.
class Reader
{
public:
  Reader(const std::string& text, const std::string& source) : m_text(text), m_source(source) {}

  // Appends to both vectors in step: classes[i] names the operation class of tables[i]. The check
  // for duplicates and GetCycleTable rely on this pairing.
  void Run(std::vector<std::unique_ptr<IDrillingTable>>& tables,
           std::vector<std::string>&                     classes) const
  {
    pugi::xml_document     doc;
    pugi::xml_parse_result parsed = doc.load_buffer(m_text.data(), m_text.size());
    if (!parsed)
      fail(parsed.offset, parsed.description());
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "CycleTables")
      fail(root, "the root element is not <CycleTables>");
    // A missing version counts as 1.
    if (std::string_view(root.attribute("version").as_string("1")) != "1")
      fail(root, "cycle table version not 1");
    for (pugi::xml_node t : root.children())
    {
      // Comments and text between the elements are passed over, here and on the levels below.
      if (t.type() != pugi::node_element)
        continue;
      if (std::string_view(t.name()) != "Table")
        fail(t, "unknown element <" + std::string(t.name()) + ">");
      auto              table = std::make_unique<Table>();
      const std::string cls   = text(t, "class");
      table->type             = static_cast<int>(number(t, "type", 0, 1, true));
      // A class may have one table of type 0 and one of type 1; only the pair of class and type
      // must be unique.
      for (std::size_t i = 0; i < classes.size(); ++i)
        if (classes[i] == cls && tables[i]->AskType() == table->type)
          fail(t, "the table of " + cls + " and type " + std::to_string(table->type) +
                      " is given twice");
      for (pugi::xml_node c : t.children())
      {
        if (c.type() != pugi::node_element)
          continue;
        if (std::string_view(c.name()) != "Cycle")
          fail(c, "unknown element <" + std::string(c.name()) + ">");
        Cycle cycle = readCycle(c);
        // find also compares class names, so "Drill_Deep" is refused after "Drill Deep".
        if (table->find(cycle.name))
          fail(c, "cycle \"" + cycle.name.str() + "\" is listed twice");
        table->cycles.push_back(std::move(cycle));
      }
      classes.push_back(cls);
      tables.push_back(std::move(table));
    }
  }

private:
  [[noreturn]] void fail(std::ptrdiff_t offset, const std::string& reason) const
  {
    const std::size_t end = std::min<std::size_t>(offset < 0 ? 0 : offset, m_text.size());
    const long line = 1 + std::count(m_text.begin(), m_text.begin() + static_cast<long>(end), '\n');
    ERROR_RAISE(CamHost::kErrorCycleTable, "%s:%ld: %s", m_source.c_str(), line, reason.c_str());
  }
  [[noreturn]] void fail(pugi::xml_node n, const std::string& reason) const
  {
    fail(n.offset_debug(), reason);
  }
  std::string text(pugi::xml_node n, const char* name) const
  {
    // A missing attribute and an empty one are treated alike.
    const std::string value = n.attribute(name).as_string();
    if (value.empty())
      fail(n, std::string("<") + n.name() + "> needs " + name);
    return value;
  }
  double number(pugi::xml_node n, const char* name, double lowest, double highest, bool whole) const
  {
    const std::string value = text(n, name);
    char*             end   = nullptr;
    // strtod sets errno on a range error but does not reset it, so an old error would otherwise
    // reject a good number.
    errno                   = 0;
    const double v          = std::strtod(value.c_str(), &end);
    // The end pointer catches trailing characters, as in "12x". Both limits are included; with
    // whole set, "2.5" is refused even inside them.
    if (*end != '\0' || errno != 0 || !std::isfinite(v) || v < lowest || v > highest ||
        (whole && v != std::floor(v)))
      fail(n, std::string(name) + " \"" + value + "\" is out of range");
    return v;
  }

  Cycle readCycle(pugi::xml_node c) const
  {
    Cycle cycle;
    cycle.name       = UString(text(c, "name"));
    // The name stands in only for a missing label; a label given as empty stays empty.
    cycle.label      = UString(c.attribute("label").as_string(cycle.name.utf8()));
    cycle.increments = static_cast<int>(number(c, "increments", 0, 100, true));
    cycle.degression = number(c, "degression", 0.1, 1.0, false);
    // The kinds are separated by white space; without the attribute the list is empty.
    std::istringstream features(c.attribute("features").as_string());
    for (std::string kind; features >> kind;)
      cycle.features.emplace_back(kind);
    for (pugi::xml_node a : c.children())
    {
      if (a.type() != pugi::node_element)
        continue;
      if (std::string_view(a.name()) != "Attribute")
        fail(a, "unknown element <" + std::string(a.name()) + ">");
      CycleAttr attr;
      attr.name  = UString(text(a, "name"));
      attr.label = UString(a.attribute("label").as_string(attr.name.utf8()));
      attr.type  = static_cast<int>(number(a, "type", 0, 3, true));
      attr.flags = static_cast<int>(number(a, "flags", 0, 63, true));
      // CreateCycleAttributeSet adds this attribute itself, so one from the table would appear in
      // the set twice.
      if (attr.name == UString("cycle_type"))
        fail(a, "cycle_type is the cycle's own attribute");
      for (pugi::xml_node o : a.children("Option"))
        attr.options.emplace_back(std::string(o.text().as_string()));
      attr.defaultValue     = UString(a.attribute("default").as_string());
      const bool hasDefault = (attr.flags & kCycleFlagDefault) != 0;
      // The attribute converts to true when it is present, even with empty text, so default=""
      // counts as given. A flag without a default is refused, and so is a default without the
      // flag.
      if (hasDefault != static_cast<bool>(a.attribute("default")))
        fail(a, "flag 2 and the default of \"" + attr.name.str() + "\" do not agree");
      // Only the flag makes the options binding; a text that lists options without it is accepted.
      if ((attr.flags & kCycleFlagOptions) && (attr.type != 2 || attr.options.empty()))
        fail(a, "an option attribute is a text with <Option> texts");
      if (hasDefault && !fits(attr))
        fail(a, "default \"" + attr.defaultValue.str() + "\" does not fit the attribute");
      for (const CycleAttr& other : cycle.attributes)
        if (other.name == attr.name)
          fail(a, "attribute \"" + attr.name.str() + "\" is listed twice");
      cycle.attributes.push_back(std::move(attr));
    }
    return cycle;
  }

  // A text fits freely unless it is bound to options, where it must equal one of them. Other types
  // must parse as a finite number.
  static bool fits(const CycleAttr& a)
  {
    const std::string& v = a.defaultValue.str();
    if (a.type == 2)
      return !(a.flags & kCycleFlagOptions) ||
             std::find(a.options.begin(), a.options.end(), a.defaultValue) != a.options.end();
    char* end      = nullptr;
    errno          = 0;
    const double d = std::strtod(v.c_str(), &end);
    // The test for empty is needed because strtod reads nothing from it and leaves end on the
    // terminator, which would pass as 0.
    if (v.empty() || *end != '\0' || errno != 0 || !std::isfinite(d))
      return false;
    // "2.5" fits only a double, "7" also an integer, and "1" a bool as well.
    return a.type == 1 || (d == std::floor(d) && (a.type == 0 || d == 0.0 || d == 1.0));
  }

  // References, not copies: both strings must outlive the reader.
  const std::string& m_text;
  const std::string& m_source;
};

IValue::ValueType kindOf(int type)
{
  switch (type)
  {
  case 0:
    return IValue::VT_INTEGER;
  case 1:
    return IValue::VT_DOUBLE;
  case 3:
    return IValue::VT_BOOL;
  // The reader admits only 0 to 3, so from a table this is 2, a text.
  default:
    return IValue::VT_USTRING;
  }
}

// The class of the value object decides how the text is read, not the table's type code; a value
// of some other class is left as it is.
void setFromText(Attribute* attribute, const UString& text)
{
  IValue* value = attribute->GetValue();
  if (auto* i = dynamic_cast<IValueInteger*>(value))
    i->SetValue(std::atoi(text.utf8()));
  else if (auto* d = dynamic_cast<IValueDouble*>(value))
    d->SetValue(std::strtod(text.utf8(), nullptr));
  else if (auto* b = dynamic_cast<IValueBool*>(value))
    b->SetValue(std::atoi(text.utf8()) != 0);
  else if (auto* s = dynamic_cast<IValueUString*>(value))
    s->SetValue(text);
}
} // namespace

// The caller owns the tables. Its class list is replaced only after the whole file was read, so a
// mistake in the file leaves that list alone.
std::vector<std::unique_ptr<IDrillingTable>>
CycleTableFactory::LoadTables(const std::string& path, std::vector<std::string>* classes)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    ERROR_RAISE(CamHost::kErrorCycleTable, "%s: cannot be read", path.c_str());
  std::ostringstream text;
  text << in.rdbuf();
  // Kept in a local because the reader refers to the text while it runs.
  const std::string                            content = text.str();
  std::vector<std::unique_ptr<IDrillingTable>> tables;
  std::vector<std::string>                     names;
  Reader(content, path).Run(tables, names);
  if (classes)
    *classes = names;
  return tables;
}

// The table stays owned by the cache, so callers must not delete it. Null means that neither the
// class nor an ancestor has a table of this type.
const IDrillingTable* CycleTableFactory::GetCycleTable(int operationClassId, int type)
{
  struct Bundled
  {
    std::vector<std::unique_ptr<IDrillingTable>> tables;
    std::vector<std::string>                     classes;
  };
  static std::unique_ptr<Bundled> bundled;
  if (!bundled)
  {
    auto b    = std::make_unique<Bundled>();
    b->tables = LoadTables(CAM_ask_library_directory() + "/cycle_tables.xml", &b->classes);
    // Assigned only once loading has succeeded, so after a failure the next call loads again.
    // Later changes to the file are not seen in the same run.
    bundled   = std::move(b);
  }
  const OM::ClassInfo* asked = OM::FindClass(operationClassId);
  // Goes from the class up through its parents, so the nearest table wins. Type is compared on
  // each step: a class with only a type 0 table still gets type 1 from its parent.
  for (const OM::ClassInfo* c = asked; c; c = c->parentId ? OM::FindClass(c->parentId) : nullptr)
    for (std::size_t i = 0; i < bundled->classes.size(); ++i)
      if (bundled->classes[i] == c->name && bundled->tables[i]->AskType() == type)
        return bundled->tables[i].get();
  return nullptr;
}

// ---- CycleAttributeSet ----

Attribute* CycleAttributeSet::GetAttribute(int index) const
{
  if (index < 0 || index >= GetAttributeCount())
    return nullptr;
  return OM::TagToTypedPointer<Attribute>(m_attributes[index]);
}

Attribute* CycleAttributeSet::GetAttributeByName(const UString& name) const
{
  // Names are compared without regard to case and the first match wins; a tag that does not
  // resolve to an Attribute is skipped.
  for (const tag_t tag : m_attributes)
    if (auto* a = OM::TagToTypedPointer<Attribute>(tag);
        a && strcasecmp(a->GetName().utf8(), name.utf8()) == 0)
      return a;
  return nullptr;
}

UString CycleAttributeSet::AskCycleName() const
{
  // The name lives in the cycle_type attribute that creation puts first. Without it, or if it is
  // no text, the result is empty.
  const Attribute* a = GetAttributeByName("cycle_type");
  const auto*      v = a ? dynamic_cast<const IValueUString*>(a->GetValue()) : nullptr;
  return v ? v->GetValue() : UString();
}

// Compares object tags rather than pointers, so an attribute is recognised through its interface.
// One of another set, or null, gives -1.
int CycleAttributeSet::indexOf(const IAttribute* attribute) const
{
  if (!attribute)
    return -1;
  const auto it =
      std::find(m_attributes.begin(), m_attributes.end(), attribute->GetBaseOMObject()->Tag());
  return it == m_attributes.end() ? -1 : static_cast<int>(it - m_attributes.begin());
}

bool CycleAttributeSet::HasToggle(const IAttribute* attribute) const
{
  const int i = indexOf(attribute);
  // A toggle entry is -1 for an attribute without a toggle, 0 for off and 1 for on.
  return i >= 0 && m_toggles[i] >= 0;
}

bool CycleAttributeSet::IsToggleOn(const IAttribute* attribute) const
{
  const int i = indexOf(attribute);
  return i >= 0 && m_toggles[i] != 0;
}

// False means the attribute is not in this set or has no toggle. Asking for the state it already
// has succeeds without logging a change.
bool CycleAttributeSet::SetToggle(const IAttribute* attribute, bool on)
{
  const int i = indexOf(attribute);
  if (i < 0 || m_toggles[i] < 0)
    return false;
  if (m_toggles[i] != (on ? 1 : 0))
  {
    // Has to come before the write, so that undo gets the old state.
    OM__log(this);
    m_toggles[i] = on ? 1 : 0;
  }
  return true;
}

// Pairs attributes by name and returns how many values were taken. What the source lacks or has
// not set keeps its value here: with A set and B unset in the source, A is taken and the result is
// 1.
int CycleAttributeSet::TakeOverValues(const CycleAttributeSet* source)
{
  if (!source || source == this)
    return 0;
  int taken = 0;
  for (int i = 0; i < GetAttributeCount(); ++i)
  {
    Attribute* mine = GetAttribute(i);
    // The cycle's name is left out, or this set would claim to be the source's cycle while holding
    // its own attributes.
    if (!mine || strcasecmp(mine->GetName().utf8(), "cycle_type") == 0)
      continue;
    const Attribute* theirs = source->GetAttributeByName(mine->GetName());
    if (!theirs || !theirs->GetValue() || !theirs->GetValue()->IsSet() ||
        !mine->TakeOverValue(theirs))
      continue;
    // The state is passed on only where both sides have a toggle; otherwise this set's entry
    // stays.
    if (HasToggle(mine) && source->HasToggle(theirs))
      SetToggle(mine, source->IsToggleOn(theirs));
    ++taken;
  }
  return taken;
}

// Counts the operations in this set's part whose parameter 7460 refers to this very set. More than
// 1 means that a change here affects several operations.
int CycleAttributeSet::AskUsage() const
{
  int uses = 0;
  for (const tag_t tag : PART_cycle_objects(PART_ask_part_of_object_p(this), OPR::ThisClassId))
  {
    const auto* operation = OM::TagToTypedPointer<OPR>(tag);
    tag_t       held      = NULL_TAG;
    if (operation && operation->HasIndex(7460) && operation->ask_eid_value(7460, &held) &&
        held == Tag())
      ++uses;
  }
  return uses;
}

// The target only determines the part in which the copy is made; storing the copy in the target is
// left to the caller.
OM::Object* CycleAttributeSet::CopyAttributeSet(PARAM* target) const
{
  if (!target)
    return nullptr;
  auto* copy = dynamic_cast<CycleAttributeSet*>(
      OM::ObjectFactory::CreateObject(CycleAttributeSet::ThisClassId, 0, nullptr));
  if (!copy)
    return nullptr;
  // The copy is placed in its part before the attributes are created under it.
  copy->init_object(PART_ask_part_of_object_p(target));
  copy->m_tableType = m_tableType;
  for (int i = 0; i < GetAttributeCount(); ++i)
    if (const Attribute* attribute = GetAttribute(i))
      if (Attribute* made = attribute->CreateCopy(copy))
      {
        copy->m_attributes.push_back(made->Tag());
        // Pushed together with the tag, so an attribute that could not be copied is missing from
        // both lists and the indices still match. An attribute beyond the end of the toggle list
        // gets -1.
        copy->m_toggles.push_back(i < static_cast<int>(m_toggles.size()) ? m_toggles[i] : -1);
      }
  return copy;
}

// Returns null for a missing argument or a cycle the table does not know. The new set is not
// stored in the operation here; that is up to the caller.
CycleAttributeSet* CycleAttributeSetFactory::CreateCycleAttributeSet(const ICycleTable* table,
                                                                     OPR*               operation,
                                                                     const UString&     cycleName)
{
  if (!table || !operation || !table->IsCycleKnown(cycleName))
    return nullptr;
  auto* set = dynamic_cast<CycleAttributeSet*>(
      OM::ObjectFactory::CreateObject(CycleAttributeSet::ThisClassId, 0, nullptr));
  if (!set)
    return nullptr;
  set->init_object(PART_ask_part_of_object_p(operation));
  set->m_tableType = table->AskType();
  auto add         = [&](const UString& name, int type, int flags, const UString& value)
  {
    Attribute* attribute = AttributeFactory::CreateAttribute(set, name, kindOf(type));
    // Skipped before either list grows, which keeps them the same length.
    if (!attribute)
      return;
    if (flags & kCycleFlagDefault)
      setFromText(attribute, value);
    set->m_attributes.push_back(attribute->Tag());
    // Without the toggle flag the entry is -1. With it the attribute starts on if the table gives
    // a default, and off if not.
    set->m_toggles.push_back(!(flags & kCycleFlagToggle)   ? -1
                             : (flags & kCycleFlagDefault) ? 1
                                                           : 0);
  };
  // Marked as having a default only so that add stores the name; no toggle flag means -1. The name
  // is kept in the form the caller gave, which find accepts either way.
  add("cycle_type", 2, kCycleFlagDefault, cycleName);
  for (const UString& name : table->AskAttributeNames(cycleName))
  {
    // Preset because the queries leave their targets alone when they find nothing.
    int     type = 0, flags = 0;
    UString value;
    table->AskAttributeType(cycleName, name, &type);
    table->AskAttributeFlags(cycleName, name, &flags);
    table->AskAttributeDefault(cycleName, name, &value);
    add(name, type, flags, value);
  }
  return set;
}

// Null when there is no operation, when it lacks parameter 7460, or when that holds no value.
CycleAttributeSet* HoleDrillingGetCycleAttributes(const OPR* operation)
{
  tag_t set = NULL_TAG;
  if (!operation || !operation->HasIndex(7460) || !operation->ask_eid_value(7460, &set))
    return nullptr;
  return OM::TagToTypedPointer<CycleAttributeSet>(set);
}

const IDrillingTable* HoleDrillingGetCycleTable(const OPR* operation)
{
  if (!operation)
    return nullptr;
  // Mode 1 selects the type 1 table; another mode, or an operation without parameter 7458, selects
  // type 0.
  const int mode = operation->HasIndex(7458) ? operation->ask_int_value(7458) : 0;
  return CycleTableFactory::GetCycleTable(operation->ClassId(), mode == 1 ? 1 : 0);
}

void RegisterCycleClasses()
{
  using OM::AttributeDescription;
  using OM::Member;
  using OM::TypeWord;
  // The registrant receives a bare pointer to these rows, so they are static; constructed before
  // it, they are also destroyed after it. Each row ties a member to its name and attribute id, and
  // m_attributes is marked as owning its objects.
  static const std::vector<AttributeDescription> rows = {
      {&CycleAttributeSet::ThisClassId, &CycleAttributeSet::m_attributesAttId, "m_attributes",
       nullptr, Attribute::kClassName, 2051, Member<&CycleAttributeSet::m_attributes>(),
       0x200 | OM::kAttOwnedSubObject, TypeWord(OM::kTypeReference, OM::kDimensionVariable),
       OM::kRefWordReference},
      {&CycleAttributeSet::ThisClassId, &CycleAttributeSet::m_togglesAttId, "m_toggles", nullptr,
       nullptr, 2052, Member<&CycleAttributeSet::m_toggles>(), 0x200,
       TypeWord(OM::kTypeInteger, OM::kDimensionVariable), 0},
      {&CycleAttributeSet::ThisClassId, &CycleAttributeSet::m_tableTypeAttId, "m_tableType",
       nullptr, nullptr, 2053, Member<&CycleAttributeSet::m_tableType>(), 0,
       TypeWord(OM::kTypeInteger), 0},
  };
  // Being static, it is built on the first call only; calling the function again registers nothing
  // more.
  static const auto registrant = std::make_unique<OM::ClassRegistrant>(
      CycleAttributeSet::kClassName, 0, nullptr, &CycleAttributeSet::ThisClassId, 205, 0, nullptr,
      static_cast<int>(rows.size()), rows.data(), "Vorn::CSO", CamHost::kCamSchema, 0, nullptr,
      CamHost::kCamSchemaVersion, &OM::CreateCallbackFor<CycleAttributeSet>,
      &OM::SizeCallbackFor<CycleAttributeSet>, nullptr, 0x43414d00u + 205);
  (void)registrant;
}
} // namespace Vorn::Cam
