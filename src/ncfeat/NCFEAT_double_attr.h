#pragma once
// Vorn::NCFEAT_double_attr: an overridden real value of an older file, in the record's units. Two
// values are equal within 1e-10; two NaN values count as equal.

#include "ncfeat/NCFEAT_overridden_attr.h"

namespace Vorn
{
class NCFEAT_double_attr : public Cam::Schema::Generated<NCFEAT_double_attr, NCFEAT_overridden_attr>
{
  MF_SCHEMA_CLASS(NCFEAT_double_attr);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_double_attr";
  static int                   ThisClassId;
  static OM::AttributeId       attr_valueAttId;

  bool is_double() const override { return true; }
  bool is_equal(const NCFEAT_overridden_attr* other) const override;

  virtual double ask_value() const;
  virtual void   set_value(double value);

protected:
  NCFEAT_double_attr() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  double attr_value{};
};
} // namespace Vorn
