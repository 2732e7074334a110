#pragma once
// The host's entity bases: RM_entity (an object of a part with an entity type, a user name and a
// state) and Vorn::CSO (the CAM object base the library's persistent classes derive from).
//
// Entity type and subtype are the class's (fixed per class: a class answers them by overriding
// ask_entity_type and ask_entity_subtype; the base answers 0 and 0). State values are Part.h's.

#include "om/Object.h"

#include <typeinfo>

struct DSS_attention_point_context_s;

class RM_entity : public Vorn::OM::VersionedObject
{
public:
  static constexpr const char* kClassName = "RM_entity";

  virtual int         ask_entity_type() const { return 0; }
  virtual int         ask_entity_subtype() const { return 0; }
  virtual const char* ask_user_class_name() const;

  Vorn::UString GetUserObjectName() const;
  void          SetUserObjectName(const Vorn::UString& name);

  // Gives the entity its owner (see TaggedObject::init_object).
  void init_object(tag_t owner) { TaggedObject::init_object(owner); }
  // Marks the entity condemned: it stays until the update deletes it.
  void         condemn();
  virtual bool check_validity() const { return true; }
  virtual bool can_update() const { return true; }
  // Journal identifier: the text under which journals and sorted lists know the entity. The base
  // answers the identifier by handle, the fixed-width decimal of the tag ("0000001234"), so the
  // identifiers of one session collate in creation order; classes with a stable name override.
  virtual Vorn::UString GetSid() const;

  // Moves the stored data of an object of the same family into this one; the base has none.
  virtual void CopyFrom(RM_entity* source);

protected:
  RM_entity() = default;
};

namespace Vorn
{
class CSO : public RM_entity
{
public:
  static constexpr const char* kClassName = "Vorn::CSO";

  UString GetName() const { return GetUserObjectName(); }
  void    SetName(const UString& name) { SetUserObjectName(name); }
  UString ask_name() const { return GetName(); }

  void CopyFrom(RM_entity* source) override;
  // A new object of this object's class in the same part, with this object's data copied in.
  CSO* create_dup() const;

  void* GetInterfaceByName(const char* name) override;
  void* GetInterfaceByTypeInfo(const std::type_info& type) override;

  // Logs the object for deletion (the update deletes it).
  virtual void delete_object();

  // Where the view centres on the object (part/Display.h); an object without one answers false and
  // leaves the context as it was.
  virtual bool ask_attention_point(DSS_attention_point_context_s* context) const;

  // The object's data are loaded when its part has loaded them (it is no stub) and the object was
  // not unloaded since. load() makes the part load them on demand (false when that failed) and
  // clears the unloaded mark; unload_data() marks the data unloaded (the values stay in memory:
  // unloading is bookkeeping here, nothing is lost).
  bool is_loaded() const;
  bool load();
  void unload_data();

  // Copies this object's stored attribute values (transient rows left out) into target, which
  // must be of the same class; raises the object model's kErrorAttributeType otherwise.
  void copy(CSO* target) const;

protected:
  CSO() = default;

private:
  bool m_dataUnloaded = false;
};
} // namespace Vorn
