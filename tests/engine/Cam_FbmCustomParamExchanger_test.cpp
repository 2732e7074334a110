// Custom parameters of manual moves as engine objects and back, on real move data of the part.
#include "engine/Cam_FbmCustomParamExchanger.h"

#include "engine/Cam_FbmEngine.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "cam/Subop.h"
#include "fbm/QivFbm.h"
#include "fbm/QivJSON.h"
#include "fbm/QivList.h"
#include "fbm/QivValues.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorn;
using Cam::CustomParameterData;

namespace
{
// Each test gets a new part with one manual move, a running engine and an exchanger bound to that
// engine. Tests fill the move through add() or build engine objects with object(), run an import
// or an export, and then read the outcome with member(), the move's own getters or the system log.
class CustomParamExchanger : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The class registration and the resets come before the part is created, so that no object or
    // parameter of an earlier test is mixed with those of this one.
    CamHost::RegisterCamClasses();
    OM::ResetSessionForTesting();
    PARAM_reset_session_for_testing();
    SETUP_set_current_setup(nullptr);
    CAM_session_end();
    part = PART_create_part("custom", PART_inches);
    CAM_session_start();
    engine = Cam::FbmEngine::create();
    engine->loadKnowledge(false);
    // The exchanger gets a plain pointer to the engine, which the fixture keeps owning. That is
    // why TearDown destroys the exchanger first and the engine after it.
    exchanger  = std::make_unique<Cam::FbmCustomParamExchanger>(engine.get());
    move       = Cam::ManualMoveFactory::Create(part, Cam::kManualMoveMotion)->GetManualMoveData();
    // The checking level is a global that the contract test changes, so its value is kept here and
    // put back in TearDown.
    savedLevel = MACH__checking_level;
    // Clearing the log last means that warnings() counts only what the test body itself causes.
    System::Log::ClearAll();
  }
  void TearDown() override
  {
    MACH__checking_level = savedLevel;
    exchanger.reset();
    engine.reset();
    CAM_session_end();
    OM::ResetSessionForTesting();
  }

  // Creates a parameter, attaches it to the move and returns it, so a test can still alter it
  // after it was attached. The label is derived from the name: "opt" gets "opt label".
  CustomParameterData* add(const char* name, CustomParameterData::CustomParameterType type,
                           const char* defaultText, std::vector<UString> options = {})
  {
    CustomParameterData* p =
        CustomParameterData::Create(move, name, UString(name) + " label", type);
    // The options go in before the default text, so a default such as A2 is set when the list that
    // contains it is already there.
    if (!options.empty())
      p->SetOptions(options);
    p->SetDefaultValue(defaultText);
    move->AddCustomParameter(p);
    return p;
  }
  // A member that is absent or holds something other than a string gives "<unset>", so a
  // comparison fails with a readable text instead of following a null pointer.
  std::string member(const QivObject* object, const char* name) const
  {
    const auto* v = dynamic_cast<const QivString*>(exchanger->getObjectMemberValue(object, name));
    return v ? v->getValue().str() : "<unset>";
  }
  // A custom-parameter engine object with these texts.
  QivObject* object(const std::string& name, const std::string& type, const std::string& value)
  {
    // All four members are stored as plain strings and nothing here checks the type or value text,
    // which lets tests build objects the exchanger has to refuse.
    QivObject* o = exchanger->createObject(exchanger->getFbmCustomParamType());
    exchanger->setObjectMemberValue(o, "DbName", new QivString(name));
    exchanger->setObjectMemberValue(o, "UiLabel", new QivString(name + " label"));
    exchanger->setObjectMemberValue(o, "Type", new QivString(type));
    exchanger->setObjectMemberValue(o, "Value", new QivString(value));
    return o;
  }
  // Counts the unsupported-type warnings for one name. The closing quote is part of the searched
  // text, so a name that merely begins with the given one is not counted.
  std::size_t warnings(const std::string& name) const
  {
    const std::string text   = System::Log::SystemLogText();
    const std::string needle = "Unsupported data type for custom parameter: '" + name + "'";
    std::size_t       count  = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
      ++count;
    return count;
  }

  tag_t                                         part = NULL_TAG;
  std::unique_ptr<Cam::FbmEngine>               engine;
  std::unique_ptr<Cam::FbmCustomParamExchanger> exchanger;
  Cam::ManualMoveData*                          move       = nullptr;
  int                                           savedLevel = 0;
};

std::string json(const QivObject& value)
{
  return QivJSONWriter::toJSON(value);
}

TEST_F(CustomParamExchanger, ImportsEachKindAsTypeAndValueTexts)
{
  add("opt", CustomParameterData::Option, "A2", {"A1", "A2", "A3"});
  add("count", CustomParameterData::Integer, "12");
  add("flag", CustomParameterData::Boolean, "0");
  add("gap", CustomParameterData::Double, "0.25");
  add("note", CustomParameterData::String, "left side");
  add("nameless", CustomParameterData::Integer, "1")->SetUserObjectName(""); // nameless: skipped

  QivObjList<QivObject*> list;
  list.append(object("before", "Integer", "1"));
  exchanger->importCustomParams(move, list);
  // The list held one object before, and five of the six parameters are imported: 1 + 5 = 6.
  ASSERT_EQ(list.size(), 6u);

  // The expected type text of an option is printed by the engine's own enum type, so the test does
  // not fix its exact spelling; the last check only asks that it contains the word "Option".
  auto option = QivEnumType::parse("Option", {"A1", "A2", "A3"});
  struct Row
  {
    std::string name, type, value;
  };
  // An option carries its value as bare text, while the other four kinds carry the JSON text of a
  // typed engine value.
  const std::vector<Row> rows = {
      {"opt", option->print(false), "A2"},
      {"count", "Integer", json(QivInteger(12))},
      {"flag", "Boolean", json(QivBoolean(false))},
      {"gap", "Double", json(QivDouble(0.25))},
      {"note", "String", json(QivString("left side"))},
  };
  for (std::size_t i = 0; i < rows.size(); ++i)
  {
    // List positions start at 1 and position 1 is taken by "before", so row 0 is found at position
    // 2 and must be named CustomParameter_2.
    const QivObject* o = list.get(i + 2);
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(member(o, "DbName"), rows[i].name);
    EXPECT_EQ(member(o, "UiLabel"), rows[i].name + " label");
    EXPECT_EQ(member(o, "Type"), rows[i].type);
    EXPECT_EQ(member(o, "Value"), rows[i].value);
    // Numbering goes on after what the list held.
    EXPECT_EQ(dynamic_cast<const QivFbmObject*>(o)->getName(),
              "CustomParameter_" + std::to_string(i + 2));
  }
  EXPECT_NE(option->print(false).find("Option"), std::string::npos);
}

TEST_F(CustomParamExchanger, AKindOutsideTheFiveGivesOneWarningAndNoObject)
{
  // The type is overwritten after creation with a number that matches none of the supported kinds.
  // The parameter added behind it shows that the import goes on after the warning.
  add("odd", CustomParameterData::Integer, "1")->m_type = 7;
  add("kept", CustomParameterData::Integer, "3");
  QivObjList<QivObject*> list;
  exchanger->importCustomParams(move, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(member(list.get(1), "DbName"), "kept");
  EXPECT_EQ(warnings("odd"), 1u);
}

TEST_F(CustomParamExchanger, ExportsRoundTripAndReplacesTheMovesParameters)
{
  add("old", CustomParameterData::Integer, "5");
  add("opt", CustomParameterData::Option, "A2", {"A1", "A2", "A3"});
  add("count", CustomParameterData::Integer, "12");
  add("flag", CustomParameterData::Boolean, "1");
  add("note", CustomParameterData::String, "left");
  QivObjList<QivObject*> list;
  exchanger->importCustomParams(move, list);
  QivObjList<QivObject*> back;
  // Position 1 holds "old" and is left out, so five parameters go into the list and four come
  // back. If the export merged instead of replacing, "old" would still be on the move.
  for (std::size_t i = 2; i <= list.size(); ++i)
    back.append(list.get(i));
  exchanger->exportCustomParams(back, move);

  const std::vector<CustomParameterData*> now = move->GetCustomParameters();
  ASSERT_EQ(now.size(), 4u);
  EXPECT_EQ(now[0]->GetName(), UString("opt"));
  EXPECT_EQ(now[0]->GetType(), CustomParameterData::Option);
  EXPECT_EQ(now[0]->GetOptions(), (std::vector<UString>{"A1", "A2", "A3"}));
  EXPECT_EQ(now[0]->GetDefaultValue(), UString("A2"));
  EXPECT_EQ(now[0]->GetStringValue(), UString("")); // equal to the default: no SetValue
  EXPECT_EQ(now[1]->GetIntValue(), 12);
  EXPECT_EQ(now[2]->GetType(), CustomParameterData::Boolean);
  EXPECT_EQ(now[2]->GetIntValue(), 1);
  EXPECT_EQ(now[3]->GetUILabel(), UString("note label"));
  // The default text is the JSON text, the value the text itself.
  EXPECT_EQ(now[3]->GetDefaultValue(), UString(json(QivString("left"))));
  // Here the default is the JSON form, which differs from the bare text, so the value is set as
  // well, unlike the option above.
  EXPECT_EQ(now[3]->GetStringValue(), UString("left"));
}

// The two steps enclose the tolerance: a difference of 1e-11 leaves 1.0 in place, one of 1e-9 is
// written. The comparison used is far finer than either step, so it can tell them apart.
TEST_F(CustomParamExchanger, DoubleValueChangesOnlyBeyondTheTolerance)
{
  for (const auto& [delta, expected] :
       std::vector<std::pair<double, double>>{{1e-11, 1.0}, {1e-9, 1.0 + 1e-9}})
  {
    SCOPED_TRACE(delta);
    // Each round works on a new parameter, so the second one starts from 1.0 again and not from
    // the result of the first.
    CustomParameterData* p = add("gap", CustomParameterData::Double, "1");
    p->SetValue(1.0);
    QivDouble value(1.0 + delta);
    exchanger->exportCustomParamValue(&value, QivDoubleClass::getInstance(), p);
    EXPECT_DOUBLE_EQ(p->GetDoubleValue(), expected);
  }
}

TEST_F(CustomParamExchanger, EmptyOrFailingListsLeaveTheMoveAlone)
{
  // Replacing must not turn into deleting: neither an empty list nor one in which each object
  // fails may take "keep" off the move.
  add("keep", CustomParameterData::Integer, "5");
  QivObjList<QivObject*> none;
  exchanger->exportCustomParams(none, move);
  QivObjList<QivObject*> failing;
  // Unknown type texts, among them one that only holds the word of the option form.
  for (const char* type : {"Vector", "Optional", "Option{damaged"})
    failing.append(object(std::string("bad ") + type, type, "1"));
  exchanger->exportCustomParams(failing, move);
  ASSERT_EQ(move->GetCustomParameters().size(), 1u);
  EXPECT_EQ(move->GetCustomParameters()[0]->GetName(), UString("keep"));
  for (const char* type : {"Vector", "Optional", "Option{damaged"})
    EXPECT_EQ(warnings(std::string("bad ") + type), 1u) << type;
}

TEST_F(CustomParamExchanger, ADamagedValueTextKeepsOnlyTheDefaultText)
{
  // A value that cannot be used does not drop its parameter. The integer has text that is no JSON
  // and the option names A9, which is not among A1 and A2; both parameters are created, but no
  // value is set on them.
  QivObjList<QivObject*> list;
  list.append(object("count", "Integer", "{not json"));
  list.append(object("opt", "Option{A1,A2}", "A9"));
  exchanger->exportCustomParams(list, move);
  const auto now = move->GetCustomParameters();
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0]->GetDefaultValue(), UString("{not json"));
  // Without a set value the integer reads as 0, although its default text is kept as it came.
  EXPECT_EQ(now[0]->GetIntValue(), 0);
  EXPECT_EQ(now[1]->GetStringValue(), UString(""));
}

TEST_F(CustomParamExchanger, ContractsReportOnlyWithCheckingOn)
{
  // The same two wrong calls run with checking off and on. They must return normally in both
  // rounds, and only the reports may differ.
  for (int level : {0, 1})
  {
    SCOPED_TRACE(level);
    MACH__checking_level = level;
    // Reports add up across calls, so they are cleared for each round, and once more at the end to
    // keep them out of later tests.
    System::Assert::ClearReports();
    EXPECT_EQ(Cam::FbmCustomParamExchanger::_mapCustomParamType2FbmType(nullptr), nullptr);
    QivObjList<QivObject*> list;
    // A plain integer is not a custom-parameter object, which breaks the second contract; the null
    // argument above breaks the first, and the reports are expected in that order.
    list.append(new QivInteger(1));
    exchanger->exportCustomParams(list, move);
    std::vector<std::string> texts;
    for (const auto& report : System::Assert::Reports())
      texts.push_back(report.text);
    if (level == 0)
      EXPECT_TRUE(texts.empty());
    else
      EXPECT_EQ(texts,
                (std::vector<std::string>{"Precondition violation(zqCustomParam != nullptr): ",
                                          "Precondition violation(isCustomParam(fbmObject)): "}));
  }
  System::Assert::ClearReports();
}
} // namespace
