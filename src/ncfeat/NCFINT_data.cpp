/*
 * Creates a small schema object that holds an index and a status; both are read straight from the
 * members but written through SetMember, and the factory initialises the object with its owner.
 */
#include "ncfeat/NCFINT_data.h"

namespace Vorn
{
int             NCFINT_data::ThisClassId = 0;
OM::AttributeId NCFINT_data::statusAttId, NCFINT_data::index1AttId;

int NCFINT_data::ask_index() const
{
  return index1;
}

void NCFINT_data::set_index(int key)
{
  Cam::Schema::SetMember(this, index1, key);
}

int NCFINT_data::ask_status() const
{
  return status;
}

void NCFINT_data::set_status(int value)
{
  Cam::Schema::SetMember(this, status, value);
}

NCFINT_data* NCFINT_dataFactory::object(tag_t owner)
{
  NCFINT_data* data = Cam::Schema::NewObject<NCFINT_data>();
  data->init_object(owner);
  return data;
}
} // namespace Vorn
