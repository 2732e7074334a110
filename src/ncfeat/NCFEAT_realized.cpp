/*
 * Keeps a record in step with a prototype record that it reaches through a single occurrence
 * reference. Creation and Refresh both find the prototype, loading its part when needed, map its
 * entity links into this record's part occurrence, and copy its attributes and coordinate system.
 * A change notice on the occurrence only schedules the record; update then reads the prototype's
 * status and refreshes, invalidates or leaves the record. The occurrence has to be set before any
 * of the mapping can work.
 */
#include "ncfeat/NCFEAT_realized.h"

#include "foundation/Cam_FeatureUtils.h"
#include "kernel/GeometryFactory.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "part/Csystem.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Assert.h"
#include "sys/Error.h"

namespace Vorn
{
int             NCFEAT_realized::ThisClassId = 0;
OM::AttributeId NCFEAT_realized::m_occTagAttId;

namespace
{
bool isStub(tag_t tag)
{
  // A tag with no object behind it answers false, so a false result does not prove that the object
  // exists.
  const OM::Object* object = TAG_ask_pointer_of_tag(tag);
  return object != nullptr && OM_is_stub(object);
}

// Makes the part of the tag fully loaded when it is not; a tag that cannot be had stays unloaded.
void loadOnDemand(tag_t tag)
{
  if (tag != NULL_TAG && !Cam::FeatureUtils::IsLoaded(tag))
    PART_load_on_demand(tag, 0);
}
} // namespace

NCFEAT_realized* NCFEAT_realizedFactory::object(tag_t owner, tag_t occTag)
{
  auto* record = Cam::Schema::NewObject<NCFEAT_realized>();
  record->init_object(owner, occTag);
  return record;
}

void NCFEAT_realized::init_object(tag_t owner, tag_t occTag)
{
  ERROR_ASSERT(TAG_ask_pointer_of_tag(owner) != nullptr && occTag != NULL_TAG);
  // The occurrence goes in first, because GetPrototype, GetMappedEntities and GetPartBody below
  // all start from it.
  SetOccTag(occTag);
  const NCFEAT*      prototype = GetPrototype();
  std::vector<tag_t> mapped;
  GetMappedEntities(mapped);
  std::vector<tag_t> entities;
  // Mapping leaves a null for a link without an occurrence; these gaps are dropped before the base
  // class receives the list.
  for (tag_t entity : mapped)
    if (entity != NULL_TAG)
      entities.push_back(entity);
  const Memory::SharedPtr<Geometry::IBody> body = GetPartBody();
  NCFEAT::init_object(owner, prototype ? prototype->GetType() : UString(), entities,
                      body ? body->GetTag() : NULL_TAG);
  ClonePrototypeAttributes();
  SetNewCsys();
}

CSO* NCFEAT_realized::create_dup(const char*)
{
  return NCFEAT_realizedFactory::object(CONTEXT_ask_work_part(), m_occTag);
}

void NCFEAT_realized::SetOccTag(tag_t occurrence)
{
  OM::SetReferencedObject(this, m_occTagAttId, occurrence);
}

// Although const, this can load parts, so a plain question such as GetSourceType may have that
// cost.
tag_t NCFEAT_realized::GetPrototypeTag() const
{
  if (m_occTag == NULL_TAG || isStub(m_occTag))
    return NULL_TAG;
  const tag_t prototype = OCC_ask_prototype_of_occ(m_occTag);
  if (prototype == NULL_TAG)
    return NULL_TAG;
  const std::string file = PART_ask_filename_of_part(PART_ask_part_of_object(prototype));
  if (!file.empty() && !PART_is_fully_loaded(file.c_str()))
    PART_load_on_demand(prototype, 0);
  // Feature and body are loaded only when the record itself is there and not a stub. The tag is
  // returned either way, which is why GetPrototype repeats the stub test before handing out a
  // pointer.
  if (const auto* record = OM::TagToTypedPointer<NCFEAT>(prototype); record && !OM_is_stub(record))
  {
    loadOnDemand(record->ask_feature_tag());
    if (const Memory::SharedPtr<Geometry::IBody> body = record->GetPartBody())
      loadOnDemand(body->GetTag());
  }
  return prototype;
}

NCFEAT* NCFEAT_realized::GetPrototype() const
{
  auto* prototype = OM::TagToTypedPointer<NCFEAT>(GetPrototypeTag());
  return prototype && !OM_is_stub(prototype) ? prototype : nullptr;
}

tag_t NCFEAT_realized::GetPartOccTag() const
{
  return OCC_ask_part_occurrence(m_occTag);
}

tag_t NCFEAT_realized::FindMatchingPartOccurrence(tag_t entity) const
{
  if (entity == NULL_TAG)
    return NULL_TAG;
  const tag_t own = GetPartOccTag();
  // An entity that is not an occurrence needs no remapping: it is seen through this record's own
  // part occurrence.
  if (!OCC_is_occurrence(entity))
    return own;
  const tag_t real = OCC_promote_lwo(entity);
  if (OCC_ask_part_occurrence(real) == own)
    return own;
  // An occurrence seen through another placement of the component: its counterpart here.
  const tag_t remapped = OCC_remap_occurrence(real, own);
  return OCC_ask_part_occurrence(remapped);
}

void NCFEAT_realized::GetMappedEntities(std::vector<tag_t>& entities) const
{
  const NCFEAT* prototype = GetPrototype();
  if (!prototype)
    return;
  tag_t matching = NULL_TAG;
  for (int i = 0; i < prototype->GetLinkCount(); ++i)
  {
    const OM::TaggedObject* link = prototype->GetLink(i);
    const tag_t             tag  = link ? link->Tag() : NULL_TAG;
    // The part occurrence is worked out once, from the first link, and used for all links after
    // it. If it is null, no link is looked up.
    if (i == 0)
      matching = FindMatchingPartOccurrence(tag);
    // The lookup takes a prototype entity, so a link that is itself an occurrence is first reduced
    // to its prototype.
    const tag_t source =
        tag != NULL_TAG && OCC_is_occurrence(tag) ? OCC_ask_prototype_of_occ(tag) : tag;
    const tag_t occurrence = source != NULL_TAG && matching != NULL_TAG
                                 ? OCC_find_occurrence(matching, source)
                                 : NULL_TAG;
    // One entry is added per link, even when nothing was found. With three links and no occurrence
    // for the second, an empty vector ends with three entries, and index 2 still belongs to link
    // 2.
    entities.push_back(OCC_promote_lwo(occurrence));
  }
}

void NCFEAT_realized::InsertEntities(const std::vector<tag_t>& entities)
{
  // An entry that resolves to no object is skipped, so Refresh can pass the mapped list with its
  // gaps.
  for (tag_t entity : entities)
    if (auto* link = OM::TagToTypedPointer<OM::TaggedObject>(OCC_promote_lwo(entity)))
      InsertLink(link);
}

void NCFEAT_realized::ClonePrototypeAttributes()
{
  // The old attributes go before the prototype is looked up, so a record whose prototype cannot be
  // had ends with none.
  RemoveAllAttributes();
  const NCFEAT* prototype = GetPrototype();
  if (!prototype)
    return;
  std::vector<Cam::IAttribute*> attributes;
  prototype->GetAttributes(attributes);
  for (const Cam::IAttribute* attribute : attributes)
    if (attribute)
      if (Cam::Attribute* copy = attribute->CreateCopy(this))
        InsertAttribute(copy);
}

tag_t NCFEAT_realized::CreateCsys()
{
  const NCFEAT*  prototype = GetPrototype();
  const CSYSTEM* csys      = prototype ? prototype->GetCoordinateSystem() : nullptr;
  if (!csys)
    return NULL_TAG;
  try
  {
    return PARAM_copy_smart_object(csys->Tag(), GetPartOccTag());
  }
  catch (const Error::Exception&)
  {
    // A system that cannot be carried into the occurrence leaves the record without one.
    return NULL_TAG;
  }
}

void NCFEAT_realized::SetNewCsys()
{
  // When no system could be created the record keeps the one it has.
  if (const tag_t csys = CreateCsys())
    SetCsystem(static_cast<unsigned>(csys));
}

void NCFEAT_realized::RefreshCsys()
{
  // The old tag has to be read before SetNewCsys replaces it. If no new system could be made, old
  // and current are equal and nothing is logged for deletion, so the system still in use survives.
  const tag_t old = static_cast<tag_t>(GetCsystem());
  SetNewCsys();
  if (old != NULL_TAG && old != static_cast<tag_t>(GetCsystem()))
    if (OM::Object* object = TAG_ask_pointer_of_tag(old))
      UPDATE_log_object_to_delete(object);
}

void NCFEAT_realized::Refresh()
{
  // InsertEntities only adds, so without this step links from the previous state would remain
  // beside the new ones.
  RemoveAllLinks();
  std::vector<tag_t> entities;
  GetMappedEntities(entities);
  InsertEntities(entities);
  ClonePrototypeAttributes();
  RefreshCsys();
}

OM::UpdateResult NCFEAT_realized::update()
{
  const NCFEAT* prototype = GetPrototype();
  if (!prototype)
  {
    // The component could not be had (a prototype that is deleted takes its occurrence, and so
    // this reference, with it): the occurrence is kept, so that the record finds its source again
    // once the component can be loaded.
    SetStatus(kNotValid);
    return OM::UpdateResult::Updated;
  }
  const Status status = prototype->GetStatus();
  if (status == kChangedAndUpdated)
  {
    Refresh();
    SetStatus(kChangedAndUpdated);
  }
  else if (status == kNotValid)
  {
    // With the occurrence cleared GetPrototypeTag answers null, so the record no longer follows
    // this prototype even if that becomes valid again.
    SetOccTag(NULL_TAG);
    SetStatus(kNotValid);
  }
  return OM::UpdateResult::Updated;
}

void NCFEAT_realized::Convert(int version)
{
  // Called for its side effect: the prototype's part, feature and body are loaded on demand before
  // the base class converts and Refresh copies from them.
  GetPrototype();
  NCFEAT::Convert(version);
  Refresh();
}

bool NCFEAT_realized::IsFullyLoaded() const
{
  // With no occurrence or no prototype there is nothing to wait for, so the answer is true; a stub
  // on the way makes it false. The prototype is asked for directly, since going through
  // GetPrototypeTag could load the part whose state is being questioned.
  if (m_occTag == NULL_TAG)
    return true;
  if (isStub(m_occTag))
    return false;
  const tag_t prototype = OCC_ask_prototype_of_occ(m_occTag);
  if (prototype == NULL_TAG)
    return true;
  const auto* record = OM::TagToTypedPointer<NCFEAT>(prototype);
  if (!record || OM_is_stub(record))
    return false;
  return record->IsFullyLoaded();
}

UString NCFEAT_realized::GetSourceType() const
{
  const NCFEAT* prototype = GetPrototype();
  return prototype ? prototype->GetSourceType() : UString();
}

void NCFEAT_realized::GetOperations(std::vector<tag_t>& operations)
{
  // The operations the feature-geometry data of the feature lists link to come with the feature
  // manager; until then the record's own operations are all there is.
  NCFEAT::GetOperations(operations);
}

Memory::SharedPtr<Geometry::IBody> NCFEAT_realized::GetPartBody() const
{
  const NCFEAT*                            prototype = GetPrototype();
  const Memory::SharedPtr<Geometry::IBody> body = prototype ? prototype->GetPartBody() : nullptr;
  // This is the mapping of GetMappedEntities for a single body. A null body tag makes the matching
  // part occurrence null as well, so the lookup is skipped and the result is empty.
  const tag_t                              tag  = body ? body->GetTag() : NULL_TAG;
  const tag_t matching = tag != NULL_TAG ? FindMatchingPartOccurrence(tag) : NULL_TAG;
  const tag_t source =
      tag != NULL_TAG && OCC_is_occurrence(tag) ? OCC_ask_prototype_of_occ(tag) : tag;
  const tag_t occurrence = matching != NULL_TAG ? OCC_find_occurrence(matching, source) : NULL_TAG;
  if (occurrence == NULL_TAG)
    return {};
  return Geometry::Factory::GetBody(occurrence, NULL_TAG, 2);
}

void NCFEAT_realized::implement_notify_on_update(OM::MethodicObject*,
                                                 const OM::AttributeId& attribute,
                                                 OM::MethodicObject*, const OM::ChangedFlags&,
                                                 bool*)
{
  // The prototype changed: the record follows it in this update.
  if (attribute == m_occTagAttId)
    UPDATE_log_object_to_update(this);
}

void NCFEAT_realized::implement_on_reference_deleted(OM::MethodicObject*,
                                                     const OM::AttributeId&   attribute,
                                                     OM::MethodicObject*      deleted,
                                                     OM_deleted_ref_action_t* action)
{
  // Only the loss of the prototype's occurrence matters here; for other references the action is
  // left as the caller set it.
  if (!(attribute == m_occTagAttId) || !deleted)
    return;
  markDeleted();
  // The record stays in the part, not valid, with its source cleared.
  if (action)
    *action = OM_deleted_ref_null;
}
} // namespace Vorn
