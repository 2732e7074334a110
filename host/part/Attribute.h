#pragma once
// Host attribute objects: the named, typed parameters that features and NC feature records keep
// ("Diameter_1", "DEPTH", "Locked", ...).
//
// An attribute is a persistent object of the part (schema "Vorn::Cam::Attribute"), owned by the
// object that made it (the feature), and holds:
//   - its name text (GetName), which look-ups compare, usually without regard to case;
//   - the transformed name it was created with (GetTransformedName): the factories are handed
//     the name already passed through TransformAttributeName, and the name text may later be set
//     to the untransformed form; the transformed name stays as created;
//   - a display name (UTF-8) shown to the user, which may differ from both (empty: the name);
//   - its value kind (IValue::ValueType), fixed at creation;
//   - its own value, and, for the classes that allow them, an override value
//     (IAttributeOverride) and a default value (IAttributeDefault), each typed and each set or
//     not on its own;
//   - a status flag (GetStatus) and a transient "is new" flag (IsNew), below.
//
// Classes:
//   Vorn::Cam::Attribute                      own value only; not overridable, no default
//   Vorn::Cam::AttributeOverride              own, override and default values
//   Vorn::Cam::AttributeOverrideUserDefined   as AttributeOverride; marks an attribute that the
//                                             user or the feature's source defined
//
// Every write (value, name, display name, status) logs the attribute for undo first and reports
// it changed to the update log with kAttributeChangedFlags, so the owner hears of it through its
// reference to the attribute (not while an Attr::ScopedChangePropagationLock of UserAttribute.h
// lives: the one lock covers entity user attributes and these). The attribute does not decide which
// of its values wins when read.
//
// Status: a flag the engine and the adapters set on an attribute whose value is only provisional
// (taken from a neighbour or a rule default rather than measured); readers with a better source
// use that instead. False until set; stored.
// Is new: true for an attribute made in this session by a factory or a copy; false for every
// attribute loaded from a part file. Not stored.

#include "om/Object.h"
#include "part/AttributeValue.h"
#include "sys/UString.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Vorn::Cam
{
class Attribute;

// Change flags with which an attribute reports a write ("attributes changed").
inline constexpr std::uint32_t kAttributeChangedFlags = 0x4;

class IAttribute : public OM::IBaseOMInterface
{
public:
  virtual UString GetName() const                     = 0;
  virtual void    SetName(const UString& name)        = 0;
  virtual UString GetTransformedName() const          = 0;
  virtual UString GetDisplayName() const              = 0; // the name text when none was set
  virtual void    SetDisplayName(const UString& name) = 0;

  // The own value object; null only for a kind this host does not know.
  virtual IValue*           GetValue()           = 0;
  virtual const IValue*     GetValue() const     = 0;
  virtual IValue::ValueType GetValueType() const = 0;
  virtual bool              IsNew() const        = 0;
  // The attribute is overridable and its override value is set.
  virtual bool IsOverridden() const = 0;
  virtual bool GetStatus() const    = 0;
  virtual void SetStatus(bool on)   = 0;

  // Same name (without regard to case) and IsEqual(this, other, EQ_ask_length_tolerance()).
  virtual bool IsEqual(const IAttribute* other) const = 0;
  // Takes over the values (each level this class has; a level the source lacks becomes unset)
  // and the status of source. False, and nothing changed, for a null source or another kind.
  virtual bool TakeOverValue(const IAttribute* source) = 0;
  // A new attribute of the same class, name, display name, kind, values and status, owned by
  // owner (it joins the owner's part). Null for a null owner.
  virtual Attribute* CreateCopy(OM::Object* owner) const = 0;
};

class IAttributeOverride
{
public:
  virtual ~IAttributeOverride()                  = default;
  virtual IValue*       GetOverrideValue()       = 0;
  virtual const IValue* GetOverrideValue() const = 0;
};

class IAttributeDefault
{
public:
  virtual ~IAttributeDefault()                  = default;
  virtual IValue*       GetDefaultValue()       = 0;
  virtual const IValue* GetDefaultValue() const = 0;
};

// Level of a value inside an attribute (storage order).
enum class AttributeLevel : int
{
  Own      = 0,
  Override = 1,
  Default  = 2,
};

class Attribute : public OM::VersionedObject, public IAttribute
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::Attribute";
  static int                   ThisClassId;
  static OM::AttributeId m_nameAttId, m_transformedNameAttId, m_displayNameAttId, m_valueTypeAttId,
      m_statusAttId, m_isNewAttId, m_isSetAttId, m_integersAttId, m_doublesAttId, m_stringsAttId;

  Attribute();
  ~Attribute() override;

  // IBaseOMInterface
  const OM::Object* GetBaseOMObject() const override { return this; }
  OM::Object*       GetBaseOMObject() override { return this; }

  // IAttribute
  UString           GetName() const override { return m_name; }
  void              SetName(const UString& name) override;
  UString           GetTransformedName() const override { return m_transformedName; }
  UString           GetDisplayName() const override;
  void              SetDisplayName(const UString& name) override;
  IValue*           GetValue() override { return valueAt(AttributeLevel::Own); }
  const IValue*     GetValue() const override { return valueAt(AttributeLevel::Own); }
  IValue::ValueType GetValueType() const override { return m_valueType; }
  bool              IsNew() const override { return m_isNew; }
  bool              IsOverridden() const override;
  bool              GetStatus() const override { return m_status; }
  void              SetStatus(bool on) override;
  bool              IsEqual(const IAttribute* other) const override;
  bool              TakeOverValue(const IAttribute* source) override;
  Attribute*        CreateCopy(OM::Object* owner) const override;

  // Whether objects of this class have the level (own always; override and default only for
  // the overridable classes).
  virtual bool HasLevel(AttributeLevel level) const { return level == AttributeLevel::Own; }
  // The value object of a level; null for a level the class does not have.
  IValue*       GetLevelValue(AttributeLevel level) { return valueAt(level); }
  const IValue* GetLevelValue(AttributeLevel level) const { return valueAt(level); }

  void* GetInterfaceByName(const char* name) override;
  void* GetInterfaceByTypeInfo(const std::type_info& type) override;

  // Used by the factories: kind, names and the new flag of a freshly created attribute.
  void InitCreateAttribute(OM::Object* owner, const UString& name, IValue::ValueType kind);

  // Stored members (the attribute table of the class names each once).
  UString                m_name;
  UString                m_transformedName;
  std::string            m_displayName; // UTF-8
  IValue::ValueType      m_valueType = IValue::VT_INTEGER;
  bool                   m_status    = false;
  bool                   m_isNew     = false; // transient
  std::array<bool, 3>    m_isSet{};           // by AttributeLevel
  std::array<int, 3>     m_integers{};        // integer and boolean kinds
  std::array<double, 9>  m_doubles{};         // 3 per level: double, point, vector
  std::array<UString, 3> m_strings;           // string kind

private:
  friend class AttributeValueAccess;
  IValue* valueAt(AttributeLevel level) const;

  // Value objects, made on first use for the stored kind; not stored.
  mutable std::array<std::unique_ptr<IValue>, 3> m_views;
  mutable int                                    m_viewKind = -1;
};

class AttributeOverride : public Attribute, public IAttributeOverride, public IAttributeDefault
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::AttributeOverride";
  static int                   ThisClassId;

  bool          HasLevel(AttributeLevel) const override { return true; }
  IValue*       GetOverrideValue() override { return GetLevelValue(AttributeLevel::Override); }
  const IValue* GetOverrideValue() const override
  {
    return GetLevelValue(AttributeLevel::Override);
  }
  IValue*       GetDefaultValue() override { return GetLevelValue(AttributeLevel::Default); }
  const IValue* GetDefaultValue() const override { return GetLevelValue(AttributeLevel::Default); }

  void* GetInterfaceByName(const char* name) override;
  void* GetInterfaceByTypeInfo(const std::type_info& type) override;
};

class AttributeOverrideUserDefined : public AttributeOverride
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::AttributeOverrideUserDefined";
  static int                   ThisClassId;
};

// The name under which an attribute is created: every character that is not an ASCII letter or
// digit (a multi-byte UTF-8 character counts as one) becomes "_". Case is kept: "Top Chamfer"
// gives "Top_Chamfer".
UString TransformAttributeName(const UString& name);

// Two attributes are equal when both are null, or both exist, are of the same kind, and each of
// the three levels is unset in both or set in both with values that agree: integers, booleans and
// strings exactly, doubles within tolerance (|a - b| <= tolerance), points and vectors when the
// distance between them is at most tolerance. A level that a class lacks counts as unset. Names
// are not compared.
bool IsEqual(const IAttribute* a, const IAttribute* b, double tolerance);

// Sets the own value of a double attribute, leaving it alone when it already holds exactly that
// value. False for a null attribute or one of another kind.
bool UpdateAttributeValue(IAttribute* attribute, double value);

// Registers the attribute classes (done when the part service loads; tests may call it again).
void RegisterAttributeClasses();
} // namespace Vorn::Cam
