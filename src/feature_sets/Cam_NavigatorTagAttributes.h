#pragma once
// The tag-valued columns of the feature-to-operation navigator: the component part occurrence
// (InstanceTagAttribute), the operation's coordinate-system group (McsTagAttribute) and its
// program group (ProgramTagAttribute). Entries group together when the tags are equal, so every
// entry without such a group falls into one group, shown as "No_MCS" or "No_Program".
// An instance attribute goes with its occurrence: when the occurrence is deleted the attribute
// asks to be deleted too, and its entry follows it.

#include "feature_sets/NavUtils_Attribute.h"

namespace Vorn::Cam
{
class InstanceTagAttribute : public Schema::Generated<InstanceTagAttribute, NavUtils::Attribute>
{
  MF_SCHEMA_CLASS(InstanceTagAttribute);

public:
  static constexpr const char* kClassName = "Vorn::Cam::InstanceTagAttribute";
  static int                   ThisClassId;
  static OM::AttributeId       m_valueAttId;

  tag_t   GetTagValue() const override { return m_value; }
  bool    Compare(const NavUtils::IAttribute* other) const override;
  UString GetStringValue() const override; // the occurrence's name, "No_Instance" for none

protected:
  InstanceTagAttribute() = default;
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);

private:
  friend struct InstanceTagAttributeFactory;

public:
  tag_t m_value = NULL_TAG; // public for the attribute table; written through the factory
};

class McsTagAttribute : public Schema::Generated<McsTagAttribute, NavUtils::Attribute>
{
  MF_SCHEMA_CLASS(McsTagAttribute);

public:
  static constexpr const char* kClassName = "Vorn::Cam::McsTagAttribute";
  static int                   ThisClassId;
  static OM::AttributeId       m_valueAttId;

  tag_t   GetTagValue() const override { return m_value; }
  bool    Compare(const NavUtils::IAttribute* other) const override;
  UString GetStringValue() const override; // the group's name, "No_MCS" for none

protected:
  McsTagAttribute() = default;

private:
  friend struct McsTagAttributeFactory;

public:
  tag_t m_value = NULL_TAG; // public for the attribute table; written through the factory
};

class ProgramTagAttribute : public Schema::Generated<ProgramTagAttribute, NavUtils::Attribute>
{
  MF_SCHEMA_CLASS(ProgramTagAttribute);

public:
  static constexpr const char* kClassName = "Vorn::Cam::ProgramTagAttribute";
  static int                   ThisClassId;
  static OM::AttributeId       m_valueAttId;

  tag_t   GetTagValue() const override { return m_value; }
  bool    Compare(const NavUtils::IAttribute* other) const override;
  UString GetStringValue() const override; // the group's name, "No_Program" for none

protected:
  ProgramTagAttribute() = default;

private:
  friend struct ProgramTagAttributeFactory;

public:
  tag_t m_value = NULL_TAG; // public for the attribute table; written through the factory
};

struct InstanceTagAttributeFactory
{
  static InstanceTagAttribute* Create(OM::TaggedObject* owner, int index, const UString& name,
                                      tag_t value);
};
struct McsTagAttributeFactory
{
  static McsTagAttribute* Create(OM::TaggedObject* owner, int index, const UString& name,
                                 tag_t value);
};
struct ProgramTagAttributeFactory
{
  static ProgramTagAttribute* Create(OM::TaggedObject* owner, int index, const UString& name,
                                     tag_t value);
};
} // namespace Vorn::Cam
