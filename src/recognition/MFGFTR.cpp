// The record of the oldest manufacturing features: queries over its items, comparison and state.
#include "recognition/MFGFTR.h"

#include "cam/Cobj.h"
#include "feature_groups/FBM_geom_names.h"
#include "kernel/QBPlus.h"
#include "om/ObjectStore.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/Mach.h"
#include "sys/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace Vorn
{
namespace
{
// Answers questions about one feature record by walking its list of item tags and turning each tag
// into an item object, passing over tags that give none. Questions about a named attribute are
// settled by the items in list order, so an earlier item wins over a later one. The comparison is
// built on the same public queries, so it sees a record just as callers do: only faces that are
// loaded and not condemned take part. The suppression and loading queries skip that filter and
// look at the face of each item directly.
PART_entity_state_t stateOf(tag_t entity)
{
  if (entity == NULL_TAG)
    return PART_state_condemned;
  // Only an entity with an object in memory can be reported asleep; without one the answer below
  // is just alive or condemned, which IsSuppressed relies on.
  if (TAG_ask_pointer_of_tag(entity) != nullptr)
    return PART_ask_entity_state(entity);
  return QBPlus::EntityIsAlive(entity) ? PART_state_alive : PART_state_condemned;
}

// The null test comes first so that neither lookup is made with a null tag.
bool isListed(tag_t face)
{
  return face != NULL_TAG && TAG_ask_tag_loaded(face) == 1 && !RM_ask_condemned_state(face);
}
} // namespace

// Gives null for an index out of range, for a tag without an object in memory and for an object of
// another class, so callers test the result before using it.
MFGFTR_item* MFGFTR::item(int i) const
{
  if (i < 0 || i >= static_cast<int>(items.size()))
    return nullptr;
  return dynamic_cast<MFGFTR_item*>(TAG_ask_pointer_of_tag(items[static_cast<std::size_t>(i)]));
}

// The queries ignore the result: on an empty record their loops run zero times and they answer
// empty or false.
bool MFGFTR::checkItems() const
{
  const int num_items = static_cast<int>(items.size());
  ERROR_ASSERT_MSG(num_items > 0, "Manufacturing feature has no items in it");
  return num_items > 0;
}

std::vector<UString> MFGFTR::ask_attribute_names() const
{
  checkItems();
  std::vector<UString> names;
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (const MFGFTR_item* it = item(i))
      it->ask_attribute_names(names);
  // Sorting has to come first, because unique drops a repeated name only when it stands next to
  // its equal.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

bool MFGFTR::has_attribute(const UString& name) const
{
  checkItems();
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (const MFGFTR_item* it = item(i); it && it->has_attribute(name))
      return true;
  return false;
}

// A face carried by two items is listed twice, and IsEqual counts it twice.
std::vector<tag_t> MFGFTR::ask_list_of_faces() const
{
  checkItems();
  std::vector<tag_t> faces;
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (const MFGFTR_item* it = item(i); it && isListed(it->ask_face_tag()))
      faces.push_back(it->ask_face_tag());
  return faces;
}

void MFGFTR::ask_list_of_faces(int* count, tag_t** faces) const
{
  // Count and pointer are both set before the early return, so a record without listed faces gives
  // 0 and null.
  const std::vector<tag_t> listed = ask_list_of_faces();
  *count                          = static_cast<int>(listed.size());
  *faces                          = nullptr;
  if (listed.empty())
    return;
  *faces = static_cast<tag_t*>(SM_alloc_persistent(listed.size() * sizeof(tag_t)));
  std::memcpy(*faces, listed.data(), listed.size() * sizeof(tag_t));
}

bool MFGFTR::ask_attribute_type(const UString& name, int& type) const
{
  checkItems();
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (const MFGFTR_item* it = item(i); it && it->has_attribute(name))
    {
      ValueType reported = Cam::IValue::VT_INTEGER;
      // The first item with the name decides: if it can't tell the type, later items are not
      // asked, unlike in firstAnswer.
      if (!it->ask_attribute_type(name, &reported))
        return false;
      type = reported;
      return true;
    }
  return false;
}

namespace
{
// Goes on to the next item when one has the name but fails to answer. If item 1 holds a name as
// text and item 2 as a double, a double query passes over item 1 and takes the value of item 2,
// while ask_attribute_type asks item 1 alone.
template <class Ask> bool firstAnswer(const MFGFTR& record, const UString& name, Ask ask)
{
  for (const tag_t tag : record.ask_mfgftr_items())
    if (const auto* it = dynamic_cast<const MFGFTR_item*>(TAG_ask_pointer_of_tag(tag));
        it && it->has_attribute(name) && ask(*it))
      return true;
  return false;
}
} // namespace

bool MFGFTR::ask_attribute_bool_value(const UString& name, bool& value) const
{
  checkItems();
  return firstAnswer(*this, name,
                     [&](const MFGFTR_item& it)
                     { return it.ask_attribute_bool_value(name, &value); });
}

bool MFGFTR::ask_attribute_integer_value(const UString& name, int& value) const
{
  checkItems();
  return firstAnswer(*this, name,
                     [&](const MFGFTR_item& it)
                     { return it.ask_attribute_integer_value(name, &value); });
}

bool MFGFTR::ask_attribute_double_value(const UString& name, double& value) const
{
  checkItems();
  return firstAnswer(*this, name,
                     [&](const MFGFTR_item& it)
                     { return it.ask_attribute_double_value(name, &value); });
}

bool MFGFTR::ask_attribute_string_value(const UString& name, UString& value) const
{
  checkItems();
  return firstAnswer(*this, name,
                     [&](const MFGFTR_item& it)
                     { return it.ask_attribute_string_value(name, &value); });
}

int MFGFTR::ask_item_type(tag_t face) const
{
  const MFGFTR_item* it = ask_item(face);
  return it ? it->ask_face_type() : 0;
}

std::vector<tag_t> MFGFTR::ask_mfgftr_items() const
{
  return items;
}

// Compares raw tags without the loaded filter, so it also finds the item of a face that
// ask_list_of_faces leaves out.
MFGFTR_item* MFGFTR::ask_item(tag_t face) const
{
  checkItems();
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (MFGFTR_item* it = item(i); it && it->ask_face_tag() == face)
      return it;
  return nullptr;
}

bool MFGFTR::IsEntityMember(tag_t entity) const
{
  try
  {
    const std::vector<tag_t> faces = ask_list_of_faces();
    return std::find(faces.begin(), faces.end(), entity) != faces.end();
  }
  catch (...)
  {
    // A failure while listing is reported and answered as "not a member", so IsEqual then finds
    // the records different.
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    return false;
  }
}

bool MFGFTR::IsEqual(const MFGFTR* other) const
{
  if (!other)
    return false;
  const std::vector<tag_t> faces = ask_list_of_faces();
  if (faces.size() != other->ask_list_of_faces().size())
    return false;
  // Looking one way is enough because the counts already agree, provided no face is carried by two
  // items.
  for (const tag_t face : faces)
    if (!other->IsEntityMember(face))
      return false;
  const std::vector<UString> names = ask_attribute_names();
  if (names.size() != other->ask_attribute_names().size())
    return false;
  for (const UString& name : names)
  {
    if (!other->has_attribute(name))
      return false;
    int type = 0;
    // An attribute without a type is compared by its presence alone.
    if (!ask_attribute_type(name, type))
      continue;
    switch (type)
    {
    case Cam::IValue::VT_INTEGER:
    {
      int a = 0, b = 0;
      if (ask_attribute_integer_value(name, a) != other->ask_attribute_integer_value(name, b) ||
          a != b)
        return false;
      break;
    }
    // For example, 5.0 and 5.00000000005 agree, while 5.0 and 5.000000001 differ.
    case Cam::IValue::VT_DOUBLE:
    {
      double     a = 0.0, b = 0.0;
      const bool hasA = ask_attribute_double_value(name, a);
      const bool hasB = other->ask_attribute_double_value(name, b);
      if (hasA != hasB)
        return false;
      // A value that is not a number cannot be compared; the pair counts as agreeing.
      if (hasA && MACH_classify_double(&a) != MACH_REAL_NAN &&
          MACH_classify_double(&b) != MACH_REAL_NAN && !(std::fabs(a - b) <= 1e-10))
        return false;
      break;
    }
    case Cam::IValue::VT_USTRING:
    {
      UString a, b;
      if (ask_attribute_string_value(name, a) != other->ask_attribute_string_value(name, b) ||
          !a.equal_i(b))
        return false;
      break;
    }
    case Cam::IValue::VT_BOOL:
    {
      bool a = false, b = false;
      if (ask_attribute_bool_value(name, a) != other->ask_attribute_bool_value(name, b) || a != b)
        return false;
      break;
    }
    default:
      break;
    }
  }
  return true;
}

bool MFGFTR::IsSuppressed() const
{
  // Without this test the loop would find nothing awake and call an empty record suppressed.
  if (items.empty())
    return false;
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
  {
    const MFGFTR_item* it = item(i);
    if (!it || stateOf(it->ask_face_tag()) != PART_state_asleep)
      return false;
  }
  return true;
}

// An item that gives no face, or a sleeping one, does not count against the record, so an empty
// record is fully loaded.
bool MFGFTR::IsFullyLoaded() const
{
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
  {
    const MFGFTR_item* it   = item(i);
    const tag_t        face = it ? it->ask_face_tag() : NULL_TAG;
    if (face == NULL_TAG || stateOf(face) == PART_state_asleep ||
        TAG_ask_pointer_of_tag(face) == nullptr)
      continue;
    if (TAG_ask_tag_loaded(face) != 1)
      return false;
    // A loaded occurrence is not enough: its prototype has to be loaded as well.
    if (OCC_is_occurrence(face))
    {
      const tag_t prototype = OCC_ask_prototype_of_occ(face);
      if (prototype == NULL_TAG || TAG_ask_tag_loaded(prototype) != 1)
        return false;
    }
  }
  return true;
}

OM::UpdateResult MFGFTR_ferrowin::update()
{
  return OM::UpdateResult::Updated;
}
} // namespace Vorn
