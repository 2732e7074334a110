#pragma once
// Vorn::NCFEAT_string_attr: an overridden text value of an older file (8-bit text, compared without
// regard to letter case).

#include "ncfeat/NCFEAT_overridden_attr.h"

#include <string>

namespace Vorn
{
class NCFEAT_string_attr : public Cam::Schema::Generated<NCFEAT_string_attr, NCFEAT_overridden_attr>
{
  MF_SCHEMA_CLASS(NCFEAT_string_attr);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_string_attr";
  static int                   ThisClassId;
  static OM::AttributeId       attr_valueAttId;

  bool is_string() const override { return true; }
  bool is_equal(const NCFEAT_overridden_attr* other) const override;

  virtual std::string ask_value() const;
  virtual void        set_value(const char* value);

protected:
  NCFEAT_string_attr() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  std::string attr_value{};
};
} // namespace Vorn
