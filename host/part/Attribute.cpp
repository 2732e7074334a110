/*
 * Keeps a typed parameter in flat arrays indexed by level (own, override, default) and hands out
 * small value objects that read and write those arrays in place. Callers reach a level through
 * valueAt, which builds the value objects on first use for the stored kind. Their setters pass
 * through AttributeValueAccess, which ties storage, the set flag, undo and change reporting
 * together. Comparison and take-over work level by level through the interfaces, so they also
 * accept an IAttribute that is not an Attribute. Registration at load time describes the stored
 * members to the object model.
 */
#include "part/Attribute.h"

#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/UserAttribute.h"
#include "sys/Tolerance.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

namespace Vorn::Cam
{
// RegisterAttributeClasses passes the addresses of these ids to the registrants, so they must be
// static storage that outlives them.
int             Attribute::ThisClassId                    = 0;
int             AttributeOverride::ThisClassId            = 0;
int             AttributeOverrideUserDefined::ThisClassId = 0;
OM::AttributeId Attribute::m_nameAttId, Attribute::m_transformedNameAttId,
    Attribute::m_displayNameAttId, Attribute::m_valueTypeAttId, Attribute::m_statusAttId,
    Attribute::m_isNewAttId, Attribute::m_isSetAttId, Attribute::m_integersAttId,
    Attribute::m_doublesAttId, Attribute::m_stringsAttId;

namespace
{
// While the lock lives only the report is dropped: the member is still written and still logged
// for undo.
void reportChanged(Attribute* attribute)
{
  if (!Attr::ScopedChangePropagationLock::IsLocked())
    UPDATE_log_object_changed(attribute, kAttributeChangedFlags);
}
} // namespace

// Reads and writes of one level's storage for the value objects. Every write logs the attribute
// for undo before touching a member and reports the change afterwards.
class AttributeValueAccess
{
public:
  static bool IsSet(const Attribute& a, int level) { return a.m_isSet[level]; }
  // Clearing an unset level returns before the undo log, so it leaves no undo entry and no change
  // report. For a set level the integer, double and string slots are all reset whatever the kind,
  // so an unset level reads as zero or empty.
  static void Clear(Attribute& a, int level)
  {
    if (!a.m_isSet[level])
      return;
    OM__log(&a);
    a.m_isSet[level]    = false;
    a.m_integers[level] = 0;
    for (int i = 0; i < 3; ++i)
      a.m_doubles[3 * level + i] = 0.0;
    a.m_strings[level].clear();
    reportChanged(&a);
  }
  // Does not compare with the old value: writing the same value again still logs and reports. A
  // caller that wants to avoid that has to test first, as UpdateAttributeValue does.
  template <class Fn> static void Write(Attribute& a, int level, Fn&& write)
  {
    // Must come before the write, since undo needs the state from before the change.
    OM__log(&a);
    write(a);
    a.m_isSet[level] = true;
    reportChanged(&a);
  }
};

namespace
{
using Access = AttributeValueAccess;

// A view on one level of an attribute, holding no value itself. The attribute pointer is not
// owned; the attribute owns its views, so a pointer to one must not be used after the attribute is
// gone.
template <class Interface, IValue::ValueType Kind> class LevelValue : public Interface
{
public:
  LevelValue(Attribute* attribute, int level) : m_attribute(attribute), m_level(level) {}
  IValue::ValueType GetType() const override { return Kind; }
  bool              IsSet() const override { return Access::IsSet(*m_attribute, m_level); }
  void              Clear() override { Access::Clear(*m_attribute, m_level); }

protected:
  Attribute* m_attribute;
  int        m_level;
};

class IntegerValue final : public LevelValue<IValueInteger, IValue::VT_INTEGER>
{
public:
  using LevelValue::LevelValue;
  // Does not look at the set flag: an unset level answers the 0 left in its slot. Callers that
  // must tell "unset" from 0 ask IsSet first.
  int  GetValue() const override { return m_attribute->m_integers[m_level]; }
  void SetValue(int value) override
  {
    Access::Write(*m_attribute, m_level, [&](Attribute& a) { a.m_integers[m_level] = value; });
  }
};

// Shares the integer slots. Any nonzero stored number reads as true, while writes store exactly 1
// or 0.
class BoolValue final : public LevelValue<IValueBool, IValue::VT_BOOL>
{
public:
  using LevelValue::LevelValue;
  bool GetValue() const override { return m_attribute->m_integers[m_level] != 0; }
  void SetValue(bool value) override
  {
    Access::Write(*m_attribute, m_level,
                  [&](Attribute& a) { a.m_integers[m_level] = value ? 1 : 0; });
  }
};

// Uses the first of the level's three slots: the override value (level 1) is m_doubles[3], the
// default (level 2) m_doubles[6]. The other two slots are not touched by a write.
class DoubleValue final : public LevelValue<IValueDouble, IValue::VT_DOUBLE>
{
public:
  using LevelValue::LevelValue;
  double GetValue() const override { return m_attribute->m_doubles[3 * m_level]; }
  void   SetValue(double value) override
  {
    Access::Write(*m_attribute, m_level, [&](Attribute& a) { a.m_doubles[3 * m_level] = value; });
  }
};

class UStringValue final : public LevelValue<IValueUString, IValue::VT_USTRING>
{
public:
  using LevelValue::LevelValue;
  UString GetValue() const override { return m_attribute->m_strings[m_level]; }
  void    SetValue(const UString& value) override
  {
    Access::Write(*m_attribute, m_level, [&](Attribute& a) { a.m_strings[m_level] = value; });
  }
};

// Points and vectors fill all three slots of a level, so level 1 takes m_doubles[3] to
// m_doubles[5]. The base class depends on the template parameters, hence the this-> before its
// members.
template <class Interface, class T, IValue::ValueType Kind>
class TripleValue final : public LevelValue<Interface, Kind>
{
public:
  using LevelValue<Interface, Kind>::LevelValue;
  T GetValue() const override
  {
    const double* d = this->m_attribute->m_doubles.data() + 3 * this->m_level;
    return T(d[0], d[1], d[2]);
  }
  void SetValue(const T& value) override
  {
    const int level = this->m_level;
    Access::Write(*this->m_attribute, level,
                  [&](Attribute& a)
                  {
                    for (int i = 0; i < 3; ++i)
                      a.m_doubles[3 * level + i] = value[i];
                  });
  }
};
using Point3Value  = TripleValue<IValuePoint3, Math::Point3, IValue::VT_POINT3>;
using Vector3Value = TripleValue<IValueVector3, Math::Vector3, IValue::VT_VECTOR3>;

// Answers null for a kind outside the list, and valueAt passes that null on to its callers.
std::unique_ptr<IValue> makeValue(Attribute* attribute, IValue::ValueType kind, int level)
{
  switch (kind)
  {
  case IValue::VT_INTEGER:
    return std::make_unique<IntegerValue>(attribute, level);
  case IValue::VT_DOUBLE:
    return std::make_unique<DoubleValue>(attribute, level);
  case IValue::VT_USTRING:
    return std::make_unique<UStringValue>(attribute, level);
  case IValue::VT_BOOL:
    return std::make_unique<BoolValue>(attribute, level);
  case IValue::VT_POINT3:
    return std::make_unique<Point3Value>(attribute, level);
  case IValue::VT_VECTOR3:
    return std::make_unique<Vector3Value>(attribute, level);
  }
  return nullptr;
}

// Goes through the base object rather than casting the interface itself; null when the object
// behind it is not an Attribute.
const Attribute* asAttribute(const IAttribute* a)
{
  return a ? dynamic_cast<const Attribute*>(a->GetBaseOMObject()) : nullptr;
}

// An Attribute decides by HasLevel which levels it has; for another implementation the override
// and default levels exist when it offers the matching interface. The argument must not be null,
// because the own level is then read from it directly; TakeOverValue and the free IsEqual check
// this beforehand.
const IValue* levelOf(const IAttribute* a, AttributeLevel level)
{
  if (const Attribute* impl = asAttribute(a))
    return impl->GetLevelValue(level);
  if (level == AttributeLevel::Own)
    return a->GetValue();
  if (level == AttributeLevel::Override)
    if (const auto* o = dynamic_cast<const IAttributeOverride*>(a))
      return o->GetOverrideValue();
  if (level == AttributeLevel::Default)
    if (const auto* d = dynamic_cast<const IAttributeDefault*>(a))
      return d->GetDefaultValue();
  return nullptr;
}

// Both values must be of the same type: the switch looks at x alone and casts y unchecked. A type
// outside the list compares as unequal.
bool sameValue(const IValue& x, const IValue& y, double tolerance)
{
  switch (x.GetType())
  {
  case IValue::VT_INTEGER:
    return static_cast<const IValueInteger&>(x).GetValue() ==
           static_cast<const IValueInteger&>(y).GetValue();
  case IValue::VT_DOUBLE:
    return EQ_is_eq(static_cast<const IValueDouble&>(x).GetValue(),
                    static_cast<const IValueDouble&>(y).GetValue(), tolerance);
  case IValue::VT_USTRING:
    return static_cast<const IValueUString&>(x).GetValue() ==
           static_cast<const IValueUString&>(y).GetValue();
  case IValue::VT_BOOL:
    return static_cast<const IValueBool&>(x).GetValue() ==
           static_cast<const IValueBool&>(y).GetValue();
  case IValue::VT_POINT3:
    return static_cast<const IValuePoint3&>(x).GetValue().Distance(
               static_cast<const IValuePoint3&>(y).GetValue()) <= tolerance;
  case IValue::VT_VECTOR3:
    return static_cast<const IValueVector3&>(x).GetValue().Equals(
        static_cast<const IValueVector3&>(y).GetValue(), tolerance);
  }
  return false;
}

// A target level that does not exist is skipped, so an override value is lost when copied to an
// attribute with an own value only.
void copyLevel(const IValue* from, IValue* to)
{
  if (!to)
    return;
  // A missing, unset or differently typed source clears the target instead of leaving its old
  // value; the type test also guards the casts below.
  if (!from || !from->IsSet() || from->GetType() != to->GetType())
  {
    to->Clear();
    return;
  }
  switch (from->GetType())
  {
  case IValue::VT_INTEGER:
    static_cast<IValueInteger*>(to)->SetValue(static_cast<const IValueInteger*>(from)->GetValue());
    return;
  case IValue::VT_DOUBLE:
    static_cast<IValueDouble*>(to)->SetValue(static_cast<const IValueDouble*>(from)->GetValue());
    return;
  case IValue::VT_USTRING:
    static_cast<IValueUString*>(to)->SetValue(static_cast<const IValueUString*>(from)->GetValue());
    return;
  case IValue::VT_BOOL:
    static_cast<IValueBool*>(to)->SetValue(static_cast<const IValueBool*>(from)->GetValue());
    return;
  case IValue::VT_POINT3:
    static_cast<IValuePoint3*>(to)->SetValue(static_cast<const IValuePoint3*>(from)->GetValue());
    return;
  case IValue::VT_VECTOR3:
    static_cast<IValueVector3*>(to)->SetValue(static_cast<const IValueVector3*>(from)->GetValue());
    return;
  }
}

constexpr AttributeLevel kLevels[] = {AttributeLevel::Own, AttributeLevel::Override,
                                      AttributeLevel::Default};
} // namespace

Attribute::Attribute()  = default;
Attribute::~Attribute() = default;

// Checks HasLevel first because views for all three levels are made together, even for a class
// that has just the own level. Without the check a plain Attribute would hand out an override
// value.
IValue* Attribute::valueAt(AttributeLevel level) const
{
  if (!HasLevel(level))
    return nullptr;
  // m_viewKind starts at -1, so the first call builds the views, and a later change of m_valueType
  // builds them anew. That destroys the old ones, so value pointers obtained before the kind
  // changed are no longer valid.
  if (m_viewKind != static_cast<int>(m_valueType))
  {
    // The views write through this pointer, so it has to be non-const even when the attribute is
    // reached through a const method.
    auto* self = const_cast<Attribute*>(this);
    for (int i = 0; i < 3; ++i)
      m_views[i] = makeValue(self, m_valueType, i);
    m_viewKind = static_cast<int>(m_valueType);
  }
  return m_views[static_cast<int>(level)].get();
}

void Attribute::SetName(const UString& name)
{
  OM__log(this);
  m_name = name;
  reportChanged(this);
}

// Setting an empty display name therefore brings the name text back, and later name changes show
// through again.
UString Attribute::GetDisplayName() const
{
  return m_displayName.empty() ? m_name : UString::FromUtf8(m_displayName);
}

void Attribute::SetDisplayName(const UString& name)
{
  OM__log(this);
  m_displayName = name.utf8();
  reportChanged(this);
}

// For a class without the override level valueAt answers null, which gives false here.
bool Attribute::IsOverridden() const
{
  const IValue* o = valueAt(AttributeLevel::Override);
  return o && o->IsSet();
}

void Attribute::SetStatus(bool on)
{
  OM__log(this);
  m_status = on;
  reportChanged(this);
}

// A null other is unequal. The Cam:: prefix is needed because this method hides the free function
// of the same name. Status, display name and transformed name play no part in the result.
bool Attribute::IsEqual(const IAttribute* other) const
{
  return other && m_name.equal_i(other->GetName()) &&
         Cam::IsEqual(this, other, EQ_ask_length_tolerance());
}

// The kind is checked before anything is written, so a refusal leaves the attribute as it was.
// Example: a source with own value 5 and no override level, taken over by an attribute with own 3
// and override 7, leaves own 5 and override unset. Each level is logged and reported as a separate
// write.
bool Attribute::TakeOverValue(const IAttribute* source)
{
  if (!source || source->GetValueType() != m_valueType)
    return false;
  for (AttributeLevel level : kLevels)
    copyLevel(levelOf(source, level), valueAt(level));
  // SetStatus logs and reports even when the flag stays the same, so it is called just for a real
  // difference.
  if (m_status != source->GetStatus())
    SetStatus(source->GetStatus());
  return true;
}

// The class id comes from this object, so an overridable attribute yields an overridable copy.
Attribute* Attribute::CreateCopy(OM::Object* owner) const
{
  if (!owner)
    return nullptr;
  auto* copy = static_cast<Attribute*>(OM::ObjectFactory::CreateObject(ClassId(), 1, nullptr));
  // Has to run before the assignments below: it sets the name text to the transformed name, which
  // m_name then replaces. It also marks the copy as new, whatever the flag of the original.
  copy->InitCreateAttribute(owner, m_transformedName, m_valueType);
  // Members are assigned directly instead of through the setters, so filling the copy sends no
  // change reports. The views are not copied; the copy makes its own, bound to itself.
  copy->m_name        = m_name;
  copy->m_displayName = m_displayName;
  copy->m_status      = m_status;
  copy->m_isSet       = m_isSet;
  copy->m_integers    = m_integers;
  copy->m_doubles     = m_doubles;
  copy->m_strings     = m_strings;
  return copy;
}

// Stores the name as given in both name members without transforming it, so the caller passes the
// transformed form. All levels stay unset; a null owner becomes NULL_TAG.
void Attribute::InitCreateAttribute(OM::Object* owner, const UString& name, IValue::ValueType kind)
{
  init_object(owner ? owner->Tag() : NULL_TAG);
  m_name            = name;
  m_transformedName = name;
  m_valueType       = kind;
  m_isNew           = true;
}

// The cast to the interface comes before the conversion to void*, because with several base
// classes the interface part can lie at another address than the object. The caller must cast the
// result back to exactly the interface it asked for.
void* Attribute::GetInterfaceByName(const char* name)
{
  if (name && std::strcmp(name, "Vorn::Cam::IAttribute") == 0)
    return static_cast<IAttribute*>(this);
  return VersionedObject::GetInterfaceByName(name);
}

void* Attribute::GetInterfaceByTypeInfo(const std::type_info& type)
{
  if (type == typeid(IAttribute))
    return static_cast<IAttribute*>(this);
  return VersionedObject::GetInterfaceByTypeInfo(type);
}

// Names not matched here go on to Attribute, so an overridable object answers for IAttribute too.
void* AttributeOverride::GetInterfaceByName(const char* name)
{
  if (name && std::strcmp(name, "Vorn::Cam::IAttributeOverride") == 0)
    return static_cast<IAttributeOverride*>(this);
  if (name && std::strcmp(name, "Vorn::Cam::IAttributeDefault") == 0)
    return static_cast<IAttributeDefault*>(this);
  return Attribute::GetInterfaceByName(name);
}

void* AttributeOverride::GetInterfaceByTypeInfo(const std::type_info& type)
{
  if (type == typeid(IAttributeOverride))
    return static_cast<IAttributeOverride*>(this);
  if (type == typeid(IAttributeDefault))
    return static_cast<IAttributeDefault*>(this);
  return Attribute::GetInterfaceByTypeInfo(type);
}

// Different names can end up the same: "A-B" and "A B" both give "A_B". The result is never longer
// in bytes than the input, so the reserve suffices.
UString TransformAttributeName(const UString& name)
{
  const std::string in = name.utf8();
  std::string       out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();)
  {
    // Unsigned, because with a signed char the bytes from 0x80 up would be negative and pass the
    // ASCII test.
    const auto c = static_cast<unsigned char>(in[i]);
    if (c < 0x80)
    {
      const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      out += alnum ? static_cast<char>(c) : '_';
      ++i;
      continue;
    }
    // One character of several bytes: skip its continuation bytes.
    ++i;
    // Continuation bytes have the top bits 10. For "Ø5", bytes C3 98 35, C3 starts the character,
    // 98 is skipped and 35 is the digit, giving "_5".
    while (i < in.size() && (static_cast<unsigned char>(in[i]) & 0xC0) == 0x80)
      ++i;
    out += '_';
  }
  return UString::FromUtf8(out);
}

// A level set on one side alone makes the attributes unequal, even when the set value is 0 and the
// unset slot holds 0 too. The status flag is not compared.
bool IsEqual(const IAttribute* a, const IAttribute* b, double tolerance)
{
  if (!a || !b)
    return a == b;
  if (a->GetValueType() != b->GetValueType())
    return false;
  for (AttributeLevel level : kLevels)
  {
    const IValue* x    = levelOf(a, level);
    const IValue* y    = levelOf(b, level);
    const bool    xSet = x && x->IsSet();
    const bool    ySet = y && y->IsSet();
    if (xSet != ySet)
      return false;
    // The level types are compared as well as the attribute kinds, since sameValue relies on
    // matching types for its casts.
    if (xSet && (x->GetType() != y->GetType() || !sameValue(*x, *y, tolerance)))
      return false;
  }
  return true;
}

// True means the attribute now holds the value, whether or not a write was needed.
bool UpdateAttributeValue(IAttribute* attribute, double value)
{
  if (!attribute || attribute->GetValueType() != IValue::VT_DOUBLE)
    return false;
  auto* own = dynamic_cast<IValueDouble*>(attribute->GetValue());
  if (!own)
    return false;
  // Exact comparison, so a change below the length tolerance is still stored. The IsSet test
  // matters for 0: an unset level already reads 0.0 but must be written to count as set.
  if (own->IsSet() && own->GetValue() == value)
    return true;
  own->SetValue(value);
  return true;
}

namespace
{
// Its initializer runs the registration when the program or library loads. It stands below the
// static ids of this file, so those are initialized before their addresses are used.
[[maybe_unused]] const bool kRegistered = (RegisterAttributeClasses(), true);
}

// The table and registrants are function-local statics, so a repeated call registers nothing
// twice. Base classes come before the classes derived from them.
void RegisterAttributeClasses()
{
  using namespace OM;
  using A                                   = Attribute;
  // The array counts must match the members: 3 for one entry per level, 9 for three doubles on
  // each of three levels. m_isNew carries the transient flag, which keeps it out of the stored
  // data.
  static const AttributeDescription kRows[] = {
      {&A::ThisClassId, &A::m_nameAttId, "m_name", nullptr, nullptr, 1, Member<&A::m_name>(),
       kAttUString | 0x200, TypeWord(kTypeUString), 0},
      {&A::ThisClassId, &A::m_transformedNameAttId, "m_transformedName", nullptr, nullptr, 2,
       Member<&A::m_transformedName>(), kAttUString | 0x200, TypeWord(kTypeUString), 0},
      {&A::ThisClassId, &A::m_displayNameAttId, "m_displayName", nullptr, nullptr, 3,
       Member<&A::m_displayName>(), 0x200, TypeWord(kTypeText), 0},
      {&A::ThisClassId, &A::m_valueTypeAttId, "m_valueType", nullptr, nullptr, 4,
       Member<&A::m_valueType>(), 0x0, TypeWord(kTypeInteger), 0},
      {&A::ThisClassId, &A::m_statusAttId, "m_status", nullptr, nullptr, 5, Member<&A::m_status>(),
       0x0, TypeWord(kTypeLogical), 0},
      {&A::ThisClassId, &A::m_isSetAttId, "m_isSet", nullptr, nullptr, 6, Member<&A::m_isSet>(),
       0x0, TypeWord(kTypeLogical, 3), 0},
      {&A::ThisClassId, &A::m_integersAttId, "m_integers", nullptr, nullptr, 7,
       Member<&A::m_integers>(), 0x0, TypeWord(kTypeInteger, 3), 0},
      {&A::ThisClassId, &A::m_doublesAttId, "m_doubles", nullptr, nullptr, 8,
       Member<&A::m_doubles>(), 0x0, TypeWord(kTypeDouble, 9), 0},
      {&A::ThisClassId, &A::m_stringsAttId, "m_strings", nullptr, nullptr, 9,
       Member<&A::m_strings>(), kAttUString | 0x200, TypeWord(kTypeUString, 3), 0},
      {&A::ThisClassId, &A::m_isNewAttId, "m_isNew", nullptr, nullptr, 0x80000000u,
       Member<&A::m_isNew>(), kAttTransient, TypeWord(kTypeLogical), 0},
  };
  static const auto attribute = std::make_unique<ClassRegistrant>(
      A::kClassName, 0, nullptr, &A::ThisClassId, 1, 0x0, nullptr,
      static_cast<int>(std::size(kRows)), kRows, "Vorn::OM::VersionedObject",
      "Vorn::Cam::Attribute", 0, nullptr, 1, &CreateCallbackFor<A>, &SizeCallbackFor<A>, nullptr,
      0x4A771B01u);
  // Adds no rows: override and default values live in slots 1 and 2 of the arrays inherited from
  // Attribute, and HasLevel alone opens them up.
  static const auto overridable = std::make_unique<ClassRegistrant>(
      AttributeOverride::kClassName, 0, nullptr, &AttributeOverride::ThisClassId, 2, 0x0, nullptr,
      0, nullptr, A::kClassName, "Vorn::Cam::Attribute", 0, nullptr, 1,
      &CreateCallbackFor<AttributeOverride>, &SizeCallbackFor<AttributeOverride>, nullptr,
      kEmptyLayoutChecksum);
  // Differs from its parent in class identity alone, which is what marks the attribute as user
  // defined.
  static const auto userDefined = std::make_unique<ClassRegistrant>(
      AttributeOverrideUserDefined::kClassName, 0, nullptr,
      &AttributeOverrideUserDefined::ThisClassId, 3, 0x0, nullptr, 0, nullptr,
      AttributeOverride::kClassName, "Vorn::Cam::Attribute", 0, nullptr, 1,
      &CreateCallbackFor<AttributeOverrideUserDefined>,
      &SizeCallbackFor<AttributeOverrideUserDefined>, nullptr, kEmptyLayoutChecksum);
}
} // namespace Vorn::Cam
