// The record's attributes beyond the typed-object layer: the tolerant look-up by name, the source
// attributes that the feature's origin defines (materialised as user-defined override attributes
// and kept in step with the origin), values of expressions in the feature's part units, and the
// record's user name.
#include "ncfeat/NCFEAT.h"

#include "cam/Kbe.h"
#include "engine/DBC.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IFeatureRecognizer.h"
#include "ncfeat/NCFEAT_double_attr.h"
#include "ncfeat/NCFEAT_integer_attr.h"
#include "ncfeat/NCFEAT_logical_attr.h"
#include "ncfeat/NCFEAT_overridden_attr.h"
#include "ncfeat/NCFEAT_string_attr.h"
#include "ncfeat/ncfeat_axis_geometry.h"
#include "ncfeat/ncfeat_entities.h"
#include "ncfeat/ncfeat_user_attributes.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/AttributeFactory.h"
#include "part/Expression.h"
#include "part/Occurrence.h"
#include "part/UserAttribute.h"
#include "sys/Environment.h"
#include "sys/Log.h"
#include "sys/Mach.h"

#include <algorithm>
#include <cstring>

namespace Vorn
{
namespace
{
using ValueType = Cam::IValue::ValueType;

// Change flag with which a renamed record reports itself to the host's update.
constexpr std::uint32_t kChangedName = 0x80000;

bool isKbeValueClass(int classId)
{
  return classId == Vorn_IM_BooleanInstanceValueClassId ||
         classId == Vorn_IM_IntegerInstanceValueClassId ||
         classId == Vorn_IM_NumberInstanceValueClassId ||
         classId == Vorn_IM_StringInstanceValueClassId;
}

// The object whose knowledge-engine values stand for the record: its master feature, the
// prototype for an occurrence; 0 when there is none.
tag_t kbeObjectOf(const NCFEAT& record)
{
  tag_t master = record.ask_master_feature_tag();
  if (master != NULL_TAG && OCC_is_occurrence(master))
    master = NCFEAT_ask_prototype_of_entity(master);
  // A tag that yields no object counts as no master feature, so callers need only compare the
  // result with NULL_TAG before they query the rule language.
  return master != NULL_TAG && TAG_ask_pointer_of_tag(master) != nullptr ? master : NULL_TAG;
}

// The names of the CAM parameters whose values the rule language types as one of the four value
// classes an attribute can hold.
std::vector<UString> typedCamParameters(tag_t object)
{
  std::vector<UString> listed, typed;
  CAM_KBE_ask_string_list_attr_value(object, "cam_feature_parameters", listed);
  for (const UString& name : listed)
  {
    int classId = 0;
    // A parameter whose type query fails is dropped as well. An empty result therefore means that
    // nothing usable is listed, and ask_src_attribute_type then treats the origin as one without
    // rule attributes.
    if (CAM_KBE_ask_attr_type(object, name.utf8(), &classId) && isKbeValueClass(classId))
      typed.push_back(name);
  }
  return typed;
}

// How a customization mismatch names the type the source gives an attribute.
const char* typeWords(ValueType type)
{
  switch (type)
  {
  case Cam::IValue::VT_INTEGER:
    return "type integer";
  case Cam::IValue::VT_DOUBLE:
    return "type double";
  case Cam::IValue::VT_USTRING:
    return "type string";
  case Cam::IValue::VT_BOOL:
    return "type boolean";
  case Cam::IValue::VT_POINT3:
  case Cam::IValue::VT_VECTOR3:
    break;
  }
  return "the given type";
}

bool containsIgnoringCase(const std::vector<UString>& names, const UString& name)
{
  return std::any_of(names.begin(), names.end(),
                     [&name](const UString& n) { return n.collate_i(name) == 0; });
}

// Sets the typed value of one level of an attribute (own or override).
template <class Value> void setValue(Cam::IValue* target, const Value& value)
{
  // The cast decides whether anything is written: a null target or one of another value kind stays
  // untouched without a message. An integer 5 meant for a double value is dropped, not converted.
  if constexpr (std::is_same_v<Value, int>)
  {
    if (auto* v = dynamic_cast<Cam::IValueInteger*>(target))
      v->SetValue(value);
  }
  else if constexpr (std::is_same_v<Value, double>)
  {
    if (auto* v = dynamic_cast<Cam::IValueDouble*>(target))
      v->SetValue(value);
  }
  else if constexpr (std::is_same_v<Value, bool>)
  {
    if (auto* v = dynamic_cast<Cam::IValueBool*>(target))
      v->SetValue(value);
  }
  else
  {
    if (auto* v = dynamic_cast<Cam::IValueUString*>(target))
      v->SetValue(value);
  }
}

// The value an overridden attribute of an older file held, as the override of the new attribute.
void takeLegacyOverride(const NCFEAT_overridden_attr* legacy, Cam::IAttributeOverride* target)
{
  // Without a target or an override value nothing happens. Otherwise the class of the legacy
  // attribute picks the value, and setValue writes it only when the new attribute has the same
  // type. If the source has since changed from integer to double, the old override is not carried
  // over.
  Cam::IValue* value = target ? target->GetOverrideValue() : nullptr;
  if (!value)
    return;
  if (const auto* i = dynamic_cast<const NCFEAT_integer_attr*>(legacy))
    setValue(value, i->ask_value());
  else if (const auto* d = dynamic_cast<const NCFEAT_double_attr*>(legacy))
    setValue(value, d->ask_value());
  else if (const auto* l = dynamic_cast<const NCFEAT_logical_attr*>(legacy))
    setValue(value, l->ask_value());
  else if (const auto* s = dynamic_cast<const NCFEAT_string_attr*>(legacy))
    setValue(value, UString(s->ask_value()));
}
} // namespace

// ---- look-up ----

Cam::IAttribute* NCFEAT::GetAttributeByName(const UString& name) const
{
  // The name is tried as given before the transformed form, so "DEPTH LIMIT" is looked up a second
  // time as "DEPTHLIMIT" only when the first try finds nothing.
  if (Cam::IAttribute* attribute = Cam::FeatureUserDefined::GetAttributeByName(name))
    return attribute;
  // Attributes are created under their transformed names, which keep letters and digits only.
  Cam::IAttribute* attribute =
      Cam::FeatureUserDefined::GetAttributeByName(Cam::TransformAttributeName(name));
  // On this path the attribute takes the requested spelling as its display name. A look-up can
  // thus change the model although the method is const, and HasAttribute and the value readers
  // below inherit that. The comparison avoids a change when the spelling already agrees.
  if (attribute && attribute->GetDisplayName() != name)
    attribute->SetDisplayName(name); // logs the attribute for undo first
  return attribute;
}

bool NCFEAT::HasAttribute(const UString& name) const
{
  return GetAttributeByName(name) != nullptr;
}

bool NCFEAT::ask_attribute_bool_value(const UString& name, bool& value) const
{
  return Cam::GetBoolAttributeValue(GetAttributeByName(name), value);
}

bool NCFEAT::ask_attribute_integer_value(const UString& name, int& value) const
{
  return Cam::GetIntegerAttributeValue(GetAttributeByName(name), value);
}

bool NCFEAT::ask_attribute_double_value(const UString& name, double& value) const
{
  return Cam::GetAttributeValue(GetAttributeByName(name), value);
}

bool NCFEAT::ask_attribute_string_value(const UString& name, UString& value) const
{
  return Cam::GetUStringAttributeValue(GetAttributeByName(name), value);
}

bool NCFEAT::DeleteAttribute(const UString& name)
{
  Cam::IAttribute* attribute = GetAttributeByName(name);
  // Only attributes of the user-defined override class are removed. Others answer false and stay,
  // and RefreshAttributes counts on this when it later meets an existing attribute of the same
  // name.
  if (!attribute || !dynamic_cast<Cam::AttributeOverrideUserDefined*>(attribute->GetBaseOMObject()))
    return false;
  // Removal uses the stored name, because the look-up may have matched the transformed form of the
  // name passed in.
  return RemoveAttributeByName(attribute->GetName());
}

// ---- source attributes ----

bool NCFEAT::ask_kbe_attribute_type(const UString&, ValueType&)
{
  return false;
}

bool NCFEAT::ask_exp_attribute_type(const UString&, ValueType&)
{
  return false;
}

bool NCFEAT::ask_uda_attribute_type(const UString&, ValueType&)
{
  return false;
}

// With no names listed here, GetSourceAttributes makes nothing for a record that keeps this
// default. A class that has an origin, such as NCFEAT_attr, overrides this together with the type
// queries and value readers; a reader left at its default answers false, and names of that type
// are then dropped.
void NCFEAT::ask_src_attribute_names(std::vector<UString>&) {}

bool NCFEAT::ask_src_attribute_bool_value(const UString&, bool&)
{
  return false;
}

bool NCFEAT::ask_src_attribute_integer_value(const UString&, int&)
{
  return false;
}

bool NCFEAT::ask_src_attribute_double_value(const UString&, double&)
{
  return false;
}

bool NCFEAT::ask_src_attribute_string_value(const UString&, UString&)
{
  return false;
}

void NCFEAT::CollectUdaFeatures(std::vector<tag_t>&) const {}

void NCFEAT::ask_kbe_attribute_names(std::vector<UString>& names)
{
  ask_src_kbe_attribute_names(names);
}

void NCFEAT::ask_src_kbe_attribute_names(std::vector<UString>& names)
{
  const tag_t object = kbeObjectOf(*this);
  if (object == NULL_TAG)
    return;
  // Declared CAM parameters take precedence over the full attribute list. The return stands even
  // when none of them has a usable type, so such an object yields no names instead of falling back
  // to all its attributes. Names are appended in both cases.
  if (CAM_KBE_ask_cam_params_exists(object))
  {
    for (const UString& name : typedCamParameters(object))
      names.push_back(name);
    return;
  }
  if (CAM_KBE_ask_im_instance_of_obj(object, "NCFEAT__ask_src_kbe_attribute_names"))
  {
    std::vector<UString> all, values;
    CAM_KBE_ask_all_attributes(object, all, values);
    names.insert(names.end(), all.begin(), all.end());
  }
}

// Finds the type in one of two ways. Without a rule origin the expression is asked first and the
// user attribute second. With one, a user attribute of that name on the feature's faces comes
// first, and the rule's own type is the last resort.
bool NCFEAT::ask_src_attribute_type(const UString& name, ValueType& type)
{
  // A knowledge-engine origin with attributes types its attributes on the feature's faces.
  const tag_t object = kbeObjectOf(*this);
  bool        kbe    = false;
  // With declared CAM parameters one typed parameter is enough, whether or not it is the one asked
  // for; without them the object must have the very attribute.
  if (object != NULL_TAG && CAM_KBE_ask_im_instance_of_obj(object, "is_kbe_feature"))
    kbe = CAM_KBE_ask_cam_params_exists(object) ? !typedCamParameters(object).empty()
                                                : CAM_KBE_has_attribute(object, name.utf8());
  if (!kbe)
    return ask_exp_attribute_type(name, type) || ask_uda_attribute_type(name, type);

  const std::vector<tag_t> faces = NcfeatGeometry::EntitiesOf(this);
  bool                     found = false;
  std::vector<UString>     gathered;
  // The first face decides for the whole list, so the faces of one feature are expected to be all
  // occurrences or all prototypes.
  const bool               occurrences = !faces.empty() && OCC_is_occurrence(faces.front());
  for (const tag_t face : faces)
  {
    if (occurrences)
      NCFEAT_ask_occurrence_user_attribute_names(face, gathered);
    else
      NCFEAT_ask_user_attribute_names(face, gathered);
    // The gathered names are not cleared between faces. That does no harm, since the loop ends at
    // the first face after which the name is present.
    if (!containsIgnoringCase(gathered, name))
      continue;
    // The face that brought the name answers; the visit ends there.
    found = NCFEAT_ask_user_attribute_type(face, name, &type) ||
            NCFEAT_is_own_occurrence_user_attribute(face, name, type);
    break;
  }
  return found || ask_kbe_attribute_type(name, type);
}

// Builds one attribute object per source name: type, value, creation, own value, legacy override,
// display name. The objects are not inserted into the record here, so the caller has to insert or
// delete each of them, as RefreshAttributes does. A name whose type or value cannot be read yields
// no object.
void NCFEAT::GetSourceAttributes(std::vector<Cam::IAttribute*>& attributes)
{
  std::vector<UString> names;
  ask_src_attribute_names(names);
  std::size_t ignored = 0, made = 0;
  for (const UString& listed : names)
  {
    const UString upper = listed.to_upper();
    ValueType     type  = Cam::IValue::VT_INTEGER;
    if (!ask_src_attribute_type(listed, type))
    {
      if (WantUserDefinedAttribute(upper))
        DBC_ASSERT(false,
                   "Attribute type of attribute: " + std::string(upper.utf8()) + " not found");
      else
        ++ignored;
      continue;
    }
    int     integer = 0;
    double  number  = 0.0;
    bool    logical = false;
    UString text;
    bool    known = false;
    switch (type)
    {
    case Cam::IValue::VT_INTEGER:
      known = ask_src_attribute_integer_value(listed, integer);
      break;
    case Cam::IValue::VT_DOUBLE:
      known = ask_src_attribute_double_value(listed, number);
      break;
    case Cam::IValue::VT_USTRING:
      known = ask_src_attribute_string_value(listed, text);
      break;
    case Cam::IValue::VT_BOOL:
      known = ask_src_attribute_bool_value(listed, logical);
      break;
    case Cam::IValue::VT_POINT3:
    case Cam::IValue::VT_VECTOR3:
      // There is no source reader for points or vectors. The continue acts on the loop over the
      // names, so such a name is skipped and no attribute is made for it.
      DBC_ASSERT(false);
      continue;
    }
    if (!known)
      continue;
    // A listed name "Hole Dia." is turned into "HOLE DIA." and created as "HOLEDIA". The display
    // name set further down keeps the listed spelling.
    Cam::AttributeOverrideUserDefined* attribute =
        Cam::AttributeOverrideUserDefinedFactory::CreateAttribute(
            this, Cam::TransformAttributeName(upper), type);
    if (!attribute)
      continue;
    switch (type)
    {
    case Cam::IValue::VT_INTEGER:
      setValue(attribute->GetValue(), integer);
      break;
    case Cam::IValue::VT_DOUBLE:
    {
      // Not-a-number and infinities are not stored: the attribute stays without own value.
      const int kind = MACH_classify_double(&number);
      if (kind != MACH_REAL_NAN && kind != MACH_REAL_INFINITE)
        setValue(attribute->GetValue(), number);
      break;
    }
    case Cam::IValue::VT_USTRING:
      setValue(attribute->GetValue(), text);
      break;
    case Cam::IValue::VT_BOOL:
      setValue(attribute->GetValue(), logical);
      break;
    case Cam::IValue::VT_POINT3:
    case Cam::IValue::VT_VECTOR3:
      break;
    }
    // What the user overrode in an older file stays overridden.
    for (const NCFEAT_overridden_attr* legacy : GetOverriddenAttrsRange())
    {
      // The older attribute may match by its internal or its display name, both without regard to
      // case, and the first match ends the search. Its value goes into the override only; the own
      // value set above stays beside it.
      if (legacy && (UString(legacy->ask_attr_name()).collate_i(upper) == 0 ||
                     UString(legacy->ask_display_name()).collate_i(upper) == 0))
      {
        takeLegacyOverride(legacy, attribute);
        break;
      }
    }
    attribute->SetDisplayName(listed);
    attributes.push_back(attribute);
    ++made;
  }
  DBC_ASSERT(made == names.size() - ignored);
}

// Rebuilds the user-defined attributes from the origin: the old ones are removed first, then the
// fresh ones are inserted. An attribute whose source no longer exists therefore disappears, while
// attributes that DeleteAttribute refuses remain and at most receive a new value.
void NCFEAT::RefreshAttributes()
{
  std::vector<Cam::IAttribute*> userDefined;
  GetUserDefinedAttributes(userDefined);
  // The names are copied before anything is deleted, because the pointers gathered above must not
  // be followed once their attributes are removed.
  std::vector<UString> stale;
  for (const Cam::IAttribute* attribute : userDefined)
    stale.push_back(attribute->GetName());
  for (const UString& name : stale)
    DeleteAttribute(name);

  std::vector<Cam::IAttribute*> fresh;
  GetSourceAttributes(fresh);
  for (Cam::IAttribute* attribute : fresh)
  {
    // An attribute can still be found here if it was not removable, or if two source names share
    // one transformed name: "HOLE DIA" and "HOLE-DIA" both become "HOLEDIA". The second then hands
    // its value to the first when the types agree; otherwise the first is kept and the mismatch is
    // logged.
    Cam::IAttribute* existing = GetAttributeByName(attribute->GetName());
    if (!existing)
    {
      InsertAttribute(attribute);
      continue;
    }
    const ValueType type = attribute->GetValueType();
    if (existing->GetValueType() == type)
      existing->TakeOverValue(attribute);
    else
    {
      const std::string featureType = GetType().utf8();
      const std::string name        = existing->GetName().utf8();
      ERROR_note("Customization mismatch: attribute %s of feature type %s is not of %s",
                 name.c_str(), featureType.c_str(), typeWords(type));
    }
    // The fresh object is left over here, whether its value was taken or refused, so it is logged
    // for deletion. An inserted one must not reach this line, which the continue above ensures.
    UPDATE_log_object_to_delete(attribute->GetBaseOMObject());
  }
}

bool NCFEAT::WantOnlyNewUserDefinedAttributes()
{
  static const System::EnvironmentVariable onlyNew("TELV_CAM_FBM_FIND_ONLY_NEW_UDAS");
  return onlyNew.IsEnabled();
}

// With only new attributes wanted, an attribute the record already holds is wanted when it is not
// one made in this session (IsNew, the flag after the value type in IAttribute).
bool NCFEAT::WantUserDefinedAttribute(const UString& name) const
{
  if (!WantOnlyNewUserDefinedAttributes())
    return true;
  const Cam::IAttribute* attribute = GetAttributeByName(name);
  return attribute == nullptr || !attribute->IsNew();
}

void NCFEAT::GetUdaFeatures(std::vector<tag_t>& features) const
{
  // Appends to the caller's list without clearing it.
  for (int i = 0; i < OM_vask_array_length(this, m_UdaFeaturesAttId); ++i)
    features.push_back(OM::TagVla::GetTagValue(this, m_UdaFeaturesAttId, i));
}

void NCFEAT::SetUdaFeatures(const std::vector<tag_t>& features)
{
  // The array gets its length before the links are set, so each index written exists; an empty
  // list leaves an array of length 0.
  OM_vset_array_length(this, m_UdaFeaturesAttId, static_cast<int>(features.size()));
  for (std::size_t i = 0; i < features.size(); ++i)
    OM::TagVla::SetTwoWayTagValue(this, m_UdaFeaturesAttId, static_cast<int>(i), features[i]);
}

double NCFEAT::GetValueFromExpression(EXP_expression* pExpression, const UString& strAttribute)
{
  DBC_REQUIRE(pExpression != nullptr);
  DBC_REQUIRE(!strAttribute.empty());
  if (!pExpression)
    return 0.0;
  const double value    = EXP_ask_value_of_exp(pExpression);
  bool         isLength = false;
  // A unit on the expression settles the question alone. Only an expression without unit is judged
  // by the recogniser, and then just for a customization feature that has the attribute. With a
  // length scale of 25.4 a length of 2 becomes 50.8, while an angle of 30 is returned as 30.
  if (const Part::Unit* unit = EXP_ask_unit_type(pExpression))
    isLength = unit->GetMeasure() == Part::Unit::MeasureRef(0);
  else if (Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer())
    isLength = recognizer->IsCustomizationFeature(this) && HasAttribute(strAttribute) &&
               recognizer->IsLengthAttribute(this, strAttribute);
  return isLength ? value * NCFEAT_get_length_scale(pExpression->Tag(), Tag()) : value;
}

// ---- name ----

int NCFEAT::CheckedSetUserObjectName(const UString& name)
{
  if (name.empty())
  {
    Cam::FeatureUtils::SetDefaultFeatureName(this);
    return 0;
  }
  // Asking for the present name ends here. Otherwise the record could meet its own name among the
  // taken ones and be given a suffix for no reason.
  if (name == GetUserObjectName())
    return 0;
  std::vector<Cam::IMachiningFeature*> features;
  Cam::FeatureUtils::CollectFeatures(features);
  std::vector<UString> taken;
  for (Cam::IMachiningFeature* feature : features)
    if (const auto* record =
            feature ? dynamic_cast<const NCFEAT*>(feature->GetBaseOMObject()) : nullptr)
      taken.push_back(record->GetUserObjectName());
  UString candidate = name;
  // If "SLOT" and "SLOT_1" are taken, the loop tries both and ends with "SLOT_2". The suffix is
  // always put on the requested name, not on the last candidate, so no "SLOT_1_2" arises. The
  // comparison is exact, so "Slot" does not collide with "SLOT".
  for (int k = 1; std::find(taken.begin(), taken.end(), candidate) != taken.end(); ++k)
    candidate = UString::Format("%U_%d", &name, k);
  SetUserObjectName(candidate);
  return 1;
}

void NCFEAT::set_user_defined_name(const UString& name)
{
  // The lock lives to the end of the method and so also covers the update. Unlike
  // CheckedSetUserObjectName, this method neither looks for duplicates nor replaces an empty name
  // by a default.
  const Attr::ScopedChangePropagationLock lock;
  SetUserObjectName(name);
  // The change has to be logged before the update is run, so that the update finds this record
  // among the changed objects.
  UPDATE_log_object_changed(this, kChangedName);
  UPDATE_do_update_hidden();
}

bool NCFEAT::ask_user_defined_name(char* buffer, std::size_t capacity) const
{
  if (!buffer || capacity == 0)
    return false;
  const std::string name = GetUserObjectName().utf8();
  std::size_t       n    = name.size();
  const bool        fits = n < capacity;
  if (!fits)
  {
    // Cut before the last whole UTF-8 character that fits, never inside one.
    n = capacity - 1;
    // Take the bytes 41 C3 84 42 and a capacity of 3: n starts at 2, where 84 continues a
    // character, and steps back to 1, where C3 begins it. Only 41 is copied and the result is
    // false. The index is valid because a name that does not fit has at least capacity bytes.
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
      --n;
  }
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return fits;
}

UString NCFEAT::GetName() const
{
  // A record without a name of its own answers its object type, so displays have a text to show.
  const UString name = CSO::GetName();
  return name.empty() ? GetObjectType() : name;
}
} // namespace Vorn
