/*
 * Ties a machining feature record to the part geometry it stands for and to the operations that
 * machine it. Its links, source feature tag and body tag say where it comes from; changes to them
 * arrive through the reference callbacks, which ask for an update or mark the record not valid.
 * BlockUpdate can put an update off by listing the record with the CAM session, and onUpdateEnd
 * then runs the listed ones together. Operation status is put together from per-parameter maps,
 * in-process features and the operations' own path status.
 */
#include "ncfeat/NCFEAT.h"

#include "cam/App.h"
#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "engine/DBC.h"
#include "foundation/Cam_FeatureSetServices.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_InProcessFeature.h"
#include "kernel/vk.h"
#include "modl/FeatureRecord.h"
#include "ncfeat/NCFEAT_overridden_attr.h"
#include "ncfeat/NCFMAP.h"
#include "ncfeat/NCFMAP_data.h"
#include "ncfeat/ncfeat_optimisation_services.h"
#include "ncfeat/ncfeat_update_information.h"
#include "om/Callback.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "part/CopyContext.h"
#include "part/Csystem.h"
#include "part/FeatureRole.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/Pmi.h"
#include "part/ReferenceTransfer.h"
#include "part/SmartObject.h"
#include "part/Xform.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/L10N.h"
#include "sys/Memory.h"
#include "sys/Tolerance.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Vorn
{
int             NCFEAT::ThisClassId = 0;
OM::AttributeId NCFEAT::m_depthAttId, NCFEAT::feature_frec_tagAttId, NCFEAT::mapsAttId,
    NCFEAT::m_PMIAttId, NCFEAT::m_ThreadsAttId, NCFEAT::m_UdaFeaturesAttId,
    NCFEAT::m_ipwFeatureObjectsAttId, NCFEAT::m_machinedTooMuchBodiesAttId,
    NCFEAT::m_notYetMachinedBodiesAttId, NCFEAT::feature_body_tagAttId, NCFEAT::feature_statusAttId,
    NCFEAT::feature_prev_statusAttId, NCFEAT::m_parentPartComponentAttId,
    NCFEAT::m_eTempDisplayLabelAttId, NCFEAT::overridden_attrsAttId, NCFEAT::user_defined_nameAttId,
    NCFEAT::m_featureTypeAttId;

// Entities of an assembly body are taken in the body's component: a record on an occurrence
// links the occurrences of its entities where they exist.
void NCFEAT::init_object(tag_t owner, const UString& type, const std::vector<tag_t>& entities,
                         tag_t body)
{
  ERROR_ASSERT(!type.empty());
  Cam::FeatureUserDefined::InitCreateFeature(OM::TagToTypedPointer<OM::TaggedObject>(owner), type);
  for (tag_t entity : entities)
  {
    // An entity without an occurrence in the component keeps its own tag and is linked directly.
    if (body != NULL_TAG && OCC_is_occurrence(body))
      if (const tag_t occurrence = OCC_find_occurrence(body, entity))
        entity = occurrence;
    // Faces and edges of the kernel are linked by their tags like tagged objects of the model.
    int kind = 0, subtype = 0;
    if (auto* link = OM::TagToTypedPointer<OM::TaggedObject>(entity))
      InsertLink(link);
    else if (entity != NULL_TAG && ES_solid_ask_type_and_subtype(entity, &kind, &subtype))
      InsertEntity(entity);
  }
  // A null tag, or one that is neither a model object nor a kernel entity, adds no link, so the
  // count falls short and this check fails. It also expects the record to have had no links
  // before.
  ERROR_ASSERT(this->GetLinkCount() == static_cast<int>(entities.size()));
  set_feature_body_tag(body);
}

// The array comes from SM_alloc and the caller frees it with SM_free. Null entries are left out,
// so *count can be lower than GetEntityCount; with nothing to return, *faces is null.
void NCFEAT::ask_list_of_faces(int* count, tag_t** faces)
{
  std::vector<tag_t> links;
  for (int i = 0; i < GetEntityCount(); ++i)
    if (const tag_t link = GetEntity(i))
      links.push_back(link);
  *count = static_cast<int>(links.size());
  *faces = nullptr;
  if (links.empty())
    return;
  *faces = static_cast<tag_t*>(SM_alloc(links.size() * sizeof(tag_t)));
  std::copy(links.begin(), links.end(), *faces);
}

// Kinds whose faces come from their source make their links when first asked for their faces.
void NCFEAT::GetGeometry(std::vector<tag_t>& entities) const
{
  if (GetLinkCount() == 0)
  {
    int    count = 0;
    tag_t* faces = nullptr;
    // The array is freed unread: the call is made for the links it may add to the record, which is
    // also why const is cast away.
    const_cast<NCFEAT*>(this)->ask_list_of_faces(&count, &faces);
    SM_free(faces);
  }
  Cam::FeatureUserDefined::GetGeometry(entities);
}

// Lists the in-process features that refer to this record, in chain order where the chain can be
// followed. Take referrers 5, 7 and 9 chained as 7, 5, 9: the lowest tag, 5, is the start, its
// predecessors give 7, then 5 itself is added, and its successors give 9.
void NCFEAT::GetInProcessFeatures(std::vector<Cam::IInProcessFeature*>& features) const
{
  features.clear();
  std::vector<OM::Object*> referrers =
      OM_ask_referencing_top_objects(this, Cam::InProcessFeature::ThisClassId);
  // Sorting gives the same starting feature on every call, and it puts duplicates side by side,
  // which std::unique needs in order to drop them.
  std::sort(referrers.begin(), referrers.end(),
            [](const OM::Object* a, const OM::Object* b) { return a->Tag() < b->Tag(); });
  referrers.erase(std::unique(referrers.begin(), referrers.end()), referrers.end());
  const std::size_t n = referrers.size();
  if (n == 0)
    return;
  auto* first = Cam::Schema::GetInterface<Cam::IInProcessFeature>(referrers.front());
  if (first)
  {
    // A lone referrer has no neighbours in the list, so the chain is not asked.
    if (n > 1)
      first->GetPredecessors(features);
    features.push_back(first);
    // The in-process feature answers its successors in a list of its own (it clears what it is
    // given), so they are appended after the predecessors and the first one.
    if (features.size() < n)
    {
      std::vector<Cam::IInProcessFeature*> successors;
      first->GetSuccessors(successors);
      features.insert(features.end(), successors.begin(), successors.end());
    }
  }
  // Picks up referrers that the chain from the first one did not reach, such as those of a
  // separate chain. They follow in tag order, and the search stops once all n are listed.
  for (OM::Object* object : referrers)
  {
    if (features.size() >= n)
      break;
    auto* feature = Cam::Schema::GetInterface<Cam::IInProcessFeature>(object);
    if (feature && std::find(features.begin(), features.end(), feature) == features.end())
      features.push_back(feature);
  }
  // Fails when a referrer does not offer the interface, or when the chain brought in features that
  // do not refer to this record.
  ERROR_ASSERT(features.size() == n);
}

int NCFEAT::GetOperationMapCount() const
{
  return Cam::Schema::GetArrayCount(this, mapsAttId);
}

NCFMAP* NCFEAT::GetOperationMapByIndex(int index) const
{
  return Cam::Schema::GetReferenceElementAs<NCFMAP>(this, mapsAttId, index);
}

int NCFEAT::GetNumberMachinedTooMuchBodies() const
{
  return Cam::Schema::GetArrayCount(this, m_machinedTooMuchBodiesAttId);
}

int NCFEAT::GetNumberNotYetMachinedBodies() const
{
  return Cam::Schema::GetArrayCount(this, m_notYetMachinedBodiesAttId);
}

void NCFEAT::SetStatusImpl(Status status)
{
  Cam::Schema::SetMember(this, feature_status, static_cast<int>(status));
}

void NCFEAT::SetPrevStatus(Status status)
{
  Cam::Schema::SetMember(this, feature_prev_status, static_cast<int>(status));
}

void NCFEAT::SetTemporaryDisplayLabel(int label)
{
  Cam::Schema::SetMember(this, m_eTempDisplayLabel, label);
}

void NCFEAT::SetParentPartComponent(tag_t component)
{
  OM::SetReferencedObject(this, m_parentPartComponentAttId, component);
}

void NCFEAT::SetNumberMachinedTooMuchBodies(int n)
{
  OM_vset_array_length(this, m_machinedTooMuchBodiesAttId, n);
}

void NCFEAT::SetNumberNotYetMachinedBodies(int n)
{
  OM_vset_array_length(this, m_notYetMachinedBodiesAttId, n);
}

void NCFEAT::SetMachinedTooMuchBody(int index, OM::Object* body)
{
  Cam::Schema::SetReferenceElement(this, m_machinedTooMuchBodiesAttId, index, body);
}

void NCFEAT::SetNotYetMachinedBody(int index, OM::Object* body)
{
  Cam::Schema::SetReferenceElement(this, m_notYetMachinedBodiesAttId, index, body);
}

// The tag is kept in slot 0 of an array attribute, so an empty array is the same as having no
// source feature.
tag_t NCFEAT::ask_feature_tag() const
{
  return OM_vask_array_length(this, feature_frec_tagAttId) > 0
             ? OM::TagVla::GetTagValue(this, feature_frec_tagAttId, 0)
             : NULL_TAG;
}

void NCFEAT::set_feature_tag(tag_t tag)
{
  OM::TagVla::SetTwoWayTagValue(this, feature_frec_tagAttId, 0, tag);
}

tag_t NCFEAT::ask_feature_body_tag() const
{
  return feature_body_tag;
}

void NCFEAT::set_feature_body_tag(tag_t body)
{
  OM::SetReferencedObject(this, feature_body_tagAttId, body);
}

// Null means either that there is no source feature or that it is not loaded; callers that must
// tell these apart need ask_feature_tag.
tag_t NCFEAT::ask_master_feature_tag() const
{
  const tag_t feature = ask_feature_tag();
  return feature != NULL_TAG && TAG_ask_tag_loaded(feature) ? feature : NULL_TAG;
}

// Params are compared by pointer and the first match wins, so the record should hold at most one
// map for each param. A null param finds a map that was made without one.
NCFMAP* NCFEAT::mapOf(const PARAM* param) const
{
  const int n = Cam::Schema::GetArrayCount(this, mapsAttId);
  for (int i = 0; i < n; ++i)
  {
    auto* map = Cam::Schema::GetReferenceElementAs<NCFMAP>(this, mapsAttId, i);
    if (map && map->ask_param() == param)
      return map;
  }
  return nullptr;
}

// Appends without looking for an existing map. Callers must first have had null from mapOf, or the
// second map for the same param would stay hidden behind the first.
NCFMAP* NCFEAT::createMap(PARAM* param)
{
  NCFMAP* map = NCFMAPFactory::object(param ? param->Tag() : NULL_TAG);
  map->set_param(param);
  // Writing at the index equal to the present count makes the array one longer.
  Cam::Schema::SetReferenceElement(this, mapsAttId, Cam::Schema::GetArrayCount(this, mapsAttId),
                                   map);
  return map;
}

void NCFEAT::set_map_tags(PARAM* param, int index, const tag_t* tags, int count)
{
  // The writing calls create a missing map on demand. The reading and removing calls further down
  // leave it missing and answer with zero, the null tag or -1.
  NCFMAP* map = mapOf(param);
  (map ? map : createMap(param))->set_map_tags(index, tags, count);
}

void NCFEAT::append_map_tag(PARAM* param, int index, tag_t tag)
{
  NCFMAP* map = mapOf(param);
  (map ? map : createMap(param))->append_map_tag(index, tag);
}

void NCFEAT::ask_map_tags(PARAM* param, int index, tag_t* tags, int* count) const
{
  *count = 0;
  if (const NCFMAP* map = mapOf(param))
    map->ask_map_tags(index, tags, count);
}

int NCFEAT::ask_num_map_tags(PARAM* param, int index) const
{
  const NCFMAP* map = mapOf(param);
  return map ? map->ask_num_map_tags(index) : 0;
}

tag_t NCFEAT::ask_nth_map_tag(PARAM* param, int index, int n) const
{
  const NCFMAP* map = mapOf(param);
  return map ? map->ask_nth_map_tag(index, n) : NULL_TAG;
}

// Positions count from 0, so -1 is the answer for a param without a map.
int NCFEAT::ask_map_tag_nth(PARAM* param, int index, tag_t tag) const
{
  const NCFMAP* map = mapOf(param);
  return map ? map->ask_map_tag_nth(index, tag) : -1;
}

void NCFEAT::remove_nth_map_tag(PARAM* param, int index, int n)
{
  if (NCFMAP* map = mapOf(param))
    map->remove_nth_map_tag(index, n);
}

void NCFEAT::remove_map_by_index(PARAM* param, int index)
{
  if (NCFMAP* map = mapOf(param))
    map->remove_map_by_index(index);
}

// Maps are only logged for deletion in the loop; the hidden update at the end carries it out. The
// array entry is taken out by the map case of implement_on_reference_deleted.
void NCFEAT::remove_map_by_param(PARAM* param)
{
  const int n = Cam::Schema::GetArrayCount(this, mapsAttId);
  if (n == 0)
    return;
  // Going from the back keeps the indices still to be visited valid, even if an entry were to
  // leave the array on the way.
  for (int i = n - 1; i >= 0; --i)
  {
    auto* map = Cam::Schema::GetReferenceElementAs<NCFMAP>(this, mapsAttId, i);
    if (map && map->ask_param() == param)
      UPDATE_log_object_to_delete(map);
  }
  UPDATE_do_update_hidden();
}

// Carries the tag lists over to the target under the same param and index, each tag replaced by
// its counterpart for the target. Lists that are empty here are skipped, so they do not clear a
// list the target already has.
void NCFEAT::copy_map_data(NCFEAT* target)
{
  if (!target)
    return;
  const int maps_ = Cam::Schema::GetArrayCount(this, mapsAttId);
  for (int m = 0; m < maps_; ++m)
  {
    auto* map = Cam::Schema::GetReferenceElementAs<NCFMAP>(this, mapsAttId, m);
    if (!map)
      continue;
    for (int d = 0; d < map->ask_num_map_data(); ++d)
    {
      NCFMAP_data*       data = map->ask_nth_map_data(d);
      std::vector<tag_t> tags(static_cast<std::size_t>(data->ask_num_tags()));
      int                count = 0;
      data->ask_tags(tags.data(), &count);
      if (count < 1)
        continue;
      // A tag without a counterpart becomes the null tag but keeps its place, so positions in the
      // list mean the same in both records.
      for (tag_t& tag : tags)
        tag = map_smart_tag(tag, target);
      target->set_map_tags(map->ask_param(), data->ask_index(), tags.data(), count);
    }
  }
}

namespace
{
// Carries both records through the untyped client data of the smart object copier. It lives on the
// stack of map_smart_tag, so it is good only for the length of that call.
struct MapContext
{
  NCFEAT* source;
  NCFEAT* target;
};

// Called for the parents of a smart object being copied. A parent may be a smart object too, so
// the mapping goes back through map_smart_tag, which recurses until it reaches plain entities.
// False tells the copier that the parent has no counterpart.
bool mapParent(tag_t parent, void* clientData, tag_t* match)
{
  auto* context = static_cast<MapContext*>(clientData);
  *match        = context->source->map_smart_tag(parent, context->target);
  return *match != NULL_TAG;
}
} // namespace

// Finds what a tag of this record corresponds to for the target. Smart objects are copied with
// their parents mapped, other entities are looked up through ask_matching_entity. Without a
// target, or with this record as target, the tag comes back unchanged.
tag_t NCFEAT::map_smart_tag(tag_t tag, NCFEAT* target)
{
  if (target == this || tag == NULL_TAG || !target)
    return tag;
  if (SO_is_so(tag))
  {
    MapContext context{this, target};
    return PARAM_copy_smart_object_with_cb(tag, &mapParent, &context);
  }
  tag_t match = NULL_TAG;
  try
  {
    // The returned flag is not needed, because match stays null unless an entity is found. An
    // exception is reported and also ends as the null tag, so that one bad entity does not stop
    // copy_map_data halfway.
    ask_matching_entity(target->Tag(), tag, &match);
  }
  catch (const Error::Exception& e)
  {
    e.Report();
    return NULL_TAG;
  }
  return match;
}

// Finds no match for any entity, so with this implementation map_smart_tag gives the null tag for
// everything but smart objects.
bool NCFEAT::ask_matching_entity(tag_t /*otherRecord*/, tag_t /*entity*/, tag_t* match)
{
  *match = NULL_TAG;
  return false;
}

bool NCFEAT::is_entity_member(tag_t entity)
{
  return Contains(entity);
}

char* NCFEAT::ask_journal_class_name() const
{
  return SM_string_copy(kJournalClassName);
}

ZOR_naming_context_t NCFEAT::ask_sid_context() const
{
  return ZOR_create_naming_context(PART_ask_part_of_object(Tag()), kNamingContextName);
}

// A name given by the user comes first, then the identifier made from the handle where that is
// allowed, and the plain name is the last resort.
UString NCFEAT::GetSid() const
{
  const UString name = GetUserObjectName();
  if (!name.empty())
    return name;
  if (ZOR_can_use_handle_sid(this))
    return ZOR_ask_sid_by_handle(this);
  return GetName();
}

// The map is created if needed, so a status can be stored before the operation has any tags here.
// GetOperationGenerationStatus reads it back under the same key.
bool NCFEAT::SetOperationStatus(OPR* operation, int status)
{
  NCFMAP* map = mapOf(operation);
  (map ? map : createMap(operation))->set_int_data(NCFMAP::kOperationStatusKey, status);
  UPDATE_log_object_changed(this, 0x80000);
  return true;
}

// Copy from a source that is not a feature changes nothing: the checks of the feature's own copy
// come before anything of this record is emptied.
bool NCFEAT::Copy(const Cam::TypedObject* source)
{
  if (!source || !dynamic_cast<const Cam::Feature*>(source))
    return false;
  std::vector<Cam::IInProcessFeature*> inProcess;
  GetInProcessFeatures(inProcess);
  // The old contents go first, so that the copy replaces them instead of adding to them.
  RemoveAllLinks();
  RemoveAllRoles();
  RemoveAllAttributes();
  const bool result = Cam::FeatureUserDefined::Copy(source);
  if (const auto* record = dynamic_cast<const NCFEAT*>(source))
  {
    // Emptied before the refill because the loop only writes as many slots as the source has: with
    // five old entries and two new ones, three old ones would otherwise remain.
    OM_vset_array_length(this, m_UdaFeaturesAttId, 0);
    for (int i = 0; i < OM_vask_array_length(record, m_UdaFeaturesAttId); ++i)
      OM::TagVla::SetTwoWayTagValue(this, m_UdaFeaturesAttId, i,
                                    OM::TagVla::GetTagValue(record, m_UdaFeaturesAttId, i));
  }
  // A record without a coordinate system has no axes to give: its in-process features keep
  // theirs rather than being handed a degenerate frame.
  Math::Vector3 x, y;
  const bool    axes = GetAxisX(x) && GetAxisY(y);
  for (Cam::IInProcessFeature* feature : inProcess)
  {
    // The cut geometry was made for the former contents of this record, so it has to be generated
    // again.
    feature->SetGeometryStatus(Cam::FTR_GEOMETRY_NOT_GENERATED);
    auto*        asFeature = dynamic_cast<Cam::Feature*>(feature->GetBaseOMObject());
    Math::Point3 position;
    // Only the axes are handed on; each in-process feature stays at its own position.
    if (axes && asFeature && asFeature->GetPosition(position))
      asFeature->SetCoordinateSystem(position, x, y);
  }
  return result;
}
UString NCFEAT::GetSourceType() const
{
  return UString();
}

// Judges by the first source that is present: the first link, then the source feature, then the
// body. The first link stands for all the others, so a record whose later links are missing still
// counts as loaded.
bool NCFEAT::IsFullyLoaded() const
{
  if (GetLinkCount() > 0)
  {
    const OM::TaggedObject* first = GetLink(0);
    return first != nullptr && Cam::FeatureUtils::IsLoaded(first->Tag());
  }
  if (const tag_t feature = ask_feature_tag())
    return Cam::FeatureUtils::IsLoaded(feature);
  if (const tag_t body = ask_feature_body_tag())
    return Cam::FeatureUtils::IsLoaded(body);
  // Nothing to load: only a record already given up as not valid counts as complete.
  return GetStatusImpl() == kNotValid;
}

// Gives an empty list when the optional attribute is absent. Items that hold something other than
// a tag are passed over, so positions in the list need not be those of the stored items.
std::vector<NCFEAT_overridden_attr*> NCFEAT::GetOverriddenAttrsRange() const
{
  std::vector<NCFEAT_overridden_attr*> attrs;
  if (!OM_is_opt_att_present(this, overridden_attrsAttId))
    return attrs;
  for (const OM::Scalar& item : OM_ask_opt_att(this, overridden_attrsAttId).items)
    if (const tag_t* t = std::get_if<tag_t>(&item))
      attrs.push_back(OM::TagToTypedPointer<NCFEAT_overridden_attr>(*t));
  return attrs;
}

int NCFEAT::GetOverriddenLegacyAttributeCount() const
{
  if (!OM_is_opt_att_present(this, overridden_attrsAttId))
    return 0;
  return static_cast<int>(OM_ask_opt_att(this, overridden_attrsAttId).items.size());
}

NCFEAT_overridden_attr* NCFEAT::GetOverriddenLegacyAttribute(int index) const
{
  const std::vector<NCFEAT_overridden_attr*> attrs = GetOverriddenAttrsRange();
  // The bound is the length of the filtered list, not the stored item count.
  if (index < 0 || index >= static_cast<int>(attrs.size()))
    OM::ThrowIndexOutOfRange(index, 0, static_cast<int>(attrs.size()));
  return attrs[static_cast<std::size_t>(index)];
}
namespace
{
// The copy of an entity in the destination; 0 when the copier made none.
tag_t matchInDestination(tag_t entity, tag_t destination)
{
  tag_t      matchingTag = NULL_TAG;
  const bool bFound      = PARAM_find_matching_tag(entity, destination, &matchingTag);
  DBC_ASSERT(bFound || matchingTag == NULL_TAG);
  return bFound ? matchingTag : NULL_TAG;
}

// Moves the clone's placement with the copied geometry.
void transformCoordinateSystem(NCFEAT* clone, const Cam::CopyContext& context)
{
  // Only a coordinate system defined by an xform can be moved here; others are left as they are.
  CSYSTEM* csys  = clone->GetCoordinateSystem();
  auto*    parms = csys ? dynamic_cast<CSYSTEM_xform_parms*>(csys->GetParms()) : nullptr;
  if (!parms || parms->GetXform() == NULL_TAG)
    return;
  const tag_t         xform  = parms->GetXform();
  // Everything is read and transformed before the first write, since the directions come from the
  // same xform that is about to change. The origin is transformed as a point, so it takes part in
  // a translation that leaves the directions alone.
  const Math::Point3  origin = context.TransformPoint(XFORM_ask_point(xform));
  const Math::Vector3 x      = context.TransformVector(XFORM_ask_x_direction(xform));
  const Math::Vector3 y      = context.TransformVector(XFORM_ask_y_direction(xform));
  XFORM_set_point(xform, origin);
  XFORM_set_xy_directions(xform, x, y);
  csys->SetParms(parms);
  SO_update_called_from_replace(csys->Tag(), 2);
}
} // namespace

// Makes the counterpart of this record for geometry pasted with reference, and ties it to this
// record as its prototype. An existing feature on the copied entities is taken over instead of
// making a second one. The result is null when no entity has a copy or when cloning fails, and
// this record must not itself be such an instance.
Cam::IMachiningFeature* NCFEAT::CreateInstance(Cam::CopyContext* pCopyContext)
{
  DBC_REQUIRE(pCopyContext != nullptr);
  DBC_REQUIRE(this->GetPrototypeFeature() == nullptr,
              "Objects that were paste-with-reference may not be source objects for another "
              "paste-with-reference");
  if (!pCopyContext)
    return nullptr;
  std::vector<tag_t> geometry;
  GetGeometry(geometry);
  const tag_t destinationTag = pCopyContext->GetDestinationTag();
  auto*       destination    = dynamic_cast<OM::TaggedObject*>(pCopyContext->GetDestination());

  // Source entity to its copy, in source-tag order; the first entity without a copy ends the
  // list, since the entities after it can no longer be matched in sequence.
  std::map<tag_t, tag_t> matches;
  for (const tag_t entity : geometry)
  {
    const tag_t match = matchInDestination(entity, destinationTag);
    // For entities 10, 11 and 12 where 11 has no copy, only 10 is matched, even if 12 has one.
    if (match == NULL_TAG)
      break;
    matches[entity] = match;
  }
  const tag_t body      = ask_feature_body_tag();
  const tag_t bodyMatch = body != NULL_TAG ? matchInDestination(body, destinationTag) : NULL_TAG;
  if (matches.empty())
    return nullptr;

  std::vector<tag_t> matched;
  // The map hands out the copies by ascending source tag, so matched.front() below is the copy of
  // the lowest-tagged source entity.
  for (const auto& [source, copy] : matches)
    matched.push_back(copy);
  std::vector<Cam::IMachiningFeature*> existing;
  Cam::FeatureUtils::GetFeaturesWithAllTags(matched, existing);
  if (!existing.empty())
  {
    auto* pInstance = dynamic_cast<NCFEAT*>(existing.front()->GetBaseOMObject());
    DBC_ASSERT(pInstance != nullptr);
    // The search can come back with this very record, which must not become its own prototype.
    if (pInstance && pInstance != this)
      pInstance->SetPrototypeFeature(this);
    return pInstance;
  }

  Cam::IFeature* cloned    = Clone(destination);
  auto*          pInstance = cloned ? dynamic_cast<NCFEAT*>(cloned->GetBaseOMObject()) : nullptr;
  DBC_ASSERT(pInstance != nullptr);
  if (!pInstance)
    return nullptr;
  pInstance->SetPrototypeFeature(this);
  try
  {
    // The clone starts out with the links of its source, so these are cleared before the copied
    // entities are put in.
    pInstance->RemoveAllEntities();
    for (const tag_t copy : matched)
      pInstance->InsertEntity(copy);
    // The source feature is looked up among the matched geometry. If it is not one of those
    // entities, the tag the clone came with is left alone.
    const auto feature = matches.find(ask_feature_tag());
    if (feature != matches.end())
      pInstance->set_feature_tag(feature->second);
    transformCoordinateSystem(pInstance, *pCopyContext);
    std::vector<Cam::FeatureRole*> roles;
    pInstance->GetRoles(roles);
    for (Cam::FeatureRole* role : roles)
    {
      std::vector<tag_t> entities;
      role->GetEntities(entities);
      for (tag_t& entity : entities)
        entity = matches[entity]; // an entity not copied becomes the null tag
      role->SetEntities(entities);
    }
    // The body of the first matched entity, taken from the geometry matches only: role entities
    // added above as null matches say nothing about the body.
    tag_t instanceBody = bodyMatch;
    // Used when the body was not matched directly: the copied entity still leads to the body it
    // lies on.
    if (instanceBody == NULL_TAG)
      instanceBody = ES_solid_ask_body(matched.front());
    pInstance->set_feature_body_tag(instanceBody);
    // The copy observes the threads and manufacturing information of its own faces.
    pInstance->RefreshObservers();
  }
  catch (...)
  {
    // Deleting the clone before the error travels on keeps a half-linked record out of the
    // destination part.
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    UPDATE_log_object_to_delete(pInstance);
    UPDATE_do_update_hidden();
    error.Rethrow();
  }
  return pInstance;
}
namespace
{
// These codes are stored in the maps by SetOperationStatus and also come from in-process features
// as plain integers, so renumbering them would change the meaning of stored values. -1 stands for
// no status at all.
constexpr int kOpStatusNone       = -1;
constexpr int kOpStatusRegenerate = 0;
constexpr int kOpStatusIncomplete = 1;
constexpr int kOpStatusComplete   = 2;
constexpr int kOpStatusSuspect    = 3;
} // namespace

// Takes the status stored for the operation in this record's map and corrects it by the state of
// the tool path. Without an operation the answer is kOpStatusNone.
int NCFEAT::GetOperationGenerationStatus(OPR* operation)
{
  if (!operation)
    return kOpStatusNone;
  const PARAM_gen_index_t path   = operation->ask_update_status();
  int                     status = kOpStatusNone;
  if (NCFMAP* map = mapOf(operation))
  {
    status = map->ask_int_data(NCFMAP::kOperationStatusKey);
    // A completed path outranks an older stored status: a stored 0 becomes 2, and the check at the
    // end can still turn it into 3.
    if (status != kOpStatusComplete && path == PARAM_gen_complete)
      status = kOpStatusComplete;
  }
  // With nothing stored, the path alone decides. A generated or accepted path counts as complete
  // and then still has to pass the diagnostics check below.
  if (status == kOpStatusNone)
  {
    if (path == PARAM_gen_regenerate)
      return kOpStatusRegenerate;
    if (path != PARAM_gen_generated && path != PARAM_gen_accepted)
      return kOpStatusIncomplete;
    status = kOpStatusComplete;
  }
  // Only a complete result can become suspect; regenerate and incomplete already ask for more work
  // and are returned unchanged.
  if (status == kOpStatusComplete)
    return OPR_has_suspect_diagnostics(operation) ? kOpStatusSuspect : kOpStatusComplete;
  return status;
}

// An in-process feature belonging to the operation knows its own status, which replaces the one
// derived from the map. The first such feature found decides.
int NCFEAT::GetOperationStatus(OPR* operation)
{
  if (!operation)
    return kOpStatusNone;
  int                                  status = GetOperationGenerationStatus(operation);
  std::vector<Cam::IInProcessFeature*> inProcess;
  GetInProcessFeatures(inProcess);
  for (Cam::IInProcessFeature* feature : inProcess)
    if (feature && feature->GetOperation() == operation)
    {
      status = feature->GetOperationStatus();
      break;
    }
  // A completed path has the last word over both the map and the in-process feature.
  if (operation->ask_update_status() == PARAM_gen_complete)
    return kOpStatusComplete;
  return status;
}

// Regeneration is tested first because the stored status can lag behind: with 2 in the map and a
// path marked for regeneration, GetOperationStatus could still answer complete.
int NCFEAT::GetOperationUpdateStatus(OPR* operation)
{
  if (!operation)
    return kOpStatusNone;
  if (operation->ask_update_status() == PARAM_gen_regenerate)
    return kOpStatusRegenerate;
  return GetOperationStatus(operation);
}

// Sums up the operations of the whole feature, or of one of its geometry groups when a group is
// given. The first regenerate or incomplete found ends the search, suspect outweighs complete, and
// no operations give kOpStatusNone. For complete, suspect, complete the result goes from -1 to 2,
// then 3, and stays 3.
int NCFEAT::GetOperationSetStatus(OM::Object* group)
{
  std::vector<tag_t> operations;
  if (!group)
    GetOperations(operations);
  else
  {
    std::vector<tag_t> groups;
    GetGeometryGroups(groups);
    const OM::Object* pGeomGroup = nullptr;
    for (const tag_t candidate : groups)
      if (candidate == group->Tag())
        pGeomGroup = group;
    DBC_ASSERT(pGeomGroup != nullptr, "GetOperationSetStatus for feature group without feature");
    Cam::FeatureGeometryGroups::GetOperations(pGeomGroup, operations);
  }
  int result = kOpStatusNone;
  for (const tag_t tag : operations)
  {
    auto* operation = tag != NULL_TAG ? OM::TagToTypedPointer<OPR>(tag) : nullptr;
    if (!operation)
      continue;
    // In a program-order group the group's combined path decides.
    const PARAM* program =
        operation->ask_nth_parent(operation->ask_parent_index_of_view(SETUP_program_view));
    // Inside such a group the operation's own maps and in-process features are not consulted at
    // all.
    if (OptimisationServices::IsProgramOrderGroup(program))
    {
      const int path = program->ask_update_status();
      if (path == PARAM_gen_generated || path == PARAM_gen_accepted)
      {
        if (result == kOpStatusNone)
          result = kOpStatusComplete;
        continue;
      }
      return path == PARAM_gen_regenerate ? kOpStatusRegenerate : kOpStatusIncomplete;
    }
    switch (GetOperationUpdateStatus(operation))
    {
    case kOpStatusRegenerate:
      return kOpStatusRegenerate;
    // Complete only fills an empty result, so it can't cover up a suspect operation met earlier.
    case kOpStatusComplete:
      if (result == kOpStatusNone)
        result = kOpStatusComplete;
      break;
    case kOpStatusSuspect:
      result = kOpStatusSuspect;
      break;
    default:
      return kOpStatusIncomplete;
    }
  }
  return result;
}

// Collects operations from the geometry groups and the in-process features, then keeps those the
// setup lists, in the setup's order. With candidates 30 and 10 and a setup listing 10, 20, 30, the
// result is 10, 30. Results are appended, so the caller should pass an empty list.
void NCFEAT::GetOperations(std::vector<tag_t>& operations)
{
  std::vector<tag_t> candidates;
  const auto         addCandidate = [&candidates](tag_t operation)
  {
    if (operation != NULL_TAG &&
        std::find(candidates.begin(), candidates.end(), operation) == candidates.end())
      candidates.push_back(operation);
  };
  std::vector<tag_t> groups;
  GetGeometryGroups(groups);
  for (const tag_t groupTag : groups)
  {
    std::vector<tag_t> groupOperations;
    Cam::FeatureGeometryGroups::GetOperations(TAG_ask_pointer_of_tag(groupTag), groupOperations);
    for (const tag_t operationTag : groupOperations)
    {
      const auto* operation = OM::TagToTypedPointer<OPR>(operationTag);
      if (!operation)
        continue;
      // A geometry group can hold several features, so an operation counts only if it names this
      // record among those it machines.
      const std::vector<tag_t> features = operation->GetMachiningFeatures();
      if (std::find(features.begin(), features.end(), Tag()) != features.end())
        addCandidate(operationTag);
    }
  }
  // These can add operations that the groups did not lead to; addCandidate drops the ones already
  // found.
  std::vector<Cam::IInProcessFeature*> inProcess;
  GetInProcessFeatures(inProcess);
  for (const Cam::IInProcessFeature* feature : inProcess)
    if (const OPR* operation = feature ? feature->GetOperation() : nullptr)
      addCandidate(operation->Tag());

  // The setup's order is the order the operations are machined in; an operation the setup does
  // not list is no longer part of the job.
  SETUP* pSetup = SETUP_ask_setup_in_part(PART_ask_part_of_object(Tag()));
  DBC_ASSERT(pSetup != nullptr);
  if (!pSetup)
    return;
  std::vector<OPR*> all;
  pSetup->GetAllOperations(all);
  for (const OPR* pOper : all)
  {
    DBC_ASSERT(pOper != nullptr);
    if (pOper && std::find(candidates.begin(), candidates.end(), pOper->Tag()) != candidates.end())
      operations.push_back(pOper->Tag());
  }
}

// Tools come in machining order, one for each operation that has a cutter, so a tool used by two
// operations is listed twice.
void NCFEAT::GetTools(std::vector<tag_t>& tools)
{
  std::vector<tag_t> operations;
  GetOperations(operations);
  for (const tag_t tag : operations)
    if (const auto* operation = OM::TagToTypedPointer<OPR>(tag))
      if (const CUTTER* tool = operation->ask_cutter())
        tools.push_back(tool->Tag());
}
namespace
{
// One switch for all records, not a setting of each; SetUpdateInBulk changes it for everything
// that calls BlockUpdate afterwards.
bool  g_updateInBulk      = true;
void* g_lastUpdateFuncPtr = nullptr; // the registered update-end callback, at most one
// Set while the CAM session brings its outdated records up to date: their updates must run now,
// or each would defer itself again and the bulk update would never end.
bool g_inBulkUpdate = false;

// The applications in which re-recognition is always deferred to the end of the update.
bool isBulkUpdatingApplication()
{
  const int id = APP_ask_current_app_id();
  return id == 0 || id == 16 || id == APP_get_id("APP_VQX");
}
} // namespace

// A suppressed record is reported as not valid without touching the stored status, which shows
// again once suppression ends. Failures are reported and answered as not valid too, so callers get
// no exception from here. Code that needs the stored value itself uses GetStatusImpl.
NCFEAT::Status NCFEAT::GetStatus() const
{
  try
  {
    if (IsFullyLoaded() && IsSuppressed())
      return kNotValid;
    return GetStatusImpl();
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    return kNotValid;
  }
}

// Statuses outside the three named cases read as up to date. Incomplete loading is appended as a
// separate remark, since it can go with any of them.
std::string NCFEAT::GetStatusText() const
{
  const char* text = "Up to Date";
  switch (static_cast<int>(GetStatus()))
  {
  case kChangedOutOfDate:
    text = "Changed and Out of Date";
    break;
  case kChangedAndUpdated:
    text = "Changed and Updated";
    break;
  case kNotValid:
    text = "Not Valid";
    break;
  default:
    break;
  }
  std::string result = nat110(text);
  if (!IsFullyLoaded())
    result += nat110(", Partially Loaded");
  return result;
}

std::string NCFEAT::GetStatusIconName() const
{
  switch (static_cast<int>(GetStatus()))
  {
  case kChangedOutOfDate:
    return "outofdate_cam_feature";
  case kChangedAndUpdated:
    return "update_cam_feature";
  case kNotValid:
    return "delete";
  default:
    return "checkgreen";
  }
}

// Besides storing the value, this marks dependent cut geometry as stale, which SetStatusImpl alone
// does not do. Code reporting a real change of the feature must therefore come through here.
void NCFEAT::SetStatus(Status status)
{
  SetStatusImpl(status);
  if (status != kChangedOutOfDate && status != kChangedAndUpdated && status != kNotValid)
    return;
  // The feature's geometry changed or went away: cut volumes of every operation are stale.
  std::vector<Cam::IInProcessFeature*> inProcess;
  GetInProcessFeatures(inProcess);
  for (Cam::IInProcessFeature* feature : inProcess)
    feature->SetGeometryStatus(Cam::FTR_GEOMETRY_NOT_GENERATED);
}

void NCFEAT::SetUpdateInBulk(bool bulk)
{
  g_updateInBulk = bulk;
}

bool NCFEAT::WantUpdateInBulk()
{
  return g_updateInBulk;
}

// Decides whether an update is put off, and returns true if it was. The record is then marked out
// of date and listed with the CAM session. Records that are not valid, and updates run as part of
// the bulk update, are not held back.
bool NCFEAT::BlockUpdate()
{
  if (GetStatusImpl() == kNotValid || g_inBulkUpdate)
    return false;
  const bool bulkApplication = isBulkUpdatingApplication();
  const bool inUpdate        = UPDATE_is_in_update();
  // With the bulk switch off, deferral remains only for an update already running outside the bulk
  // applications. An explicit update call then runs at once.
  if (!g_updateInBulk && (bulkApplication || !inUpdate))
    return false;
  // The earlier status is saved only on the first deferral. Blocking a record twice would
  // otherwise replace, say, kChangedAndUpdated with the out-of-date mark itself.
  if (GetStatusImpl() != kChangedOutOfDate)
    SetPrevStatus(GetStatusImpl());
  SetStatus(kChangedOutOfDate);
  UPDATE_log_object_changed(this, 0x80000);
  if (CAM_session* session = CAM_session_ask_current())
    session->AddOutdatedFeature(Tag());
  // A single callback serves all records deferred in the same update. Outside the bulk
  // applications none is registered, and the record just waits in the session's list.
  if (g_lastUpdateFuncPtr == nullptr && bulkApplication)
  {
    const bool bForceUpdate = !inUpdate;
    DBC_ASSERT(!bForceUpdate,
               "BlockUpdate should not block enforced updates (explicit calls to update)");
    g_lastUpdateFuncPtr = UPDATE_add_update_end_cb(&NCFEAT::onUpdateEnd, nullptr);
  }
  return true;
}

void NCFEAT::onUpdateEnd(void* /*clientData*/)
{
  DBC_ASSERT(g_lastUpdateFuncPtr != nullptr);
  if (g_lastUpdateFuncPtr)
    CALLBACK_remove_function(g_lastUpdateFuncPtr);
  // Cleared before any early return and before the bulk run, so that the next deferred record can
  // register a callback again.
  g_lastUpdateFuncPtr  = nullptr;
  CAM_session* session = CAM_session_ask_current();
  if (!session)
    return;
  // Deferred records stay listed with the session for a later run; the one application named here
  // goes ahead regardless.
  if (session->IsFeatureUpdateDeferred() && APP_ask_current_app_id() != APP_get_id("APP_VQX"))
    return;
  // The destructor resets the flag even when the bulk update throws. Left set, it would stop
  // BlockUpdate from ever deferring again.
  struct BulkScope
  {
    BulkScope() { g_inBulkUpdate = true; }
    ~BulkScope() { g_inBulkUpdate = false; }
  } scope;
  session->UpdateAllOutdatedFeatures();
}
// Reacts to the loss of a referenced object according to the attribute that held it. Losing the
// last link or the source makes the record not valid, losing an observed object asks for an
// update, and losing a map just drops it. Any other attribute leads to a check of whether the
// record still has something to stand on.
void NCFEAT::implement_on_reference_deleted(OM::MethodicObject*, const OM::AttributeId& attribute,
                                            OM::MethodicObject*      deleted,
                                            OM_deleted_ref_action_t* action)
{
  if (attribute == Cam::GeometrySet::m_entitiesAttId)
  {
    // Called before the link is cut: the record is left with nothing once it was the only one.
    int remaining = 0;
    // The deleted object is still among the links at this point, so it is left out of the count.
    // With two links and one of them deleted, one remains and the status is kept.
    for (int i = 0; i < GetLinkCount(); ++i)
      if (const OM::TaggedObject* link = GetLink(i); link && link != deleted)
        ++remaining;
    // Kinds that derive their links from a source can make them again, so having none left does
    // not make them invalid.
    if (remaining == 0 && !DerivesLinks())
      SetStatus(kNotValid);
    return;
  }
  if (attribute == feature_frec_tagAttId || attribute == feature_body_tagAttId)
  {
    // The record stays, not valid, with the slot of its source emptied.
    if (action)
      *action = OM_deleted_ref_null;
    markDeleted();
    return;
  }
  if (attribute == m_PMIAttId || attribute == m_ThreadsAttId || attribute == m_UdaFeaturesAttId)
  {
    // The feature itself still exists, so the record is only updated, and Refresh then goes
    // through its observers again.
    UPDATE_log_object_to_update(this);
    if (action)
      *action = OM_deleted_ref_remove;
    return;
  }
  if (attribute == mapsAttId)
  {
    OM_remove_reference(this, attribute, deleted);
    if (action)
      *action = OM_deleted_ref_remove;
    return;
  }
  const tag_t feature = ask_feature_tag();
  const tag_t body    = ask_feature_body_tag();
  // As long as the source or body is not reported as loaded, missing links are no proof of a
  // deletion, and the record is left alone.
  if (!Cam::FeatureUtils::IsLoaded(feature) || !Cam::FeatureUtils::IsLoaded(body))
    return;
  const tag_t master = ask_master_feature_tag();
  if (GetLinkCount() == 0 || (deleted && master != NULL_TAG && deleted->Tag() == master))
    markDeleted();
}

void NCFEAT::markDeleted()
{
  // Several references can go in one deletion; this keeps the message from being written again for
  // each of them.
  if (GetStatus() == kNotValid)
    return;
  std::string name = OM::UserObjectName::Get(this).str();
  // Caps the user-supplied part of the message, so its length has an upper bound.
  if (name.size() > 800)
    name.resize(800);
  const std::string text =
      "Feature " + name + " is marked as deleted because its source object is deleted.";
  MFM_write_update_information(text.c_str());
  SetStatus(kNotValid);
  UPDATE_log_object_changed(this, 4);
}
namespace
{
// Holds a coordinate system by value, so that the old placement can still be compared after the
// object has been changed in place. The y direction is left out because x and z determine it.
struct Frame
{
  Math::Vector3 x, z;
  Math::Point3  origin;
};

// Returns false, with the frame untouched, for a missing coordinate system or one without an
// xform.
bool frameOf(const CSYSTEM* csys, Frame& frame)
{
  const auto* parms = csys ? dynamic_cast<const CSYSTEM_xform_parms*>(csys->GetParms()) : nullptr;
  if (!parms || parms->GetXform() == NULL_TAG)
    return false;
  frame.x      = XFORM_ask_x_direction(parms->GetXform());
  frame.z      = XFORM_ask_z_direction(parms->GetXform());
  frame.origin = parms->GetOrigin();
  return true;
}

double distance(const Math::Vector3& a, const Math::Vector3& b)
{
  const double dx = a.X() - b.X(), dy = a.Y() - b.Y(), dz = a.Z() - b.Z();
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double distance(const Math::Point3& a, const Math::Point3& b)
{
  const double dx = a.X() - b.X(), dy = a.Y() - b.Y(), dz = a.Z() - b.Z();
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
} // namespace

void NCFEAT::Refresh()
{
  if (GetStatus() == kNotValid)
    return;
  RefreshObservers();
  RefreshAttributes();
  InitDynamicRoles();
}

// During a transfer between parts the references of the record go along, whichever attribute holds
// them. Other helpers get the default handling.
void NCFEAT::GetReferenceResolveRecipe(OM::Object* object, const OM::AttributeId& attribute,
                                       OM::ReferenceResolveHelper* helper)
{
  if (auto* transfer = dynamic_cast<Part::ReferenceTransfererHelper*>(helper))
    transfer->SetShouldTransferReference(true);
  else
    OM::MethodicObject::GetReferenceResolveRecipe(object, attribute, helper);
}

// Brings the record up to date and finds out whether that changed anything. Attributes are copied,
// refreshed and compared, then the placement is compared, and a difference sets
// kChangedAndUpdated. The return value says that the update ran, not that a value changed.
OM::UpdateResult NCFEAT::update()
{
  if (GetStatus() == kNotValid)
    return OM::UpdateResult::Unchanged;
  Cam::GeometrySet::update();

  bool                         unchanged = true;
  std::vector<Cam::Attribute*> snapshot;
  // The copies exist only for the comparison: they go whatever happens on the way, so that no
  // stray attribute is left in the part.
  const auto dropSnapshot = [&snapshot]
  {
    for (Cam::Attribute* pAttrib : snapshot)
    {
      DBC_ASSERT(pAttrib != nullptr);
      if (pAttrib)
        UPDATE_log_object_to_delete(pAttrib);
    }
    snapshot.clear();
  };
  try
  {
    CSYSTEM* before = GetCoordinateSystem();
    // Done before the copies are taken, so that values brought in by this step count as the old
    // state and not as a change.
    SyncCoordinateAttributes();
    std::vector<Cam::IAttribute*> attributes;
    GetAttributes(attributes);
    for (const Cam::IAttribute* attribute : attributes)
      snapshot.push_back(attribute ? attribute->CreateCopy(this) : nullptr);

    Refresh();

    std::vector<Cam::IAttribute*> now;
    GetAttributes(now);
    // Attributes are paired by name, so a new order alone is no change. A different count, a name
    // that has gone or a value beyond the tolerance is one.
    unchanged = now.size() == snapshot.size();
    for (std::size_t i = 0; unchanged && i < snapshot.size(); ++i)
    {
      const Cam::Attribute*  copy    = snapshot[i];
      const Cam::IAttribute* current = copy ? GetAttributeByName(copy->GetName()) : nullptr;
      unchanged                      = current != nullptr && Cam::IsEqual(copy, current, 1e-10);
    }
    // The copies go as soon as they are compared. The call after the catch then finds an empty
    // list and only has work to do when an exception skipped this one.
    dropSnapshot();

    Frame      old;
    // The placement is compared only if the attributes were equal and there was a frame before. A
    // coordinate system made here for the first time is therefore not counted as a change.
    const bool hadFrame = unchanged && before != nullptr && frameOf(before, old);
    UpdateCoordinateSystem();
    Frame moved;
    // Directions are compared by the length of their difference, for unit vectors nearly the angle
    // in radians: a turn of 0.00001 is above 1e-6 and counts as a change. The origin uses the
    // length tolerance instead.
    if (hadFrame && frameOf(GetCoordinateSystem(), moved))
      unchanged = distance(old.x, moved.x) <= 1e-6 && distance(old.z, moved.z) <= 1e-6 &&
                  distance(old.origin, moved.origin) <= EQ_ask_length_tolerance();
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
  }
  dropSnapshot();
  UPDATE_do_update_hidden();
  // The refresh may have found the record not valid, and that finding must not be overwritten.
  if (GetStatus() != kNotValid && !unchanged)
    SetStatus(kChangedAndUpdated);
  return OM::UpdateResult::Updated;
}
namespace
{
constexpr std::uint32_t kChangedAttributes = 0x4;
constexpr std::uint32_t kChangedCsys       = 0x40000;
constexpr const char*   kCoordinateAttrs[] = {"X_POSITION",
                                              "Y_POSITION",
                                              "Z_POSITION",
                                              "X_ORIENTATION_D",
                                              "Y_ORIENTATION_D",
                                              "Z_ORIENTATION_D",
                                              "X_ORIENTATION_L",
                                              "Y_ORIENTATION_L",
                                              "Z_ORIENTATION_L",
                                              "I",
                                              "J",
                                              "K"};

bool isCoordinateAttribute(const UString& name)
{
  for (const char* coordinate : kCoordinateAttrs)
    if (name.collate_i(UString(coordinate)) == 0)
      return true;
  return false;
}
} // namespace

// Decides whether a change in a referenced object calls for an update of this record. The tests
// run from the most specific to the general, so their order matters. Where a branch returns
// without writing an answer, *mustUpdate keeps the value the caller gave it.
void NCFEAT::implement_notify_on_update(OM::MethodicObject*, const OM::AttributeId& attribute,
                                        OM::MethodicObject*     referenced,
                                        const OM::ChangedFlags& flags, bool* mustUpdate)
{
  // Minor changes are ignored, except a changed coordinate system and anything that happens to
  // observed manufacturing information.
  if (!flags.HasAnyMajorFlags() && !flags.Has(kChangedCsys) && !(attribute == m_PMIAttId))
    return;
  // The caller may pass no pointer; the answer then goes to a local that nobody reads.
  bool  ignored = false;
  bool& answer  = mustUpdate ? *mustUpdate : ignored;
  // A change of the body alone does not call for an update, since the body can change without
  // touching this feature's entities.
  if (attribute == feature_body_tagAttId)
  {
    answer = false;
    return;
  }
  DBC_ASSERT(!OM_is_opt_att_present(this, NCFEAT::overridden_attrsAttId));
  // A suppressed record is not updated for changed geometry; only a changed attribute is still
  // passed on. News from the parent component is dropped entirely.
  if (IsFullyLoaded() && IsSuppressed())
  {
    answer = false;
    if (!(attribute == m_parentPartComponentAttId))
    {
      UPDATE_log_object_changed(this, kChangedAttributes);
      answer = flags.Has(kChangedAttributes);
    }
    return;
  }
  // The record's values come from these objects, so a change that got this far calls for an update
  // whatever its flags.
  if (attribute == feature_frec_tagAttId || attribute == m_PMIAttId ||
      attribute == m_ThreadsAttId || attribute == m_UdaFeaturesAttId)
  {
    answer = true;
    return;
  }
  if (attribute == m_parentPartComponentAttId)
  {
    answer = false;
    return;
  }
  // The rebuild happens right here, so no update is requested for it.
  if (attribute == Cam::TypedObject::m_attributesAttId)
  {
    // A placement attribute changed: the coordinate system is built again from the attributes.
    const auto* changed = Cam::Schema::GetInterface<Cam::IAttribute>(referenced);
    if (changed && isCoordinateAttribute(changed->GetName()))
      SetCsystem(0);
    return;
  }
  // Any other reference marks the record as changed, but an update follows only if attributes of
  // the referenced object changed.
  UPDATE_log_object_changed(this, kChangedAttributes);
  answer = flags.Has(kChangedAttributes);
}
namespace
{
// An observed object blocks the update while it or its part is not loaded.
bool isIncomplete(tag_t tag)
{
  const OM::Object* object = TAG_ask_pointer_of_tag(tag);
  if (!object || OM_is_stub(object))
    return true;
  const auto* part =
      dynamic_cast<const PART_part*>(TAG_ask_pointer_of_tag(PART_ask_part_of_object_p(object)));
  return !part || !part->IsAllRMDataLoaded();
}
} // namespace

// Holds the update back until everything it would read is loaded, because refreshing from partly
// loaded data would look like a real change. One incomplete thread or annotation is enough to
// refuse.
bool NCFEAT::CanUpdate() const
{
  // Records that still carry overrides in the older optional attribute are not updated at all.
  if (OM_is_opt_att_present(this, overridden_attrsAttId))
    return false;
  if (!IsFullyLoaded())
    return false;
  for (const tag_t thread : m_Threads.links)
    if (isIncomplete(thread))
      return false;
  for (const tag_t pmi : m_PMI.links)
  {
    if (isIncomplete(pmi))
      return false;
    // A product definition is not settled while an object it stands for waits for its update.
    if (const auto* definition = OM::TagToTypedPointer<SMSP_PD>(pmi))
      for (const tag_t object : definition->ask_objects())
        if (UPDATE_is_entity_logged(object) && !UPDATE_is_entity_updated(object))
          return false;
  }
  return true;
}
// A dimension of the model the feature stands on may have changed its size.
bool NCFEAT::MustUpdate(const OM::MethodicObject* changed, const OM::ChangedFlags& flags) const
{
  if (flags.HasAnyMajorFlags())
    return true;
  // Apart from major changes, only a model can bring dimensions with it, so other objects are
  // dismissed here.
  if (!dynamic_cast<const SMRT_MODEL*>(changed))
    return false;
  // One displayed dimension is enough; its value is not compared, so the answer can be yes
  // although no size changed.
  for (const tag_t pmi : PMI_ask_smrt_model_pmi_objects(changed->Tag()))
    for (const tag_t display : PMI_ask_display_instances(pmi))
      if (OM::TagToTypedPointer<Annot::BaseDimension>(display))
        return true;
  return false;
}

// Suppression can come from the feature itself, from an observed thread or from the assembly
// component. GetStatus turns it into not valid while the record is loaded.
bool NCFEAT::IsSuppressed() const
{
  if (Cam::FeatureUserDefined::IsSuppressed())
    return true;
  // A single suppressed thread suppresses the whole record, even if its other threads are active.
  // Links that are not feature records are passed over.
  for (const tag_t thread : m_Threads.links)
    if (OM::TagToTypedPointer<FEATURE_RECORD>(thread) && SUP_ask_suppress_frec(thread) != 0)
      return true;
  // A record of a suppressed component of the assembly is suppressed with it.
  return m_parentPartComponent != NULL_TAG && OCC_is_part_occ_suppressed(m_parentPartComponent);
}
} // namespace Vorn
