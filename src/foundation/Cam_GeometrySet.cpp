/*
 * Holds links to part entities and keeps them in step with an optional rule. With a rule, update()
 * empties the set and fills it again from the rule's evaluation; without one, the links stay as
 * callers put them. Changes of a linked entity or of the rule are passed on by the notify
 * callback, and the deletion of a linked entity queues the set for update. Count, membership and
 * link changes go through the host's link functions, while loops over the content read the link
 * list directly.
 */
#include "foundation/Cam_GeometrySet.h"

#include "cam/ScCollector.h"
#include "engine/DBC.h"
#include "foundation/Cam_GeometryRule.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Display.h"
#include "part/Occurrence.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/SmartObject.h"
#include "sys/Debug.h"
#include "sys/Log.h"

#include <algorithm>
#include <string>

namespace Vorn::Cam
{
namespace
{
// Same value as the mask in Cam_GeometryRule.cpp. Keep the two equal, or a collector change could
// pass the rule and then stop at the set.
constexpr std::uint32_t kRelevantChanges = 0x40007;
constexpr int           kHighlight       = 2;
constexpr int           kUnhighlight     = 3;

bool tracing()
{
  return RDEBUG__enabled && RDEBUG_ask_flag("Cam_FBM_Update", 0) != 0;
}

// Takes the tags by value, so sorting leaves the set's link order alone. Sorted lists can be
// compared by eye in the log: 12, 5, 9 is written as "5, 9, 12".
std::string sortedTags(std::vector<tag_t> tags)
{
  std::sort(tags.begin(), tags.end());
  std::string text;
  for (tag_t t : tags)
    text += (text.empty() ? "" : ", ") + std::to_string(t);
  return text;
}
} // namespace

int             GeometrySet::ThisClassId = 0;
OM::AttributeId GeometrySet::m_entitiesAttId;
OM::AttributeId GeometrySet::m_ruleAttId;

bool GeometrySet::IsSuppressed() const
{
  // all_of is true for an empty range, so without this test an empty set would count as
  // suppressed.
  if (m_entities.links.empty())
    return false;
  return std::all_of(m_entities.links.begin(), m_entities.links.end(),
                     [](tag_t t) { return PART_ask_entity_state(t) == PART_state_asleep; });
}

bool GeometrySet::InsertEntity(tag_t entity)
{
  if (UPDATE_is_entity_logged_to_delete(entity))
    return false;
  return OM_add_link(this, m_entitiesAttId, entity);
}

bool GeometrySet::RemoveEntity(tag_t entity)
{
  return OM_remove_link(this, m_entitiesAttId, entity);
}

tag_t GeometrySet::GetEntity(int index0) const
{
  DBC_REQUIRE(index0 >= 0);
  DBC_REQUIRE(index0 < this->GetEntityCount());
  // The contract checks above may report and carry on, so the range is tested again before the
  // list is indexed.
  if (index0 < 0 || index0 >= GetEntityCount())
    return NULL_TAG;
  const tag_t entity  = m_entities.links[static_cast<std::size_t>(index0)];
  const auto* pObject = dynamic_cast<OM::TaggedObject*>(TAG_ask_pointer_of_tag(entity));
  DBC_REQUIRE(pObject);
  return entity;
}

int GeometrySet::GetEntityCount() const
{
  return OM_ask_link_count(this, m_entitiesAttId);
}

bool GeometrySet::HasEntity(tag_t entity) const
{
  return OM_has_link(this, m_entitiesAttId, entity);
}

void GeometrySet::RemoveAllEntities()
{
  OM_remove_all_links(this, m_entitiesAttId);
}

void GeometrySet::GetEntities(std::vector<tag_t>& entities) const
{
  for (tag_t entity : m_entities.links)
  {
    const bool usable =
        PART_ask_entity_state(entity) == PART_state_alive || SO_IsSoInternal(entity);
    // The search covers the whole output list, so tags the caller had in it are not repeated
    // either: with 7 in the list and links 7 and 9, the result is 7, 9. Its cost grows with the
    // product of links and output size.
    if (usable && std::find(entities.begin(), entities.end(), entity) == entities.end())
      entities.push_back(entity);
  }
}

bool GeometrySet::Copy(const TypedObject* pSource)
{
  const auto* source = dynamic_cast<const GeometrySet*>(pSource);
  if (!source)
    return false;
  const bool result = TypedObject::Copy(pSource);
  // This set's own rule decides the path. With one, the rule takes over the source rule's
  // collector and seed, and the links come from a refill, not from the source's links. A rule that
  // only the source has is not brought over.
  if (GeometryRule* rule = GetGeometryRule())
  {
    if (GeometryRule* sourceRule = source->GetGeometryRule())
      rule->Copy(sourceRule);
    update();
    return true;
  }
  // Links are not copied between different parts; the answer is then that of the base class copy.
  if (PART_ask_part_of_object(Tag()) != PART_ask_part_of_object(source->Tag()))
    return result;
  // Adds to the links already here, without clearing them first. InsertEntity may refuse an entity
  // that is logged for deletion, so the count can end up lower than the source's.
  for (int i = 0; i < source->GetEntityCount(); ++i)
    InsertEntity(source->GetEntity(i));
  return true;
}

bool GeometrySet::IsEqual(const ITypedObject* pObject)
{
  DBC_REQUIRE(pObject != NULL);
  if (!pObject || !TypedObject::IsEqual(pObject))
    return false;
  const auto* other = dynamic_cast<const GeometrySet*>(pObject->GetBaseOMObject());
  if (!other)
    return true;
  // Equal counts make the one-way membership test below sufficient. Without this, a set of 1, 2, 3
  // would equal a set of 1, 2, since both entities of the second are found in the first.
  if (GetEntityCount() != other->GetEntityCount())
  {
    if (tracing())
    {
      const UString reason = UString::Format(
          "Vorn::Cam::GeometrySet %s changed. Reason: number of referenced entities are not the "
          "same (%d versus %d)",
          GetObjectName().utf8(), GetEntityCount(), other->GetEntityCount());
      ERROR_lprintf("%s\n", " *** GEOMETRY SET UPDATE "
                            "*******************************************************");
      ERROR_lprintf("%s\n", reason.utf8());
      ERROR_lprintf("%s\n", reason.utf8());
      ERROR_lprintf("Current entities: %s\n", sortedTags(m_entities.links).c_str());
      ERROR_lprintf("Found entities  : %s\n", sortedTags(other->m_entities.links).c_str());
    }
    return false;
  }
  for (tag_t entity : other->m_entities.links)
    if (!HasEntity(entity))
      return false;
  return true;
}

OM::UpdateResult GeometrySet::update()
{
  GeometryRule* rule = GetGeometryRule();
  // Returning before the links are removed is what preserves a set that was filled directly.
  if (!rule)
    return OM::UpdateResult::Unchanged;
  // Clearing first drops entities the rule no longer yields; a rule that yields nothing leaves the
  // set empty.
  RemoveAllEntities();
  std::vector<tag_t> evaluated;
  rule->Evaluate(evaluated);
  for (tag_t tag : evaluated)
  {
    // Only object-model objects can be linked; a kernel entity's object is made on first need and
    // a light-weight occurrence is made a full one first. Anything else is left out.
    const tag_t entity = OCC_promote_lwo(tag);
    if (dynamic_cast<OM::TaggedObject*>(OM_ask_object_of_tag(entity)))
      InsertEntity(entity);
  }
  return OM::UpdateResult::Updated;
}

void GeometrySet::highlight(const Display::IHighlightContext& context)
{
  if (m_entities.links.empty())
    return;
  // GetEntities filters the links, so entities that are asleep and not internal smart objects are
  // left out of the highlighting.
  std::vector<tag_t> entities;
  GetEntities(entities);
  DSS_HILT_highlight_list(entities, context.IsUnhighlight() ? kUnhighlight : kHighlight);
}

GeometryRule* GeometrySet::GetGeometryRule() const
{
  return OM::TagToTypedPointer<GeometryRule>(m_rule);
}

void GeometrySet::SetGeometryRule(GeometryRule* rule)
{
  OM::SetReferencedObject(this, m_ruleAttId, rule);
}

std::vector<tag_t> GeometrySet::GetEntitiesRange() const
{
  // Returns a copy of the raw links, with no check of their state, unlike GetEntities.
  return m_entities.links;
}

void GeometrySet::InitCreate(OM::TaggedObject* owner, const UString& type, SC_collector* collector)
{
  TypedObject::InitCreate(owner, type);
  // The rule gets the same owner as the set, not the set itself as owner. Without a collector no
  // rule is made, and update() then leaves the links alone.
  if (collector)
    SetGeometryRule(GeometryRuleFactory::Create(owner, collector));
}

void GeometrySet::ImplementCopyFrom(RM_entity* source)
{
  auto* pSource = dynamic_cast<GeometrySet*>(source);
  DBC_REQUIRE(pSource != NULL);
  if (!pSource)
    return;
  // The set must not have a rule yet, because the next line replaces the reference. Afterwards
  // both sets refer to the same rule object, whereas Copy keeps two rules and transfers the
  // inputs. The links are moved out of the source, not duplicated.
  DBC_REQUIRE(this->GetGeometryRule() == NULL);
  SetGeometryRule(pSource->GetGeometryRule());
  MoveLinkSetFrom(pSource, m_entitiesAttId);
}

void GeometrySet::implement_notify_on_update(OM::MethodicObject*, const OM::AttributeId&  attribute,
                                             OM::MethodicObject*, const OM::ChangedFlags& flags,
                                             bool* pass)
{
  // The flag is raised but not cleared here, so a caller's earlier true survives. Rule changes
  // need a masked bit too.
  if (pass && (attribute == m_entitiesAttId || attribute == m_ruleAttId) &&
      (flags.Bits() & kRelevantChanges) != 0)
    *pass = true;
}

void GeometrySet::implement_on_reference_deleted(OM::MethodicObject*,
                                                 const OM::AttributeId& attribute,
                                                 OM::MethodicObject*,
                                                 OM_deleted_ref_action_t* action)
{
  // Deletion of the rule is not handled here, and the action keeps the value the caller gave it.
  if (!(attribute == m_entitiesAttId))
    return;
  if (action)
    *action = OM_deleted_ref_update_referrer;
  // Queues this set even when no action pointer was given, so that a set with a rule is refilled
  // after losing an entity.
  UPDATE_log_object_to_update(this);
}

GeometrySet* GeometrySetFactory::Create(OM::TaggedObject* owner)
{
  GeometrySet* set = Schema::NewObject<GeometrySet>();
  set->InitCreate(owner);
  return set;
}

GeometrySet* GeometrySetFactory::Create(OM::TaggedObject* owner, const UString& type)
{
  GeometrySet* set = Schema::NewObject<GeometrySet>();
  set->InitCreate(owner, type);
  return set;
}

GeometrySet* GeometrySetFactory::Create(OM::TaggedObject* owner, const UString& type,
                                        SC_collector* collector)
{
  GeometrySet* set = Schema::NewObject<GeometrySet>();
  set->InitCreate(owner, type, collector);
  return set;
}
} // namespace Vorn::Cam
