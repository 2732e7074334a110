/*
 * Defines the engine's built-in value classes and the objects that carry their values. Each
 * singleton class is made when first asked for, and its constructor asks for its super class, so
 * the chain up to Object exists before it. Template classes come from one table keyed by name and
 * guarded by a mutex, which also serves look-ups by qualified name. The value objects fill in
 * copyData and equalData for their own data, and some check or normalise what they are given.
 * Enumerations also turn themselves and their values into text and back. Input that breaks a rule
 * raises QivException.
 */
#include "fbm/QivValues.h"

#include "fbm/QivException.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

// The library's classes live as long as the process: they are made on first use and never
// destroyed, so no object or class made from data can outlive the class it refers to.
namespace
{
constexpr const char* kPackage = "Qiv";

// Serves value types that have a constructor taking only the class; the others need a lambda that
// also passes a starting value.
template <class Value> QivClass::Factory valueFactory()
{
  return [](const QivClass* cls) -> QivObject* { return new Value(cls); };
}

std::mutex& templateMutex()
{
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, QivClass*>& templateClasses()
{
  static auto* classes = new std::map<std::string, QivClass*>;
  return *classes;
}
// Template classes are shared by name, but the classes they are made over may be a model's that
// died with its engine while a new model has a class of the same name: an instance made over
// other classes than those asked for is replaced (the old one stays, for what still holds it).
template <class Cls, class Make, class Fits>
const Cls* templateInstance(const std::string& name, Make make, Fits fits)
{
  // The lock spans both the look-up and the making, so two threads asking for one name get the
  // same class. As std::mutex is not recursive, make and fits must not ask for a template class
  // themselves. When make throws, the table stays as it was.
  std::lock_guard<std::mutex> lock(templateMutex());
  auto&                       classes = templateClasses();
  auto                        it      = classes.find(name);
  if (it == classes.end())
    it = classes.emplace(name, make()).first;
  else if (!fits(static_cast<const Cls*>(it->second)))
    it->second = make();
  return static_cast<const Cls*>(it->second);
}

double norm(const QivXYZ& v)
{
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
QivXYZ normalised(const QivXYZ& v, const char* what)
{
  // Written as a negated test so that a NaN length fails too, since NaN compares false with
  // everything. The second test stops infinite lengths, including those of finite components whose
  // squares overflow.
  const double length = norm(v);
  if (!(length > 1e-12) || !std::isfinite(length))
    throw QivException(std::string("a ") + what + " needs a direction of non-zero length");
  // A direction that is unit already stays as it is, so that a direction read back from its
  // printed form is the one that was printed (dividing again could move its last bits).
  if (std::fabs(length - 1.0) <= 8 * std::numeric_limits<double>::epsilon())
    return v;
  return {v.x / length, v.y / length, v.z / length};
}
} // namespace

const QivClass* QivTemplateClasses::find(std::string_view name)
{
  // The table's keys carry no package: "Qiv.List<Qiv.Double>" is looked up as "List<Qiv.Double>".
  // Only classes already requested through a getInstance are found; nothing is made here.
  if (name.substr(0, 4) != "Qiv.")
    return nullptr;
  std::lock_guard<std::mutex> lock(templateMutex());
  auto                        it = templateClasses().find(std::string(name.substr(4)));
  return it == templateClasses().end() ? nullptr : it->second;
}

QivObjectClass::QivObjectClass() : QivClass(kPackage, "Object", nullptr)
{
  setAbstract(true);
  // Classes made from data below the root make plain objects with members.
  setFactory([](const QivClass* cls) -> QivObject* { return new QivObject(cls); });
}
const QivObjectClass* QivObjectClass::getInstance()
{
  // The initialisation of a local static is thread-safe, so concurrent first calls still make one
  // instance. The other singletons below rely on the same rule.
  static auto* instance = new QivObjectClass;
  return instance;
}

QivIntegerClass::QivIntegerClass() : QivClass(kPackage, "Integer", QivObjectClass::getInstance())
{
  // The object gets the class passed in, not this singleton, so that an object made for another
  // class still reports that class.
  setFactory([](const QivClass* cls) -> QivObject* { return new QivInteger(0, cls); });
}
const QivIntegerClass* QivIntegerClass::getInstance()
{
  static auto* instance = new QivIntegerClass;
  return instance;
}

// Used by Length, Angle and Area to name themselves and their super class. It sets no factory;
// only the constructor of Double itself does.
QivDoubleClass::QivDoubleClass(std::string simpleName, const QivClass* super)
    : QivClass(kPackage, std::move(simpleName), super)
{
}
QivDoubleClass::QivDoubleClass() : QivDoubleClass("Double", QivObjectClass::getInstance())
{
  setFactory([](const QivClass* cls) -> QivObject* { return new QivDouble(0.0, cls); });
}
const QivDoubleClass* QivDoubleClass::getInstance()
{
  static auto* instance = new QivDoubleClass;
  return instance;
}

QivLengthClass::QivLengthClass() : QivDoubleClass("Length", QivDoubleClass::getInstance()) {}
const QivLengthClass* QivLengthClass::getInstance()
{
  static auto* instance = new QivLengthClass;
  return instance;
}
QivAngleClass::QivAngleClass() : QivDoubleClass("Angle", QivDoubleClass::getInstance()) {}
const QivAngleClass* QivAngleClass::getInstance()
{
  static auto* instance = new QivAngleClass;
  return instance;
}
QivAreaClass::QivAreaClass() : QivDoubleClass("Area", QivDoubleClass::getInstance()) {}
const QivAreaClass* QivAreaClass::getInstance()
{
  static auto* instance = new QivAreaClass;
  return instance;
}

QivBooleanClass::QivBooleanClass() : QivClass(kPackage, "Boolean", QivObjectClass::getInstance())
{
  setFactory([](const QivClass* cls) -> QivObject* { return new QivBoolean(false, cls); });
}
const QivBooleanClass* QivBooleanClass::getInstance()
{
  static auto* instance = new QivBooleanClass;
  return instance;
}

QivStringClass::QivStringClass() : QivClass(kPackage, "String", QivObjectClass::getInstance())
{
  setFactory([](const QivClass* cls) -> QivObject* { return new QivString({}, cls); });
}
const QivStringClass* QivStringClass::getInstance()
{
  static auto* instance = new QivStringClass;
  return instance;
}

QivThreadClass::QivThreadClass() : QivClass(kPackage, "Thread", QivObjectClass::getInstance())
{
  // The objects are QivString, yet the class derives from Object and not from String. A test for
  // the String class therefore fails for a thread, and QivListClass refuses it as an item class.
  setFactory([](const QivClass* cls) -> QivObject* { return new QivString({}, cls); });
}
const QivThreadClass* QivThreadClass::getInstance()
{
  static auto* instance = new QivThreadClass;
  return instance;
}

const QivClass* QivDoubleClass::getListInstance()
{
  return QivListClass::getInstance(getInstance());
}

QivExpressionClass::QivExpressionClass()
    : QivClass(kPackage, "Expression", QivObjectClass::getInstance())
{
  setFactory([](const QivClass* cls) -> QivObject* { return new QivString({}, cls); });
}
const QivExpressionClass* QivExpressionClass::getInstance()
{
  static auto* instance = new QivExpressionClass;
  return instance;
}

QivVectorClass::QivVectorClass() : QivClass(kPackage, "Vector", QivObjectClass::getInstance())
{
  setFactory([](const QivClass* cls) -> QivObject* { return new QivVector3({}, cls); });
}
const QivVectorClass* QivVectorClass::getInstance()
{
  static auto* instance = new QivVectorClass;
  return instance;
}
QivPointClass::QivPointClass() : QivClass(kPackage, "Point", QivObjectClass::getInstance())
{
  setFactory(valueFactory<QivPoint3>());
}
const QivPointClass* QivPointClass::getInstance()
{
  static auto* instance = new QivPointClass;
  return instance;
}
QivUVectorClass::QivUVectorClass() : QivClass(kPackage, "UVector", QivObjectClass::getInstance())
{
  // The constructor this reaches starts at (0, 0, 1), because a unit vector cannot start at zero
  // without raising.
  setFactory(valueFactory<QivUVector3>());
}
const QivUVectorClass* QivUVectorClass::getInstance()
{
  static auto* instance = new QivUVectorClass;
  return instance;
}
QivCSysClass::QivCSysClass() : QivClass(kPackage, "CSys", QivObjectClass::getInstance())
{
  // Starts at the origin with X (1, 0, 0) and Z (0, 0, 1); zero axes would be refused by
  // QivCSys::set.
  setFactory(
      [](const QivClass* cls) -> QivObject* {
        return new QivCSys({}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, cls);
      });
}
const QivCSysClass* QivCSysClass::getInstance()
{
  static auto* instance = new QivCSysClass;
  return instance;
}
QivObjectMapClass::QivObjectMapClass()
    : QivClass(kPackage, "ObjectMap", QivObjectClass::getInstance())
{
  setFactory(valueFactory<QivObjectMap>());
}
const QivObjectMapClass* QivObjectMapClass::getInstance()
{
  static auto* instance = new QivObjectMapClass;
  return instance;
}

// The name is built before the body can check anything, so a null item class has to give an empty
// name here; the body then raises.
QivListClass::QivListClass(const QivClass* itemClass)
    : QivClass(kPackage, "List<" + (itemClass ? itemClass->getName() : std::string()) + ">",
               QivObjectClass::getInstance()),
      m_item(itemClass)
{
  // The test goes by inheritance, so lengths, angles and areas pass as reals. It relies on
  // inherits answering true for the class itself, as for a plain list of Double.
  if (!itemClass || !(itemClass->inherits(QivIntegerClass::getInstance()) ||
                      itemClass->inherits(QivDoubleClass::getInstance()) ||
                      itemClass->inherits(QivStringClass::getInstance())))
    throw QivException("a value list holds integers, reals or texts, not " +
                       (itemClass ? itemClass->getName() : std::string("nothing")));
  setFactory(valueFactory<QivListValue>());
}
const QivListClass* QivListClass::getInstance(const QivClass* itemClass)
{
  // Checked here as well as in the constructor, because the table key below already needs the
  // item's name.
  if (!itemClass)
    throw QivException("a value list needs an item class");
  // The name alone does not settle identity: the class found must also hold this very item class
  // pointer, or a new one takes its place in the table.
  return templateInstance<QivListClass>(
      "List<" + itemClass->getName() + ">", [&] { return new QivListClass(itemClass); },
      [&](const QivListClass* made) { return made->getItemClass() == itemClass; });
}

QivObjListClass::QivObjListClass(const QivClass* itemClass, const QivClass* elementClass)
    : QivClass(kPackage,
               "ObjList<" + (itemClass ? itemClass->getName() : std::string()) + ":" +
                   ((elementClass ? elementClass : itemClass)
                        ? (elementClass ? elementClass : itemClass)->getName()
                        : std::string()) +
                   ">",
               QivObjectClass::getInstance()),
      m_item(itemClass), m_element(elementClass ? elementClass : itemClass)
{
  // The element class falls back to the item class, not the other way round, so a missing item
  // class is an error even when an element class is given.
  if (!m_item)
    throw QivException("an object list needs an item class");
  if (!m_element->inherits(m_item))
    throw QivException("list elements of class " + m_element->getName() + " are no " +
                       m_item->getName());
  setFactory(valueFactory<QivObjListValue>());
}
const QivObjListClass* QivObjListClass::getInstance(const QivClass* itemClass,
                                                    const QivClass* elementClass)
{
  if (!itemClass)
    throw QivException("an object list needs an item class");
  // Resolved before the key is built, so that leaving the element class out and naming the item
  // class twice lead to the same entry: both give "ObjList<A:A>" for a class A.
  const QivClass* element = elementClass ? elementClass : itemClass;
  return templateInstance<QivObjListClass>(
      "ObjList<" + itemClass->getName() + ":" + element->getName() + ">",
      [&] { return new QivObjListClass(itemClass, element); },
      [&](const QivObjListClass* made)
      { return made->getItemClass() == itemClass && made->getElementClass() == element; });
}

QivToleranceClass::QivToleranceClass(const QivClass* argument)
    : QivClass(kPackage, "Tolerance<" + (argument ? argument->getName() : std::string()) + ">",
               argument)
{
  if (!argument)
    throw QivException("a tolerance needs the class of its quantity");
}
const QivToleranceClass* QivToleranceClass::getInstance(const QivClass* argument)
{
  if (!argument)
    throw QivException("a tolerance needs the class of its quantity");
  // A tolerance keeps its argument only as its super class, so that is what is compared to tell
  // whether the entry found was made over this argument.
  return templateInstance<QivToleranceClass>(
      "Tolerance<" + argument->getName() + ">", [&] { return new QivToleranceClass(argument); },
      [&](const QivToleranceClass* made) { return made->getSuper() == argument; });
}

void QivInteger::copyData(const QivObject& source)
{
  // The cast is unchecked: the caller must pass an object of the same C++ type. The same holds for
  // the other copyData and equalData methods here.
  m_value = static_cast<const QivInteger&>(source).m_value;
}
bool QivInteger::equalData(const QivObject& other) const
{
  return m_value == static_cast<const QivInteger&>(other).m_value;
}
void QivDouble::copyData(const QivObject& source)
{
  m_value = static_cast<const QivDouble&>(source).m_value;
}
bool QivDouble::equalData(const QivObject& other) const
{
  // Exact comparison without a tolerance: 0.1 + 0.2 does not equal 0.3, and a NaN does not equal
  // itself.
  return m_value == static_cast<const QivDouble&>(other).m_value;
}
void QivBoolean::copyData(const QivObject& source)
{
  m_value = static_cast<const QivBoolean&>(source).m_value;
}
bool QivBoolean::equalData(const QivObject& other) const
{
  return m_value == static_cast<const QivBoolean&>(other).m_value;
}
void QivString::copyData(const QivObject& source)
{
  m_value = static_cast<const QivString&>(source).m_value;
}
bool QivString::equalData(const QivObject& other) const
{
  return m_value == static_cast<const QivString&>(other).m_value;
}

QivVector3::QivVector3(QivXYZ value, const QivClass* cls) : QivObject(cls)
{
  setValue(value);
}
void QivVector3::setValue(QivXYZ value)
{
  // The engine class decides, not the C++ type: a plain QivVector3 made with the UVector class is
  // normalised too, so (0, 0, 5) is stored as (0, 0, 1). This works from the constructor because
  // the base has already received the class.
  m_value = getClass()->inherits(QivUVectorClass::getInstance()) ? normalised(value, "unit vector")
                                                                 : value;
}
void QivVector3::copyData(const QivObject& source)
{
  m_value = static_cast<const QivVector3&>(source).m_value;
}
bool QivVector3::equalData(const QivObject& other) const
{
  return m_value == static_cast<const QivVector3&>(other).m_value;
}
QivUVector3::QivUVector3(QivXYZ value) : QivVector3(value, QivUVectorClass::getInstance()) {}

QivCSys::QivCSys(QivXYZ origin, QivXYZ xDirection, QivXYZ zDirection, const QivClass* cls)
    : QivObject(cls)
{
  set(origin, xDirection, zDirection);
}
void QivCSys::set(QivXYZ origin, QivXYZ xDirection, QivXYZ zDirection)
{
  // Both axes are normalised and checked in locals before a member is touched, so a refused call
  // leaves the frame as it was.
  const QivXYZ x = normalised(xDirection, "frame's X axis");
  const QivXYZ z = normalised(zDirection, "frame's Z axis");
  // For unit vectors this product is the cosine of the angle between them. X (1, 0, 0) with Z (0,
  // 0.6, 0.8) gives 0 and passes; with Z (0.6, 0, 0.8) it gives 0.6 and raises.
  if (std::fabs(x.x * z.x + x.y * z.y + x.z * z.z) > 1e-9)
    throw QivException("a frame's X and Z axes must be normal to each other");
  m_origin = origin;
  m_x      = x;
  m_z      = z;
}
QivXYZ QivCSys::getYDirection() const
{
  // The cross product Z x X, worked out on each call. Unit axes normal to each other make it unit
  // up to rounding, so it is not normalised again. X (1, 0, 0) and Z (0, 0, 1) give (0, 1, 0).
  return {m_z.y * m_x.z - m_z.z * m_x.y, m_z.z * m_x.x - m_z.x * m_x.z,
          m_z.x * m_x.y - m_z.y * m_x.x};
}
void QivCSys::copyData(const QivObject& source)
{
  const auto& from = static_cast<const QivCSys&>(source);
  m_origin         = from.m_origin;
  m_x              = from.m_x;
  m_z              = from.m_z;
}
bool QivCSys::equalData(const QivObject& other) const
{
  const auto& theirs = static_cast<const QivCSys&>(other);
  return m_origin == theirs.m_origin && m_x == theirs.m_x && m_z == theirs.m_z;
}

QivEnumType::QivEnumType(std::string packageName, std::string simpleName)
    : QivClass(std::move(packageName), std::move(simpleName), QivObjectClass::getInstance())
{
  setFactory([](const QivClass* cls) -> QivObject* { return new QivEnumObject(cls); });
}
void QivEnumType::appendValue(std::string name, int value)
{
  if (name.empty())
    throw QivException("enumeration " + getName() + " has a value without a name");
  // Names and numbers are both kept unique, so that name2Value and value2Name undo each other. The
  // check comes before the append, so a refused value leaves the type unchanged.
  for (const auto& [known, number] : m_values)
    if (known == name || number == value)
      throw QivException("enumeration " + getName() + " defines '" + name + "' (" +
                         std::to_string(value) + ") twice");
  m_values.emplace_back(std::move(name), value);
}
std::optional<int> QivEnumType::name2Value(std::string_view name) const
{
  for (const auto& [known, number] : m_values)
    if (known == name)
      return number;
  return std::nullopt;
}
std::optional<std::string> QivEnumType::value2Name(int value) const
{
  for (const auto& [known, number] : m_values)
    if (number == value)
      return known;
  return std::nullopt;
}
QivEnumObject* QivEnumType::createEnumObject(int value) const
{
  // An unknown number raises here, while the overload taking a name answers null; parseValue
  // passes that null on to its caller.
  if (!value2Name(value))
    throw QivException("enumeration " + getName() + " has no value " + std::to_string(value));
  return new QivEnumObject(this, value);
}
std::vector<std::string> QivEnumType::getNames() const
{
  std::vector<std::string> names;
  for (const auto& [name, number] : m_values)
    names.push_back(name);
  return names;
}

QivEnumObject* QivEnumType::createEnumObject(std::string_view name) const
{
  const auto value = name2Value(name);
  return value ? new QivEnumObject(this, *value) : nullptr;
}

namespace
{
void appendEscaped(std::string& out, const std::string& name)
{
  for (char c : name)
  {
    // These are the characters parse treats as syntax. A value named "a,b" is printed with a
    // backslash before the comma and so is read back as one name.
    if (c == ',' || c == '=' || c == '{' || c == '}' || c == '\\')
      out += '\\';
    out += c;
  }
}

std::pair<std::string, std::string> splitQualified(std::string_view name)
{
  // The last dot separates the package, so "A.B.C" gives "A.B" and "C"; a name without a dot has
  // an empty package.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return {std::string(), std::string(name)};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}
} // namespace

std::string QivEnumType::print(bool withNumbers) const
{
  // Without numbers the text reads back the same only if each number equals its position: values 5
  // and 7 would return as 0 and 1. The type's own name is written without escaping.
  std::string out = getName() + "{";
  for (std::size_t i = 0; i < m_values.size(); ++i)
  {
    if (i > 0)
      out += ",";
    appendEscaped(out, m_values[i].first);
    if (withNumbers)
      out += "=" + std::to_string(m_values[i].second);
  }
  return out + "}";
}

std::unique_ptr<QivEnumType> QivEnumType::parse(std::string_view text)
{
  // The first "{" ends the type name, and the closing "}" must be the last character, so text
  // after it, even a space, is refused.
  const auto open = text.find('{');
  if (open == std::string_view::npos || open == 0 || text.empty() || text.back() != '}')
    throw QivException("\"" + std::string(text) + "\" is no printed enumeration");
  auto [package, simple] = splitQualified(text.substr(0, open));
  if (simple.empty())
    throw QivException("\"" + std::string(text) + "\" names no enumeration");
  auto                   type = std::make_unique<QivEnumType>(package, simple);
  const std::string_view body = text.substr(open + 1, text.size() - open - 2);
  std::string            name, number;
  bool                   inNumber = false;
  // Counts the values added so far and numbers those without a number of their own. It does not
  // continue from the last explicit number: "X{A=5,B}" gives B the number 1.
  int                    position = 0;
  auto                   flush    = [&]
  {
    // Nothing has been collected, as with the empty body of "X{}", which makes an enumeration
    // without values.
    if (name.empty() && number.empty() && !inNumber)
      return;
    int value = position;
    if (inNumber)
    {
      std::size_t used = 0;
      try
      {
        value = std::stoi(number, &used);
      }
      catch (const std::exception&)
      {
        // stoi throws when there are no digits or the number does not fit an int. This mark can
        // never equal the length, so both cases end in the exception below, as does "12x", where
        // only 2 of 3 characters are used.
        used = std::string::npos;
      }
      if (used != number.size() || number.empty())
        throw QivException("\"" + number + "\" is no number of an enumeration value");
    }
    type->appendValue(name, value);
    ++position;
    name.clear();
    number.clear();
    inNumber = false;
  };
  for (std::size_t i = 0; i < body.size(); ++i)
  {
    char c = body[i];
    // The character after a backslash is taken as it is and skipped by the loop, so an escaped
    // separator never reaches the branches below.
    if (c == '\\' && i + 1 < body.size())
      (inNumber ? number : name) += body[++i];
    else if (c == ',')
    {
      // Without this check flush would silently pass over the gap in "X{A,,B}".
      if (name.empty())
        throw QivException("an enumeration value in \"" + std::string(text) + "\" has no name");
      flush();
    }
    else if (c == '=' && !inNumber)
      inNumber = true;
    else if (c == '{' || c == '}' || c == '=')
      throw QivException("\"" + std::string(text) + "\" is no printed enumeration");
    else
      (inNumber ? number : name) += c;
  }
  // The last value has no comma behind it, so it is added here.
  flush();
  return type;
}

std::unique_ptr<QivEnumType> QivEnumType::parse(std::string_view                name,
                                                const std::vector<std::string>& names)
{
  auto [package, simple] = splitQualified(name);
  auto type              = std::make_unique<QivEnumType>(package, simple);
  int  number            = 0;
  // The names are taken literally, without escapes; appendValue still refuses empty and repeated
  // ones.
  for (const std::string& value : names)
    type->appendValue(value, number++);
  return type;
}

std::string QivEnumType::printValue(const QivEnumObject& value) const
{
  return getSimpleName() + "." + value.getName();
}

QivEnumObject* QivEnumType::parseValue(std::string_view text) const
{
  const std::string prefix = getSimpleName() + ".";
  // The prefix is dropped only when the whole text is not itself a value name, so a value whose
  // name begins with the type's name and a dot can still be read. "Option.Yes" otherwise becomes
  // "Yes".
  if (text.substr(0, prefix.size()) == prefix && !name2Value(text))
    text.remove_prefix(prefix.size());
  return createEnumObject(text);
}

QivEnumObject::QivEnumObject(const QivClass* cls) : QivObject(cls)
{
  const QivEnumType* type = getEnumType();
  if (!type)
    throw QivException("class " + cls->getName() + " is no enumeration");
  // Starts at the first value added, since 0 need not be a number of the type. A type without
  // values leaves it at 0.
  if (!type->getValues().empty())
    m_value = type->getValues().front().second;
}
const QivEnumType* QivEnumObject::getEnumType() const
{
  return dynamic_cast<const QivEnumType*>(getClass());
}
std::string QivEnumObject::getName() const
{
  const QivEnumType* type = getEnumType();
  // The constructor taking a type and a number does not check the number, so it may have no name;
  // the answer is then empty.
  return type ? type->value2Name(m_value).value_or(std::string()) : std::string();
}
void QivEnumObject::copyData(const QivObject& source)
{
  m_value = static_cast<const QivEnumObject&>(source).m_value;
}
bool QivEnumObject::equalData(const QivObject& other) const
{
  return m_value == static_cast<const QivEnumObject&>(other).m_value;
}

QivObjectMap::~QivObjectMap()
{
  // Gives back the link setValue took for each object.
  for (auto& [key, value] : m_values)
    value->purge();
}
QivObject* QivObjectMap::getValue(const std::string& key) const
{
  auto it = m_values.find(key);
  return it == m_values.end() ? nullptr : it->second;
}
void QivObjectMap::setValue(const std::string& key, QivObject* value)
{
  // The new link is taken before the old one is given back, so setting the object already held
  // under this key does not let it go in between.
  if (value)
    value->link();
  auto it = m_values.find(key);
  if (it != m_values.end())
  {
    it->second->purge();
    m_values.erase(it);
  }
  if (value)
    m_values.emplace(key, value);
}
void QivObjectMap::copyData(const QivObject& source)
{
  for (const auto& [key, value] : static_cast<const QivObjectMap&>(source).m_values)
  {
    // A value whose class is held as shared goes into this map as the same object; any other is
    // copied, so later changes to it do not show in the source map.
    QivObject* item =
        value->getClass()->getHolding() == QivClass::Holding::Shared ? value : value->copy();
    setValue(key, item);
  }
}
bool QivObjectMap::equalData(const QivObject& other) const
{
  const auto& theirs = static_cast<const QivObjectMap&>(other).m_values;
  // With equal sizes, finding each key of this map in the other proves that the key sets match, so
  // one pass is enough. Values are compared by content through equals, not by address.
  if (theirs.size() != m_values.size())
    return false;
  for (const auto& [key, value] : m_values)
  {
    auto it = theirs.find(key);
    if (it == theirs.end() || !value->equals(*it->second))
      return false;
  }
  return true;
}
