/*
 * Ties a selection collector and a seed entity to a rule object and hands out the collector's
 * entities on request. Both are held as object-model references set through their attributes, so
 * changes and deletions of either come back through the two implement_ callbacks. The factory
 * makes the object and then calls InitCreate, which initialises it before any reference is set. A
 * geometry set calls Evaluate during its own update, and Copy when it takes over the contents of
 * another set.
 */
#include "foundation/Cam_GeometryRule.h"

#include "cam/ScCollector.h"
#include "om/ObjectStore.h"

namespace Vorn::Cam
{
namespace
{
// Changes of an entity's geometry, topology or ownership (the major bits a rule depends on) and
// of its coordinate system or status.
constexpr std::uint32_t kRelevantChanges = 0x40007;
} // namespace

int             GeometryRule::ThisClassId = 0;
OM::AttributeId GeometryRule::m_collectorAttId;
OM::AttributeId GeometryRule::m_tagSeedAttId;

void GeometryRule::Evaluate(std::vector<tag_t>& entities)
{
  CAMGEOM_GetKtEidsWithoutEvaluation(GetCollector(), entities);
}

void GeometryRule::Copy(GeometryRule* source)
{
  if (!source)
    return;
  SetCollector(source->GetCollector());
  SetSeed(source->GetSeed());
}

SC_collector* GeometryRule::GetCollector() const
{
  return OM::TagToTypedPointer<SC_collector>(m_collector);
}

void GeometryRule::SetCollector(SC_collector* collector)
{
  OM::SetReferencedObject(this, m_collectorAttId, collector);
}

void GeometryRule::SetSeed(unsigned seed)
{
  // The seed comes in as a plain number but is stored as an object reference, which is why changes
  // and deletion of the seed entity reach the callbacks below.
  OM::SetReferencedObject(this, m_tagSeedAttId, static_cast<tag_t>(seed));
}

void GeometryRule::InitCreate(OM::TaggedObject* owner, SC_collector* collector)
{
  init_object(owner ? owner->Tag() : NULL_TAG);
  if (collector)
  {
    SetCollector(collector);
    update();
  }
}

void GeometryRule::InitCreate(OM::TaggedObject* owner, SC_collector* collector, unsigned seed)
{
  init_object(owner ? owner->Tag() : NULL_TAG);
  // The seed is stored even when there is no collector, and before the update that a collector
  // triggers.
  SetSeed(seed);
  if (collector)
  {
    SetCollector(collector);
    update();
  }
}

void GeometryRule::implement_notify_on_update(OM::MethodicObject*, const OM::AttributeId& attribute,
                                              OM::MethodicObject*, const OM::ChangedFlags& flags,
                                              bool* pass)
{
  // Without a place for the answer there is nothing to decide. When neither branch applies, the
  // caller's value stays as it was. A seed change passes whatever its flags are, while a collector
  // change needs one of the masked bits.
  if (!pass)
    return;
  if (attribute == m_collectorAttId && (flags.Bits() & kRelevantChanges) != 0)
  {
    // The change reaches the sets while the collector can still be read.
    *pass = GetCollector() != nullptr;
  }
  else if (attribute == m_tagSeedAttId)
    *pass = true;
}

void GeometryRule::implement_on_reference_deleted(OM::MethodicObject*,
                                                  const OM::AttributeId& attribute,
                                                  OM::MethodicObject*,
                                                  OM_deleted_ref_action_t* action)
{
  // Asks for the reference to be set to null, so the rule outlives its collector and GetCollector
  // then answers null.
  if (action && (attribute == m_collectorAttId || attribute == m_tagSeedAttId))
    *action = OM_deleted_ref_null;
}

GeometryRule* GeometryRuleFactory::Create(OM::TaggedObject* owner, SC_collector* collector)
{
  GeometryRule* rule = Schema::NewObject<GeometryRule>();
  rule->InitCreate(owner, collector);
  return rule;
}

GeometryRule* GeometryRuleFactory::Create(OM::TaggedObject* owner, SC_collector* collector,
                                          unsigned seed)
{
  GeometryRule* rule = Schema::NewObject<GeometryRule>();
  rule->InitCreate(owner, collector, seed);
  return rule;
}
} // namespace Vorn::Cam
