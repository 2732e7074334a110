#include "foundation/Cam_Feature.h"

#include "engine/Cam_FilterFactory.h"
#include "engine/Cam_IFilterAttribute.h"
#include "engine/DBC.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IVolumeCalculator.h"
#include "kernel/GeometryFactory.h"
#include "kernel/KernelBodies.h"
#include "kernel/SolidEntity.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/AttributeFactory.h"
#include "part/Csystem.h"
#include "part/Display.h"
#include "part/FeatureRole.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/SmartObject.h"
#include "part/Xform.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "sys/Mach.h"
#include "sys/Memory.h"
#include "sys/Tolerance.h"
#include "volumes/Cam_BodyVolume.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Vorn::Cam
{
int             Feature::ThisClassId = 0;
OM::AttributeId Feature::m_featureSubTypeAttId, Feature::m_featureVolumeAttId,
    Feature::m_rolesAttId, Feature::m_solidBodiesAttId, Feature::m_subFeaturesAttId,
    Feature::m_diagnosticsAttId, Feature::m_prototypeFeatureAttId,
    Feature::m_recognitionSettingsAttId, Feature::m_coordinateSystemAttId,
    Feature::m_startUdesAttId, Feature::m_bottomUdesAttId, Feature::m_finishUdesAttId,
    Feature::m_vectorDisplayHandleAttId, Feature::m_obsoletedAttributesAttId,
    Feature::m_obsoletedLinksAttId, Feature::m_obsoletedFtrTypeAttId;

namespace
{
// Change flags reported to the update log.
constexpr std::uint32_t kChangedAttributes = 0x4;
constexpr std::uint32_t kChangedCsys       = 0x40000;

// The nine attributes that mirror the coordinate system, in the order they are written.
const char* const kCsysAttributeNames[9] = {
    "X_POSITION",      "Y_POSITION",      "Z_POSITION",      "X_ORIENTATION_D", "Y_ORIENTATION_D",
    "Z_ORIENTATION_D", "X_ORIENTATION_L", "Y_ORIENTATION_L", "Z_ORIENTATION_L"};

// Direction-vector display settings, set by the user interface; not stored.
bool g_displayVectors   = false;
int  g_directionColour  = 78;
int  g_alternativeColor = 78;

// Guards the Clone / create_dup pair of a class that overrides neither.
bool g_inClone = false;

const DSS_view_spec_t kAllViews{0, -1};

void trace(const char* text)
{
  if (RDEBUG__enabled && RDEBUG_ask_flag("Cam_FBM_Update", false))
    ERROR_lprintf("%s\n", text);
}

void traceHeader()
{
  trace(" *** MACHINING FEATURE UPDATE *******************************************************");
}

Feature* asFeature(const IFeature* feature)
{
  return feature ? dynamic_cast<Feature*>(const_cast<OM::Object*>(feature->GetBaseOMObject()))
                 : nullptr;
}

bool isCsysAttributeName(const UString& name)
{
  for (const char* n : kCsysAttributeNames)
    if (name.equal_i(UString(n)))
      return true;
  return false;
}

// Type and subtype of a host entity: solid topology for kernel entities, the entity's own answer
// for objects of the object model (an entity occurrence answers its prototype's). False for a tag
// that names nothing.
bool entityType(tag_t entity, int& type, int& subtype)
{
  if (ES_solid_ask_type_and_subtype(entity, &type, &subtype))
    return true;
  const auto* object = dynamic_cast<const RM_entity*>(TAG_ask_pointer_of_tag(entity));
  if (!object)
    return false;
  type    = object->ask_entity_type();
  subtype = object->ask_entity_subtype();
  return true;
}

bool isAlive(tag_t entity)
{
  int type = 0, subtype = 0;
  if (ES_solid_ask_type_and_subtype(entity, &type, &subtype))
    return true;
  // The object of a kernel entity the kernel has killed stays until the update deletes it.
  const auto* object = dynamic_cast<RM_entity*>(TAG_ask_pointer_of_tag(entity));
  if (!object || dynamic_cast<const Solid::SolidEntity*>(object))
    return false;
  if (PART_ask_entity_state(entity) != PART_state_alive)
    return false;
  // An entity occurrence lives only as long as the component's entity it shows.
  if (dynamic_cast<const OCC_entity_occurrence*>(object))
    return isAlive(OCC_ask_prototype_of_occ(entity));
  return true;
}

// Solid topology through an occurrence: the kernel is asked about the prototype and its answers
// are taken back into the occurrence's part occurrence. An occurrence tag is no kernel tag, so it
// is never handed to the kernel itself.
std::vector<tag_t> throughOccurrence(tag_t entity, int (*query)(tag_t, std::vector<tag_t>&))
{
  std::vector<tag_t> found;
  if (!dynamic_cast<OCC_entity_occurrence*>(TAG_ask_pointer_of_tag(entity)))
  {
    query(entity, found);
    return found;
  }
  std::vector<tag_t> prototypes;
  query(OCC_ask_prototype_of_occ(entity), prototypes);
  const tag_t partOccurrence = OCC_ask_part_occurrence(entity);
  for (tag_t prototype : prototypes)
    if (const tag_t occurrence = OCC_find_occurrence(partOccurrence, prototype))
      found.push_back(occurrence);
  return found;
}

tag_t solidBodyOf(tag_t entity)
{
  if (!dynamic_cast<OCC_entity_occurrence*>(TAG_ask_pointer_of_tag(entity)))
    return ES_solid_ask_body(entity);
  const tag_t body = ES_solid_ask_body(OCC_ask_prototype_of_occ(entity));
  return body != NULL_TAG ? OCC_find_occurrence(OCC_ask_part_occurrence(entity), body) : NULL_TAG;
}

// An entity the feature may hand out: its part can be loaded and it is alive (or serves a smart
// object).
bool isUsable(tag_t entity)
{
  if (!FeatureUtils::EnsureIsFullyLoaded(entity))
    return false;
  return isAlive(entity) || SO_IsSoInternal(entity);
}

// A replaced body goes with its feature's bodies: an object-model body through the update log, a
// kernel body at once.
void deleteBody(tag_t body)
{
  if (OM::Object* object = TAG_ask_pointer_of_tag(body))
  {
    UPDATE_log_object_to_delete(object);
    return;
  }
  logical alive = false;
  if (body != NULL_TAG && QB_ENTITY_is(body, &alive) == QB_ERROR_no_errors && alive)
    QB_ENTITY_delete(1, &body);
}

void appendOnce(std::vector<tag_t>& list, tag_t entity)
{
  if (std::find(list.begin(), list.end(), entity) == list.end())
    list.push_back(entity);
}

// Height of a sub-feature for ordering: Z . position, with defaults for a missing frame.
double heightOf(IFeature* feature)
{
  Math::Point3  p(0.0, 0.0, 0.0);
  Math::Vector3 z(0.0, 0.0, 1.0);
  Math::Point3  pp;
  Math::Vector3 zz;
  if (feature->GetPosition(pp) && feature->GetAxisZ(zz))
  {
    p = pp;
    z = zz;
  }
  return z.X() * p.X() + z.Y() * p.Y() + z.Z() * p.Z();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

void Feature::InitCreateFeature(OM::TaggedObject* owner)
{
  TypedObject::InitCreate(owner);
  CreateIdentityCsys(owner);
  SetNumberSolidBodies(0);
  SetDisplayHandle(0);
}

void Feature::InitCreateFeature(OM::TaggedObject* owner, const UString& strType)
{
  DBC_REQUIRE(!strType.empty());
  GeometrySet::InitCreate(owner, strType);
}

void Feature::InitCreateFeature(OM::TaggedObject* owner, const UString& strType,
                                SC_collector* collector)
{
  GeometrySet::InitCreate(owner, strType, collector);
}

void Feature::CreateIdentityCsys(OM::TaggedObject* owner)
{
  const tag_t ownerTag = owner ? owner->Tag() : NULL_TAG;
  const tag_t xform =
      XFORM_create_doubles(ownerTag, 0, Math::Point3(0.0, 0.0, 0.0), Math::Vector3(1.0, 0.0, 0.0),
                           Math::Vector3(0.0, 1.0, 0.0), 1.0);
  const tag_t csys = CSYSTEM_xform_create(ownerTag, 2, xform);
  SetCsystem(csys);
}

// ---------------------------------------------------------------------------------------------
// Names, type and plain accessors

UString Feature::GetType() const
{
  return GetObjectType();
}

bool Feature::IsSuppressed() const
{
  return GeometrySet::IsSuppressed();
}

UString Feature::GetFeatureName() const
{
  return GetUserObjectName();
}

tag_t Feature::GetTag() const
{
  return Tag();
}

void Feature::SetType(const UString& type)
{
  DBC_REQUIRE(this->GetObjectTypeImpl().empty(), "Feature already has a type");
  SetObjectTypeImpl(type);
  AddCustomizationAttributes();
}

void Feature::SetSubTypeImpl(const UString& subType)
{
  Schema::SetMember(this, m_featureSubType, subType);
}

void Feature::SetRecognitionSettings(const UString& settings)
{
  Schema::SetMember(this, m_recognitionSettings, settings);
}

tag_t Feature::GetVolume() const
{
  return m_featureVolume;
}

void Feature::SetVolume(tag_t record)
{
  OM::SetReferencedObject(this, m_featureVolumeAttId, record);
}

void Feature::SetDiagnostics(const std::vector<int>& codes)
{
  Schema::SetMember(this, m_diagnostics, codes);
}

void Feature::SetStartUdes(tag_t udes)
{
  OM::SetReferencedObject(this, m_startUdesAttId, udes);
}
void Feature::SetBottomUdes(tag_t udes)
{
  OM::SetReferencedObject(this, m_bottomUdesAttId, udes);
}
void Feature::SetFinishUdes(tag_t udes)
{
  OM::SetReferencedObject(this, m_finishUdesAttId, udes);
}

void Feature::SetDisplayHandle(unsigned label)
{
  Schema::SetMember(this, m_vectorDisplayHandle, static_cast<int>(label));
}

// ---------------------------------------------------------------------------------------------
// Attributes

IAttribute* Feature::GetAttributeByName(const UString& name) const
{
  return GetAttribute(name);
}

template <class V>
bool Feature::addAttributeValue(const UString& name, bool userDefined, IValue::ValueType kind,
                                const V& value)
{
  IAttribute* attribute = GetAttributeByName(name);
  Attribute*  created   = nullptr;
  if (!attribute)
  {
    const UString transformed = TransformAttributeName(name);
    created                   = userDefined
                                    ? static_cast<Attribute*>(AttributeOverrideUserDefinedFactory::CreateAttribute(
                                          this, transformed, kind))
                                    : static_cast<Attribute*>(
                        AttributeOverrideFactory::CreateAttribute(this, transformed, kind));
    if (!created)
      return false;
    created->SetName(name); // logs the attribute for undo first
    attribute = created;
  }
  if (attribute->GetValueType() != kind)
    return false;
  bool set = false;
  if constexpr (std::is_same_v<V, int>)
    set = SetIntegerAttributeValue(attribute, value);
  else if constexpr (std::is_same_v<V, double>)
    set = SetDoubleAttributeValue(attribute, value);
  else if constexpr (std::is_same_v<V, UString>)
    set = SetUStringAttributeValue(attribute, value);
  else
    set = SetBoolAttributeValue(attribute, value);
  (void)set;
  if (created)
    AddAttribute(created);
  return true;
}

bool Feature::AddAttributeIntegerValue(const UString& name, bool userDefined, int value)
{
  return addAttributeValue(name, userDefined, IValue::VT_INTEGER, value);
}

bool Feature::AddAttributeDoubleValue(const UString& name, bool userDefined, double value)
{
  DBC_REQUIRE(MACH_classify_double(&value) != MACH_REAL_NAN);
  if (!addAttributeValue(name, userDefined, IValue::VT_DOUBLE, value))
    return false;
  // A coordinate written by hand leads: the coordinate system follows the attributes from now on.
  if (isCsysAttributeName(name))
    SetCsystem(0);
  return true;
}

bool Feature::AddAttributeStringValue(const UString& name, bool userDefined, const UString& value)
{
  return addAttributeValue(name, userDefined, IValue::VT_USTRING, value);
}

bool Feature::AddAttributeBoolValue(const UString& name, bool userDefined, bool value)
{
  return addAttributeValue(name, userDefined, IValue::VT_BOOL, value);
}

void Feature::GetUserDefinedAttributes(std::vector<IAttribute*>& out)
{
  for (Attribute* attribute : GetAttributesRange())
    if (dynamic_cast<AttributeOverrideUserDefined*>(attribute))
      out.push_back(attribute);
}

std::vector<IAttribute*> Feature::GetOverriddenAttributes(bool excludeUserDefined) const
{
  std::vector<IAttribute*> out;
  for (Attribute* attribute : GetAttributesRange())
  {
    auto* overridable = dynamic_cast<IAttributeOverride*>(attribute);
    if (!overridable || !overridable->GetOverrideValue() ||
        !overridable->GetOverrideValue()->IsSet())
      continue;
    if (excludeUserDefined && dynamic_cast<AttributeOverrideUserDefined*>(attribute))
      continue;
    out.push_back(attribute);
  }
  return out;
}

void Feature::RemoveOverriddenAttributes(bool excludeUserDefined)
{
  for (IAttribute* attribute : GetOverriddenAttributes(excludeUserDefined))
  {
    auto* pAttributeOverride = dynamic_cast<IAttributeOverride*>(attribute);
    if (!ERROR_ALWAYS(pAttributeOverride != nullptr))
      continue;
    IValue* value = pAttributeOverride->GetOverrideValue();
    if (value && value->IsSet())
      value->Clear();
  }
}

void Feature::GetFilteredAttributes(std::vector<IAttribute*>&             out,
                                    Memory::SharedPtr<Mfg::Core::IFilter> filter) const
{
  out.clear();
  GetAttributes(out);
  if (!filter || out.empty())
    return;
  std::vector<OM::Object*> objects;
  for (IAttribute* attribute : out)
    objects.push_back(attribute->GetBaseOMObject());
  const std::vector<OM::Object*> kept = filter->Evaluate(objects);
  out.clear();
  for (OM::Object* object : kept)
    if (auto* attribute = dynamic_cast<Attribute*>(object))
      out.push_back(attribute);
}

void Feature::Lock(bool locked)
{
  IAttribute* attribute = GetAttributeByName("Locked");
  if (!attribute)
  {
    AttributeOverride* created =
        AttributeOverrideFactory::CreateAttribute(this, "Locked", IValue::VT_BOOL);
    if (!created)
      return;
    AddAttribute(created);
    attribute = created;
  }
  SetBoolAttributeValue(attribute, locked);
}

bool Feature::IsLocked() const
{
  bool locked = false;
  return GetBoolAttributeValue(GetAttributeByName("Locked"), locked) && locked;
}

// ---------------------------------------------------------------------------------------------
// Copy, clone, comparison

bool Feature::Copy(const IFeature* source)
{
  const auto* typed =
      source ? dynamic_cast<const TypedObject*>(source->GetBaseOMObject()) : nullptr;
  return typed ? Copy(typed) : false;
}

bool Feature::Copy(const TypedObject* pSource)
{
  if (!GeometrySet::Copy(pSource))
    return false;
  const auto* source = dynamic_cast<const Feature*>(pSource);
  if (!source)
    return false;
  CopyCsys(source->GetCoordinateSystem());
  std::vector<FeatureRole*> roles;
  source->GetRoles(roles);
  for (FeatureRole* role : roles)
  {
    std::vector<tag_t> entities;
    role->GetEntities(entities);
    if (FeatureRole* own = GetRole(role->GetName()))
      own->SetEntities(entities);
    else
      AddRole(role->GetName(), entities);
  }
  if (source->IsLocked() != IsLocked())
    Lock(source->IsLocked());
  return true;
}

IFeature* Feature::Clone(OM::TaggedObject*) const
{
  if (g_inClone)
    return nullptr;
  g_inClone     = true;
  CSO* dup      = const_cast<Feature*>(this)->create_dup("");
  g_inClone     = false;
  auto* feature = dynamic_cast<Feature*>(dup);
  if (!feature)
    return nullptr;
  FeatureUtils::SetDefaultFeatureName(feature);
  static_cast<IFeature*>(feature)->Copy(static_cast<const IFeature*>(this));
  return feature;
}

CSO* Feature::create_dup(const char* name)
{
  // Reached from Clone of a class that overrides neither: Clone would come back here.
  if (g_inClone)
    return nullptr;
  IFeature* clone = Clone(this);
  auto*     dup   = clone ? dynamic_cast<CSO*>(clone->GetBaseOMObject()) : nullptr;
  if (dup)
    dup->SetName(UString(name ? name : ""));
  return dup;
}

bool Feature::IsEqual(const IFeature* other)
{
  const auto* typed = other ? dynamic_cast<const ITypedObject*>(other->GetBaseOMObject()) : nullptr;
  return typed ? IsEqual(typed) : false;
}

bool Feature::IsEqual(const ITypedObject* pObject)
{
  DBC_REQUIRE(pObject != nullptr);
  if (!pObject || !GeometrySet::IsEqual(pObject))
    return false;
  const auto* other = dynamic_cast<const Feature*>(pObject->GetBaseOMObject());
  if (!other)
    return false;
  CSYSTEM*   own    = GetCoordinateSystem();
  CSYSTEM*   theirs = other->GetCoordinateSystem();
  const bool sameCs = (!own && !theirs) || (own && theirs && IsEqualCsys(theirs));
  if (!sameCs)
  {
    traceHeader();
    trace(UString::Format("Vorn::Cam::Feature %s changed. Reason: coordinate systems are not the "
                          "same",
                          GetFeatureName().utf8())
              .utf8());
    return false;
  }
  std::vector<FeatureRole*> mine, theirsRoles;
  GetRoles(mine);
  other->GetRoles(theirsRoles);
  if (mine.size() != theirsRoles.size())
  {
    traceHeader();
    trace(UString::Format("Feature %s changed. Reason: number of roles do not match (%d versus %d)",
                          GetFeatureName().utf8(), static_cast<int>(mine.size()),
                          static_cast<int>(theirsRoles.size()))
              .utf8());
    return false;
  }
  for (FeatureRole* role : mine)
  {
    FeatureRole* match = other->GetRole(role->GetName());
    if (!match || !role->IsEqual(match))
    {
      traceHeader();
      trace(UString::Format("Feature %s changed. Reason: role %s does not match",
                            GetFeatureName().utf8(), role->GetName().utf8())
                .utf8());
      return false;
    }
  }
  return true;
}

void Feature::ImplementCopyFrom(RM_entity* pEntity)
{
  auto* pSource = dynamic_cast<Feature*>(pEntity);
  DBC_REQUIRE(pSource != NULL);
  if (!pSource)
    return;
  for (const Feature* f : {static_cast<const Feature*>(this), static_cast<const Feature*>(pSource)})
  {
    DBC_REQUIRE(!OM_is_opt_att_present(f, m_obsoletedAttributesAttId));
    DBC_REQUIRE(!OM_is_opt_att_present(f, m_obsoletedLinksAttId));
    DBC_REQUIRE(!OM_is_opt_att_present(f, m_obsoletedFtrTypeAttId));
  }
  DBC_REQUIRE(this->GetCsystem() == NULL_TAG);
  const tag_t csys = pSource->GetCsystem();
  pSource->SetCsystem(NULL_TAG);
  SetCsystem(csys);

  MoveLinkSetFrom(pSource, m_rolesAttId);
  MoveArrayFrom(pSource, m_solidBodiesAttId);
  MoveArrayFrom(pSource, m_subFeaturesAttId);
  MoveArrayFrom(pSource, m_diagnosticsAttId);

  DBC_REQUIRE(this->GetSubTypeImpl().empty());
  SetSubTypeImpl(pSource->GetSubTypeImpl());

  DBC_REQUIRE(this->GetPrototypeFeature() == NULL);
  IFeature* prototype = pSource->GetPrototypeFeature();
  pSource->SetPrototypeFeature(nullptr);
  SetPrototypeFeature(prototype);

  DBC_REQUIRE(this->GetVolume() == NULL_TAG);
  const tag_t volume = pSource->GetVolume();
  pSource->SetVolume(NULL_TAG);
  SetVolume(volume);

  DBC_REQUIRE(this->GetStartUdes() == NULL_TAG);
  DBC_REQUIRE(this->GetBottomUdes() == NULL_TAG);
  DBC_REQUIRE(this->GetFinishUdes() == NULL_TAG);
  const tag_t start = pSource->GetStartUdes(), bottom = pSource->GetBottomUdes(),
              finish = pSource->GetFinishUdes();
  pSource->SetStartUdes(NULL_TAG);
  pSource->SetBottomUdes(NULL_TAG);
  pSource->SetFinishUdes(NULL_TAG);
  SetStartUdes(start);
  SetBottomUdes(bottom);
  SetFinishUdes(finish);
}

void Feature::Convert(int version)
{
  GeometrySet::Convert(version);
  if (OM_is_opt_att_present(this, m_obsoletedFtrTypeAttId))
  {
    const OM::Value stored = OM_ask_opt_att(this, m_obsoletedFtrTypeAttId);
    if (GetObjectTypeImpl().empty() && !stored.items.empty())
    {
      const OM::Scalar& item = stored.items.front();
      if (const auto* text = std::get_if<UString>(&item))
        SetObjectTypeImpl(*text);
      else if (const auto* narrow = std::get_if<std::string>(&item))
        SetObjectTypeImpl(UString(narrow->c_str()));
    }
    OM_remove_opt_att(this, m_obsoletedFtrTypeAttId);
  }
  if (OM_is_opt_att_present(this, m_obsoletedAttributesAttId))
  {
    const OM::Value stored = OM_ask_opt_att(this, m_obsoletedAttributesAttId);
    OM_remove_opt_att(this, m_obsoletedAttributesAttId);
    for (const OM::Scalar& item : stored.items)
    {
      const tag_t* t       = std::get_if<tag_t>(&item);
      auto*        pAttrib = t ? OM::TagToTypedPointer<Attribute>(*t) : nullptr;
      DBC_REQUIRE(pAttrib != NULL);
      if (!pAttrib)
        continue;
      if (GetAttribute(pAttrib->GetName()))
        UPDATE_log_object_to_delete(pAttrib);
      else
        AddAttribute(pAttrib);
    }
  }
  if (OM_is_opt_att_present(this, m_obsoletedLinksAttId))
  {
    const OM::Value stored = OM_ask_opt_att(this, m_obsoletedLinksAttId);
    OM_remove_opt_att(this, m_obsoletedLinksAttId);
    for (const OM::Scalar& item : stored.items)
    {
      const tag_t* t = std::get_if<tag_t>(&item);
      if (!t || !dynamic_cast<OM::TaggedObject*>(TAG_ask_pointer_of_tag(*t)))
        continue;
      if (FeatureUtils::EnsureIsFullyLoaded(*t))
        InsertEntity(*t);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Prototype and instances

IFeature* Feature::GetPrototypeFeature() const
{
  auto* prototype = OM::TagToTypedPointer<Feature>(m_prototypeFeature);
  return prototype ? static_cast<IFeature*>(prototype) : nullptr;
}

void Feature::SetPrototypeFeature(IFeature* prototype)
{
  if (m_prototypeFeature != NULL_TAG)
    UPDATE_log_entity_changed(m_prototypeFeature, kChangedCsys);
  OM::Object* object = prototype ? prototype->GetBaseOMObject() : nullptr;
  OM::SetReferencedObject(this, m_prototypeFeatureAttId, object);
  UPDATE_log_object_changed(this, kChangedCsys);
}

void Feature::GetInstances(std::vector<IFeature*>& out) const
{
  const UString type = GetType();
  for (OM::Object* object : OM_ask_referencing_top_objects(this, ThisClassId))
  {
    auto* feature = dynamic_cast<Feature*>(object);
    if (feature && feature != this && feature->m_prototypeFeature == Tag() &&
        feature->GetType() == type)
      out.push_back(feature);
  }
}

// ---------------------------------------------------------------------------------------------
// Object-model hooks and host operations

void Feature::cascade_disconnect()
{
  const std::vector<tag_t> roles = OM_ask_links(this, m_rolesAttId);
  if (!roles.empty())
    OM_remove_all_links(this, m_rolesAttId);
  const tag_t csys  = m_coordinateSystem;
  const tag_t xform = xformTag();
  if (csys != NULL_TAG)
    OM::SetReferencedObject(this, m_coordinateSystemAttId, NULL_TAG);
  DeleteUnheldObjects(roles);
  DeleteUnheldObjects({csys});
  DeleteUnheldObjects({xform}); // held by the coordinate system's parameters until it went
  GeometrySet::cascade_disconnect();
}

void Feature::implement_destroy()
{
  if (m_vectorDisplayHandle != 0)
    DSS_TEMP_delete_by_label(m_vectorDisplayHandle, &kAllViews, 1);
  DeleteSubFeatures();
  if (m_prototypeFeature != NULL_TAG)
    UPDATE_log_entity_changed(m_prototypeFeature, kChangedCsys);
}

void Feature::implement_notify_on_update(OM::MethodicObject*, const OM::AttributeId& attribute,
                                         OM::MethodicObject*, const OM::ChangedFlags&, bool* pass)
{
  if (attribute == m_featureVolumeAttId || attribute == m_solidBodiesAttId)
  {
    if (pass)
      *pass = false;
    UPDATE_log_object_changed(this, kChangedAttributes);
  }
  else if (attribute == m_prototypeFeatureAttId)
  {
    if (auto* prototype = OM::TagToTypedPointer<Feature>(m_prototypeFeature))
      TypedObject::Copy(prototype);
    UPDATE_log_object_changed(this, kChangedCsys);
  }
}

void Feature::implement_on_reference_deleted(OM::MethodicObject*, const OM::AttributeId& attribute,
                                             OM::MethodicObject*, OM_deleted_ref_action_t* action)
{
  if (attribute == m_solidBodiesAttId && action)
    *action = OM_deleted_ref_update_referrer;
}

void Feature::implement_post_load()
{
  // Loaded preview bodies stay out of sight until the feature is asked to show them.
  for (tag_t body : m_solidBodies)
    if (body != NULL_TAG)
      FeatureUtils::HideZqBody(body);
}

bool Feature::can_update() const
{
  return CanUpdate() ? GeometrySet::can_update() : true;
}

char* Feature::ask_journal_class_name() const
{
  return SM_string_copy("ZQOpen.CAM.FBM.Feature");
}

void Feature::do_undelay_action(int, std::uint32_t flags, void*)
{
  UPDATE_log_object_changed(this, flags);
}

void Feature::highlight(const Display::IHighlightContext& context)
{
  GeometrySet::highlight(context);
  HighlightCSys(context);
}

// ---------------------------------------------------------------------------------------------
// Coordinate system

CSYSTEM* Feature::GetCoordinateSystem() const
{
  return m_coordinateSystem ? OM::TagToTypedPointer<CSYSTEM>(m_coordinateSystem) : nullptr;
}

void Feature::SetCsystem(unsigned csys)
{
  OM::SetReferencedObject(this, m_coordinateSystemAttId, static_cast<tag_t>(csys));
}

tag_t Feature::xformTag() const
{
  CSYSTEM* csys = GetCoordinateSystem();
  if (!csys)
    return NULL_TAG;
  auto* parms = dynamic_cast<CSYSTEM_xform_parms*>(csys->GetParms());
  return parms ? parms->GetXform() : NULL_TAG;
}

bool Feature::SetCoordinateSystem(Math::Point3& origin, Math::Vector3& vecAxisX,
                                  Math::Vector3& vecAxisY)
{
  DBC_REQUIRE(!vecAxisX.IsZero(MFGFTR_TOLERANCE_ANGLE));
  DBC_REQUIRE(!vecAxisY.IsZero(MFGFTR_TOLERANCE_ANGLE));
  const tag_t xform = xformTag();
  if (xform == NULL_TAG)
    return false;
  XFORM_set_point(xform, origin);
  XFORM_set_xy_directions(xform, vecAxisX, vecAxisY);
  SO_update_called_from_replace(m_coordinateSystem, 2);
  SyncCoordinateAttributes();
  return true;
}

bool Feature::GetPosition(Math::Point3& position) const
{
  const tag_t xform = xformTag();
  if (xform == NULL_TAG)
    return false;
  position = XFORM_ask_point(xform);
  return true;
}

bool Feature::ask_attention_point(DSS_attention_point_context_s* context) const
{
  const tag_t xform = xformTag();
  if (!context || xform == NULL_TAG)
    return false;
  const Math::Point3 origin = XFORM_ask_point(xform);
  for (int i = 0; i < 3; ++i)
    context->attention_point[i] = origin[i];
  return true;
}

bool Feature::GetAxisX(Math::Vector3& axis) const
{
  const tag_t xform = xformTag();
  if (xform == NULL_TAG)
    return false;
  axis = XFORM_ask_x_direction(xform);
  return true;
}

bool Feature::GetAxisY(Math::Vector3& axis) const
{
  const tag_t xform = xformTag();
  if (xform == NULL_TAG)
    return false;
  axis = XFORM_ask_y_direction(xform);
  return true;
}

bool Feature::GetAxisZ(Math::Vector3& axis) const
{
  const tag_t xform = xformTag();
  if (xform == NULL_TAG)
    return false;
  axis = XFORM_ask_z_direction(xform);
  return true;
}

bool Feature::CopyCsys(CSYSTEM* source)
{
  return FeatureUtils::CopyCSystem(source, GetCoordinateSystem());
}

bool Feature::IsEqualCsys(CSYSTEM* pCsysB) const
{
  DBC_REQUIRE(pCsysB != NULL);
  CSYSTEM* pCsysA     = GetCoordinateSystem();
  auto*    pCYSParmsA = pCsysA ? dynamic_cast<CSYSTEM_xform_parms*>(pCsysA->GetParms()) : nullptr;
  auto*    pCYSParmsB = pCsysB ? dynamic_cast<CSYSTEM_xform_parms*>(pCsysB->GetParms()) : nullptr;
  DBC_REQUIRE(pCYSParmsA != NULL && pCYSParmsB != NULL);
  if (!pCYSParmsA || !pCYSParmsB)
    return false;
  const double       tolerance = EQ_ask_length_tolerance();
  const Math::Point3 a = pCsysA->GetOrigin(), b = pCsysB->GetOrigin();
  const double       dx = a.X() - b.X(), dy = a.Y() - b.Y(), dz = a.Z() - b.Z();
  if (std::sqrt(dx * dx + dy * dy + dz * dz) > tolerance)
    return false;
  double ma[9], mb[9];
  pCsysA->GetMatrix(ma);
  pCsysB->GetMatrix(mb);
  for (int i = 0; i < 9; ++i)
    if (std::fabs(ma[i] - mb[i]) > tolerance)
      return false;
  return true;
}

void Feature::GetCSysAttrNames(std::vector<UString>& names)
{
  for (const char* name : kCsysAttributeNames)
    names.emplace_back(name);
}

bool Feature::UpdateCoordinateAttributes()
{
  const tag_t xform = xformTag();
  if (xform == NULL_TAG)
    return false;
  Math::Point3  origin = XFORM_ask_point(xform);
  Math::Vector3 x      = XFORM_ask_x_direction(xform);
  Math::Vector3 z      = XFORM_ask_z_direction(xform);
  Math::Vector3 d(-z.X(), -z.Y(), -z.Z());
  if (Memory::SharedPtr<Geometry::IBody> body = GetPartBody())
  {
    const tag_t bodyTag = body->GetTag();
    if (OCC_is_occurrence(bodyTag))
    {
      double in[3] = {origin.X(), origin.Y(), origin.Z()}, out[3];
      OCC_untransform_point(bodyTag, in, out);
      origin = Math::Point3(out[0], out[1], out[2]);
      for (Math::Vector3* v : {&x, &d})
      {
        double vin[3] = {v->X(), v->Y(), v->Z()}, vout[3];
        OCC_untransform_direction(bodyTag, vin, vout);
        *v = Math::Vector3(vout[0], vout[1], vout[2]);
      }
    }
  }
  const double values[9] = {origin.X(), origin.Y(), origin.Z(), d.X(), d.Y(),
                            d.Z(),      x.X(),      x.Y(),      x.Z()};
  bool         bSuccess  = true;
  for (int i = 0; i < 9 && bSuccess; ++i)
    if (IAttribute* attribute = GetAttributeByName(kCsysAttributeNames[i]))
      bSuccess = UpdateAttributeValue(attribute, values[i]);
  DBC_ENSURE(bSuccess);
  return bSuccess;
}

bool Feature::EraseCoordinateAttributes()
{
  bool cleared = true;
  for (const char* name : kCsysAttributeNames)
  {
    IAttribute* attribute = GetAttributeByName(name);
    if (!attribute)
      continue;
    if (IValue* own = attribute->GetValue())
    {
      own->Clear();
      cleared = cleared && !own->IsSet();
    }
    if (auto* overridable = dynamic_cast<IAttributeOverride*>(attribute))
      if (IValue* value = overridable->GetOverrideValue())
      {
        value->Clear();
        cleared = cleared && !value->IsSet();
      }
  }
  return cleared;
}

void Feature::SyncCoordinateAttributes()
{
  try
  {
    bool bSuccess = UpdateCoordinateAttributes();
    if (!bSuccess)
      bSuccess = EraseCoordinateAttributes();
    DBC_ENSURE(bSuccess);
  }
  catch (...)
  {
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error.Stamp(__FILE__, __LINE__);
    error.Report();
  }
}

void Feature::UpdateCSys()
{
  // The coordinate system gives way to overridden coordinate attributes.
  Memory::SharedPtr<Mfg::Core::IFilter> filter =
      Fbm::FilterFactory::MakeFilter(Fbm::FilterFactory::FILTER_FEATURE_ATTRIBUTE, "", true);
  Memory::SharedPtr<IFilterAttribute> attributeFilter =
      Memory::DynamicCast<IFilterAttribute>(filter);
  if (!attributeFilter)
    return;
  std::vector<UString> names;
  GetCSysAttrNames(names);
  attributeFilter->SetOverriddenOnly();
  attributeFilter->SetAttributeNames(names);
  std::vector<IAttribute*> overridden;
  GetFilteredAttributes(overridden, filter);
  if (!overridden.empty())
    SetCsystem(0);
}

bool Feature::GetAlternativePositionDirection(Math::Point3& p, Math::Vector3& d)
{
  if (!HasAlternativeDirection())
    return false;
  const double depth = GetFeatureDepth();
  if (!(depth > -EQ_ask_length_tolerance()))
    return false;
  Math::Vector3 z;
  Math::Point3  position;
  if (!GetAxisZ(z) || !GetPosition(position))
    return false;
  d = Math::Vector3(-z.X(), -z.Y(), -z.Z());
  p = Math::Point3(position.X() + depth * d.X(), position.Y() + depth * d.Y(),
                   position.Z() + depth * d.Z());
  return true;
}

bool Feature::CanFlipDirection()
{
  return HasAlternativeDirection();
}

void Feature::FlipDirection(bool keepReference)
{
  Math::Point3  p;
  Math::Vector3 d;
  if (!GetAlternativePositionDirection(p, d))
    return;
  const tag_t xform = xformTag();
  if (xform == NULL_TAG)
    return;
  const Math::Vector3 x     = XFORM_ask_x_direction(xform);
  double              angle = 0.0;
  GetRotationOffset(angle);
  // x rotated about d by -angle (Rodrigues), then y = d x x'.
  const double        c = std::cos(-angle), s = std::sin(-angle);
  const double        dot = d.X() * x.X() + d.Y() * x.Y() + d.Z() * x.Z();
  const Math::Vector3 cross(d.Y() * x.Z() - d.Z() * x.Y(), d.Z() * x.X() - d.X() * x.Z(),
                            d.X() * x.Y() - d.Y() * x.X());
  Math::Vector3       xr(x.X() * c + cross.X() * s + d.X() * dot * (1 - c),
                         x.Y() * c + cross.Y() * s + d.Y() * dot * (1 - c),
                         x.Z() * c + cross.Z() * s + d.Z() * dot * (1 - c));
  Math::Vector3       yr(d.Y() * xr.Z() - d.Z() * xr.Y(), d.Z() * xr.X() - d.X() * xr.Z(),
                         d.X() * xr.Y() - d.Y() * xr.X());
  XFORM_set_point(xform, p);
  XFORM_set_xy_directions(xform, xr, yr);
  const tag_t csys = m_coordinateSystem;
  SO_update_called_from_replace(csys, 2);
  if (!keepReference)
    SetCsystem(0);
  SetCsystem(csys);
  RedrawDirVectors(true);
  UPDATE_do_update_hidden();
  DBC_ENSURE(XFORM_ask_z_direction(xform).Equals(d, MFGFTR_TOLERANCE_ANGLE));
}

// ---------------------------------------------------------------------------------------------
// Direction vectors on screen

void Feature::SetDisplayVectors(bool on)
{
  g_displayVectors = on;
}
bool Feature::GetDisplayVectors()
{
  return g_displayVectors;
}
void Feature::SetDirVectorColors(int direction, int alternative)
{
  g_directionColour  = direction;
  g_alternativeColor = alternative;
}
int Feature::GetAltDirColor()
{
  return g_alternativeColor;
}

void Feature::DrawDirVectors()
{
  CSYSTEM*    csys  = GetCoordinateSystem();
  const tag_t xform = xformTag();
  if (!csys || xform == NULL_TAG)
    return;
  const Math::Point3 origin = XFORM_ask_point(xform);
  const double       at[3]  = {origin.X(), origin.Y(), origin.Z()};
  double             matrix[9];
  csys->GetMatrix(matrix);
  const char* const labels[3] = {"X", "Y", "Z"};
  DSS_TEMP_display_coordinate_system(&kAllViews, 4, at, matrix, 1.0, labels);
}

void Feature::DoDrawDirVectors(bool draw)
{
  if (!g_displayVectors)
    return;
  if (draw)
  {
    DrawDirVectors();
    return;
  }
  if (m_vectorDisplayHandle != 0)
  {
    DSS_TEMP_delete_by_label(m_vectorDisplayHandle, &kAllViews, 1);
    SetDisplayHandle(0);
  }
}

void Feature::RedrawDirVectors(bool)
{
  if (m_vectorDisplayHandle == 0)
    return;
  DoDrawDirVectors(false);
  SetDisplayHandle(static_cast<unsigned>(DSS_TEMP_new_label()));
  DoDrawDirVectors(true);
  DSS_TEMP_end_label();
}

void Feature::HighlightCSys(const Display::IHighlightContext& context)
{
  if (context.IsHighlight())
  {
    if (m_vectorDisplayHandle == 0)
    {
      SetDisplayHandle(static_cast<unsigned>(DSS_TEMP_new_label()));
      DoDrawDirVectors(true);
      DSS_TEMP_end_label();
    }
  }
  else if (context.IsUnhighlight())
    DoDrawDirVectors(false);
}

// ---------------------------------------------------------------------------------------------
// Links (IFeatureLink)

bool Feature::InsertLink(OM::TaggedObject* link)
{
  return link ? InsertEntity(link->Tag()) : false;
}

bool Feature::RemoveLink(OM::TaggedObject* link)
{
  return link ? OM_remove_link(this, m_entitiesAttId, link->Tag()) : false;
}

OM::TaggedObject* Feature::GetLink(int index0) const
{
  DBC_REQUIRE(index0 >= 0);
  DBC_REQUIRE(index0 < this->GetLinkCount());
  if (index0 < 0 || index0 >= GetLinkCount())
    return nullptr;
  const tag_t entity = GetEntity(index0);
  return entity ? dynamic_cast<OM::TaggedObject*>(TAG_ask_pointer_of_tag(entity)) : nullptr;
}

int Feature::GetLinkCount() const
{
  return GetEntityCount();
}

void Feature::RemoveAllLinks()
{
  RemoveAllEntities();
}

bool Feature::HasLink(OM::TaggedObject* link)
{
  return link ? HasEntity(link->Tag()) : false;
}

// ---------------------------------------------------------------------------------------------
// Geometry (IGeometry)

void Feature::GetGeometry(std::vector<tag_t>& entities) const
{
  for (tag_t link : OM_ask_links(this, m_entitiesAttId))
    if (isUsable(link))
      appendOnce(entities, link);
}

void Feature::GetFaces(std::vector<tag_t>& faces) const
{
  int type = 0, subtype = 0;
  for (tag_t link : OM_ask_links(this, m_entitiesAttId))
    if (entityType(link, type, subtype) && type == VK_solid_entity_type &&
        subtype == VK_solid_face_subtype && isUsable(link))
      appendOnce(faces, link);
}

void Feature::GetEdges(std::vector<tag_t>& edges) const
{
  int type = 0, subtype = 0;
  for (tag_t link : OM_ask_links(this, m_entitiesAttId))
    if (entityType(link, type, subtype) && type == VK_solid_entity_type &&
        subtype == VK_solid_edge_subtype && isUsable(link))
      appendOnce(edges, link);
  std::vector<tag_t> faces;
  GetFaces(faces);
  for (tag_t face : faces)
    for (tag_t edge : throughOccurrence(face, &VK_face_ask_edges_sm))
      appendOnce(edges, edge);
}

void Feature::GetArcs(std::vector<tag_t>& arcs) const
{
  int type = 0, subtype = 0;
  for (tag_t link : OM_ask_links(this, m_entitiesAttId))
    if (entityType(link, type, subtype) && (type == 5 || type == 6) && isUsable(link))
      appendOnce(arcs, link);
}

void Feature::GetPoints(std::vector<tag_t>& points) const
{
  int type = 0, subtype = 0;
  for (tag_t link : OM_ask_links(this, m_entitiesAttId))
    if (entityType(link, type, subtype) && type == 2 && isUsable(link))
      appendOnce(points, link);
}

Memory::SharedPtr<Geometry::IBody> Feature::GetPartBody() const
{
  std::vector<tag_t> entities;
  GetGeometry(entities);
  if (entities.empty())
    return Memory::SharedPtr<Geometry::IBody>();
  const tag_t body = ES_solid_ask_body(entities.front());
  if (body == NULL_TAG)
    return Memory::SharedPtr<Geometry::IBody>();
  return Geometry::Factory::GetBody(body, 0, 2);
}

bool Feature::Contains(tag_t entity) const
{
  int type = 0, subtype = 0;
  try
  {
    if (!entityType(entity, type, subtype) || type != VK_solid_entity_type)
      return HasEntity(entity);
    switch (subtype)
    {
    case VK_solid_body_subtype:
    {
      if (GetEntityCount() == 0)
        return false;
      return solidBodyOf(GetEntity(0)) == entity;
    }
    case VK_solid_face_subtype:
      return HasEntity(entity);
    case VK_solid_edge_subtype:
    {
      if (HasEntity(entity))
        return true;
      for (tag_t face : throughOccurrence(entity, &VK_edge_ask_faces_sm))
        if (Contains(face))
          return true;
      return false;
    }
    default:
      return false;
    }
  }
  catch (Error::Exception& e)
  {
    e.Stamp(__FILE__, __LINE__);
    e.Report();
    return false;
  }
}

void Feature::GetCutVolumes(std::vector<tag_t>& bodies) const
{
  for (tag_t body : m_solidBodies)
    if (body != NULL_TAG)
      bodies.push_back(body);
}

void Feature::GetGeometryRoles(std::vector<UString>& roles) const
{
  for (tag_t t : OM_ask_links(this, m_rolesAttId))
    if (auto* role = OM::TagToTypedPointer<FeatureRole>(t))
      if (role->HasEntities() &&
          std::find(roles.begin(), roles.end(), role->GetName()) == roles.end())
        roles.push_back(role->GetName());
  std::stable_sort(roles.begin(), roles.end(),
                   [](const UString& a, const UString& b)
                   { return UString::CollatingComparatorNoCase()(a, b); });
}

void Feature::GetGeometryByRole(const UString& name, std::vector<tag_t>& entities) const
{
  if (FeatureRole* role = GetRole(name))
    role->GetEntities(entities);
}

// ---------------------------------------------------------------------------------------------
// Roles

void Feature::AddRole(const UString& strName, const std::vector<tag_t>& entities)
{
  DBC_REQUIRE(this->GetRole(strName) == NULL);
  if (entities.empty())
    return;
  FeatureRole* role = FeatureRoleFactory::CreateRole(this, strName, entities);
  if (role)
    OM_add_link(this, m_rolesAttId, role->Tag());
}

FeatureRole* Feature::GetRole(const UString& name) const
{
  for (tag_t t : OM_ask_links(this, m_rolesAttId))
    if (auto* role = OM::TagToTypedPointer<FeatureRole>(t))
      if (role->GetName() == name)
        return role;
  return nullptr;
}

void Feature::GetRoles(std::vector<FeatureRole*>& roles) const
{
  roles.clear();
  for (tag_t t : OM_ask_links(this, m_rolesAttId))
    if (auto* role = OM::TagToTypedPointer<FeatureRole>(t))
      roles.push_back(role);
  std::stable_sort(roles.begin(), roles.end(),
                   [](const FeatureRole* a, const FeatureRole* b)
                   { return a->GetName().collate(b->GetName()) < 0; });
}

void Feature::RemoveAllRoles()
{
  const std::vector<tag_t> roles = OM_ask_links(this, m_rolesAttId);
  OM_remove_all_links(this, m_rolesAttId);
  for (tag_t t : roles)
    if (OM::Object* role = TAG_ask_pointer_of_tag(t))
      UPDATE_log_object_to_delete(role);
}

// ---------------------------------------------------------------------------------------------
// Bodies

int Feature::GetNumberSolidBodies() const
{
  return Schema::GetArrayCount(this, m_solidBodiesAttId);
}

void Feature::SetNumberSolidBodies(int count)
{
  OM_vset_array_length(this, m_solidBodiesAttId, count);
}

tag_t Feature::GetSolidBody(int index) const
{
  return OM::TagVla::GetTagValue(this, m_solidBodiesAttId, index);
}

void Feature::SetSolidBody(int index, tag_t body)
{
  OM::TagVla::SetTwoWayTagValue(this, m_solidBodiesAttId, index, body);
}

void Feature::SetSolidBodies(const std::vector<tag_t>& bodies)
{
  SetNumberSolidBodies(0);
  for (tag_t body : bodies)
    SetSolidBody(GetNumberSolidBodies(), body);
}

void Feature::AddBody(tag_t body)
{
  const int index = GetNumberSolidBodies();
  SetSolidBody(index, body);
  // The body's host object carries the name, so it is saved and reloaded with the part.
  if (Solid::SolidEntity* entity = Solid::ObjectOf(body))
    entity->SetUserObjectName(UString::Format("%s_solid%d", GetFeatureName().utf8(), index + 1));
}

void Feature::RemoveBody(tag_t body)
{
  const int count = GetNumberSolidBodies();
  for (int i = 0; i < count; ++i)
    if (GetSolidBody(i) == body)
    {
      OM_remove_elems(this, m_solidBodiesAttId, i, 1);
      deleteBody(body);
      return;
    }
}

double Feature::GetVolumetricSize() const
{
  double total = 0.0;
  for (tag_t body : m_solidBodies)
    if (body != NULL_TAG)
    {
      const double volume = GetBodyVolume(body);
      if (volume > 0.0)
        total += volume;
    }
  return total;
}

IFeature* Feature::IsCutVolumeOfFeature(tag_t entity)
{
  int type = 0, subtype = 0;
  if (!entityType(entity, type, subtype) || type != VK_solid_entity_type)
    return nullptr;
  const tag_t body = ES_solid_ask_body(entity);
  if (body == NULL_TAG)
    return nullptr;
  for (tag_t t : OM::AllObjects())
    if (auto* feature = OM::TagToTypedPointer<Feature>(t))
    {
      const std::vector<tag_t>& bodies = feature->m_solidBodies;
      if (std::find(bodies.begin(), bodies.end(), body) != bodies.end())
        return feature;
    }
  return nullptr;
}

void Feature::CalculateVolume(IVolumeCalculator* calculator)
{
  CalculateDisplayVolume(calculator, COLOR_ask_closest_color_in_displayed_part(146), 70);
}

std::vector<int> Feature::CalculateShape(IVolumeCalculator* calculator) const
{
  return calculator ? calculator->CreateFeatureBodies() : std::vector<int>();
}

void Feature::CalculateDisplayVolume(IVolumeCalculator* calculator, int colour, int translucency)
{
  bool blank = true;
  for (int count = GetNumberSolidBodies(); count > 0;)
  {
    const tag_t body = GetSolidBody(0);
    blank            = FeatureUtils::RemoveZqBody(body);
    RemoveBody(body);
    const int now = GetNumberSolidBodies();
    if (now >= count)
      break;
    count = now;
  }
  std::vector<IFeature*> subFeatures;
  GetSubFeatures(subFeatures);
  for (IFeature* sub : subFeatures)
    if (Feature* subFeature = asFeature(sub))
      for (tag_t body : subFeature->m_solidBodies)
        if (body != NULL_TAG)
          FeatureUtils::RemoveZqBody(body);
  const std::vector<int> shape = CalculateShape(calculator);
  std::vector<tag_t>     made;
  for (int kernelBody : shape)
  {
    const tag_t body =
        FeatureUtils::CreateZqBody(static_cast<tag_t>(kernelBody), colour, translucency, true);
    if (body != NULL_TAG)
    {
      // The body is measured in the feature's part units from now on.
      Kernel::SetBodyPart(body, PART_ask_part_of_object(Tag()));
      AddBody(body);
      made.push_back(body);
    }
  }
  FeatureUtils::BlankZqBodies(made, blank);
}

// ---------------------------------------------------------------------------------------------
// Sub-features

Feature* Feature::GetSubFeature(int index) const
{
  return Schema::GetReferenceElementAs<Feature>(this, m_subFeaturesAttId, index);
}

int Feature::GetNumberSubFeatures() const
{
  return Schema::GetArrayCount(this, m_subFeaturesAttId);
}

std::vector<Feature*> Feature::GetSubFeaturesRange() const
{
  std::vector<Feature*> out;
  for (tag_t t : m_subFeatures)
    out.push_back(OM::TagToTypedPointer<Feature>(t));
  return out;
}

void Feature::SetSubFeature(int index, Feature* feature)
{
  Schema::SetReferenceElement(this, m_subFeaturesAttId, index, feature);
}

void Feature::SetNumberSubFeatures(int count)
{
  OM_vset_array_length(this, m_subFeaturesAttId, count);
}

void Feature::GetSubFeatures(std::vector<IFeature*>& subFeatures) const
{
  for (tag_t t : m_subFeatures)
    if (auto* feature = OM::TagToTypedPointer<Feature>(t))
      subFeatures.push_back(feature);
  std::stable_sort(subFeatures.begin(), subFeatures.end(),
                   [](IFeature* a, IFeature* b) { return heightOf(a) > heightOf(b); });
}

void Feature::SetSubFeatures(std::vector<IFeature*>& features)
{
  DeleteSubFeatures();
  for (IFeature* feature : features)
  {
    Feature* pFeature = asFeature(feature);
    DBC_REQUIRE(pFeature != NULL);
    if (pFeature)
      SetSubFeature(GetNumberSubFeatures(), pFeature);
  }
}

void Feature::DeleteSubFeatures()
{
  const std::vector<tag_t> subFeatures = m_subFeatures;
  if (!subFeatures.empty())
    SetNumberSubFeatures(0);
  for (tag_t t : subFeatures)
    if (OM::Object* feature = TAG_ask_pointer_of_tag(t))
      UPDATE_log_object_to_delete(feature);
}
} // namespace Vorn::Cam
