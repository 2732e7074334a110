/*
 * Carries custom parameters between the host's manual-move data and engine objects, in both
 * directions. On the engine side a parameter is an object with four text members: name, nice name,
 * type and value. Import maps the host kind to an engine class and prints class and value as text;
 * export parses the two texts back and creates a host parameter from them. The print and parse
 * helpers therefore have to stay mirror images, or an imported parameter no longer exports.
 */
#include "engine/Cam_FbmCustomParamExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/DBC.h"

#include "cam/Subop.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivJSON.h"
#include "fbm/QivValues.h"

#include <cmath>
#include <cstdlib>

namespace Vorn::Cam
{
namespace
{
// Wraps one of the library's shared class instances in a reference that deletes nothing. Parsed
// enumerations are really owned by their reference, so callers can hold either sort in the same
// way.
FbmCustomParamExchanger::ClassRef library(const QivClass* cls)
{
  return {cls, [](const QivClass*) {}};
}

// A member that is unset or holds something other than a string gives empty text, so the caller
// has a single case to test.
std::string memberText(const Vorn::Mfg::Core::FbmExchanger& x, const QivObject* object,
                       const char* member)
{
  const auto* value = dynamic_cast<const QivString*>(x.getObjectMemberValue(object, member));
  return value ? std::string(value->getValue().str()) : std::string();
}

const QivEnumType* asEnum(const QivClass* cls)
{
  return dynamic_cast<const QivEnumType*>(cls);
}
} // namespace

FbmCustomParamExchanger::FbmCustomParamExchanger(FbmEngine* engine)
    : Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmExchanger(engine)
{
}

FbmCustomParamExchanger::~FbmCustomParamExchanger() = default;

// Can give null when the model lacks the class; both users test the result after the requirement
// here.
const QivFbmClass* FbmCustomParamExchanger::getFbmCustomParamType() const
{
  const auto* fbmCustomParamType =
      dynamic_cast<const QivFbmClass*>(getModel()->getClass("base", fbmCustomParamTypeName));
  DBC_REQUIRE(fbmCustomParamType != nullptr);
  return fbmCustomParamType;
}

// False for a null object too, so the export loop can use it as its only filter.
bool FbmCustomParamExchanger::isCustomParam(const QivObject* fbmObject) const
{
  const QivFbmClass* type = getFbmCustomParamType();
  return fbmObject && type && fbmObject->getClass()->inherits(type);
}

// Chooses the engine class for a host kind. A null reference means that the kind cannot be
// carried, and importCustomParam turns it into a warning.
FbmCustomParamExchanger::ClassRef
FbmCustomParamExchanger::_mapCustomParamType2FbmType(const CustomParameterData* zqCustomParam)
{
  DBC_REQUIRE(zqCustomParam != nullptr);
  if (!zqCustomParam)
    return nullptr;
  switch (zqCustomParam->m_type)
  {
  case CustomParameterData::Integer:
    return library(QivIntegerClass::getInstance());
  case CustomParameterData::Double:
    return library(QivDoubleClass::getInstance());
  case CustomParameterData::Boolean:
    return library(QivBooleanClass::getInstance());
  case CustomParameterData::String:
    return library(QivStringClass::getInstance());
  case CustomParameterData::Option:
  {
    std::vector<std::string> names;
    for (const UString& option : zqCustomParam->GetOptions())
      names.push_back(option.str());
    try
    {
      // The options become the names of an enumeration called Option, which is the word
      // _parseFbmTypeName looks for when the printed type is read back.
      return QivEnumType::parse("Option", names);
    }
    catch (const QivException&)
    {
      return nullptr; // options given twice: no enumeration to carry them
    }
  }
  default:
    return nullptr;
  }
}

// The reverse of the mapping above. The tests run in order and the first match wins: enumerations,
// whose names are copied as the options, then Integer ahead of Double, Boolean and String. No
// value means that no host kind fits.
std::optional<FbmCustomParamExchanger::CustomKind>
FbmCustomParamExchanger::_mapFbmType2CustomParamType(const QivClass* fbmType)
{
  DBC_REQUIRE(fbmType != nullptr);
  if (!fbmType)
    return std::nullopt;
  if (const QivEnumType* enumeration = asEnum(fbmType))
  {
    CustomKind kind{CustomParameterData::Option, {}};
    for (const std::string& name : enumeration->getNames())
      kind.options.push_back(UString::FromUtf8(name));
    return kind;
  }
  if (fbmType->isCompatible(QivIntegerClass::getInstance()))
    return CustomKind{CustomParameterData::Integer, {}};
  if (fbmType->isCompatible(QivDoubleClass::getInstance()))
    return CustomKind{CustomParameterData::Double, {}};
  if (fbmType->isCompatible(QivBooleanClass::getInstance()))
    return CustomKind{CustomParameterData::Boolean, {}};
  if (fbmType->isCompatible(QivStringClass::getInstance()))
    return CustomKind{CustomParameterData::String, {}};
  return std::nullopt;
}

// Gives the text stored in the type member. An enumeration is printed with its names, because they
// are needed to rebuild it; a base type drops its "Qiv." prefix.
std::string FbmCustomParamExchanger::_printFbmTypeName(const QivClass* fbmType)
{
  DBC_REQUIRE(fbmType != nullptr);
  if (!fbmType)
    return {};
  if (const QivEnumType* enumeration = asEnum(fbmType))
    return enumeration->print(false);
  DBC_REQUIRE(fbmType->isBaseType());
  return QivUcString(fbmType->getSimpleName()).replace("Qiv.", "").str();
}

// Rebuilds the class from the stored type text. Null stands for an enumeration that does not parse
// or a name outside the four base types, and the export then gives up on the parameter.
FbmCustomParamExchanger::ClassRef
FbmCustomParamExchanger::_parseFbmTypeName(const std::string& text)
{
  // Only the printed form of an option enumeration starts so; any other text that merely holds
  // the word (a rule's "Optional") is looked up as a class name.
  if (text.rfind("Option{", 0) == 0)
  {
    try
    {
      std::shared_ptr<const QivClass> parsed = QivEnumType::parse(text);
      return parsed;
    }
    catch (const QivException&)
    {
      return nullptr;
    }
  }
  // Removing the prefix before adding it accepts both spellings: "X" and "Qiv.X" each become
  // "Qiv.X", which is then compared with the full class names.
  const std::string name = "Qiv." + QivUcString(text).replace("Qiv.", "").str();
  for (const QivClass* cls : {static_cast<const QivClass*>(QivIntegerClass::getInstance()),
                              static_cast<const QivClass*>(QivDoubleClass::getInstance()),
                              static_cast<const QivClass*>(QivBooleanClass::getInstance()),
                              static_cast<const QivClass*>(QivStringClass::getInstance())})
    if (cls->getName() == name)
      return library(cls);
  return nullptr;
}

// Enumeration values are written as their bare name and all others as JSON. _parseFbmValue makes
// the same split by type, so a change to one needs the matching change to the other.
std::string FbmCustomParamExchanger::_printFbmValue(const QivObject* fbmValue,
                                                    const QivClass*  fbmType)
{
  DBC_REQUIRE(fbmType != nullptr);
  DBC_REQUIRE(fbmValue != nullptr);
  if (!fbmType || !fbmValue)
    return {};
  if (asEnum(fbmType))
  {
    const auto* value = dynamic_cast<const QivEnumObject*>(fbmValue);
    return value ? value->getName() : std::string();
  }
  return QivJSONWriter::toJSON(*fbmValue);
}

// The object returned is the caller's to purge, as exportCustomParam does. Null means that no
// value could be made from the text.
QivObject* FbmCustomParamExchanger::_parseFbmValue(const std::string& text, const QivClass* fbmType)
{
  DBC_REQUIRE(fbmType != nullptr);
  if (!fbmType)
    return nullptr;
  if (const QivEnumType* enumeration = asEnum(fbmType))
    return enumeration->createEnumObject(text);
  try
  {
    return QivJSONReader::fromJSON(text, fbmType);
  }
  catch (const QivException&)
  {
    return nullptr; // a damaged value text keeps only the default text
  }
}

// Turns the host's default text into a typed object, which the caller has to purge. The engine
// class and the host kind must agree; a mismatch gives null instead of a conversion. Comparing
// pointers is enough because each base class is reached through its one instance.
QivObject* FbmCustomParamExchanger::importCustomParamValue(const CustomParameterData* zqCustomParam,
                                                           const QivClass*            fbmType) const
{
  if (!zqCustomParam || !fbmType)
    return nullptr;
  const std::string text = zqCustomParam->GetDefaultValue().str();
  const int         type = zqCustomParam->m_type;
  if (const QivEnumType* enumeration = asEnum(fbmType))
    return type == CustomParameterData::Option ? enumeration->createEnumObject(text) : nullptr;
  // Reads decimal digits up to the first other character: "12" gives 12, "12.7" also gives 12, and
  // text without leading digits gives 0.
  if (fbmType == QivIntegerClass::getInstance() && type == CustomParameterData::Integer)
    return new QivInteger(std::strtol(text.c_str(), nullptr, 10));
  if (fbmType == QivDoubleClass::getInstance() && type == CustomParameterData::Double)
    return new QivDouble(std::strtod(text.c_str(), nullptr));
  // The text is read as a number, not a word: "1" gives true and "0" gives false, but "true" has
  // no digits, reads as 0 and gives false.
  if (fbmType == QivBooleanClass::getInstance() && type == CustomParameterData::Boolean)
    return new QivBoolean(std::strtol(text.c_str(), nullptr, 10) != 0);
  if (fbmType == QivStringClass::getInstance() && type == CustomParameterData::String)
    return new QivString(QivUcString(text));
  return nullptr;
}

// Maps the type first, so an unsupported kind is reported before any engine object has been made.
// The finished object holds only texts and belongs to the caller.
QivObject*
FbmCustomParamExchanger::importCustomParam(const CustomParameterData* zqCustomParam) const
{
  const ClassRef fbmType = _mapCustomParamType2FbmType(zqCustomParam);
  if (!fbmType)
  {
    // Reached with a null parameter as well, since the mapping answers null for it; hence the
    // empty name.
    getEngine()->logWarning(W_UnsupportedCustomParamType,
                            zqCustomParam ? zqCustomParam->GetName().utf8() : "");
    return nullptr;
  }
  const QivFbmClass* cls       = getFbmCustomParamType();
  QivObject*         fbmObject = cls ? createObject(cls) : nullptr;
  DBC_REQUIRE(fbmObject != nullptr);
  if (!fbmObject)
    return nullptr;
  const std::string zqName      = zqCustomParam->GetName().str();
  const std::string zqNiceName  = zqCustomParam->GetUILabel().str();
  const std::string fbmTypeName = _printFbmTypeName(fbmType.get());
  DBC_REQUIRE(!zqName.empty());
  DBC_REQUIRE(!zqNiceName.empty());
  DBC_REQUIRE(!fbmTypeName.empty());
  setObjectMemberValue(fbmObject, fbmCustomParamNameMemberName, new QivString(zqName));
  setObjectMemberValue(fbmObject, fbmCustomParamNiceNameMemberName, new QivString(zqNiceName));
  setObjectMemberValue(fbmObject, fbmCustomParamTypeMemberName, new QivString(fbmTypeName));
  // Without a typed value the value member stays unset, and the parameter is still returned with
  // its name, label and type.
  if (QivObject* value = importCustomParamValue(zqCustomParam, fbmType.get()))
  {
    setObjectMemberValue(fbmObject, fbmCustomParamValueMemberName,
                         new QivString(_printFbmValue(value, fbmType.get())));
    // Only the printed text is stored, so the typed object has done its work here.
    value->purge();
  }
  return fbmObject;
}

// Appends to the caller's list and does not empty it. Host objects that are not manual-move data
// carry no such parameters and leave the list unchanged.
void FbmCustomParamExchanger::importCustomParams(const PARAM*            zqObject,
                                                 QivObjList<QivObject*>& fbmObjects) const
{
  DBC_REQUIRE(zqObject != nullptr);
  const auto* data = dynamic_cast<const ManualMoveData*>(zqObject);
  if (!data)
    return;
  for (const CustomParameterData* zqCustomParam : data->GetCustomParameters())
  {
    DBC_REQUIRE(zqCustomParam != nullptr);
    if (!zqCustomParam || zqCustomParam->GetName().empty())
      continue;
    QivObject* fbmObject = importCustomParam(zqCustomParam);
    if (!fbmObject)
      continue;
    // Numbered by position in the list: with two objects already in it, the next name ends in _3.
    // Skipped parameters use up no number, so the names stay consecutive.
    if (auto* named = dynamic_cast<QivFbmObject*>(fbmObject))
      named->setName(fbmObject->getClass()->getSimpleName() + "_" +
                     std::to_string(fbmObjects.size() + 1));
    fbmObjects.append(fbmObject);
  }
}

// Writes a typed value into a host parameter of the same kind. True means that kind and value fit,
// also when the parameter already had that value and nothing was set; false means a mismatch or a
// null argument.
bool FbmCustomParamExchanger::exportCustomParamValue(const QivObject*     fbmValue,
                                                     const QivClass*      fbmType,
                                                     CustomParameterData* zqCustomParam) const
{
  DBC_REQUIRE(fbmValue != nullptr);
  DBC_REQUIRE(fbmType != nullptr);
  DBC_REQUIRE(zqCustomParam != nullptr);
  if (!fbmValue || !fbmType || !zqCustomParam)
    return false;
  const int type = zqCustomParam->m_type;
  if (const QivEnumType* enumeration = asEnum(fbmType))
  {
    const auto* enumValue = dynamic_cast<const QivEnumObject*>(fbmValue);
    DBC_REQUIRE(enumValue != nullptr);
    (void)enumeration;
    if (type != CustomParameterData::Option || !enumValue)
      return false;
    const UString name = UString::FromUtf8(enumValue->getName());
    // Set only when it differs from the default, so a parameter that already stands at this option
    // is not written again. The other kinds below follow the same rule.
    if (name != zqCustomParam->GetDefaultValue())
      zqCustomParam->SetValue(name);
    return true;
  }
  if (const auto* v = dynamic_cast<const QivInteger*>(fbmValue);
      v && type == CustomParameterData::Integer)
  {
    if (zqCustomParam->GetIntValue() != v->getValue())
      zqCustomParam->SetValue(static_cast<int>(v->getValue()));
    return true;
  }
  if (const auto* v = dynamic_cast<const QivDouble*>(fbmValue);
      v && type == CustomParameterData::Double)
  {
    // Differences up to 1e-10 count as equal: 0.5 against 0.50000000001 differs by 1e-11 and is
    // left alone, while a difference of 1e-9 is written.
    if (std::fabs(zqCustomParam->GetDoubleValue() - v->getValue()) > 1e-10)
      zqCustomParam->SetValue(v->getValue());
    return true;
  }
  if (const auto* v = dynamic_cast<const QivBoolean*>(fbmValue);
      v && type == CustomParameterData::Boolean)
  {
    // Host booleans are compared and set as integers, so the value is brought to 0 or 1 first.
    const int flag = v->getValue() ? 1 : 0;
    if (zqCustomParam->GetIntValue() != flag)
      zqCustomParam->SetValue(flag);
    return true;
  }
  if (const auto* v = dynamic_cast<const QivString*>(fbmValue);
      v && type == CustomParameterData::String)
  {
    const UString text = v->getValue().toUString();
    if (text != zqCustomParam->GetDefaultValue())
      zqCustomParam->SetValue(text);
    return true;
  }
  return false;
}

// Reads the four texts, rebuilds the type and only then creates the host parameter, so an unknown
// type or an empty name leaves nothing behind on the owner. Null tells the caller to leave this
// parameter out.
CustomParameterData* FbmCustomParamExchanger::exportCustomParam(const QivObject* fbmObject,
                                                                PARAM*           owner) const
{
  DBC_REQUIRE(fbmObject != nullptr);
  DBC_REQUIRE(isCustomParam(fbmObject));
  if (!fbmObject)
    return nullptr;
  const std::string fbmName      = memberText(*this, fbmObject, fbmCustomParamNameMemberName);
  const std::string fbmNiceName  = memberText(*this, fbmObject, fbmCustomParamNiceNameMemberName);
  const std::string fbmTypeName  = memberText(*this, fbmObject, fbmCustomParamTypeMemberName);
  const std::string fbmTextValue = memberText(*this, fbmObject, fbmCustomParamValueMemberName);
  DBC_REQUIRE(!fbmName.empty());
  DBC_REQUIRE(!fbmNiceName.empty());
  DBC_REQUIRE(!fbmTypeName.empty());
  DBC_REQUIRE(!fbmTextValue.empty());
  const ClassRef                  fbmType = _parseFbmTypeName(fbmTypeName);
  const std::optional<CustomKind> kind =
      fbmType ? _mapFbmType2CustomParamType(fbmType.get()) : std::nullopt;
  if (!kind || fbmName.empty())
  {
    getEngine()->logWarning(W_UnsupportedCustomParamType, fbmName.c_str());
    return nullptr;
  }
  auto* zqCustomParam = CustomParameterData::Create(
      owner, UString::FromUtf8(fbmName), UString::FromUtf8(fbmNiceName),
      static_cast<CustomParameterData::CustomParameterType>(kind->type));
  if (!zqCustomParam)
    return nullptr;
  // Only an enumeration brings options. They go in before the texts below, so the list is there
  // when the default and the value name one of its entries.
  if (!kind->options.empty())
    zqCustomParam->SetOptions(kind->options);
  // Set before the typed value for two reasons: exportCustomParamValue compares against the
  // parameter's present state, and a text that cannot be parsed still leaves the default in place.
  zqCustomParam->SetDefaultValue(UString::FromUtf8(fbmTextValue));
  if (QivObject* value = _parseFbmValue(fbmTextValue, fbmType.get()))
  {
    // The result is not needed: on a mismatch the parameter simply keeps the default text set
    // above.
    exportCustomParamValue(value, fbmType.get(), zqCustomParam);
    value->purge();
  }
  return zqCustomParam;
}

// Collects the parameters that could be made and hands them over together. Objects of other
// classes and failed exports are passed over without stopping the rest.
void FbmCustomParamExchanger::exportCustomParams(const QivObjList<QivObject*>& fbmObjects,
                                                 PARAM*                        zqObject) const
{
  DBC_REQUIRE(zqObject != nullptr);
  auto* data = dynamic_cast<ManualMoveData*>(zqObject);
  if (!data)
    return;
  std::vector<CustomParameterData*> made;
  // The engine's list counts from 1, so the last valid index is size() itself.
  for (std::size_t i = 1; i <= fbmObjects.size(); ++i)
  {
    const QivObject* fbmObject = fbmObjects.get(i);
    DBC_REQUIRE(isCustomParam(fbmObject));
    if (!isCustomParam(fbmObject))
      continue;
    if (CustomParameterData* zqCustomParam = exportCustomParam(fbmObject, data))
      made.push_back(zqCustomParam);
  }
  // With nothing made, the call is left out and the parameter data the host object already has
  // stays as it is.
  if (!made.empty())
    data->SetSubopCustomParametersData(zqObject->ask_int_value(6100), made);
}
} // namespace Vorn::Cam
