#pragma once
// Vorn::NCFEAT_overridden_attr: one attribute value that a user overrode on a feature record, as
// older part files stored them (one kind per value type). Records no longer write them; a loaded
// record reads them when it gathers its source attributes and converts them.
//
// Names are 8-bit texts compared without regard to letter case; the display name is not stored.

#include "foundation/schema/Schema.h"

#include <string>

namespace Vorn
{
class NCFEAT_overridden_attr
    : public Cam::Schema::Generated<NCFEAT_overridden_attr, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(NCFEAT_overridden_attr);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_overridden_attr";
  static int                   ThisClassId;
  static OM::AttributeId       attr_nameAttId, display_nameAttId;

  virtual std::string ask_attr_name() const;
  virtual void        set_attr_name(const char* name);
  virtual bool        is_integer() const { return false; }
  virtual bool        is_double() const { return false; }
  virtual bool        is_string() const { return false; }
  virtual bool        is_logical() const { return false; }
  virtual std::string ask_display_name() const;
  virtual void        set_display_name(const char* name);
  // Same name, ignoring case; the kinds add the type and the value.
  virtual bool is_equal(const NCFEAT_overridden_attr* other) const;

  // True when text names this attribute by its name or its display name, ignoring case.
  bool IsNamed(const char* text) const;

  virtual ~NCFEAT_overridden_attr() override = 0;

protected:
  NCFEAT_overridden_attr() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  std::string attr_name;
  std::string display_name;
};

// Case-insensitive comparison of 8-bit texts: 0 when equal (the host's string comparison).
int NCFEAT_compare_i(const char* a, const char* b);
} // namespace Vorn
