/*
 * Keeps an object type together with an ordered list of attribute objects found by name, and
 * compares, fills, copies, moves and deletes that list. Setting the type comes first, because the
 * recogniser is then asked by type for the attributes to add. Copying duplicates values or
 * attributes, while the move functions hand stored arrays and links from one object to another and
 * leave the source's empty. On deletion the list is emptied before the attributes are deleted, and
 * the destroy hook checks that it is empty. The update hooks turn changes and deletions in the
 * attribute list into change records on this object.
 */
#include "foundation/Cam_TypedObject.h"

#include "engine/DBC.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "process/Cam_AttributeValue.h"
#include "sys/Debug.h"
#include "sys/Log.h"

#include <cstdarg>
#include <string>

namespace Vorn::Cam
{
namespace
{
constexpr const char* kTraceFlag = "Cam_FBM_Update";
constexpr const char* kTraceHeader =
    " *** TYPED OBJECT UPDATE *******************************************************";

bool tracing()
{
  // The flag is looked up only when debugging is enabled at all, so a normal run pays for one
  // test.
  return RDEBUG__enabled && RDEBUG_ask_flag(kTraceFlag, 0) != 0;
}

// One trace line of the comparison, with its line end.
void traceLine(const std::string& text)
{
  ERROR_lprintf("%s\n", text.c_str());
}

// Declared apart from its definition because GCC does not accept the attribute on a definition; it
// lets the compiler check arguments against the format string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  UString text = UString::FormatV(fmt, args);
  va_end(args);
  return text.str();
}

// The reason line for two attributes of the same name that differ; the own attribute is the old
// state, the other's (possibly missing) the new one.
std::string attributeReason(const char* object, const IAttribute* own, const IAttribute* other)
{
  const std::string name = own->GetName().str();
  const char*       n    = name.c_str();
  // Puts the shared prefix before a tail, so the cases below supply just the part that depends on
  // the value type.
  auto              line = [&](const std::string& tail)
  {
    return format("Vorn::Cam::TypedObject %s changed. Reason: attribute value %s ", object, n) +
           tail;
  };
  // The own attribute's type picks the getters for both sides. Integers 3 and 5, for example, give
  // "differs (3 versus 5)". A type without a case falls out of the switch to the bare "differs" at
  // the end.
  switch (own->GetValueType())
  {
  case IValue::VT_INTEGER:
  case IValue::VT_BOOL:
  {
    int        a = 0, b = 0;
    bool       hasA = false, hasB = false;
    const bool isBool = own->GetValueType() == IValue::VT_BOOL;
    if (isBool)
    {
      bool x = false, y = false;
      hasA = GetBoolAttributeValue(own, x);
      hasB = GetBoolAttributeValue(other, y);
      // Widened to int so that booleans share the integer formats: true against false prints as 1
      // versus 0.
      a    = x;
      b    = y;
    }
    else
    {
      hasA = GetIntegerAttributeValue(own, a);
      hasB = GetIntegerAttributeValue(other, b);
    }
    if (!hasA)
      return line(format("change from UNDEFINED to %d", b));
    if (!hasB)
      return line(format("change from %d to UNDEFINED", a));
    return line(format("differs (%d versus %d)", a, b));
  }
  case IValue::VT_DOUBLE:
  {
    double     a = 0.0, b = 0.0;
    const bool hasA = GetAttributeValue(own, a);
    const bool hasB = GetAttributeValue(other, b);
    if (!hasA)
      return line(format("change from UNDEFINED to %f", b));
    if (!hasB)
      return format("Vorn::Cam::TypedObject %s changed.  Reason: attribute value %s change from "
                    "%f to UNDEFINED",
                    object, n, a);
    return line(format("differs (%f versus %f)", a, b));
  }
  case IValue::VT_USTRING:
  {
    UString    a, b;
    const bool hasA = GetUStringAttributeValue(own, a);
    const bool hasB = GetUStringAttributeValue(other, b);
    if (!hasA)
      return line(format("change from UNDEFINED to %s", b.utf8()));
    if (!hasB)
      return line(format("change from %s to UNDEFINED", a.utf8()));
    return line(format("differs (%s versus %s)", a.utf8(), b.utf8()));
  }
  case IValue::VT_POINT3:
  case IValue::VT_VECTOR3:
  {
    // Points and vectors are both copied into plain arrays, so one set of format calls serves the
    // two types.
    double     a[3] = {}, b[3] = {};
    bool       hasA = false, hasB = false;
    const bool isPoint = own->GetValueType() == IValue::VT_POINT3;
    if (isPoint)
    {
      Math::Point3 x, y;
      hasA = GetPoint3AttributeValue(own, x);
      hasB = GetPoint3AttributeValue(other, y);
      for (int i = 0; i < 3; ++i)
        a[i] = x[i], b[i] = y[i];
    }
    else
    {
      Math::Vector3 x, y;
      hasA = GetVector3AttributeValue(own, x);
      hasB = GetVector3AttributeValue(other, y);
      for (int i = 0; i < 3; ++i)
        a[i] = x[i], b[i] = y[i];
    }
    if (!hasA)
      return line(format("change from UNDEFINED to {%f, %f, %f}", b[0], b[1], b[2]));
    if (!hasB)
      return line(format("change from {%f, %f, %f} to UNDEFINED", a[0], a[1], a[2]));
    return line(
        format("differs ({%f, %f, %f} versus {%f, %f, %f})", a[0], a[1], a[2], b[0], b[1], b[2]));
  }
  }
  return line("differs");
}
} // namespace

int             TypedObject::ThisClassId = 0;
OM::AttributeId TypedObject::m_attributesAttId;
OM::AttributeId TypedObject::m_objectTypeAttId;

UString TypedObject::GetObjectType() const
{
  return m_objectType;
}

bool TypedObject::IsOfObjectType(const UString& strBaseType) const
{
  IFeatureRecognizer* pRecognizer = GetFeatureRecognizer();
  // clang-format off
  DBC_REQUIRE(pRecognizer != nullptr && pRecognizer->IsCustomizationObject( this ),
              "Asking the hierarchy of a TypedObject needs the FBM engine!");
  // clang-format on
  DBC_REQUIRE(!strBaseType.empty());
  // Without a recogniser or its engine there is no type hierarchy to ask, so the answer is false
  // even for the object's own type.
  if (!pRecognizer || !pRecognizer->HasEngine())
    return false;
  return pRecognizer->IsFbmFeatureTypeDerived(GetObjectType(), strBaseType);
}

UString TypedObject::GetObjectName() const
{
  return GetUserObjectName();
}

// Walks the list in order and returns the first name that matches without regard to case. Tags
// that no longer resolve to an attribute are passed over; null means no match.
IAttribute* TypedObject::GetAttribute(const UString& name) const
{
  for (tag_t tag : m_attributes)
    if (auto* attribute = OM::TagToTypedPointer<Attribute>(tag))
      if (attribute->GetName().equal_i(name))
        return attribute;
  return nullptr;
}

void TypedObject::GetAttributes(std::vector<IAttribute*>& attributes) const
{
  // Appends without clearing, so a caller that wants just this object's attributes must pass an
  // empty vector.
  for (Attribute* attribute : GetAttributesRange())
    attributes.push_back(attribute);
}

// Checks run from cheap to costly: type, number of attributes, then values by name. The order of
// the attributes does not matter, and the first difference ends the comparison, so at most one
// reason is traced.
bool TypedObject::IsEqual(const ITypedObject* pObject)
{
  DBC_REQUIRE(pObject != NULL);
  if (!pObject)
    return false;
  const std::string name = GetObjectName().str();
  if (!GetObjectType().equal_i(pObject->GetObjectType()))
  {
    if (tracing())
    {
      traceLine(kTraceHeader);
      traceLine(format("Vorn::Cam::TypedObject %s changed. Reason: object types do not match (%s "
                       "versus %s)",
                       name.c_str(), GetObjectType().utf8(), pObject->GetObjectType().utf8()));
    }
    return false;
  }
  std::vector<IAttribute*> own, other;
  GetAttributes(own);
  pObject->GetAttributes(other);
  // The loop below walks this object's attributes alone. Without the count check, {A} against {A,
  // B} would pass, since the extra B is not looked at.
  if (own.size() != other.size())
  {
    if (tracing())
    {
      traceLine(kTraceHeader);
      traceLine(format("TypedObject %s changed. Reason: number of attributes do not match (%d "
                       "versus %d)",
                       name.c_str(), static_cast<int>(own.size()), static_cast<int>(other.size())));
    }
    return false;
  }
  for (IAttribute* attribute : own)
  {
    // Null when the other object has no attribute of this name; the attribute's own IsEqual gives
    // the verdict on that too.
    const IAttribute* match = pObject->GetAttribute(attribute->GetName());
    if (attribute->IsEqual(match))
      continue;
    if (tracing())
    {
      traceLine(kTraceHeader);
      traceLine(attributeReason(name.c_str(), attribute, match));
    }
    return false;
  }
  return true;
}

// Fills values only where both objects have the name: {A, B} from a source {B, C} takes over B,
// keeps A as it is and does not gain C. A null source changes nothing.
void TypedObject::CopyAttributes(const ITypedObject* source)
{
  if (!source)
    return;
  for (Attribute* attribute : GetAttributesRange())
    if (const IAttribute* match = source->GetAttribute(attribute->GetName()))
      attribute->TakeOverValue(match);
}

bool TypedObject::OnChanged(const IAttribute*)
{
  // The base class ignores the changed attribute and answers false; derived classes may override
  // this.
  return false;
}

void TypedObject::SetObjectType(const UString& type)
{
  DBC_REQUIRE(this->GetObjectType().empty(), "Object already has a type");
  // The type must be stored before the next call, which asks the recogniser for the attributes of
  // GetObjectType().
  SetObjectTypeImpl(type);
  AddCustomizationAttributes();
}

bool TypedObject::AddAttribute(Attribute* pSubject)
{
  DBC_REQUIRE(pSubject != NULL);
  if (!pSubject)
    return false;
  DBC_REQUIRE(this->GetAttribute(pSubject->GetName()) == NULL);
  // The current count is the index one past the end, so with three attributes the new one is
  // written at index 3 and the order of addition is kept.
  Schema::SetReferenceElement(this, m_attributesAttId, GetAttributeCount(), pSubject);
  return true;
}

// Has two modes. A customisation object, or one without a recogniser, keeps its own set of
// attributes and takes over just the values; another object also gains copies of what it lacks.
// Attributes that the source does not have stay in both modes.
bool TypedObject::Copy(const TypedObject* pSource)
{
  DBC_REQUIRE(pSource);
  if (!pSource)
    return false;
  IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  if (!recognizer || recognizer->IsCustomizationObject(this))
  {
    // CopyAttributes fills existing attributes and adds none, so an empty object first has to get
    // the set that belongs to its type.
    if (GetAttributeCount() == 0)
      AddCustomizationAttributes();
    CopyAttributes(pSource);
    return true;
  }
  for (Attribute* attribute : pSource->GetAttributesRange())
  {
    if (!attribute)
      continue;
    // Looking up the name first keeps names unique: an existing attribute takes the value, and a
    // copy is made only for a missing one. A null copy is skipped.
    if (IAttribute* own = GetAttribute(attribute->GetName()))
      own->TakeOverValue(attribute);
    else if (Attribute* copy = attribute->CreateCopy(this))
      AddAttribute(copy);
  }
  return true;
}

Attribute* TypedObject::GetAttribute(int index) const
{
  return Schema::GetReferenceElementAs<Attribute>(this, m_attributesAttId, index);
}

int TypedObject::GetAttributeCount() const
{
  return Schema::GetArrayCount(this, m_attributesAttId);
}

// Returns a separate vector, so a caller can change the attribute list while walking the result.
// Tags that do not resolve are left out, so it can be shorter than GetAttributeCount().
std::vector<Attribute*> TypedObject::GetAttributesRange() const
{
  std::vector<Attribute*> attributes;
  attributes.reserve(m_attributes.size());
  for (tag_t tag : m_attributes)
    if (auto* attribute = OM::TagToTypedPointer<Attribute>(tag))
      attributes.push_back(attribute);
  return attributes;
}

IFeatureRecognizer* TypedObject::GetFeatureRecognizer() const
{
  // The qualification is needed: the member hides the free function of the same name, and an
  // unqualified call would call itself.
  return Cam::GetFeatureRecognizer();
}

void TypedObject::SetObjectTypeImpl(const UString& type)
{
  Schema::SetMember(this, m_objectType, type);
}

void TypedObject::InitCreate(OM::TaggedObject* owner)
{
  // Without an owner the object is initialised with the null tag.
  init_object(owner ? owner->Tag() : NULL_TAG);
}

void TypedObject::InitCreate(OM::TaggedObject* owner, const UString& strType)
{
  DBC_REQUIRE(!strType.empty());
  // Initialisation precedes the type, because setting the type may already add attributes to this
  // object.
  InitCreate(owner);
  SetObjectType(strType);
}

// Asks the recogniser to make the attributes of the current type and adds those whose names are
// still free. False when there is no recogniser, the object is not a customisation object, the
// request fails or an attribute could not be added.
bool TypedObject::AddCustomizationAttributes()
{
  IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  if (!recognizer || !recognizer->IsCustomizationObject(this))
    return false;
  std::vector<IAttribute*> made;
  bool result = recognizer->GetCustomizationAttributes(GetObjectType(), this, made);
  if (!result)
    return false;
  for (IAttribute* attribute : made)
  {
    if (!attribute)
      continue;
    if (GetAttribute(attribute->GetName()))
    {
      // The attribute has already been made, so one whose name is taken is logged for deletion
      // instead of being left without a place in the list.
      UPDATE_log_object_to_delete(attribute->GetBaseOMObject());
      continue;
    }
    auto* concrete = dynamic_cast<Attribute*>(attribute->GetBaseOMObject());
    // AddAttribute stands first so that an earlier failure does not short-circuit it: later
    // attributes are still added while the result stays false. An object that is not an Attribute
    // arrives as null and makes the result false.
    result         = AddAttribute(concrete) && result;
  }
  return result;
}

void TypedObject::MoveArrayFrom(OM::Object* source, const OM::AttributeId& att_id)
{
  DBC_REQUIRE(source != nullptr);
  if (!source)
    return;
  const OM::AttributeDescription& row = OM::AttributeRow(att_id);
  DBC_REQUIRE(source->IsKindOf(att_id.ClassId()) && IsKindOf(att_id.ClassId()),
              "the attribute must be of both classes");
  DBC_REQUIRE(OM_vask_array_length(this, att_id, 0) == 0);
  const OM::TypeCode code = OM::TypeCodeOf(row.typeWord);
  // Other element types are refused before anything is touched, so both objects keep their arrays.
  if (code != OM::kTypeInteger && code != OM::kTypeReference)
  {
    DBC_ASSERT(false, "Moving this type of array is not implemented yet");
    return;
  }
  // The values are stored here before the source's array is emptied; the other order would lose
  // them.
  OM::SetAttributeValue(this, att_id, OM::GetAttributeValue(source, att_id));
  OM_vset_array_length(source, att_id, 0);
}

void TypedObject::MoveLinkSetFrom(OM::Object* source, const OM::AttributeId& att_id)
{
  DBC_REQUIRE(source != nullptr);
  if (!source)
    return;
  DBC_REQUIRE(OM::TypeCodeOf(OM::AttributeRow(att_id).typeWord) == OM_type_link_set &&
              source->IsKindOf(att_id.ClassId()) && IsKindOf(att_id.ClassId()));
  DBC_REQUIRE(OM_ask_link_count(this, att_id) == 0);
  // Links are added here first, and the source is cleared in one step after the loop, so its set
  // is not changed while it is being walked.
  for (tag_t link : OM_ask_links(source, att_id))
    OM_add_link(this, att_id, link);
  OM_remove_all_links(source, att_id);
}

void TypedObject::ImplementCopyFrom(RM_entity* source)
{
  auto* pSource = dynamic_cast<TypedObject*>(source);
  DBC_REQUIRE(pSource != NULL);
  if (!pSource)
    return;
  DBC_REQUIRE(this->GetObjectTypeImpl().empty());
  // Uses the plain setter, not SetObjectType, because that would add customisation attributes and
  // MoveArrayFrom needs this object's array to be empty. The source keeps its type but loses its
  // attributes.
  SetObjectTypeImpl(pSource->GetObjectTypeImpl());
  MoveArrayFrom(pSource, m_attributesAttId);
}

void TypedObject::cascade_disconnect()
{
  // The list is emptied first, so that no attribute reports its deletion back to this object, and
  // the destroy hook finds it empty.
  const std::vector<tag_t> attributes(m_attributes.begin(), m_attributes.end());
  if (!attributes.empty())
    OM_vset_array_length(this, m_attributesAttId, 0);
  // Comes after the list is emptied, since this object's own references would otherwise still
  // count and keep the attributes from being deleted.
  DeleteUnheldObjects(attributes);
  CSO::cascade_disconnect();
}

void TypedObject::DeleteUnheldObjects(const std::vector<tag_t>& objects)
{
  // The tag is resolved in its own turn, just before use, so an object that went away with an
  // earlier one in the list is skipped.
  for (const tag_t tag : objects)
    if (OM::Object* object = tag != NULL_TAG ? TAG_ask_pointer_of_tag(tag) : nullptr)
      if (OM_ask_referencing_objects(object).empty())
        OM_delete_object(object);
}

void TypedObject::implement_destroy()
{
  // Holds when cascade_disconnect ran first, as it empties the list.
  DBC_REQUIRE(GetAttributeCount() == 0,
              "Only use UPDATE_log_entity_to_delete to delete TypedObjects");
}

void TypedObject::implement_notify_on_update(OM::MethodicObject*, const OM::AttributeId&  attribute,
                                             OM::MethodicObject*, const OM::ChangedFlags& flags,
                                             bool* pass)
{
  if (!(attribute == m_attributesAttId) || !pass)
    return;
  // The bits are compared as a whole. Exactly 0x40000 is logged on this object and not passed on;
  // exactly 0x800000 leaves the caller's pass value as it was; a combination such as 0x840000
  // equals neither and is passed on.
  if (flags.Bits() == 0x40000)
  {
    *pass = false;
    UPDATE_log_object_changed(this, 0x40000);
  }
  else if (flags.Bits() != 0x800000)
    *pass = true;
}

void TypedObject::implement_on_reference_deleted(OM::MethodicObject*,
                                                 const OM::AttributeId& attribute,
                                                 OM::MethodicObject*,
                                                 OM_deleted_ref_action_t* action)
{
  if (!(attribute == m_attributesAttId))
    return;
  // Losing an attribute counts as a change of this object, and the action asks for the referrer to
  // be updated.
  UPDATE_log_object_changed(this, kAttributeChangedFlags);
  if (action)
    *action = OM_deleted_ref_update_referrer;
}
} // namespace Vorn::Cam
