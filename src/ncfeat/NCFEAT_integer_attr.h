/*
 * Declares the integer kind of overridden attribute, which names its kind through is_integer() so
 * that equality can check the other object before casting it.
 */
#pragma once
// Vorn::NCFEAT_integer_attr: an overridden integer (or enumeration) value of an older file.

#include "ncfeat/NCFEAT_overridden_attr.h"

namespace Vorn
{
class NCFEAT_integer_attr
    : public Cam::Schema::Generated<NCFEAT_integer_attr, NCFEAT_overridden_attr>
{
  MF_SCHEMA_CLASS(NCFEAT_integer_attr);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_integer_attr";
  static int                   ThisClassId;
  static OM::AttributeId       attr_valueAttId;

  // is_equal() casts on this answer, so a class outside this branch must not return true.
  bool is_integer() const override { return true; }
  bool is_equal(const NCFEAT_overridden_attr* other) const override;

  virtual int  ask_value() const;
  virtual void set_value(int value);

protected:
  NCFEAT_integer_attr() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  int attr_value{};
};
} // namespace Vorn
