#pragma once
// Vorn::NCFINT_data: one integer of a per-operation feature map, stored under a key (index1).
// Key 4 holds the feature's operation status for that operation.

#include "foundation/schema/Schema.h"

namespace Vorn
{
class NCFINT_data : public Cam::Schema::Generated<NCFINT_data, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(NCFINT_data);

public:
  static constexpr const char* kClassName = "Vorn::NCFINT_data";
  static int                   ThisClassId;
  static OM::AttributeId       statusAttId, index1AttId;

  virtual int  ask_index() const;
  virtual void set_index(int key);
  virtual int  ask_status() const;
  virtual void set_status(int value);

protected:
  NCFINT_data() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  int status = 0;
  int index1 = 0;
};

struct NCFINT_dataFactory
{
  // A new integer owned by owner (its map); the caller sets the key.
  static NCFINT_data* object(tag_t owner);
};
} // namespace Vorn
