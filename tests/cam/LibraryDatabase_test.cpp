// CAM libraries and their query language: what a query selects, what is refused as not of the
// language, which library files are refused, the library functions and the search variables.
#include "cam/CamErrors.h"
#include "cam/CamSession.h"
#include "cam/LibraryDatabase.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
// A small library: two leaf classes under a root, and one class two levels down. The record
// "A]B" carries a bracket in its reference; "N1" has no Dia.
constexpr const char* kLibrary = R"xml(<?xml version="1.0"?>
<Library kind="tool" libref="libref" refPrefix="DB(" refSuffix=")">
  <Class name="ROOT">
    <Attribute name="libref" type="s"/>
    <Attribute name="Dia" type="d" index="1000"/>
    <Attribute name="Name" type="s"/>
    <Attribute name="Units" type="s"/>
    <Class name="DRILL" cutterType="2">
      <Attribute name="Flutes" type="i"/>
      <Class name="STD_DRILL" cutterSubtype="0">
        <Record libref="D10" Dia="10" Name="ten" Flutes="2" Units="Metric"/>
        <Record libref="D8" Dia="8.0" Name="eight" Flutes="2" Units="Metric"/>
        <Record libref="D0.25" Dia="0.25" Name="quarter" Flutes="2" Units="Inch"/>
      </Class>
      <Class name="TAP" cutterSubtype="8">
        <Record libref="A]B" Dia="9" Name="9"/>
      </Class>
    </Class>
    <Class name="MILL" cutterType="1">
      <Record libref="M20" Dia="20" Name="twenty"/>
      <Record libref="N1" Name="none"/>
    </Class>
  </Class>
</Library>)xml";

// Every call parses the text anew, so variables and inputs set on one library don't reach another
// test. "small.xml" is just a label; no file is read.
std::unique_ptr<DBC> smallLibrary()
{
  return DBC::LoadFromText(kLibrary, "small.xml");
}

// Parses the query, runs it against the given class and returns the keys of the records found, in
// the order of the record set. A query that can't be parsed throws before the library is asked.
std::vector<std::string> select(DBC& db, const std::string& query, const char* cls = "ROOT")
{
  std::unique_ptr<QRY>     q = QRY_transFactory::transient_query(UString(query));
  std::unique_ptr<RSET>    r = db.Execute(*q, db.AskClassOfName(cls));
  std::vector<std::string> keys;
  for (int i = 0; i < r->AskNumRecords(); ++i)
    keys.push_back(r->AskKey(i).str());
  return keys;
}

// Returns the code of the error f raises, or 0 when it raises none; message is then left as it
// was. Exceptions of other types pass through and fail the test.
int raisedCode(const std::function<void()>& f, std::string* message = nullptr)
{
  try
  {
    f();
  }
  catch (const Error::Exception& e)
  {
    if (message)
      *message = e.message();
    return e.code();
  }
  return 0;
}

using Keys = std::vector<std::string>;
} // namespace

TEST(LibraryQuery, SelectsTheRecordsTheConditionHolds)
{
  // The expected keys stand in the order of the records in the library, and the comparison is
  // order-sensitive. In "numeric order", comparing as text would put "10" and "20" before "9" and
  // lose both D10 and M20. In "AND binds before OR", no record has three flutes, so the AND part
  // is false and M20 remains; grouping the OR first would select nothing. N1 has no Dia and so
  // fails even the != comparison, while an undeclared attribute fails its own condition and leaves
  // the other side of the OR working.
  const struct
  {
    const char* name;
    const char* query;
    Keys        expected;
  } cases[] = {
      {"numbers compare as numbers", "[DB(Dia)] == [10.0]", {"D10"}},
      {"8.0 equals 8", "[DB(Dia)] == [8]", {"D8"}},
      {"numeric order, not text order", "[DB(Dia)] > [9]", {"D10", "M20"}},
      {"texts compare as texts", "[DB(Name)] == [ten]", {"D10"}},
      {"a text attribute holding a number", "[DB(Name)] == [9.0]", {"A]B"}},
      {"literal on the left", "[10] <= [DB(Dia)]", {"D10", "M20"}},
      {"every relational operator",
       "[DB(Dia)] != [10] AND [DB(Dia)] < [20] AND [DB(Dia)] >= [8]",
       {"D8", "A]B"}},
      {"range with AND", "[DB(Dia)] >= [8] AND [DB(Dia)] <= [10]", {"D10", "D8", "A]B"}},
      {"AND binds before OR",
       "[DB(Dia)] == [20] OR [DB(Dia)] == [10] AND [DB(Flutes)] == [3]",
       {"M20"}},
      {"parentheses group",
       "([DB(Dia)] == [20] OR [DB(Dia)] == [10]) AND [DB(Name)] != [twenty]",
       {"D10"}},
      {"blanks optional", "([DB(Dia)]==[20]OR[DB(Dia)]==[10])AND[DB(Name)]!=[twenty]", {"D10"}},
      {"literals only: always", "[1] == [1]", {"D10", "D8", "D0.25", "A]B", "M20", "N1"}},
      {"literals only: never", "[1] == [2]", {}},
      {"empty text selects all", "", {"D10", "D8", "D0.25", "A]B", "M20", "N1"}},
      {"a missing value fails the comparison", "[DB(Dia)] != [10]", {"D8", "D0.25", "A]B", "M20"}},
      {"an undeclared attribute fails", "[DB(Colour)] == [red] OR [DB(Dia)] == [20]", {"M20"}},
      {"doubled bracket in an operand", "[DB(libref)] == [A]]B]", {"A]B"}},
      {"the class attribute", "[DB(class)] == [TAP]", {"A]B"}},
  };
  std::unique_ptr<DBC> db = smallLibrary();
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(select(*db, c.query), c.expected) << c.query;
  }
}

// The class query text has to stand for a class together with its subclasses: DRILL has no records
// of its own, so its four come from STD_DRILL and TAP.
TEST(LibraryQuery, ClassQueryTextSelectsTheClassAndItsSubclasses)
{
  std::unique_ptr<DBC> db = smallLibrary();
  for (const auto& [cls, expected] : std::vector<std::pair<const char*, Keys>>{
           {"DRILL", {"D10", "D8", "D0.25", "A]B"}}, {"TAP", {"A]B"}}, {"MILL", {"M20", "N1"}}})
  {
    SCOPED_TRACE(cls);
    const UString text = db->AskClassQueryText(db->AskClassOfName(cls));
    // Run against the root, the text alone must pick the class's records.
    EXPECT_EQ(select(*db, text.str()), expected) << text.str();
    // Combined with a condition, the class text keeps its meaning (AND of both, not OR of parts).
    QRY q(text);
    // Boolean operator 1 is AND. For DRILL this leaves D10 with diameter 10 and "A]B" with 9. M20
    // also meets the diameter condition but must stay out, because it belongs to MILL.
    q.AddCondition(UString("[DB(Dia)] >= [9]"), 1);
    std::unique_ptr<RSET> r = db->Execute(q, db->AskClassOfName("ROOT"));
    for (int i = 0; i < r->AskNumRecords(); ++i)
      EXPECT_NE(std::find(expected.begin(), expected.end(), r->AskKey(i).str()), expected.end());
  }
  // A query against a class sees that class's records only.
  EXPECT_EQ(select(*db, "[1] == [1]", "DRILL"), (Keys{"D10", "D8", "D0.25", "A]B"}));
}

TEST(LibraryQuery, TextsNotOfTheLanguageAreRefused)
{
  // Each text breaks one rule of the grammar: brackets around operands, a known operator between
  // them, AND or OR between conditions, or matched parentheses with something inside.
  const struct
  {
    const char* name;
    const char* query;
  } cases[] = {
      {"unbalanced bracket", "[DB(Dia)] == [10"},
      {"operand without brackets", "[DB(Dia)] == 10"},
      {"unknown operator", "[DB(Dia)] =~ [10]"},
      {"single equals", "[DB(Dia)] = [10]"},
      {"no operator", "[DB(Dia)] [10]"},
      {"empty operand", "[DB(Dia)] == []"},
      {"dangling AND", "[DB(Dia)] == [10] AND"},
      {"leading OR", "OR [DB(Dia)] == [10]"},
      {"two conditions without operator", "[a] == [b] [c] == [d]"},
      {"unclosed parenthesis", "([a] == [b]"},
      {"stray closing parenthesis", "[a] == [b])"},
      {"empty parentheses", "()"},
  };
  std::unique_ptr<DBC> db = smallLibrary();
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string message;
    // The error is raised while the query object is made, so a bad text is refused without being
    // run against a library.
    EXPECT_EQ(
        raisedCode([&] { (void)QRY_transFactory::transient_query(UString(c.query)); }, &message),
        CamHost::kErrorQuerySyntax);
    // The message names the column, so a user can find the place in a long query.
    EXPECT_NE(message.find("column"), std::string::npos) << message;
    // A condition added to a good query is checked too, and the query keeps its text.
    QRY q(UString("[1] == [1]"));
    // The added text has to be checked before the query is changed. After the refusal the query
    // still reads "[1] == [1]" and can go on being used.
    EXPECT_EQ(raisedCode([&] { q.AddCondition(UString(c.query), 1); }), CamHost::kErrorQuerySyntax);
    EXPECT_EQ(q.AskText().str(), "[1] == [1]");
  }
  // The error code needs a text of its own in the error table, or callers that decode it have
  // nothing to show.
  EXPECT_NE(ERROR_decode(CamHost::kErrorQuerySyntax), nullptr);

  // Parentheses 100,000 deep and a chain of 100,000 conditions: the parse and the evaluation
  // recursed on them until the stack ran out.
  std::string chain = "[DB(Dia)] == [10]";
  // The chain needs no parentheses to become deep: 100,001 conditions joined by AND exceed the
  // limit as well, so the limit has to count operators and not just open parentheses.
  for (int i = 0; i < 100000; ++i)
    chain += " AND [DB(Dia)] == [10]";
  for (const std::string& deep :
       {std::string(100000, '(') + "[DB(Dia)] == [10]" + std::string(100000, ')'), chain})
  {
    std::string message;
    EXPECT_EQ(raisedCode([&] { (void)QRY_transFactory::transient_query(UString(deep)); }, &message),
              CamHost::kErrorQuerySyntax);
    // Both texts are refused by the limit of 1000 levels, not by some other syntax rule. The
    // message is cut to 80 characters to keep a failure readable.
    EXPECT_NE(message.find("deeper than 1000 levels"), std::string::npos) << message.substr(0, 80);
  }
}

TEST(LibraryQuery, OperatorTextsByCode)
{
  // The position in this array is the operator's code, so the order matters: 0 is "<" and 5 is
  // "!=".
  const char* relops[] = {"<", ">", ">=", "<=", "==", "!="};
  for (int code = 0; code < 6; ++code)
    EXPECT_STREQ(QRY__translate_relop(code), relops[code]);
  // Relational codes run from 0 to 5, while the boolean ones start at 1. A code outside the range
  // gives null instead of a text.
  EXPECT_EQ(QRY__translate_relop(6), nullptr);
  EXPECT_STREQ(QRY_translate_boolop(1), "AND");
  EXPECT_STREQ(QRY_translate_boolop(2), "OR");
  EXPECT_EQ(QRY_translate_boolop(0), nullptr);
  // Quoting keeps any text one operand: a reference that tries to close the operand and add a
  // condition of its own selects nothing instead of everything.
  std::unique_ptr<DBC> db = smallLibrary();
  // Placed between brackets without quoting, this text would read as libref equal to x, OR 1 equal
  // to 1, and the second condition holds for all six records.
  const std::string    query =
      "[DB(libref)] == " + QRY_quote_operand(UString("x] OR [1] == [1")).str();
  EXPECT_EQ(select(*db, query), Keys{});
  // Quoting must also keep the meaning of a bracket that belongs to the reference: "A]B" still
  // finds its record.
  EXPECT_EQ(select(*db, "[DB(libref)] == " + QRY_quote_operand(UString("A]B")).str()), Keys{"A]B"});
}

// Library texts are parsed from memory, and each has to raise the library file error at the line
// of the element at fault.
TEST(LibraryDatabase, DamagedFilesAreRefusedWithTheirLine)
{
  const struct
  {
    const char* name;
    const char* text;
    int         line;
    const char* reason;
  } cases[] = {
      {"truncated", "<Library kind=\"tool\" libref=\"libref\">\n<Class name=\"A\">\n<Attribute", 3,
       ""},
      {"undeclared attribute",
       "<Library kind=\"tool\" libref=\"libref\">\n<Class name=\"A\">\n<Attribute name=\"libref\" "
       "type=\"s\"/>\n<Record libref=\"x\" Dia=\"1\"/></Class></Library>",
       4, "not declared"},
      {"record in a class with subclasses",
       "<Library kind=\"tool\" libref=\"libref\">\n<Class name=\"A\">\n<Attribute name=\"libref\" "
       "type=\"s\"/>\n<Record libref=\"x\"/>\n<Class name=\"B\"/></Class></Library>",
       4, "subclasses"},
      {"repeated libref",
       "<Library kind=\"tool\" libref=\"libref\">\n<Class name=\"A\">\n<Attribute name=\"libref\" "
       "type=\"s\"/>\n<Record libref=\"x\"/>\n<Record libref=\"x\"/></Class></Library>",
       5, "twice"},
      {"record without libref",
       "<Library kind=\"tool\" libref=\"libref\">\n<Class name=\"A\">\n<Attribute name=\"libref\" "
       "type=\"s\"/>\n<Record/></Class></Library>",
       4, "without libref"},
      {"value not a number",
       "<Library kind=\"tool\" libref=\"libref\">\n<Class name=\"A\">\n<Attribute name=\"libref\" "
       "type=\"s\"/><Attribute name=\"Dia\" type=\"d\"/>\n<Record libref=\"x\" "
       "Dia=\"ten\"/></Class></Library>",
       4, "not a number"},
      {"unknown type letter",
       "<Library kind=\"tool\" libref=\"libref\">\n<Class name=\"A\">\n<Attribute name=\"Dia\" "
       "type=\"f\"/></Class></Library>",
       3, "not d, i or s"},
      {"attribute declared in a sibling only",
       "<Library kind=\"tool\" libref=\"libref\"><Class name=\"R\"><Attribute name=\"libref\" "
       "type=\"s\"/>\n<Class name=\"A\"><Attribute name=\"Dia\" type=\"d\"/></Class>\n<Class "
       "name=\"B\">\n<Record libref=\"x\" Dia=\"1\"/></Class></Class></Library>",
       4, "not declared"},
      {"reserved attribute name",
       "<Library kind=\"tool\" libref=\"libref\">\n<Class name=\"A\">\n<Attribute name=\"class\" "
       "type=\"s\"/></Class></Library>",
       3, "reserved"},
      {"class twice",
       "<Library kind=\"tool\" libref=\"libref\">\n<Class name=\"A\"/>\n<Class "
       "name=\"A\"/></Library>",
       3, "twice"},
      {"not a library", "<Tools/>", 1, "root element"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string message;
    // "lib.xml" is the label the messages must begin with; no such file is opened.
    EXPECT_EQ(raisedCode([&] { (void)DBC::LoadFromText(c.text, "lib.xml"); }, &message),
              CamHost::kErrorLibraryFile);
    // rfind from position 0 is 0 only when the message starts with this text, so the name and line
    // must come first.
    EXPECT_EQ(message.rfind("lib.xml:" + std::to_string(c.line) + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
  // A file that can't be opened raises the same code as a damaged one, so callers have one error
  // to handle.
  EXPECT_EQ(raisedCode([] { (void)DBC::Load("/nonexistent/tool_library.xml"); }),
            CamHost::kErrorLibraryFile);
}

TEST(LibraryDatabase, AFailedLoadLeavesTheSessionsLibrariesAsTheyWere)
{
  CAM_session* session = CAM_session_start();
  session->LoadLibraries();
  DBC* tools = session->AskToolLibrary();
  ASSERT_NE(tools, nullptr);
  // Taken before the failed load, to compare the contents as well as the pointer afterwards.
  const int records = tools->AskNumRecords();

  // A folder whose tool library is good but whose machine library is cut short.
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "damaged_libs";
  std::filesystem::create_directories(dir);
  // Overwriting is allowed because the folder may still be there from an earlier run, and
  // copy_file would otherwise throw.
  for (const char* f : {"tool_library.xml", "material_library.xml"})
    std::filesystem::copy_file(CAM_ask_library_directory() + "/" + f, dir / f,
                               std::filesystem::copy_options::overwrite_existing);
  std::ifstream in(CAM_ask_library_directory() + "/machine_library.xml");
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  std::string   text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Half of the XML can't be complete, since the root element's end tag is cut off. The temporary
  // stream closes here, so the file is written before the load below.
  std::ofstream(dir / "machine_library.xml") << text.substr(0, text.size() / 2);

  // The folder's tool library can be read, so a load that replaced the libraries one after another
  // might already have put it in place when the machine library fails. The session must swap them
  // after all have been read.
  EXPECT_EQ(raisedCode([&] { session->LoadLibraries(dir.string()); }), CamHost::kErrorLibraryFile);
  // The same object must still be there, so pointers taken from the session before the failed load
  // stay valid.
  EXPECT_EQ(session->AskToolLibrary(), tools);
  EXPECT_EQ(session->AskToolLibrary()->AskNumRecords(), records);
  EXPECT_NE(session->AskMachineLibrary(), nullptr);

  // The tool query keeps its text when a new one is refused.
  session->SetToolQuery(UString("[DB(Dia)] == [10]"));
  // The right-hand operand is missing. The new query has to be parsed before the current one is
  // given up, or the session would be left without a query.
  EXPECT_EQ(raisedCode([&] { session->SetToolQuery(UString("[DB(Dia)] ==")); }),
            CamHost::kErrorQuerySyntax);
  ASSERT_NE(session->AskToolQuery(), nullptr);
  EXPECT_EQ(session->AskToolQuery()->AskText().str(), "[DB(Dia)] == [10]");
  CAM_session_end();
}

// Library functions are called in three steps: SetInput stores the arguments by name, CallFunction
// runs the function, and AskOutput reads the results by name.
TEST(LibraryDatabase, FunctionsAnswerClassesOfReferencesAndOfCutterTypes)
{
  std::unique_ptr<DBC> db = DBC::Load(CAM_ask_library_directory() + "/tool_library.xml");
  UString              cls;
  db->SetInput("libref", UString("DR_HSS_10.0"));
  db->CallFunction("ask_class");
  ASSERT_TRUE(db->AskOutput("class", &cls));
  EXPECT_EQ(cls.str(), "STD_DRILL");
  // An unknown reference isn't an error: the class comes back empty. cls still holds "STD_DRILL"
  // from the call before, so the output has to be written anew.
  db->SetInput("libref", UString("NO_SUCH_TOOL"));
  db->CallFunction("ask_class");
  ASSERT_TRUE(db->AskOutput("class", &cls));
  EXPECT_EQ(cls.str(), "");

  // A pair of type and subtype may lead to one class, to several, as with 1,1, or to none: for 3,0
  // the call succeeds with a count of 0.
  const struct
  {
    int  type, subtype;
    Keys classes;
  } maps[] = {{2, 0, {"STD_DRILL"}},
              {2, 8, {"TAP"}},
              {2, 4, {"SPOT_DRILL"}},
              {1, 1, {"END_MILL", "FACE_MILL"}},
              {3, 0, {}}};
  for (const auto& m : maps)
  {
    SCOPED_TRACE(std::to_string(m.type) + "," + std::to_string(m.subtype));
    db->SetInput("cutter_type", m.type);
    db->SetInput("cutter_subtype", m.subtype);
    db->CallFunction("map_class");
    // Starts at -1 so that a count of 0 must really have been written.
    int                  n = -1;
    std::vector<UString> names;
    ASSERT_TRUE(db->AskOutput("num_classes", &n));
    ASSERT_TRUE(db->AskOutput("class_names", &names));
    EXPECT_EQ(n, static_cast<int>(m.classes.size()));
    Keys got;
    for (const UString& u : names)
      got.push_back(u.str());
    // The order of the class names is checked too: END_MILL comes before FACE_MILL.
    EXPECT_EQ(got, m.classes);
  }
  // Function names are looked up among those the library knows; another name raises an error and
  // isn't ignored.
  EXPECT_EQ(raisedCode([&] { db->CallFunction("drop_table"); }), CamHost::kErrorLibFunction);
  // A new library is needed because db has already been given a libref. This one has no inputs, so
  // ask_class must refuse to run. release() hands the object to the test, which deletes it below.
  DBC* fresh = DBC::LoadFromText(kLibrary, "s.xml").release();
  EXPECT_EQ(raisedCode([&] { fresh->CallFunction("ask_class"); }), CamHost::kErrorLibFunction);
  delete fresh;
}

TEST(LibraryDatabase, SearchUnitsRestrictRecordsToThePartsUnits)
{
  std::unique_ptr<DBC> db = smallLibrary();
  const Keys           all{"D10", "D8", "D0.25", "A]B", "M20", "N1"};
  // "0" keeps the metric records and drops D0.25; "1" keeps D0.25 and drops D10 and D8. "A]B", M20
  // and N1 name no units and pass in both cases. An empty value lifts the restriction.
  for (const auto& [units, expected] :
       std::vector<std::pair<const char*, Keys>>{{"0", {"D10", "D8", "A]B", "M20", "N1"}},
                                                 {"1", {"D0.25", "A]B", "M20", "N1"}},
                                                 {"", all}})
  {
    SCOPED_TRACE(units);
    // Setting the variable again replaces the value from the round before, so the same library
    // serves all three cases.
    db->SetVariable("search_units", UString(units));
    EXPECT_EQ(select(*db, "[1] == [1]"), expected);
  }
  // The loop ends with an empty value, which restricts nothing, so a value is set first to give
  // ClearVariables something to remove. If "1" stayed in force, D10 and D8 would be missing below.
  db->SetVariable("search_units", UString("1"));
  db->ClearVariables();
  EXPECT_EQ(select(*db, "[1] == [1]"), all);
}

TEST(LibraryDatabase, RecordSetsAreTypedCopies)
{
  std::unique_ptr<DBC>  db = smallLibrary();
  std::unique_ptr<QRY>  q  = QRY_transFactory::transient_query(UString("[DB(Dia)] == [10]"));
  std::unique_ptr<RSET> r  = db->Execute(*q, db->AskClassOfName("STD_DRILL"));
  // Destroyed before the first read, so the records, column types and class names must be held by
  // the record set itself and not point into the library.
  db.reset(); // the record set outlives its library
  ASSERT_EQ(r->AskNumRecords(), 1);
  // The class asked is STD_DRILL, but Dia is declared in ROOT and Flutes in DRILL, so the columns
  // include inherited attributes. A missing column gives -1, which must not be used as an index,
  // hence the fatal checks.
  const int dia = r->AskColumnIndex("Dia"), flutes = r->AskColumnIndex("Flutes");
  ASSERT_GE(dia, 0);
  ASSERT_GE(flutes, 0);
  // The column type comes from the letter in the declaration: d for Dia, i for Flutes and s for
  // Name. The text of the value doesn't matter, so "10" is still a double here.
  EXPECT_EQ(r->AskColumnType(dia), RSET::kDouble);
  EXPECT_EQ(r->AskColumnType(flutes), RSET::kInteger);
  EXPECT_EQ(r->AskColumnType(r->AskColumnIndex("Name")), RSET::kString);
  double d = 0;
  int    n = 0;
  EXPECT_TRUE(r->AskDouble(0, dia, &d));
  EXPECT_DOUBLE_EQ(d, 10.0);
  EXPECT_FALSE(r->AskInt(0, dia, &n)); // a double column is not read as an integer
  EXPECT_TRUE(r->AskInt(0, flutes, &n));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(r->AskColumnIndex("Pitch"), -1);
  // The class is kept for each record, so a result drawn from several classes can still tell where
  // a record came from.
  EXPECT_EQ(r->AskClassName(0).str(), "STD_DRILL");
}
