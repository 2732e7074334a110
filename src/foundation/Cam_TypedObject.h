#pragma once
// Vorn::Cam::TypedObject: the abstract root of the library's persistent feature classes.
//
// A typed object has an object type, a name such as "ZQHOLE" that says what kind of feature it is,
// and an ordered list of named, typed attributes (the host's attribute objects, held as two-way
// references and found by name without regard to case; at most one per name). When the part's
// machining knowledge defines the object type (it is a feature type of the knowledge engine), the
// object is a customisation object: the recogniser gives it the engine class's attributes and
// answers whether its type derives from another one. Without a recogniser nothing of that
// happens and the type hierarchy answers false.
//
// Typed objects are deleted through the host update service only (UPDATE_log_entity_to_delete).
// Contract failures are reported through the design-by-contract checks at the host's checking
// level, and the operation goes on with its documented result.

#include "foundation/Cam_IFeatureRecognizer.h"
#include "foundation/Cam_ITypedObject.h"
#include "foundation/schema/Schema.h"
#include "om/Entity.h"
#include "part/Attribute.h"

#include <vector>

namespace Vorn::Cam
{
class TypedObject : public Schema::Generated<TypedObject, CSO, ITypedObject>
{
  MF_SCHEMA_CLASS(TypedObject);

public:
  static constexpr const char* kClassName  = "Vorn::Cam::TypedObject";
  static constexpr int         kEntityType = 111; // every persistent feature class
  static int                   ThisClassId;
  static OM::AttributeId       m_attributesAttId, m_objectTypeAttId;

  int ask_entity_type() const override { return kEntityType; }

  // ITypedObject
  UString     GetObjectType() const override;
  bool        IsOfObjectType(const UString& strBaseType) const override;
  UString     GetObjectName() const override;
  IAttribute* GetAttribute(const UString& name) const override;
  void        GetAttributes(std::vector<IAttribute*>& attributes) const override;
  // Same type (ignoring case) and pairwise equal attributes of the same names; with the host's
  // debug flag "Cam_FBM_Update" on, the first reason for a difference goes to the system log.
  bool IsEqual(const ITypedObject* pObject) override;
  void CopyAttributes(const ITypedObject* source) override;
  bool OnChanged(const IAttribute* attribute) override;

  // Stores the type once (it must be empty) and adds the customisation attributes of the type.
  virtual void SetObjectType(const UString& type);
  // Appends the attribute; its name must not be taken. False for a null attribute.
  virtual bool AddAttribute(Attribute* pSubject);
  // Takes over the source's attributes: for a customisation object (or without recogniser) the
  // values of the attributes both have, otherwise also copies of the attributes this one lacks.
  virtual bool Copy(const TypedObject* pSource);

  // The index-th attribute; the host's index error outside 0 .. count-1.
  Attribute*              GetAttribute(int index) const;
  int                     GetAttributeCount() const;
  std::vector<Attribute*> GetAttributesRange() const;

  // The work part's recogniser, or null (see Cam_FeatureRecognizerAccess.h).
  IFeatureRecognizer* GetFeatureRecognizer() const;

protected:
  TypedObject() = default;

  UString GetObjectTypeImpl() const { return m_objectType; }
  void    SetObjectTypeImpl(const UString& type);

  void InitCreate(OM::TaggedObject* owner);
  void InitCreate(OM::TaggedObject* owner, const UString& strType);

  bool AddCustomizationAttributes();

  // Moves an integer or reference array / a reference set of the source into this object's empty
  // one and leaves the source's empty; used by the feature classes' ImplementCopyFrom.
  void MoveArrayFrom(OM::Object* source, const OM::AttributeId& attribute);
  void MoveLinkSetFrom(OM::Object* source, const OM::AttributeId& attribute);

  // A typed object being deleted takes its attribute objects with it (see DeleteUnheldObjects).
  void cascade_disconnect() override;
  // Deletes at once each of the objects that is still there and that no object refers to any more:
  // what a deleted record kept for itself, once the record has let go of it; an object another
  // object still holds stays.
  static void DeleteUnheldObjects(const std::vector<tag_t>& objects);

  void ImplementCopyFrom(RM_entity* source);
  void implement_destroy();
  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* other, const OM::ChangedFlags& flags,
                                  bool* pass);
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);

private:
  OM::Vla<tag_t> m_attributes; // Vorn::Cam::Attribute, in order of addition
  UString        m_objectType;

  friend const Schema::SchemaRegistration& RegisterTypedObjectSchema();
};

// Registers the schema "Vorn::Cam::TypedObject" (done at load; tests may call it again).
const Schema::SchemaRegistration& RegisterTypedObjectSchema();
} // namespace Vorn::Cam
