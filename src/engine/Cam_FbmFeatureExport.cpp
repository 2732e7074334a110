// Engine features into host feature records: frames, attributes, roles, sub-features.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/DBC.h"

#include "fbm/FbmObjectModel.h"
#include "fbm/QivClass.h"
#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "fbm/QivValues.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_SubFeature.h"
#include "foundation/Cam_TypedObject.h"
#include "kernel/GeometryFactory.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/NCFEAT_mapped.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/AttributeFactory.h"
#include "part/Csystem.h"
#include "part/FeatureRole.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "sys/Debug.h"
#include "sys/Vec3.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace Vorn::Cam
{
namespace
{
// Works byte by byte. The lambda takes an unsigned char because std::toupper is undefined for
// negative values, which a plain char can hold for the bytes of non-ASCII text.
std::string upper(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The assembly occurrence a feature's body stands for; NULL_TAG for a body of the part itself.
tag_t occurrenceOfBody(const IFeature* feature)
{
  // A record names its body itself; the geometry factory answers only bodies of the kernel, not
  // their occurrences in an assembly.
  if (const auto* record = dynamic_cast<const NCFEAT*>(feature))
  {
    // A record that names a body settles the question here, even when that body is no occurrence.
    // Only a NULL_TAG lets the search go on to the geometry interface.
    const tag_t body = record->ask_feature_body_tag();
    if (body != NULL_TAG)
      return OCC_is_occurrence(body) ? body : NULL_TAG;
  }
  const auto* geometry = dynamic_cast<const IGeometry*>(feature);
  if (geometry == nullptr)
    return NULL_TAG;
  const auto body = geometry->GetPartBody();
  if (!body)
    return NULL_TAG;
  const tag_t tag = body->GetTag();
  return tag != NULL_TAG && OCC_is_occurrence(tag) ? tag : NULL_TAG;
}

// A member type that lists geometry: a list whose items are engine geometry references.
bool isGeometryList(const QivClass* type)
{
  const auto* list = dynamic_cast<const QivObjListClass*>(type);
  if (list == nullptr || list->getItemClass() == nullptr)
    return false;
  // Climbs the superclass chain, so a list of a class derived from a geometry reference counts
  // too. A list without an item class was turned away above.
  for (const QivClass* c = list->getItemClass(); c != nullptr; c = c->getSuper())
    if (c->getName() == QivFbmObjectModel::DatumGeometryTypeName ||
        c->getSimpleName() == "DatumGeometry" || c->getSimpleName() == "RefGeometry")
      return true;
  return false;
}
} // namespace

// The member exchangers are all bound to the same engine as this object, so the frames, attributes
// and geometry of one export refer to one engine.
FbmObjectExchanger::FbmObjectExchanger(FbmEngine* engine)
    : Vorn::Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmObjectExchanger(engine),
      _attrExchanger(engine), _rsetExchanger(engine), _paramExchanger(engine),
      _ncmExchanger(engine), _udeExchanger(engine), _cutLevelExchanger(engine),
      _stepOverExchanger(engine), _subOpExchanger(engine)
{
  RDEBUG_register_token(dumpLibToolCacheVariableName);
  RDEBUG_register_token(clearLibToolCacheVariableName);
}

FbmObjectExchanger::~FbmObjectExchanger()
{
  _currentSetup = nullptr;
}

// Reads the feature's frame as the engine sees it, from the coordinate system if there is one and
// otherwise from the record's first point and direction. The outputs are assigned only at the end,
// so a false result leaves the caller's variables as they were.
bool FbmObjectExchanger::_getZqFeaturePosition(const IFeature* feature, Math::Point3& origin,
                                               Math::Vector3& xDirection, Math::Vector3& zDirection,
                                               bool transform)
{
  const auto* record = dynamic_cast<const Feature*>(feature);
  DBC_REQUIRE(record != nullptr, "the feature is a Feature");
  if (record == nullptr)
    return false;
  double o[3], x[3], z[3];
  if (const CSYSTEM* csys = feature->GetCoordinateSystem())
  {
    // The matrix holds one axis after another: elements 0 to 2 are X and 6 to 8 are Z. Y, in 3 to
    // 5, is not read because X and Z already determine it.
    double matrix[9];
    csys->GetMatrix(matrix);
    const Math::Point3 p = csys->GetOrigin();
    for (int i = 0; i < 3; ++i)
    {
      o[i] = p[i];
      x[i] = matrix[i];
      z[i] = matrix[6 + i];
    }
  }
  else
  {
    auto* ncfeat = dynamic_cast<NCFEAT*>(const_cast<IFeature*>(feature));
    if (ncfeat == nullptr)
      return false;
    std::vector<Math::Vector3> directions;
    std::vector<Math::Point3>  points;
    // Both a direction and a point are needed, because the first of each is read without a further
    // check.
    if (ncfeat->ask_vectors(directions, points) != 0 || directions.empty() || points.empty())
      return false;
    for (int i = 0; i < 3; ++i)
    {
      o[i] = points[0][i];
      z[i] = directions[0][i];
    }
    // The record gives only an axis here, so X is just some direction square to it; no meaning
    // should be read into its rotation about Z.
    VEC3_ask_perpendicular(z, x);
  }
  // The flag given to transformPos is the opposite of the one in _setZqFeaturePosition. Keep the
  // two opposed, or a frame written for an occurrence will not read back as the same frame.
  if (transform)
    if (const tag_t occurrence = occurrenceOfBody(feature); occurrence != NULL_TAG)
      Vorn::Mfg::Core::FbmExchanger::transformPos(occurrence, true, o, x, z);
  origin     = Math::Point3(o);
  xDirection = Math::Vector3(x[0], x[1], x[2]);
  // Host and engine point Z in opposite directions: a host axis of (0, 0, -1) is reported as (0,
  // 0, 1). _setZqFeaturePosition flips it back, so a change of sign has to be made in both.
  zDirection = Math::Vector3(-z[0], -z[1], -z[2]);
  return true;
}

bool FbmObjectExchanger::_setZqFeaturePosition(IFeature* feature, const Math::Point3& origin,
                                               const Math::Vector3& xDirection,
                                               const Math::Vector3& zDirection, bool transform)
{
  auto* record = dynamic_cast<Feature*>(feature);
  DBC_REQUIRE(record != nullptr, "the feature is a Feature");
  if (record == nullptr)
    return false;
  // Local copies, because transformPos changes the arrays in place while the arguments are const.
  double o[3] = {origin[0], origin[1], origin[2]};
  double x[3] = {xDirection[0], xDirection[1], xDirection[2]};
  double z[3] = {-zDirection[0], -zDirection[1], -zDirection[2]};
  if (transform)
    if (const tag_t occurrence = occurrenceOfBody(feature); occurrence != NULL_TAG)
      Vorn::Mfg::Core::FbmExchanger::transformPos(occurrence, false, o, x, z);
  // Y is Z cross X, taken after the flip and the transform so that the frame comes out
  // right-handed. With a flipped Z of (0, 0, 1) and X of (1, 0, 0) it gives (0, 1, 0).
  const Math::Vector3 y(z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2],
                        z[0] * x[1] - z[1] * x[0]);
  bool                success = false;
  try
  {
    // The transform has to exist before the coordinate system built from it, and the record is
    // changed last. If either creation throws, the record keeps the frame it had and the method
    // answers false.
    const tag_t xform = XFORM_create_doubles(record->Tag(), 0, Math::Point3(o),
                                             Math::Vector3(x[0], x[1], x[2]), y, 1.0);
    const tag_t csys  = CSYSTEM_xform_create(record->Tag(), 2, xform);
    record->SetCsystem(static_cast<unsigned>(csys));
    success = true;
  }
  catch (const std::exception& error)
  {
    DBC_ASSERT(false, std::string("the coordinate system of the feature: ") + error.what());
  }
  DBC_ENSURE(success, "success");
  return success;
}

// Maps each flat name to the member path it stands for, so one structured member can give several
// entries. Without an object model the member is treated as simple and gives one entry, its own
// name.
std::map<std::string, std::string> FbmObjectExchanger::flatNames(const QivClassMember* member) const
{
  if (const Vorn::Mfg::Core::FbmObjectModel* model = getModel())
    return model->mapMember2MemberFlatNames(member, false);
  return {{FbmObjectModel::getFlatName(member->getName()), member->getName()}};
}

std::set<std::string> FbmObjectExchanger::getAttributeNames(const OM::Object* object)
{
  // An object that is not typed gives an empty set. The names are database names in upper case, so
  // a name to be looked up has to be brought to that form first.
  std::set<std::string> names;
  const auto*           typed = dynamic_cast<const ITypedObject*>(object);
  if (typed == nullptr)
    return names;
  std::vector<IAttribute*> attributes;
  typed->GetAttributes(attributes);
  for (const IAttribute* attribute : attributes)
    if (attribute != nullptr)
      names.insert(upper(FbmObjectModel::mapName2DbName(attribute->GetName().utf8())));
  return names;
}

// Makes one attribute for each class member that an attribute can carry and appends it to the
// list, filled with the member's default. What the list already holds stays in it and counts as
// taken.
void FbmObjectExchanger::createAttributes(const QivClass* fbmClass, bool inherited,
                                          OM::Object*               object,
                                          std::vector<IAttribute*>& attributes) const
{
  DBC_REQUIRE(fbmClass != nullptr, "fbmClass");
  DBC_REQUIRE(object != nullptr, "object");
  auto* typed = dynamic_cast<TypedObject*>(object);
  DBC_ASSERT(typed != nullptr, "the object is a typed object");
  if (fbmClass == nullptr || typed == nullptr)
    return;
  // The attributes are made for the object; whoever asked for them attaches them (the record's
  // customisation). A name the object already carries is not made again either: a second
  // attribute of one name would hide the first from every look-up by name.
  const std::set<std::string> carried = getAttributeNames(typed);
  for (const auto& [name, member] : fbmClass->getMembers(inherited))
  {
    if (member->getType() == nullptr || member->getName() == "VARIANT")
      continue;
    // A structured value is carried in one attribute per member below it.
    for (const auto& [flatName, path] : flatNames(member))
    {
      const std::string flat = upper(_mapName2AttributeName(flatName));
      const UString     attributeName(flat);
      // Two sources of duplicates are checked: the list being built, where an earlier member may
      // have given the same flat name, and the names the object already carries.
      if (FbmAttrExchanger::_findAttribute(attributeName, attributes) != nullptr ||
          carried.count(upper(FbmObjectModel::mapName2DbName(flat))) != 0)
        continue;
      const QivClassMember* carriedMember = FbmObjectModel::getClassMemberByPath(fbmClass, path);
      // The path is resolved again from the class because the flat name may stand for a member
      // deep inside a structured value, whose type differs from that of the outer member. A type
      // no attribute kind can carry is passed over.
      IValue::ValueType     kind{};
      if (carriedMember == nullptr ||
          !_attrExchanger._mapAttributeType(carriedMember->getType(), kind))
        continue;
      Attribute* attribute = AttributeOverrideFactory::CreateAttribute(typed, attributeName, kind);
      if (attribute == nullptr)
        continue;
      // Defaults take the same route as exported values, so the same rules hold: an empty default
      // text, for example, writes nothing.
      if (const QivObject* value = carriedMember->getDefaultValue())
        _attrExchanger.exportAttributeValue(value, carriedMember->getType(), attribute);
      attributes.push_back(attribute);
    }
  }
}

// Creates an empty host record of the requested kind; filling it is left to exportFeature. The
// result may be null, so callers test it before use.
IFeature* FbmObjectExchanger::_createZqFeature(ZqFtrCtors kind, const UString& typeName, tag_t body,
                                               const std::vector<tag_t>& entities, int searchMethod,
                                               const std::vector<tag_t>& udaFeatures,
                                               const UString&            sourceName)
{
  // The first entity decides the owning part for the whole record, and the work part stands in
  // when there is no entity.
  const tag_t part =
      entities.empty() ? CONTEXT_ask_work_part() : PART_ask_part_of_object(entities[0]);
  IFeature* feature = nullptr;
  switch (kind)
  {
  case RecognisedRecord:
    feature = NCFEAT_mfgftrFactory::object(part, typeName, entities, body, 1);
    break;
  case HoleSubFeature:
  {
    const std::string type = typeName.utf8();
    DBC_REQUIRE(type == "ZQHOLE" || type == "ZQHOLE-SEGMENT", "a hole sub-feature type");
    // For this kind the entities serve only to find the owning part; neither they nor the body are
    // passed to the factory.
    auto* owner = dynamic_cast<OM::TaggedObject*>(OM_ask_object_of_tag(part));
    feature     = SubFeatureFactory::CreateFeature(owner, UString("ZQHOLE"));
    break;
  }
  case MappedRecord:
    feature = NCFEAT_mappedFactory::object(part, typeName, entities, udaFeatures, body,
                                           searchMethod, sourceName);
    break;
  default:
    // No other kind makes a record.
    DBC_ASSERT(false, "false");
    return nullptr;
  }
  DBC_ENSURE(feature != nullptr, "zqFeature != nullptr");
  return feature;
}

IFeature* FbmObjectExchanger::copyFeature(const QivFbmFeature* fbmFeature) const
{
  DBC_REQUIRE(fbmFeature != nullptr && TAG(fbmFeature) != NULL_TAG,
              "an engine feature of a host tag");
  DBC_ASSERT(false, "false");
  return nullptr;
}

IFeature* FbmObjectExchanger::exportFeature(const QivFbmFeature* fbmFeature) const
{
  DBC_REQUIRE(fbmFeature != nullptr, "fbmFeature");
  if (fbmFeature == nullptr)
    return nullptr;
  if (TAG(fbmFeature) != NULL_TAG)
    return copyFeature(fbmFeature);
  // The engine class's simple name becomes the type name of the host record.
  const UString      typeName = UString::FromUtf8(fbmFeature->getClass()->getSimpleName());
  std::vector<tag_t> entities;
  const auto*        geometry = getCamEngine()->getGeomExchanger();
  // With a geometry exchanger the engine's entities are translated into host tags. Without one the
  // numbers are taken as host tags directly, and the record is created without a body.
  if (geometry != nullptr)
    geometry->exportSmGeometry(fbmFeature->getGeometry(), entities);
  else
    for (long entity : fbmFeature->getGeometry())
      entities.push_back(static_cast<tag_t>(entity));
  const tag_t body   = geometry != nullptr ? geometry->getBody() : NULL_TAG;
  // The kind of record comes from _ftrCtors, which exportSubFeatures switches for the length of
  // its call. The same engine feature can therefore give a different record depending on who
  // called.
  IFeature*   record = _createZqFeature(_ftrCtors, typeName, body, entities, -1, {}, UString());
  if (record == nullptr)
    return nullptr;
  exportFeature(fbmFeature, record);
  return record;
}

// Fills an existing record from the engine feature. Only attributes the record already has are
// written and none is created here, so the record must have been given its attributes beforehand.
void FbmObjectExchanger::exportFeature(const QivFbmFeature* fbmFeature, IFeature* feature) const
{
  DBC_REQUIRE(fbmFeature != nullptr, "fbmFeature");
  DBC_REQUIRE(feature != nullptr, "feature");
  auto* record = dynamic_cast<Feature*>(feature);
  if (fbmFeature == nullptr || record == nullptr)
    return;
  const std::set<std::string> existing = getAttributeNames(record);
  for (const auto& [name, member] : fbmFeature->getClass()->getMembers(true))
  {
    // A coordinate system does not fit into an attribute; the feature's position is carried by
    // exportFeaturePosition below.
    if (member->getType() == nullptr ||
        member->getType()->isCompatible(QivCSysClass::getInstance()) ||
        member->getName() == QivFbmObject::M_Name)
      continue;
    // A structured member is written piece by piece, with the path selecting the value in the
    // engine feature and the flat name selecting the attribute.
    for (const auto& [flatName, path] : flatNames(member))
    {
      const std::string attributeName = upper(_mapName2AttributeName(flatName));
      if (existing.count(attributeName) != 0)
        exportFeatureAttribute(fbmFeature, path, feature, UString(attributeName));
    }
  }
  exportFeaturePosition(fbmFeature, feature);
  exportFeatureSubGeometry(fbmFeature, feature);
  exportFeatureGeometryParents(fbmFeature, feature);
  record->SetRecognitionSettings(UString::FromUtf8(fbmFeature->getRecognitionSettings().print()));
}

// Works in two ways. With an attribute name, the member's value goes into that attribute. With an
// empty name, the member's type decides: a coordinate system becomes the feature's frame, a
// geometry list becomes a role, and other types are ignored.
void FbmObjectExchanger::exportFeatureAttribute(const QivFbmFeature* fbmFeature,
                                                const std::string& memberPath, IFeature* feature,
                                                const UString& attributeName) const
{
  DBC_REQUIRE(fbmFeature != nullptr, "fbmFeature");
  DBC_REQUIRE(!memberPath.empty(), "memberPath");
  DBC_REQUIRE(feature != nullptr, "feature");
  if (fbmFeature == nullptr || memberPath.empty() || feature == nullptr)
    return;
  const QivClassMember* member =
      FbmObjectModel::getClassMemberByPath(fbmFeature->getClass(), memberPath);
  DBC_ASSERT(member != nullptr, "member");
  if (member == nullptr)
    return;
  // A member without a value writes nothing, so the attribute, frame or role keeps what it had.
  const QivObject* value = getObjectMemberValue(fbmFeature, memberPath);
  if (value == nullptr)
    return;
  if (!attributeName.empty())
  {
    // An attribute the feature does not have is passed over, and the empty-name handling below is
    // not tried in its place.
    if (IAttribute* attribute = feature->GetAttributeByName(attributeName))
      _attrExchanger.exportAttributeValue(value, member->getType(), attribute);
    return;
  }
  const QivClass* type = member->getType();
  DBC_ASSERT(type != nullptr, "type");
  if (type == nullptr)
    return;
  if (type->isCompatible(QivCSysClass::getInstance()))
  {
    const auto* csys = dynamic_cast<const QivCSys*>(value);
    DBC_ASSERT(csys != nullptr, "a frame value");
    if (csys == nullptr)
      return;
    const QivXYZ o = csys->getOrigin(), x = csys->getXDirection(), z = csys->getZDirection();
    // The engine's frame is given with the transform switched on, so for a body that is an
    // assembly occurrence it is converted before it is stored.
    _setZqFeaturePosition(feature, Math::Point3(o.x, o.y, o.z), Math::Vector3(x.x, x.y, x.z),
                          Math::Vector3(z.x, z.y, z.z), true);
    return;
  }
  const auto* exchanger = getCamEngine()->getGeomExchanger();
  if (!isGeometryList(type) || exchanger == nullptr)
    return;
  const auto*        geometry = dynamic_cast<const IGeometry*>(feature);
  std::vector<tag_t> tags, kept;
  // Only entities that the feature itself contains may enter the role. If the list gives tags 11,
  // 12 and 13 and the feature contains 11 and 13, the role gets those two. A feature without
  // geometry keeps none.
  exchanger->exportGeometry(value, tags);
  for (tag_t tag : tags)
    if (geometry != nullptr && geometry->Contains(tag))
      kept.push_back(tag);
  // Nothing left means the role is not touched: an existing one keeps its entities and no empty
  // role is added.
  if (kept.empty())
    return;
  // The role is named after the member path in upper case. An existing role has its entities
  // replaced, so repeating the export does not add a second role of that name.
  const UString roleName(upper(memberPath));
  if (FeatureRole* role = feature->GetRole(roleName))
    role->SetEntities(kept);
  else
    feature->AddRole(roleName, kept);
}

void FbmObjectExchanger::exportFeatureGeometry(const QivFbmFeature* fbmFeature,
                                               IFeature*            feature) const
{
  exportFeatureAttribute(fbmFeature, QivFbmFeature::M_Geometry, feature, UString());
}

void FbmObjectExchanger::exportFeaturePosition(const QivFbmFeature* fbmFeature,
                                               IFeature*            feature) const
{
  exportFeatureAttribute(fbmFeature, QivFbmFeature::M_Position, feature, UString());
  // A null position makes the call above return without writing, which would leave an earlier
  // frame on the record. It is therefore cleared here.
  if (fbmFeature != nullptr && fbmFeature->getPosition() == nullptr)
    if (auto* record = dynamic_cast<Feature*>(feature))
      record->SetCsystem(NULL_TAG);
}

void FbmObjectExchanger::exportFeatureSubGeometry(const QivFbmFeature* fbmFeature,
                                                  IFeature*            feature) const
{
  if (fbmFeature == nullptr)
    return;
  // Inherited members are included. One without a type is passed over, since isGeometryList
  // answers false for null.
  for (const auto& [name, member] : fbmFeature->getClass()->getMembers(true))
    if (isGeometryList(member->getType()))
      exportFeatureAttribute(fbmFeature, member->getName(), feature, UString());
}

void FbmObjectExchanger::exportFeatureGeometryParents(const QivFbmFeature* /*fbmFeature*/,
                                                      IFeature* /*feature*/) const
{
}

// Appends the tags of the new records to the list. A feature that gives no record is skipped, so
// the list can be shorter than the input and positions in the two need not match.
void FbmObjectExchanger::exportFeatures(const QivObjList<QivFbmFeature*>& fbmFeatures,
                                        std::vector<tag_t>&               features) const
{
  for (const QivFbmFeature* fbmFeature : fbmFeatures)
  {
    IFeature* record = exportFeature(fbmFeature);
    if (record == nullptr)
      continue;
    features.push_back(record->GetTag());
    // Only NCFEAT records take the list of CAD features; for other records it is not carried over.
    if (auto* ncfeat = dynamic_cast<NCFEAT*>(record))
    {
      std::vector<tag_t> cad;
      for (long tag : fbmFeature->getCadFeatures())
        cad.push_back(static_cast<tag_t>(tag));
      ncfeat->SetUdaFeatures(cad);
    }
  }
}

void FbmObjectExchanger::exportFeatures(const QivObjList<QivFbmFeature*>&    fbmFeatures,
                                        std::vector<tag_t>&                  features,
                                        std::map<tag_t, std::vector<tag_t>>& alternatives) const
{
  for (QivFbmFeature* fbmFeature : fbmFeatures)
  {
    // Features are exported one at a time so that the last tag in the list is known to belong to
    // this feature and can serve as the key for its alternatives.
    QivObjList<QivFbmFeature*> one;
    one.append(fbmFeature);
    const std::size_t before = features.size();
    exportFeatures(one, features);
    DBC_ASSERT(features.size() > before, "!features.empty()");
    // If the list held 2 tags and still holds 2, the last one belongs to the previous feature, and
    // going on would file these alternatives under the wrong record.
    if (features.size() == before || features.back() == NULL_TAG)
      continue;
    // The test keeps the map free of empty entries, because operator[] creates one on access. The
    // alternatives go through the simpler overload, so alternatives of their own are not followed.
    if (!fbmFeature->getAlternatives().empty())
      exportFeatures(fbmFeature->getAlternatives(), alternatives[features.back()]);
  }
}

// Exports the features as hole sub-features and then attaches them to the parent. The switch of
// _ftrCtors has to come before exportFeatures, which reads it for each record it creates.
void FbmObjectExchanger::exportSubFeatures(IFeature*                         feature,
                                           const QivObjList<QivFbmFeature*>& fbmFeatures,
                                           std::vector<tag_t>&               subFeatures) const
{
  // The record kind goes back on every exit, also when the export raises.
  struct KindGuard
  {
    // A reference to the member beside a copy of its value: the copy is taken before the
    // assignment below, so the destructor restores the kind that was set on entry.
    ZqFtrCtors& kind;
    ZqFtrCtors  saved;
    ~KindGuard() { kind = saved; }
  } guard{_ftrCtors, _ftrCtors};
  _ftrCtors = HoleSubFeature;
  exportFeatures(fbmFeatures, subFeatures);
  std::vector<IFeature*> children;
  // Runs over the whole list, including tags the caller had put in before this call, so those are
  // handed to the parent as sub-features as well.
  for (tag_t tag : subFeatures)
    children.push_back(dynamic_cast<Feature*>(OM_ask_object_of_tag(tag)));
  if (auto* geometry = dynamic_cast<IGeometry*>(feature))
    geometry->SetSubFeatures(children);
}

void FbmObjectExchanger::exportSubFeatures(IFeature*                        feature,
                                           const std::list<QivFbmFeature*>& fbmFeatures,
                                           std::vector<tag_t>&              subFeatures) const
{
  // Only repacks the standard list into the engine's list type, in the same order, for the
  // overload above.
  QivObjList<QivFbmFeature*> list;
  for (QivFbmFeature* f : fbmFeatures)
    list.append(f);
  exportSubFeatures(feature, list, subFeatures);
}
// Replaces the input records of each operation by new mapped records, one per output feature. The
// result lists the new records first and then the input features that were not consumed. Deletions
// are only logged inside the loops and carried out by the update at the end.
void FbmObjectExchanger::exportMappedFeatures(const QivObjList<QivFbmOperation*>& operations,
                                              const std::vector<tag_t>&           inputFeatures,
                                              std::vector<tag_t>&                 features) const
{
  for (const QivFbmOperation* operation : operations)
  {
    if (operation == nullptr)
      continue;
    for (const QivFbmFeature* output : operation->getOutputFeatures())
    {
      if (output == nullptr)
        continue;
      const UString        typeName = UString::FromUtf8(output->getClass()->getSimpleName());
      std::vector<tag_t>   entities, udaFeatures;
      tag_t                body = NULL_TAG;
      UString              sourceName;
      int                  searchMethod = -1;
      std::vector<NCFEAT*> sources;
      // Each output is built from all inputs of its operation, so the faces and CAD features of
      // the sources are joined in input order; duplicates are not removed.
      for (const QivFbmFeature* input : operation->getInputFeatures())
      {
        auto* source =
            input != nullptr ? dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(TAG(input))) : nullptr;
        DBC_ASSERT(source != nullptr, "zqSrcFeature != nullptr");
        if (source == nullptr)
          continue;
        std::vector<tag_t> faces, uda;
        source->GetGeometry(faces);
        source->GetUdaFeatures(uda);
        entities.insert(entities.end(), faces.begin(), faces.end());
        udaFeatures.insert(udaFeatures.end(), uda.begin(), uda.end());
        // The first source with a body supplies the body, source type and search method together.
        // If the first input has no body, the second has body 50 and the third body 60, the record
        // gets 50 and the second input's settings. The other inputs still add their faces.
        if (body == NULL_TAG)
          if (const auto partBody = source->GetPartBody(); partBody && partBody->GetTag())
          {
            sourceName   = source->GetSourceType();
            searchMethod = source->AskSearchMethod();
            body         = partBody->GetTag();
          }
        // Kept for the deletion step below. The next output of the same operation reads these
        // sources again, so they must outlive this pass; that repeat is also why the log is asked
        // before a source is entered.
        sources.push_back(source);
      }
      // Without a body there is nothing to map onto: the sources stay and come back unconsumed.
      DBC_ASSERT(body != NULL_TAG, "zqBody != NULL_TAG");
      if (body == NULL_TAG)
        continue;
      // Has to come before exportFeature, which uses the engine's geometry exchanger to translate
      // geometry lists into host tags for the roles of this record.
      getCamEngine()->setGeomExchanger(body);
      IFeature* record = _createZqFeature(MappedRecord, typeName, body, entities, searchMethod,
                                          udaFeatures, sourceName);
      if (record == nullptr)
        continue;
      exportFeature(output, record);
      features.push_back(record->GetTag());
      // The sources go only once the record that replaces them exists.
      for (NCFEAT* source : sources)
        if (!UPDATE_is_object_logged_to_delete(source))
          UPDATE_log_object_to_delete(source);
    }
  }
  // An input counts as consumed once it is logged for deletion. The log is asked here, before the
  // update runs, while the tags of the consumed inputs can still be compared with it.
  for (tag_t tag : inputFeatures)
    if (!UPDATE_is_entity_logged_to_delete(tag))
      features.push_back(tag);
  UPDATE_do_update_hidden();
}
} // namespace Vorn::Cam
