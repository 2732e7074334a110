// The object-level half of the parameter exchanger: whole parameter objects into engine objects
// and back, engine classes from templates, new parameter objects and their place in a view.
#include "engine/Cam_FbmParamExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/DBC.h"

#include "cam/CamNames.h"
#include "cam/CamSession.h"
#include "cam/Clipboard.h"
#include "cam/Kbe.h"
#include "cam/Ncgrp.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivFbm.h"
#include "fbm/QivFbmSliceable.h"
#include "fbm/QivValues.h"
#include "om/ObjectStore.h"

#include <algorithm>
#include <cctype>

namespace Vorn::Cam
{
namespace
{
// Template attributes of every template-based parameter object.
constexpr int kTemplateType    = 105;
constexpr int kTemplateSubtype = 106;
// name_1 .. name_9999 are tried after the name itself.
constexpr int kLastNameSuffix = 9999;

// Attribute names, template subtypes and the names of new classes all pass through this one
// mapping. A class registered by importOmClass is therefore found again under the name
// getFbmParamClassName builds.
std::string dbName(const std::string& name)
{
  return Vorn::Mfg::Core::FbmObjectModel::mapName2DbName(name);
}

// The index is tested before the text is asked for, so a null object or one without the attribute
// gives an empty text.
UString textOf(const PARAM* zqObject, int index)
{
  UString text;
  if (zqObject && zqObject->HasIndex(index))
    zqObject->ask_string_value(index, &text);
  return text;
}
} // namespace

// Entries are added to the map as it stands; it is not cleared first. Keys are mapped names, so
// lookups must use names mapped the same way.
void FbmParamExchanger::getParamAttrNames(const PARAM* zqObject, AttrNames& names) const
{
  // The contract check only reports, so the plain test after it is what stops a null pointer from
  // being used. The methods below pair the two in the same way, and neither half replaces the
  // other.
  DBC_REQUIRE(zqObject != nullptr);
  if (!zqObject)
    return;
  for (int index : zqObject->ask_indices())
    names[dbName(getParamNameByIndex(zqObject, index).str())] = index;
}

// A text without a slash leaves both outputs untouched, which is why callers preset them. For
// "hole_making_metric/2" the slash first gives "hole_making_metric" and "2"; the marker "_metric/"
// found at position 11 then cuts the package to "hole_making".
void FbmParamExchanger::_parsePackageName(const UString& text, UString& package, UString& revision)
{
  const std::string whole = text.str();
  const std::size_t slash = whole.find('/');
  if (slash == std::string::npos)
    return;
  package           = UString(whole.substr(0, slash));
  revision          = UString(whole.substr(slash + 1));
  // The search runs on a lower-case copy of the same length, so a position found there also holds
  // in the original text and the package keeps its own case: "Hole_METRIC/1" gives "Hole".
  std::string lower = whole;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The markers are tried in this order and the first that occurs decides, wherever it stands in
  // the text. Those ending in a slash match only a unit directly before a slash. A text with none
  // of them keeps the package cut at the first slash.
  for (const char* marker : {"_metric/", "_metric_zq", "_inch/", "_inch_zq"})
    if (const std::size_t at = lower.find(marker); at != std::string::npos)
    {
      package = UString(whole.substr(0, at));
      return;
    }
}

UString FbmParamExchanger::getFbmParamClassName(const PARAM* zqObject) const
{
  const UString type = textOf(zqObject, kTemplateType);
  UString       package(type), revision;
  _parsePackageName(type, package, revision);
  const std::string name = dbName(textOf(zqObject, kTemplateSubtype).str());
  // Without a template type the name stands alone, with no leading dot. With type
  // "hole_making_metric/2" and a subtype that maps to DRILL the result is "hole_making.DRILL".
  return UString(package.empty() ? name : package.str() + "." + name);
}

std::vector<std::pair<std::string, int>>
FbmParamExchanger::attributeIndices(const QivClassMember* member, const AttrNames& names) const
{
  std::vector<std::pair<std::string, int>> found;
  // An attribute of the member's own name ends the search, so a structured value is carried either
  // whole or in its parts, not both ways at once.
  if (const auto it = names.find(_mapName2AttributeName(member->getName())); it != names.end())
  {
    found.emplace_back(member->getName(), it->second);
    return found;
  }
  // Any other member's flat name is its own name, which was tried above.
  const Vorn::Mfg::Core::FbmObjectModel* model = getModel();
  if (!model || !Vorn::Mfg::Core::FbmObjectModel::isStructuredValue(member->getType()))
    return found;
  // The attribute is looked up by the flat name but recorded under the path, because the path is
  // what import and export later resolve to a member. Parts without an attribute are left out, so
  // the result may cover only some of the value.
  for (const auto& [flatName, path] : model->mapMember2MemberFlatNames(member, false))
    if (flatName != path)
      if (const auto it = names.find(_mapName2AttributeName(flatName)); it != names.end())
        found.emplace_back(path, it->second);
  return found;
}

namespace
{
// Resolves the paths from attributeIndices as well as the names with "__Expr" and "__Unit"
// appended. Null means the class has no such member, and the callers then skip it without a
// report.
const QivClassMember* memberOfPath(const QivClass* cls, const std::string& path)
{
  return Vorn::Mfg::Core::FbmObjectModel::getClassMemberByPath(cls, path);
}
} // namespace

// ---- import ----

QivFbmObject* FbmParamExchanger::importParam(const PARAM* zqObject) const
{
  DBC_REQUIRE(zqObject != nullptr);
  Vorn::Mfg::Core::FbmObjectModel* model = getModel();
  if (!zqObject || !model)
    return nullptr;
  // The name has the same package and mapped subtype that importOmClass registers, so the
  // template's class must have been added to the model before its objects can be imported.
  const UString   name = getFbmParamClassName(zqObject);
  const QivClass* cls  = model->getClass(name.str());
  if (!cls)
  {
    getEngine()->logError(Vorn::Mfg::Core::E_UndefinedClassType, name.utf8(), "Class");
    return nullptr;
  }
  auto* fbmObject = dynamic_cast<QivFbmObject*>(createObject(cls));
  DBC_ASSERT(fbmObject != nullptr);
  // The object is returned even when some or all of its members found no attribute; those members
  // stay as createObject left them.
  if (fbmObject)
    importParam(zqObject, fbmObject);
  return fbmObject;
}

void FbmParamExchanger::importParam(const PARAM* zqObject, QivObject* fbmObject) const
{
  DBC_REQUIRE((zqObject != nullptr) && (fbmObject != nullptr));
  if (!zqObject || !fbmObject)
    return;
  const auto members = fbmObject->getClass()->getMembers(true);
  importParam(zqObject, fbmObject, members);
}

void FbmParamExchanger::importParam(
    const PARAM* zqObject, QivObject* fbmObject,
    const std::map<std::string, const QivClassMember*>& members) const
{
  DBC_REQUIRE((zqObject != nullptr) && (fbmObject != nullptr));
  if (!zqObject || !fbmObject)
    return;
  // The tag stored here is what createParam later uses to find this parameter object again and
  // duplicate it instead of a template. Engine objects of other kinds carry neither tag nor name
  // and go straight to their members.
  if (auto* fbm = dynamic_cast<QivFbmObject*>(fbmObject))
  {
    fbm->setExtTag(static_cast<long>(zqObject->Tag()));
    fbm->setName(zqObject->GetUserObjectName().str());
  }
  AttrNames names;
  getParamAttrNames(zqObject, names);
  // Without a CAM engine or its model there is no companion type, and every member is then handled
  // as an ordinary one.
  const auto*           model     = getCamEngine() ? getCamEngine()->getObjectModel() : nullptr;
  const QivClass*       dqType    = model ? model->getDqType() : nullptr;
  const QivClassMember* dqMember  = nullptr;
  bool                  exposable = false;
  for (const auto& [name, member] : members)
  {
    if (!member || !member->getType())
      continue;
    // The rule-language companion comes after the members it speaks of.
    if (dqType && member->getType()->inherits(dqType))
    {
      dqMember = member;
      continue;
    }
    for (const auto& [path, index] : attributeIndices(member, names))
    {
      importParam(zqObject, index, fbmObject, path);
      // One visible attribute is enough, and once it is found the host is not asked again. The
      // test does not depend on whether the import above gave a value.
      exposable = exposable || CAM_KBE_is_exposable_in_context(zqObject, index);
    }
  }
  // The companion holds the formulas of the same attributes; without an attribute the rule
  // language sees, there is nothing for it to hold.
  if (!dqMember || !exposable)
    return;
  QivObject* companion = createObject(dqMember->getType());
  DBC_ASSERT(companion != nullptr, "fbmObject != nullptr");
  if (!companion)
    return;
  // This runs the same import over the companion's own members. Its class inherits the companion
  // type, so the single-attribute overload below asks for formulas instead of values.
  importParam(zqObject, companion);
  setObjectMemberValue(fbmObject, dqMember->getName(), companion);
}

void FbmParamExchanger::importParam(const PARAM* zqObject, int zqAttrIndex, QivObject* fbmObject,
                                    const std::string& fbmMemberName) const
{
  DBC_REQUIRE((zqObject != nullptr) && (zqAttrIndex != -1));
  DBC_REQUIRE(fbmObject != nullptr);
  DBC_REQUIRE(!fbmMemberName.empty());
  if (!zqObject || zqAttrIndex == -1 || !fbmObject || fbmMemberName.empty())
    return;
  const QivClass*       cls    = fbmObject->getClass();
  const QivClassMember* member = memberOfPath(cls, fbmMemberName);
  if (!member)
    return;
  const auto*     model  = getCamEngine() ? getCamEngine()->getObjectModel() : nullptr;
  const QivClass* dqType = model ? model->getDqType() : nullptr;
  // The class of the object that holds the member decides this, not the type of the member. The
  // same attribute therefore gives its value to the main object and its formula to the companion.
  const bool      dq     = dqType && cls->inherits(dqType);
  QivObject*      value  = importParamValue(zqObject, zqAttrIndex, dq, member->getType());
  // Null means nothing could be converted, and the member then keeps what it had.
  if (value)
    setObjectMemberValue(fbmObject, fbmMemberName, value);
  QivObject* expression = nullptr;
  if (memberOfPath(cls, fbmMemberName + "__Expr"))
  {
    // The expression is read with the expression class and without the formula request, whatever
    // type the "__Expr" member itself declares.
    expression = importParamValue(zqObject, zqAttrIndex, false, QivExpressionClass::getInstance());
    if (expression)
      setObjectMemberValue(fbmObject, fbmMemberName + "__Expr", expression);
  }
  // A unit is read only when a value or an expression arrived, so an object does not receive a
  // unit with nothing to go with it.
  if (!value && !expression)
    return;
  if (const QivClassMember* unit = memberOfPath(cls, fbmMemberName + "__Unit"))
    if (QivObject* unitValue = importParamValue(zqObject, zqAttrIndex, false, unit->getType()))
      setObjectMemberValue(fbmObject, fbmMemberName + "__Unit", unitValue);
}

// ---- rows of array attributes ----

namespace
{
// The first integer-valued entry of a row, when it has one.
bool firstIntegerIsZero(const QivObject& row)
{
  // First means first in the order getMembers gives, not the order of the attributes. Only that
  // integer is looked at; later ones do not matter.
  for (const auto& [name, member] : row.getClass()->getMembers(true))
    if (const auto* value = dynamic_cast<const QivInteger*>(row.getMemberValue(name)))
      return value->getValue() == 0;
  // A row without an integer entry does not end the table.
  return false;
}

// A row without any non-zero number or non-empty text.
bool isEmptyRow(const QivObject& row)
{
  // Only integers, doubles and strings count as content. A row whose other members hold something,
  // or whose members are null, is still empty here.
  for (const auto& [name, member] : row.getClass()->getMembers(true))
  {
    const QivObject* value = row.getMemberValue(name);
    if (const auto* i = dynamic_cast<const QivInteger*>(value); i && i->getValue() != 0)
      return false;
    if (const auto* d = dynamic_cast<const QivDouble*>(value); d && d->getValue() != 0.0)
      return false;
    if (const auto* t = dynamic_cast<const QivString*>(value); t && t->getValue().utf8()[0] != 0)
      return false;
  }
  return true;
}
} // namespace

void FbmParamExchanger::importParams(const PARAM* zqObject, const QivClass* fbmClass,
                                     QivObjList<QivObject*>& rows) const
{
  DBC_REQUIRE((zqObject != nullptr) && (fbmClass != nullptr));
  if (!zqObject || !fbmClass)
    return;
  QivFbmSliceableClass   table(fbmClass);
  QivFbmSliceableObject* current = table.createSliceableObject();
  importParam(zqObject, current);
  // With first integers 5, 7, 0 and 9 the count is 2: the rows with 5 and 7 remain, and the row
  // with 9 is dropped although it is filled. The cut must come before explode, which turns what is
  // left into row objects.
  current->shorten(current->countUntil(firstIntegerIsZero));
  current->explode(rows);
  current->purge();
}

void FbmParamExchanger::exportParams(const QivClass* fbmClass, const QivObjList<QivObject*>& rows,
                                     PARAM* zqObject) const
{
  DBC_REQUIRE((zqObject != nullptr) && (fbmClass != nullptr));
  if (!zqObject || !fbmClass)
    return;
  QivFbmSliceableClass   table(fbmClass);
  QivFbmSliceableObject* current = table.createSliceableObject();
  importParam(zqObject, current);
  // The present length is measured up to the first wholly empty row, not by the first integer as
  // in importParams. Rows with a zero first integer but other content are thus counted as well and
  // get overwritten.
  const std::size_t      held  = current->countUntil(isEmptyRow);
  QivFbmSliceableObject* given = table.createSliceableObject();
  given->implode(rows);
  // With 5 rows held and 3 given, two zero rows are added, so that the old fourth and fifth rows
  // do not survive behind the new ones. An empty table needs no padding.
  if (held != 0)
    given->lengthen(held);
  exportParam(given, zqObject);
  current->purge();
  given->purge();
}

// ---- export ----

PARAM* FbmParamExchanger::exportParam(QivFbmObject* fbmObject, int omClass) const
{
  // The new object starts as a copy of its source or template, and the members are written over it
  // afterwards. Attributes without a matching member therefore keep the copied values.
  PARAM* zqObject = createParam(omClass, fbmObject);
  DBC_ASSERT(zqObject != nullptr);
  if (zqObject)
    exportParam(fbmObject, zqObject);
  return zqObject;
}

void FbmParamExchanger::exportParam(QivObject* fbmObject, PARAM* zqObject) const
{
  DBC_REQUIRE((zqObject != nullptr) && (fbmObject != nullptr));
  if (!zqObject || !fbmObject)
    return;
  const auto members = fbmObject->getClass()->getMembers(true);
  exportParam(fbmObject, members, zqObject);
}

void FbmParamExchanger::exportParam(QivObject*                                          fbmObject,
                                    const std::map<std::string, const QivClassMember*>& members,
                                    PARAM* zqObject) const
{
  DBC_REQUIRE((zqObject != nullptr) && (fbmObject != nullptr));
  if (!zqObject || !fbmObject)
    return;
  if (auto* fbm = dynamic_cast<QivFbmObject*>(fbmObject))
  {
    const std::string name = fbm->getName();
    // This comparison is exact, while _makeNameUnique ignores case. A change from "Drill" to
    // "DRILL" is therefore seen as a rename and is allowed for the same object.
    if (!name.empty() && name != zqObject->GetUserObjectName().str())
    {
      const UString unique = _makeNameUnique(zqObject, UString(name));
      if (unique.empty())
        getEngine()->logError("No free name for %s: the object keeps the name %s", name.c_str(),
                              zqObject->GetUserObjectName().utf8());
      else
        zqObject->SetUserObjectName(unique);
      // The name is read back from the host in both cases, so that the two objects agree. If
      // "MILL" was taken and the object became "MILL_1", the engine object is now "MILL_1" too; if
      // no name was free, it takes the one the host object kept.
      fbm->setName(zqObject->GetUserObjectName().str());
    }
  }
  AttrNames names;
  getParamAttrNames(zqObject, names);
  for (const auto& [name, member] : members)
  {
    if (!member || !member->getType())
      continue;
    for (const auto& [path, index] : attributeIndices(member, names))
      exportParam(fbmObject, path, zqObject, index);
  }
}

void FbmParamExchanger::exportParam(const QivObject* fbmObject, const std::string& fbmMemberName,
                                    PARAM* zqObject, int zqAttrIndex) const
{
  DBC_REQUIRE(fbmObject != nullptr);
  DBC_REQUIRE((zqObject != nullptr) && (zqAttrIndex != -1));
  if (!fbmObject || !zqObject || zqAttrIndex == -1)
    return;
  const QivClass*       cls    = fbmObject->getClass();
  const QivClassMember* member = memberOfPath(cls, fbmMemberName);
  if (!member)
    return;
  // Value, expression, unit: the expression makes the attribute's data source the expression,
  // and the unit that follows may set it again.
  const QivObject* value = fbmObject->getMemberValue(fbmMemberName);
  // The declared type of the member chooses the conversion, not the class of the value it holds. A
  // null value writes nothing and leaves the attribute as it was.
  if (value)
    exportParamValue(value, member->getType(), zqObject, zqAttrIndex);
  const QivObject* expression = memberOfPath(cls, fbmMemberName + "__Expr")
                                    ? fbmObject->getMemberValue(fbmMemberName + "__Expr")
                                    : nullptr;
  if (expression)
    exportParamValue(expression, QivExpressionClass::getInstance(), zqObject, zqAttrIndex);
  // A unit alone is not written: without a value or an expression the attribute stays untouched.
  if (!value && !expression)
    return;
  if (const QivClassMember* unit = memberOfPath(cls, fbmMemberName + "__Unit"))
    if (const QivObject* unitValue = fbmObject->getMemberValue(fbmMemberName + "__Unit"))
      exportParamValue(unitValue, unit->getType(), zqObject, zqAttrIndex);
}

// ---- new objects, templates and names ----

PARAM* FbmParamExchanger::createParam(int omClass, const QivObject* fbmObject) const
{
  DBC_REQUIRE(omClass != 0);
  DBC_REQUIRE(fbmObject != nullptr);
  if (omClass == 0 || !fbmObject)
    return nullptr;
  const UString package(fbmObject->getClass()->getPackageName());
  const UString subtype(fbmObject->getClass()->getSimpleName());
  const auto*   fbm    = dynamic_cast<const QivFbmObject*>(fbmObject);
  PARAM*        source = nullptr;
  std::string   name;
  if (fbm && fbm->getExtTag() != 0)
    source = dynamic_cast<PARAM*>(TAG_ask_pointer_of_tag(static_cast<tag_t>(fbm->getExtTag())));
  // A source found by its tag passes on its own name. Only when there is no tag, or it does not
  // lead to a parameter object, does a template serve as source, with a default name derived from
  // the engine object's name.
  if (source)
    name = source->GetUserObjectName().str();
  else
  {
    source                  = getTemplate(omClass, package, subtype);
    const PARAM* zqTemplate = source;
    DBC_ASSERT(zqTemplate != nullptr);
    if (!source)
      return nullptr;
    char buffer[CAM_default_name_buffer] = {};
    CAM_ask_default_name(omClass, fbm ? fbm->getName().c_str() : "", buffer);
    name = buffer;
  }
  PARAM* zqObject = source->create_dup(name.c_str());
  DBC_ASSERT(zqObject != nullptr);
  if (!zqObject)
    return nullptr;
  // The template type and name come from the engine class, not from the source, even when the
  // source is an existing object. The copy is thus tied to the template its class stands for.
  zqObject->init_from_template(package.utf8(), subtype.utf8(), source);
  zqObject->init_template_data(source);
  return zqObject;
}

PARAM* FbmParamExchanger::getTemplate(int omClass, const UString& type, const UString& subtype)
{
  DBC_REQUIRE(omClass != 0);
  DBC_REQUIRE(!type.empty() && !subtype.empty());
  const CAM_session* session = CAM_session_ask_current();
  const CAM_options* opt     = session ? session->AskOptions() : nullptr;
  DBC_ASSERT(opt != nullptr);
  if (!opt || omClass == 0 || type.empty() || subtype.empty())
    return nullptr;
  PARAM*      zqTemplate    = opt->FindTemplate(type, subtype, omClass);
  // The tag serves only the assertion. A template that is not found is reported and returned as
  // null, so callers must test the result.
  const tag_t zqTemplateTag = zqTemplate ? zqTemplate->Tag() : NULL_TAG;
  DBC_ASSERT(zqTemplateTag != NULL_TAG, "zqTemplate != NULL_TAG");
  return zqTemplate;
}

void FbmParamExchanger::importOmClasses(int omClass, const QivClass* fbmBase) const
{
  DBC_REQUIRE(omClass != 0);
  DBC_REQUIRE(fbmBase != nullptr);
  const CAM_session* session = CAM_session_ask_current();
  const CAM_options* opt     = session ? session->AskOptions() : nullptr;
  DBC_ASSERT(opt != nullptr);
  Vorn::Mfg::Core::FbmObjectModel* model = getModel();
  if (omClass == 0 || !fbmBase || !opt || !model)
    return;
  for (const UString& type : opt->AskTemplateTypes(omClass))
    for (const UString& subtype : opt->AskTemplateSubtypes(type, omClass))
    {
      const PARAM* zqTemplate = opt->FindTemplate(type, subtype, omClass);
      const tag_t  zqObject   = zqTemplate ? zqTemplate->Tag() : NULL_TAG;
      DBC_ASSERT(zqObject != NULL_TAG);
      if (zqObject == NULL_TAG)
        continue;
      const int zqType    = Vorn::Cam::FbmExchanger::getZqEntityType(zqObject);
      const int zqSubtype = Vorn::Cam::FbmExchanger::getZqEntitySubtype(zqObject);
      // Without a host type and subtype there is nothing to look up an engine class by, so the
      // template is passed over without a report.
      if (zqType == 0 && zqSubtype == 0)
        continue;
      // The class found for the host type becomes the parent, not fbmBase itself, which only acts
      // as a filter. New classes therefore hang below the most specific class the lookup gives.
      const QivClass* base = model->getClassByZqType(zqType, zqSubtype);
      if (base && base->inherits(fbmBase))
        importOmClass(subtype, type, base);
    }
}

void FbmParamExchanger::importOmClass(const UString& zqClassName, const UString& zqPackage,
                                      const QivClass* fbmBase) const
{
  DBC_REQUIRE(!zqClassName.empty());
  DBC_REQUIRE(!zqPackage.empty());
  DBC_REQUIRE(fbmBase != nullptr);
  Vorn::Mfg::Core::FbmObjectModel* model = getModel();
  if (zqClassName.empty() || zqPackage.empty() || !fbmBase || !model)
    return;
  // The package starts as the whole text because the parser changes nothing when there is no
  // slash.
  UString package(zqPackage), revision;
  _parsePackageName(zqPackage, package, revision);
  const std::string name = dbName(zqClassName.str());
  // Unit and revision are already gone from the package, so "hole_making_metric/2" and
  // "hole_making_inch/2" both lead to "hole_making". If both have a template DRILL, the first one
  // imported makes the class and the second ends here with the warning.
  if (model->getClass(package.str(), name))
  {
    getEngine()->logWarning(Vorn::Mfg::Core::E_AlreadyDefinedClass, package.utf8(), name.c_str());
    return;
  }
  // The new class must be of the same kind as its base, since code such as this tells operation
  // and tool types apart by a cast on the class object. Any other base gives a plain class.
  std::unique_ptr<QivFbmClass> cls;
  if (dynamic_cast<const QivFbmOperationType*>(fbmBase))
    cls = std::make_unique<QivFbmOperationType>(package.str(), name, fbmBase);
  else if (dynamic_cast<const QivFbmToolType*>(fbmBase))
    cls = std::make_unique<QivFbmToolType>(package.str(), name, fbmBase);
  else
    cls = std::make_unique<QivFbmClass>(package.str(), name, fbmBase);
  QivFbmClass* newFbmClass = nullptr;
  try
  {
    // The model takes over the class, and only the pointer it returns is used from here on. The
    // cast removes const because the nice name and revision are still to be set.
    newFbmClass = const_cast<QivFbmClass*>(
        static_cast<const QivFbmClass*>(model->appendClass(std::move(cls))));
  }
  catch (const std::string& reason)
  {
    // A text thrown by appendClass stops here. The pointer is still null, so the assertion reports
    // it and the method ends without a class.
    getEngine()->logError("%s", reason.c_str());
  }
  DBC_ASSERT(newFbmClass != nullptr);
  if (!newFbmClass)
    return;
  // The class name went through the name mapping, so the template's own spelling is kept here. The
  // revision is stored on the class for a like reason: it is no part of the package name.
  newFbmClass->setNiceName(zqClassName.str());
  if (!revision.empty())
    newFbmClass->setPackageRevision(revision.str());
  if (log(1))
    logMessage(UString::Format("Imported om class: '%s[%s]' -> '%s'", name.c_str(),
                               zqClassName.utf8(), fbmBase->getName().c_str())
                   .str());
}

UString FbmParamExchanger::_makeNameUnique(const PARAM* zqObject, const UString& name)
{
  // The object's own name is free for it; names compare as the user sees them, without case.
  const UString own  = zqObject ? zqObject->GetUserObjectName() : UString();
  // Without an object its own name is empty, so a name is free only if the session does not know
  // it.
  const auto    free = [&](const UString& candidate)
  { return !CAM_name_exists(candidate.utf8()) || candidate.equal_i(own); };
  if (free(name))
    return name;
  // With "HOLE" taken by another object, an object already called "HOLE_1" gets "HOLE_1" again, so
  // a repeated export does not push its number up. The suffix goes after the whole name: a taken
  // "HOLE_1" leads to "HOLE_1_1".
  for (int k = 1; k <= kLastNameSuffix; ++k)
  {
    const UString candidate = UString::Format("%s_%d", name.utf8(), k);
    if (free(candidate))
      return candidate;
  }
  return UString();
}

void FbmParamExchanger::reparentParam(SETUP* zqSetup, PARAM* zqObject, ParentViews view,
                                      PARAM* zqCurrentParent, NCGRP* zqNewParent) const
{
  (void)zqCurrentParent;
  DBC_REQUIRE(zqSetup != nullptr);
  DBC_REQUIRE(zqObject != nullptr);
  if (!zqSetup || !zqObject)
    return;
  NCGRP* target = zqNewParent;
  if (!target)
  {
    switch (view)
    {
    case PV_Program:
    case PV_Method:
    case PV_Geometry:
    case PV_MachineTool:
      // The view's number goes to the host unchanged, here and in the calls below, so the values
      // of ParentViews must stay equal to the host's view numbers.
      target = zqSetup->ask_root(view);
      break;
    default:
      DBC_ASSERT(false);
      return;
    }
  }
  if (!target)
    return;
  // The old parent has to be read before the cut, because afterwards the object no longer hangs
  // under it in this view. A negative slot means it had no parent there, and then there is no
  // place to return it to.
  const int    slot      = zqObject->ask_parent_index_of_view(static_cast<SETUP_view_t>(view));
  const PARAM* oldParent = slot >= 0 ? zqObject->ask_nth_parent(slot) : nullptr;
  const tag_t  objectTag = zqObject->Tag();
  // A non-zero result means the cut failed; the method stops before any paste.
  if (SETUP_cut(view, 1, &objectTag) != 0)
    return;
  int    pastedCount = 0;
  tag_t* pasted      = nullptr;
  if (SETUP_paste(zqSetup->Tag(), view, 1, &objectTag, target->Tag(), 1, true, &pastedCount,
                  &pasted) != 0 &&
      oldParent)
  {
    // A parent that refuses the object must not leave it cut out of the view: it goes back.
    SETUP_free_pasted(pasted);
    // The pointer is cleared after the first list is freed, so that the release after this block
    // does not free that list a second time.
    pasted = nullptr;
    SETUP_paste(zqSetup->Tag(), view, 1, &objectTag, oldParent->Tag(), 1, true, &pastedCount,
                &pasted);
  }
  SETUP_free_pasted(pasted);
  // Cut and paste work through the setup's clipboard. It is emptied at the end so that the moved
  // object does not stay on it for a later paste.
  SETUP_clipboard* clip = SETUP_ask_clipboard(zqSetup);
  DBC_ASSERT(clip != nullptr);
  if (clip)
    clip->Reset();
}
} // namespace Vorn::Cam
