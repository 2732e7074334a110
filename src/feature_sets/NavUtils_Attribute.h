#pragma once
// Vorn::NavUtils::Attribute: one column value of a navigator entry, the column's name and index
// and the kind of value. The base answers an empty text, no tag and no equality; StringAttribute
// holds a text and groups entries whose texts are equal, case and all. Transient: attributes are
// made again with their entries whenever the part is opened.

#include "feature_sets/NavUtils_Interfaces.h"
#include "foundation/schema/Schema.h"

namespace Vorn::NavUtils
{
class Attribute : public Cam::Schema::Generated<Attribute, OM::TaggedObject, IAttribute>
{
  MF_SCHEMA_CLASS(Attribute);

public:
  static constexpr const char* kClassName = "Vorn::NavUtils::Attribute";
  static int                   ThisClassId;
  static OM::AttributeId       m_nameAttId, m_indexAttId, m_valueTypeAttId;

  UString   GetName() const override { return m_name; }
  int       GetIndex() const override { return m_index; }
  ValueType GetValueType() const override { return ValueType(m_valueType); }
  UString   GetStringValue() const override { return UString(); }
  tag_t     GetTagValue() const override { return NULL_TAG; }
  bool      Compare(const IAttribute* other) const override;

  // Initialisation of a new attribute of a tag-valued column (value type tag), for the classes
  // that add the value.
  void InitAttributeOf(OM::TaggedObject* owner, int index, const UString& name)
  {
    InitAttribute(owner, index, name, kTag);
  }

protected:
  Attribute() = default;
  void InitAttribute(OM::TaggedObject* owner, int index, const UString& name, ValueType type);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterAttributeSchema();
  UString                                       m_name;
  int                                           m_index     = 0;
  int                                           m_valueType = kText;
};

class StringAttribute : public Cam::Schema::Generated<StringAttribute, Attribute>
{
  MF_SCHEMA_CLASS(StringAttribute);

public:
  static constexpr const char* kClassName = "Vorn::NavUtils::StringAttribute";
  static int                   ThisClassId;
  static OM::AttributeId       m_valueAttId;

  UString GetStringValue() const override { return m_value; }
  // Equal texts of two text attributes (exact, case-sensitive); false against any other kind.
  bool Compare(const IAttribute* other) const override;

protected:
  StringAttribute() = default;

private:
  friend struct StringAttributeFactory;
  friend const Cam::Schema::SchemaRegistration& RegisterStringAttributeSchema();
  UString                                       m_value;
};

struct StringAttributeFactory
{
  static StringAttribute* Create(OM::TaggedObject* owner, int index, const UString& name,
                                 const UString& value);
};

const Cam::Schema::SchemaRegistration& RegisterAttributeSchema();
const Cam::Schema::SchemaRegistration& RegisterStringAttributeSchema();
} // namespace Vorn::NavUtils
