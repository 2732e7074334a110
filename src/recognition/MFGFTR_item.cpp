// The items of the oldest manufacturing-feature records: one face with its type and its named,
// typed attribute values.
#include "recognition/MFGFTR.h"

#include "cam/Cobj.h"
#include "feature_groups/FBM_geom_names.h"
#include "modl/FaceLabels.h"
#include "om/ObjectStore.h"
#include "om/Update.h"

namespace Vorn
{
namespace
{
// A tag whose object is of another class gives null just as an unresolved one does, so callers
// have a single null test for "no usable value".
const COBJ_value* valueOf(tag_t tag)
{
  return dynamic_cast<const COBJ_value*>(TAG_ask_pointer_of_tag(tag));
}
} // namespace

// These numbers are what attribute_types stores, and MFGFTR_value_type reads them back, so the two
// functions must change together. A type without a code is stored as 0, which the reverse lookup
// refuses.
int MFGFTR_type_code(Cam::IValue::ValueType type)
{
  switch (type)
  {
  case Cam::IValue::VT_BOOL:
    return 1;
  case Cam::IValue::VT_INTEGER:
    return 2;
  case Cam::IValue::VT_DOUBLE:
    return 3;
  case Cam::IValue::VT_USTRING:
    return 4;
  default:
    return 0;
  }
}

// The table is ordered by code, shifted by one: code 3 reads kTypes[2], VT_DOUBLE. For a code
// outside 1 to 4, *type is left untouched.
bool MFGFTR_value_type(int code, Cam::IValue::ValueType* type)
{
  static constexpr Cam::IValue::ValueType kTypes[] = {Cam::IValue::VT_BOOL, Cam::IValue::VT_INTEGER,
                                                      Cam::IValue::VT_DOUBLE,
                                                      Cam::IValue::VT_USTRING};
  if (code < 1 || code > 4)
    return false;
  *type = kTypes[code - 1];
  return true;
}

// The index found here is used for all the parallel arrays of the item. When two names count as
// the same, the lower index wins; -1 means no match and may be handed straight to ask_value, which
// answers null for it.
int MFGFTR_item::firstMatch(const UString& name) const
{
  for (std::size_t k = 0; k < attribute_aliases.size(); ++k)
    if (FBM_geom_is_same_attr_name(UString(attribute_aliases[k]), name))
      return static_cast<int>(k);
  return -1;
}

tag_t MFGFTR_item::ask_face_tag() const
{
  return face_tag;
}

int MFGFTR_item::ask_num_attributes() const
{
  return static_cast<int>(base_attributes.size());
}

// Appends to names without clearing it. Empty aliases are left out, so a position in the result is
// not necessarily an attribute index.
void MFGFTR_item::ask_attribute_names(std::vector<UString>& names) const
{
  for (const std::string& alias : attribute_aliases)
    if (!alias.empty())
      names.emplace_back(alias);
}

bool MFGFTR_item::ask_attribute_type(const UString& name, ValueType* type) const
{
  bool reported = false;
  // The walk does not stop at a match: of two matching entries with codes 2 and 3 the later one
  // decides, giving VT_DOUBLE. An entry with an unknown code does not disturb a type found
  // earlier. Stopping at the shorter array keeps the index valid in both.
  for (std::size_t k = 0; k < attribute_aliases.size() && k < attribute_types.size(); ++k)
    if (FBM_geom_is_same_attr_name(UString(attribute_aliases[k]), name) &&
        MFGFTR_value_type(attribute_types[k], type))
      reported = true;
  return reported;
}

bool MFGFTR_item::ask_attribute_integer_value(const UString& name, int* value) const
{
  // An unknown name becomes index -1, then a null value, then false; the other typed getters rely
  // on the same chain.
  const COBJ_value* held = ask_value(firstMatch(name));
  return held && held->ask_integer_value(value);
}

bool MFGFTR_item::ask_attribute_double_value(const UString& name, double* value) const
{
  const COBJ_value* held = ask_value(firstMatch(name));
  return held && held->ask_double_value(value);
}

bool MFGFTR_item::ask_attribute_string_value(const UString& name, UString* value) const
{
  const COBJ_value* held = ask_value(firstMatch(name));
  return held && held->ask_string_value(value);
}

bool MFGFTR_item::ask_attribute_bool_value(const UString& name, bool* value) const
{
  const COBJ_value* held = ask_value(firstMatch(name));
  int               flag = 0;
  if (!held || !held->ask_bool_value(&flag))
    return false;
  *value = flag == 1;
  return true;
}

bool MFGFTR_item::has_attribute(const UString& name) const
{
  return firstMatch(name) >= 0;
}

int MFGFTR_item::ask_face_type() const
{
  return face_type;
}

void MFGFTR_item::set_face_type(int code)
{
  Cam::Schema::SetMember(this, face_type, code);
}

// Replaces the value of a matching attribute or appends a new one. A matching attribute keeps its
// stored name and base attribute, so baseAttribute counts only when appending. The item takes over
// value: a replaced one is deleted, and so is a new one that finds no slot.
void MFGFTR_item::set_attribute(const UString& name, int baseAttribute, ValueType type,
                                COBJ_value* value)
{
  if (name.empty())
    return;
  const int k = firstMatch(name);
  if (k >= 0)
  {
    // Arrays of a damaged record may be shorter than its names: only what is there is written.
    OM__log(this);
    if (k < static_cast<int>(attribute_types.size()))
      attribute_types[static_cast<std::size_t>(k)] = MFGFTR_type_code(type);
    if (k < Cam::Schema::GetArrayCount(this, attribute_valuesAttId))
      replace_value(k, value);
    else if (value)
      OM_delete_object(value);
    return;
  }
  OM__log(this);
  // Name, type, base attribute and value of one attribute share an index, so an append has to
  // reach all four arrays. The value goes to the index equal to the present count: with two values
  // held, it becomes element 2.
  base_attributes.push_back(baseAttribute);
  attribute_types.push_back(MFGFTR_type_code(type));
  attribute_aliases.push_back(name.str());
  Cam::Schema::SetReferenceElement(this, attribute_valuesAttId,
                                   Cam::Schema::GetArrayCount(this, attribute_valuesAttId), value);
}

void MFGFTR_item::remove_attribute(const UString& name)
{
  const int k = firstMatch(name);
  if (k < 0)
    return;
  // Fetched before anything is removed, because afterwards index k belongs to the next attribute
  // or to none.
  COBJ_value* old = const_cast<COBJ_value*>(ask_value(k));
  OM__log(this);
  // Each array is cut only if it reaches k, so arrays of unequal length do not cause an erase past
  // the end.
  const auto at = [k](auto& array)
  {
    if (k < static_cast<int>(array.size()))
      array.erase(array.begin() + k);
  };
  at(base_attributes);
  at(attribute_types);
  at(attribute_aliases);
  if (k < Cam::Schema::GetArrayCount(this, attribute_valuesAttId))
    OM_remove_elems(this, attribute_valuesAttId, k, 1);
  // The value object goes last, once the item's array no longer refers to it.
  if (old)
    OM_delete_object(old);
}

void MFGFTR_item::set_face_tag(tag_t face)
{
  // A null tag is ignored, so this method cannot be used to clear the face.
  if (face == NULL_TAG || face == face_tag)
    return;
  OM__log(this);
  OM::SetReferencedObject(this, face_tagAttId, face);
  m_faceReference = FREF_ask_fref_of_face(face);
}

void MFGFTR_item::implement_post_load()
{
  // The reference is derived anew from the face on loading. An item loaded without a face
  // therefore has no reference, and followRebuiltFace has nothing to follow for it.
  m_faceReference = face_tag != NULL_TAG ? FREF_ask_fref_of_face(face_tag) : NULL_TAG;
}

// Acts only in the state a face deletion leaves behind: the face tag is null while m_faceReference
// still remembers the old face. If no successor is found, the item is unchanged and the next
// update can try again.
bool MFGFTR_item::followRebuiltFace()
{
  if (face_tag != NULL_TAG || m_faceReference == NULL_TAG)
    return false;
  const tag_t rebuilt = FREF_ask_kt_eid(m_faceReference);
  if (rebuilt == NULL_TAG)
    return false;
  // set_face_tag overwrites m_faceReference with the reference of the new face. The old one is put
  // back so that later rebuilds are still looked up through the same reference.
  const tag_t reference = m_faceReference;
  set_face_tag(rebuilt);
  m_faceReference = reference;
  return true;
}

// The answer for an index out of range is -1, since 0 is itself a code in use (kConeDiameter).
int MFGFTR_item::ask_base_attribute(int k) const
{
  return k >= 0 && k < static_cast<int>(base_attributes.size())
             ? base_attributes[static_cast<std::size_t>(k)]
             : -1;
}

COBJ_value* MFGFTR_item::ask_value(int k) const
{
  if (k < 0 || k >= static_cast<int>(attribute_values.size()))
    return nullptr;
  return const_cast<COBJ_value*>(valueOf(attribute_values[static_cast<std::size_t>(k)]));
}

void MFGFTR_item::replace_value(int k, COBJ_value* value)
{
  // The old value must be read before the slot is overwritten. The comparison below keeps a value
  // that is stored over itself from being deleted.
  COBJ_value* old = ask_value(k);
  if (k < 0 || k >= Cam::Schema::GetArrayCount(this, attribute_valuesAttId))
    return;
  // The new value is in its place before the old one goes, so that no referrer sees a gap.
  Cam::Schema::SetReferenceElement(this, attribute_valuesAttId, k, value);
  if (old && old != value)
    OM_delete_object(old);
}

// Nothing is measured here; the owner is only logged for update. If the owner is not a
// MethodicObject, nothing happens.
void MFGFTR_item::implement_notify_on_update(OM::MethodicObject*, const OM::AttributeId& attribute,
                                             OM::MethodicObject*, const OM::ChangedFlags&, bool*)
{
  // The face changed: the record that owns the item measures its attributes again.
  if (attribute == face_tagAttId)
    if (auto* record =
            dynamic_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(OM_ask_subobject_owner(this))))
      UPDATE_log_object_to_update(record);
}

// m_faceReference is deliberately not touched here, as followRebuiltFace needs it to find the
// successor face.
void MFGFTR_item::implement_on_reference_deleted(OM::MethodicObject*,
                                                 const OM::AttributeId& attribute,
                                                 OM::MethodicObject*,
                                                 OM_deleted_ref_action_t* action)
{
  // A deleted face leaves the item without face (the item and its values stay); the record looks
  // for the face the history made in its place when it updates.
  if (attribute != face_tagAttId)
    return;
  if (action)
    *action = OM_deleted_ref_null;
  if (auto* record =
          dynamic_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(OM_ask_subobject_owner(this))))
    UPDATE_log_object_to_update(record);
}
} // namespace Vorn
