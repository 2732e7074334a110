// Values between host attributes and engine values, on real attributes with own, override and
// default levels, and the engine classes of the kit's model.
#include "engine/Cam_FbmEngine.h"

#include "fbm/QivValues.h"
#include "om/OmTestFamily.h"
#include "om/Undo.h"
#include "part/Attribute.h"
#include "part/AttributeFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Vorn;
using Cam::IValue;

namespace
{
// Public using-declarations let the tests call _mapAttributeType directly, and the inherited
// constructor lets the fixture build the exchanger from an engine pointer.
class Exchanger : public Cam::FbmAttrExchanger
{
public:
  using FbmAttrExchanger::_mapAttributeType;
  using FbmAttrExchanger::FbmAttrExchanger;
};

// Picks the value of an attribute that level() returns, so that the case tables can name the place
// they write to.
enum Level
{
  Own,
  Override,
  Default
};

class FbmAttrExchangerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Registration and the session reset come before MakeItem, so the owner is created in a fresh
    // session. The engine follows, and the exchanger comes last because it is built from the
    // engine's raw pointer.
    OmTest::RegisterTestFamily();
    Cam::RegisterAttributeClasses();
    OM::ResetSessionForTesting();
    m_owner     = OmTest::MakeItem();
    m_engine    = Cam::FbmEngine::create();
    m_exchanger = std::make_unique<Exchanger>(m_engine.get());
  }
  void TearDown() override
  {
    // Teardown runs in the reverse order: the exchanger was given a plain pointer to the engine,
    // so it goes first, and the session is reset once both are gone.
    m_exchanger.reset();
    m_engine.reset();
    OM::ResetSessionForTesting();
  }

  // The attribute name is the same for each kind and the owner is shared by all cases of a test,
  // so a case differs from the next by its kind and by the values written into it.
  Cam::AttributeOverride* attribute(IValue::ValueType kind)
  {
    return Cam::AttributeOverrideFactory::CreateAttribute(m_owner, "VALUE", kind);
  }
  static IValue* level(Cam::AttributeOverride* a, Level at)
  {
    return at == Own        ? a->GetValue()
           : at == Override ? a->GetOverrideValue()
                            : a->GetDefaultValue();
  }
  // Both enum types are looked up in the engine's object model, so the pointers are for use while
  // m_engine lives.
  const QivEnumType* option() const { return m_engine->getObjectModel()->enumBoolean(); }
  const QivEnumType* moveTypes() const
  {
    return m_engine->getObjectModel()->getEnumType("Enum_NCM_Move_Types");
  }

  OmTest::Item*                   m_owner = nullptr;
  std::unique_ptr<Cam::FbmEngine> m_engine;
  std::unique_ptr<Exchanger>      m_exchanger;
};
} // namespace

// Each case plants a known value, exports over it and reads the own value back as text. A true
// result doesn't prove a write: an integer sent to a double attribute and an empty text both
// return true and leave the old value.
TEST_F(FbmAttrExchangerTest, ExportWritesOnlyWhereTheKindFits)
{
  ASSERT_NE(option(), nullptr);
  QivInteger                 integer(7);
  QivDouble                  real(2.5);
  QivBoolean                 yes(true);
  QivString                  empty(QivUcString(""));
  QivString                  text(QivUcString("Bohrung \xC3\xA4"));
  // createEnumObject hands over a new object, held here because the table below keeps plain
  // pointers to it until the loop ends.
  std::unique_ptr<QivObject> optionYes(option()->createEnumObject(1));
  std::unique_ptr<QivObject> optionNo(option()->createEnumObject(0));
  std::unique_ptr<QivObject> moveOne(moveTypes()->createEnumObject(1));

  struct Case
  {
    const char*       what;
    const QivObject*  value;
    const QivClass*   type;
    IValue::ValueType kind;
    const char*       expected; // the own value as text afterwards; "old" when untouched
    bool              result;
  };
  // An enum goes out as its number into an integer and as its name into a text, so value 1 of the
  // move types gives "1" or "Use_Retract". The last row pairs an integer value with the vector
  // class: the refusal follows the class passed in, even though value and attribute would fit.
  const Case cases[] = {
      {"integer", &integer, QivIntegerClass::getInstance(), IValue::VT_INTEGER, "7", true},
      {"integer into double", &integer, QivIntegerClass::getInstance(), IValue::VT_DOUBLE, "old",
       true},
      {"double", &real, QivDoubleClass::getInstance(), IValue::VT_DOUBLE, "2.5", true},
      {"boolean", &yes, QivBooleanClass::getInstance(), IValue::VT_BOOL, "1", true},
      {"text", &text, QivStringClass::getInstance(), IValue::VT_USTRING, "Bohrung \xC3\xA4", true},
      {"empty text", &empty, QivStringClass::getInstance(), IValue::VT_USTRING, "old", true},
      {"option 1 into boolean", optionYes.get(), option(), IValue::VT_BOOL, "1", true},
      {"option 0 into boolean", optionNo.get(), option(), IValue::VT_BOOL, "0", true},
      {"other enum 1 into boolean", moveOne.get(), moveTypes(), IValue::VT_BOOL, "1", true},
      {"enum into integer", moveOne.get(), moveTypes(), IValue::VT_INTEGER, "1", true},
      {"enum into text", moveOne.get(), moveTypes(), IValue::VT_USTRING, "Use_Retract", true},
      {"vector class", &integer, QivVectorClass::getInstance(), IValue::VT_INTEGER, "old", false},
  };
  for (const Case& c : cases)
  {
    Cam::AttributeOverride* a = attribute(c.kind);
    // The value object is fetched once and read again after the export, so the export has to write
    // into this object for the change to be seen.
    IValue*                 v = a->GetValue();
    // A previous value that no case writes: "old".
    if (auto* i = dynamic_cast<Cam::IValueInteger*>(v))
      i->SetValue(-99);
    if (auto* d = dynamic_cast<Cam::IValueDouble*>(v))
      d->SetValue(-99.0);
    if (auto* s = dynamic_cast<Cam::IValueUString*>(v))
      s->SetValue("old");
    // A boolean has no spare value to mean "old", so it starts as the opposite of what is
    // expected: false for "1", true for "0". An export that writes nothing then fails the
    // comparison.
    if (auto* b = dynamic_cast<Cam::IValueBool*>(v))
      b->SetValue(std::string(c.expected) != "1");
    EXPECT_EQ(m_exchanger->exportAttributeValue(c.value, c.type, a), c.result) << c.what;
    // Stays empty if no cast below fits, and since no case expects an empty text, that fails too.
    std::string now;
    if (auto* i = dynamic_cast<Cam::IValueInteger*>(v))
      now = i->GetValue() == -99 ? "old" : std::to_string(i->GetValue());
    // The number is compared rather than printed, because std::to_string(2.5) gives "2.500000".
    // Any other number becomes "?", which matches no case.
    if (auto* d = dynamic_cast<Cam::IValueDouble*>(v))
      now = d->GetValue() == -99.0 ? "old" : (d->GetValue() == 2.5 ? "2.5" : "?");
    if (auto* s = dynamic_cast<Cam::IValueUString*>(v))
      now = s->GetValue().str();
    if (auto* b = dynamic_cast<Cam::IValueBool*>(v))
      now = b->GetValue() ? "1" : "0";
    EXPECT_EQ(now, c.expected) << c.what;
  }
}

// The usual order is override, own, default. For an enum read from an integer attribute the own
// value alone counts: own 0 with override 1 and default 1 gives 0, and without an own value the
// result is null. From a boolean attribute the override does count.
TEST_F(FbmAttrExchangerTest, ImportTakesOverrideOwnDefaultExceptAnEnumFromAnInteger)
{
  struct Case
  {
    const char*         what;
    const QivClass*     type;
    IValue::ValueType   kind;
    // An empty optional leaves that level unset, which is different from writing 0.
    std::optional<int>  own, override_, fallback;
    std::optional<long> expected; // integer or enum value; none: null
  };
  const Case cases[] = {
      {"override wins", QivIntegerClass::getInstance(), IValue::VT_INTEGER, 3, 5, 4, 5},
      {"own before default", QivIntegerClass::getInstance(), IValue::VT_INTEGER, 3, {}, 4, 3},
      {"default last", QivIntegerClass::getInstance(), IValue::VT_INTEGER, {}, {}, 4, 4},
      {"no value", QivIntegerClass::getInstance(), IValue::VT_INTEGER, {}, {}, {}, {}},
      {"integer class from double",
       QivIntegerClass::getInstance(),
       IValue::VT_DOUBLE,
       3,
       {},
       {},
       {}},
      {"enum from integer: own only", moveTypes(), IValue::VT_INTEGER, 0, 1, 1, 0},
      {"enum from integer without own", moveTypes(), IValue::VT_INTEGER, {}, 1, 1, {}},
      {"enum from boolean", moveTypes(), IValue::VT_BOOL, {}, 1, {}, 1},
      {"enum from boolean false", option(), IValue::VT_BOOL, 0, {}, {}, 0},
  };
  for (const Case& c : cases)
  {
    Cam::AttributeOverride* a   = attribute(c.kind);
    // Writes an int in the form the attribute's kind needs: as it is, widened to double, or as
    // true for anything but 0. Returning early on an empty optional keeps the level without a
    // value.
    const auto              put = [&](Level at, std::optional<int> value)
    {
      if (!value)
        return;
      IValue* v = level(a, at);
      if (auto* i = dynamic_cast<Cam::IValueInteger*>(v))
        i->SetValue(*value);
      if (auto* d = dynamic_cast<Cam::IValueDouble*>(v))
        d->SetValue(*value);
      if (auto* b = dynamic_cast<Cam::IValueBool*>(v))
        b->SetValue(*value != 0);
    };
    put(Own, c.own);
    put(Override, c.override_);
    put(Default, c.fallback);
    // The import returns an object the caller must delete, or null when there is nothing to
    // convert.
    std::unique_ptr<QivObject> result(m_exchanger->importAttributeValue(a, c.type));
    if (!c.expected)
    {
      EXPECT_EQ(result, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(result, nullptr) << c.what;
    // Compares class pointers, so an enum value must carry the very enum type that was asked for.
    EXPECT_EQ(result->getClass(), c.type) << c.what;
    if (auto* i = dynamic_cast<QivInteger*>(result.get()))
      EXPECT_EQ(i->getValue(), *c.expected) << c.what;
    else if (auto* e = dynamic_cast<QivEnumObject*>(result.get()))
      EXPECT_EQ(e->getValue(), *c.expected) << c.what;
    else
      ADD_FAILURE() << c.what;
  }
}

TEST_F(FbmAttrExchangerTest, TextsCrossAsUtf8BothWaysAndEnumsByName)
{
  Cam::AttributeOverride* a = attribute(IValue::VT_USTRING);
  // With the default cleared, the text read below can come from nowhere but the own value.
  a->GetDefaultValue()->Clear();
  dynamic_cast<Cam::IValueUString*>(a->GetValue())->SetValue("Stufe \xC3\xBC");
  std::unique_ptr<QivObject> text(
      m_exchanger->importAttributeValue(a, QivStringClass::getInstance()));
  ASSERT_NE(dynamic_cast<QivString*>(text.get()), nullptr);
  EXPECT_EQ(dynamic_cast<QivString*>(text.get())->getValue().str(), "Stufe \xC3\xBC");

  // The way back of the export case "enum into text": the name Use_Retract is looked up in the
  // enum and gives 1. A name the enum doesn't hold gives null, not some fallback value.
  dynamic_cast<Cam::IValueUString*>(a->GetValue())->SetValue("Use_Retract");
  std::unique_ptr<QivObject> named(m_exchanger->importAttributeValue(a, moveTypes()));
  ASSERT_NE(dynamic_cast<QivEnumObject*>(named.get()), nullptr);
  EXPECT_EQ(dynamic_cast<QivEnumObject*>(named.get())->getValue(), 1);
  dynamic_cast<Cam::IValueUString*>(a->GetValue())->SetValue("Nothing");
  EXPECT_EQ(std::unique_ptr<QivObject>(m_exchanger->importAttributeValue(a, moveTypes())), nullptr);
}

TEST_F(FbmAttrExchangerTest, TypesMapToTheAttributeKindThatCarriesThem)
{
  struct Case
  {
    const QivClass*                  type;
    std::optional<IValue::ValueType> kind;
  };
  // The boolean option enum maps to a boolean attribute while the move types map to an integer, so
  // being an enum doesn't settle the kind. A length is carried as a double.
  const Case cases[] = {
      {QivIntegerClass::getInstance(), IValue::VT_INTEGER},
      {QivLengthClass::getInstance(), IValue::VT_DOUBLE},
      {QivBooleanClass::getInstance(), IValue::VT_BOOL},
      {QivStringClass::getInstance(), IValue::VT_USTRING},
      {option(), IValue::VT_BOOL},
      {moveTypes(), IValue::VT_INTEGER},
      {QivVectorClass::getInstance(), {}},
  };
  for (const Case& c : cases)
  {
    // Starts from a kind that no row expects. For the vector class the call must return false and
    // leave this output as it was, which value_or checks below.
    IValue::ValueType kind = IValue::VT_POINT3;
    EXPECT_EQ(m_exchanger->_mapAttributeType(c.type, kind), c.kind.has_value())
        << c.type->getName();
    EXPECT_EQ(kind, c.kind.value_or(IValue::VT_POINT3)) << c.type->getName();
  }
}
