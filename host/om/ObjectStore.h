#pragma once
// Objects, tags, attribute values, references and reverse references of the host object model.
//
// Tags are 32-bit, start at 1 and are never given out twice in a process, so a stale tag can only
// name nothing. Every object is in the store under its tag until it is deleted; undo may bring a
// deleted object back under its old tag.
//
// References (type codes 4, 9, 0x12) are held by tag. Each write through the calls below (and each
// undo, load and generic set) re-indexes the writer's references, so the referrers of an object
// are answered from an index in the order the references were made, without scanning the store.
//
// Objects of foreign entities. Tags from kFirstForeignTag (OmTypes.h) up belong to the service that
// owns them (the solid kernel). That service registers a hook that makes the object of one of its
// entities under the entity's own tag, so that the entity is an object like any other: referrers
// are indexed and hear of its deletion through the update log, it has a user name, and part files
// store references to it. The object is made on first need only:
//   - when a reference to a foreign tag that has no object yet is written (the store's reindexing
//     of a reference row asks the hook);
//   - when the object is asked for with OM_ask_object_of_tag, or with TagToTypedPointer<T> for a
//     class T of the owning service (T::kForeignEntityClass).
// TAG_ask_pointer_of_tag answers only objects that exist. Undo never asks the hook while it puts
// objects back: what it restores existed at the mark. The owning service deletes the object
// through the update log when its entity dies; an object that undo brings back for an entity that
// is gone stays unbound (the service answers no entity for it).
//
// Every write below logs the object for undo first (OM__log, Undo.h). Failures raise the object
// model's codes (OmTypes.h) and change nothing.

#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/Object.h"
#include "om/OmTypes.h"

#include <string>
#include <vector>

namespace Vorn::OM
{
struct ObjectFactory
{
  // A new object of a concrete registered class, in the work part, with the rows' defaults set.
  // memoryType and data are passed to the create callback. Raises kErrorUnknownClass or
  // kErrorAbstractClass.
  static Object* CreateObject(int classId, int memoryType, void* data);
};

using ForeignObjectHook = Object* (*)(tag_t tag);
// Replaces the hook (null removes it). The hook answers null for a tag that is not a live entity
// of its service, and otherwise makes the object with CreateForeignObject.
void SetForeignObjectHook(ForeignObjectHook hook);
// For the hook and the part files: a new object of a concrete class under a foreign tag that has
// no object, in part (NULL_TAG: in no part; such an object is never saved), with the rows'
// defaults, logged as created for undo. Raises kErrorUnknownTag for a tag outside the foreign
// range or already in use.
Object* CreateForeignObject(int classId, tag_t tag, tag_t part);
// Moves an object into another part (logged for undo); used when a foreign entity changes hands.
void SetObjectPart(Object* object, tag_t part);

// Raises kErrorIndexOutOfRange with the message "index %d outside %d .. %d".
[[noreturn]] void ThrowIndexOutOfRange(int index, int low, int count);

// Generic value access through the row's member or, for rows without member, the object's
// optional values (an absent optional value reads as an empty Value).
Value GetAttributeValue(const Object* object, const AttributeId& attribute);
void  SetAttributeValue(Object* object, const AttributeId& attribute, const Value& value);

// Scalar references and tags (type 4 or 9, single).
void    SetReferencedObject(Object* object, const AttributeId& attribute, const Object* value);
void    SetReferencedObject(Object* object, const AttributeId& attribute, tag_t value);
Object* GetReferencedObject(const Object* object, const AttributeId& attribute);
tag_t   GetReferencedTag(const Object* object, const AttributeId& attribute);

// Two-way references in variable arrays: index < count replaces, index == count appends, anything
// else raises the index error.
struct PointerVla
{
  static void    SetTwoWayPointerValue(Object* object, const AttributeId& attribute, int index,
                                       const Object* value);
  static Object* GetPointerValue(const Object* object, const AttributeId& attribute, int index);
};
struct TagVla
{
  static void  SetTwoWayTagValue(Object* object, const AttributeId& attribute, int index,
                                 tag_t value);
  static tag_t GetTagValue(const Object* object, const AttributeId& attribute, int index);
};

// One reference to an object: who holds it and in which attribute.
struct Referrer
{
  Object*     object;
  AttributeId attribute;
};

template <class T> T* TagToTypedPointer(tag_t tag);

// Every tag of live objects, in creation order (loading keeps file order).
std::vector<tag_t> AllObjects();
std::size_t        ObjectCount();

// Test support: deletes every object without running hooks, empties the update log, the undo
// journal and the part context, and leaves the class registry as it is, so a test can load a part
// "in a fresh session". Tags are not reset (they are never reused in a process).
void ResetSessionForTesting();
} // namespace Vorn::OM

Vorn::OM::Object* TAG_ask_pointer_of_tag(tag_t tag); // null for NULL_TAG or a dead tag
// As TAG_ask_pointer_of_tag, and for a live foreign entity without object the object the owning
// service makes for it now.
Vorn::OM::Object* OM_ask_object_of_tag(tag_t tag);
tag_t             OM_ask_object_tag(const Vorn::OM::Object* object);
// 1 when the tag names a live object whose data are loaded, 0 for a stub or nothing.
int   TAG_ask_tag_loaded(tag_t tag);
bool  OM_is_stub(const void* object);
tag_t OM_ask_subobject_owner(const Vorn::OM::Object* object);

// Deletes at once (runs destroy and the referrers' on_reference_deleted like the update log).
void OM_delete_object(Vorn::OM::Object* object);

// Variable-length arrays (dimension 0xFFFF) and reference sets. dimension is the array's
// dimension index and must be 0.
int  OM_vask_array_length(const Vorn::OM::Object* object, const Vorn::OM::AttributeId& attribute,
                          int dimension = 0);
void OM_vset_array_length(Vorn::OM::Object* object, const Vorn::OM::AttributeId& attribute,
                          int length);
// Removes count elements from first on; raises the index error when they are not all there.
void OM_remove_elems(Vorn::OM::Object* object, const Vorn::OM::AttributeId& attribute, int first,
                     int count);

// Reference sets (type 0x12): links in list order, each object at most once.
bool OM_add_link(Vorn::OM::Object* object, const Vorn::OM::AttributeId& attribute, tag_t link);
bool OM_remove_link(Vorn::OM::Object* object, const Vorn::OM::AttributeId& attribute, tag_t link);
bool OM_has_link(const Vorn::OM::Object* object, const Vorn::OM::AttributeId& attribute,
                 tag_t link);
int  OM_ask_link_count(const Vorn::OM::Object* object, const Vorn::OM::AttributeId& attribute);
std::vector<tag_t> OM_ask_links(const Vorn::OM::Object*      object,
                                const Vorn::OM::AttributeId& attribute);
void OM_remove_all_links(Vorn::OM::Object* object, const Vorn::OM::AttributeId& attribute);

// Removes every reference to target held in the attribute (scalar: null; array: element removed;
// set: link removed).
void OM_remove_reference(Vorn::OM::Object* holder, const Vorn::OM::AttributeId& attribute,
                         const Vorn::OM::Object* target);

// 8-bit text attributes (type 0xd, single).
std::string OM_ask_string(const Vorn::OM::Object* object, const Vorn::OM::AttributeId& attribute);
void        OM_set_string(Vorn::OM::Object* object, const Vorn::OM::AttributeId& attribute,
                          const char* text);

// Optional attributes without member (rows flagged kAttNoMember): present after a load of a file
// that held them or after a set; removed by the class's conversion once read.
bool OM_is_opt_att_present(const Vorn::OM::Object* object, const Vorn::OM::AttributeId& attribute);
Vorn::OM::Value OM_ask_opt_att(const Vorn::OM::Object*      object,
                               const Vorn::OM::AttributeId& attribute);
void            OM_set_opt_att(Vorn::OM::Object* object, const Vorn::OM::AttributeId& attribute,
                               const Vorn::OM::Value& value);
void            OM_remove_opt_att(Vorn::OM::Object* object, const Vorn::OM::AttributeId& attribute);

// Referrers of an object, each reference once, in the order the references were made.
std::vector<Vorn::OM::Referrer> OM_ask_referencing_objects(const Vorn::OM::Object* object);
// The distinct top objects (a sub-object is replaced by its owner, up to an object that is not a
// sub-object) that refer to the object and are of the class or a subclass (0: any class).
std::vector<Vorn::OM::Object*> OM_ask_referencing_top_objects(const Vorn::OM::Object* object,
                                                              int                     classId);

template <class T> T* Vorn::OM::TagToTypedPointer(tag_t tag)
{
  if constexpr (requires { T::kForeignEntityClass; })
    return dynamic_cast<T*>(OM_ask_object_of_tag(tag));
  else
    return dynamic_cast<T*>(TAG_ask_pointer_of_tag(tag));
}
