/*
 * Keeps a CAM object's parameters as rows packed into parallel lists, next to class tables that
 * describe an index and may give it a default. Reads go by status: 0 takes the table's default, 1
 * the object's own row, 2 gives no value. The typed setters build a ParamValue and hand it to
 * store, which checks the type, rewrites the rows, logs the change and then calls
 * OnParamIndexChange if the session flag allows. Parent slots supply inherited values, and a
 * session map ties copied objects to their sources. PARAM_define_class_params has to run before an
 * index can be used.
 */
#include "cam/Param.h"
#include "cam/SmartCopyUtils.h"

#include "cam/CamEntity.h"
#include "cam/CamNames.h"
#include "cam/Ncgrp.h"
#include "om/Callback.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/CopyContext.h"
#include "part/Part.h"
#include "part/SmartObject.h"
#include "sys/Error.h"

#include <algorithm>
#include <map>
#include <set>
#include <type_traits>

using Vorn::UString;
using namespace Vorn::CamHost;

int                   PARAM::ThisClassId = 0;
Vorn::OM::AttributeId PARAM::m_parIndexAttId, PARAM::m_parTypeAttId, PARAM::m_parStatusAttId,
    PARAM::m_parCountsAttId, PARAM::m_parIntsAttId, PARAM::m_parDoublesAttId,
    PARAM::m_parObjectsAttId, PARAM::m_parEntitiesAttId, PARAM::m_parStringsAttId,
    PARAM::m_parUnitAttId, PARAM::m_parentsAttId, PARAM::m_updateStatusAttId,
    PARAM::m_updateListAttId, PARAM::m_visibleAttId, PARAM::m_librefAttId, PARAM::m_propagateAttId,
    PARAM::m_templateSetAttId, PARAM::m_copyContextAttId, PARAM::m_dialogCustomDataAttId,
    PARAM::m_originLinkedAttId, PARAM::m_sourceIndexAttId, PARAM::m_sourceValueAttId,
    PARAM::m_exprTextAttId;

namespace
{
// This order fixes the layout of m_parCounts: the count of kind k in row r sits at r * 5 + k, so
// the strings of row 2 are counted at 14. readRows and writeRows must agree on it.
constexpr int kKinds = 5; // ints, doubles, objects, entities, strings

// classId -> index -> row
std::map<int, std::map<int, ParamDescriptor>>& tables()
{
  // Built on first use, so a table registered during static initialization of another source file
  // finds the map already constructed.
  static std::map<int, std::map<int, ParamDescriptor>> t;
  return t;
}

// Session-wide switch for the OnParamIndexChange calls. The changes themselves are still stored
// and logged while it is false.
bool g_needUpdate = true;

// One recorded copy of a source object. A source may have several, told apart by the destination
// they were made for.
struct CopyMatch
{
  tag_t copy;
  tag_t destination;
};
std::multimap<tag_t, CopyMatch>& copyContext()
{
  static std::multimap<tag_t, CopyMatch> c;
  return c;
}

// What a typed setter writes, checked against the row's type code.
enum class Kind
{
  Any,
  Logical,
  Integer,
  Double,
  Text,
  Tag,
  TwoD,
  ThreeD,
  IntegerList,
  DoubleList,
  TextList,
  Feed,
};

// Decides whether a setter of this kind may write a row of this type. Single-value setters also
// accept the matching list types, so an integer can be written to an integer list as a list of
// one. A type missing from the kind's list makes store refuse the write.
bool fits(Kind kind, int type)
{
  switch (kind)
  {
  case Kind::Any:
    return true;
  case Kind::Logical:
    return type == kParamLogical;
  case Kind::Integer:
    return type == kParamInteger || type == kParamIntegerList || type == kParamComposite;
  case Kind::Double:
    return type == kParamDouble || type == kParamDoubleUnit || type == kParamDoubleList ||
           type == kParamDoubleListU || type == kParamFeed || type == kParamComposite;
  case Kind::Text:
    return type == kParamText || type == kParamTextList || type == kParamComposite;
  case Kind::Tag:
    return type == kParamTag || type == kParamNonCutting || type == kParamComposite;
  case Kind::TwoD:
    return type == kParamTwoDoubles || type == kParamTwoDoublesU;
  case Kind::ThreeD:
    return type == kParamThreeDoubles || type == kParamThreeDoublesU;
  case Kind::IntegerList:
    return type == kParamIntegerList || type == kParamInteger || type == kParamNonCutting ||
           type == kParamComposite;
  case Kind::DoubleList:
    return type == kParamDoubleList || type == kParamDoubleListU || type == kParamNonCutting ||
           type == kParamComposite || type == kParamTwoDoubles || type == kParamTwoDoublesU ||
           type == kParamThreeDoubles || type == kParamThreeDoublesU || type == kParamDouble ||
           type == kParamDoubleUnit;
  case Kind::TextList:
    return type == kParamTextList || type == kParamText || type == kParamComposite;
  case Kind::Feed:
    return type == kParamFeed || type == kParamDoubleUnit;
  }
  return false;
}

// Climbs from the class to its ancestors and returns the first row found, so a subclass can
// redefine an index of its base. The pointer leads into the map's own node and stays valid when
// further rows are added.
const ParamDescriptor* findDescriptor(int classId, int index)
{
  for (int c = classId; c > 0; c = Vorn::OM::ParentClassId(c))
  {
    auto t = tables().find(c);
    if (t == tables().end())
      continue;
    auto r = t->second.find(index);
    if (r != t->second.end())
      return &r->second;
  }
  return nullptr;
}
} // namespace

// One parameter row in unpacked form. The members hold it flattened over parallel lists; readRows
// and writeRows convert between the two.
struct PARAM::Stored
{
  int        index  = 0;
  int        type   = 0;
  int        status = 1;
  ParamValue value;
};

// ---------------------------------------------------------------------------------------------
// Tables

void PARAM_define_class_params(int classId, const std::vector<ParamDescriptor>& rows)
{
  auto& t = tables()[classId];
  // A repeated index replaces the earlier row of the same class, so the last definition counts.
  // Rows of other classes are untouched.
  for (const ParamDescriptor& row : rows)
    t[row.index] = row;
}

// Only reports the table's flag; store does not consult it, so a caller that must respect
// read-only rows has to ask first. An unknown index or a null object gives false.
bool PARAM_is_read_only_index(const PARAM* param, int index)
{
  const Vorn::CamHost::ParamDescriptor* row = param ? param->ask_descriptor(index) : nullptr;
  return row && row->readOnly;
}

bool PARAM_ask_att_by_index(const PARAM* param, int index, UString* name, int* type)
{
  const ParamDescriptor* d = param ? param->ask_descriptor(index) : nullptr;
  if (!d)
    return false;
  if (name)
    *name = UString(d->name);
  if (type)
    *type = d->type;
  return true;
}

// Works from the class alone, without an object. Either output may be null when the caller does
// not need it, and neither is written for an unknown index.
bool PARAM_ask_class_att_by_index(int classId, int index, UString* name, int* type)
{
  const ParamDescriptor* d = findDescriptor(classId, index);
  if (!d)
    return false;
  if (name)
    *name = UString(d->name);
  if (type)
    *type = d->type;
  return true;
}

bool PARAM_ask_need_update()
{
  return g_needUpdate;
}

void PARAM_set_need_update(bool needUpdate)
{
  g_needUpdate = needUpdate;
}

// Forgets the matches of the previous copy, so that lookups cannot return copies from an earlier
// run.
void PARAM_begin_copy_context()
{
  copyContext().clear();
}

void PARAM_record_matching_tag(tag_t source, tag_t copy, tag_t destination)
{
  copyContext().insert({source, CopyMatch{copy, destination}});
}

bool PARAM_find_matching_tag(tag_t source, tag_t destination, tag_t* matched)
{
  if (matched)
    *matched = NULL_TAG;
  // Equal keys in a multimap keep their insertion order, so the earliest recorded copy that suits
  // the destination is returned. A null destination accepts a copy made for whatever part.
  auto [first, last] = copyContext().equal_range(source);
  for (auto it = first; it != last; ++it)
    if (destination == NULL_TAG || it->second.destination == destination)
    {
      if (matched)
        *matched = it->second.copy;
      return true;
    }
  return false;
}

namespace
{
// Reduces the context's destination to a part. A destination with no owning part stands in as its
// own part, and a null context or destination gives NULL_TAG.
tag_t destinationPart(const Vorn::Cam::CopyContext* context)
{
  const tag_t destination = context ? context->GetDestinationTag() : NULL_TAG;
  if (destination == NULL_TAG)
    return NULL_TAG;
  const tag_t part = PART_ask_part_of_object(destination);
  return part != NULL_TAG ? part : destination;
}
} // namespace

// The target must already lie in the destination part and each feature tag must still lead to an
// object. An empty feature list passes.
bool PARAM_copy_context_accepts(const Vorn::Cam::CopyContext* context, const PARAM* target,
                                const std::vector<tag_t>& features)
{
  const tag_t part = destinationPart(context);
  if (!target || part == NULL_TAG || PART_ask_part_of_object(target->Tag()) != part)
    return false;
  for (const tag_t feature : features)
    if (!OM_ask_object_of_tag(feature))
      return false;
  return true;
}

tag_t PARAM_copy_context_find_entity(const Vorn::Cam::CopyContext* context, tag_t source)
{
  tag_t       match = NULL_TAG;
  const tag_t part  = destinationPart(context);
  // The null test comes first because PARAM_find_matching_tag would take a null destination as a
  // wildcard and return a copy from some other part.
  return part != NULL_TAG && PARAM_find_matching_tag(source, part, &match) ? match : NULL_TAG;
}

// Limits the lookup to smart objects; other tags give NULL_TAG even when a copy of them is
// recorded.
tag_t PARAM_copy_context_find_smart_object(const Vorn::Cam::CopyContext* context, tag_t source)
{
  return SO_is_so(source) ? PARAM_copy_context_find_entity(context, source) : NULL_TAG;
}

// Returns the copy map, the smart copy state and the update switch to their starting state. The
// class tables stay, since they are registered per class and not per session.
void PARAM_reset_session_for_testing()
{
  copyContext().clear();
  Vorn::Cam::SmartCopyUtils::ResetForTesting();
  g_needUpdate = true;
}

PARAM* PARAM_create(int classId, const UString& name)
{
  Vorn::OM::Object* object = Vorn::OM::ObjectFactory::CreateObject(classId, 0, nullptr);
  auto*             p      = dynamic_cast<PARAM*>(object);
  // The factory may build an object that is no PARAM. It is deleted before the error is raised,
  // because nobody else would hold it afterwards.
  if (!p && object)
    OM_delete_object(object);
  if (!p)
    ERROR_RAISE(Vorn::OM::kErrorUnknownClass, "class %d is not a CAM object class", classId);
  p->InitCreate(name);
  return p;
}

// Gives a new object its full set of empty parent slots. An empty name is skipped, which leaves
// the name to be set later.
void PARAM::InitCreate(const UString& name)
{
  Vorn::OM::OM__log(this);
  m_parents.assign(static_cast<std::size_t>(parentSlotCount()), NULL_TAG);
  if (!name.empty())
    SetName(name);
}

// Copies the object, detaches the copy from the source's parents, names it and records the pair
// for later lookups. A null or empty name falls back to the source's own name as the base for the
// default name.
PARAM* PARAM::create_dup_and_name(const char* name) const
{
  auto* copy = dynamic_cast<PARAM*>(create_dup());
  if (!copy)
    ERROR_RAISE(Vorn::OM::kErrorUnknownClass, "%s cannot be copied", GetName().utf8());
  copy->dropCopiedLinks();
  char chosen[CAM_default_name_buffer];
  CAM_ask_default_name(ClassId(), name && *name ? name : GetName().utf8(), chosen);
  copy->SetName(UString(chosen));
  // Recorded under the part of the copy, which is the key PARAM_copy_context_find_entity searches
  // by.
  PARAM_record_matching_tag(Tag(), copy->Tag(), PART_ask_part_of_object(copy->Tag()));
  return copy;
}

// The duplicate arrives with the source's parent tags. They are replaced by nulls through the
// object model, and the slot count is kept so that slot numbers still mean the same.
void PARAM::dropCopiedLinks()
{
  Vorn::OM::Value none;
  none.items.assign(static_cast<std::size_t>(parentSlotCount()), Vorn::OM::Scalar(NULL_TAG));
  Vorn::OM::SetAttributeValue(this, m_parentsAttId, none);
}

// ---------------------------------------------------------------------------------------------
// Stored rows

int PARAM::findRow(int index) const
{
  for (std::size_t i = 0; i < m_parIndex.size(); ++i)
    if (m_parIndex[i] == index)
      return static_cast<int>(i);
  return -1;
}

// Unpacks the pools row by row. With ints {7, 8, 9} and int counts 2 and 1, the first row takes 7
// and 8 and the second takes 9. Rows therefore have to be read from the start; a single row cannot
// be located without the counts before it.
std::vector<PARAM::Stored> PARAM::readRows() const
{
  std::vector<Stored> rows(m_parIndex.size());
  // One read position per pool, carried over from row to row.
  std::size_t         at[kKinds] = {0, 0, 0, 0, 0};
  for (std::size_t r = 0; r < rows.size(); ++r)
  {
    Stored& s    = rows[r];
    s.index      = m_parIndex[r];
    s.type       = r < m_parType.size() ? m_parType[r] : 0;
    s.status     = r < m_parStatus.size() ? m_parStatus[r] : 1;
    s.value.unit = r < m_parUnit.size() ? m_parUnit[r] : 0;
    auto count   = [&](int k) -> std::size_t
    {
      const std::size_t i = r * kKinds + static_cast<std::size_t>(k);
      return i < m_parCounts.size() ? static_cast<std::size_t>(std::max(0, m_parCounts[i])) : 0;
    };
    auto take = [&](auto& out, const auto& pool, int k)
    {
      const std::size_t n = count(k);
      // Stops at the end of the pool as well, so a count larger than the pool yields a shorter
      // list instead of reading past it.
      for (std::size_t i = 0; i < n && at[k] < pool.size(); ++i)
        out.push_back(pool[at[k]++]);
    };
    take(s.value.ints, m_parInts, 0);
    take(s.value.doubles, m_parDoubles, 1);
    take(s.value.objects, m_parObjects, 2);
    take(s.value.entities, m_parEntities, 3);
    take(s.value.strings, m_parStrings, 4);
  }
  return rows;
}

// Repacks all rows, replacing the old content entirely. Callers pass the complete set from
// readRows with their change made in it, since a row left out is lost.
void PARAM::writeRows(const std::vector<Stored>& rows)
{
  Vorn::OM::OM__log(this);
  m_parIndex.clear();
  m_parType.clear();
  m_parStatus.clear();
  m_parUnit.clear();
  m_parCounts.clear();
  m_parInts.clear();
  m_parDoubles.clear();
  m_parStrings.clear();
  // Tags are collected over all rows first and set once at the end, in the same row order as the
  // counts.
  Vorn::OM::Value objects, entities;
  for (const Stored& s : rows)
  {
    m_parIndex.push_back(s.index);
    m_parType.push_back(s.type);
    m_parStatus.push_back(s.status);
    m_parUnit.push_back(s.value.unit);
    m_parCounts.push_back(static_cast<int>(s.value.ints.size()));
    m_parCounts.push_back(static_cast<int>(s.value.doubles.size()));
    m_parCounts.push_back(static_cast<int>(s.value.objects.size()));
    m_parCounts.push_back(static_cast<int>(s.value.entities.size()));
    m_parCounts.push_back(static_cast<int>(s.value.strings.size()));
    m_parInts.insert(m_parInts.end(), s.value.ints.begin(), s.value.ints.end());
    m_parDoubles.insert(m_parDoubles.end(), s.value.doubles.begin(), s.value.doubles.end());
    for (tag_t t : s.value.objects)
      objects.items.emplace_back(t);
    for (tag_t e : s.value.entities)
      entities.items.emplace_back(e);
    m_parStrings.insert(m_parStrings.end(), s.value.strings.begin(), s.value.strings.end());
  }
  // Through the object model, so that the referenced objects and entities know their referrer.
  Vorn::OM::SetAttributeValue(this, m_parObjectsAttId, objects);
  Vorn::OM::SetAttributeValue(this, m_parEntitiesAttId, entities);
}

// Unpacks all rows to reach one, because the pools carry no offsets. A row of -1, as findRow
// returns for no match, gives false and leaves the value alone.
bool PARAM::readStored(int row, ParamValue* value) const
{
  const std::vector<Stored> rows = readRows();
  if (row < 0 || row >= static_cast<int>(rows.size()))
    return false;
  *value = rows[static_cast<std::size_t>(row)].value;
  return true;
}

const ParamDescriptor* PARAM::ask_descriptor(int index) const
{
  return findDescriptor(ClassId(), index);
}

// True only for a stored row with status 2. An index with no row and no default also reports
// status 2 from ask_param_status, but was never switched off, so it gives false here.
bool PARAM::IsIndexSwitchedOff(int index) const
{
  const int row = findRow(index);
  return ask_descriptor(index) && row >= 0 && static_cast<std::size_t>(row) < m_parStatus.size() &&
         m_parStatus[static_cast<std::size_t>(row)] == 2;
}

bool PARAM::HasIndex(int index) const
{
  return ask_descriptor(index) != nullptr;
}

// Gives -1 for an index the class does not know, 0 for a default in use, 1 for an own value and 2
// for no value. Without a stored row the table decides: 0 if it has a default, otherwise 2.
int PARAM::ask_param_status(int index) const
{
  const ParamDescriptor* d = ask_descriptor(index);
  if (!d)
    return -1;
  const int row = findRow(index);
  if (row >= 0 && static_cast<std::size_t>(row) < m_parStatus.size())
    return m_parStatus[static_cast<std::size_t>(row)];
  return d->hasDefault ? 0 : 2;
}

bool PARAM::IsIndexDefined(int index) const
{
  const int s = ask_param_status(index);
  return s == 0 || s == 1;
}

// Merges the tables of the class and its ancestors. The set drops indices redefined by a subclass
// and returns the rest in ascending order.
std::vector<int> PARAM::ask_indices() const
{
  std::set<int> indices;
  for (int c = ClassId(); c > 0; c = Vorn::OM::ParentClassId(c))
  {
    auto t = tables().find(c);
    if (t != tables().end())
      for (const auto& [index, row] : t->second)
        indices.insert(index);
  }
  return {indices.begin(), indices.end()};
}

// The single point where the status chooses the source of a value. On false the output is
// untouched, and callers such as currentOrEmpty rely on that. A switched-off row gives false
// although its value is still stored.
bool PARAM::ask_value(int index, ParamValue* value) const
{
  const ParamDescriptor* d = ask_descriptor(index);
  if (!d || !value)
    return false;
  const int status = ask_param_status(index);
  if (status == 0)
  {
    *value = d->defaultValue;
    return true;
  }
  if (status == 1)
    return readStored(findRow(index), value);
  return false;
}

// Moves an index between default, own and off without a new value. Asking for the status it
// already has succeeds with nothing logged; an unknown index or a status outside 0 to 2 fails.
bool PARAM::set_param_status(int index, int status)
{
  const ParamDescriptor* d = ask_descriptor(index);
  if (!d || status < 0 || status > 2 || status == ask_param_status(index))
    return d != nullptr && status == ask_param_status(index);
  std::vector<Stored> rows = readRows();
  const int           row  = findRow(index);
  switch (status)
  {
  case 0:
    if (!d->hasDefault)
      return false;
    // A row surely exists here: without one, an index that has a default already reports status 0
    // and returned above. Removing it brings the table's default back.
    rows.erase(rows.begin() + row);
    break;
  case 1:
    // A stored row keeps the value it had before being switched off, so a row of 5.0 set to 2 and
    // back to 1 reads 5.0 again. Without a row, the default becomes the own value.
    if (row >= 0)
      rows[static_cast<std::size_t>(row)].status = 1;
    else if (d->hasDefault)
      rows.push_back(Stored{index, d->type, 1, d->defaultValue});
    else
      return false;
    break;
  case 2:
    // Only the status changes and the value stays for a later return to 1. A new row is seeded
    // with the default for the same purpose.
    if (row >= 0)
      rows[static_cast<std::size_t>(row)].status = 2;
    else
      rows.push_back(Stored{index, d->type, 2, d->hasDefault ? d->defaultValue : ParamValue{}});
    break;
  }
  writeRows(rows);
  UPDATE_log_object_changed(this, kParamChangedFlag);
  // Called after the rows are written, so that a reaction which reads the index sees the new
  // state.
  if (PARAM_ask_need_update())
    OnParamIndexChange(index);
  return true;
}

namespace
{
// Indices that store turns down, so that a test can exercise the failure path of a setter. Status
// and data source changes do not look here.
std::set<int>& refusedIndices()
{
  static std::set<int> indices;
  return indices;
}
} // namespace

void PARAM_refuse_writes_for_testing(int index, bool refuse)
{
  if (refuse)
    refusedIndices().insert(index);
  else
    refusedIndices().erase(index);
}

// The common end of the value setters. A successful write turns the index into an own value,
// whatever its status was, and takes the type from the table. It fails for an unknown index, a
// kind that does not fit or a refused index, with nothing changed.
bool PARAM::store(int index, const ParamValue& value, int expectedKind)
{
  const ParamDescriptor* d = ask_descriptor(index);
  if (!d || !fits(static_cast<Kind>(expectedKind), d->type) || refusedIndices().count(index))
    return false;
  const int row = findRow(index);
  // Writing an equal own value succeeds without log or reaction. This holds for status 1 alone: a
  // value equal to the default, or to one switched off, must still be written to become the
  // object's own.
  if (row >= 0 && m_parStatus[static_cast<std::size_t>(row)] == 1)
  {
    ParamValue now;
    if (readStored(row, &now) && now == value)
      return true;
  }
  std::vector<Stored> rows = readRows();
  if (row >= 0)
    rows[static_cast<std::size_t>(row)] = Stored{index, d->type, 1, value};
  else
    rows.push_back(Stored{index, d->type, 1, value});
  writeRows(rows);
  UPDATE_log_object_changed(this, kParamChangedFlag);
  if (PARAM_ask_need_update())
    OnParamIndexChange(index);
  return true;
}

// Kind::Any skips the type check, so the caller must fill the lists that suit the row's type.
bool PARAM::set_value(int index, const ParamValue& value)
{
  return store(index, value, static_cast<int>(Kind::Any));
}

// ---------------------------------------------------------------------------------------------
// Data sources and expressions

namespace
{
int sourceEntry(const Vorn::OM::Vla<int>& indices, int index)
{
  for (std::size_t i = 0; i < indices.size(); ++i)
    if (indices[i] == index)
      return static_cast<int>(i);
  return -1;
}
} // namespace

// An index without an entry counts as part units, so entries exist only for indices that were
// changed at some time. An unknown index gives -1.
int PARAM::ask_data_source(int index) const
{
  if (!HasIndex(index))
    return -1;
  const int entry = sourceEntry(m_sourceIndex, index);
  return entry >= 0 && static_cast<std::size_t>(entry) < m_sourceValue.size()
             ? m_sourceValue[static_cast<std::size_t>(entry)]
             : PARAM_data_source_part_units;
}

// An empty text counts as no expression and gives false. Storing an empty text is thus the way to
// remove one, while its entry and source remain.
bool PARAM::GetExpressionString(int index, Vorn::UString* text) const
{
  const int entry = HasIndex(index) ? sourceEntry(m_sourceIndex, index) : -1;
  if (entry < 0 || static_cast<std::size_t>(entry) >= m_exprText.size() ||
      m_exprText[static_cast<std::size_t>(entry)].empty())
    return false;
  if (text)
    *text = m_exprText[static_cast<std::size_t>(entry)];
  return true;
}

namespace
{
// Writes one entry (source and text) of the object's table, logged and reported; nothing when
// both are as they were.
void writeSourceEntry(PARAM* p, int index, int source, const Vorn::UString& text)
{
  int           entry = sourceEntry(p->m_sourceIndex, index);
  const int     now   = p->ask_data_source(index);
  Vorn::UString nowText;
  p->GetExpressionString(index, &nowText);
  // For an index without an entry the comparison is against part units and an empty text, so
  // setting just these creates no entry.
  if (now == source && nowText == text)
    return;
  Vorn::OM::OM__log(p);
  if (entry < 0)
  {
    // The three lists share their positions, so they grow together. The new entry starts with the
    // values that a missing one reports.
    p->m_sourceIndex.push_back(index);
    p->m_sourceValue.push_back(PARAM_data_source_part_units);
    p->m_exprText.push_back(Vorn::UString());
    entry = static_cast<int>(p->m_sourceIndex.size()) - 1;
  }
  p->m_sourceValue[static_cast<std::size_t>(entry)] = source;
  p->m_exprText[static_cast<std::size_t>(entry)]    = text;
  UPDATE_log_object_changed(p, kParamChangedFlag);
  if (PARAM_ask_need_update())
    p->OnParamIndexChange(index);
}
} // namespace

bool PARAM::set_data_source(int index, int source)
{
  if (!HasIndex(index))
    return false;
  Vorn::UString text;
  // The text is read first and written back with the new source, so changing the source keeps the
  // expression. Without an expression it stays empty.
  GetExpressionString(index, &text);
  writeSourceEntry(this, index, source, text);
  return true;
}

// The counterpart of set_data_source: the source is kept and the text replaced. The text is stored
// as given and is not evaluated here.
bool PARAM::SetExpressionString(int index, const Vorn::UString& text)
{
  if (!HasIndex(index))
    return false;
  writeSourceEntry(this, index, ask_data_source(index), text);
  return true;
}

// Splits a composite into its three lists of equal length. The stored ints hold the n ints
// followed by the n sources: ints {5, 6, 0, 1} with doubles {1.5, 2.5} give n = 2, ints 5 and 6,
// sources 0 and 1. Outputs that are null are skipped.
bool PARAM::ask_length_composite(int index, int* count, std::vector<int>* ints,
                                 std::vector<double>* doubles, std::vector<int>* sources) const
{
  const ParamDescriptor* d = ask_descriptor(index);
  ParamValue             v;
  if (!d || d->type != kParamComposite || !ask_value(index, &v))
    return false;
  // The longer side decides, and an odd number of ints is rounded up: three ints without doubles
  // give 2, with the missing last source read as 0.
  const std::size_t n = std::max(v.doubles.size(), (v.ints.size() + 1) / 2);
  if (count)
    *count = static_cast<int>(n);
  const auto at = [](const auto& list, std::size_t i)
  { return i < list.size() ? list[i] : std::decay_t<decltype(list[0])>{}; };
  if (ints)
  {
    ints->clear();
    for (std::size_t i = 0; i < n; ++i)
      ints->push_back(at(v.ints, i));
  }
  if (doubles)
  {
    doubles->clear();
    for (std::size_t i = 0; i < n; ++i)
      doubles->push_back(at(v.doubles, i));
  }
  if (sources)
  {
    sources->clear();
    for (std::size_t i = 0; i < n; ++i)
      sources->push_back(at(v.ints, n + i));
  }
  return true;
}

// Packs in the layout that ask_length_composite reads. A null array writes zeros for its part, and
// a count of 0 stores empty lists as an own value. The value is built fresh, so the row's earlier
// unit is not kept.
bool PARAM::set_length_composite(int index, int count, const int* ints, const double* doubles,
                                 const int* sources)
{
  const ParamDescriptor* d = ask_descriptor(index);
  if (!d || d->type != kParamComposite || count < 0)
    return false;
  ParamValue        v;
  const std::size_t n = static_cast<std::size_t>(count);
  v.ints.assign(2 * n, 0);
  v.doubles.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
  {
    v.ints[i]     = ints ? ints[i] : 0;
    v.ints[n + i] = sources ? sources[i] : 0;
    v.doubles[i]  = doubles ? doubles[i] : 0.0;
  }
  return store(index, v, static_cast<int>(Kind::Any));
}

// With own set, an index still on its default is first turned into an own copy of that default.
// Own and switched-off indices keep their status, and the source is set in both cases.
bool PARAM::force_set(int index, bool own, int source)
{
  if (!HasIndex(index))
    return false;
  if (own && ask_param_status(index) == 0 && !set_param_status(index, 1))
    return false;
  return set_data_source(index, source);
}

// Empty reaction of the base class. It runs after rows, sources or expressions have changed, and
// only while the need-update flag is set.
void PARAM::OnParamIndexChange(int) {}

// ---------------------------------------------------------------------------------------------
// Typed access

namespace
{
// Current value for a partial change (unit only), else an empty value with the row's unit.
ParamValue currentOrEmpty(const PARAM* p, int index)
{
  ParamValue v;
  // Starting from the current value lets a setter replace one list and keep the unit and the other
  // lists. For a switched-off index the call fails and v stays as constructed.
  p->ask_value(index, &v);
  return v;
}
} // namespace

// Accepts only rows of the logical type, so an integer row gives false. The shorter form below
// cannot tell a missing value from a stored false.
bool PARAM::ask_logical_value(int index, bool* value) const
{
  ParamValue v;
  if (!ask_value(index, &v) || v.ints.empty() || !fits(Kind::Logical, ask_descriptor(index)->type))
    return false;
  *value = v.ints.front() != 0;
  return true;
}

bool PARAM::ask_logical_value(int index) const
{
  bool b = false;
  return ask_logical_value(index, &b) && b;
}

bool PARAM::set_logical_value(int index, bool value)
{
  ParamValue v;
  v.ints = {value ? 1 : 0};
  return store(index, v, static_cast<int>(Kind::Logical));
}

// Reads the first int without checking the type, so a logical row can be read as 0 or 1 and a list
// gives its first element.
bool PARAM::ask_int_value(int index, int* value) const
{
  ParamValue v;
  if (!ask_value(index, &v) || v.ints.empty())
    return false;
  *value = v.ints.front();
  return true;
}

int PARAM::ask_int_value(int index) const
{
  int i = 0;
  return ask_int_value(index, &i) ? i : 0;
}

// Replaces the whole int list by one element, so a list of three becomes a list of one; the unit
// and the other lists are carried over.
bool PARAM::set_int_value(int index, int value)
{
  ParamValue v = currentOrEmpty(this, index);
  v.ints       = {value};
  return store(index, v, static_cast<int>(Kind::Integer));
}

bool PARAM::ask_double_value(int index, double* value) const
{
  ParamValue v;
  if (!ask_value(index, &v) || v.doubles.empty())
    return false;
  *value = v.doubles.front();
  return true;
}

double PARAM::ask_double_value(int index) const
{
  double d = 0.0;
  return ask_double_value(index, &d) ? d : 0.0;
}

bool PARAM::set_double_value(int index, double value)
{
  ParamValue v = currentOrEmpty(this, index);
  v.doubles    = {value};
  return store(index, v, static_cast<int>(Kind::Double));
}

bool PARAM::ask_string_value(int index, UString* value) const
{
  ParamValue v;
  if (!ask_value(index, &v) || v.strings.empty())
    return false;
  *value = v.strings.front();
  return true;
}

bool PARAM::set_string_value(int index, const UString& value)
{
  ParamValue v = currentOrEmpty(this, index);
  v.strings    = {value};
  return store(index, v, static_cast<int>(Kind::Text));
}

// Objects come before entities. A defined index with no tag at all succeeds with NULL_TAG, which
// separates it from an undefined index, where the call fails.
bool PARAM::ask_eid_value(int index, tag_t* value) const
{
  ParamValue v;
  if (!ask_value(index, &v))
    return false;
  if (!v.objects.empty())
    *value = v.objects.front();
  else if (!v.entities.empty())
    *value = v.entities.front();
  else
    *value = NULL_TAG;
  return true;
}

// A null tag is stored as an empty list, not as a list with a null in it. The index then has an
// own, empty value, which also stops GetGeometry from asking the parents.
bool PARAM::set_eid_value(int index, tag_t value)
{
  return set_tag_vla(index, value == NULL_TAG ? std::vector<tag_t>{} : std::vector<tag_t>{value});
}

bool PARAM::ask_tag_vla(int index, std::vector<tag_t>* tags) const
{
  ParamValue v;
  if (!ask_value(index, &v))
    return false;
  const ParamDescriptor* d = ask_descriptor(index);
  *tags                    = d->kernelEntities ? v.entities : v.objects;
  return true;
}

// The table's kernelEntities flag chooses the pool, and ask_tag_vla reads by the same flag. The
// two pools are separate attributes, so the choice must match on both sides.
bool PARAM::set_tag_vla(int index, const std::vector<tag_t>& tags)
{
  const ParamDescriptor* d = ask_descriptor(index);
  if (!d)
    return false;
  ParamValue v                                 = currentOrEmpty(this, index);
  (d->kernelEntities ? v.entities : v.objects) = tags;
  return store(index, v, static_cast<int>(Kind::Tag));
}

bool PARAM::ask_3d_value(int index, double value[3]) const
{
  ParamValue v;
  if (!ask_value(index, &v) || v.doubles.size() < 3)
    return false;
  // Longer lists are accepted and only their first three values are read.
  std::copy_n(v.doubles.begin(), 3, value);
  return true;
}

bool PARAM::set_3d_value(int index, const double value[3])
{
  ParamValue v = currentOrEmpty(this, index);
  v.doubles.assign(value, value + 3);
  return store(index, v, static_cast<int>(Kind::ThreeD));
}

bool PARAM::ask_2d_value(int index, double value[2]) const
{
  ParamValue v;
  if (!ask_value(index, &v) || v.doubles.size() < 2)
    return false;
  std::copy_n(v.doubles.begin(), 2, value);
  return true;
}

bool PARAM::set_2d_value(int index, const double value[2])
{
  ParamValue v = currentOrEmpty(this, index);
  v.doubles.assign(value, value + 2);
  return store(index, v, static_cast<int>(Kind::TwoD));
}

// Unlike set_double_value, which keeps the current unit, the length setters mark the value as
// being in part units.
bool PARAM::set_double_length(int index, double value)
{
  ParamValue v = currentOrEmpty(this, index);
  v.doubles    = {value};
  v.unit       = kUnitPartUnits;
  return store(index, v, static_cast<int>(Kind::Double));
}

bool PARAM::set_2d_length(int index, const double value[2])
{
  ParamValue v = currentOrEmpty(this, index);
  v.doubles.assign(value, value + 2);
  v.unit = kUnitPartUnits;
  return store(index, v, static_cast<int>(Kind::TwoD));
}

bool PARAM::set_3d_length(int index, const double value[3])
{
  ParamValue v = currentOrEmpty(this, index);
  v.doubles.assign(value, value + 3);
  v.unit = kUnitPartUnits;
  return store(index, v, static_cast<int>(Kind::ThreeD));
}

// A negative count is taken as zero and stores an empty list. With a positive count, values must
// point to at least that many numbers.
bool PARAM::set_double_vla_length(int index, int count, const double* values)
{
  ParamValue v = currentOrEmpty(this, index);
  v.doubles.assign(values, values + std::max(0, count));
  v.unit = kUnitPartUnits;
  return store(index, v, static_cast<int>(Kind::DoubleList));
}

bool PARAM::ask_feed_value(int index, double* value, int* unit) const
{
  ParamValue v;
  if (!ask_value(index, &v) || v.doubles.empty())
    return false;
  *value = v.doubles.front();
  if (unit)
    *unit = v.unit;
  return true;
}

// Value and unit are replaced together in a fresh value, since a feed number means nothing without
// its unit.
bool PARAM::set_feed_value(int index, double value, int unit)
{
  ParamValue v;
  v.doubles = {value};
  v.unit    = unit;
  return store(index, v, static_cast<int>(Kind::Feed));
}

bool PARAM::ask_unit(int index, int* unit) const
{
  ParamValue v;
  if (!ask_value(index, &v))
    return false;
  *unit = v.unit;
  return true;
}

// On a defaulted index this stores the default's numbers with the new unit as an own value, so the
// status goes from 0 to 1 unless the write is refused. A switched-off or unknown index is refused,
// having no value to attach a unit to.
bool PARAM::set_unit(int index, int unit)
{
  const ParamDescriptor* d = ask_descriptor(index);
  if (!d || ask_param_status(index) == 2)
    return false;
  ParamValue v = currentOrEmpty(this, index);
  v.unit       = unit;
  return store(index, v, static_cast<int>(Kind::Any));
}

// Counts the list that belongs to the row's type; types not named here, composites among them, are
// counted by their doubles. An undefined index gives 0, the same as an empty list.
int PARAM::ask_vla_length(int index) const
{
  ParamValue v;
  if (!ask_value(index, &v))
    return 0;
  switch (ask_descriptor(index)->type)
  {
  case kParamTag:
    return static_cast<int>(ask_descriptor(index)->kernelEntities ? v.entities.size()
                                                                  : v.objects.size());
  case kParamText:
  case kParamTextList:
    return static_cast<int>(v.strings.size());
  case kParamInteger:
  case kParamIntegerList:
  case kParamLogical:
    return static_cast<int>(v.ints.size());
  default:
    return static_cast<int>(v.doubles.size());
  }
}

bool PARAM::ask_int_vla(int index, std::vector<int>* values) const
{
  ParamValue v;
  if (!ask_value(index, &v))
    return false;
  *values = v.ints;
  return true;
}

bool PARAM::set_int_vla(int index, const std::vector<int>& values)
{
  ParamValue v = currentOrEmpty(this, index);
  v.ints       = values;
  return store(index, v, static_cast<int>(Kind::IntegerList));
}

bool PARAM::ask_double_vla(int index, std::vector<double>* values) const
{
  ParamValue v;
  if (!ask_value(index, &v))
    return false;
  *values = v.doubles;
  return true;
}

bool PARAM::set_double_vla(int index, int count, const double* values)
{
  ParamValue v = currentOrEmpty(this, index);
  v.doubles.assign(values, values + std::max(0, count));
  return store(index, v, static_cast<int>(Kind::DoubleList));
}

bool PARAM::ask_string_vla(int index, std::vector<UString>* values) const
{
  ParamValue v;
  if (!ask_value(index, &v))
    return false;
  *values = v.strings;
  return true;
}

bool PARAM::set_string_vla(int index, int count, const UString* values)
{
  ParamValue v = currentOrEmpty(this, index);
  v.strings.assign(values, values + std::max(0, count));
  return store(index, v, static_cast<int>(Kind::TextList));
}

// ---------------------------------------------------------------------------------------------
// Geometry

std::vector<PARAM*> PARAM::geometryParents() const
{
  std::vector<PARAM*> out;
  // The base class inherits through slot 0 alone. An empty slot gives an empty list, which ends
  // the search in find_parameter and GetGeometry.
  if (PARAM* p = ask_nth_parent(0))
    out.push_back(p);
  return out;
}

// Finds the object whose own value applies, starting with this one. Only status 1 ends the search:
// a default is passed over in favour of a parent that has set the index. Null means that nobody up
// the chain holds it.
const PARAM* PARAM::find_parameter(int index) const
{
  if (ask_param_status(index) == 1)
    return this;
  for (const PARAM* parent : geometryParents())
    if (const PARAM* holder = parent ? parent->find_parameter(index) : nullptr)
      return holder;
  return nullptr;
}

// An index defined here, by default or own value, is used even when its list is empty; otherwise
// the parents are asked in turn. The type filter comes last, and a negative type or subtype
// accepts whatever it is compared with.
std::vector<tag_t> PARAM::GetGeometry(int index, int entityType, int entitySubtype) const
{
  std::vector<tag_t> all;
  if (IsIndexDefined(index))
    ask_tag_vla(index, &all);
  else
  {
    for (PARAM* parent : geometryParents())
    {
      // Asked without a filter, so the first parent with geometry settles the source. If its tags
      // then fail the filter, the result is empty and no further parent is tried.
      all = parent->GetGeometry(index, -1, -1);
      if (!all.empty())
        break;
    }
  }
  std::vector<tag_t> out;
  for (tag_t t : all)
  {
    if (t == NULL_TAG)
      continue;
    if (entityType < 0)
    {
      out.push_back(t);
      continue;
    }
    int type = 0, subtype = 0;
    if (CAM_ask_entity_type_and_subtype(t, &type, &subtype) && type == entityType &&
        (entitySubtype < 0 || subtype == entitySubtype))
      out.push_back(t);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Parents, visibility, update

PARAM* PARAM::ask_nth_parent(int n) const
{
  if (n < 0 || static_cast<std::size_t>(n) >= m_parents.size())
    return nullptr;
  return Vorn::OM::TagToTypedPointer<PARAM>(m_parents[static_cast<std::size_t>(n)]);
}

int PARAM::ask_num_parents() const
{
  return parentSlotCount();
}

// The base class has a single parent slot of interest, number 0 in the object's own view; other
// views give -1.
int PARAM::ask_parent_index_of_view(SETUP_view_t view) const
{
  return ask_view() == static_cast<int>(view) ? 0 : -1;
}

// Searches breadth first, so a near ancestor is found before a distant one, and slot order decides
// within a level. The object itself is not a candidate unless it is reached through its parents.
PARAM* PARAM::GetParentOfClass(int classId) const
{
  std::set<const PARAM*> seen;
  std::vector<PARAM*>    todo;
  for (int n = 0; n < ask_num_parents(); ++n)
    if (PARAM* p = ask_nth_parent(n))
      todo.push_back(p);
  // The list grows during the loop, so it is walked by position; iterators would not survive
  // push_back. The seen set keeps an ancestor reached by two routes from being expanded twice.
  for (std::size_t i = 0; i < todo.size(); ++i)
  {
    PARAM* p = todo[i];
    if (!seen.insert(p).second)
      continue;
    if (Vorn::OM::IsSubClass(p->ClassId(), classId))
      return p;
    for (int n = 0; n < p->ask_num_parents(); ++n)
      if (PARAM* q = p->ask_nth_parent(n))
        todo.push_back(q);
  }
  return nullptr;
}

// The base class has no members to list.
std::vector<PARAM*> PARAM::ask_member_list() const
{
  return {};
}

void PARAM::setParentSlot(int n, tag_t parent)
{
  // Brings an object with fewer slots up to the class's number before a slot is set. Existing
  // parents keep their positions and the added slots are null.
  if (m_parents.size() < static_cast<std::size_t>(parentSlotCount()))
  {
    Vorn::OM::OM__log(this);
    m_parents.resize(static_cast<std::size_t>(parentSlotCount()), NULL_TAG);
  }
  Vorn::OM::TagVla::SetTwoWayTagValue(this, m_parentsAttId, n, parent);
}

void PARAM::set_visible(bool visible)
{
  // An unchanged flag is not logged, so a repeated call causes no update.
  if (visible == m_visible)
    return;
  Vorn::OM::OM__log(this);
  m_visible = visible;
  UPDATE_log_object_changed(this, kParamChangedFlag);
}

// The list is flat, with generation and index alternating: (1, 20) and (3, 40) are held as 1, 20,
// 3, 40. A pair already present is not added again, and the update status then stays as it is.
void PARAM::insert_to_update_list(PARAM_gen_index_t generation, int index)
{
  for (std::size_t i = 0; i + 1 < m_updateList.size(); i += 2)
    if (m_updateList[i] == generation && m_updateList[i + 1] == index)
      return;
  Vorn::OM::OM__log(this);
  m_updateList.push_back(generation);
  m_updateList.push_back(index);
  // A generation below PARAM_gen_parameters asks for regeneration, the others for a parameter
  // update. The test below keeps a pending regeneration from being lowered to a parameter update
  // by a later entry.
  const PARAM_gen_index_t level =
      generation < PARAM_gen_parameters ? PARAM_gen_regenerate : PARAM_gen_parameters;
  if (ask_update_status() != PARAM_gen_regenerate)
    set_update_record(level);
}

std::vector<std::pair<int, int>> PARAM::ask_update_list() const
{
  std::vector<std::pair<int, int>> out;
  for (std::size_t i = 0; i + 1 < m_updateList.size(); i += 2)
    out.emplace_back(m_updateList[i], m_updateList[i + 1]);
  return out;
}

// Clears the pending pairs only; the update status is separate and changes through
// set_update_record.
void PARAM::reset_update_list()
{
  if (m_updateList.empty())
    return;
  Vorn::OM::OM__log(this);
  m_updateList.clear();
}

// Stores the status, then tells the callbacks and finally the program parent. Setting the same
// status again returns at once, so listeners hear of changes only and read the new status when
// they are called.
void PARAM::set_update_record(PARAM_gen_index_t status)
{
  if (m_updateStatus == status)
    return;
  Vorn::OM::OM__log(this);
  m_updateStatus = status;
  UPDATE_log_object_changed(this, kUpdateStatusChangedFlag);
  const int reason = CALLBACK_register_reason(CALLBACK_reason_cam_object_update);
  CALLBACK_call_list(reason, this);
  // Operations have a program parent (slot 1); groups do not pass their changes up this way.
  if (parentSlotCount() > SETUP_program_view + 1)
    if (auto* program = dynamic_cast<NCGRP*>(ask_nth_parent(1)))
      program->notify_on_obj_updated(this, status);
}

void PARAM::on_reference_deleted(Vorn::OM::MethodicObject*    object,
                                 const Vorn::OM::AttributeId& attribute,
                                 Vorn::OM::MethodicObject* deleted, OM_deleted_ref_action_t* action)
{
  // The base class runs first so that the choice below has the last word. Removing an element
  // would shift the pools against their counts: with counts 2 and 1 over tags A, B, C, dropping A
  // would hand C to the first row.
  Vorn::CSO::on_reference_deleted(object, attribute, deleted, action);
  // Parameter pools and parent slots keep their shape: the element becomes null in place.
  if (attribute == m_parObjectsAttId || attribute == m_parEntitiesAttId ||
      attribute == m_parentsAttId)
    *action = OM_deleted_ref_null;
}

// An object counts as one instance of itself, a null pointer as none.
int PARAM_ask_num_of_inst(const PARAM* param)
{
  return param ? 1 : 0;
}
