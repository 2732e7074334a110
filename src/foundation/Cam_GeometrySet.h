#pragma once
// Vorn::Cam::GeometrySet: a typed object that holds a set of links to the entities of the part
// that a feature stands on (its faces, edges, curves and points), filled directly or produced by a
// GeometryRule from a host selection collector. When the rule's inputs change, the host's update
// runs update(), which refills the set from the rule.
//
// The links are an unordered set in the host's link order; an entity already logged for deletion
// is refused. Feature derives from this class; its IFeatureLink links are these entities.

#include "foundation/Cam_TypedObject.h"

#include <vector>

namespace Vorn
{
class SC_collector;
}
namespace Vorn::Display
{
class IHighlightContext;
}

namespace Vorn::Cam
{
class GeometryRule;

class GeometrySet : public Schema::Generated<GeometrySet, TypedObject>
{
  MF_SCHEMA_CLASS(GeometrySet);

public:
  static constexpr const char* kClassName = "Vorn::Cam::GeometrySet";
  static int                   ThisClassId;
  static OM::AttributeId       m_entitiesAttId, m_ruleAttId;

  // True when the set has entities and every one of them is asleep.
  virtual bool  IsSuppressed() const;
  virtual bool  InsertEntity(tag_t entity);
  virtual bool  RemoveEntity(tag_t entity);
  virtual tag_t GetEntity(int index0) const; // contract: 0 <= index0 < count; else NULL_TAG
  virtual int   GetEntityCount() const;
  virtual bool  HasEntity(tag_t entity) const;
  virtual void  RemoveAllEntities();
  // Appends, in link order and once each, the entities that are alive or internal smart objects.
  virtual void GetEntities(std::vector<tag_t>& entities) const;

  bool Copy(const TypedObject* pSource) override;
  bool IsEqual(const ITypedObject* pObject) override;
  // Refills the set from the rule; nothing without a rule.
  OM::UpdateResult update() override;
  // Highlights the entities, or removes their highlighting, as the context asks.
  virtual void highlight(const Display::IHighlightContext& context);

  GeometryRule*      GetGeometryRule() const;
  void               SetGeometryRule(GeometryRule* rule);
  std::vector<tag_t> GetEntitiesRange() const;

protected:
  GeometrySet() = default;

  using TypedObject::InitCreate;
  void InitCreate(OM::TaggedObject* owner, const UString& type, SC_collector* collector);

  void ImplementCopyFrom(RM_entity* source);
  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* other, const OM::ChangedFlags& flags,
                                  bool* pass);
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);

private:
  friend struct GeometrySetFactory;
  friend const Schema::SchemaRegistration& RegisterGeometrySetSchema();

  OM::LinkSet m_entities;
  tag_t       m_rule = NULL_TAG;
};

struct GeometrySetFactory
{
  static GeometrySet* Create(OM::TaggedObject* owner);
  static GeometrySet* Create(OM::TaggedObject* owner, const UString& type);
  // With a collector, a rule is made for it and becomes the set's rule.
  static GeometrySet* Create(OM::TaggedObject* owner, const UString& type, SC_collector* collector);
};

// Registers the schema "Vorn::Cam::GeometrySet" (done at load; tests may call it again).
const Schema::SchemaRegistration& RegisterGeometrySetSchema();
} // namespace Vorn::Cam
