/*
 * Answers questions about an entity's user attributes by walking the host's attribute iterator.
 * The single-attribute queries go through find, which picks the first title match, and then check
 * its type; the two name listings share appendTitles and differ in the filter they pass. No state
 * is kept between calls, so each query walks the attributes again.
 */
#include "ncfeat/ncfeat_user_attributes.h"

#include "part/Occurrence.h"

namespace Vorn
{
namespace
{
bool isValueType(int type)
{
  return type == Attr::kTypeInteger || type == Attr::kTypeReal || type == Attr::kTypeString;
}

// Compares with ==, not with collate_i as find does, and requires a string: an integer attribute
// with this same title is therefore listed like any other.
bool isFeatureName(const Attr::Attr& attribute)
{
  return attribute.GetType() == Attr::kTypeString &&
         attribute.GetTitle() == UString(kNCFEAT_featureNameTitle);
}

// The type asked for plays no part in the search. If an integer "Depth" comes before a string
// "DEPTH", a string query for "depth" meets the integer first and answers false. The caller owns
// the returned attribute.
std::unique_ptr<Attr::Attr> find(tag_t entity, const UString& name)
{
  if (entity == NULL_TAG)
    return nullptr;
  Attr::Iterator iterator(entity);
  while (std::unique_ptr<Attr::Attr> attribute = iterator.GetNext())
    if (isValueType(attribute->GetType()) && attribute->GetTitle().collate_i(name) == 0)
      return attribute;
  return nullptr;
}

// The titles of the attributes of the entity that pass, in iteration order.
template <class Filter> void appendTitles(tag_t entity, std::vector<UString>& names, Filter pass)
{
  Attr::Iterator iterator(entity);
  while (std::unique_ptr<Attr::Attr> attribute = iterator.GetNext())
    if (isValueType(attribute->GetType()) && !isFeatureName(*attribute) && pass(*attribute))
      names.push_back(attribute->GetTitle());
}
} // namespace

bool NCFEAT_find_user_attribute(tag_t entity, const UString& name, UString* title,
                                std::unique_ptr<Attr::Attr>* attribute)
{
  std::unique_ptr<Attr::Attr> found = find(entity, name);
  if (!found)
    return false;
  // The title must be read before the move below, which leaves found empty.
  if (title)
    *title = found->GetTitle();
  if (attribute)
    *attribute = std::move(found);
  return true;
}

bool NCFEAT_ask_user_attribute_type(tag_t entity, const UString& name, Cam::IValue::ValueType* type)
{
  const std::unique_ptr<Attr::Attr> found = find(entity, name);
  if (!found)
    return false;
  // The cases match the types isValueType lets through; a type added there needs a case here, or
  // it would be found and still answer false.
  switch (found->GetType())
  {
  case Attr::kTypeInteger:
    *type = Cam::IValue::VT_INTEGER;
    return true;
  case Attr::kTypeReal:
    *type = Cam::IValue::VT_DOUBLE;
    return true;
  case Attr::kTypeString:
    *type = Cam::IValue::VT_USTRING;
    return true;
  default:
    return false;
  }
}

bool NCFEAT_ask_user_attribute_int(tag_t entity, const UString& name, int* value)
{
  const std::unique_ptr<Attr::Attr> found = find(entity, name);
  if (!found || found->GetType() != Attr::kTypeInteger)
    return false;
  *value = found->GetIntValue();
  return true;
}

bool NCFEAT_ask_user_attribute_double(tag_t entity, const UString& name, double* value)
{
  const std::unique_ptr<Attr::Attr> found = find(entity, name);
  if (!found || found->GetType() != Attr::kTypeReal)
    return false;
  *value = found->GetDoubleValue();
  return true;
}

bool NCFEAT_ask_user_attribute_string(tag_t entity, const UString& name, UString* value)
{
  const std::unique_ptr<Attr::Attr> found = find(entity, name);
  if (!found || found->GetType() != Attr::kTypeString)
    return false;
  *value = found->GetStringValue();
  return true;
}

// The first lookup settles the type, the second fetches the attribute to ask IsCache. Both use
// find, so they judge the same first match; a cached attribute answers false.
bool NCFEAT_is_own_occurrence_user_attribute(tag_t entity, const UString& name,
                                             Cam::IValue::ValueType wanted)
{
  if (entity == NULL_TAG || !OCC_is_occurrence(entity))
    return false;
  Cam::IValue::ValueType type{};
  if (!NCFEAT_ask_user_attribute_type(entity, name, &type) || type != wanted)
    return false;
  const std::unique_ptr<Attr::Attr> found = find(entity, name);
  return found && !found->IsCache();
}

void NCFEAT_ask_user_attribute_names(tag_t entity, std::vector<UString>& names)
{
  if (entity == NULL_TAG)
    return;
  // The counts only decide whether the walk is worth starting. An entity whose sole attribute is
  // the feature name gives 1 - 1 = 0 and returns at once; with one real attribute more, 2 - 1 = 1
  // starts the walk.
  int count = Attr::GetUserAttributeCount(entity, Attr::kTypeString) +
              Attr::GetUserAttributeCount(entity, Attr::kTypeReal) +
              Attr::GetUserAttributeCount(entity, Attr::kTypeInteger);
  if (Attr::HasUserAttribute(entity, UString(kNCFEAT_featureNameTitle), Attr::kTypeString))
    --count;
  if (count < 1)
    return;
  // Titles are added behind whatever names already holds, and equal titles are not merged.
  appendTitles(entity, names, [](const Attr::Attr&) { return true; });
}

void NCFEAT_ask_occurrence_user_attribute_names(tag_t entity, std::vector<UString>& names)
{
  if (entity == NULL_TAG || !OCC_is_occurrence(entity))
    return;
  // Without the count shortcut, since those totals are not split by IsCache, which the filter asks
  // of each attribute.
  appendTitles(entity, names, [](const Attr::Attr& attribute) { return !attribute.IsCache(); });
}
} // namespace Vorn
