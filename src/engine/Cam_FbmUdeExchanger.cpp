/*
 * Converts machining events and drilling cycles between a post or cycle table, the operations that
 * use them, and the classes and objects of a knowledge model. The class side runs first: it turns
 * each event or cycle definition into a model class with one member per parameter, and the object
 * side later looks these classes up by package and name. Import reads an operation's event holders
 * and cycle set into objects, and export writes such objects back. Both directions pair parameters
 * with members by comparing database forms of names, so a change to that mapping or to the
 * suffixes affects all of them.
 */
#include "engine/Cam_FbmUdeExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/DBC.h"

#include "cam/CycleTable.h"
#include "cam/Opr.h"
#include "cam/PathEntity.h"
#include "cam/Post.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivValues.h"
#include "om/ObjectStore.h"
#include "part/Attribute.h"
#include "sys/Debug.h"

#include <cmath>
#include <memory>

namespace Vorn::Cam
{
namespace
{
// Positions of parameters on the operation. The code tests them with HasIndex before it reads or
// writes through them, since an operation may lack some.
constexpr int  kParamStartEvents = 114;
constexpr int  kParamEndEvents   = 115;
constexpr int  kParamCycleEvent  = 5208;
constexpr int  kParamCycleSet    = 7460;
constexpr int  kParamCycleOutput = 7458;
constexpr int  kHolderUdes       = 1;
constexpr char kVariantMember[]  = "VARIANT";
// Appended to a member's name to form the companion that records whether the parameter is switched
// on: "feed" goes with "feed__Toggle". Class creation, import and export each build the name from
// this suffix, so existing classes stop matching if it changes.
constexpr char kToggleSuffix[]   = "__Toggle";
constexpr char kOptionsSuffix[]  = "_Options";

using Vorn::Mfg::Core::E_AlreadyDefinedClass;
using Vorn::Mfg::Core::E_UndefinedClassType;

// Names from posts, tables and operations pass through this mapping before they are compared with
// class or member names. Comparing a raw name with a member name could miss a pair that belongs
// together.
std::string dbName(const std::string& name)
{
  return Vorn::Mfg::Core::FbmObjectModel::mapName2DbName(name);
}

std::string qualified(const std::string& name, const std::string& package)
{
  // An empty package gives the bare name without a leading dot: ("drill", "") gives "drill", while
  // ("drill", "canned") gives "canned.drill".
  return package.empty() ? name : package + "." + name;
}

// The name a post or table gives the engine class (its database form), or the class's own.
UString definitionName(const std::vector<UString>& known, const std::string& simple)
{
  // The mapping to the database form is not undone; instead each known name is mapped forward and
  // compared. The first match wins, and with an empty list or no match the simple class name is
  // used as it stands.
  for (const UString& name : known)
    if (dbName(name.str()) == simple)
      return name;
  return UString::FromUtf8(simple);
}

// Null for a null event and for a plain marker that carries no parameters. Callers use this result
// both to reach the parameters and to tell the two kinds of event apart.
const PATH_ude* withParms(const PATH_event* event)
{
  return dynamic_cast<const PATH_ude*>(event);
}

// This test and the three after it go through inherits, so a member typed with a class derived
// from the basic one is accepted as well.
bool isInteger(const QivClass* t)
{
  return t->inherits(QivIntegerClass::getInstance());
}
bool isDouble(const QivClass* t)
{
  return t->inherits(QivDoubleClass::getInstance());
}
bool isLogical(const QivClass* t)
{
  return t->inherits(QivBooleanClass::getInstance());
}
bool isText(const QivClass* t)
{
  return t->inherits(QivStringClass::getInstance());
}
} // namespace

// The bases and the attribute exchanger share one engine. The attribute exchanger is used just for
// the values of drilling cycle attributes; event parameters are converted by this class itself.
FbmUdeExchanger::FbmUdeExchanger(FbmEngine* engine)
    : Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmExchanger(engine), _attrExchanger(engine)
{
}

FbmUdeExchanger::~FbmUdeExchanger() = default;

// Takes the member name from the operation's own name for parameter 5208, so import and export of
// the cycle address the same member. A null operation gives an empty string, which callers read as
// "no cycle member here".
std::string FbmUdeExchanger::cycleMemberName(const OPR* zqOperation)
{
  PARAM* any = const_cast<OPR*>(zqOperation);
  return any ? dbName(FbmParamExchanger::getParamNameByIndex(any, kParamCycleEvent).str())
             : std::string();
}

// ---------------------------------------------------------------------------------------------
// Class side

const QivClass* FbmUdeExchanger::_mapUdeAttributeType(int type, int nbOptions,
                                                      const std::vector<UString>& options,
                                                      const std::string&          enumName) const
{
  // Type codes 3 and 4 need the model, so without one they give null. The other codes map to
  // built-in classes and work without it.
  FbmObjectModel* model = getCamEngine()->getObjectModel();
  switch (type)
  {
  case 0:
    return QivIntegerClass::getInstance();
  case 1:
    return QivDoubleClass::getInstance();
  case 2:
    return QivStringClass::getInstance();
  case 3:
    return model ? model->enumBoolean() : nullptr;
  case 4:
  {
    // The contract checks are followed by a plain test of the same conditions, so bad input still
    // leads to a null result if a check lets control continue. The same pairing is used throughout
    // the class.
    DBC_REQUIRE(nbOptions > 0);
    DBC_REQUIRE(!options.empty(), "zqOptions != nullptr");
    DBC_REQUIRE(!enumName.empty(), "!fbmEnumTypeName.empty()");
    if (nbOptions <= 0 || options.empty() || enumName.empty() || !model)
      return nullptr;
    // An enumeration is identified by its name alone and its values are not compared. Two events
    // of one package that both have an option parameter "mode" therefore share the enumeration of
    // whichever was imported first.
    if (const QivEnumType* known = model->getEnumType(enumName))
      return known;
    try
    {
      // A qualified name ("ude.coolant_mode_Options") files the enumeration in its package.
      const std::size_t dot = enumName.rfind('.');
      // For "ude.coolant_mode_Options" the last dot is at position 3, which gives package "ude"
      // and name "coolant_mode_Options". Without a dot the whole text is the name and the package
      // is empty.
      auto              enumType =
          dot == std::string::npos
                           ? std::make_unique<QivEnumType>("", enumName)
                           : std::make_unique<QivEnumType>(enumName.substr(0, dot), enumName.substr(dot + 1));
      // Values are numbered from 0 in list order, so {"OFF", "ON"} becomes OFF=0 and ON=1. The
      // double bound stops at the shorter of the list and the stated count.
      for (std::size_t k = 0; k < options.size() && k < static_cast<std::size_t>(nbOptions); ++k)
        enumType->appendValue(options[k].str(), static_cast<int>(k));
      // Ownership moves to the model, and the returned pointer is the model's own view of the
      // enumeration. A refusal is logged below and ends as null, so the caller adds no member for
      // that parameter.
      return model->appendClass(std::move(enumType));
    }
    catch (const QivException& e)
    {
      getEngine()->logError("%s", e.getMessage().c_str());
    }
    catch (const std::string& reason)
    {
      getEngine()->logError("%s", reason.c_str());
    }
    return nullptr;
  }
  case 5:
  case 6:
    return QivVectorClass::getInstance();
  default:
    return nullptr;
  }
}

// Cycle tables number their types differently from events: 2 is text or a choice, depending on a
// flag, and 3 is a logical. Codes must therefore pass through here and not go straight to
// _mapUdeAttributeType, except 0 and 1, which mean the same in both.
const QivClass* FbmUdeExchanger::_mapCycleAttributeType(int type, int flags,
                                                        const std::vector<UString>& options,
                                                        const std::string&          enumName) const
{
  switch (type)
  {
  case 0:
  case 1:
    return _mapUdeAttributeType(type, 0, options, enumName);
  case 2:
    if (flags & kCycleFlagOptions)
    {
      DBC_REQUIRE(!enumName.empty(), "!fbmEnumTypeName.empty()");
      // Code 4 is the event numbering's choice type. The flag alone selects it, so an attribute
      // flagged as a choice but with an empty option list has a count of 0 and gets null there,
      // not a text type.
      return _mapUdeAttributeType(4, static_cast<int>(options.size()), options, enumName);
    }
    return QivStringClass::getInstance();
  case 3:
    return _mapUdeAttributeType(3, 0, options, enumName);
  default:
    return nullptr;
  }
}

namespace
{
// A new class of the package below base; null (logged) when the model refuses it.
QivFbmClass* appendClass(Vorn::Mfg::Core::FbmObjectModel*  model,
                         const Vorn::Mfg::Core::FbmEngine* engine, const std::string& package,
                         const std::string& name, const QivFbmClass* base)
{
  try
  {
    // The model takes ownership of the new class and hands back a pointer to const. The cast
    // removes const because the caller still has to set the nice name and append members.
    return const_cast<QivFbmClass*>(static_cast<const QivFbmClass*>(
        model->appendClass(std::make_unique<QivFbmClass>(package, name, base))));
  }
  catch (const QivException& e)
  {
    engine->logError("%s", e.getMessage().c_str());
  }
  catch (const std::string& reason)
  {
    engine->logError("%s", reason.c_str());
  }
  return nullptr;
}

QivClassMember* appendMember(const Vorn::Mfg::Core::FbmEngine* engine, const QivClass* cls,
                             const std::string& name, const QivClass* type)
{
  try
  {
    // The cast lets callers pass the class as const while a member is added to it. The class is
    // changed in place, so a later getMember on the same pointer finds the new member.
    return const_cast<QivClass*>(cls)->appendMember(name, type);
  }
  catch (const QivException& e)
  {
    engine->logError("%s", e.getMessage().c_str());
  }
  return nullptr;
}
} // namespace

void FbmUdeExchanger::importUdeClasses(const MOM_POST* zqUde, const UString& zqPackage,
                                       const QivFbmClass* fbmBase) const
{
  DBC_REQUIRE(zqUde != nullptr);
  DBC_REQUIRE(!zqPackage.empty());
  DBC_REQUIRE(fbmBase != nullptr);
  if (!zqUde || zqPackage.empty() || !fbmBase)
    return;
  // Each name is imported on its own, so a definition that is refused or already present does not
  // stop those after it.
  for (const UString& name : MOM_POST__ask_all_ude_names(zqUde))
    importUdeClass(zqUde, name, zqPackage, fbmBase);
}

// Creates the class first and then gives it one member per parameter, since the parameters are
// appended to an existing class. Nothing is rolled back: if a parameter fails, the class stays
// with the members it got.
void FbmUdeExchanger::importUdeClass(const MOM_POST* zqUde, const UString& zqUdeName,
                                     const UString& zqPackage, const QivFbmClass* fbmBase) const
{
  DBC_REQUIRE(zqUde != nullptr);
  DBC_REQUIRE(!zqUdeName.empty());
  DBC_REQUIRE(!zqPackage.empty());
  DBC_REQUIRE(fbmBase != nullptr);
  Vorn::Mfg::Core::FbmObjectModel* model = getModel();
  if (!zqUde || zqUdeName.empty() || zqPackage.empty() || !fbmBase || !model)
    return;
  const std::string name = dbName(zqUdeName.str());
  // A class already filed under this package and name is left untouched, without adding parameters
  // it may lack. Running the import twice therefore produces warnings but no duplicates.
  if (model->getClass(zqPackage.str(), name))
  {
    getEngine()->logWarning(E_AlreadyDefinedClass, zqPackage.utf8(), name.c_str());
    return;
  }
  QivFbmClass* newFbmClass = appendClass(model, getEngine(), zqPackage.str(), name, fbmBase);
  DBC_ASSERT(newFbmClass != nullptr);
  if (!newFbmClass)
    return;
  // The post's own spelling is kept as the nice name, because the class name holds just the mapped
  // form.
  newFbmClass->setNiceName(zqUdeName.str());
  if (log(1))
    logMessage(UString::Format("Imported ude class: '%s[%s]' -> '%s'", name.c_str(),
                               zqUdeName.utf8(), fbmBase->getName().c_str())
                   .str());
  for (const UString& parmName : MOM_POST__ask_ude_parm_names(zqUde, zqUdeName))
  {
    const MOM_POST_ude_parm_s* zqUdeParam = MOM_POST__ask_ude_parm_data(zqUde, zqUdeName, parmName);
    DBC_ASSERT(zqUdeParam != nullptr);
    if (zqUdeParam)
      importUdeClassAttribute(zqUdeParam, newFbmClass);
  }
}

// Adds the member for the value and, where the parameter can be switched, a second one for its
// state. Event classes and the post's cycle classes both come through here, so a change affects
// both.
void FbmUdeExchanger::importUdeClassAttribute(const MOM_POST_ude_parm_s* zqUdeParam,
                                              const QivClass*            fbmClass) const
{
  DBC_REQUIRE(zqUdeParam != nullptr);
  DBC_REQUIRE(fbmClass != nullptr);
  if (!zqUdeParam || !fbmClass)
    return;
  const std::string name = dbName(zqUdeParam->name.str());
  const std::string niceName =
      Vorn::Mfg::Core::FbmObjectModel::mapName2NiceName(zqUdeParam->label.str());
  // Labels and group headings hold no value.
  if (zqUdeParam->type == 7 || zqUdeParam->type == 8)
    return;
  // The enumeration name is built for each parameter but is used just for choice types. It
  // consists of package, parameter and suffix without the event's name: "coolant_mode" in package
  // "ude" gives "ude.coolant_mode_Options".
  const QivClass* fbmType = _mapUdeAttributeType(
      zqUdeParam->type, static_cast<int>(zqUdeParam->options.size()), zqUdeParam->options,
      qualified(name + kOptionsSuffix, fbmClass->getPackageName()));
  DBC_ASSERT(fbmType != nullptr);
  // A member that the class already has under this name keeps its type. Leaving here also skips
  // the toggle member below.
  if (!fbmType || fbmClass->getMember(name))
    return;
  QivClassMember* newFbmClassMember = appendMember(getEngine(), fbmClass, name, fbmType);
  DBC_ASSERT(newFbmClassMember != nullptr);
  if (!newFbmClassMember)
    return;
  newFbmClassMember->setNiceName(niceName);
  if (log(1))
    logMessage(UString::Format("Imported ude class attribute: '%s::%s[%s]'",
                               fbmClass->getName().c_str(), name.c_str(), niceName.c_str())
                   .str());
  const std::string toggle = name + kToggleSuffix;
  FbmObjectModel*   model  = getCamEngine()->getObjectModel();
  // Toggle codes below 2 get a companion member and codes from 2 upwards do not. The companion is
  // typed with the model's boolean enumeration because importUdeAttribute stores enumeration
  // objects in it and exportUdeAttribute ignores a toggle of another type.
  if (zqUdeParam->toggle < 2 && !fbmClass->getMember(toggle) && model && model->enumBoolean())
  {
    QivClassMember* newFbmClassMember2 =
        appendMember(getEngine(), fbmClass, toggle, model->enumBoolean());
    DBC_ASSERT(newFbmClassMember2 != nullptr);
    if (!newFbmClassMember2)
      return;
    newFbmClassMember2->setNiceName(niceName + kToggleSuffix);
    if (log(1))
      logMessage(UString::Format("Imported ude class attribute: '%s::%s[%s]'",
                                 fbmClass->getName().c_str(), toggle.c_str(),
                                 (niceName + kToggleSuffix).c_str())
                     .str());
  }
}

// Same pattern as importUdeClasses, but for the cycles that the post defines. These classes are
// separate from the drilling cycle classes, which are read from a cycle table.
void FbmUdeExchanger::importCycleClasses(const MOM_POST* zqUde, const UString& zqPackage,
                                         const QivFbmClass* fbmBase) const
{
  DBC_REQUIRE(zqUde != nullptr);
  DBC_REQUIRE(!zqPackage.empty());
  DBC_REQUIRE(fbmBase != nullptr);
  if (!zqUde || zqPackage.empty() || !fbmBase)
    return;
  for (const UString& name : MOM_POST__ask_cycle_names(zqUde))
    importCycleClass(zqUde, name, zqPackage, fbmBase);
}

void FbmUdeExchanger::importCycleClass(const MOM_POST* zqUde, const UString& zqCycleName,
                                       const UString& zqPackage, const QivFbmClass* fbmBase) const
{
  DBC_REQUIRE(zqUde != nullptr);
  DBC_REQUIRE(fbmBase != nullptr);
  Vorn::Mfg::Core::FbmObjectModel* model = getModel();
  if (!zqUde || !fbmBase || !model)
    return;
  UString              uiName;
  std::vector<UString> parmNames;
  // One call supplies both the display name and the parameter list. It comes before the duplicate
  // test, so a cycle unknown to the post leaves without a class or a warning.
  const bool           known = MOM_POST__ask_cycle_data(zqUde, zqCycleName, &uiName, &parmNames);
  DBC_ASSERT(known);
  if (!known)
    return;
  const std::string name = dbName(zqCycleName.str());
  if (model->getClass(zqPackage.str(), name))
  {
    getEngine()->logWarning(E_AlreadyDefinedClass, zqPackage.utf8(), name.c_str());
    return;
  }
  QivFbmClass* newFbmClass = appendClass(model, getEngine(), zqPackage.str(), name, fbmBase);
  DBC_ASSERT(newFbmClass != nullptr);
  if (!newFbmClass)
    return;
  // Unlike an event class, which shows its raw name, a cycle class shows the user interface name
  // that the post supplied.
  newFbmClass->setNiceName(uiName.str());
  if (log(1))
    logMessage(UString::Format("Imported cycle class: '%s[%s]' -> '%s'", name.c_str(),
                               uiName.utf8(), fbmBase->getName().c_str())
                   .str());
  for (const UString& parmName : parmNames)
  {
    const MOM_POST_ude_parm_s* zqUdeParam =
        MOM_POST__ask_cycle_parm_data(zqUde, zqCycleName, parmName);
    DBC_ASSERT(zqUdeParam != nullptr);
    if (zqUdeParam)
      importUdeClassAttribute(zqUdeParam, newFbmClass);
  }
}

// Reads cycles from a cycle table instead of a post. The package is the caller's choice, and it
// matters later: importCycle looks in the canned or the expand package, and exportCycle picks its
// table by it.
void FbmUdeExchanger::importDrillingCycleClasses(const ICycleTable* zqCycleTable,
                                                 const UString&     zqPackage,
                                                 const QivFbmClass* fbmBase) const
{
  DBC_REQUIRE(zqCycleTable != nullptr);
  DBC_REQUIRE(fbmBase != nullptr);
  if (!zqCycleTable || !fbmBase)
    return;
  for (const UString& name : zqCycleTable->AskCycleNames())
    importDrillingCycleClass(zqCycleTable, name, zqPackage, fbmBase);
}

void FbmUdeExchanger::importDrillingCycleClass(const ICycleTable* zqCycleTable,
                                               const UString& zqCycleName, const UString& zqPackage,
                                               const QivFbmClass* fbmBase) const
{
  DBC_REQUIRE((zqCycleTable != nullptr) && (fbmBase != nullptr),
              "(zqCycleTable != nullptr) && (fbmBase != nullptr)");
  Vorn::Mfg::Core::FbmObjectModel* model = getModel();
  if (!zqCycleTable || !fbmBase || !model)
    return;
  const std::string name = dbName(zqCycleName.str());
  // The test includes the package, so the same cycle name can exist once in each package and be
  // imported from both tables.
  if (model->getClass(zqPackage.str(), name))
  {
    getEngine()->logWarning(E_AlreadyDefinedClass, zqPackage.utf8(), name.c_str());
    return;
  }
  QivFbmClass* newFbmClass = appendClass(model, getEngine(), zqPackage.str(), name, fbmBase);
  DBC_ASSERT(newFbmClass != nullptr);
  if (!newFbmClass)
    return;
  const UString uiName = zqCycleTable->AskCycleUiName(zqCycleName);
  newFbmClass->setNiceName(uiName.str());
  if (log(1))
    logMessage(UString::Format("Imported drilling cycle class: '%s[%s]' -> '%s'", name.c_str(),
                               uiName.utf8(), fbmBase->getName().c_str())
                   .str());
  // The raw cycle and attribute names are passed on, not the mapped ones, because the table is
  // asked again with them for label, flags, type and options.
  for (const UString& zqCycleAttrName : zqCycleTable->AskAttributeNames(zqCycleName))
    importDrillingCycleClassAttribute(zqCycleTable, zqCycleName, zqCycleAttrName, newFbmClass);
}

void FbmUdeExchanger::importDrillingCycleClassAttribute(const ICycleTable* zqCycleTable,
                                                        const UString&     zqCycleName,
                                                        const UString&     zqCycleAttrName,
                                                        const QivClass*    fbmClass) const
{
  DBC_REQUIRE(zqCycleTable != nullptr);
  DBC_REQUIRE(!zqCycleName.empty());
  DBC_REQUIRE(!zqCycleAttrName.empty());
  DBC_REQUIRE(fbmClass != nullptr);
  if (!zqCycleTable || zqCycleName.empty() || zqCycleAttrName.empty() || !fbmClass)
    return;
  const std::string name = dbName(zqCycleAttrName.str());
  UString           label;
  zqCycleTable->AskAttributeLabel(zqCycleName, zqCycleAttrName, &label);
  const std::string niceName = label.str();
  // Starts at zero, so no flag counts as set unless the table reports it. The test that follows
  // compares with the complete mask, so an attribute that carries just a part of those bits is
  // still imported.
  int               flags    = 0;
  zqCycleTable->AskAttributeFlags(zqCycleName, zqCycleAttrName, &flags);
  // Attributes the user is never offered define nothing.
  if ((flags & kCycleFlagHiddenPair) == kCycleFlagHiddenPair)
    return;
  // The value -1 matches no case in _mapCycleAttributeType. If the table leaves it unchanged, the
  // type comes out null and no member is added.
  int                  type = -1;
  std::vector<UString> options;
  zqCycleTable->AskAttributeType(zqCycleName, zqCycleAttrName, &type);
  zqCycleTable->AskAttributeOptions(zqCycleName, zqCycleAttrName, &options);
  // Here the enumeration name includes the class: attribute "mode" of class "Deep" in package
  // "canned" gives "canned.Deep_mode_Options". Two cycles with the same attribute name thus keep
  // separate option lists, which matters because enumerations are reused by name.
  const QivClass* fbmType =
      _mapCycleAttributeType(type, flags, options,
                             qualified(fbmClass->getSimpleName() + "_" + name + kOptionsSuffix,
                                       fbmClass->getPackageName()));
  DBC_ASSERT(fbmType != nullptr);
  if (!fbmType || fbmClass->getMember(name))
    return;
  QivClassMember* newFbmClassMember = appendMember(getEngine(), fbmClass, name, fbmType);
  DBC_ASSERT(newFbmClassMember != nullptr);
  if (!newFbmClassMember)
    return;
  newFbmClassMember->setNiceName(niceName);
  if (log(1))
    logMessage(UString::Format("Imported drilling cycle class attribute: '%s::%s[%s]'",
                               fbmClass->getName().c_str(), name.c_str(), niceName.c_str())
                   .str());
  FbmObjectModel* model = getCamEngine()->getObjectModel();
  // For drilling cycles a flag bit decides on the companion member, not a toggle code as for
  // events. The value member already exists at this point, so failing to add the toggle leaves a
  // usable attribute without a switch.
  if ((flags & kCycleFlagToggle) && model && model->enumBoolean())
  {
    const std::string toggle = name + kToggleSuffix;
    QivClassMember*   newFbmClassMember2 =
        fbmClass->getMember(toggle)
              ? nullptr
              : appendMember(getEngine(), fbmClass, toggle, model->enumBoolean());
    DBC_ASSERT(newFbmClassMember2 != nullptr);
    if (!newFbmClassMember2)
      return;
    newFbmClassMember2->setNiceName(niceName + kToggleSuffix);
    if (log(1))
      logMessage(UString::Format("Imported drilling cycle class attribute: '%s::%s[%s]'",
                                 fbmClass->getName().c_str(), toggle.c_str(),
                                 (niceName + kToggleSuffix).c_str())
                     .str());
  }
}

// ---------------------------------------------------------------------------------------------
// Object side: events

void FbmUdeExchanger::getUdeAttrNames(const PATH_event*                     zqUde,
                                      std::unordered_map<std::string, int>& names)
{
  // Maps the database form of each parameter name to its index. A plain marker leaves the map as
  // it was, and if two parameters have the same database form the later index replaces the earlier
  // one.
  if (const PATH_ude* ude = withParms(zqUde))
    for (int k = 0; k < ude->ask_num_parms(); ++k)
      names[dbName(ude->ask_parm_name(k).str())] = k;
}

// Fills the operation object from up to four parameters. Each import is independent and returns
// quietly when its parameter or member is missing.
void FbmUdeExchanger::importUdes(const OPR* zqOperation, QivObject* fbmOperation) const
{
  DBC_REQUIRE(zqOperation != nullptr);
  DBC_REQUIRE(fbmOperation != nullptr);
  if (!zqOperation || !fbmOperation)
    return;
  const std::string cycleMember = cycleMemberName(zqOperation);
  if (!cycleMember.empty())
    importUde(zqOperation, kParamCycleEvent, fbmOperation, cycleMember);
  importUde(zqOperation, kParamStartEvents, fbmOperation, fbmUdeStartPathMemberName);
  importUde(zqOperation, kParamEndEvents, fbmOperation, fbmUdeEndPathMemberName);
  // Comes last on purpose of order: the cycle event above writes to this same member, so when both
  // are present the object built from the cycle set is the one stored at the end.
  if (!cycleMember.empty())
    importCycle(zqOperation, kParamCycleSet, fbmOperation, cycleMember);
}

void FbmUdeExchanger::importUde(const OPR* zqOperation, int zqAttrIndex, QivObject* fbmOperation,
                                const std::string& fbmMemberName) const
{
  DBC_REQUIRE(zqOperation != nullptr);
  DBC_REQUIRE(zqAttrIndex != -1);
  DBC_REQUIRE(fbmOperation != nullptr);
  DBC_REQUIRE(!fbmMemberName.empty());
  if (!zqOperation || zqAttrIndex == -1 || !fbmOperation || fbmMemberName.empty())
    return;
  // Both sides must know the parameter: the model class needs the member and the operation needs
  // the index. Otherwise this kind of event does not apply to the operation and is skipped without
  // a message.
  const QivClassMember* member = fbmOperation->getClass()->getMember(fbmMemberName);
  if (!member || !zqOperation->HasIndex(zqAttrIndex))
    return;
  tag_t zqUdes = NULL_TAG;
  zqOperation->ask_eid_value(zqAttrIndex, &zqUdes);
  // An operation that never had events of this kind has no holder: nothing to import.
  const auto* holder = dynamic_cast<const PATH_entity*>(OM_ask_object_of_tag(zqUdes));
  if (!holder)
    return;
  // This flag decides two things: which package the event classes are looked up in, and whether
  // the member receives a single object or a list.
  const bool             isCycle = zqAttrIndex == kParamCycleEvent;
  QivObjList<QivObject*> fbmUdes;
  importUdes(holder, isCycle, fbmUdes);
  // With nothing imported the member keeps its present value instead of receiving an empty list.
  // It also guarantees that the getFirst calls below have an element.
  if (fbmUdes.empty())
    return;
  if (isCycle)
  {
    setObjectMemberValue(fbmOperation, fbmMemberName, fbmUdes.getFirst());
    return;
  }
  // The list takes the type the member declares. If that is not a list class, the element type
  // falls back to the model's event type, and without one to the class of the first imported
  // event.
  const auto*        listType = dynamic_cast<const QivObjListClass*>(member->getType());
  const QivFbmClass* udeType  = getCamEngine()->getObjectModel()->getUdeType();
  auto*              list     = new QivObjListValue(
                       listType ? static_cast<const QivClass*>(listType)
                                : QivObjListClass::getInstance(udeType ? udeType : fbmUdes.getFirst()->getClass()));
  list->items().append(fbmUdes);
  setObjectMemberValue(fbmOperation, fbmMemberName, list);
}

void FbmUdeExchanger::importUdes(const PATH_entity* zqUdes, bool isCycle,
                                 QivObjList<QivObject*>& fbmUdes) const
{
  DBC_REQUIRE(zqUdes != nullptr, "zqObject != nullptr");
  if (!zqUdes)
    return;
  // Events that are not markers are passed over, and so are those for which no object could be
  // made. The remaining ones keep the order they have in the holder.
  for (PATH_event* event : zqUdes->ask_events())
    if (dynamic_cast<PATH_marker*>(event))
      if (QivObject* fbmUde = importUde(event, isCycle))
        fbmUdes.append(fbmUde);
}

QivObject* FbmUdeExchanger::importUde(const PATH_event* zqUde, bool isCycle) const
{
  DBC_REQUIRE(zqUde != nullptr, "zqObject != nullptr");
  const auto* zqMarker = dynamic_cast<const PATH_marker*>(zqUde);
  DBC_REQUIRE(zqMarker != nullptr);
  if (!zqMarker)
    return nullptr;
  // The kind of event selects the package: a cycle event goes to the cycle package, an event with
  // parameters to the event package, and a plain marker has none. The last case leaves the bare
  // name, so a marker's class is looked up unqualified.
  const std::string package = isCycle ? CyclePackageName : withParms(zqUde) ? UdePackageName : "";
  const std::string name    = qualified(dbName(zqUde->ask_event_name().str()), package);
  // The class must have been created beforehand, because import of an operation never defines one.
  // A missing class is logged and gives null, so the caller drops this event and continues with
  // the next.
  const QivClass*   type    = getCamEngine()->getObjectModel()->getOperationAddOnType(name);
  if (!type)
  {
    getEngine()->logError(E_UndefinedClassType, name.c_str(), "UDE Type");
    return nullptr;
  }
  QivObject* fbmUde = createObject(type);
  DBC_ASSERT(fbmUde != nullptr);
  if (fbmUde)
    importUde(zqUde, fbmUde);
  return fbmUde;
}

void FbmUdeExchanger::importUde(const PATH_event* zqUde, QivObject* fbmUde) const
{
  DBC_REQUIRE(zqUde != nullptr, "zqObject != nullptr");
  DBC_REQUIRE(fbmUde != nullptr, "fbmObject != nullptr");
  if (!zqUde || !fbmUde)
    return;
  std::unordered_map<std::string, int> names;
  getUdeAttrNames(zqUde, names);
  // The loop follows the members of the class, not the parameters of the event. A parameter
  // without a member is ignored, and a member without a parameter keeps the value it got on
  // creation.
  for (const auto& [memberName, member] : fbmUde->getClass()->getMembers())
  {
    // The member's type decides how the value is converted, so a member without a type cannot be
    // filled.
    if (!member->getType())
      continue;
    const auto found = names.find(_mapName2AttributeName(memberName));
    if (found != names.end())
      importUdeAttribute(zqUde, found->second, fbmUde, memberName);
  }
}

void FbmUdeExchanger::importUdeAttribute(const PATH_event* zqUde, int zqAttrIndex,
                                         QivObject* fbmUde, const std::string& fbmMemberName) const
{
  DBC_REQUIRE(zqUde != nullptr, "zqObject != nullptr");
  DBC_REQUIRE(zqAttrIndex != -1);
  DBC_REQUIRE(fbmUde != nullptr, "fbmObject != nullptr");
  DBC_REQUIRE(!fbmMemberName.empty());
  const QivClassMember* fbmMember = fbmUde ? fbmUde->getClass()->getMember(fbmMemberName) : nullptr;
  DBC_REQUIRE(fbmMember != nullptr);
  if (!zqUde || zqAttrIndex == -1 || !fbmMember)
    return;
  // Null means that the parameter's type and the member's type do not fit together. The member is
  // then left alone, but the toggle below is still imported.
  if (QivObject* value = importUdeAttributeValue(zqUde, zqAttrIndex, fbmMember->getType()))
    setObjectMemberValue(fbmUde, fbmMemberName, value);
  const PATH_ude*    ude    = withParms(zqUde);
  const auto         toggle = fbmMemberName + kToggleSuffix;
  const QivEnumType* yesNo  = getCamEngine()->getObjectModel()->enumBoolean();
  // The state is stored only if the event allows switching this parameter and the class has the
  // companion member. On becomes value 1 and off value 0 of the boolean enumeration.
  if (ude && ude->is_switchable(zqAttrIndex) && fbmUde->getClass()->getMember(toggle) && yesNo)
    setObjectMemberValue(fbmUde, toggle, yesNo->createEnumObject(ude->is_on(zqAttrIndex) ? 1 : 0));
}

// Picks the conversion from the parameter's type letter together with the member's type. Each case
// returns when the two fit and otherwise breaks, so that the enumeration attempt at the end gets
// its turn; if that fails too, the result is null.
QivObject* FbmUdeExchanger::importUdeAttributeValue(const PATH_event* zqUde, int zqAttrIndex,
                                                    const QivClass* fbmType) const
{
  DBC_REQUIRE((zqUde != nullptr) && (zqAttrIndex != -1),
              "(zqObject != nullptr) && (zqAttrIndex != -1)");
  DBC_REQUIRE(fbmType != nullptr);
  const PATH_ude* ude = withParms(zqUde);
  if (!ude || zqAttrIndex < 0 || zqAttrIndex >= ude->ask_num_parms() || !fbmType)
    return nullptr;
  const char zqAttrType = ude->ask_parm_type(zqAttrIndex);
  DBC_REQUIRE(zqAttrType != '\0');
  switch (zqAttrType)
  {
  case 'i':
    if (isInteger(fbmType))
      return new QivInteger(ude->ask_int(zqAttrIndex));
    break;
  case 'd':
    // The member's own type is passed along, so the new value carries that class when it is one
    // derived from the basic double.
    if (isDouble(fbmType))
      return new QivDouble(ude->ask_double(zqAttrIndex), fbmType);
    break;
  case 'b':
    if (isLogical(fbmType))
      return new QivBoolean(ude->ask_int(zqAttrIndex) != 0);
    break;
  case 'o':
  case 's':
    if (isText(fbmType))
      return new QivString(QivUcString(ude->ask_text(zqAttrIndex).str()));
    break;
  default:
    break;
  }
  // Reached when the basic types did not fit. Just logicals and options can become enumeration
  // values; for example, an integer parameter with an enumeration member yields null.
  if (const auto* enumType = dynamic_cast<const QivEnumType*>(fbmType))
  {
    if (zqAttrType == 'b')
    {
      // A nonzero integer is reduced to 1 first, so a stored 5 looks up value 1. The name check
      // then turns a number the enumeration does not have into null.
      const int value = ude->ask_int(zqAttrIndex) != 0 ? 1 : 0;
      return enumType->value2Name(value) ? enumType->createEnumObject(value) : nullptr;
    }
    if (zqAttrType == 'o')
      return enumType->createEnumObject(ude->ask_text(zqAttrIndex).str());
  }
  return nullptr;
}

// The counterpart of importUdes, with the start and end events written first. The cycle member
// name is read from the target operation, so the object must have a member of that name for its
// cycle to be exported.
void FbmUdeExchanger::exportUdes(const QivObject* fbmOperation, OPR* zqOperation) const
{
  DBC_REQUIRE(zqOperation != nullptr);
  DBC_REQUIRE(fbmOperation != nullptr);
  if (!zqOperation || !fbmOperation)
    return;
  exportUde(fbmOperation, fbmUdeStartPathMemberName, zqOperation, kParamStartEvents);
  exportUde(fbmOperation, fbmUdeEndPathMemberName, zqOperation, kParamEndEvents);
  // The cycle event (5208) goes with the cycle; the cycle itself only on the optimised path.
  const std::string cycleMember = cycleMemberName(zqOperation);
  if (RDEBUG_ask_flag(OptimizedCreateToggle, 1) != 0 && !cycleMember.empty())
    exportCycle(fbmOperation, cycleMember, zqOperation, kParamCycleSet);
}

void FbmUdeExchanger::exportUde(const QivObject* fbmOperation, const std::string& fbmMemberName,
                                OPR* zqOperation, int zqAttrIndex) const
{
  DBC_REQUIRE(fbmOperation != nullptr);
  DBC_REQUIRE(!fbmMemberName.empty());
  DBC_REQUIRE(zqOperation != nullptr);
  DBC_REQUIRE(zqAttrIndex != -1);
  if (!fbmOperation || fbmMemberName.empty() || !zqOperation || zqAttrIndex == -1 ||
      !fbmOperation->getClass()->getMember(fbmMemberName) || !zqOperation->HasIndex(zqAttrIndex))
    return;
  const QivObject* value = getObjectMemberValue(fbmOperation, fbmMemberName);
  // Leaves before the holder is looked up, so an operation whose member has no value does not
  // receive a new empty holder.
  if (!value)
    return;
  tag_t zqUdes = NULL_TAG;
  zqOperation->ask_eid_value(zqAttrIndex, &zqUdes);
  // An existing holder is reused. A new one is made just when the operation has none, and its tag
  // is stored on the operation at once so that the events added below belong to it.
  auto* holder = dynamic_cast<PATH_entity*>(OM_ask_object_of_tag(zqUdes));
  if (!holder)
  {
    holder = PATH_ud_entityFactory::object(NULL_TAG, kHolderUdes, false);
    if (holder)
      zqOperation->set_eid_value(zqAttrIndex, holder->Tag());
  }
  // Start and end events are exported from a list value; a value of another kind adds no events.
  if (const auto* list = dynamic_cast<const QivObjListValue*>(value); list && holder)
    exportUdes(list->items(), false, holder);
}

void FbmUdeExchanger::exportUdes(const QivObjList<QivObject*>& fbmUdes, bool /*isStart*/,
                                 PATH_entity*                  zqUdes) const
{
  DBC_REQUIRE(zqUdes != nullptr);
  if (!zqUdes)
    return;
  // Events are added in list order. An object for which no event can be made is left out and the
  // rest still follow.
  for (QivObject* fbmUde : fbmUdes)
    if (PATH_event* event = exportUde(fbmUde, zqUdes))
      zqUdes->add_event(event);
}

PATH_event* FbmUdeExchanger::exportUde(const QivObject* fbmUde, PATH_entity* zqUdes) const
{
  DBC_REQUIRE(fbmUde != nullptr);
  DBC_REQUIRE(zqUdes != nullptr);
  // The direct base class decides how the event is made. A class right below the marker base
  // becomes a plain marker with the class's simple name, and other classes are built from a
  // definition that supplies their parameters.
  const QivClass* superClass = fbmUde ? fbmUde->getClass()->getSuper() : nullptr;
  DBC_REQUIRE(superClass != nullptr);
  if (!fbmUde || !zqUdes || !superClass)
    return nullptr;
  const std::string simple = fbmUde->getClass()->getSimpleName();
  PATH_event*       event  = nullptr;
  if (superClass->getSimpleName() == fbmUdeMarkerBaseClassName)
    event = PATH_markerFactory::object(NULL_TAG, UString::FromUtf8(simple));
  else
  {
    // The factory needs the name as the post spells it, which may differ from the class name.
    // Without a current post the list is empty and definitionName falls back to the class name.
    const MOM_POST* post = MOM_POST_ask_current();
    const UString   name =
        definitionName(post ? MOM_POST__ask_all_ude_names(post) : std::vector<UString>{}, simple);
    try
    {
      event = PATH_udeFactory::from_def_file(zqUdes, name);
    }
    catch (const std::exception&)
    {
      // A class the session's post does not define makes no event.
      event = nullptr;
    }
  }
  // The parameters are written before the event is returned, so the caller adds a filled event to
  // the holder.
  if (event)
    exportUde(fbmUde, event);
  return event;
}

void FbmUdeExchanger::exportUde(const QivObject* fbmUde, PATH_event* zqUde) const
{
  DBC_REQUIRE(zqUde != nullptr, "zqUde");
  if (!fbmUde || !zqUde)
    return;
  std::unordered_map<std::string, int> names;
  getUdeAttrNames(zqUde, names);
  // Runs over the event's parameters, the reverse of the import, because the definition decides
  // what can be written. The map has no fixed order, so no parameter may depend on another being
  // set first.
  for (const auto& [name, index] : names)
    if (fbmUde->getClass()->getMember(name))
      exportUdeAttribute(fbmUde, name, zqUde, index);
}

void FbmUdeExchanger::exportUdeAttribute(const QivObject* fbmUde, const std::string& fbmMemberName,
                                         PATH_event* zqUde, int zqAttrIndex) const
{
  DBC_REQUIRE((fbmUde != nullptr) && !fbmMemberName.empty(),
              "(fbmObject != nullptr) && !fbmMemberName.empty()");
  DBC_REQUIRE((zqUde != nullptr) && (zqAttrIndex != -1),
              "(zqObject != nullptr) && (zqAttrIndex != -1)");
  const QivClassMember* fbmMember = fbmUde ? fbmUde->getClass()->getMember(fbmMemberName) : nullptr;
  DBC_REQUIRE(fbmMember != nullptr);
  if (!fbmMember || !zqUde || zqAttrIndex == -1)
    return;
  // The value goes first and decides about the toggle: if it is missing or the event does not take
  // it, the state is left as the event has it.
  if (!exportUdeAttributeValue(getObjectMemberValue(fbmUde, fbmMemberName), fbmMember->getType(),
                               zqUde, zqAttrIndex))
    return;
  const std::string     toggle       = fbmMemberName + kToggleSuffix;
  const QivClassMember* toggleMember = fbmUde->getClass()->getMember(toggle);
  auto*                 ude          = dynamic_cast<PATH_ude*>(zqUde);
  // The toggle needs a companion member of an enumeration type and a parameter that can be
  // switched. If one of these is missing, the value written above stands alone.
  if (!toggleMember || !dynamic_cast<const QivEnumType*>(toggleMember->getType()) || !ude ||
      !ude->is_switchable(zqAttrIndex))
    return;
  if (const auto* state = dynamic_cast<const QivEnumObject*>(getObjectMemberValue(fbmUde, toggle)))
    ude->set_on(zqAttrIndex, state->getValue() != 0);
}

// True means that the event now holds the value, which includes the case where it already did and
// nothing was written. False tells exportUdeAttribute to leave the toggle alone.
bool FbmUdeExchanger::exportUdeAttributeValue(const QivObject* fbmValue, const QivClass* fbmType,
                                              PATH_event* zqUde, int zqAttrIndex) const
{
  auto* ude = dynamic_cast<PATH_ude*>(zqUde);
  if (!ude || !fbmValue || !fbmType || zqAttrIndex < 0 || zqAttrIndex >= ude->ask_num_parms())
    return false;
  const char letter = ude->ask_parm_type(zqAttrIndex);
  try
  {
    // Enumerations are handled before the letters because one can stand for either a logical or an
    // option. The object holds a number, which a logical takes directly and an option needs
    // translated to its name.
    if (const auto* enumType = dynamic_cast<const QivEnumType*>(fbmType))
    {
      const auto* value = dynamic_cast<const QivEnumObject*>(fbmValue);
      if (!value)
        return false;
      if (letter == 'b')
      {
        ude->set_int(zqAttrIndex, value->getValue());
        return true;
      }
      if (letter == 'o')
      {
        // A number without a name in the enumeration gives no text to write, so the parameter is
        // unchanged and the result is false.
        const std::optional<std::string> name = enumType->value2Name(value->getValue());
        if (name && UString::FromUtf8(*name) != ude->ask_text(zqAttrIndex))
          ude->set_text(zqAttrIndex, UString::FromUtf8(*name));
        return name.has_value();
      }
      return false;
    }
    switch (letter)
    {
    case 'b':
      if (const auto* value = dynamic_cast<const QivBoolean*>(fbmValue))
      {
        // Compares truth, not numbers: a stored 5 already counts as true and is not rewritten as
        // 1. Here, as in the cases below, the event is written to only when the value differs.
        if ((ude->ask_int(zqAttrIndex) != 0) != value->getValue())
          ude->set_int(zqAttrIndex, value->getValue() ? 1 : 0);
        return true;
      }
      return false;
    case 'd':
      if (const auto* value = dynamic_cast<const QivDouble*>(fbmValue))
      {
        // Differences up to 1e-10 count as equal. With 2.0 stored, 2.00000000005 is left
        // unwritten, while 2.000001 replaces it.
        if (std::fabs(ude->ask_double(zqAttrIndex) - value->getValue()) > 1e-10)
          ude->set_double(zqAttrIndex, value->getValue());
        return true;
      }
      return false;
    // These four letters all carry text, so they share one conversion and need a string object.
    case 'g':
    case 'l':
    case 'o':
    case 's':
      if (const auto* value = dynamic_cast<const QivString*>(fbmValue))
      {
        const UString text = UString::FromUtf8(value->getValue().str());
        if (text != ude->ask_text(zqAttrIndex))
          ude->set_text(zqAttrIndex, text);
        return true;
      }
      return false;
    case 'i':
      if (const auto* value = dynamic_cast<const QivInteger*>(fbmValue))
      {
        if (ude->ask_int(zqAttrIndex) != value->getValue())
          ude->set_int(zqAttrIndex, static_cast<int>(value->getValue()));
        return true;
      }
      return false;
    default:
      DBC_ASSERT(false);
      return false;
    }
  }
  catch (const std::exception&)
  {
    // The event refuses the value (an option it does not offer): it keeps the one it had.
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Object side: drilling cycles

void FbmUdeExchanger::importCycle(const OPR* zqOperation, int zqAttrIndex, QivObject* fbmOperation,
                                  const std::string& fbmMemberName) const
{
  DBC_REQUIRE(zqOperation != nullptr);
  DBC_REQUIRE(zqAttrIndex != -1);
  DBC_REQUIRE(fbmOperation != nullptr);
  DBC_REQUIRE(!fbmMemberName.empty());
  if (!zqOperation || zqAttrIndex == -1 || !fbmOperation || fbmMemberName.empty() ||
      !fbmOperation->getClass()->getMember(fbmMemberName) || !zqOperation->HasIndex(zqAttrIndex))
    return;
  tag_t zqCycle = NULL_TAG;
  zqOperation->ask_eid_value(zqAttrIndex, &zqCycle);
  // A tag that leads to no cycle attribute set ends the import, and the member keeps what it has,
  // such as the object made from the cycle event.
  const auto* set = dynamic_cast<const CycleAttributeSet*>(OM_ask_object_of_tag(zqCycle));
  if (!set)
    return;
  // Zero in this parameter means canned output and other values mean expanded. The choice matters
  // because it selects the package in which the cycle's class is looked up.
  const bool canned = zqOperation->ask_int_value(kParamCycleOutput) == 0;
  if (QivObject* fbmCycle = importCycle(set, canned))
    setObjectMemberValue(fbmOperation, fbmMemberName, fbmCycle);
}

QivObject* FbmUdeExchanger::importCycle(const CycleAttributeSet* zqCycle, bool canned) const
{
  DBC_REQUIRE(zqCycle != nullptr);
  if (!zqCycle)
    return nullptr;
  // The same cycle name can have a class in each package, so the name is qualified before the
  // lookup. A missing class is logged and no object is made.
  const std::string name = qualified(dbName(zqCycle->AskCycleName().str()),
                                     canned ? CannedCyclePackageName : ExpandCyclePackageName);
  const QivClass*   type = getCamEngine()->getObjectModel()->getOperationAddOnType(name);
  if (!type)
  {
    getEngine()->logError(E_UndefinedClassType, name.c_str(), "Cycle Type");
    return nullptr;
  }
  QivObject* fbmCycle = createObject(type);
  DBC_ASSERT(fbmCycle != nullptr);
  if (fbmCycle)
    importCycle(zqCycle, fbmCycle);
  return fbmCycle;
}

namespace
{
// Each member of the cycle's class (not "VARIANT") with the set's attribute of its name.
template <class Visit>
void forEachCycleAttribute(const QivObject* fbmCycle, const CycleAttributeSet* zqCycle,
                           Visit&& visit)
{
  // Pairs members with attributes for both import and export, so the two directions treat the same
  // set of names. A member without a matching attribute is not visited.
  for (const auto& [memberName, member] : fbmCycle->getClass()->getMembers())
  {
    if (memberName == kVariantMember || !member->getType())
      continue;
    for (int k = 0; k < zqCycle->GetAttributeCount(); ++k)
    {
      Attribute* attr = zqCycle->GetAttribute(k);
      // The attribute's name is mapped before the comparison because member names are stored in
      // that form. The first match is used, and the break keeps a member from being visited twice.
      if (attr && dbName(attr->GetName().str()) == memberName)
      {
        visit(memberName, member, attr);
        break;
      }
    }
  }
}
} // namespace

void FbmUdeExchanger::importCycle(const CycleAttributeSet* zqCycle, QivObject* fbmCycle) const
{
  DBC_REQUIRE(zqCycle != nullptr);
  DBC_REQUIRE(fbmCycle != nullptr);
  if (!zqCycle || !fbmCycle)
    return;
  // The attribute exchanger converts by the member's type. When it returns null the member is not
  // written and the remaining attributes continue.
  forEachCycleAttribute(fbmCycle, zqCycle,
                        [&](const std::string& name, const QivClassMember* member, Attribute* attr)
                        {
                          if (QivObject* value =
                                  _attrExchanger.importAttributeValue(attr, member->getType()))
                            setObjectMemberValue(fbmCycle, name, value);
                        });
}

void FbmUdeExchanger::exportCycle(const QivObject* fbmOperation, const std::string& fbmMemberName,
                                  OPR* zqOperation, int zqAttrIndex) const
{
  DBC_REQUIRE(fbmOperation != nullptr);
  DBC_REQUIRE(!fbmMemberName.empty());
  DBC_REQUIRE(zqOperation != nullptr);
  DBC_REQUIRE(zqAttrIndex != -1);
  if (!fbmOperation || fbmMemberName.empty() || !zqOperation || zqAttrIndex == -1 ||
      !fbmOperation->getClass()->getMember(fbmMemberName) || !zqOperation->HasIndex(zqAttrIndex))
    return;
  const QivObject*   fbmCycle  = getObjectMemberValue(fbmOperation, fbmMemberName);
  // When the model has a cycle type, the object must inherit from it, which keeps objects of other
  // classes in this member from being exported as cycles. Without such a type the test is skipped.
  const QivFbmClass* cycleType = getCamEngine()->getObjectModel()->getCycleType();
  if (!fbmCycle || (cycleType && !fbmCycle->getClass()->inherits(cycleType)))
    return;
  // The package of the class tells canned from expanded, which reverses the choice made in
  // importCycle. A cycle imported as canned is thus exported through the canned table.
  const bool canned = fbmCycle->getClass()->getPackageName() == CannedCyclePackageName;
  // The set is created and filled before its tag goes onto the operation. If creation fails, the
  // operation keeps the cycle it had.
  if (CycleAttributeSet* set = exportCycle(fbmCycle, zqOperation, canned))
    zqOperation->set_eid_value(zqAttrIndex, set->Tag());
}

CycleAttributeSet* FbmUdeExchanger::exportCycle(const QivObject* fbmCycle, OPR* zqOperation,
                                                bool canned) const
{
  if (!fbmCycle || !zqOperation)
    return nullptr;
  // Table 0 serves canned cycles and table 1 the expanded ones. The table must fit the package of
  // the class, because the cycle name is looked up in it next.
  const ICycleTable* zqCycleTable =
      CycleTableFactory::GetCycleTable(HoleDrilling::ThisClassId, canned ? 0 : 1);
  DBC_REQUIRE(zqCycleTable != nullptr);
  if (!zqCycleTable)
    return nullptr;
  // Finds the table's own spelling for the class name, since the table is asked by that spelling.
  // If no entry matches, the class name itself goes to the factory, and a null set from there ends
  // the export.
  const UString name =
      definitionName(zqCycleTable->AskCycleNames(), fbmCycle->getClass()->getSimpleName());
  CycleAttributeSet* set =
      CycleAttributeSetFactory::CreateCycleAttributeSet(zqCycleTable, zqOperation, name);
  if (!set)
    return nullptr;
  // The factory has named the cycle in "cycle_type" already.
  exportCycle(fbmCycle, set);
  return set;
}

void FbmUdeExchanger::exportCycle(const QivObject* fbmCycle, CycleAttributeSet* zqCycle) const
{
  DBC_REQUIRE(zqCycle != nullptr);
  DBC_REQUIRE(fbmCycle != nullptr);
  if (!zqCycle || !fbmCycle)
    return;
  // A member without a value is skipped, so the attribute keeps what the factory gave it. The
  // member's declared type, not the value's class, is handed to the attribute exchanger.
  forEachCycleAttribute(fbmCycle, zqCycle,
                        [&](const std::string& name, const QivClassMember* member, Attribute* attr)
                        {
                          if (const QivObject* value = getObjectMemberValue(fbmCycle, name))
                            _attrExchanger.exportAttributeValue(value, member->getType(), attr);
                        });
}
} // namespace Vorn::Cam
