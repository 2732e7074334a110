#pragma once
// Vorn::Cam::GeometryRule: a persistent rule that produces the entities of a geometry set from a
// host selection collector (the stored recipe of a selection), with a seed entity kept beside it.
//
// Evaluating the rule reads the collector's entities of its last evaluation without evaluating it
// again. A change of the collector or the seed is passed on to the geometry sets that use the
// rule, so the host's update refills them. The collector and seed are referenced, not owned.

#include "foundation/schema/Schema.h"
#include "om/Object.h"

#include <vector>

namespace Vorn
{
class SC_collector;
}

namespace Vorn::Cam
{
class GeometryRule : public Schema::Generated<GeometryRule, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(GeometryRule);

public:
  static constexpr const char* kClassName = "Vorn::Cam::GeometryRule";
  static int                   ThisClassId;
  static OM::AttributeId       m_collectorAttId, m_tagSeedAttId;

  // Appends the collector's entities (none without a collector).
  virtual void Evaluate(std::vector<tag_t>& entities);
  // Collector and seed become the source's.
  virtual void Copy(GeometryRule* source);
  // The rule itself has nothing to recompute.
  OM::UpdateResult update() override { return OM::UpdateResult::Updated; }

  SC_collector* GetCollector() const;
  void          SetCollector(SC_collector* collector);
  unsigned      GetSeed() const { return m_tagSeed; }
  void          SetSeed(unsigned seed);

protected:
  GeometryRule() = default;

  void InitCreate(OM::TaggedObject* owner, SC_collector* collector);
  void InitCreate(OM::TaggedObject* owner, SC_collector* collector, unsigned seed);

  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* other, const OM::ChangedFlags& flags,
                                  bool* pass);
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);

private:
  friend struct GeometryRuleFactory;
  friend const Schema::SchemaRegistration& RegisterGeometryRuleSchema();

  tag_t m_collector = NULL_TAG;
  tag_t m_tagSeed   = NULL_TAG;
};

struct GeometryRuleFactory
{
  // A new rule owned by owner; with a collector, the rule takes it and updates once.
  static GeometryRule* Create(OM::TaggedObject* owner, SC_collector* collector);
  static GeometryRule* Create(OM::TaggedObject* owner, SC_collector* collector, unsigned seed);
};

// Registers the schema "Vorn::Cam::GeometryRule" (done at load; tests may call it again).
const Schema::SchemaRegistration& RegisterGeometryRuleSchema();
} // namespace Vorn::Cam
