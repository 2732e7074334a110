/*
 * Answers direction, name, body and source attributes for a feature that rests on one model
 * entity. Source attributes come from two origins, the entity's user attributes and the rule
 * attributes of its prototype, and sourceValue chooses between them for integers, doubles and
 * texts. NCFEAT::GetSourceAttributes drives these overrides: it asks for the names, then for the
 * type of each name, then for the value through the reader of that type. The name query also makes
 * sure that the entity's part is fully loaded.
 */
#include "ncfeat/NCFEAT_attr.h"

#include "cam/Kbe.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureUtils.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/vk.h"
#include "ncfeat/ncfeat_entities.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "ncfeat/ncfeat_rule_values.h"
#include "ncfeat/ncfeat_user_attributes.h"
#include "part/Occurrence.h"
#include "sys/L10N.h"
#include "sys/Memory.h"

#include <algorithm>

namespace Vorn
{
int NCFEAT_attr::ThisClassId = 0;

namespace
{
constexpr int kPositionQuery = 5;
// Room for a feature name of the tagging files (399 characters) and more.
constexpr std::size_t kNameBufferSize = 512;

// The entity's own (not cached) user attribute of that name has the type.
bool hasOwnAttribute(tag_t entity, const UString& name, Cam::IValue::ValueType wanted)
{
  if (OCC_is_occurrence(entity))
    return NCFEAT_is_own_occurrence_user_attribute(entity, name, wanted);
  Cam::IValue::ValueType type{};
  return NCFEAT_ask_user_attribute_type(entity, name, &type) && type == wanted;
}
} // namespace

bool NCFEAT_attr::AskIJK(Math::Vector3& direction, Math::Point3& position) const
{
  double ijk[3] = {};
  int    axis   = 0;
  for (const char* name : {"I", "J", "K"})
  {
    const Cam::IAttribute* attribute = GetAttributeByName(UString(name));
    if (!attribute || !Cam::GetAttributeValue(attribute, ijk[axis]))
      return false;
    ++axis;
  }
  const Math::Vector3 found(ijk);
  // Attributes that exist but are all 0 give length 0 and so count as no direction.
  if (found.Length() <= kDirectionTolerance)
    return false;
  const auto interrogator =
      Cam::IEntityInterrogatorFactory::Create(ask_feature_tag(), NULL_TAG, kPositionQuery);
  double at[3] = {};
  if (!interrogator || !interrogator->GetPosition(at))
    return false;
  // Both outputs are written only here, after the last test that can fail, which keeps them
  // unchanged on false. The direction is not normalised: I, J, K of 0, 0, 2 come out with length
  // 2.
  direction = found;
  position  = Math::Point3(at);
  return true;
}

bool NCFEAT_attr::HasAlternativeDirection() const
{
  Math::Vector3 direction;
  Math::Point3  position;
  if (AskIJK(direction, position))
    return false;
  return NCFEAT::HasAlternativeDirection();
}

void NCFEAT_attr::GetCSysAttrNames(std::vector<UString>& names)
{
  NCFEAT::GetCSysAttrNames(names);
  for (const char* name : {"I", "J", "K"})
    names.emplace_back(name);
}

UString NCFEAT_attr::GetSourceType() const
{
  return UString(nat110("Tagged"));
}

UString NCFEAT_attr::GetName() const
{
  char                       name[kNameBufferSize] = {};
  NCFEAT_feature_name_kind_t kind                  = NCFEAT_feature_name_none;
  // The name is looked up on the master feature, and an empty text or the kind "none" counts as no
  // name, so the record's own name takes over.
  if (const tag_t entity = ask_master_feature_tag();
      entity != NULL_TAG && NCFEAT_ask_feature_name_of_entity(entity, name, sizeof name, &kind) &&
      kind != NCFEAT_feature_name_none && name[0] != '\0')
    return UString(name);
  return NCFEAT::GetName();
}

tag_t NCFEAT_attr::ask_feature_body_tag() const
{
  if (const tag_t stored = NCFEAT::ask_feature_body_tag())
    return stored;
  // The faces are asked through the record's own (non-const) query, which may repair a link; the
  // body found is kept so that later questions need no walk.
  auto*  self  = const_cast<NCFEAT_attr*>(this);
  int    count = 0;
  tag_t* faces = nullptr;
  self->ask_list_of_faces(&count, &faces);
  tag_t body = NULL_TAG;
  // The walk ends at the first face or edge that yields a body. Entities that are not loaded are
  // passed over, because their type and body cannot be asked.
  for (int i = 0; i < count && body == NULL_TAG; ++i)
  {
    int type = 0, subtype = 0;
    if (!Cam::FeatureUtils::IsLoaded(faces[i]) ||
        !ES_solid_ask_type_and_subtype(faces[i], &type, &subtype) || type != VK_solid_entity_type)
      continue;
    if (subtype == VK_solid_face_subtype)
      body = VK_face_ask_body_sm(faces[i]);
    else if (subtype == VK_solid_edge_subtype)
      body = VK_edge_ask_body_sm(faces[i]);
  }
  if (faces)
    SM_free(faces);
  // Only a body that was found is stored. After a walk without result the next call searches
  // again, so faces loaded in the meantime are still found.
  if (body != NULL_TAG)
    self->set_feature_body_tag(body);
  return body;
}

void NCFEAT_attr::ask_src_attribute_names(std::vector<UString>& names)
{
  const tag_t entity = ask_feature_tag();
  if (entity == NULL_TAG || !Cam::FeatureUtils::EnsureIsFullyLoaded(entity))
    return;
  // The caller's list may already hold names. Only entries from this index on were added here, and
  // they alone decide whether the origin has rule attributes and whether an occurrence's name is a
  // duplicate.
  const std::size_t first = names.size();
  ask_src_kbe_attribute_names(names);
  if (names.size() == first)
  {
    NCFEAT_ask_user_attribute_names(entity, names);
    return;
  }
  std::vector<UString> own;
  NCFEAT_ask_occurrence_user_attribute_names(entity, own);
  for (const UString& title : own)
    if (std::find(names.begin() + static_cast<std::ptrdiff_t>(first), names.end(), title) ==
        names.end())
      names.push_back(title);
}

bool NCFEAT_attr::ask_kbe_attribute_type(const UString& name, Cam::IValue::ValueType& type)
{
  std::vector<UString> rules;
  ask_src_kbe_attribute_names(rules);
  // The name must be one the origin lists for its rules before its type is asked, so a rule
  // attribute outside that list is not treated as a source attribute.
  if (std::none_of(rules.begin(), rules.end(),
                   [&](const UString& rule) { return rule.equal_i(name); }))
    return false;
  const tag_t prototype  = NCFEAT_ask_prototype_of_entity(ask_feature_tag());
  int         valueClass = 0;
  if (!CAM_KBE_ask_attr_type(prototype, name.utf8(), &valueClass))
    return false;
  // Another value class answers true and leaves the type as it was.
  NCFEAT_ask_rule_value_type(valueClass, &type);
  return true;
}

bool NCFEAT_attr::ask_uda_attribute_type(const UString& name, Cam::IValue::ValueType& type)
{
  tag_t entity = ask_feature_tag();
  if (OCC_is_occurrence(entity))
    NCFEAT_ask_prototype_of_entity(entity); // loads the component part
  return NCFEAT_ask_user_attribute_type(entity, name, &type);
}

// Shared by the integer, double and text readers, which differ only in the type and the two read
// functions they pass in. Say "DEPTH" is wanted as a double: an own double on the entity wins over
// the rule. If the own attribute is absent or an integer, a rule of type double answers, and a
// failed rule read ends with false. Only when no rule of that type exists is the user attribute
// read without the ownership test.
template <class T, class UserRead, class RuleRead>
bool NCFEAT_attr::sourceValue(const UString& name, Cam::IValue::ValueType wanted, T& value,
                              UserRead userRead, RuleRead ruleRead)
{
  const tag_t entity = ask_feature_tag();
  if (entity == NULL_TAG)
    return false;
  if (hasOwnAttribute(entity, name, wanted))
    return userRead(entity, name, &value);
  Cam::IValue::ValueType type{};
  if (ask_kbe_attribute_type(name, type) && type == wanted)
    return ruleRead(NCFEAT_ask_prototype_of_entity(entity), name.utf8(), &value);
  return userRead(entity, name, &value);
}

bool NCFEAT_attr::ask_src_attribute_integer_value(const UString& name, int& value)
{
  return sourceValue(name, Cam::IValue::VT_INTEGER, value, &NCFEAT_ask_user_attribute_int,
                     &CAM_KBE_ask_int_attr_value);
}

bool NCFEAT_attr::ask_src_attribute_double_value(const UString& name, double& value)
{
  return sourceValue(name, Cam::IValue::VT_DOUBLE, value, &NCFEAT_ask_user_attribute_double,
                     &CAM_KBE_ask_dbl_attr_value);
}

bool NCFEAT_attr::ask_src_attribute_string_value(const UString& name, UString& value)
{
  const auto ruleText = [](tag_t prototype, const char* title, UString* text)
  {
    // The rule language hands out an allocated text; it is taken into the result before the buffer
    // is freed, and on failure there is nothing to free.
    char* copy = nullptr;
    if (!CAM_KBE_ask_string_attr_value(prototype, title, &copy))
      return false;
    *text = UString(copy);
    SM_free(copy);
    return true;
  };
  return sourceValue(name, Cam::IValue::VT_USTRING, value, &NCFEAT_ask_user_attribute_string,
                     ruleText);
}

bool NCFEAT_attr::ask_src_attribute_bool_value(const UString& name, bool& value)
{
  const tag_t entity = ask_feature_tag();
  int         number = 0;
  if (entity == NULL_TAG || !hasOwnAttribute(entity, name, Cam::IValue::VT_INTEGER) ||
      !NCFEAT_ask_user_attribute_int(entity, name, &number))
    return false;
  // Written only on success, so a false answer leaves the caller's value alone; 0 gives false, and
  // 1 or -7 gives true.
  value = number != 0;
  return true;
}
} // namespace Vorn
