/*
 * Turns engine values into JSON text and builds them again from such text. Writing alternates
 * between `writeBare`, which gives a value's content, and `write`, which adds the class name where
 * the place does not imply it. Reading first measures the nesting of the raw text, then parses it,
 * then lets `Reader` choose a class, create the object and fill it, going back through `read` for
 * nested objects. The branches of `writeBare` and of `Reader::fill` mirror each other, so a change
 * to one form has to be made on both sides.
 */
#include "fbm/QivJSON.h"

#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"
#include "fbm/QivValues.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

namespace
{
Json xyz(const QivXYZ& v)
{
  return Json::array({v.x, v.y, v.z});
}

// Declared ahead because `write` and `writeBare` call each other for nested values.
Json write(const QivObject& value, const QivClass* expected);

// Picks the form by the value's runtime type and does not record the class. `toJSON` starts here,
// so the class of the outermost value is not in the text and the reader has to be told it.
Json writeBare(const QivObject& value)
{
  if (const auto* i = dynamic_cast<const QivInteger*>(&value))
    return i->getValue();
  if (const auto* d = dynamic_cast<const QivDouble*>(&value))
    return d->getValue();
  if (const auto* b = dynamic_cast<const QivBoolean*>(&value))
    return b->getValue();
  if (const auto* s = dynamic_cast<const QivString*>(&value))
    return s->getValue().str();
  if (const auto* e = dynamic_cast<const QivEnumObject*>(&value))
    return e->getEnumType()->printValue(*e);
  if (const auto* v = dynamic_cast<const QivVector3*>(&value))
    return xyz(v->getValue());
  if (const auto* c = dynamic_cast<const QivCSys*>(&value))
    return Json{{"origin", xyz(c->getOrigin())},
                {"x", xyz(c->getXDirection())},
                {"z", xyz(c->getZDirection())}};
  if (const auto* list = dynamic_cast<const QivListValue*>(&value))
  {
    const auto* cls = static_cast<const QivListClass*>(value.getClass());
    Json        out = Json::array();
    // The list's class fixes one item class, so entries need no names of their own. Item classes
    // that are neither integer nor real are taken as texts.
    if (cls->getItemClass()->inherits(QivIntegerClass::getInstance()))
      for (long item : list->integers())
        out.push_back(item);
    else if (cls->getItemClass()->inherits(QivDoubleClass::getInstance()))
      for (double item : list->doubles())
        out.push_back(item);
    else
      for (const QivUcString& item : list->strings())
        out.push_back(item.str());
    return out;
  }
  if (const auto* list = dynamic_cast<const QivObjListValue*>(&value))
  {
    const auto* cls = static_cast<const QivObjListClass*>(value.getClass());
    Json        out = Json::array();
    // An item exactly of the element class is written bare; an item of a subclass gets its class
    // name from `write`.
    for (const QivObject* item : list->items())
      out.push_back(write(*item, cls->getElementClass()));
    return out;
  }
  if (const auto* map = dynamic_cast<const QivObjectMap*>(&value))
  {
    Json out = Json::object();
    // No class is declared for map entries, and null equals no object's class, so every entry is
    // written with its name, even a plain integer.
    for (const auto& [key, item] : map->getValues())
      out[key] = write(*item, nullptr);
    return out;
  }
  // Has to precede the member loop below, which would otherwise write a shared machining object as
  // if it were plain data. Datum geometry and objects with owned holding go on to that loop.
  if (dynamic_cast<const QivFbmObject*>(&value) && !dynamic_cast<const QivDatumGeometry*>(&value) &&
      value.getClass()->getHolding() == QivClass::Holding::Shared)
    throw QivException("a " + value.getClass()->getName() +
                       " is a machining object and has no JSON form");
  Json out = Json::object();
  // Comparing with the declared type of the member keeps the usual case bare; only a value of
  // another class carries its name.
  for (const auto& [name, member] : value.getMemberValues())
    out[name] = write(*member, value.getClass()->getMember(name)->getType());
  return out;
}

Json write(const QivObject& value, const QivClass* expected)
{
  // Equality, not inheritance: a subclass value written bare would read back as the expected
  // class.
  if (value.getClass() == expected)
    return writeBare(value);
  return Json{{"$class", value.getClass()->getName()}, {"$value", writeBare(value)}};
}

class Reader
{
public:
  explicit Reader(const QivDynObjectModel* model) : m_model(model) {}

  QivObject* read(const Json& json, const QivClass* expected) const
  {
    if (json.is_object() && json.contains("$class"))
    {
      // `$value` is tested before it is used because operator[] on a const Json does not check for
      // a missing key. The size test refuses additional keys instead of dropping them.
      if (!json["$class"].is_string() || !json.contains("$value") || json.size() != 2)
        fail("a typed value needs \"$class\" and \"$value\" only");
      const std::string name = json["$class"].get<std::string>();
      const QivClass*   cls  = find(name);
      if (!cls)
        fail("\"" + name + "\" names no class");
      // A subclass of the expected class is accepted; with no expected class, any class that was
      // found will do.
      if (expected && !cls->inherits(expected))
        fail("a " + name + " is no " + expected->getName());
      return readBare(json["$value"], cls);
    }
    if (!expected)
      expected = naturalClass(json);
    return readBare(json, expected);
  }

private:
  [[noreturn]] static void fail(const std::string& fault) { throw QivException("JSON: " + fault); }

  // An untyped value where no class is expected (an entry of a map, as people write requests)
  // reads as the class its JSON kind names; a list has no such class and needs "$class".
  static const QivClass* naturalClass(const Json& json)
  {
    if (json.is_boolean())
      return QivBooleanClass::getInstance();
    // Asked before is_number, which is true for whole numbers too: 12 becomes an integer here,
    // while 12.0 falls through to the double.
    if (json.is_number_integer())
      return QivIntegerClass::getInstance();
    if (json.is_number())
      return QivDoubleClass::getInstance();
    if (json.is_string())
      return QivStringClass::getInstance();
    if (json.is_object())
      return QivObjectMapClass::getInstance();
    // Arrays and null end up here.
    fail("a value of no known class needs \"$class\"");
  }

  const QivClass* find(const std::string& name) const
  {
    if (m_model)
      return m_model->findClass(name);
    // Built once, on the first look-up without a model. No file is loaded into it, so it finds
    // just the engine's own classes.
    static const QivDynObjectModel library;
    return library.findClass(name);
  }

  static double number(const Json& json)
  {
    // Whole numbers pass as well, so 12 is accepted where a double is wanted and gives 12.0.
    if (!json.is_number())
      fail("expected a number, not " + json.dump());
    return json.get<double>();
  }
  static QivXYZ xyzOf(const Json& json)
  {
    if (!json.is_array() || json.size() != 3)
      fail("a vector is an array of 3 numbers, not " + json.dump());
    return {number(json[0]), number(json[1]), number(json[2])};
  }

  QivObject* readBare(const Json& json, const QivClass* cls) const
  {
    // Enumerations go first because their object is made from the text itself, with null meaning
    // an unknown value; other classes create an object and then fill it.
    if (const auto* type = dynamic_cast<const QivEnumType*>(cls))
    {
      if (!json.is_string())
        fail("an enumeration value is a text");
      QivEnumObject* value = type->parseValue(json.get<std::string>());
      if (!value)
        fail("\"" + json.get<std::string>() + "\" is no value of " + type->getName());
      return value;
    }
    QivObject* object = cls->createObject();
    try
    {
      fill(json, *object);
    }
    catch (...)
    {
      // Nothing else holds the new object yet, so a fault halfway through filling must dispose of
      // it here.
      object->purge();
      throw;
    }
    return object;
  }

  void fill(const Json& json, QivObject& object) const
  {
    const QivClass* cls = object.getClass();
    if (auto* i = dynamic_cast<QivInteger*>(&object))
    {
      // Strict about kind: 12.0 is refused for an integer member, though 12 is accepted for a
      // double one.
      if (!json.is_number_integer())
        fail("an integer is expected, not " + json.dump());
      i->setValue(json.get<long>());
    }
    else if (auto* d = dynamic_cast<QivDouble*>(&object))
      d->setValue(number(json));
    else if (auto* b = dynamic_cast<QivBoolean*>(&object))
    {
      if (!json.is_boolean())
        fail("true or false is expected, not " + json.dump());
      b->setValue(json.get<bool>());
    }
    else if (auto* s = dynamic_cast<QivString*>(&object))
    {
      if (!json.is_string())
        fail("a text is expected, not " + json.dump());
      s->setValue(json.get<std::string>());
    }
    else if (auto* v = dynamic_cast<QivVector3*>(&object))
      v->setValue(xyzOf(json));
    else if (auto* c = dynamic_cast<QivCSys*>(&object))
    {
      if (!json.is_object() || !json.contains("origin") || !json.contains("x") ||
          !json.contains("z"))
        fail("a frame has \"origin\", \"x\" and \"z\"");
      c->set(xyzOf(json["origin"]), xyzOf(json["x"]), xyzOf(json["z"]));
    }
    else if (auto* list = dynamic_cast<QivListValue*>(&object))
    {
      if (!json.is_array())
        fail("a list is an array");
      const QivClass* item = static_cast<const QivListClass*>(cls)->getItemClass();
      for (const Json& entry : json)
      {
        if (item->inherits(QivIntegerClass::getInstance()))
        {
          if (!entry.is_number_integer())
            fail("an integer is expected, not " + entry.dump());
          list->integers().append(entry.get<long>());
        }
        else if (item->inherits(QivDoubleClass::getInstance()))
          list->doubles().append(number(entry));
        else
        {
          if (!entry.is_string())
            fail("a text is expected, not " + entry.dump());
          list->strings().append(entry.get<std::string>());
        }
      }
    }
    else if (auto* objects = dynamic_cast<QivObjListValue*>(&object))
    {
      if (!json.is_array())
        fail("a list is an array");
      const auto* listClass = static_cast<const QivObjListClass*>(cls);
      for (const Json& entry : json)
      {
        QivObject* item = read(entry, listClass->getElementClass());
        // Holds the item while its class is checked and until the list has it, so a refused item
        // is not left behind. An untyped entry was made as the element class, which is checked
        // against the item class all the same.
        QivLinked  keep(item);
        if (!item->getClass()->inherits(listClass->getItemClass()))
          fail("a " + item->getClass()->getName() + " is no " +
               listClass->getItemClass()->getName());
        objects->items().append(item);
      }
    }
    else if (auto* map = dynamic_cast<QivObjectMap*>(&object))
    {
      if (!json.is_object())
        fail("a map is an object");
      for (const auto& [key, entry] : json.items())
      {
        QivLinked item(read(entry, nullptr));
        map->setValue(key, item.get());
      }
    }
    else
    {
      if (!json.is_object())
        fail("an object of class " + cls->getName() + " is a JSON object");
      for (const auto& [name, entry] : json.items())
      {
        // The member's declared type tells `read` what an untyped entry is. An unknown name is a
        // fault, while members the text omits stay as createObject left them.
        const QivClassMember* member = cls->getMember(name);
        if (!member)
          fail("class " + cls->getName() + " has no member '" + name + "'");
        object.setMemberValue(name, read(entry, member->getType()));
      }
    }
  }

  // Not owned; null makes `find` use the engine's classes.
  const QivDynObjectModel* m_model;
};
} // namespace

std::string QivJSONWriter::toJSON(const QivObject& value)
{
  // Indent -1 gives a single line, false leaves non-ASCII characters as UTF-8, and strict throws
  // on invalid UTF-8 rather than replacing bytes.
  return writeBare(value).dump(-1, ' ', false, Json::error_handler_t::strict);
}

namespace
{
// Values of the machining objects nest a few levels (an object list of frames); the reader reads
// them recursively, so a text nested deeper than this is refused before it is read.
constexpr int kMaxJsonDepth = 256;

// Counts open brackets in one pass without recursion, ignoring those inside strings. Malformed
// text is left for the parser to report.
void refuseDeepNesting(const std::string& text)
{
  int  depth    = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i)
  {
    const char c = text[i];
    if (inString)
    {
      // Skips the escaped character, so in "a\"[" the inner quote does not end the string and the
      // bracket is not counted.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    }
    else if (c == '"')
      inString = true;
    else if (c == '[' || c == '{')
    {
      // The 256th open level passes and the 257th is refused, with its position counted from 1.
      // The wrapper of a typed value uses a level too: a list under `$value` sits two deep.
      if (++depth > kMaxJsonDepth)
        throw QivException("JSON at character " + std::to_string(i + 1) + ": nested deeper than " +
                           std::to_string(kMaxJsonDepth) + " levels");
    }
    else if (c == ']' || c == '}')
      --depth;
  }
}
} // namespace

QivObject* QivJSONReader::fromJSON(const std::string& text, const QivClass* expected,
                                   const QivDynObjectModel* model)
{
  refuseDeepNesting(text);
  Json json;
  try
  {
    json = Json::parse(text);
  }
  catch (const Json::parse_error& e)
  {
    throw QivException("JSON at character " + std::to_string(e.byte) + ": " + e.what());
  }
  catch (const Json::exception& e)
  {
    // A number past the range of a double, and the like.
    throw QivException(std::string("JSON: ") + e.what());
  }
  // Faults raised by `Reader` are QivExceptions already and pass through unchanged; only the JSON
  // library's own are converted.
  try
  {
    return Reader(model).read(json, expected);
  }
  catch (const Json::exception& e)
  {
    throw QivException(std::string("JSON: ") + e.what());
  }
}
