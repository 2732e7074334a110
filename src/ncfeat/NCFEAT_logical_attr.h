/*
 * Declares the logical kind of overridden attribute, whose is_logical() answer lets equality
 * reject the other kinds before it casts.
 */
#pragma once
// Vorn::NCFEAT_logical_attr: an overridden logical value of an older file.

#include "ncfeat/NCFEAT_overridden_attr.h"

namespace Vorn
{
class NCFEAT_logical_attr
    : public Cam::Schema::Generated<NCFEAT_logical_attr, NCFEAT_overridden_attr>
{
  MF_SCHEMA_CLASS(NCFEAT_logical_attr);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_logical_attr";
  static int                   ThisClassId;
  static OM::AttributeId       attr_valueAttId;

  // is_equal() casts on this answer, so a class outside this branch must not return true.
  bool is_logical() const override { return true; }
  bool is_equal(const NCFEAT_overridden_attr* other) const override;

  virtual bool ask_value() const;
  virtual void set_value(bool value);

protected:
  NCFEAT_logical_attr() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  bool attr_value{};
};
} // namespace Vorn
