/*
 * Gives part entities their name, journal identifier and deletion hooks, and CAM objects
 * duplication, copying and load state. Duplication and copying both walk the class's attribute
 * rows, inherited ones first, and move each value through the store, so subclasses need no copy
 * code of their own. Deletion here only logs the object; the update removes it later.
 */
#include "om/Entity.h"

#include "om/ObjectStore.h"
#include "om/Store.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "sys/Error.h"

using namespace Vorn::OM;

const char* RM_entity::ask_user_class_name() const
{
  return ClassName();
}

Vorn::UString RM_entity::GetUserObjectName() const
{
  return UserObjectName::Get(this);
}

void RM_entity::SetUserObjectName(const Vorn::UString& name)
{
  UserObjectName::Set(this, name);
}

Vorn::UString RM_entity::GetSid() const
{
  // Ten digits hold the largest 32-bit value, so text order equals numeric order; unpadded, 999
  // would sort after 1000.
  return Vorn::UString::Format("%010u", static_cast<unsigned>(Tag()));
}

void RM_entity::condemn()
{
  // Logged before the state changes, so that undo can bring back the earlier state.
  OM__log(this);
  ObjectAccess::State(*this) = 2;
  UPDATE_log_object_to_delete(this);
}

void RM_entity::CopyFrom(RM_entity*) {}

namespace Vorn
{
void CSO::CopyFrom(RM_entity* source)
{
  RM_entity::CopyFrom(source);
}

CSO* CSO::create_dup() const
{
  Store&      store  = Store::Get();
  const tag_t saved  = store.creationPart;
  // The store's creation part is shared, so it is put back on both the normal and the exception
  // path; otherwise later objects would land in this object's part.
  store.creationPart = ObjectAccess::Part(const_cast<CSO&>(*this));
  Object* made       = nullptr;
  try
  {
    made = ObjectFactory::CreateObject(ClassId(), 1, nullptr);
  }
  catch (...)
  {
    store.creationPart = saved;
    throw;
  }
  store.creationPart = saved;
  auto* copy         = static_cast<CSO*>(made);
  for (const AttributeId& id : AttributesOf(ClassId()))
  {
    const AttributeDescription& row = AttributeRow(id);
    // Rows without a member have no storage to read here, so their values are not carried over.
    if (row.member && !(row.flags & kAttTransient))
      store.writeValue(copy, id, store.readValue(this, id));
  }
  // The user name is host data outside the attribute rows, so the loop misses it; copy() leaves
  // the target's name alone.
  ObjectAccess::Name(*copy) = ObjectAccess::Name(const_cast<CSO&>(*this));
  return copy;
}

void* CSO::GetInterfaceByName(const char* name)
{
  return RM_entity::GetInterfaceByName(name);
}

void* CSO::GetInterfaceByTypeInfo(const std::type_info& type)
{
  return RM_entity::GetInterfaceByTypeInfo(type);
}

void CSO::delete_object()
{
  UPDATE_log_object_to_delete(this);
}

bool CSO::ask_attention_point(DSS_attention_point_context_s*) const
{
  return false;
}

bool CSO::is_loaded() const
{
  return !OM_is_stub(this) && !m_dataUnloaded;
}

bool CSO::load()
{
  // The part layer completes a partially loaded part when asked for one of its objects.
  if (OM_is_stub(this))
  {
    const LoadOnDemandFn loadOnDemand = LoadOnDemandHook();
    // A zero result is not enough: the object must also have stopped being a stub.
    if (!loadOnDemand || loadOnDemand(Tag(), 0) != 0 || OM_is_stub(this))
      return false;
  }
  m_dataUnloaded = false;
  return true;
}

void CSO::unload_data()
{
  m_dataUnloaded = true;
}

void CSO::copy(CSO* target) const
{
  if (!target || target->ClassId() != ClassId())
    ERROR_RAISE(kErrorAttributeType, "copy of a %s needs a target of the same class", ClassName());
  Store& store = Store::Get();
  OM__log(target);
  for (const AttributeId& id : AttributesOf(ClassId()))
  {
    const AttributeDescription& row = AttributeRow(id);
    if (row.member && !(row.flags & kAttTransient))
      store.writeValue(target, id, store.readValue(this, id));
  }
}
} // namespace Vorn
