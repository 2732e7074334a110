/*
 * Classifies host objects for the rule engine, collects group members, and converts single values
 * between host attributes and engine objects. The static classifiers ask the engine core first and
 * then override its answer for the host types they recognise. For values, the engine class picks
 * the branch and the attribute's kind decides whether anything crosses; _mapAttributeType makes
 * the same choice in advance, when an attribute has yet to be created. Export writes into an
 * attribute that exists already, while import creates a new engine object and uses null for "no
 * value".
 */
#include "engine/Cam_FbmEngineXchr.h"

#include "cam/Cutter.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Subop.h"
#include "engine/Cam_FbmEngine.h"
#include "engine/DBC.h"
#include "fbm/QivValues.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureUtils.h"
#include "om/ObjectStore.h"
#include "part/Attribute.h"

namespace Vorn::Cam
{
namespace
{
constexpr int kOperationSubtypeReversible = 261;
constexpr int kParamReversed              = 7384;
constexpr int kParamManualMoveType        = 6100;

// The cast gives null for a stored object that is not a PARAM, so callers can chain further
// dynamic_casts on the result without a test of their own.
PARAM* paramOf(tag_t tag)
{
  return dynamic_cast<PARAM*>(OM_ask_object_of_tag(tag));
}

bool readDouble(const IAttribute* attr, double& value)
{
  return GetAttributeValue(attr, value);
}
} // namespace

FbmExchanger::FbmExchanger(FbmEngine* engine) : _engine(engine)
{
  DBC_REQUIRE(engine != nullptr, "engine != nullptr");
}

FbmExchanger::~FbmExchanger()
{
  DBC_REQUIRE(_engine != nullptr, "_engine != nullptr");
  _engine = nullptr;
}

int FbmExchanger::getZqEntityType(const tag_t& omObject)
{
  DBC_REQUIRE(omObject != NULL_TAG, "omObject != NULL_TAG");
  // The core's answer is taken first because it is the fallback for objects that none of the tests
  // below recognise.
  const int core   = Vorn::Mfg::Core::FbmExchanger::getZqEntityType(omObject);
  PARAM*    object = paramOf(omObject);
  if (auto* cutter = dynamic_cast<CUTTER*>(object))
    return CUTTER_ask_type(cutter);
  // The Subop test starts from the stored object itself, since paramOf would already have dropped
  // one that is not a PARAM.
  if (dynamic_cast<OPR*>(object) || dynamic_cast<NCGEOM*>(object) ||
      dynamic_cast<Subop*>(OM_ask_object_of_tag(omObject)))
    return 0;
  return core;
}

int FbmExchanger::getZqEntitySubtype(const tag_t& omObject)
{
  DBC_REQUIRE(omObject != NULL_TAG, "omObject != NULL_TAG");
  const int core   = Vorn::Mfg::Core::FbmExchanger::getZqEntitySubtype(omObject);
  PARAM*    object = paramOf(omObject);
  if (auto* cutter = dynamic_cast<CUTTER*>(object))
    return CUTTER_ask_subtype(cutter);
  // The sign carries the reversal: a core subtype of 261 becomes -261 when parameter 7384 is
  // present and stays 261 without it. Another subtype, such as 260, is returned unchanged even if
  // the parameter is there.
  if (auto* operation = dynamic_cast<OPR*>(object))
    return core == kOperationSubtypeReversible && operation->HasIndex(kParamReversed) ? -core
                                                                                      : core;
  // A manual move is classified by its move type, kept in its move data.
  if (auto* manualMove = dynamic_cast<ManualMove*>(OM_ask_object_of_tag(omObject)))
  {
    DBC_REQUIRE(manualMove != nullptr);
    DBC_REQUIRE(manualMove->GetManualMoveData() != nullptr);
    const ManualMoveData* data = manualMove->GetManualMoveData();
    // Without move data the core's subtype stands.
    return data ? data->ask_int_value(kParamManualMoveType) : core;
  }
  return core;
}

std::vector<tag_t> FbmExchanger::getZqGroupMembers(const NCGRP* zqGroup, const int& omClass,
                                                   const std::function<bool(PARAM*)>& filter,
                                                   bool                               recursive)
{
  DBC_REQUIRE((zqGroup != nullptr) && (omClass != 0), "(zqGroup != NULL) && (omClass != 0)");
  std::vector<tag_t> result;
  if (!zqGroup || omClass == 0)
    return result;
  std::vector<PARAM*> found;
  // The search only reads the group.
  FeatureUtils::GetObjectsOfType(const_cast<NCGRP*>(zqGroup), {omClass}, false, recursive, false,
                                 found);
  // The filter runs after the search, on objects whose class already matches, and keeps their
  // order. An empty std::function accepts every object; calling one would throw, hence the test
  // before the call.
  for (PARAM* object : found)
    if (!filter || filter(object))
      result.push_back(object->Tag());
  return result;
}

std::vector<tag_t> FbmExchanger::getZqGroupMembers(const NCGRP* zqGroup, const int& omClass,
                                                   bool recursive)
{
  // The nullptr becomes an empty std::function, which the other overload takes as "no filter".
  return getZqGroupMembers(zqGroup, omClass, nullptr, recursive);
}

// Both bases are called FbmExchanger, so the initialisers need their full namespaces to tell the
// program's class from the core's.
FbmAttrExchanger::FbmAttrExchanger(FbmEngine* engine)
    : Vorn::Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmExchanger(engine)
{
}

IAttribute* FbmAttrExchanger::_findAttribute(const UString&                  name,
                                             const std::vector<IAttribute*>& attrs)
{
  // The first attribute of the name wins, and null entries in the list are passed over. The
  // comparison is exact, so callers must bring the name in the spelling the attributes use.
  for (IAttribute* attr : attrs)
    if (attr && attr->GetName() == name)
      return attr;
  return nullptr;
}

bool FbmAttrExchanger::_mapAttributeType(const QivClass* type, IValue::ValueType& kind) const
{
  DBC_REQUIRE(type != nullptr, "fbmType != nullptr");
  if (!type)
    return false;
  // The basic classes are tested before the enumeration, and the first test that passes settles
  // the kind.
  if (type->isCompatible(QivIntegerClass::getInstance()))
    kind = IValue::VT_INTEGER;
  else if (type->isCompatible(QivDoubleClass::getInstance()))
    kind = IValue::VT_DOUBLE;
  else if (type->isCompatible(QivBooleanClass::getInstance()))
    kind = IValue::VT_BOOL;
  else if (type->isCompatible(QivStringClass::getInstance()))
    kind = IValue::VT_USTRING;
  else if (const auto* enumType = dynamic_cast<const QivEnumType*>(type))
  {
    // The model's boolean enumeration is recognised by name. When the engine has no object model
    // the pointer stays null, and every enumeration is then mapped to an integer attribute.
    const QivEnumType* boolean = getCamEngine()->getObjectModel()
                                     ? getCamEngine()->getObjectModel()->enumBoolean()
                                     : nullptr;
    kind =
        boolean && enumType->getName() == boolean->getName() ? IValue::VT_BOOL : IValue::VT_INTEGER;
  }
  else
    return false;
  return true;
}

bool FbmAttrExchanger::exportAttributeValue(const QivObject* value, const QivClass* type,
                                            IAttribute* attr) const
{
  DBC_REQUIRE((value != nullptr) && (type != nullptr),
              "(fbmValue != nullptr) && (fbmType != nullptr)");
  DBC_REQUIRE(attr != nullptr, "zqAttr != nullptr");
  if (!value || !type || !attr)
    return false;
  // A branch is chosen by the class alone, and a kind that does not fit only skips the write. A
  // double value meant for an integer attribute, for instance, leaves it untouched and still
  // returns true, so the result is no proof that something was written.
  const IValue::ValueType kind = attr->GetValueType();
  if (type->isCompatible(QivIntegerClass::getInstance()))
  {
    const auto* integer = dynamic_cast<const QivInteger*>(value);
    DBC_ASSERT(integer != nullptr, "integerValue != nullptr");
    if (integer && kind == IValue::VT_INTEGER)
      SetIntegerAttributeValue(attr, static_cast<int>(integer->getValue()));
    return true;
  }
  if (type->isCompatible(QivDoubleClass::getInstance()))
  {
    const auto* real = dynamic_cast<const QivDouble*>(value);
    DBC_ASSERT(real != nullptr, "doubleValue != nullptr");
    if (real && kind == IValue::VT_DOUBLE)
      SetDoubleAttributeValue(attr, real->getValue());
    return true;
  }
  if (type->isCompatible(QivBooleanClass::getInstance()))
  {
    const auto* boolean = dynamic_cast<const QivBoolean*>(value);
    DBC_ASSERT(boolean != nullptr, "booleanValue != nullptr");
    if (boolean && kind == IValue::VT_BOOL)
      SetBoolAttributeValue(attr, boolean->getValue());
    return true;
  }
  if (type->isCompatible(QivStringClass::getInstance()))
  {
    const auto* text = dynamic_cast<const QivString*>(value);
    DBC_ASSERT(text != nullptr, "stringValue != nullptr");
    // An empty engine text means "no value": the attribute keeps the value it has.
    if (text && kind == IValue::VT_USTRING && !text->getValue().str().empty())
      SetUStringAttributeValue(attr, UString(text->getValue().str()));
    return true;
  }
  if (dynamic_cast<const QivEnumType*>(type))
  {
    const auto* enumValue = dynamic_cast<const QivEnumObject*>(value);
    DBC_ASSERT(enumValue != nullptr, "enumValue != nullptr");
    if (enumValue)
    {
      // Only the number 1 counts as true: an enumeration value of 2 is written to a boolean
      // attribute as false. An integer attribute receives the 2 itself, and a text attribute the
      // name that belongs to it.
      if (kind == IValue::VT_BOOL)
        SetBoolAttributeValue(attr, enumValue->getValue() == 1);
      else if (kind == IValue::VT_INTEGER)
        SetIntegerAttributeValue(attr, enumValue->getValue());
      else if (kind == IValue::VT_USTRING)
        SetUStringAttributeValue(attr, UString(enumValue->getName()));
    }
    return true;
  }
  return false;
}

QivObject* FbmAttrExchanger::importAttributeValue(const IAttribute* attr,
                                                  const QivClass*   type) const
{
  DBC_REQUIRE(attr != nullptr, "zqAttr != nullptr");
  DBC_REQUIRE(type != nullptr, "fbmType != nullptr");
  if (!attr || !type)
    return nullptr;
  const IValue::ValueType kind = attr->GetValueType();
  // Turns an exception from createObject into null. The casts below pass that null on, so a class
  // that cannot create an object ends in a null result instead of an exception in the caller.
  const auto              make = [type]() -> QivObject*
  {
    try
    {
      return type->createObject();
    }
    catch (...)
    {
      return nullptr;
    }
  };
  if (type->isCompatible(QivIntegerClass::getInstance()))
  {
    // In this and the next three branches the attribute is read before the object is made, so a
    // failed read returns without leaving an object that nobody holds.
    int value = 0;
    if (kind != IValue::VT_INTEGER || !GetIntegerAttributeValue(attr, value))
      return nullptr;
    auto* object = dynamic_cast<QivInteger*>(make());
    DBC_ASSERT(object != nullptr, "integerType != nullptr");
    if (object)
      object->setValue(value);
    return object;
  }
  if (type->isCompatible(QivDoubleClass::getInstance()))
  {
    double value = 0.0;
    if (kind != IValue::VT_DOUBLE || !readDouble(attr, value))
      return nullptr;
    auto* object = dynamic_cast<QivDouble*>(make());
    DBC_ASSERT(object != nullptr, "doubleType != nullptr");
    if (object)
      object->setValue(value);
    return object;
  }
  if (type->isCompatible(QivBooleanClass::getInstance()))
  {
    bool value = false;
    if (kind != IValue::VT_BOOL || !GetBoolAttributeValue(attr, value))
      return nullptr;
    auto* object = dynamic_cast<QivBoolean*>(make());
    DBC_ASSERT(object != nullptr, "booleanType != nullptr");
    if (object)
      object->setValue(value);
    return object;
  }
  if (type->isCompatible(QivStringClass::getInstance()))
  {
    UString value;
    if (kind != IValue::VT_USTRING || !GetUStringAttributeValue(attr, value))
      return nullptr;
    auto* object = dynamic_cast<QivString*>(make());
    DBC_ASSERT(object != nullptr, "stringType != nullptr");
    if (object)
      object->setValue(QivUcString(value.str()));
    return object;
  }
  // Here the attribute's kind selects how the enumeration object is looked up: by 0 or 1, by
  // number, or by name. Each lookup may throw, which the handler below turns into null.
  if (const auto* enumType = dynamic_cast<const QivEnumType*>(type))
  {
    try
    {
      if (kind == IValue::VT_BOOL)
      {
        bool value = false;
        return GetBoolAttributeValue(attr, value) ? enumType->createEnumObject(value ? 1 : 0)
                                                  : nullptr;
      }
      if (kind == IValue::VT_INTEGER)
      {
        int value = 0;
        // Unlike the plain integer branch, this reads the attribute's own value, so an override or
        // a default does not reach the engine as an enumeration value.
        return GetIntegerAttributeOwnValue(attr, value) ? enumType->createEnumObject(value)
                                                        : nullptr;
      }
      if (kind == IValue::VT_USTRING)
      {
        UString value;
        return GetUStringAttributeValue(attr, value)
                   ? enumType->createEnumObject(std::string_view(value.str()))
                   : nullptr;
      }
    }
    catch (...)
    {
      // A number the enumeration does not define carries no value.
      return nullptr;
    }
  }
  // Reached by a class that no branch handles, and by an enumeration whose attribute is of another
  // kind, such as a double.
  return nullptr;
}
} // namespace Vorn::Cam
