// The record-set exchanger on the bundled tool library: classes, attribute values, engine classes
// and objects made from records, record sets written back, and query texts that select exactly
// what they say. Expected values come from a separate reading of the library file.
#include "engine/Cam_FbmRSetExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineModel.h"

#include "cam/CamSession.h"
#include "cam/LibraryDatabase.h"
#include "cam/MachiningKnowledge.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivFbm.h"
#include "fbm/QivValues.h"
#include "om/ObjectStore.h"
#include "support/LibraryXml.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Vorn;
using Vorn::Cam::FbmRSetExchanger;
using Xml = Vorn::Test::LibraryXml;

namespace
{
// Both strings are built at start-up. kToolLibrary uses kData, so kData has to stay defined above
// it: within one source file, initialisation follows the order of definition.
const std::string kData        = std::string(MF_TEST_DATA_DIR) + "/../../data";
const std::string kToolLibrary = kData + "/cam/tool_library.xml";

// A second library whose drill class carries holder data for some tools, keyed by the tools'
// library references.
constexpr const char* kHolderLibrary = R"XML(<?xml version="1.0"?>
<Library kind="machine" version="1" libref="libref" refPrefix="DB(" refSuffix=")">
  <Class name="STD_DRILL" label="Drill holders">
    <Attribute name="libref" type="s" label="Library Reference"/>
    <Attribute name="Holder" type="s" label="Holder_Name"/>
    <Attribute name="Reach" type="d" label="Reach"/>
    <Record libref="DR_HSS_05.0" Holder="ER16" Reach="40"/>
    <Record libref="DR_HSS_06.0" Holder="ER20" Reach="55"/>
  </Class>
</Library>)XML";

std::string text(const QivObject* object, const char* member)
{
  const auto* value =
      object ? dynamic_cast<const QivString*>(object->getMemberValue(member)) : nullptr;
  return value ? value->getValue().utf8() : std::string("<none>");
}

// Returns -1.0 when there is no double to read. Tests compare against that marker directly, which
// works as long as no expected value is itself -1.
double number(const QivObject* object, const char* member)
{
  const auto* value =
      object ? dynamic_cast<const QivDouble*>(object->getMemberValue(member)) : nullptr;
  return value ? value->getValue() : -1.0;
}

// Gives each test a fresh session, engine, tool library and exchanger. Expected values come from
// xml, a second reading of the same file that does not pass through the library or the exchanger,
// so an error in either shows up as a difference.
class RSetExchanger : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Session state is global and may be left over from a test outside this fixture, so it is
    // cleared before a new session starts. The knowledge file's path is then set before the engine
    // is created and loads its knowledge.
    OM::ResetSessionForTesting();
    CAM_session_end();
    CAM_session* session = CAM_session_start();
    session->AskMachiningKnowledge()->SetSourceFilePath(
        UString(std::string(MF_TEST_DATA_DIR) + "/engine/hole_making_operations.xml"));
    // The libraries come after the engine's start: the engine would make its classes of them.
    engine = Cam::FbmEngine::create();
    engine->loadKnowledge(false);
    session->LoadLibraries(kData + "/cam");
    library = session->AskToolLibrary();
    // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
    // TearDown has to cope with an exchanger that was not created yet.
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(xml.loaded()) << kToolLibrary;
    // The exchanger is given a plain pointer, and the fixture keeps ownership of the engine. The
    // engine must therefore outlive the exchanger.
    exchanger  = std::make_unique<FbmRSetExchanger>(engine.get());
    savedLevel = MACH__checking_level;
    // Cleared last, so that whatever start-up and library loading reported does not count towards
    // a test that expects no reports or searches the log.
    System::Assert::ClearReports();
    System::Log::ClearAll();
  }
  void TearDown() override
  {
    // Restored here and not at the end of the test that changes it, because a failed ASSERT
    // returns from the test body early. The log flag below is reset here for the same reason.
    MACH__checking_level = savedLevel;
    System::Debug::SetFlag("FBM_ENGINE_LOG", 0);
    // The exchanger goes before the engine it points to, and both go before the session ends. Left
    // to the members' own destructors, they would be released only after CAM_session_end.
    exchanger.reset();
    engine.reset();
    CAM_session_end();
  }

  // Turns class handles into names so that a mismatch prints readably. The order is kept, so the
  // comparisons check the order of the classes as well.
  std::vector<std::string> names(const std::list<FbmRSetExchanger::DbClass>& classes) const
  {
    std::vector<std::string> out;
    for (auto c : classes)
      out.push_back(library->AskClassName(c).str());
    return out;
  }
  FbmRSetExchanger::DbClass cls(const char* name) const { return library->AskClassOfName(name); }
  // Null if the model's tool class is not a QivFbmClass. Imports hang their top class below this
  // one, and a null base would break importDbClass's precondition.
  const QivFbmClass*        toolBase() const
  {
    return dynamic_cast<const QivFbmClass*>(
        engine->getObjectModel()->getClass(QivFbmObjectModel::ToolTypeName));
  }
  // A null record set gives an empty list, so a refused query fails the comparison instead of
  // crashing the test.
  std::vector<std::string> librefs(const Vorn::RSET* rset) const
  {
    std::vector<std::string> out;
    for (int r = 0; rset && r < rset->AskNumRecords(); ++r)
      out.push_back(rset->AskKey(r).str());
    return out;
  }

  Xml                               xml{kToolLibrary};
  // Borrowed from the session and not deleted here; it must not be used after CAM_session_end.
  Vorn::DBC*                        library = nullptr;
  std::unique_ptr<Cam::FbmEngine>   engine;
  std::unique_ptr<FbmRSetExchanger> exchanger;
  int                               savedLevel = 0;
};

TEST_F(RSetExchanger, FindsLibraryClassesAsTheFileNestsThem)
{
  const pugi::xml_node drill = xml.classNode("DRILL");
  // The last argument sets the depth: true asks for the leaf classes below the given class, false
  // for its direct subclasses.
  EXPECT_EQ(names(exchanger->getDbClasses(library, cls("DRILL"), true)), Xml::leaves(drill));
  EXPECT_EQ(names(exchanger->getDbClasses(library, cls("DRILL"), false)), Xml::children(drill));
  EXPECT_EQ(names(exchanger->getDbClasses(library, cls("TAP"), true)),
            std::vector<std::string>{"TAP"})
      << "a class without subclasses is its own leaf";
  // A null class and an empty reference select different overloads. The null parent stands for the
  // level above the file's top class, so the answer is TOOL alone.
  EXPECT_EQ(names(exchanger->getDbClasses(library, nullptr, false)),
            std::vector<std::string>{"TOOL"});
  // An empty library reference names no particular tool, so the leaf classes of the whole tree are
  // expected, even though the flag is false.
  EXPECT_EQ(names(exchanger->getDbClasses(library, UString(), false)),
            Xml::leaves(xml.root().child("Class")));

  // By library reference: the library's own answer, and the same found by a query.
  EXPECT_EQ(names(exchanger->getDbClasses(library, UString("CD_A4"), false)),
            std::vector<std::string>{"CENTERDRILL"});
  EXPECT_TRUE(exchanger->getDbClasses(library, UString("NO_SUCH_TOOL"), true).empty());
  EXPECT_EQ(exchanger->qryDbClass(library, UString("TAP_M4")), cls("TAP"));
  EXPECT_EQ(exchanger->qryDbClass(library, UString("NO_SUCH_TOOL")), nullptr);
  EXPECT_EQ(exchanger->getDbClass(library, UString("DR_HSS_05.0")), cls("STD_DRILL"));
  EXPECT_EQ(exchanger->getDbClass(library, UString("NO_SUCH_TOOL")), nullptr);

  // By name among the leaves below a parent, bytes compared.
  EXPECT_EQ(exchanger->getDbClass(library, nullptr, UString("STD_DRILL")), cls("STD_DRILL"));
  // The parent limits the search: STD_DRILL exists, but not below MILL.
  EXPECT_EQ(exchanger->getDbClass(library, cls("MILL"), UString("STD_DRILL")), nullptr);
  EXPECT_EQ(exchanger->getDbClass(library, nullptr, UString("std_drill")), nullptr);
  EXPECT_EQ(exchanger->getDbClass(library, nullptr, UString("DRILL")), nullptr)
      << "only leaves are found by name";

  // The classes whose tools are mounted as drills of subtype 0, by the file's cutter types.
  std::vector<UString> expected;
  for (const std::string& leaf : Xml::leaves(drill))
  {
    const pugi::xml_attribute subtype = xml.classNode(leaf).attribute("cutterSubtype");
    // A class that states no cutterSubtype counts as subtype 0, so it is expected along with those
    // that state 0.
    if (!subtype || subtype.as_int() == 0)
      expected.emplace_back(leaf);
  }
  EXPECT_EQ(exchanger->getFbmClassNames(library, 2, 0), expected);
  EXPECT_EQ(exchanger->getFbmClassName(library, cls("COUNTER_SINK")).str(), "COUNTER_SINK");
}

TEST_F(RSetExchanger, ReadsAttributeNamesAndValuesAsTheFileHoldsThem)
{
  EXPECT_TRUE(exchanger->hasDbClassAttrName(library, cls("DRILL"), UString("PointAng"), false));
  EXPECT_TRUE(exchanger->hasDbClassAttrName(library, cls("STD_DRILL"), UString("Dia"), false))
      << "inherited attributes count";
  // Not recursive looks at the direct subclasses too; recursive at the leaves below.
  EXPECT_TRUE(exchanger->hasDbClassAttrName(library, cls("DRILL"), UString("TipDia"), false));
  // TipDia is added by CENTERDRILL, a subclass of DRILL. From DRILL it is one level down and found
  // without recursion; from TOOL it lies deeper, so only the recursive search reaches it.
  EXPECT_FALSE(exchanger->hasDbClassAttrName(library, cls("TOOL"), UString("TipDia"), false));
  EXPECT_TRUE(exchanger->hasDbClassAttrName(library, cls("TOOL"), UString("TipDia"), true));
  EXPECT_FALSE(exchanger->hasDbClassAttrName(library, cls("MILL"), UString("TipDia"), true));

  // Distinct values in record order, after what the list held already.
  std::vector<UString> values{UString("Ceramic")};
  std::vector<UString> expected{UString("Ceramic")};
  for (pugi::xml_node record : Xml::records(xml.classNode("DRILL")))
  {
    const UString material(record.attribute("Material").value());
    // Mirrors the rule being tested: empty values are skipped, and the duplicate check covers the
    // entry present before the call. Records with HSS, HSS, Carbide would give Ceramic, HSS,
    // Carbide, and a record with Ceramic would add nothing.
    if (!material.empty() &&
        std::find(expected.begin(), expected.end(), material) == expected.end())
      expected.push_back(material);
  }
  exchanger->getDbClassAttrValues(library, cls("DRILL"), UString("Material"), values);
  EXPECT_EQ(values, expected);

  // The starting text differs from any expected result, so it shows whether the method wrote to
  // its output argument. A found record must replace it; an unknown reference, further down, must
  // leave it alone.
  UString callOut("unchanged");
  exchanger->getDbObjectAttrValue(library, cls("TAP"), UString("CallOut"), UString("TAP_M4"),
                                  callOut);
  EXPECT_EQ(callOut.str(),
            xml.root()
                .find_node([](pugi::xml_node n)
                           { return std::string(n.attribute("libref").value()) == "TAP_M4"; })
                .attribute("CallOut")
                .value());
  UString untouched("unchanged");
  exchanger->getDbObjectAttrValue(library, cls("TAP"), UString("CallOut"), UString("NO_SUCH_TOOL"),
                                  untouched);
  EXPECT_EQ(untouched.str(), "unchanged");
}

TEST_F(RSetExchanger, ImportsTheDrillTreeAsEngineClassesOnce)
{
  // Switched on before the import because the test reads the import's log lines afterwards.
  System::Debug::SetFlag("FBM_ENGINE_LOG", 1);
  QivFbmClass* drill = exchanger->importDbClass(library, cls("DRILL"), UString("tool"), toolBase());
  ASSERT_NE(drill, nullptr);
  EXPECT_EQ(drill->getName(), "tool.DRILL");
  EXPECT_EQ(drill->getNiceName(), "Drilling Tools");
  EXPECT_EQ(drill->getSuper(), toolBase());

  // One member per attribute of the class (its own and inherited), typed by the file's letter.
  const std::map<char, const QivClass*> types{{'d', QivDoubleClass::getInstance()},
                                              {'i', QivIntegerClass::getInstance()},
                                              {'s', QivStringClass::getInstance()}};
  for (const UString& attribute : library->AskClassAttributeNames(cls("DRILL")))
  {
    SCOPED_TRACE(attribute.str());
    const QivClassMember* member = drill->getMember(attribute.str(), false);
    ASSERT_NE(member, nullptr);
    // at() throws for a type letter other than d, i or s, so an attribute of a further type fails
    // the test instead of passing unchecked.
    EXPECT_EQ(member->getType(), types.at(library->AskAttributeType(attribute.str())));
    EXPECT_EQ(member->getNiceName(), library->AskAttributeLabel(attribute.str()).str());
  }
  // Subclasses below, each with only what it adds.
  const QivClass* centre = engine->getObjectModel()->getClass("tool", "CENTERDRILL");
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(centre->getSuper(), drill);
  // Own members exclude inherited ones. The exact list therefore also proves that the import did
  // not define DRILL's attributes a second time on the subclass.
  std::vector<std::string> own;
  for (const auto& member : centre->getOwnMembers())
    own.push_back(member->getName());
  EXPECT_EQ(own, (std::vector<std::string>{"TipDia", "TipLen"}));
  for (const std::string& leaf : Xml::leaves(xml.classNode("DRILL")))
    EXPECT_NE(engine->getObjectModel()->getClass("tool", leaf), nullptr) << leaf;

  // Each class line reads 'name[label]' -> 'superclass', so these checks cover the label and the
  // parent as well as the name.
  const std::string log = System::Log::SystemLogText();
  EXPECT_NE(log.find("FBM: Imported db class: 'tool.DRILL[Drilling Tools]' -> 'Fbm.Tool'"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("FBM: Imported db class: 'tool.CENTERDRILL[Centre Drill]' -> 'tool.DRILL'"),
            std::string::npos);
  EXPECT_NE(
      log.find("FBM: Imported db class attribute: 'tool.CENTERDRILL::TipDia[Pilot Diameter]'"),
      std::string::npos);

  // A second import finds the class, says so and defines nothing below it.
  System::Log::ClearAll();
  EXPECT_EQ(exchanger->importDbClass(library, cls("DRILL"), UString("tool"), toolBase()), drill);
  // The expected warning is built from the same format string the code uses, so a reworded message
  // does not break the test. A text longer than the buffer would be cut to 199 characters, and
  // find would then match that beginning.
  char warning[200];
  std::snprintf(warning, sizeof warning, Mfg::Core::E_AlreadyDefinedClass, "tool", "DRILL");
  const std::string again = System::Log::SystemLogText();
  EXPECT_NE(again.find(warning), std::string::npos) << again;
  EXPECT_EQ(again.find("Imported db class"), std::string::npos) << "no subclass was visited";
}

TEST_F(RSetExchanger, ExtendsAnEngineClassWithTenNumberedMembersPerAttribute)
{
  auto holders = Vorn::DBC::LoadFromText(kHolderLibrary, "holders.xml");
  // Extending adds members to an engine class that already exists, so the drill tree has to be
  // imported first. The end of the test shows the result without such a class: null and a warning.
  exchanger->importDbClass(library, cls("DRILL"), UString("tool"), toolBase());
  // The handle must come from the holder library. Its STD_DRILL is a different library class from
  // the tool library's, and the two meet only through the shared name "tool.STD_DRILL".
  const auto* holderClass = holders->AskClassOfName("STD_DRILL");

  QivFbmClass* drill = exchanger->extendDbClass(holders.get(), holderClass, UString("tool"));
  ASSERT_NE(drill, nullptr);
  EXPECT_EQ(drill->getName(), "tool.STD_DRILL");
  for (int k = 1; k <= 10; ++k)
  {
    const QivClassMember* holder = drill->getMember("Holder_" + std::to_string(k), false);
    ASSERT_NE(holder, nullptr) << k;
    // The label "Holder_Name" has its underscore turned into a blank and the number appended,
    // giving "Holder Name 1" for k = 1. The member name is built from the attribute name instead:
    // "Holder_1".
    EXPECT_EQ(holder->getNiceName(), "Holder Name " + std::to_string(k));
    EXPECT_EQ(holder->getType(), QivStringClass::getInstance());
    ASSERT_NE(drill->getMember("Reach_" + std::to_string(k), false), nullptr);
  }
  EXPECT_EQ(drill->getMember("Holder_11", false), nullptr);
  EXPECT_EQ(drill->getMember("libref_1", false), nullptr) << "the class has the plain member";

  System::Log::ClearAll();
  // No class was imported under "other", so there is nothing to extend.
  EXPECT_EQ(exchanger->extendDbClass(holders.get(), holderClass, UString("other")), nullptr);
  char warning[200];
  std::snprintf(warning, sizeof warning, Mfg::Core::E_UndefinedClass, "other", "STD_DRILL");
  EXPECT_NE(System::Log::SystemLogText().find(warning), std::string::npos);
}

TEST_F(RSetExchanger, MakesOneObjectPerRecordWithTheFileValuesAndJoinedRecords)
{
  auto holders = Vorn::DBC::LoadFromText(kHolderLibrary, "holders.xml");
  exchanger->importDbClass(library, cls("DRILL"), UString("tool"), toolBase());
  const QivClass* drill = exchanger->extendDbClass(
      holders.get(), holders->AskClassOfName("STD_DRILL"), UString("tool"));
  ASSERT_NE(drill, nullptr);

  // The empty reference asks for every record of the class. The class is found in the library by
  // its name, and the second library supplies the records to join by reference.
  const QivObjList<QivFbmObject*> objects =
      exchanger->importObjects(library, holders.get(), drill, UString());
  const std::vector<pugi::xml_node> records = Xml::records(xml.classNode("STD_DRILL"));
  ASSERT_EQ(objects.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
  {
    // The object list counts from 1, the record vector from 0.
    const QivFbmObject* object = objects.get(i + 1);
    const std::string   libref = records[i].attribute("libref").value();
    SCOPED_TRACE(libref);
    EXPECT_EQ(object->getClass(), drill);
    EXPECT_EQ(text(object, "libref"), libref);
    EXPECT_EQ(text(object, "Description"), records[i].attribute("Description").value());
    EXPECT_DOUBLE_EQ(number(object, "Dia"), records[i].attribute("Dia").as_double());
    // Flutes is an integer member, which number() cannot read, so it needs its own cast.
    const auto* flutes = dynamic_cast<const QivInteger*>(object->getMemberValue("Flutes"));
    ASSERT_NE(flutes, nullptr);
    EXPECT_EQ(flutes->getValue(), records[i].attribute("Flutes").as_int());
    // The joined record of the same reference fills the first numbered members.
    const std::map<std::string, std::pair<std::string, double>> joined{
        {"DR_HSS_05.0", {"ER16", 40.0}}, {"DR_HSS_06.0", {"ER20", 55.0}}};
    const auto it = joined.find(libref);
    EXPECT_EQ(text(object, "Holder_1"), it == joined.end() ? "<none>" : it->second.first);
    EXPECT_DOUBLE_EQ(number(object, "Reach_1"), it == joined.end() ? -1.0 : it->second.second);
    // Each reference has at most one holder record, so joining stops at "_1". For DR_HSS_05.0,
    // Holder_1 is ER16 and Holder_2 stays unset.
    EXPECT_EQ(text(object, "Holder_2"), "<none>");
  }

  // One reference gives its record alone; the n-th record of a joined set fills "_n".
  const QivObjList<QivFbmObject*> one =
      exchanger->importObjects(library, nullptr, drill, UString("DR_HSS_06.8"));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_DOUBLE_EQ(number(one.getFirst(), "Dia"), 6.8);
  // An empty query text sets no condition, so both holder records are opened, in file order.
  auto both = exchanger->openRSet(holders.get(), holders->AskClassOfName("STD_DRILL"), UString());
  ASSERT_NE(both, nullptr);
  // With the last argument true, the record's index chooses the member number: record 0 fills "_1"
  // and record 1 fills "_2". The object was imported without a second library, so these values can
  // only come from the two calls here.
  exchanger->importRSet(both.get(), 0, one.getFirst(), true);
  exchanger->importRSet(both.get(), 1, one.getFirst(), true);
  EXPECT_EQ(text(one.getFirst(), "Holder_1"), "ER16");
  EXPECT_EQ(text(one.getFirst(), "Holder_2"), "ER20");
  EXPECT_EQ(text(one.getFirst(), "libref"), "DR_HSS_06.8")
      << "joined records fill numbered members only";

  // A class the library does not have makes no objects.
  EXPECT_TRUE(exchanger->importObjects(library, nullptr, toolBase(), UString()).empty());
}

TEST_F(RSetExchanger, WritesBackOnlyValuesThatDiffer)
{
  // STD_DRILL is imported directly below the tool base, without DRILL between them. Attributes it
  // inherits in the library, such as Dia, must therefore become members of this class.
  const QivClass* drill =
      exchanger->importDbClass(library, cls("STD_DRILL"), UString("tool"), toolBase());
  auto rset = exchanger->openRSet(library, cls("STD_DRILL"),
                                  exchanger->createQueryText(library, UString("DR_HSS_05.0")));
  ASSERT_NE(rset, nullptr);
  ASSERT_EQ(rset->AskNumRecords(), 1);
  QivObject* object = engine->getObjectExchanger()->createObject(drill);
  // Loading the object from the record first makes the two agree, so the exports below find a
  // difference only in members the test sets.
  exchanger->importRSet(rset.get(), 0, object, false);
  const int dia = rset->AskColumnIndex("Dia"), description = rset->AskColumnIndex("Description");

  struct Case
  {
    const char* what;
    double      value;
    double      stored;
  };
  // The cases share one object and one record set, so each compares with what the previous one
  // left stored, and their order matters. 5.0 + 5e-11 is within 1e-10 of 5.0 and is not written;
  // 5.2 is; 5.2 + 3e-10 then differs from the stored 5.2 by more than 1e-10 and is written too.
  for (const Case& c : {Case{"within 1e-10 stays as stored", 5.0 + 5e-11, 5.0},
                        Case{"a real change is written", 5.2, 5.2},
                        Case{"just over 1e-10 is written", 5.2 + 3e-10, 5.2 + 3e-10}})
  {
    SCOPED_TRACE(c.what);
    object->setMemberValue("Dia", new QivDouble(c.value));
    exchanger->exportRSet(object, rset.get(), 0, false);
    double stored = 0;
    ASSERT_TRUE(rset->AskDouble(0, dia, &stored));
    EXPECT_EQ(stored, c.stored);
  }
  object->setMemberValue("Description", new QivString(QivUcString("Reground drill")));
  exchanger->exportRSet(object, rset.get(), 0, false);
  UString written;
  ASSERT_TRUE(rset->AskString(0, description, &written));
  EXPECT_EQ(written.str(), "Reground drill");

  // The library itself is not written.
  auto   fresh    = exchanger->openRSet(library, cls("STD_DRILL"),
                                        exchanger->createQueryText(library, UString("DR_HSS_05.0")));
  // Reading a newly opened record set shows that the exports changed only the first set's copy of
  // the record.
  double original = 0;
  ASSERT_TRUE(fresh->AskDouble(0, dia, &original));
  EXPECT_EQ(original, 5.0);
  // The object came from createObject and no smart pointer holds it, so the test disposes of it
  // itself.
  object->purge();
}

TEST_F(RSetExchanger, QueryTextsFollowTheSymbolTableAndSelectWhatTheySay)
{
  // The position in the expected list is the key: 0 wraps an attribute name, 1 wraps a value, 2 to
  // 7 are comparisons, 8 and 9 join conditions.
  const std::map<int, UString>   symbols = FbmRSetExchanger::getQuerySymbols(library);
  const std::vector<std::string> expected{"[DB(%s)]", "[%s]", "==", "!=",  "<",
                                          ">",        ">=",   "<=", "AND", "OR"};
  ASSERT_EQ(symbols.size(), expected.size());
  for (int key = 0; key < 10; ++key)
    EXPECT_EQ(symbols.at(key).str(), expected[static_cast<std::size_t>(key)]) << key;

  // Dia goes into "[DB(%s)]" and 10 into "[%s]", with the operator's symbol between them.
  EXPECT_EQ(
      exchanger->createQueryText(library, UString("Dia"), UString("10"), FbmRSetExchanger::QS_GE)
          .str(),
      "[DB(Dia)] >= [10]");
  EXPECT_EQ(exchanger->createQueryText(library, UString("DR_HSS_05.0")).str(),
            "[DB(libref)] == [DR_HSS_05.0]");
  EXPECT_EQ(exchanger->createQueryText(library, UString()).str(), "");
  // Each reference becomes its own equality test, and they are joined with OR without blanks
  // around it.
  EXPECT_EQ(
      exchanger->createQueryText(library, std::vector<UString>{UString("A"), UString("B")}).str(),
      "[DB(libref)] == [A]OR[DB(libref)] == [B]");
  const UString classText = library->AskClassQueryText(cls("DRILL"));
  EXPECT_EQ(exchanger->createQueryText(library, cls("DRILL"), UString()), classText);
  // The brackets keep each part whole: an OR inside either condition would otherwise combine with
  // the AND and change which records are selected.
  EXPECT_EQ(exchanger->createQueryText(library, cls("DRILL"), UString("[DB(Dia)] >= [10]")).str(),
            "(" + classText.str() + ") AND ([DB(Dia)] >= [10])");

  // A condition selects exactly the records of the class it holds for.
  std::vector<std::string> big;
  // as_double gives 0 for a missing attribute, so a record without Dia is left out. A diameter of
  // exactly 10 is included, matching ">=".
  for (pugi::xml_node record : Xml::records(xml.classNode("DRILL")))
    if (record.attribute("Dia").as_double() >= 10)
      big.emplace_back(record.attribute("libref").value());
  auto rset = exchanger->openRSet(
      library, cls("DRILL"),
      exchanger->createQueryText(library, UString("Dia"), UString("10"), FbmRSetExchanger::QS_GE));
  EXPECT_EQ(librefs(rset.get()), big);
  auto two =
      exchanger->openRSet(library, cls("TOOL"),
                          exchanger->createQueryText(
                              library, std::vector<UString>{UString("TAP_M4"), UString("CD_A4")}));
  // Records come in the library's order, not in the order of the references: TAP_M4 was asked for
  // first but comes second.
  EXPECT_EQ(librefs(two.get()), (std::vector<std::string>{"CD_A4", "TAP_M4"}));

  // A reference or value holding "]" or " OR " stays one operand: it selects nothing here rather
  // than every record.
  for (const char* hostile : {"X] OR [1] == [1", "X]", "] OR [DB(Dia)] > [0"})
  {
    // Inserted unchanged, the first text would give [DB(libref)] == [X] OR [1] == [1], which holds
    // for every record. A count of 0 shows that the whole text was compared as one value.
    SCOPED_TRACE(hostile);
    auto byRef = exchanger->openRSet(library, cls("TOOL"),
                                     exchanger->createQueryText(library, UString(hostile)));
    // Rules out a refused query, which gives a null record set, so the count of 0 below means that
    // the query ran and matched nothing.
    ASSERT_NE(byRef, nullptr);
    EXPECT_EQ(byRef->AskNumRecords(), 0);
    auto byValue =
        exchanger->openRSet(library, cls("TOOL"),
                            exchanger->createQueryText(library, UString("Material"),
                                                       UString(hostile), FbmRSetExchanger::QS_EQ));
    ASSERT_NE(byValue, nullptr);
    EXPECT_EQ(byValue->AskNumRecords(), 0);
  }

  // A query the library refuses is a severe error and no record set.
  const int reported = Error::ReportedCount();
  // The condition has no right-hand operand. The error count is a running total, so only its
  // increase by one is checked.
  EXPECT_EQ(exchanger->openRSet(library, cls("DRILL"), UString("[DB(Dia)] >=")), nullptr);
  EXPECT_EQ(Error::ReportedCount(), reported + 1);
}

TEST_F(RSetExchanger, ContractsReportTheirChecksOnlyWithCheckingOn)
{
  // Each call breaks one precondition, in the order of the texts expected below: null library,
  // empty attribute name, an operator that is not a comparison, empty class name, null base class.
  // Each must also return normally, since the same calls run with checking off and on.
  const auto calls = [&]
  {
    FbmRSetExchanger::getQuerySymbols(nullptr);
    exchanger->createQueryText(library, UString(), UString("1"), FbmRSetExchanger::QS_EQ);
    exchanger->createQueryText(library, UString("Dia"), UString("1"), FbmRSetExchanger::QS_AND);
    exchanger->getDbClass(library, nullptr, UString());
    exchanger->importDbClass(library, cls("DRILL"), UString("tool"), nullptr);
  };
  MACH__checking_level = 0;
  calls();
  EXPECT_TRUE(System::Assert::Reports().empty());

  MACH__checking_level = 1;
  calls();
  std::vector<std::string> texts;
  for (const auto& report : System::Assert::Reports())
    texts.push_back(report.text);
  // The texts are searched for one by one, so neither their order nor additional reports matter.
  // Each must match a whole report, including the blank after the colon.
  for (const char* expected :
       {"Precondition violation(dbLibrary != nullptr): ", "Precondition violation(!name.empty()): ",
        "Precondition violation((relOper >= QS_EQ) && (relOper <= QS_LE)): ",
        "Precondition violation(!className.empty()): ",
        "Precondition violation(fbmBase != nullptr): "})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
}
} // namespace
