#pragma once
// The host's object bases that every library class derives from.
//
//   Object            class id, tag, part, owner; the host's own data of an object
//   MethodicObject    the hooks the host calls: notification of changes and deletions of referenced
//                     objects, update, post-load, destruction, conversion of older layouts
//   StorableObject    an object that part files store (transient classes say so by their flags)
//   SubObject         an object stored inside its owner
//   TaggedObject      an object created with an owner (init_object)
//   VersionedObject   an object whose stored layout has a schema version
//
// Objects are created by the object model only (ObjectFactory::CreateObject, or the loader),
// which calls the class's create callback on memory of the class's size and then fills in the
// host data. They are never deleted with delete: UPDATE_log_object_to_delete (or OM_delete_object)
// runs destroy() and the referrers' hooks and frees them. Attribute values are read directly from
// the members; writes of persistent members log the object for undo first (OM__log), and writes
// of references go through the reference calls (ObjectStore.h) so that referrers are known.

#include "om/OmTypes.h"
#include "sys/UString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <typeinfo>

namespace Vorn::OM
{
struct Value;
class MethodicObject;
class ReferenceResolveHelper;

class Object
{
public:
  static constexpr const char* kClassName = "Vorn::OM::Object";

  virtual ~Object();
  Object(const Object&)            = delete;
  Object& operator=(const Object&) = delete;

  int   ClassId() const { return m_omClassId; }
  tag_t Tag() const { return m_omTag; }
  // Exact class test (no subclass).
  bool        IsOfClass(int classId) const { return m_omClassId == classId; }
  bool        IsKindOf(int classId) const;
  const char* ClassName() const;

  // The host's part of in-place construction; what it initialises is the host data, which the
  // object model sets itself after the create callback, so there is nothing left to do here.
  static void CustomConstructObjectFunction(Object* object, int memoryType, void* data);

  // Interface look-up; the host base knows no interface and answers null.
  virtual void* GetInterfaceByName(const char* name);
  virtual void* GetInterfaceByTypeInfo(const std::type_info& type);

protected:
  Object();

private:
  friend struct ObjectAccess;

  int          m_omClassId = 0;
  tag_t        m_omTag     = NULL_TAG;
  tag_t        m_omPart    = NULL_TAG;
  tag_t        m_omOwner   = NULL_TAG; // owner of a sub-object or the init_object owner
  std::uint8_t m_omState   = 0;        // Part.h entity state
  bool         m_omStub    = false;
  UString      m_omName;                              // user object name
  std::unique_ptr<std::map<int, Value>> m_omOptional; // rows without member, by row index of class
};

class MethodicObject : public Object
{
public:
  static constexpr const char* kClassName = "Vorn::OM::MethodicObject";

  // A referenced object changed. Called on the referrer (holder) with itself as object, the
  // attribute of the holder that keeps the reference, the changed object as other and the flags
  // the changer reported. Setting *pass true passes the change on: the holder is then reported
  // changed with the same flags, so its own referrers hear of it.
  virtual void notify_on_update(MethodicObject* object, const AttributeId& attribute,
                                MethodicObject* other, const ChangedFlags& flags, bool* pass);
  // A referenced object is being deleted. Called on the referrer (holder) with itself as object,
  // before its reference is cut; *action (1 when left alone) says what the host then does
  // (OM_deleted_ref_action_t in OmTypes.h).
  virtual void on_reference_deleted(MethodicObject* object, const AttributeId& attribute,
                                    MethodicObject* deleted, OM_deleted_ref_action_t* action);
  // Run by the update log for an object logged to be updated; the base has nothing to do and
  // answers UpdateResult::Unchanged (the numbers are explained in OmTypes.h).
  virtual UpdateResult update();
  // The recipe for a reference this object holds in attribute when the host resolves references
  // through a helper (om/ReferenceResolve.h); object is this object. The base tells the helper
  // nothing, so the sweep's default holds (a transfer leaves the reference where it is).
  virtual void GetReferenceResolveRecipe(Object* object, const AttributeId& attribute,
                                         ReferenceResolveHelper* helper);
  virtual void cascade_destroy();
  virtual void cascade_post_load();
  // Called once after loading an object stored with an older schema version of its class.
  virtual void Convert(int storedVersion);
  // Run when the object is deleted (through the update log or OM_delete_object), before
  // destroy(): the object lets go of what it holds while every referrer and referenced object is
  // still there. The base has nothing to let go of.
  virtual void cascade_disconnect();
  // Undo brought the object back (it was deleted after the mark undone to), with its references as
  // they were; run once every object of the undo is back. The base has nothing to do.
  virtual void on_undo_allocate();

  // Host entry points.
  void post_load() { cascade_post_load(); }
  void destroy() { cascade_destroy(); }
  void disconnect() { cascade_disconnect(); }

protected:
  MethodicObject() = default;
};

class StorableObject : public MethodicObject
{
public:
  static constexpr const char* kClassName = "Vorn::OM::StorableObject";

protected:
  StorableObject() = default;
};

// An object stored inside its owner (its class has kClassSubObject); the owner is set by
// init_object or by the owned attribute that holds it, and referrers of the sub-object answer
// the owner as their top object.
class SubObject : public StorableObject
{
public:
  static constexpr const char* kClassName = "Vorn::OM::SubObject";

  void init_object(tag_t owner);

protected:
  SubObject() = default;
};

class TaggedObject : public StorableObject
{
public:
  static constexpr const char* kClassName = "Vorn::OM::TaggedObject";

  // Gives the object its owner; the object joins the owner's part (the owner may itself be a
  // part). A null owner leaves the object in the work part.
  void init_object(tag_t owner);

protected:
  TaggedObject() = default;
};

class VersionedObject : public TaggedObject
{
public:
  static constexpr const char* kClassName = "Vorn::OM::VersionedObject";

protected:
  VersionedObject() = default;
};

// Base of every library interface; the implementing class answers the object behind it.
class IBaseOMInterface
{
public:
  virtual const Object* GetBaseOMObject() const = 0;
  virtual Object*       GetBaseOMObject()       = 0;

protected:
  IBaseOMInterface()          = default;
  virtual ~IBaseOMInterface() = default;
};

// Cast to a registered class by class id (T::ThisClassId or T's class-id global through
// ClassIdOf<T>); null when the object is null or not of the class or a subclass.
template <class T> T* DynamicCast(Object* object)
{
  return dynamic_cast<T*>(object);
}
template <class T> const T* DynamicCast(const Object* object)
{
  return dynamic_cast<const T*>(object);
}

// Names of objects as the user sees them (listing window, navigator).
struct UserObjectName
{
  static UString Get(const Object* object);
  static void    Set(Object* object, const UString& name);
};
} // namespace Vorn::OM
