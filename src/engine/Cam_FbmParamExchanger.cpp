/*
 * Converts single attributes of a host parameter object to and from the value objects of the
 * feature engine. Both directions pick a branch by the engine class asked for and then check that
 * the stored attribute type suits it; nothing is converted between unlike types. Import passes the
 * attribute to a small reader that returns a new value or null, while export calls the host's
 * setters directly or through small writers. Feeds and composites hold several parts in one
 * attribute, so their writers first read what is there and hand back the parts they were not
 * given. Some classes can be read but are not written, such as points and coordinate systems.
 */
#include "engine/Cam_FbmParamExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/DBC.h"

#include "cam/Kbe.h"
#include "cam/Param.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivList.h"
#include "fbm/QivValues.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Dirr.h"
#include "part/Xform.h"

#include <cmath>
#include <vector>

namespace Vorn::Cam
{
namespace
{
using namespace Vorn::CamHost;

// Components of three-double values this close to zero are read as zero: they are rounding left
// over from transforms, and a direction with them would not compare equal to the axis it is.
constexpr double kNearZero = 1e-10;

// The limit itself counts as zero: 1e-10 and -1e-11 both give 0.0, while 2e-10 is returned
// unchanged.
double snapped(double value)
{
  return std::fabs(value) <= kNearZero ? 0.0 : value;
}

// The list class the engine gives for an item class, which isList compares with before it looks at
// the items.
const QivClass* listOf(const QivClass* item)
{
  return QivListClass::getInstance(item);
}

// A value list of items of the class or below it (lengths are doubles), whichever list class
// instance carries it: a table's columns have list classes of their own.
bool isList(const QivClass* type, const QivClass* item)
{
  if (type->isCompatible(listOf(item)))
    return true;
  // A list class that is an instance of its own fails the test above, so its item class decides. A
  // list class without an item class does not match.
  const auto* list = dynamic_cast<const QivListClass*>(type);
  return list && list->getItemClass() && list->getItemClass()->isCompatible(item);
}

// A list of values of the data-source enumeration.
bool isDataSourceList(const QivClass* type, const QivEnumType* dataSource)
{
  // The item class has to be this very enumeration, so lists of other enumerations do not match. A
  // null dataSource, as without an object model, matches nothing.
  const auto* list = dynamic_cast<const QivObjListClass*>(type);
  return dataSource && list && list->getItemClass() == dataSource;
}

bool isDatumGeometryList(const QivClass* type)
{
  // The test is by inheritance, so lists of any class derived from the datum geometry base class
  // are accepted too.
  const auto* list = dynamic_cast<const QivObjListClass*>(type);
  return list && list->getItemClass() &&
         list->getItemClass()->inherits(
             QivFbmObjectModel::getBaseClass(QivFbmObjectModel::DatumGeometryTypeName));
}

// ---- readers ----

QivObject* getIntValue(const PARAM* p, int index, const QivClass* type)
{
  int value = 0;
  // A refused read gives null, so that it cannot be mistaken for a stored 0. The other scalar
  // readers follow the same rule.
  return p->ask_int_value(index, &value) ? new QivInteger(value, type) : nullptr;
}

QivObject* getDoubleValue(const PARAM* p, int index, const QivClass* type)
{
  double value = 0.0;
  return p->ask_double_value(index, &value) ? new QivDouble(value, type) : nullptr;
}

QivObject* getBoolValue(const PARAM* p, int index, const QivClass* type)
{
  bool value = false;
  return p->ask_logical_value(index, &value) ? new QivBoolean(value, type) : nullptr;
}

QivObject* getStringValue(const PARAM* p, int index, const QivClass* type)
{
  UString value;
  return p->ask_string_value(index, &value) ? new QivString(QivUcString(value), type) : nullptr;
}

QivObject* getFeedValue(const PARAM* p, int index, const QivClass* type)
{
  // A feed keeps its number and its unit in one attribute. This reader gives the number alone;
  // getFeedUnit gives the unit when the caller asks for an enumeration.
  double value = 0.0;
  int    unit  = 0;
  return p->ask_feed_value(index, &value, &unit) ? new QivDouble(value, type) : nullptr;
}

// The unit of a feed, as the enumeration's value; a feed of 0.0 is given per minute (3) whatever
// unit it stores.
QivObject* getFeedUnit(const PARAM* p, int index, const QivEnumType* type)
{
  double value = 0.0;
  int    unit  = 0;
  if (!p->ask_feed_value(index, &value, &unit))
    return nullptr;
  // A feed of 0.0 stored with unit 1 reads as kUnitPerMinute, while 0.5 with unit 1 reads as 1. A
  // unit the enumeration does not define raises a QivException, which importParamValue catches.
  return type->createEnumObject(value == 0.0 ? kUnitPerMinute : unit);
}

// Reads any attribute type that holds several doubles into values, which is emptied first. Types
// other than the fixed two and three doubles are read as lists of variable length. False means
// that the host refused the read.
bool readDoubles(const PARAM* p, int index, int type, std::vector<double>& values)
{
  values.clear();
  if (type == kParamTwoDoubles || type == kParamTwoDoublesU)
  {
    double v[2];
    if (!p->ask_2d_value(index, v))
      return false;
    values.assign(v, v + 2);
    return true;
  }
  if (type == kParamThreeDoubles || type == kParamThreeDoublesU)
  {
    double v[3];
    if (!p->ask_3d_value(index, v))
      return false;
    // Only three-double values are cleaned up: {1.0, 3e-11, 0.0} reads as {1.0, 0.0, 0.0}. Pairs
    // and longer lists keep their small numbers.
    for (double d : v)
      values.push_back(snapped(d));
    return true;
  }
  // An empty list is a valid answer, so getDoubleValues returns an empty list value for it and not
  // null.
  if (p->ask_vla_length(index) < 1)
    return true;
  return p->ask_double_vla(index, &values);
}

QivObject* get3DoubleValue(const PARAM* p, int index, const QivClass* type)
{
  std::vector<double> v;
  // The plain type code also serves attributes with a unit, since readDoubles treats both alike.
  // When it succeeds there are exactly three entries, so the indexing below stays in range.
  if (!readDoubles(p, index, kParamThreeDoubles, v))
    return nullptr;
  return new QivVector3(QivXYZ{v[0], v[1], v[2]}, type);
}

QivObject* getDoubleValues(const PARAM* p, int index, int code, const QivClass* type)
{
  std::vector<double> values;
  if (!readDoubles(p, index, code, values))
    return nullptr;
  auto* list = new QivListValue(type);
  for (double v : values)
    list->doubles().append(v);
  return list;
}

QivObject* getIntValues(const PARAM* p, int index, const QivClass* type)
{
  auto*            list = new QivListValue(type);
  std::vector<int> values;
  // Unlike the reader for doubles, this one gives an empty list and not null when the read fails.
  if (p->ask_vla_length(index) >= 1 && p->ask_int_vla(index, &values))
    for (int v : values)
      list->integers().append(v);
  return list;
}

std::vector<UString> readStrings(const PARAM* p, int index)
{
  std::vector<UString> values;
  // The host is not asked for strings when the length is below 1; the result is then empty.
  if (p->ask_vla_length(index) >= 1)
    p->ask_string_vla(index, &values);
  return values;
}

QivObject* getStringValues(const PARAM* p, int index, const QivClass* type)
{
  auto* list = new QivListValue(type);
  for (const UString& v : readStrings(p, index))
    list->strings().append(QivUcString(v));
  return list;
}

// Named datum geometry: one reference geometry per name, of the list's element class.
QivObject* getNamedGeometryValues(const PARAM* p, int index, const QivObjListClass* type)
{
  auto*           list = new QivObjListValue(type);
  // The list's element class is used where it has one, and its item class otherwise.
  const QivClass* element =
      type->getElementClass() ? type->getElementClass() : type->getItemClass();
  for (const UString& name : readStrings(p, index))
  {
    auto* geometry = dynamic_cast<QivFbmObject*>(element->createObject());
    // An entry that cannot be made as an engine object is skipped, so the list may be shorter than
    // the stored names.
    if (!geometry)
      continue;
    geometry->setName(name.str());
    list->items().append(geometry);
  }
  return list;
}

QivObject* getDqValue(const PARAM* p, int index, const QivClass* type)
{
  UString kbeName;
  UString formula;
  // The formula is found in two steps: the index gives the rule-language name, and that name is
  // the key into the object's formulas. If either is missing, the result is an empty string value,
  // not null, so "no formula" differs from "not exposable".
  if (PARAM_ask_kbe_name_of_index(p, index, &kbeName))
  {
    const auto formulas = CAM_KBE_ask_formula(p->Tag());
    if (const auto it = formulas.find(kbeName.str()); it != formulas.end())
      formula = it->second;
  }
  return new QivString(QivUcString(formula), type);
}

// The direction object a type-9 attribute names; null when it names none or something else.
const DIRR* directionOf(const PARAM* p, int index)
{
  tag_t tag = NULL_TAG;
  if (!p->ask_eid_value(index, &tag) || tag == NULL_TAG)
    return nullptr;
  // The cast gives null for a tag that belongs to an object of another class, and the readers
  // below pass that on as no value.
  return dynamic_cast<const DIRR*>(TAG_ask_pointer_of_tag(tag));
}

// A direction reads as its vector; as a point it reads as the point it is anchored at.
QivObject* getVector3Value(const PARAM* p, int index, const QivClass* type)
{
  const DIRR* direction = directionOf(p, index);
  if (!direction)
    return nullptr;
  // The vector is given as stored: it is neither scaled to unit length nor rounded to zero as the
  // three-double attributes are.
  const auto& v = direction->m_vector;
  return new QivVector3(QivXYZ{v[0], v[1], v[2]}, type);
}

QivObject* getPoint3Value(const PARAM* p, int index, const QivClass* type)
{
  const DIRR* direction = directionOf(p, index);
  if (!direction)
    return nullptr;
  const auto& o     = direction->m_origin;
  auto*       value = new QivPoint3(type);
  value->setValue(QivXYZ{o[0], o[1], o[2]});
  return value;
}

// A coordinate system built on a transform: the transform's origin and unit X and Z axes.
QivObject* getCSysValue(const PARAM* p, int index, const QivClass* type)
{
  tag_t tag = NULL_TAG;
  if (!p->ask_eid_value(index, &tag) || tag == NULL_TAG)
    return nullptr;
  const auto* csys = dynamic_cast<const CSYSTEM*>(TAG_ask_pointer_of_tag(tag));
  if (!csys)
    return nullptr;
  // Only a coordinate system defined by a transform can be read; one with any other kind of
  // parameters gives null.
  const auto* parms = dynamic_cast<const CSYSTEM_xform_parms*>(csys->GetParms());
  if (!parms)
    return nullptr;
  const tag_t xform = parms->GetXform();
  DBC_ASSERT(xform != NULL_TAG, "xFormTag != NULL_TAG");
  if (xform == NULL_TAG)
    return nullptr;
  const Math::Point3  o  = XFORM_ask_point(xform);
  const Math::Vector3 x  = XFORM_ask_x_direction(xform);
  const Math::Vector3 z  = XFORM_ask_z_direction(xform);
  // Both lengths are checked before they are used as divisors, since a zero axis has no direction.
  // An X axis of (0, 0, 2) has length 2 and is passed on as (0, 0, 1).
  const double        lx = x.Length(), lz = z.Length();
  if (lx == 0.0 || lz == 0.0)
    return nullptr;
  // The axes given here are only starting values; set replaces them at once with those of the
  // transform.
  auto* value = new QivCSys({}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, type);
  value->set({o.X(), o.Y(), o.Z()}, {x.X() / lx, x.Y() / lx, x.Z() / lx},
             {z.X() / lz, z.Y() / lz, z.Z() / lz});
  return value;
}

// Composites: one list item per entry of the array asked for.
QivObject* getCompositeValues(const PARAM* p, int index, const QivClass* type, bool doubles)
{
  std::vector<int>    ints;
  std::vector<double> reals;
  // Only the array asked for is requested. The other vector stays empty, so one of the two loops
  // below adds nothing.
  if (!p->ask_length_composite(index, nullptr, doubles ? nullptr : &ints,
                               doubles ? &reals : nullptr, nullptr))
    return nullptr;
  auto* list = new QivListValue(type);
  for (int v : ints)
    list->integers().append(v);
  for (double v : reals)
    list->doubles().append(v);
  return list;
}

QivObject* getDataSourceValues(const PARAM* p, int index, const QivObjListClass* type,
                               const QivEnumType* dataSource)
{
  std::vector<int> sources;
  // The data sources are a separate array of the composite, one per entry, and each becomes an
  // enumeration object. A number the enumeration does not define ends the whole read through the
  // exception caught in importParamValue.
  if (!p->ask_length_composite(index, nullptr, nullptr, nullptr, &sources))
    return nullptr;
  auto* list = new QivObjListValue(type);
  for (int v : sources)
    list->items().append(dataSource->createEnumObject(v));
  return list;
}

// ---- writers ----

// The composite's arrays for n items: what it holds, entries it lacks given as 0, so the host is
// always handed n of each.
std::vector<int> padded(std::vector<int> values, std::size_t n)
{
  // Resizing also cuts: {2, 3, 4} becomes {2, 3} for n = 2 and {2, 3, 4, 0, 0} for n = 5. The
  // vector is taken by value, so the caller's own copy keeps its length.
  values.resize(n, 0);
  return values;
}

void setCompositeValues(PARAM* p, int index, const std::vector<int>* ints,
                        const std::vector<double>* doubles)
{
  // One of ints and doubles has to be given, because the length of the composite comes from it;
  // with both null the line below would dereference a null pointer.
  const std::size_t n = ints ? ints->size() : doubles->size();
  std::vector<int>  sources;
  // The data sources are read and handed back because one host call writes all arrays together.
  // Writing {10, 20, 30} over an entry list with sources {1} sends the sources {1, 0, 0}.
  p->ask_length_composite(index, nullptr, nullptr, nullptr, &sources);
  sources = padded(sources, n);
  p->set_length_composite(index, static_cast<int>(n), ints ? ints->data() : nullptr,
                          doubles ? doubles->data() : nullptr, sources.data());
}

void setDataSourceValues(PARAM* p, int index, const std::vector<int>& sources)
{
  std::vector<int>    ints;
  std::vector<double> doubles;
  // The reverse of setCompositeValues: the numbers are read so that they survive the writing of
  // new sources. The count of sources sets the new length, so a shorter list cuts off numbers at
  // the end.
  p->ask_length_composite(index, nullptr, &ints, &doubles, nullptr);
  DBC_ASSERT(!ints.empty() || !doubles.empty(), "!intValues.empty() || !dblValues.empty()");
  const std::size_t n       = sources.size();
  // These flags have to be taken before the padding. Afterwards both vectors have n entries, and
  // an array the composite does not have would be sent as zeros where null is meant.
  const bool        hasInts = !ints.empty(), hasDoubles = !doubles.empty();
  ints = padded(ints, n);
  doubles.resize(n, 0.0);
  p->set_length_composite(index, static_cast<int>(n), hasInts ? ints.data() : nullptr,
                          hasDoubles ? doubles.data() : nullptr, sources.data());
}

void setDoubles(PARAM* p, int index, int code, const std::vector<double>& values)
{
  // The attribute type picks the setter; the types ending in U go through the length setters. A
  // fixed-size type is written only if the count fits exactly, because its setter gets a bare
  // pointer without a length: three values for a two-double attribute change nothing. Types not
  // listed are ignored.
  const int count = static_cast<int>(values.size());
  switch (code)
  {
  case kParamTwoDoubles:
    if (count == 2)
      p->set_2d_value(index, values.data());
    return;
  case kParamTwoDoublesU:
    if (count == 2)
      p->set_2d_length(index, values.data());
    return;
  case kParamThreeDoubles:
    if (count == 3)
      p->set_3d_value(index, values.data());
    return;
  case kParamThreeDoublesU:
    if (count == 3)
      p->set_3d_length(index, values.data());
    return;
  case kParamDoubleList:
    // Lists of variable length take any count, including zero.
    p->set_double_vla(index, count, values.data());
    return;
  case kParamDoubleListU:
    p->set_double_vla_length(index, count, values.data());
    return;
  default:
    return;
  }
}

// A feed written on the object is its own; the class's default is never changed in place.
void setFeed(PARAM* p, int index, const double* value, const int* unit)
{
  // Either part may be null and then keeps its present value, since the host takes both in one
  // call. A feed of 250 with unit 1 that is given only the value 300 is written as 300 with unit
  // 1. If the present feed cannot be read, the missing part comes from the starting values 0.0 and
  // per minute.
  double nowValue = 0.0;
  int    nowUnit  = kUnitPerMinute;
  p->ask_feed_value(index, &nowValue, &nowUnit);
  p->set_feed_value(index, value ? *value : nowValue, unit ? *unit : nowUnit);
}
} // namespace

FbmParamExchanger::FbmParamExchanger(FbmEngine* engine)
    : Vorn::Cam::FbmExchanger(engine), Vorn::Mfg::Core::FbmExchanger(engine)
{
}

FbmParamExchanger::~FbmParamExchanger() = default;

// Returns the host's type code for an attribute, or -1 for a null object or an index the host does
// not know.
int FbmParamExchanger::getParamTypeByIndex(const PARAM* zqObject, int zqAttrIndex)
{
  UString name;
  int     type = -1;
  if (!zqObject || !PARAM_ask_att_by_index(zqObject, zqAttrIndex, &name, &type))
    return -1;
  return type;
}

// An empty name means a null object or an unknown index.
UString FbmParamExchanger::getParamNameByIndex(const PARAM* zqObject, int zqAttrIndex)
{
  UString name;
  int     type = -1;
  if (!zqObject || !PARAM_ask_att_by_index(zqObject, zqAttrIndex, &name, &type))
    return UString();
  return name;
}

// Looks the name up from the class id alone, so no object of that class is needed.
UString FbmParamExchanger::getParamNameByIndex(int zqClassId, int zqAttrIndex)
{
  UString name;
  if (!PARAM_ask_class_att_by_index(zqClassId, zqAttrIndex, &name, nullptr))
    return UString();
  return name;
}

// Gives the engine class for the four plain attribute types and null for all others. Some of those
// can be read in more than one way, a feed for instance as a number or as a unit, so the caller
// has to choose the class itself.
const QivClass* FbmParamExchanger::_mapAttributeType(int zqType) const
{
  switch (zqType)
  {
  case kParamLogical:
    return QivBooleanClass::getInstance();
  case kParamInteger:
    return QivIntegerClass::getInstance();
  case kParamDouble:
    return QivDoubleClass::getInstance();
  case kParamText:
    return QivStringClass::getInstance();
  default:
    return nullptr;
  }
}

// Reads one attribute as a value of fbmType. The first class test that matches decides the branch,
// and an attribute type that does not suit it gives null: an integer attribute asked for as a
// double is not converted. The dq flag matters only for string classes, where it asks for the
// formula in place of the text. A QivException is logged and also ends in null.
QivObject* FbmParamExchanger::importParamValue(const PARAM* zqObject, int zqAttrIndex, bool dq,
                                               const QivClass* fbmType) const
{
  DBC_REQUIRE((zqObject != nullptr) && (zqAttrIndex != -1));
  DBC_REQUIRE(fbmType != nullptr);
  if (!zqObject || zqAttrIndex == -1 || !fbmType)
    return nullptr;
  const int          code       = getParamTypeByIndex(zqObject, zqAttrIndex);
  const auto*        model      = getCamEngine() ? getCamEngine()->getObjectModel() : nullptr;
  // Without an object model this is null, and no enumeration is then taken for the data source.
  const QivEnumType* dataSource = model ? model->enumDataSource() : nullptr;
  const auto*        enumType   = dynamic_cast<const QivEnumType*>(fbmType);
  try
  {
    if (fbmType->isCompatible(QivIntegerClass::getInstance()))
      return code == kParamInteger ? getIntValue(zqObject, zqAttrIndex, fbmType) : nullptr;
    if (fbmType->isCompatible(QivDoubleClass::getInstance()))
    {
      // Doubles with and without a unit share one reader here; on export each has its own setter.
      if (code == kParamDouble || code == kParamDoubleUnit)
        return getDoubleValue(zqObject, zqAttrIndex, fbmType);
      return code == kParamFeed ? getFeedValue(zqObject, zqAttrIndex, fbmType) : nullptr;
    }
    if (fbmType->isCompatible(QivBooleanClass::getInstance()))
      return code == kParamLogical ? getBoolValue(zqObject, zqAttrIndex, fbmType) : nullptr;
    if (fbmType->isCompatible(QivStringClass::getInstance()))
    {
      // The rule-language formula of an attribute the rule language sees; empty without one.
      if (dq)
        return CAM_KBE_is_exposable_in_context(zqObject, zqAttrIndex)
                   ? getDqValue(zqObject, zqAttrIndex, fbmType)
                   : nullptr;
      return code == kParamText ? getStringValue(zqObject, zqAttrIndex, fbmType) : nullptr;
    }
    // This has to come before the general enumeration branch: the data source tells how the
    // attribute gets its value, not what it holds. A composite has one source per entry and is
    // read through the list branch further down.
    if (enumType && enumType == dataSource)
      return code != kParamComposite
                 ? enumType->createEnumObject(zqObject->ask_data_source(zqAttrIndex))
                 : nullptr;
    if (enumType)
    {
      if (code == kParamInteger)
      {
        int value = 0;
        return zqObject->ask_int_value(zqAttrIndex, &value) ? enumType->createEnumObject(value)
                                                            : nullptr;
      }
      // A logical attribute can stand behind a two-valued enumeration, with false as 0 and true as
      // 1.
      if (code == kParamLogical)
      {
        bool value = false;
        return zqObject->ask_logical_value(zqAttrIndex, &value)
                   ? enumType->createEnumObject(value ? 1 : 0)
                   : nullptr;
      }
      return code == kParamFeed ? getFeedUnit(zqObject, zqAttrIndex, enumType) : nullptr;
    }
    // A vector may come from a direction object the attribute refers to or from three doubles
    // stored in the attribute itself.
    if (fbmType->isCompatible(QivVectorClass::getInstance()))
    {
      if (code == kParamTag)
        return getVector3Value(zqObject, zqAttrIndex, fbmType);
      return code == kParamThreeDoubles || code == kParamThreeDoublesU
                 ? get3DoubleValue(zqObject, zqAttrIndex, fbmType)
                 : nullptr;
    }
    if (fbmType->isCompatible(QivPointClass::getInstance()))
      return code == kParamTag ? getPoint3Value(zqObject, zqAttrIndex, fbmType) : nullptr;
    if (fbmType->isCompatible(QivCSysClass::getInstance()))
      return code == kParamTag ? getCSysValue(zqObject, zqAttrIndex, fbmType) : nullptr;
    if (fbmType->isCompatible(QivExpressionClass::getInstance()))
    {
      // Only a value given by an expression has one for the engine.
      if (zqObject->ask_data_source(zqAttrIndex) != PARAM_data_source_expression)
        return nullptr;
      UString text;
      zqObject->GetExpressionString(zqAttrIndex, &text);
      return new QivString(QivUcString(text), fbmType);
    }
    // Entity handles are the engine's integer list here: a reference attribute gives geometry.
    if (isList(fbmType, QivIntegerClass::getInstance()))
    {
      if (code == kParamTag)
        return _getGeometryValues(zqObject, zqAttrIndex, fbmType);
      if (code == kParamComposite)
        return getCompositeValues(zqObject, zqAttrIndex, fbmType, false);
      return code == kParamIntegerList ? getIntValues(zqObject, zqAttrIndex, fbmType) : nullptr;
    }
    if (isList(fbmType, QivDoubleClass::getInstance()))
    {
      switch (code)
      {
      case kParamTwoDoubles:
      case kParamTwoDoublesU:
      case kParamThreeDoubles:
      case kParamThreeDoublesU:
      case kParamDoubleList:
      case kParamDoubleListU:
        return getDoubleValues(zqObject, zqAttrIndex, code, fbmType);
      case kParamComposite:
        return getCompositeValues(zqObject, zqAttrIndex, fbmType, true);
      default:
        return nullptr;
      }
    }
    if (isList(fbmType, QivStringClass::getInstance()))
      return code == kParamTextList ? getStringValues(zqObject, zqAttrIndex, fbmType) : nullptr;
    // The static cast below holds because isDataSourceList has already checked the class by a
    // dynamic cast. The datum geometry branch relies on its own test in the same way.
    if (isDataSourceList(fbmType, dataSource))
      return code == kParamComposite
                 ? getDataSourceValues(zqObject, zqAttrIndex,
                                       static_cast<const QivObjListClass*>(fbmType), dataSource)
                 : nullptr;
    if (isDatumGeometryList(fbmType))
      return code == kParamTextList
                 ? getNamedGeometryValues(zqObject, zqAttrIndex,
                                          static_cast<const QivObjListClass*>(fbmType))
                 : nullptr;
  }
  catch (const QivException& e)
  {
    // A stored number the enumeration does not define.
    getEngine()->logError("%s", e.getMessage().c_str());
  }
  // Reached for a class no branch takes and after a logged exception.
  return nullptr;
}

// Writes one engine value to an attribute, choosing the branch by class as importParamValue does.
// True means that the class is handled, not that something was written: a value object of the
// wrong kind or an unsuitable attribute type is skipped and still gives true. False is returned
// for a null argument, an index of -1 or a class no branch takes.
bool FbmParamExchanger::exportParamValue(const QivObject* fbmValue, const QivClass* fbmType,
                                         PARAM* zqObject, int zqAttrIndex) const
{
  DBC_REQUIRE((fbmValue != nullptr) && (fbmType != nullptr));
  DBC_REQUIRE((zqObject != nullptr) && (zqAttrIndex != -1));
  if (!fbmValue || !fbmType || !zqObject || zqAttrIndex == -1)
    return false;
  const int          code       = getParamTypeByIndex(zqObject, zqAttrIndex);
  const auto*        model      = getCamEngine() ? getCamEngine()->getObjectModel() : nullptr;
  const QivEnumType* dataSource = model ? model->enumDataSource() : nullptr;
  const auto*        enumType   = dynamic_cast<const QivEnumType*>(fbmType);

  if (fbmType->isCompatible(QivIntegerClass::getInstance()))
  {
    const auto* v = dynamic_cast<const QivInteger*>(fbmValue);
    if (v && code == kParamInteger)
      zqObject->set_int_value(zqAttrIndex, static_cast<int>(v->getValue()));
    return true;
  }
  if (fbmType->isCompatible(QivDoubleClass::getInstance()))
  {
    const auto* v = dynamic_cast<const QivDouble*>(fbmValue);
    if (!v)
      return true;
    const double value = v->getValue();
    // The attribute type decides the setter: a double with a unit goes through the length setter,
    // and a feed is rewritten with the unit it already has.
    if (code == kParamDouble)
      zqObject->set_double_value(zqAttrIndex, value);
    else if (code == kParamDoubleUnit)
      zqObject->set_double_length(zqAttrIndex, value);
    else if (code == kParamFeed)
      setFeed(zqObject, zqAttrIndex, &value, nullptr);
    return true;
  }
  if (fbmType->isCompatible(QivBooleanClass::getInstance()))
  {
    const auto* v = dynamic_cast<const QivBoolean*>(fbmValue);
    if (v && code == kParamLogical)
      zqObject->set_logical_value(zqAttrIndex, v->getValue());
    return true;
  }
  if (fbmType->isCompatible(QivStringClass::getInstance()))
  {
    const auto* v = dynamic_cast<const QivString*>(fbmValue);
    if (v && code == kParamText)
      zqObject->set_string_value(zqAttrIndex, UString(v->getValue().utf8()));
    return true;
  }
  // Tested before the general enumeration branch, which would write the number into the
  // attribute's value and leave its data source unchanged.
  if (enumType && enumType == dataSource)
  {
    const auto* v = dynamic_cast<const QivEnumObject*>(fbmValue);
    if (v && code != kParamComposite)
      zqObject->set_data_source(zqAttrIndex, v->getValue());
    return true;
  }
  if (enumType)
  {
    const auto* v = dynamic_cast<const QivEnumObject*>(fbmValue);
    if (!v)
      return true;
    // The same three attribute types are taken as on import. For a logical one, any number other
    // than 0 is written as true.
    if (code == kParamInteger)
      zqObject->set_int_value(zqAttrIndex, v->getValue());
    else if (code == kParamLogical)
      zqObject->set_logical_value(zqAttrIndex, v->getValue() != 0);
    else if (code == kParamFeed)
    {
      // Copied to a local because setFeed takes the unit by address; the null in place of the
      // value keeps the present number.
      const int unit = v->getValue();
      setFeed(zqObject, zqAttrIndex, nullptr, &unit);
    }
    return true;
  }
  if (fbmType->isCompatible(QivVectorClass::getInstance()))
  {
    const auto* v = dynamic_cast<const QivVector3*>(fbmValue);
    if (!v)
      return true;
    // The components are written as given; rounding to zero happens only on import.
    const double xyz[3] = {v->getValue().x, v->getValue().y, v->getValue().z};
    if (code == kParamThreeDoubles)
      zqObject->set_3d_value(zqAttrIndex, xyz);
    else if (code == kParamThreeDoublesU)
      zqObject->set_3d_length(zqAttrIndex, xyz);
    else if (code == kParamTag)
    {
      const void* zqDirr = nullptr;
      DBC_ASSERT(zqDirr != nullptr);
    }
    return true;
  }
  // Points and coordinate systems are not written: the attribute keeps what it has, and the class
  // still counts as handled.
  if (fbmType->isCompatible(QivPointClass::getInstance()) ||
      fbmType->isCompatible(QivCSysClass::getInstance()))
    return true;
  if (fbmType->isCompatible(QivExpressionClass::getInstance()))
  {
    // A new text makes the value the object's own and given by the expression; the same text
    // again leaves the data source as it is.
    const auto* v = dynamic_cast<const QivString*>(fbmValue);
    if (!v)
      return true;
    const UString text(v->getValue().utf8());
    UString       now;
    zqObject->GetExpressionString(zqAttrIndex, &now);
    if (now != text)
    {
      // The data source is switched first, so the text goes to an attribute already marked as
      // given by an expression.
      zqObject->force_set(zqAttrIndex, true, PARAM_data_source_expression);
      zqObject->SetExpressionString(zqAttrIndex, text);
    }
    return true;
  }
  // Null for the object lists further down, which have a value class of their own, and for any
  // other value. The branches that use it therefore test it first.
  const auto* list = dynamic_cast<const QivListValue*>(fbmValue);
  if (isList(fbmType, QivIntegerClass::getInstance()))
  {
    // For a reference attribute the integers are entity handles, so they go to the geometry
    // exchanger and are not stored as numbers.
    if (list && code == kParamTag)
      _setGeometryValues(zqObject, zqAttrIndex, *list);
    else if (list && (code == kParamIntegerList || code == kParamComposite))
    {
      // The engine's list holds long values and the host takes int, so each entry is narrowed on
      // the way.
      std::vector<int> values;
      for (long v : list->integers())
        values.push_back(static_cast<int>(v));
      if (code == kParamComposite)
        setCompositeValues(zqObject, zqAttrIndex, &values, nullptr);
      else
        zqObject->set_int_vla(zqAttrIndex, values);
    }
    return true;
  }
  if (isList(fbmType, QivDoubleClass::getInstance()))
  {
    if (!list)
      return true;
    const std::vector<double> values(list->doubles().begin(), list->doubles().end());
    // A composite goes through its own writer, which keeps the data sources; the other attribute
    // types are sorted out in setDoubles.
    if (code == kParamComposite)
      setCompositeValues(zqObject, zqAttrIndex, nullptr, &values);
    else
      setDoubles(zqObject, zqAttrIndex, code, values);
    return true;
  }
  if (isList(fbmType, QivStringClass::getInstance()))
  {
    // An empty list is written too, with a count of 0.
    if (list && code == kParamTextList)
    {
      std::vector<UString> values;
      for (const QivUcString& v : list->strings())
        values.emplace_back(v.utf8());
      zqObject->set_string_vla(zqAttrIndex, static_cast<int>(values.size()), values.data());
    }
    return true;
  }
  if (isDataSourceList(fbmType, dataSource))
  {
    const auto* objects = dynamic_cast<const QivObjListValue*>(fbmValue);
    if (objects && code == kParamComposite)
    {
      std::vector<int> sources;
      // Items that are not enumeration objects are skipped, and later ones move up. A list of
      // three with one such item gives two sources, and the composite is then written with two
      // entries.
      for (const QivObject* item : objects->items())
        if (const auto* v = dynamic_cast<const QivEnumObject*>(item))
          sources.push_back(v->getValue());
      setDataSourceValues(zqObject, zqAttrIndex, sources);
    }
    return true;
  }
  if (isDatumGeometryList(fbmType))
  {
    const auto* objects = dynamic_cast<const QivObjListValue*>(fbmValue);
    if (objects && code == kParamTextList)
    {
      // Only the names are stored, as getNamedGeometryValues reads nothing else back. Items that
      // are not engine objects are left out.
      std::vector<UString> names;
      for (const QivObject* item : objects->items())
        if (const auto* geometry = dynamic_cast<const QivFbmObject*>(item))
          names.emplace_back(geometry->getName());
      zqObject->set_string_vla(zqAttrIndex, static_cast<int>(names.size()), names.data());
    }
    return true;
  }
  return false;
}

// Turns the entities an attribute refers to into the engine's integer handles. Without a geometry
// exchanger the result is an empty list and not null, so the caller still gets a value of the
// class it asked for.
QivObject* FbmParamExchanger::_getGeometryValues(const PARAM* zqObject, int zqAttrIndex,
                                                 const QivClass* fbmType) const
{
  auto*       list      = new QivListValue(fbmType);
  const auto* exchanger = getCamEngine() ? getCamEngine()->getGeomExchanger() : nullptr;
  if (!exchanger)
    return list;
  // Solid entities of every kind: an attribute's geometry is faces and edges as often as bodies.
  const std::vector<tag_t> tags = zqObject->GetGeometry(zqAttrIndex, VK_solid_entity_type, -1);
  exchanger->importSmGeometry(tags, list->integers(), true);
  return list;
}

void FbmParamExchanger::_setGeometryValues(PARAM* zqObject, int zqAttrIndex,
                                           const QivListValue& fbmValue) const
{
  DBC_REQUIRE((zqObject != nullptr) && (zqAttrIndex != -1));
  const auto* exchanger = getCamEngine() ? getCamEngine()->getGeomExchanger() : nullptr;
  if (!exchanger)
    return;
  // The entities are found; the attribute keeps the geometry it has.
  std::vector<tag_t> tags;
  exchanger->exportSmGeometry(fbmValue.integers(), tags);
}
} // namespace Vorn::Cam
