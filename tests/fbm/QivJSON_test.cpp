/*
 * Writes values of the engine's classes to JSON text, reads them back and requires equal values
 * and equal text, then feeds the reader faulty text. The caller hands the reader the class it
 * expects, because plain text such as 2.5 does not tell a length from a double. Where no class is
 * expected, as in a map's entries, it comes from the kind of JSON value or from a "$class" entry.
 * Printing and parsing of enumerations is checked alongside.
 */
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivJSON.h"
#include "fbm/QivKnowledge.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(QivJSONTest, EveryValueClassReadsBackExactly)
{
  QivEnumType option("base", "Option");
  option.appendValue("No", 0);
  option.appendValue("Yes", 1);
  auto* lengths = new QivListValue(QivListClass::getInstance(QivDoubleClass::getInstance()));
  lengths->doubles().append(0.1);
  lengths->doubles().append(-0.0);
  auto* map = new QivObjectMap;
  // The entry is a length, not a plain double, so its class has to travel with the value to come
  // back equal.
  map->setValue("d", new QivDouble(12.0, QivLengthClass::getInstance()));
  map->setValue("t", new QivString("Ø 8 – Bohrung"));
  auto* roles = static_cast<QivObjListValue*>(
      QivObjListClass::getInstance(QivFbmObjectModel::getBaseClass("Fbm.DatumGeometry"),
                                   QivFbmObjectModel::getBaseClass("Fbm.RefGeometry"))
          ->createObject());
  auto* face = static_cast<QivRefGeometry*>(
      QivFbmObjectModel::getBaseClass("Fbm.RefGeometry")->createObject());
  face->setEntity(42);
  roles->items().append(face);

  struct Case
  {
    const char* name;
    QivObject*  value;
    const char* json; // null: not checked
  };
  // A whole double keeps its ".0", which sets it apart from an integer. The unit vector given as
  // (0,0,2) is written with length 1, because the class normalizes it.
  const Case cases[] = {
      {"integer", new QivInteger(-7), "-7"},
      {"double", new QivDouble(0.1), "0.1"},
      {"whole double", new QivDouble(12.0), "12.0"},
      {"negative zero", new QivDouble(-0.0), "-0.0"},
      {"length", new QivDouble(2.5, QivLengthClass::getInstance()), "2.5"},
      {"boolean", new QivBoolean(true), "true"},
      {"utf-8 text", new QivString("Ø \"8\""), "\"Ø \\\"8\\\"\""},
      {"enumeration", option.createEnumObject(1), "\"Option.Yes\""},
      {"frame", new QivCSys({1, 2, 3}, {0, 1, 0}, {1, 0, 0}), nullptr},
      {"unit vector", new QivUVector3({0, 0, 2}), "[0.0,0.0,1.0]"},
      {"value list", lengths, "[0.1,-0.0]"},
      {"object map", map, nullptr},
      {"object list", roles, nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The link takes over the bare pointer from the table, so each value is held for exactly one
    // pass.
    QivLinked         value(c.value);
    const std::string json = QivJSONWriter::toJSON(*c.value);
    if (c.json)
    {
      EXPECT_EQ(json, c.json);
    }
    QivLinked back(QivJSONReader::fromJSON(json, c.value->getClass()));
    EXPECT_EQ(back->getClass(), c.value->getClass());
    EXPECT_TRUE(back->equals(*c.value)) << json;
    // The second text is compared too, since equality of values may miss what the text shows, such
    // as -0.0 against 0.0.
    EXPECT_EQ(QivJSONWriter::toJSON(*back.get()), json);
  }
  // The sign of zero survives, which == alone does not show.
  QivLinked zero(QivJSONReader::fromJSON("-0.0", QivDoubleClass::getInstance()));
  // IEEE comparison treats 0.0 and -0.0 as equal, so the sign bit is read directly.
  EXPECT_TRUE(std::signbit(static_cast<QivDouble*>(zero.get())->getValue()));
  // An option enumeration prints with its name and parses back, with or without its numbers.
  option.appendValue("Ask, then decide", 5);
  for (bool withNumbers : {false, true})
  {
    SCOPED_TRACE(withNumbers);
    const std::string printed = option.print(withNumbers);
    // An rfind from position 0 that returns 0 means that the text starts with this prefix.
    EXPECT_EQ(printed.rfind("base.Option{", 0), 0u) << printed;
    auto parsed = QivEnumType::parse(printed);
    EXPECT_EQ(parsed->getName(), "base.Option");
    EXPECT_EQ(parsed->getNames(), (std::vector<std::string>{"No", "Yes", "Ask, then decide"}));
    // The numbers are 0, 1 and 5. Printed without them, the names are numbered anew by position,
    // so the last one comes back as 2.
    EXPECT_EQ(parsed->name2Value("Ask, then decide"), withNumbers ? 5 : 2);
    EXPECT_EQ(parsed->print(withNumbers), withNumbers ? printed : option.print(false));
  }
  // In turn: no braces, a value that is no number, no name, a name given twice and an empty name.
  for (const char* bad : {"Option", "Option{A=x}", "{A}", "Option{A,A}", "Option{,A}"})
    EXPECT_THROW(QivEnumType::parse(bad), QivException) << bad;
}

TEST(QivJSONTest, BadTextRaisesWithThePosition)
{
  struct Case
  {
    std::string     text;
    const QivClass* cls;
    // Just a part of the message is compared. Positions count from 1: in "[1, 2" the fault is at
    // character 6, one past the end, and among the nested lists the 257th bracket is the first
    // beyond 256 levels.
    const char*     fault;
  };
  // A number past a double's range and lists nested 100,000 deep (the reader recursed on them
  // until the stack ran out).
  const Case cases[] = {
      {"1e999", QivDoubleClass::getInstance(), "number overflow parsing '1e999'"},
      {std::string(100000, '[') + std::string(100000, ']'),
       QivListClass::getInstance(QivIntegerClass::getInstance()),
       "JSON at character 257: nested deeper than 256 levels"},
      {"[1, 2", QivListClass::getInstance(QivIntegerClass::getInstance()), "JSON at character 6"},
      {"{\"x\": }", QivObjectMapClass::getInstance(), "JSON at character 7"},
      {"1.5", QivIntegerClass::getInstance(), "an integer is expected"},
      {"\"12\"", QivDoubleClass::getInstance(), "expected a number"},
      {"{\"$class\": \"Qiv.Nothing\", \"$value\": 1}", QivDoubleClass::getInstance(),
       "names no class"},
      {"{\"$class\": \"Qiv.String\", \"$value\": \"a\"}", QivDoubleClass::getInstance(),
       "is no Qiv.Double"},
      {"[0, 0, 0]", QivUVectorClass::getInstance(), "non-zero length"},
  };
  for (const Case& c : cases)
  {
    // Cut short because one of the texts is 200,000 characters long.
    SCOPED_TRACE(c.text.substr(0, 40));
    try
    {
      QivLinked value(QivJSONReader::fromJSON(c.text, c.cls));
      // Reached only if the reader raises nothing.
      ADD_FAILURE() << "read";
    }
    catch (const QivException& e)
    {
      EXPECT_NE(e.getMessage().find(c.fault), std::string::npos) << e.getMessage();
    }
  }
}

// Requests written by people: where no class is expected, an untyped value reads as the class of
// its JSON kind; a list still needs its class.
TEST(QivJSONTest, UntypedMapEntriesReadAsTheClassOfTheirKind)
{
  QivLinked   value(QivJSONReader::fromJSON(
        R"({"b": true, "i": 7, "d": 2.0, "t": "DRILLING", "m": {"x": -1.5}, "typed":
          {"$class": "Qiv.Length", "$value": 3}})",
        QivObjectMapClass::getInstance()));
  const auto* map = static_cast<const QivObjectMap*>(value.get());
  struct Case
  {
    const char*     key;
    const QivClass* cls;
  };
  // The decimal point decides between 7, an integer, and 2.0, a double. The entry "typed" holds a
  // bare 3 but names its class, and that wins over the kind of the number.
  const Case cases[] = {
      {"b", QivBooleanClass::getInstance()},   {"i", QivIntegerClass::getInstance()},
      {"d", QivDoubleClass::getInstance()},    {"t", QivStringClass::getInstance()},
      {"m", QivObjectMapClass::getInstance()}, {"typed", QivLengthClass::getInstance()}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.key);
    // Has to be an ASSERT, as the next line dereferences the value.
    ASSERT_NE(map->getValue(c.key), nullptr);
    EXPECT_EQ(map->getValue(c.key)->getClass(), c.cls);
  }
  EXPECT_EQ(static_cast<const QivInteger*>(map->getValue("i"))->getValue(), 7);
  EXPECT_EQ(static_cast<const QivString*>(map->getValue("t"))->getValue().str(), "DRILLING");
  // The rule holds inside nested maps too: x was read with no expected class either.
  const auto* inner = static_cast<const QivObjectMap*>(map->getValue("m"));
  EXPECT_DOUBLE_EQ(static_cast<const QivDouble*>(inner->getValue("x"))->getValue(), -1.5);
  // Written back, every entry carries its class, and reads back the same.
  QivLinked back(
      QivJSONReader::fromJSON(QivJSONWriter::toJSON(*map), QivObjectMapClass::getInstance()));
  EXPECT_TRUE(back->equals(*map));
  // The elements 1 and 2 do not settle the list's element class, so the reader refuses. The
  // QivLinked would hold the value if the reader returned one after all.
  EXPECT_THROW(
      QivLinked(QivJSONReader::fromJSON(R"({"l": [1, 2]})", QivObjectMapClass::getInstance())),
      QivException);
}
