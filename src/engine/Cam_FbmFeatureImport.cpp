// Host feature records into engine features: class by type, members from the attributes of their
// names, frame, geometry and roles.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/Cam_LightWeightFtrRecognizer.h"
#include "engine/DBC.h"

#include "fbm/FbmEngine.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/QivClass.h"
#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "fbm/QivValues.h"
#include "cam/Ncgrp.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/FeatureRole.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace Vorn::Cam
{
namespace
{
// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char can give for bytes outside ASCII.
std::string upper(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Index of the engine setting that lets a type the model lacks be imported as the base feature
// class. The name lookup and the object creation both read it.
constexpr int kUseBaseTypesForStubs = 4;

// True when the type is an object list whose item class is the datum geometry class or descends
// from it; the loop climbs the superclasses by name. A null type is allowed: dynamic_cast of null
// gives null, and the answer is false.
bool isRoleGeometry(const QivClass* type)
{
  const auto* list = dynamic_cast<const QivObjListClass*>(type);
  if (list == nullptr)
    return false;
  for (const QivClass* c = list->getItemClass(); c != nullptr; c = c->getSuper())
    if (c->getName() == QivFbmObjectModel::DatumGeometryTypeName)
      return true;
  return false;
}
} // namespace

// Translates the host's type name into the engine's. With the stub setting off, a type the model
// lacks still returns its translated name, and importFeature then logs that name as undefined.
UString FbmObjectExchanger::getFbmFeatureTypeName(const IFeature* feature) const
{
  DBC_REQUIRE(feature != nullptr, "zqFeature != nullptr");
  if (feature == nullptr)
    return UString();
  const std::string name  = Mfg::Core::FbmObjectModel::mapName2DbName(feature->GetType().utf8());
  FbmObjectModel*   model = getCamEngine()->getObjectModel();
  // The base class replaces the name only when there is a model to ask and it lacks the type.
  // Without a model the translated name stays.
  if (getSettings().getBool(kUseBaseTypesForStubs) && model != nullptr &&
      model->getFeatureType(UString::FromUtf8(name)) == nullptr)
    if (const QivClass* base = model->getClass(QivFbmObjectModel::FeatureTypeName))
      return UString::FromUtf8(base->getSimpleName());
  return UString::FromUtf8(name);
}

// Searches the current setup for the feature whose external tag equals the host tag. Without a
// current setup there is nothing to search, so importFeature builds a new object on each call.
QivFbmFeature* FbmObjectExchanger::selectFeature(const IFeature* feature) const
{
  if (_currentSetup == nullptr || feature == nullptr)
    return nullptr;
  const auto match = QivFbmObject::byExtTag(static_cast<long>(feature->GetTag()));
  for (QivFbmFeature* f : _currentSetup->getFeatures())
    if (match(f))
      return f;
  return nullptr;
}

QivFbmFeature* FbmObjectExchanger::importFeature(const IFeature* feature) const
{
  DBC_REQUIRE(feature != nullptr, "zqFeature != nullptr");
  if (feature == nullptr)
    return nullptr;
  // A feature already in the current setup comes back as it stands: its attributes are not read
  // again and no further link is taken.
  if (QivFbmFeature* existing = selectFeature(feature))
    return existing;
  const UString   name  = getFbmFeatureTypeName(feature);
  FbmObjectModel* model = getCamEngine()->getObjectModel();
  const QivClass* type  = nullptr;
  if (model != nullptr)
  {
    type = model->getFeatureType(name);
    // The engine's base feature class stands in for a type the knowledge lacks.
    if (type == nullptr && getSettings().getBool(kUseBaseTypesForStubs))
      type = model->getClass(QivFbmObjectModel::FeatureTypeName);
  }
  // A missing type and an object that is no feature both end as null here, so one error path below
  // covers the two.
  auto* object = type != nullptr ? dynamic_cast<QivFbmFeature*>(type->createObject()) : nullptr;
  if (object == nullptr)
  {
    getCamEngine()->logError(Mfg::Core::E_UndefinedClassType, name.utf8(), "Feature Type");
    return nullptr;
  }
  // This link is the hold on the new object that passes to the caller.
  object->link();
  if (_currentSetup != nullptr)
    object->setSetup(_currentSetup);
  importFeature(feature, object);
  return object;
}

// Fills an engine feature that already exists. Attributes come first, then name, frame, geometry,
// roles and parents, so a later step has the last word on a member that an attribute also
// supplied.
void FbmObjectExchanger::importFeature(const IFeature* feature, QivFbmFeature* fbmFeature) const
{
  DBC_REQUIRE(feature != nullptr, "zqFeature != nullptr");
  DBC_REQUIRE(fbmFeature != nullptr, "fbmFeature != nullptr");
  const auto* record = dynamic_cast<const Feature*>(feature);
  DBC_REQUIRE(record != nullptr, "camFeature != nullptr");
  if (record == nullptr || fbmFeature == nullptr)
    return;
  fbmFeature->setExtTag(static_cast<long>(feature->GetTag()));
  // Only attributes the record has are asked for; a member without a match keeps the value its
  // object was created with. The set is searched with upper-case names.
  const std::set<std::string> existing = getAttributeNames(record);
  for (const auto& [name, member] : fbmFeature->getClass()->getMembers(true))
  {
    // A frame comes from the feature's coordinate system only, never from an attribute that
    // happens to carry the member's name.
    if (member->getType() == nullptr ||
        member->getType()->isCompatible(QivCSysClass::getInstance()))
      continue;
    // One member can yield several pairs. The flat name becomes the attribute name to look up,
    // while the path tells importFeatureAttribute which member receives the value.
    for (const auto& [flatName, path] : flatNames(member))
    {
      const std::string attributeName = upper(_mapName2AttributeName(flatName));
      if (existing.count(attributeName) != 0)
        importFeatureAttribute(feature, UString(attributeName), fbmFeature, path);
    }
  }
  fbmFeature->setName(feature->GetFeatureName().utf8());
  importFeaturePosition(feature, fbmFeature);
  importFeatureGeometry(feature, fbmFeature);
  importFeatureSubGeometry(feature, fbmFeature);
  importFeatureGeometryParents(feature, fbmFeature);
}

void FbmObjectExchanger::importFeatures(const std::vector<tag_t>&   tags,
                                        QivObjList<QivFbmFeature*>& out) const
{
  for (tag_t tag : tags)
  {
    // A tag that is no NC feature record is skipped, as is a record whose import fails, so the
    // list can gain fewer entries than there are tags.
    auto* record = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
    DBC_REQUIRE(record != nullptr, "an NC feature record");
    if (record == nullptr)
      continue;
    if (QivFbmFeature* f = importFeature(record))
      out.append(f);
  }
}

void FbmObjectExchanger::importCadFeatures(QivObjList<QivFbmFeature*>& out)
{
  std::unique_ptr<ILightWeightFtrRecognizer> recogniser = CreateLightWeightFtrRecognizer();
  const auto*                                geometry   = getCamEngine()->getGeomExchanger();
  // Nothing has been identified at this point, so leaving early needs no removal of temporary
  // records.
  if (recogniser == nullptr || geometry == nullptr)
    return;
  std::vector<tag_t> records;
  recogniser->IdentifyZqFeatures(geometry->getBody(), records);
  // The identified records are temporary: they go on every exit, also when an import raises.
  struct Temporary
  {
    // Held by reference, so the vector must outlive the guard. Locals are destroyed in reverse
    // order, and the vector is declared first.
    const std::vector<tag_t>& records;
    ~Temporary()
    {
      // Objects that are gone or already logged are passed over, so none is logged twice. The
      // update runs once, after the whole list has been logged.
      for (tag_t tag : records)
        if (OM::Object* object = OM_ask_object_of_tag(tag))
          if (!UPDATE_is_object_logged_to_delete(object))
            UPDATE_log_object_to_delete(object);
      UPDATE_do_update_hidden();
    }
  } temporary{records};
  for (tag_t tag : records)
  {
    auto* record = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
    if (record == nullptr)
      continue;
    QivFbmFeature* fbmFeature = importFeature(record);
    if (fbmFeature == nullptr)
      continue;
    std::vector<tag_t> uda;
    record->GetUdaFeatures(uda);
    // One engine feature per UDA feature: the imported one for the first, a copy of the one
    // before for each further one.
    QivFbmFeature* current = fbmFeature;
    // For tags A, B, C the imported feature takes A, its copy takes B, and a copy of that copy
    // takes C. Each copy still carries the tag before it until setExtTag replaces it. A record
    // without UDA features adds nothing to the list.
    for (std::size_t i = 0; i < uda.size(); ++i)
    {
      if (uda[i] != uda.front())
        current = static_cast<QivFbmFeature*>(current->copy());
      current->setExtTag(static_cast<long>(uda[i]));
      out.append(current);
    }
    fbmFeature->purge(); // the import's link; the list holds its own
  }
}

// Finds one value and stores it at the member path. A non-empty attribute name reads that
// attribute; an empty one asks for data the host does not keep as an attribute, and the member's
// type or name then selects frame, entities or role geometry. A member that cannot be found or has
// no type is left alone.
void FbmObjectExchanger::importFeatureAttribute(const IFeature*    feature,
                                                const UString&     attributeName,
                                                QivFbmFeature*     fbmFeature,
                                                const std::string& memberName) const
{
  DBC_REQUIRE(feature != nullptr, "zqFeature != nullptr");
  DBC_REQUIRE(fbmFeature != nullptr, "fbmFeature != nullptr");
  if (feature == nullptr || fbmFeature == nullptr)
    return;
  const QivClassMember* member =
      Mfg::Core::FbmObjectModel::getClassMemberByPath(fbmFeature->getClass(), memberName);
  if (member == nullptr || member->getType() == nullptr)
    return;
  const QivClass* type  = member->getType();
  QivObject*      value = nullptr;
  if (!attributeName.empty())
  {
    if (const IAttribute* attribute = feature->GetAttributeByName(attributeName))
      value = _attrExchanger.importAttributeValue(attribute, type);
  }
  else if (type->isCompatible(QivCSysClass::getInstance()))
  {
    Math::Point3  o;
    Math::Vector3 x, z;
    // The last argument is true here for the position member, but false in importFeaturePosition
    // for the world position, so the two frames are asked for separately.
    if (!_getZqFeaturePosition(feature, o, x, z, true))
      return;
    auto* csys = dynamic_cast<QivCSys*>(type->createObject());
    if (csys == nullptr)
      return;
    csys->set({o[0], o[1], o[2]}, {x[0], x[1], x[2]}, {z[0], z[1], z[2]});
    value = csys;
  }
  else if (memberName == QivFbmFeature::M_Geometry)
  {
    // The feature's entities as the engine's entity numbers (host tags).
    const auto* geometry  = dynamic_cast<const IGeometry*>(feature);
    const auto* exchanger = getCamEngine()->getGeomExchanger();
    if (geometry == nullptr || exchanger == nullptr)
      return;
    std::vector<tag_t> tags;
    geometry->GetGeometry(tags);
    QivList<long> entities;
    exchanger->importSmGeometry(tags, entities, false);
    // The entity numbers go straight into the feature, so no value object exists and the common
    // store step at the end is bypassed.
    fbmFeature->setGeometry(entities);
    return;
  }
  else if (isRoleGeometry(type))
  {
    // Role names follow the same mapping and upper-casing as attribute names, so a member finds
    // its role by its own name.
    const FeatureRole* role = feature->GetRole(UString(upper(_mapName2AttributeName(memberName))));
    const QivClass*    ref =
        getCamEngine()->getObjectModel()
               ? getCamEngine()->getObjectModel()->getClass(QivFbmObjectModel::RefGeometryTypeName)
               : nullptr;
    const auto* exchanger = getCamEngine()->getGeomExchanger();
    // The reference geometry class is only tested for presence; the list itself is created from
    // the member's type.
    if (role == nullptr || ref == nullptr || exchanger == nullptr)
      return;
    std::vector<tag_t> entities;
    role->GetEntities(entities);
    QivObject* list = type->createObject();
    if (list == nullptr)
      return;
    // A list that could not be filled is released at once, and the member keeps its former value.
    if (!exchanger->importGeometry(entities, list))
    {
      list->purge();
      return;
    }
    value = list;
  }
  // The value was made for this call, so it has to be released here when the member does not
  // accept it.
  if (value != nullptr && !setObjectMemberValue(fbmFeature, memberName, value))
    value->purge();
}

void FbmObjectExchanger::importFeaturePosition(const IFeature* feature,
                                               QivFbmFeature*  fbmFeature) const
{
  // The empty attribute name steers the call to the coordinate system branch, provided the
  // position member has such a type.
  importFeatureAttribute(feature, UString(), fbmFeature, QivFbmFeature::M_Position);
  Math::Point3  o;
  Math::Vector3 x, z;
  if (fbmFeature != nullptr && _getZqFeaturePosition(feature, o, x, z, false))
    fbmFeature->setWorldPosition(
        QivCSys({o[0], o[1], o[2]}, {x[0], x[1], x[2]}, {z[0], z[1], z[2]}));
}

void FbmObjectExchanger::importFeatureGeometry(const IFeature* feature,
                                               QivFbmFeature*  fbmFeature) const
{
  importFeatureAttribute(feature, UString(), fbmFeature, QivFbmFeature::M_Geometry);
}

void FbmObjectExchanger::importFeatureSubGeometry(const IFeature* feature,
                                                  QivFbmFeature*  fbmFeature) const
{
  if (fbmFeature == nullptr)
    return;
  // Inherited members are walked too. Each role list is fetched by its own call, so a role the
  // host feature lacks leaves just that member unset.
  for (const auto& [name, member] : fbmFeature->getClass()->getMembers(true))
    if (isRoleGeometry(member->getType()))
      importFeatureAttribute(feature, UString(), fbmFeature, member->getName());
}

// A feature comes into the engine with the geometry groups that hold it and the workpieces of its
// body, also when it is imported alone: the rules and the copy onto another workpiece ask for them.
void FbmObjectExchanger::importFeatureGeometryParents(const IFeature* feature,
                                                      QivFbmFeature*  fbmFeature) const
{
  // The machining interface is asked of the base object, not of the feature passed in. A feature
  // whose base object does not offer it gets no parents and raises no error.
  const auto* object  = feature ? dynamic_cast<const Feature*>(feature->GetBaseOMObject()) : nullptr;
  auto*       machining =
      object ? Schema::GetInterface<IMachiningFeature>(const_cast<Feature*>(object)) : nullptr;
  if (machining == nullptr || fbmFeature == nullptr)
    return;
  std::vector<tag_t> groups;
  machining->GetGeometryGroups(groups);
  // Tags that do not lead to a parameter group, and groups the engine does not import, are passed
  // over.
  for (const tag_t tag : groups)
    if (const auto* group = dynamic_cast<const PARAM*>(OM_ask_object_of_tag(tag)))
      if (QivFbmGeometryGroup* fbmGroup = importGeometryGroup(group))
        fbmGroup->appendFeature(fbmFeature);
  // Workpieces come from a separate query. The first assertion states that none is also among the
  // groups above, where the feature would be appended to it twice; the second expects a
  // workpiece's engine group to have type "1".
  for (MILL_geom* workpiece : FeatureUtils::GetWorkpieces(machining))
  {
    DBC_ASSERT(std::find(groups.begin(), groups.end(), workpiece->Tag()) == groups.end(),
               "workpiece not among the feature's geometry groups");
    QivFbmGeometryGroup* fbmGroup = importGeometryGroup(workpiece);
    DBC_ASSERT(fbmGroup == nullptr || fbmGroup->getType() == "1", "fbmWorkpiece->isWorkpiece()");
    if (fbmGroup != nullptr)
      fbmGroup->appendFeature(fbmFeature);
  }
}

void FbmObjectExchanger::importSubFeatures(const IFeature* /*feature*/,
                                           QivFbmFeature* /*fbmFeature*/) const
{
}
} // namespace Vorn::Cam
