/*
 * Loads template sets from XML files and copies CAM objects from templates. LoadTemplateSets turns
 * each accepted file into a part with one PARAM object per template: SetReader first checks the
 * whole document, then the objects are made, filled and linked. Lookups by type also go by the
 * units of the work part. On the object side, create_dup makes a duplicate, while
 * init_from_template and init_template_data fill an object that exists already; create_dup and
 * init_from_template both use copyMembersFlagged to bring along the members flagged for
 * propagation.
 */
#include "cam/Templates.h"

#include "cam/CamErrors.h"
#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/Ncgrp.h"
#include "cam/Ncm.h"
#include "cam/Opr.h"
#include "cam/Subop.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/OmTypes.h"
#include "om/Undo.h"
#include "part/CopyContext.h"
#include "part/Part.h"
#include "part/SmartObject.h"
#include "sys/Error.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_set>
#include <variant>

using Vorn::UString;
using namespace Vorn::CamHost;

// ---- PARAM's template operations ----

namespace
{
int succeedingCopies = 0, failingCopies = 0;
}

void PARAM_fail_copies_for_testing(int succeed, int fail)
{
  succeedingCopies = succeed;
  failingCopies    = fail;
}

PARAM* PARAM::CreateDup(const char* name, Vorn::Cam::CopyContext* context) const
{
  // The passes are used up before the failures: after a call with (2, 1), copies one and two go
  // through, the third raises and the fourth goes through again.
  if (succeedingCopies > 0)
    --succeedingCopies;
  else if (failingCopies > 0)
  {
    --failingCopies;
    ERROR_RAISE(kErrorRefused, "%s cannot be copied now", GetName().utf8());
  }
  PARAM* copy = create_dup(name);
  copy->dropCopiedLinks();
  // The duplicate was filled attribute by attribute, so without this an operation's copy would
  // still refer to the source's machining features.
  if (auto* operation = dynamic_cast<OPR*>(copy))
    Vorn::OM::SetAttributeValue(operation, OPR::m_machiningFeaturesAttId, Vorn::OM::Value{});
  if (auto* group = dynamic_cast<NCGRP*>(copy))
    Vorn::OM::SetAttributeValue(group, NCGRP::m_membersAttId, Vorn::OM::Value{});
  copy->SetCopyContext(context);
  return copy;
}

// The dynamic_cast of a null context gives null, so null skips the ownership step and goes
// straight to the assignment. A link that has an owner already is not moved to this object.
void PARAM::SetCopyContext(Vorn::Cam::CopyContext* context)
{
  // A between-part link belongs to the copy it was made for: it goes with it, and the copy is the
  // top object that the linked source's referrers answer.
  if (auto* link = dynamic_cast<Vorn::Cam::BetweenPartLinked*>(context);
      link && OM_ask_subobject_owner(link) == NULL_TAG)
    link->init_object(Tag());
  Vorn::OM::SetReferencedObject(this, m_copyContextAttId, context);
}

Vorn::Cam::CopyContext* PARAM::GetCopyContext() const
{
  return dynamic_cast<Vorn::Cam::CopyContext*>(TAG_ask_pointer_of_tag(m_copyContext));
}

// False means that no data is set, and then *data is left untouched; data may be null when only
// the answer matters.
bool PARAM::ask_dialog_custom_data(UString* data) const
{
  if (m_dialogCustomData.empty())
    return false;
  if (data)
    *data = m_dialogCustomData;
  return true;
}

void PARAM::set_dialog_custom_data(const UString& data)
{
  Vorn::OM::SetAttributeValue(this, m_dialogCustomDataAttId,
                              Vorn::OM::Value{{Vorn::OM::Scalar(data)}});
}

// Duplicates the object in steps: attributes, name, smart objects, flagged members. A null or
// empty name stands for the source's own name.
PARAM* PARAM::create_dup(const char* name) const
{
  PARAM* copy = PARAM_create(ClassId(), UString(name && *name ? name : GetName().utf8()));
  for (const Vorn::OM::AttributeId& id : Vorn::OM::AttributesOf(ClassId()))
  {
    const Vorn::OM::AttributeDescription& row = Vorn::OM::AttributeRow(id);
    // Parents, members and the propagate flag describe the source's place in its own tree; copied,
    // they would tie the duplicate to groups it was never inserted in. Rows without a member and
    // transient rows are not carried either.
    if (!row.member || (row.flags & Vorn::OM::kAttTransient) || id == m_parentsAttId ||
        id == NCGRP::m_membersAttId || id == m_propagateAttId)
      continue;
    Vorn::OM::SetAttributeValue(copy, id, Vorn::OM::GetAttributeValue(this, id));
  }
  // Set again after the loop, so a name among the copied attributes cannot replace the requested
  // one.
  copy->SetName(UString(name && *name ? name : GetName().utf8()));
  // The move sets and manual moves of the source are its own: the copy does not point at them
  // (it makes its own sets when asked).
  for (const int index : {Vorn::Cam::kParamNcmSets, Vorn::Cam::kParamSubops})
    if (copy->ask_param_status(index) == 1)
      copy->set_tag_vla(index, {});
  const tag_t destination = PART_ask_part_of_object(copy->Tag());
  PARAM_record_matching_tag(Tag(), copy->Tag(), destination);

  // Smart objects of another part that the parameters hold (a template's coordinate system)
  // get counterparts of their own in the copy's part, recorded in the copy context.
  Vorn::OM::Value objects = Vorn::OM::GetAttributeValue(copy, m_parObjectsAttId);
  bool            changed = false;
  for (Vorn::OM::Scalar& item : objects.items)
  {
    const tag_t* so = std::get_if<tag_t>(&item);
    // Only smart objects living in another part need a counterpart; other tags, null tags and
    // objects already in the destination stay as they are.
    if (!so || *so == NULL_TAG || !SO_is_so(*so) || PART_ask_part_of_object(*so) == destination)
      continue;
    tag_t counterpart = NULL_TAG;
    // A counterpart recorded earlier is reused, so two parameters that hold the same coordinate
    // system still share one object in the copy.
    if (!PARAM_find_matching_tag(*so, destination, &counterpart))
    {
      counterpart = PARAM_copy_smart_object_with_cb(
          *so,
          [](tag_t parent, void*, tag_t* match)
          {
            // A parent without a recorded match stands in for itself.
            if (!PARAM_find_matching_tag(parent, NULL_TAG, match))
              *match = parent;
            return true;
          },
          nullptr);
      if (counterpart == NULL_TAG)
        continue;
      PARAM_record_matching_tag(*so, counterpart, destination);
    }
    item    = counterpart;
    changed = true;
  }
  if (changed)
    Vorn::OM::SetAttributeValue(copy, m_parObjectsAttId, objects);
  copy->copyMembersFlagged(this);
  return copy;
}

void PARAM::copyMembersFlagged(const PARAM* tmpl)
{
  auto* group = dynamic_cast<NCGRP*>(this);
  if (!group || !tmpl)
    return;
  for (PARAM* member : tmpl->ask_member_list())
    if (member && member->propagate_with_template())
    {
      // The copy goes through create_dup, which calls copyMembersFlagged in turn, so flagged
      // members of subgroups follow level by level.
      PARAM*  memberCopy = member->create_dup(member->GetName().utf8());
      UString reason;
      if (!group->insert(nullptr, memberCopy, &reason))
      {
        // A refused copy sits in no group, so it is deleted before the error leaves.
        memberCopy->delete_object();
        ERROR_RAISE(kErrorRefused, "%s refuses the template member %s: %s", GetName().utf8(),
                    member->GetName().utf8(), reason.utf8());
      }
    }
}

// Stamps the object with where it came from: the set in m_templateSetText, the template's type in
// 105 and its name in 106. Without a template, 105 keeps its value and no members are copied.
void PARAM::init_from_template(const char* templateSet, const char* templateName, const PARAM* tmpl)
{
  Vorn::OM::OM__log(this);
  m_templateSetText = UString(templateSet ? templateSet : "");
  UString type;
  if (tmpl && tmpl->ask_string_value(105, &type))
    set_string_value(105, type);
  set_string_value(106, UString(templateName ? templateName : ""));
  copyMembersFlagged(tmpl);
}

// Walks the template's indices and copies what this class also has. The status decides how: 0
// passes on the status alone, 2 copies the value and leaves it switched off, anything else copies
// the value if there is one.
void PARAM::init_template_data(const PARAM* tmpl)
{
  if (!tmpl)
    return;
  for (int index : tmpl->ask_indices())
  {
    // 105 and 106 are the type and name that init_from_template writes, so they are not
    // overwritten from here.
    if (index == 105 || index == 106 || !HasIndex(index))
      continue;
    // The template's move sets and manual moves are the template's own objects: an object made
    // from it that pointed at them would change the template with its moves and save none.
    if (index == Vorn::Cam::kParamNcmSets || index == Vorn::Cam::kParamSubops)
      continue;
    const int status = tmpl->ask_param_status(index);
    if (status == 0)
    {
      set_param_status(index, 0);
      continue;
    }
    ParamValue value;
    // A switched-off template value is kept switched off here too.
    if (status == 2 && tmpl->m_parIndex.size() > 0)
    {
      // The value is read with status 1, and the status goes back to 2 before the result is looked
      // at, so it is restored whether or not a value came out. The const_cast is needed because
      // the read changes the template for a moment.
      auto* self = const_cast<PARAM*>(tmpl);
      self->set_param_status(index, 1);
      const bool has = tmpl->ask_value(index, &value);
      self->set_param_status(index, 2);
      if (has)
      {
        set_value(index, value);
        set_param_status(index, 2);
      }
      continue;
    }
    if (tmpl->ask_value(index, &value))
      set_value(index, value);
  }
}

void PARAM::set_propagate_with_template(bool propagate)
{
  if (m_propagate == propagate)
    return;
  Vorn::OM::OM__log(this);
  m_propagate = propagate;
}

// An index is listed once at most; a second call finds it and answers true without logging. False
// means that the class lacks the index.
bool PARAM::SetOriginTypeLinked(int index)
{
  if (!HasIndex(index))
    return false;
  if (IsOriginTypeLinked(index))
    return true;
  Vorn::OM::OM__log(this);
  m_originLinked.push_back(index);
  return true;
}

bool PARAM::IsOriginTypeLinked(int index) const
{
  for (std::size_t i = 0; i < m_originLinked.size(); ++i)
    if (m_originLinked[i] == index)
      return true;
  return false;
}

// ---- template sets ----

struct CAM_options::Set
{
  // Type and units together select a set, so a metric and an inch set can share one type. The part
  // holds the template objects, which are kept here as tags.
  UString            name, type;
  int                units = PART_millimetres;
  tag_t              part  = NULL_TAG;
  std::vector<tag_t> templates; // file order
};

namespace
{
int classIdOfName(const char* name)
{
  const Vorn::OM::ClassInfo* info = Vorn::OM::FindClassByName(name);
  return info ? info->classId : 0;
}

// Deeper data than this is refused: no class keeps trees of more levels.
constexpr int kMaxDataDepth = 16;
// Alternate-group indices and positions a set may give.
constexpr int kMaxAlternateGroup = 1000;

std::map<std::string, CAM_template_data_reader_t>& dataReaders()
{
  // A local static is built at the first call, so a reader can be registered during static
  // initialisation, whatever the order of the source files.
  static std::map<std::string, CAM_template_data_reader_t> readers;
  return readers;
}

// The reader of the class or of its nearest base class that has one.
CAM_template_data_reader_t dataReaderOf(int classId)
{
  // The registry is sorted by name, not by derivation, so a match replaces the last one only if it
  // derives from it. With readers for OPR and SCOPR, class SCOPR first finds OPR's and then takes
  // its own.
  CAM_template_data_reader_t found      = nullptr;
  int                        foundClass = 0;
  for (const auto& [name, reader] : dataReaders())
  {
    const int id = classIdOfName(name.c_str());
    if (id > 0 && Vorn::OM::IsSubClass(classId, id) &&
        (!found || Vorn::OM::IsSubClass(id, foundClass)))
    {
      found      = reader;
      foundClass = id;
    }
  }
  return found;
}

bool copyData(pugi::xml_node node, CAM_template_data& out, int depth)
{
  // The Data element itself has depth 0, so depth 16 is still copied and 17 is refused.
  if (depth > kMaxDataDepth)
    return false;
  out.element = node.name();
  for (pugi::xml_attribute a : node.attributes())
    out.attributes.emplace_back(a.name(), a.value());
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element)
    {
      out.children.emplace_back();
      if (!copyData(child, out.children.back(), depth + 1))
        return false;
    }
  return true;
}

// "I:P I:P ...": alternate-group index and position pairs; false for anything else.
bool alternateGroups(const std::string& text, std::vector<std::pair<int, int>>& out)
{
  std::istringstream words(text);
  std::string        word;
  while (words >> word)
  {
    int index = -1, position = -1, used = 0;
    // %n reports how many characters were read, which must equal the word's length: 2:5 reads 3 of
    // 3, while 2:5x reads 3 of 4 and is refused. sscanf does not count %n, hence the comparison
    // with 2.
    if (std::sscanf(word.c_str(), "%d:%d%n", &index, &position, &used) != 2 ||
        used != static_cast<int>(word.size()) || index < 0 || index >= kMaxAlternateGroup ||
        position < 0 || position >= kMaxAlternateGroup)
      return false;
    out.emplace_back(index, position);
  }
  // Empty text passes with no pairs, so the attribute may be left out.
  return true;
}

// Whether every class the set requires is registered in the session.
bool requirementsMet(pugi::xml_node root)
{
  std::istringstream words(root.attribute("requires").as_string());
  std::string        name;
  while (words >> name)
    if (classIdOfName(name.c_str()) <= 0)
      return false;
  return true;
}

class SetReader
{
public:
  // m_text is a reference, so the text must outlive the reader. The source name is the reader's
  // own copy.
  SetReader(const std::string& text, std::string source) : m_text(text), m_source(std::move(source))
  {
  }

  [[noreturn]] void fail(std::ptrdiff_t offset, const std::string& reason) const
  {
    const std::size_t end = std::min<std::size_t>(offset < 0 ? 0 : offset, m_text.size());
    const long line = 1 + std::count(m_text.begin(), m_text.begin() + static_cast<long>(end), '\n');
    ERROR_RAISE(kErrorTemplateFile, "%s:%ld: %s", m_source.c_str(), line, reason.c_str());
  }
  [[noreturn]] void fail(pugi::xml_node n, const std::string& reason) const
  {
    fail(n.offset_debug(), reason);
  }

  // Parses and checks the whole set before any object is made.
  pugi::xml_node Parse(pugi::xml_document& doc) const
  {
    pugi::xml_parse_result parsed = doc.load_buffer(m_text.data(), m_text.size());
    if (!parsed)
      fail(parsed.offset, parsed.description());
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "TemplateSet")
      fail(root, "the root element is not <TemplateSet>");
    if (std::string(root.attribute("type").as_string()).empty())
      fail(root, "<TemplateSet> needs a type");
    const std::string units = root.attribute("units").as_string();
    if (units != "mm" && units != "inch")
      fail(root, "units are not mm or inch");
    // The names of the templates before, looked up at once: a set of many templates reads in
    // time linear in their count.
    std::unordered_set<std::string> names;
    std::map<std::string, int>      operationClass;
    for (pugi::xml_node t : root.children())
    {
      if (t.type() != pugi::node_element)
        continue;
      if (std::string_view(t.name()) != "Template")
        fail(t, "only <Template> elements may sit in <TemplateSet>");
      const std::string name = t.attribute("name").as_string();
      if (name.empty() || names.count(name) != 0)
        fail(t, "template name \"" + name + "\" empty or used twice");
      const int classId = classIdOfName(t.attribute("class").as_string());
      if (classId <= 0 || !Vorn::OM::IsSubClass(classId, PARAM::ThisClassId))
        fail(t, std::string("class \"") + t.attribute("class").as_string() +
                    "\" is no CAM object class");
      for (pugi::xml_node row : t.children())
      {
        if (row.type() != pugi::node_element)
          continue;
        const std::string_view kind = row.name();
        if (kind == "Member")
        {
          const std::string member = row.attribute("name").as_string();
          // Looks among the templates already read, and a template's own name is added only after
          // its rows, so it can hold neither itself nor a later one. That rules out cycles and
          // lets the load find each member already made.
          if (names.count(member) == 0)
            fail(row, "member \"" + member + "\" is no earlier template of the set");
          std::vector<std::pair<int, int>> groups;
          if (!alternateGroups(row.attribute("alternateGroups").as_string(), groups))
            fail(row, "alternateGroups is not a list of INDEX:POSITION below " +
                          std::to_string(kMaxAlternateGroup));
          if (!groups.empty() && !Vorn::OM::IsSubClass(operationClass.at(member), OPR::ThisClassId))
            fail(row, "only operation templates belong to alternate groups");
        }
        else if (kind == "Data")
        {
          if (!dataReaderOf(classId))
            fail(row,
                 std::string("class \"") + t.attribute("class").as_string() + "\" keeps no <Data>");
          if (row.previous_sibling("Data"))
            fail(row, "a template holds one <Data>");
          CAM_template_data probe;
          if (!copyData(row, probe, 0))
            fail(row, "<Data> is nested deeper than " + std::to_string(kMaxDataDepth) + " levels");
        }
        else if (kind == "NonCuttingMoves" || kind == "ManualMove")
        {
          if (!Vorn::OM::IsSubClass(classId, OPR::ThisClassId))
            fail(row, "<" + std::string(kind) + "> belongs to operation templates only");
        }
        else if (kind != "Param")
          fail(row, "unknown element <" + std::string(kind) + "> in <Template>");
      }
      names.insert(name);
      operationClass[name] = classId;
    }
    return root;
  }

  ParamValue Value(pugi::xml_node row, int type) const
  {
    ParamValue               v;
    std::istringstream       words(row.attribute("value").as_string());
    std::string              word;
    std::vector<std::string> items;
    while (words >> word)
      items.push_back(word);
    auto number = [&](const std::string& w)
    {
      char* end = nullptr;
      // errno is cleared first because strtod sets it only on failure. 12x fails on the character
      // left over, 1e999 on the range, and nan on isfinite.
      errno     = 0;
      double d  = std::strtod(w.c_str(), &end);
      if (*end != '\0' || errno != 0 || !std::isfinite(d))
        fail(row, "\"" + w + "\" is not a number");
      return d;
    };
    switch (type)
    {
    case kParamLogical:
    case kParamInteger:
    case kParamIntegerList:
      for (const std::string& w : items)
      {
        const double d = number(w);
        // Integers are read as doubles, so 1e3 gives 1000 and 2.5 is refused. The limit of 2e9
        // lies below the largest 32-bit int, 2147483647, so the cast cannot overflow.
        if (d != std::floor(d) || std::fabs(d) > 2e9)
          fail(row, "\"" + w + "\" is not an integer");
        v.ints.push_back(static_cast<int>(d));
      }
      break;
    case kParamText:
    case kParamTextList:
      // The attribute is taken whole rather than by words, so spaces inside a text survive; a text
      // list gets this one entry.
      v.strings.emplace_back(row.attribute("value").as_string());
      break;
    case kParamDouble:
    case kParamDoubleUnit:
    case kParamTwoDoubles:
    case kParamThreeDoubles:
    case kParamDoubleList:
    case kParamTwoDoublesU:
    case kParamThreeDoublesU:
    case kParamDoubleListU:
      for (const std::string& w : items)
        v.doubles.push_back(number(w));
      if (type == kParamDoubleUnit || type == kParamTwoDoublesU || type == kParamThreeDoublesU ||
          type == kParamDoubleListU)
        v.unit = row.attribute("unit").as_int(kUnitPartUnits);
      break;
    default:
      fail(row, "parameters of type " + std::to_string(type) + " are not given in templates");
    }
    return v;
  }

  const std::string& m_text;
  std::string        m_source;
};
} // namespace

const char* CAM_template_data::Attribute(const char* name) const
{
  // The pointer answered leads into this object's own string and lasts only as long as the data is
  // unchanged.
  for (const auto& [key, value] : attributes)
    if (key == name)
      return value.c_str();
  return nullptr;
}

void CAM_register_template_data_reader(const char* className, CAM_template_data_reader_t reader)
{
  if (!className)
    return;
  if (reader)
    dataReaders()[className] = reader;
  else
    dataReaders().erase(className);
}

// Defined here, where Set is complete, since destroying the unique_ptr elements of m_sets needs
// the full type.
CAM_options::CAM_options()  = default;
CAM_options::~CAM_options() = default;

void CAM_options::LoadTemplateSets(const std::string& folder)
{
  const std::filesystem::path dir =
      folder.empty() ? std::filesystem::path(CAM_ask_library_directory()) / "templates"
                     : std::filesystem::path(folder);
  std::vector<std::filesystem::path> files;
  std::error_code                    ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".xml")
      files.push_back(entry.path());
  // A folder that cannot be opened gives the loop no entries, so the error code is looked at
  // afterwards.
  if (ec)
    ERROR_RAISE(kErrorTemplateFile, "%s: the template folder cannot be read", dir.c_str());
  // Directory order is unspecified. Sorting fixes which set comes first, and the lookups below
  // answer the first match.
  std::sort(files.begin(), files.end());

  // Sets are collected apart from m_sets, so a failure in any file leaves the sets loaded before
  // in use.
  std::vector<std::unique_ptr<Set>>          sets;
  // The loop makes each new part the work part, so the saver is held for the whole load, error
  // path included.
  Vorn::Part::Context::CoreContextStateSaver keepWorkPart;
  try
  {
    for (const std::filesystem::path& file : files)
    {
      // Far more than any set holds: a thousand templates are a few megabytes.
      constexpr std::uintmax_t kMaxBytes = std::uintmax_t(256) << 20;
      const std::string        text      = ReadDataFile(file.string(), kMaxBytes, "a template set",
                                                        kErrorTemplateFile, "cannot be opened");
      SetReader                reader(text, file.string());
      pugi::xml_document       doc;
      // Checked ahead of Parse, which would refuse unknown classes: a set whose required classes
      // are not registered is skipped instead of failing the folder. A document that does not
      // parse goes on to Parse, which reports it with its line.
      if (doc.load_buffer(text.data(), text.size()) && !requirementsMet(doc.document_element()))
        continue;
      pugi::xml_node root = reader.Parse(doc);

      auto set   = std::make_unique<Set>();
      set->type  = UString(root.attribute("type").as_string());
      set->units = std::string(root.attribute("units").as_string()) == "inch" ? PART_inches
                                                                              : PART_millimetres;
      set->name  = UString(file.stem().string() + "/" + root.attribute("version").as_string("1"));
      set->part  = PART_create_part(file.stem().c_str(), static_cast<PART_units_t>(set->units));
      sets.push_back(std::move(set));
      Set& s = *sets.back();
      Vorn::Part::Context::SetWorkPart(s.part);
      std::map<std::string, PARAM*> made;
      for (pugi::xml_node t : root.children("Template"))
      {
        const int classId = classIdOfName(t.attribute("class").as_string());
        PARAM*    object  = PARAM_create(classId, UString(t.attribute("name").as_string()));
        object->set_string_value(105, s.type);
        object->set_string_value(106, UString(t.attribute("name").as_string()));
        for (pugi::xml_node row : t.children("Param"))
        {
          const int index = row.attribute("index").as_int(-1);
          UString   paramName;
          int       type = 0;
          // The parameter's type is asked from the object, since it decides how Value splits and
          // checks the text.
          if (!PARAM_ask_att_by_index(object, index, &paramName, &type))
            reader.fail(row, "class " + std::string(t.attribute("class").as_string()) +
                                 " has no parameter " + std::to_string(index));
          const int status = row.attribute("status").as_int(1);
          if (status < 0 || status > 2)
            reader.fail(row, "status is not 0, 1 or 2");
          // A row without a value can still change the status. The value goes in before the
          // status, as in init_template_data, and status 1 is not set explicitly.
          if (row.attribute("value"))
            if (!object->set_value(index, reader.Value(row, type)))
              reader.fail(row, "the value does not fit parameter " + std::to_string(index));
          if (status != 1 && !object->set_param_status(index, status))
            reader.fail(row, "status " + std::to_string(status) + " cannot be set");
        }
        if (t.child("NonCuttingMoves"))
          Vorn::Cam::CreateNcms(object);
        // One motion move is made per element, so three elements give three moves in the list.
        for ([[maybe_unused]] pugi::xml_node row : t.children("ManualMove"))
          Vorn::Cam::append_to_subop_list(
              object, Vorn::Cam::ManualMoveFactory::Create(s.part, Vorn::Cam::kManualMoveMotion));
        for (pugi::xml_node row : t.children("Member"))
        {
          // The lookup finds the member because Parse accepted only names of earlier templates,
          // and those are in made by now.
          PARAM*  member = made.at(row.attribute("name").as_string());
          auto*   group  = dynamic_cast<NCGRP*>(object);
          UString reason;
          if (!group || !group->insert(nullptr, member, &reason))
            reader.fail(row, "template " + std::string(t.attribute("name").as_string()) +
                                 " cannot hold " + member->GetName().str() + " " + reason.str());
          // This flag is what copyMembersFlagged later tests; a member row without the attribute
          // sets it to true.
          member->set_propagate_with_template(row.attribute("propagate").as_bool(true));
          std::vector<std::pair<int, int>> groups;
          alternateGroups(row.attribute("alternateGroups").as_string(), groups);
          if (auto* operation = dynamic_cast<OPR*>(member))
            for (const auto& [index, position] : groups)
            {
              operation->SetAlternateGroupMember(index, true);
              operation->SetAlternateGroupPosition(index, position);
            }
        }
        if (pugi::xml_node row = t.child("Data"))
        {
          CAM_template_data data;
          copyData(row, data, 0);
          try
          {
            // Parse has already refused a Data element for a class without a reader, so the lookup
            // gives one here.
            dataReaderOf(classId)(object, data);
          }
          catch (const Vorn::Error::Exception& e)
          {
            reader.fail(row, e.message());
          }
        }
        made[t.attribute("name").as_string()] = object;
        s.templates.push_back(object->Tag());
      }
    }
  }
  catch (...)
  {
    // Templates recorded so far are deleted again; each tag is resolved anew, so one that no
    // longer has an object is passed over.
    for (const auto& s : sets)
      for (tag_t t : s->templates)
        if (Vorn::OM::Object* o = TAG_ask_pointer_of_tag(t))
          OM_delete_object(o);
    throw;
  }
  m_sets   = std::move(sets);
  m_folder = dir.string();
}

bool CAM_options::AskTemplateManagerName(UString* name) const
{
  if (m_sets.empty())
    return false;
  const Set* named = m_sets.front().get();
  // The first set with an operation template gives the name; if none has one, the first set does.
  // The result is the folder and the set's type, not the set's own name.
  for (const auto& s : m_sets)
    if (std::any_of(s->templates.begin(), s->templates.end(),
                    [](tag_t t) { return Vorn::OM::TagToTypedPointer<OPR>(t) != nullptr; }))
    {
      named = s.get();
      break;
    }
  if (name)
    *name = UString(m_folder + "/" + named->type.str());
  return true;
}

const CAM_options::Set* CAM_options::setFor(const UString& type) const
{
  // Without a work part the units are taken as millimetres, so inch sets are then not found.
  const tag_t work  = CONTEXT_ask_work_part();
  const int   units = work != NULL_TAG ? PART_ask_units(work) : PART_millimetres;
  for (const auto& s : m_sets)
    if (s->type == type && s->units == units)
      return s.get();
  return nullptr;
}

std::vector<UString> CAM_options::AskTemplateTypes(int classId) const
{
  std::vector<UString> out;
  // A type can stand in several sets, such as one per unit, so it is added once.
  // AskTemplateSubtypes looks in the set for the current units, so a type with no matching
  // template there is left out.
  for (const auto& s : m_sets)
    if (std::find(out.begin(), out.end(), s->type) == out.end() &&
        !AskTemplateSubtypes(s->type, classId).empty())
      out.push_back(s->type);
  return out;
}

std::vector<UString> CAM_options::AskTemplateSubtypes(const UString& type, int classId) const
{
  std::vector<UString> out;
  if (const Set* s = setFor(type))
    for (tag_t t : s->templates)
      if (auto* p = dynamic_cast<PARAM*>(TAG_ask_pointer_of_tag(t)))
        if (Vorn::OM::IsSubClass(p->ClassId(), classId))
          out.push_back(p->GetName());
  return out;
}

// Answers the template itself, not a copy; the name must match exactly, while the class may be a
// derived one.
PARAM* CAM_options::FindTemplate(const UString& type, const UString& subtype, int classId) const
{
  if (const Set* s = setFor(type))
    for (tag_t t : s->templates)
      if (auto* p = dynamic_cast<PARAM*>(TAG_ask_pointer_of_tag(t)))
        if (p->GetName() == subtype && Vorn::OM::IsSubClass(p->ClassId(), classId))
          return p;
  return nullptr;
}

UString CAM_options::AskTemplateSetName(const UString& type) const
{
  const Set* s = setFor(type);
  return s ? s->name : UString();
}

// ---- template parts and their template objects ----

std::vector<tag_t> CAM_options::AskTemplateParts() const
{
  std::vector<tag_t> parts;
  for (const auto& s : m_sets)
    parts.push_back(s->part);
  return parts;
}

// Prefers the first set in the work part's units and falls back on the first set of all, where
// setFor would answer null.
tag_t CAM_options::AskCurrentTemplatePart() const
{
  if (m_sets.empty())
    return NULL_TAG;
  const tag_t work  = CONTEXT_ask_work_part();
  const int   units = work != NULL_TAG ? PART_ask_units(work) : PART_millimetres;
  for (const auto& s : m_sets)
    if (s->units == units)
      return s->part;
  return m_sets.front()->part;
}

UString CAM_options::AskTemplatePartName(tag_t part) const
{
  for (const auto& s : m_sets)
    if (s->part == part)
      return s->name;
  return UString();
}

// Searches by part rather than by type, so the units of the work part play no role here.
std::vector<UString> CAM_options::AskTemplateObjectNames(tag_t part, int classId) const
{
  std::vector<UString> out;
  for (const auto& s : m_sets)
    if (s->part == part)
      for (tag_t t : s->templates)
        if (auto* p = dynamic_cast<PARAM*>(TAG_ask_pointer_of_tag(t)))
          if (Vorn::OM::IsSubClass(p->ClassId(), classId))
            out.push_back(p->GetName());
  return out;
}

PARAM* CAM_options::AskTemplateObject(tag_t part, const UString& name) const
{
  for (const auto& s : m_sets)
    if (s->part == part)
      for (tag_t t : s->templates)
        if (auto* p = dynamic_cast<PARAM*>(TAG_ask_pointer_of_tag(t)); p && p->GetName() == name)
          return p;
  return nullptr;
}

Vorn::UString PARAM_ask_name_of_type(const PARAM* param)
{
  if (dynamic_cast<const OPR*>(param))
    return Vorn::UString("Operation");
  if (dynamic_cast<const CUTTER*>(param))
    return Vorn::UString("Tool");
  if (dynamic_cast<const NCGRP*>(param))
    switch (param->ask_view())
    {
    case SETUP_program_view:
      return Vorn::UString("Program Group");
    case SETUP_method_view:
      return Vorn::UString("Method Group");
    case SETUP_geometry_view:
      return Vorn::UString("Geometry Group");
    case SETUP_machine_view:
      return Vorn::UString("Machine Group");
    default:
      // An unlisted view leaves the switch and ends with the general name below, as does an object
      // of another class.
      break;
    }
  return Vorn::UString("CAM Object");
}
