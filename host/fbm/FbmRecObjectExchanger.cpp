/*
 * Objects go out through addObject, which both import methods call: it picks an id, copies the
 * members as parameters and enters the pair in two maps that mirror each other. Objects come back
 * through exportObject, where fillObject and fillReferences call each other to rebuild nested
 * objects; what they make is not entered in the maps. The search for identical features reads the
 * same maps through a cache by key, which is dropped whenever a pair is added or all are cleared.
 */
#include "fbm/FbmRecObjectExchanger.h"

#include "fbm/FbmEngine.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/QivFbm.h"
#include "rules/IRecAPI.h"

namespace Vorn::Mfg::Core
{
namespace
{
// The letter is only a prefix. Kinds without a letter of their own share X, and the running number
// keeps their default ids apart, as in X4 and X5.
char kindLetter(int kind)
{
  switch (kind)
  {
  case FbmRecObjectExchanger::FeatureKind:
    return 'F';
  case FbmRecObjectExchanger::OperationKind:
    return 'O';
  case FbmRecObjectExchanger::ToolKind:
    return 'T';
  case FbmRecObjectExchanger::GeometryKind:
    return 'G';
  default:
    return 'X';
  }
}
} // namespace

// The rule engine is borrowed and not deleted here. It may be null: hand-overs then give empty ids
// and exports give null or false.
FbmRecObjectExchanger::FbmRecObjectExchanger(FbmEngine* engine, IRecAPI* recEngine)
    : FbmExchanger(engine), _recEngine(recEngine)
{
}

FbmRecObjectExchanger::~FbmRecObjectExchanger()
{
  clear();
}

void FbmRecObjectExchanger::clear()
{
  // Each mapped object was linked once in addObject, so each is purged once, before the maps lose
  // the pointers. _nextId is not reset: after F1 and O2, the first feature handed over following a
  // clear gets F3.
  for (auto& [id, object] : _byId)
    object->purge();
  _byId.clear();
  _byObject.clear();
  _featuresByKey.clear();
}

// An empty text means "not mapped", and addObject relies on that to recognise an object it already
// holds. Null gives an empty text too, as null is never entered.
std::string FbmRecObjectExchanger::getRecObjectId(const QivObject* object) const
{
  const auto it = _byObject.find(object);
  return it == _byObject.end() ? std::string() : it->second;
}

QivObject* FbmRecObjectExchanger::_getFbmObjectByRecObjectId(const std::string& id) const
{
  const auto it = _byId.find(id);
  return it == _byId.end() ? nullptr : it->second;
}

std::string FbmRecObjectExchanger::addObject(QivObject* object, int kind)
{
  if (!object || !_recEngine)
    return std::string();
  // The lookup is by object alone, so an object handed over again under another kind keeps its
  // first id.
  if (std::string known = getRecObjectId(object); !known.empty())
    return known;
  const std::string id = _mapFbmObject2RecObjectId(kind, object);
  // An overridden id method may give one id to several objects. The later object gets the id but
  // is neither linked nor mapped, so selectObject answers the first one and getRecObjectId stays
  // empty for the later one.
  if (id.empty() || _byId.count(id))
    return id;
  const std::string className = FbmObjectModel::printClassName(object->getClass());
  const std::string name      = _mapFbmObject2RecObjectName(kind, object, _nextId);
  int status = _recEngine->recAddObject(id.c_str(), kind, className.c_str(), name.c_str());
  for (const auto& [member, value] : object->getMemberValues())
  {
    if (status != 0 || !value)
      break;
    const std::string parameter = _mapName2AttributeName(member);
    if (const auto* d = dynamic_cast<const QivDouble*>(value))
      status =
          _recEngine->recSetDoubleParameter(id.c_str(), kind, parameter.c_str(), d->getValue());
    else if (const auto* i = dynamic_cast<const QivInteger*>(value))
      status = _recEngine->recSetIntegerParameter(id.c_str(), kind, parameter.c_str(),
                                                  static_cast<int>(i->getValue()));
    else if (const auto* b = dynamic_cast<const QivBoolean*>(value))
      status = _recEngine->recSetIntegerParameter(id.c_str(), kind, parameter.c_str(),
                                                  b->getValue() ? 1 : 0);
    else if (const auto* s = dynamic_cast<const QivString*>(value))
      status = _recEngine->recSetStringParameter(id.c_str(), kind, parameter.c_str(),
                                                 s->getValue().utf8());
  }
  if (status != 0)
  {
    if (getEngine())
      getEngine()->logError("The rule engine refused object %s (%s): %s", id.c_str(),
                            className.c_str(), _recEngine->recGetErrorText(status).c_str());
    return std::string();
  }
  // Linking and mapping wait until every call has succeeded, so a refused object leaves no entry
  // in the maps.
  object->link();
  _byId[id]         = object;
  _byObject[object] = id;
  // An empty cache is the sign to rebuild it, so dropping it here makes the next search include
  // the new object.
  _featuresByKey.clear();
  // One counter serves all kinds: a feature and then an operation get F1 and O2, not F1 and O1.
  ++_nextId;
  return id;
}

std::string FbmRecObjectExchanger::_mapFbmObject2RecObjectId(int kind, const QivObject*) const
{
  return kindLetter(kind) + std::to_string(_nextId);
}

std::string FbmRecObjectExchanger::_mapFbmObject2RecObjectName(int kind, const QivObject* object,
                                                               int seqNo) const
{
  const auto* fbm = dynamic_cast<const QivFbmObject*>(object);
  if (fbm && !fbm->getName().empty())
    return fbm->getName();
  // With default ids the number matches the id, so an unnamed feature F3 is described as "Feature
  // 3".
  const char* word = kind == FeatureKind     ? "Feature"
                     : kind == OperationKind ? "Operation"
                     : kind == ToolKind      ? "Tool"
                     : kind == GeometryKind  ? "Geometry"
                                             : "Object";
  return std::string(word) + " " + std::to_string(seqNo);
}

std::vector<std::string>
FbmRecObjectExchanger::importFeatures(const QivObjList<QivFbmFeature*>& features)
{
  // Null objects are left out like refused ones, so positions need not match the input. A feature
  // listed twice gives its id twice.
  std::vector<std::string> ids;
  for (QivFbmFeature* feature : features)
    if (std::string id = addObject(feature, FeatureKind); !id.empty())
      ids.push_back(id);
  return ids;
}

std::vector<std::string>
FbmRecObjectExchanger::importObjects(const std::vector<QivObject*>& objects, int kind)
{
  std::vector<std::string> ids;
  for (QivObject* object : objects)
    if (std::string id = addObject(object, kind); !id.empty())
      ids.push_back(id);
  return ids;
}

QivObject* FbmRecObjectExchanger::exportObject(const std::string& id, int kind) const
{
  if (!_recEngine || !getModel())
    return nullptr;
  std::string className;
  if (_recEngine->recGetObjectClass(id.c_str(), kind, className) != 0)
  {
    getEngine()->logError("The rule engine knows no object %s", id.c_str());
    return nullptr;
  }
  const QivClass* cls = getModel()->getClass(className);
  if (!cls)
  {
    getEngine()->logError(E_UndefinedClassType, className.c_str(), "Rule Engine Object");
    return nullptr;
  }
  QivObject* object = createObject(cls);
  if (object)
    fillObject(id, kind, object, 0);
  return object;
}

bool FbmRecObjectExchanger::exportObject(const std::string& id, int kind, QivObject* object) const
{
  if (!_recEngine || !object)
    return false;
  std::string className;
  // The class name is read only to learn whether the id exists; it is not compared with the
  // object's class. Members without a matching parameter keep their values.
  if (_recEngine->recGetObjectClass(id.c_str(), kind, className) != 0)
  {
    if (getEngine())
      getEngine()->logError("The rule engine knows no object %s", id.c_str());
    return false;
  }
  fillObject(id, kind, object, 0);
  return true;
}

void FbmRecObjectExchanger::fillObject(const std::string& id, int kind, QivObject* object,
                                       int depth) const
{
  const QivClass* cls   = object->getClass();
  int             count = 0;
  // A failed count is treated as no parameters, which leaves the object as it was passed in.
  if (_recEngine->recGetParameterCount(id.c_str(), kind, count) != 0)
    count = 0;
  for (int i = 0; i < count; ++i)
  {
    std::string parameter;
    int         access = 0, valueType = 0;
    if (_recEngine->recGetParameterInfo(id.c_str(), kind, i, parameter, access, valueType) != 0)
      continue;
    if (valueType == ReferenceValueType)
    {
      fillReferences(id, kind, parameter, object, depth);
      continue;
    }
    int                   index  = 0;
    const QivClassMember* member = _mapAttributeName2Index(cls, parameter, index);
    if (!member || index != 0)
      continue;
    const QivClass* type  = member->getType();
    QivObject*      value = nullptr;
    bool            isSet = false;
    // The value is made with the member's own type rather than the basic one. Numbers are written
    // only when the rule engine reports them as set; texts have no such flag, so an empty text is
    // written as well.
    if (type->isCompatible(QivDoubleClass::getInstance()))
    {
      double d = 0;
      if (_recEngine->recGetDoubleParameter(id.c_str(), kind, parameter.c_str(), d, isSet) == 0 &&
          isSet)
        value = new QivDouble(d, type);
    }
    else if (type->isCompatible(QivIntegerClass::getInstance()))
    {
      int n = 0;
      if (_recEngine->recGetIntegerParameter(id.c_str(), kind, parameter.c_str(), n, isSet) == 0 &&
          isSet)
        value = new QivInteger(n, type);
    }
    else if (type->isCompatible(QivStringClass::getInstance()))
    {
      std::string s;
      if (_recEngine->recGetStringParameter(id.c_str(), kind, parameter.c_str(), s) == 0)
        value = new QivString(QivUcString(s), type);
    }
    if (value)
      setObjectMemberValue(object, member->getName(), value);
  }
}

void FbmRecObjectExchanger::fillReferences(const std::string& id, int kind,
                                           const std::string& parameter, QivObject* object,
                                           int depth) const
{
  const QivClassMember* member = object->getClass()->getMember(parameter);
  // The depth limit also ends references that run in a circle. The exported object is depth 0 and
  // its add-ons are 1; those at depth 4 are still made and filled, but their own references are
  // not followed.
  if (!member || depth >= MaxAddOnDepth || !getModel())
    return;
  // A member holds a list of objects of its item class or one object of its class; the rule
  // engine's references of another kind (the features an operation machines, a cycle the host
  // carries otherwise) do not fit it and stay out.
  const auto*     listType = dynamic_cast<const QivObjListClass*>(member->getType());
  const QivClass* itemType = listType ? listType->getItemClass() : member->getType();
  if (!listType && !dynamic_cast<const QivFbmClass*>(itemType))
    return;
  int references = 0;
  if (_recEngine->recGetReferenceCount(id.c_str(), kind, parameter.c_str(), references) != 0)
    return;
  std::vector<QivObject*> made;
  // A list takes every usable reference, a single member the first usable one: if reference 0 has
  // an unknown class and reference 1 fits, reference 1 is taken and the loop ends.
  for (int k = 0; k < references && (listType || made.empty()); ++k)
  {
    std::string referenced, className;
    if (_recEngine->recGetReference(id.c_str(), kind, parameter.c_str(), k, referenced,
                                    className) != 0)
      continue;
    const QivClass* referencedClass = getModel()->getClass(className);
    if (!referencedClass || !referencedClass->inherits(itemType))
      continue;
    QivObject* addOn = createObject(referencedClass);
    if (!addOn)
      continue;
    // Referenced objects are read as geometry kind, whatever the kind of the object that refers to
    // them.
    fillObject(referenced, GeometryKind, addOn, depth + 1);
    made.push_back(addOn);
  }
  if (made.empty())
    return;
  QivObject* value = made.front();
  if (listType)
  {
    auto* list = new QivObjListValue(listType);
    for (QivObject* addOn : made)
      list->items().append(addOn);
    value = list;
  }
  // A value the member did not accept has no other holder, so it is dropped here.
  if (!setObjectMemberValue(object, member->getName(), value))
    value->purge();
}

std::vector<QivFbmFeature*>
FbmRecObjectExchanger::_getIdenticalFeatures(const QivFbmFeature* feature) const
{
  std::vector<QivFbmFeature*> result;
  if (!feature)
    return result;
  // Features are keyed once, in id order, so that a bucket lists its features as the whole map
  // would; only a feature of the same key can be the same feature.
  if (_featuresByKey.empty())
    for (const auto& [id, object] : _byId)
      if (auto* candidate = dynamic_cast<QivFbmFeature*>(object))
        _featuresByKey[FbmEngine::identityKey(*candidate)].push_back(candidate);
  const auto bucket = _featuresByKey.find(FbmEngine::identityKey(*feature));
  if (bucket == _featuresByKey.end())
    return result;
  for (QivFbmFeature* other : bucket->second)
    if (other != feature && !getEngine()->differ(*other, *feature))
      result.push_back(other);
  return result;
}
} // namespace Vorn::Mfg::Core
