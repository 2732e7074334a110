#pragma once
// Vorn::NCFEAT_attr: abstract base of the records whose feature is one entity of the model (a
// face, edge, arc or point that a user tagged or a recognition found) and whose parameters come
// from attributes: the entity's user attributes, the rule attributes of its prototype and, for the
// machining direction, the record's own attributes "I", "J" and "K".

#include "ncfeat/NCFEAT.h"
#include "sys/Point3.h"
#include "sys/Vector3.h"

namespace Vorn
{
class NCFEAT_attr : public Cam::Schema::Generated<NCFEAT_attr, NCFEAT>
{
  MF_SCHEMA_CLASS(NCFEAT_attr);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_attr";
  static int                   ThisClassId;

  // Directions not longer than this are no direction.
  static constexpr double kDirectionTolerance = 1e-6;

  // The direction (I, J, K) of the record's attributes (override, own or default value) and the
  // position of its entity in part units. False, with both outputs unchanged, when one of the
  // three is missing or has no value, when the direction is not longer than 1e-6, or when the
  // entity has no position; the direction is then left to the record's coordinate system.
  virtual bool AskIJK(Math::Vector3& direction, Math::Point3& position) const;

  // A direction fixed by the attributes leaves no alternative one.
  bool HasAlternativeDirection() const override;
  // The nine coordinate attributes, then "I", "J", "K".
  void    GetCSysAttrNames(std::vector<UString>& names) override;
  UString GetSourceType() const override; // "Tagged", translated
  // The CAM feature name the entity carries (upper case), else the record's name.
  UString GetName() const override;
  // The stored body; else the body of the first loaded face or edge of the record, which is then
  // stored. 0 when there is none.
  tag_t ask_feature_body_tag() const override;

protected:
  NCFEAT_attr() = default;

  // Source attributes of the entity. Nothing while the entity's part cannot be fully loaded. The
  // names are the rule attributes of the record's origin, else the entity's user attributes;
  // with rule attributes, an occurrence's own attributes are added when not already named.
  void ask_src_attribute_names(std::vector<UString>& names) override;
  // A rule attribute (name compared without case) of the entity's prototype: its type.
  bool ask_kbe_attribute_type(const UString& name, Cam::IValue::ValueType& type) override;
  bool ask_uda_attribute_type(const UString& name, Cam::IValue::ValueType& type) override;
  // Values: the entity's own user attribute of the type, else the prototype's rule value of the
  // type, else the entity's user attribute. A rule value that cannot be read answers false.
  bool ask_src_attribute_integer_value(const UString& name, int& value) override;
  bool ask_src_attribute_double_value(const UString& name, double& value) override;
  bool ask_src_attribute_string_value(const UString& name, UString& value) override;
  // Only the entity's own integer user attribute counts: true when it is not 0.
  bool ask_src_attribute_bool_value(const UString& name, bool& value) override;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  // One source value of the wanted type by the precedence of the value readers above.
  template <class T, class UserRead, class RuleRead>
  bool sourceValue(const UString& name, Cam::IValue::ValueType wanted, T& value, UserRead userRead,
                   RuleRead ruleRead);
};
} // namespace Vorn
