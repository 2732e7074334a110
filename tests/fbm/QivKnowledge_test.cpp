/*
 * Loads customization bases, knowledge libraries and tolerance files, and checks the classes,
 * rules and numbers they yield. Saving must be stable: loading a saved text and saving again gives
 * the same text. A refused load must name its source and fault and leave the loaded content as it
 * was, which the tests check by saving before and after. The customization base is loaded before
 * the library, whose members may use its classes, such as base.Option.
 */
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// MF_TEST_DATA_DIR has to be defined as a string literal by the build; the bundled data lies two
// folders above it.
const std::string kBundled = std::string(MF_TEST_DATA_DIR) + "/../../data/fbm";

// A model with the bundled customization base and knowledge library.
struct Bundled
{
  QivDynObjectModel model;
  Bundled()
  {
    // This order matters: types in a knowledge library are looked up while it loads, so the base
    // classes have to be there already.
    model.loadCustomizationBase(kBundled + "/customization_base.xml");
    model.loadKnowledgeLibrary(kBundled + "/machining_knowledge.xml");
  }
};

std::string library(const std::string& body)
{
  return "<KnowledgeLibrary format=\"1\">\n" + body + "\n</KnowledgeLibrary>\n";
}
} // namespace

TEST(QivKnowledgeTest, BundledLibraryDefinesTheTypesTheRulesAndFinderUse)
{
  Bundled bundled;
  for (const char* name : {"feature.HOLE_ROUND_STRAIGHT",
                           "feature.BOSS_ROUND_STRAIGHT",
                           "feature.HOLE_ROUND_INTERRUPTED_STRAIGHT",
                           "feature.POCKET_ROUND_STRAIGHT",
                           "feature.POCKET_RECTANGULAR_STRAIGHT",
                           "feature.SLOT_RECTANGULAR_STRAIGHT",
                           "feature.RECTANGULAR_NOTCH_STRAIGHT",
                           "feature.ZQHOLE",
                           "feature.ZQBACKBOREHOLE",
                           "feature.DRILL_HOLE",
                           "mactool.SPOT_DRILL",
                           "mactool.STD_DRILL",
                           "operation.DRILLING",
                           "base.CutLevel",
                           "base.Stepover",
                           "base.SubOp",
                           "base.HoleDrillingCycle",
                           "base.Option",
                           "Qiv.Length",
                           "Qiv.ObjList<Fbm.DatumGeometry:Fbm.RefGeometry>"})
    EXPECT_NE(bundled.model.findClass(name), nullptr) << name;

  // Feature types are asked for without their package, whereas findClass above needs the full
  // "feature." name.
  const QivFbmFeatureType* hole = bundled.model.getFeatureType("HOLE_ROUND_STRAIGHT");
  ASSERT_NE(hole, nullptr);
  EXPECT_TRUE(hole->isHole());
  EXPECT_EQ(hole->getNiceName(), "Round straight hole");
  EXPECT_EQ(hole->getPackageRevision(), "1");
  // Class pointers are compared directly: a type named in the file has to resolve to the engine's
  // own instance, not to an equal copy.
  EXPECT_EQ(hole->getMember("DIAMETER")->getType(), QivLengthClass::getInstance());
  EXPECT_EQ(hole->getMember("TIP_ANGLE")->getType(), QivAngleClass::getInstance());
  EXPECT_EQ(
      static_cast<const QivDouble*>(hole->getMember("TIP_ANGLE")->getDefaultValue())->getValue(),
      118.0);
  EXPECT_EQ(hole->getSubGeometryNames(),
            (std::vector<std::string>{"FACES_CYLINDER_1", "FACES_CONE_1"}));
  EXPECT_TRUE(bundled.model.getFeatureType("ZQBACKBOREHOLE")
                  ->inherits(bundled.model.getFeatureType("ZQHOLE")));
  EXPECT_FALSE(bundled.model.getFeatureType("BOSS_ROUND_STRAIGHT")->isHole());
  // Objects of a type made from data are engine features.
  QivLinked feature(hole->createObject());
  // A type that exists only in the data still has to create the engine's C++ class, or the static
  // casts to QivFbmFeature elsewhere would be wrong.
  EXPECT_NE(dynamic_cast<QivFbmFeature*>(feature.get()), nullptr);

  const QivKnowledgeLibrary& knowledge = bundled.model.getKnowledgeLibrary();
  // An ASSERT, because the next line takes front() of the rules.
  ASSERT_EQ(knowledge.countMappingRules(), 1u);
  const QivFbmMappingRule& mapping = knowledge.mappingRules.front().rules.front();
  EXPECT_EQ(mapping.fromType, "HOLE_ROUND_STRAIGHT");
  EXPECT_EQ(mapping.toType, "DRILL_HOLE");
  ASSERT_EQ(mapping.conditions.size(), 1u);
  EXPECT_EQ(mapping.conditions[0].member, "DIAMETER");
  EXPECT_EQ(mapping.conditions[0].min, 1.0);
  EXPECT_EQ(mapping.conditions[0].max, 12.0);
  const QivFbmInferenceRule& set = knowledge.operationSets.front().rules.front();
  EXPECT_EQ(set.featureType, "HOLE_ROUND_STRAIGHT");
  // Order is part of the comparison: spot drilling comes before drilling, each step paired with
  // its own tool.
  EXPECT_EQ(set.operations,
            (std::vector<QivFbmOperationStep>{{"operation.SPOT_DRILLING", "mactool.SPOT_DRILL"},
                                              {"operation.DRILLING", "mactool.STD_DRILL"}}));
  EXPECT_EQ(bundled.model.getEnumType("Option")->name2Value("Yes"), 1);
  // Step-over kinds are concrete classes below their abstract family.
  const QivClass* family = bundled.model.findClass("base.DepthIncrementDrilling");
  EXPECT_TRUE(family->isAbstract());
  // Counts the concrete classes alone. A kind added to or taken out of the bundled data changes
  // this number.
  EXPECT_EQ(family->getSubClasses(QivClass::byIsAbstract(false), false).size(), 6u);
  // Drills carry the host's tool type and subtype, and the machine tool's members.
  const QivClass* spot = bundled.model.findClass("mactool.SPOT_DRILL");
  EXPECT_EQ(spot->getZqType(), 2);
  EXPECT_EQ(spot->getZqSubtype(), 4);
  EXPECT_NE(spot->getMember(QivFbmMacTool::M_Diameter), nullptr);
  EXPECT_NE(spot->getMember(QivFbmMacDrillTool::M_PointAngle), nullptr);
}

// Numbers in a file read as the shortest-round-trip reading of their text would give, bit for
// bit, in the plain forms most files use and in every other form a number may take.
TEST(QivKnowledgeTest, ConditionBoundsReadToTheDoubleTheirTextNames)
{
  // The list mixes plain forms with the limits of a double: 1.7976931348623157e308 is the largest
  // finite one and 4.9e-324 reads as the smallest above zero. 9007199254740993 is 2^53 + 1, which
  // no double holds, so it has to round to 9007199254740992. Leading zeros and a bare trailing
  // point are accepted as well.
  const char* const texts[] = {
      "0",
      "-0",
      "12",
      "0.1",
      "-0.0",
      "12.125",
      "007.50",
      "999999999999999",
      "0.000000000000001",
      "123456789.012345",
      "1234567890123456",
      "0.30000000000000004",
      "1e-3",
      "-2.5E+4",
      "1.7976931348623157e308",
      "4.9e-324",
      "9007199254740993",
      "3.",
  };
  std::string rules;
  // Each text becomes one rule with the text as its name too. Names have to differ within a rule
  // library, so a number must not be listed twice.
  for (const char* text : texts)
    rules += std::string("    <Rule name=\"") + text + "\" from=\"H\" to=\"H\">" +
             "<Condition member=\"DIAMETER\" min=\"" + text + "\"/></Rule>\n";
  QivDynObjectModel model;
  model.loadKnowledgeLibraryFromStr(library(R"(  <Package name="feature">
    <Class name="H" super="Fbm.Feature"><Member name="DIAMETER" type="Qiv.Length"/></Class>
  </Package>
  <MappingRules name="m">
)" + rules + "  </MappingRules>"),
                                    "numbers.xml");
  const auto& read = model.getKnowledgeLibrary().mappingRules.front().rules;
  // Rules and texts are paired by index below, which holds only while no rule is lost.
  ASSERT_EQ(read.size(), std::size(texts));
  for (std::size_t i = 0; i < read.size(); ++i)
  {
    SCOPED_TRACE(texts[i]);
    const std::string_view text     = texts[i];
    double                 expected = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_TRUE(read[i].conditions[0].min.has_value());
    // Comparing bits tells -0.0 from 0.0 and shows an error in the last place, neither of which a
    // tolerance would.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*read[i].conditions[0].min),
              std::bit_cast<std::uint64_t>(expected));
  }
  // Several of these begin with a valid number: std::from_chars would read 1.2 from "1.2.3" and
  // stop, and it takes "inf" as infinity. The reader therefore has to insist that the whole text
  // is a finite plain number.
  for (const char* bad : {"1.2.3", "-", "--1", "1-", ".", "+1", " 1", "1 ", "0x10", "inf"})
  {
    SCOPED_TRACE(bad);
    EXPECT_THROW(model.loadKnowledgeLibraryFromStr(library(R"(  <Package name="feature">
    <Class name="H" super="Fbm.Feature"><Member name="DIAMETER" type="Qiv.Length"/></Class>
  </Package>
  <MappingRules name="m"><Rule name="r" from="H" to="H"><Condition member="DIAMETER" min=")" +
                                                           std::string(bad) +
                                                           R"("/></Rule></MappingRules>)"),
                                                   "numbers.xml"),
                 QivException);
  }
}

// The kinds of an operation's non-cutting-move data (the host's engage/retract, approach/departure
// and traverse data) are concrete classes below the move-data base, so a move type without a class
// of its own still makes an object of its kind; every move-type class names, after its first "_",
// a move type of the enumeration.
TEST(QivKnowledgeTest, BundledBaseHasTheKindsOfNonCuttingMoveData)
{
  Bundled         bundled;
  const QivClass* base = bundled.model.findClass("base.NCMBase");
  ASSERT_NE(base, nullptr);
  const QivEnumType* moveTypes = bundled.model.getEnumType("Enum_NCM_Move_Types");
  ASSERT_NE(moveTypes, nullptr);
  for (const char* kind : {"base.EngRetData", "base.AppDepData", "base.TravData"})
  {
    const QivClass* cls = bundled.model.findClass(kind);
    ASSERT_NE(cls, nullptr) << kind;
    // The kind has to sit directly below the base; a class in between would fail here.
    EXPECT_EQ(cls->getSuper(), base) << kind;
    QivLinked data(cls->createObject());
    // Making an object straight from the kind shows that it is concrete and that it yields the
    // engine's add-on class.
    EXPECT_NE(dynamic_cast<QivFbmOperationAddOn*>(data.get()), nullptr) << kind;
    for (const QivClass* moveType : cls->getSubClasses())
    {
      const std::string& name  = moveType->getSimpleName();
      const auto         under = name.find('_');
      // Without this stop, npos + 1 would wrap to 0 and the whole class name would be looked up as
      // a move type.
      ASSERT_NE(under, std::string::npos) << name;
      // Only the first underscore separates, so a class named A_B_C would stand for the move type
      // B_C.
      EXPECT_TRUE(moveTypes->name2Value(name.substr(under + 1)).has_value()) << name;
    }
  }
  // The loop over subclasses would pass without checking anything if there were none; this count
  // rules that out for the engage and retract data.
  EXPECT_EQ(bundled.model.findClass("base.EngRetData")->getSubClasses().size(), 5u);
}

TEST(QivKnowledgeTest, LoadOfASaveSavesTheSameTextAndSavesReplaceFilesWhole)
{
  Bundled           bundled;
  // Kept for two comparisons: with the save of the reloaded model here, and with the content of
  // the file written at the end.
  const std::string saved = bundled.model.saveKnowledgeLibraryToStr();
  QivDynObjectModel again;
  // The second argument is the name of the source. It stands where a file path would and starts
  // the messages of a failed load.
  again.loadCustomizationBaseFromStr(bundled.model.saveCustomizationBaseToStr(), "base");
  again.loadKnowledgeLibraryFromStr(saved, "saved");
  EXPECT_EQ(again.saveKnowledgeLibraryToStr(), saved);
  EXPECT_EQ(again.saveCustomizationBaseToStr(), bundled.model.saveCustomizationBaseToStr());

  // A customer's own type with every class property set reads back as written.
  const std::string customer = library(R"(  <Package name="feature" revision="7b">
    <Class name="MY_SLOT" super="Fbm.Feature" nice="My slot" abstract="true" zqType="3" zqSubtype="9" ownership="Customer" holding="owned">
      <ClassValue name="AltDirection" type="Qiv.String" value="SIDE_DIRECTION" />
      <Member name="SIDE_DIRECTION" type="Qiv.UVector" nice="Side" default="7 0 1" />
      <Member name="FRAME" type="Qiv.CSys" default="1 2 3 0 1 0 0 0 1" />
      <Member name="MODE" type="base.Option" default="Yes" />
      <Member name="LIMITS" type="Qiv.List&lt;Qiv.Double&gt;" />
    </Class>
  </Package>)");
  // The side vector 7 0 1 is not of unit length, and its class normalizes it to about (0.98995, 0,
  // 0.14142). The saved digits are normalized once more on reading, and still the second save has
  // to match the first to the last digit.
  QivDynObjectModel own;
  own.loadCustomizationBase(kBundled + "/customization_base.xml");
  own.loadKnowledgeLibraryFromStr(customer, "customer.xml");
  const QivFbmFeatureType* slot = own.getFeatureType("MY_SLOT");
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->getOwnership(), "Customer");
  EXPECT_EQ(slot->getHolding(), QivClass::Holding::Owned);
  EXPECT_EQ(slot->getPackageRevision(), "7b");
  EXPECT_TRUE(slot->isAbstract());
  EXPECT_EQ(slot->getZqSubtype(), 9);
  std::string direction;
  // The class value AltDirection holds the name of a member, not a direction. The call hands that
  // name back through its argument, and the form without an argument only tells whether there is
  // one.
  EXPECT_TRUE(slot->hasAltDirection(direction));
  EXPECT_EQ(direction, "SIDE_DIRECTION");
  EXPECT_EQ(slot->getMember("SIDE_DIRECTION")->getNiceName(), "Side");
  // The default "Yes" is read as a value of base.Option, so it comes back as an enumeration object
  // and not as a string.
  EXPECT_EQ(
      static_cast<const QivEnumObject*>(slot->getMember("MODE")->getDefaultValue())->getName(),
      "Yes");
  EXPECT_FALSE(bundled.model.getFeatureType("HOLE_ROUND_STRAIGHT")->hasAltDirection());
  EXPECT_EQ(bundled.model.getFeatureType("HOLE_ROUND_STRAIGHT")->getOwnership(), "System");
  const std::string ownSaved = own.saveKnowledgeLibraryToStr();
  QivDynObjectModel ownAgain;
  // The saved library holds only its own types, so the base with base.Option has to be loaded
  // again before it.
  ownAgain.loadCustomizationBase(kBundled + "/customization_base.xml");
  ownAgain.loadKnowledgeLibraryFromStr(ownSaved, "saved.xml");
  EXPECT_EQ(ownAgain.saveKnowledgeLibraryToStr(), ownSaved);

  namespace fs          = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "knowledge_save";
  fs::create_directories(folder);
  const std::string path = (folder / "library.xml").string();
  // Gives the save an existing file to replace. The comparison that follows would show any rest of
  // the old content.
  QivKnowledgeFile::writeFileAtomically(path, "old content");
  bundled.model.saveKnowledgeLibrary(path);
  EXPECT_EQ(QivKnowledgeFile::readFile(path), saved);
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  // The folder "no" does not exist; the save has to raise and not create it silently.
  EXPECT_THROW(bundled.model.saveKnowledgeLibrary((folder / "no" / "such.xml").string()),
               QivException);
}

TEST(QivKnowledgeTest, RuleRecordsKeepTheirTextsAsLongAsACopyOfTheirLibraryLives)
{
  // Enough rules, and texts long enough, to fill more than one of a library's text blocks.
  std::string body = R"(  <Package name="feature">
    <Class name="HOLE_ROUND_STRAIGHT" super="Fbm.Feature">
      <Member name="DIAMETER" type="Qiv.Length" />
    </Class>
    <Class name="DRILL_HOLE" super="Fbm.Feature" />
  </Package>
  <RecognitionRules name="r">
)";
  // Each rule gets its own name and forty copies of one letter, so a text mixed up with a
  // neighbour's shows. Rule 27, for example, holds forty times 'b', since 27 % 26 is 1.
  for (int i = 0; i < 300; ++i)
    body += "    <Rule name=\"R" + std::to_string(i) + "\" feature=\"HOLE_ROUND_STRAIGHT\">" +
            std::string(40, static_cast<char>('a' + i % 26)) + "</Rule>\n";
  body += "  </RecognitionRules>\n  <MappingRules name=\"m\">\n    <Rule name=\"M\" "
          "from=\"HOLE_ROUND_STRAIGHT\" to=\"DRILL_HOLE\">\n      <Condition "
          "member=\"DIAMETER\" min=\"1\" />\n    </Rule>\n  </MappingRules>";
  // Declared outside the block so that these copies outlive the model and the string the rules
  // were read from.
  std::vector<QivFbmRecRuleLibrary> recognition;
  std::vector<QivFbmRuleLibrary>    mapping;
  {
    Bundled     bundled;
    std::string text = library(body);
    bundled.model.loadKnowledgeLibraryFromStr(text, "rules.xml");
    // Assigning the same length overwrites the characters in place, so a rule that still pointed
    // into this string would now read as x's.
    text.assign(text.size(), 'x'); // the rules hold nothing of the text they were read from
    recognition = bundled.model.getKnowledgeLibrary().recognitionRules;
    mapping     = bundled.model.getKnowledgeLibrary().mappingRules;
    // A rule written in code keeps its texts in its library too.
    QivFbmRecognitionRule& made = recognition.front().rules.emplace_back();
    // The temporary string is gone after this statement; the name stays valid because keep puts
    // the text in the library and returns the kept one. The rule is added to the copy, not to the
    // model's library, which makes 301 rules.
    made.name = recognition.front().texts.keep(std::string("made in code, past a short text"));
    // The model's copies die here, with the knowledge they were read into.
  }
  ASSERT_EQ(recognition.size(), 1u);
  ASSERT_EQ(recognition.front().rules.size(), 301u);
  for (int i = 0; i < 300; ++i)
  {
    const QivFbmRecognitionRule& rule = recognition.front().rules[static_cast<std::size_t>(i)];
    EXPECT_EQ(rule.name, "R" + std::to_string(i));
    EXPECT_EQ(rule.featureType, "HOLE_ROUND_STRAIGHT");
    EXPECT_EQ(rule.text, std::string(40, static_cast<char>('a' + i % 26)));
  }
  EXPECT_EQ(recognition.front().rules.back().name, "made in code, past a short text");
  // The same again for a single library: once the vector is cleared, this copy alone holds the
  // texts, including those inside the conditions.
  const QivFbmRuleLibrary copy = mapping.front();
  mapping.clear();
  ASSERT_EQ(copy.rules.size(), 1u);
  EXPECT_EQ(copy.rules.front().toType, "DRILL_HOLE");
  EXPECT_EQ(copy.rules.front().conditions[0].member, "DIAMETER");
}

TEST(QivKnowledgeTest, RuleLibrariesKeepTheirTextAndTheLineItBeginsOnThroughASave)
{
  // Comparisons and the text as written survive: the engine reads the rules, not XML.
  const std::string rules = "\nrule drill priority 10\nwhen\n  f: feature.H(DIAMETER < 12 mm)\n"
                            "then\n  new set S for f;\nend\n";
  struct Case
  {
    const char* name;
    std::string body;
    // The line on which the text after the opening tag begins. That text starts with a line break,
    // so its first line is empty and lies on the tag's own line: 2 in the first case, and 3 in the
    // second, where one more break comes before the element.
    int         firstLine;
  };
  // The same rules are written once as a character section with a bare "<" and once as plain text
  // with "&lt;". Both have to come out as the identical string.
  const Case cases[] = {
      {"character section", "  <RuleLibrary name=\"holes\"><![CDATA[" + rules + "]]></RuleLibrary>",
       2},
      {"plain text",
       "\n  <RuleLibrary name=\"holes\">" +
           std::string("\nrule drill priority 10\nwhen\n  f: feature.H(DIAMETER "
                       "&lt; 12 mm)\nthen\n  new set S for f;\nend\n") +
           "</RuleLibrary>",
       3},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Bundled bundled;
    bundled.model.loadKnowledgeLibraryFromStr(library(c.body), "rules.xml");
    const auto& libraries = bundled.model.getKnowledgeLibrary().ruleLibraries;
    ASSERT_EQ(libraries.size(), 1u);
    EXPECT_EQ(libraries[0].name, "holes");
    EXPECT_EQ(libraries[0].text, rules);
    EXPECT_EQ(libraries[0].file, "rules.xml");
    EXPECT_EQ(libraries[0].firstLine, c.firstLine);

    const std::string saved = bundled.model.saveKnowledgeLibraryToStr();
    // A second model, so that nothing of the first load can stand in for what the saved text
    // should bring.
    Bundled           again;
    again.model.loadKnowledgeLibraryFromStr(saved, "saved.xml");
    ASSERT_EQ(again.model.getKnowledgeLibrary().ruleLibraries.size(), 1u);
    EXPECT_EQ(again.model.getKnowledgeLibrary().ruleLibraries[0].text, rules);
    EXPECT_EQ(again.model.saveKnowledgeLibraryToStr(), saved);
  }
}

TEST(QivKnowledgeTest, DamagedFilesAreRefusedWithLineAndFaultAndTheModelKeepsItsContent)
{
  const std::string hole = R"(  <Package name="feature">
    <Class name="H" super="Fbm.Feature">
      <Member name="DIAMETER" type="Qiv.Length" default="3" />
    </Class>
  </Package>)";
  struct Case
  {
    const char* name;
    std::string text;
    const char* fault; // a part of the message after "source:line: "
    // 0 means that the line is left open and only the source name at the start of the message is
    // checked.
    int         line;
  };
  // The cut at 80 characters falls inside the attributes of the Class tag. The byte in the UTF-8
  // case counts from 1 over the whole text: 30 for the first line with its break, 17 up to the
  // opening quote, 3 for "caf", then the bad byte as number 51.
  const Case cases[] = {
      {"truncated", library(hole).substr(0, 80), "damaged XML", 0},
      {"not UTF-8", library("  <Package name=\"caf\xe9\"/>"), "not UTF-8 (byte 51)", 2},
      {"wrong root", "<FeatureTolerances format=\"1\"/>", "not <KnowledgeLibrary>", 1},
      {"wrong format", "<KnowledgeLibrary format=\"2\"/>", "format \"2\"", 1},
      {"unknown element", library(hole + "\n  <Script>rm -rf /</Script>"),
       "unknown element <Script>", 7},
      {"unknown attribute", library(R"(  <Package name="p" href="http://x"/>)"),
       "unknown attribute 'href'", 2},
      {"attribute twice", library(R"(  <Package name="p" revision="1" name="q"/>)"),
       "attribute 'name' of <Package> is given twice", 2},
      {"duplicate class", library(hole + "\n" + hole), "class feature.H is defined twice", 8},
      {"class of the library",
       library(R"(  <Package name="p"><Class name="Length" super="Qiv.Object"/></Package>
  <Package name="Qiv"/>)"),
       "belongs to the engine library", 3},
      {"name of no class",
       library(R"(  <Package name="p"><Class name="A" super="p.Missing"/></Package>)"),
       "\"p.Missing\" names no class", 2},
      {"member of no class", library(R"(  <Package name="p"><Class name="A" super="Qiv.Object">
    <Member name="M" type="Qiv.ObjList<p.Nothing:p.Nothing>"/></Class></Package>)"),
       "names no class", 3},
      {"bad number", library(R"(  <Package name="p"><Class name="A" super="Qiv.Object">
    <Member name="M" type="Qiv.Length" default="12mm"/></Class></Package>)"),
       "\"12mm\" is not a number", 3},
      {"bad frame", library(R"(  <Package name="p"><Class name="A" super="Qiv.Object">
    <Member name="M" type="Qiv.CSys" default="0 0 0 1 0 0 1 0 0"/></Class></Package>)"),
       "normal to each other", 3},
      {"rule of no type",
       library(
           R"(  <RecognitionRules name="r"><Rule name="x" feature="NONE"/></RecognitionRules>)"),
       "\"NONE\" names no feature type", 2},
      {"condition on no member", library(hole + R"(
  <MappingRules name="m"><Rule name="x" from="H" to="H"><Condition member="WIDTH" max="2"/></Rule></MappingRules>)"),
       "has no member 'WIDTH'", 7},
      {"element in a rule library", library("  <RuleLibrary name=\"r\"><Rule/></RuleLibrary>"),
       "only the rules' text belongs there", 2},
      {"rule library twice",
       library("  <RuleLibrary name=\"r\">a</RuleLibrary>\n  <RuleLibrary name=\"r\"/>"),
       "rule library 'r' is defined twice", 3},
      // The type was read recursively, a copy of its rest at every level.
      {"member type nested 100,000 deep",
       library(
           "  <Package name=\"p\"><Class name=\"A\" super=\"Qiv.Object\">\n    <Member name=\"M\" "
           "type=\"" +
           []
           {
             std::string type;
             for (int i = 0; i < 100000; ++i)
               type += "Qiv.List&lt;";
             type += "Qiv.Length";
             for (int i = 0; i < 100000; ++i)
               type += "&gt;";
             return type;
           }() +
           "\"/></Class></Package>"),
       "a type nested deeper than 32 levels", 3},
  };
  // A library of many items after the class H with the name of its second item again at the end
  // (line 8 + n),
  // and names that differ only in their last letters before it.
  const auto twice = [](const char* library, const std::string& item, int n)
  {
    std::string body = std::string("  <") + library + " name=\"l\">\n";
    // The "@" in the item marks where the name goes: the text before it, "N" with the number, then
    // the text after it.
    for (int i = 0; i < n; ++i)
      body += "    " + item.substr(0, item.find("@")) + "N" + std::to_string(i) +
              item.substr(item.find("@") + 1) + "\n";
    body += "    " + item.substr(0, item.find("@")) + "N1" + item.substr(item.find("@") + 1) +
            "\n  </" + library + ">";
    return body;
  };
  const std::string rule         = R"(<Rule name="@" feature="H">faces</Rule>)";
  const std::string mapping      = R"(<Rule name="@" from="H" to="H" />)";
  const std::string set          = R"(<OperationSet name="@" feature="H" />)";
  const std::string function     = R"(<Function name="@" returns="Qiv.String" />)";
  // The counts run from 2 to 70,000. Comparing each name with all earlier ones would take about
  // 2.4 billion comparisons for the largest case, so the check for duplicates needs a lookup that
  // does not grow this way.
  const Case        twiceCases[] = {
             {"recognition rule twice", library(hole + "\n" + twice("RecognitionRules", rule, 3000)),
              "'N1' is defined twice in 'l'", 3008},
             {"mapping rule twice", library(hole + "\n" + twice("MappingRules", mapping, 70000)),
              "'N1' is defined twice in 'l'", 70008},
             {"operation set twice", library(hole + "\n" + twice("OperationSets", set, 3)),
              "'N1' is defined twice in 'l'", 11},
             {"function twice", library(hole + "\n" + twice("Functions", function, 2)),
              "'N1' is defined twice in 'l'", 10},
  };
  // One model serves all the cases in turn. A failed load that left something behind would show at
  // once against this text, and would spoil the cases after it.
  Bundled           bundled;
  const std::string before = bundled.model.saveKnowledgeLibraryToStr();
  // Nothing is fetched or expanded: an external entity stays the text it is.
  {
    QivDynObjectModel model;
    // This text loads without a fault, so it gets a model of its own and leaves the bundled
    // content alone.
    model.loadKnowledgeLibraryFromStr(
        "<!DOCTYPE KnowledgeLibrary [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>\n" +
            library(
                R"(  <Package name="p"><Class name="A" super="Qiv.Object" nice="&secret;"/></Package>)"),
        "entity.xml");
    EXPECT_EQ(model.findClass("p.A")->getNiceName(), "&secret;");
  }
  // Pointers gather both tables into one run without copying the long texts; the tables have to
  // outlive this list.
  std::vector<const Case*> all;
  for (const Case& c : cases)
    all.push_back(&c);
  for (const Case& c : twiceCases)
    all.push_back(&c);
  for (const Case* each : all)
  {
    const Case& c = *each;
    SCOPED_TRACE(c.name);
    try
    {
      bundled.model.loadKnowledgeLibraryFromStr(c.text, "B.xml");
      ADD_FAILURE() << "loaded";
    }
    catch (const QivException& e)
    {
      const std::string& message = e.getMessage();
      EXPECT_NE(message.find(c.fault), std::string::npos) << message;
      // The message has to begin with the source and line, as in "B.xml:7: ", not merely contain
      // them.
      if (c.line > 0)
        EXPECT_EQ(message.rfind("B.xml:" + std::to_string(c.line) + ": ", 0), 0u) << message;
      else
        EXPECT_EQ(message.rfind("B.xml:", 0), 0u) << message;
    }
    // A load takes effect as a whole or not at all: library text and feature types have to be
    // those from before the attempt.
    EXPECT_EQ(bundled.model.saveKnowledgeLibraryToStr(), before);
    EXPECT_NE(bundled.model.getFeatureType("HOLE_ROUND_STRAIGHT"), nullptr);
  }

  // Files that are none: a file of a gigabyte (sparse, so the test writes nothing) is refused
  // from its size before it is read, a folder as what it is.
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "knowledge-size";
  // The folder bears the name of an XML file, so only a look at its kind on disk can tell it
  // apart.
  std::filesystem::create_directories(dir / "folder.xml");
  std::ofstream(dir / "huge.xml").close();
  // Resizing needs an existing file, hence the empty one made and closed just before. Its size
  // becomes 1073741824 bytes, four times the limit of 256 MB.
  std::filesystem::resize_file(dir / "huge.xml", std::uintmax_t(1) << 30);
  // The first pair spells out its type, and the second, given in bare braces, takes the same one.
  for (const auto& [file, fault] : {std::pair<const char*, const char*>{
                                        "huge.xml", "1073741824 bytes, more than a knowledge file"},
                                    {"folder.xml", "not a regular file"}})
  {
    SCOPED_TRACE(file);
    const std::string path = (dir / file).string();
    try
    {
      bundled.model.loadKnowledgeLibrary(path);
      ADD_FAILURE() << "loaded";
    }
    catch (const QivException& e)
    {
      // Here the whole message is compared. It has a path but no line, since the fault is found
      // before any text is parsed. Only the size message starts with a digit, and it alone gets
      // the ending with the limit.
      EXPECT_EQ(e.getMessage(), path + ": " + fault + (*fault == '1' ? " may hold (256 MB)" : ""));
    }
    EXPECT_EQ(bundled.model.saveKnowledgeLibraryToStr(), before);
  }
  // Removes the folder with the large file; a later run sets both up again.
  std::filesystem::remove_all(dir);
}

TEST(QivKnowledgeTest, FeatureTolerancesPerUnitSystem)
{
  QivFeatureTolerances tolerances;
  tolerances.loadFromFile(kBundled + "/feature_tolerances.xml");
  using U = QivFeatureTolerances::UnitSystem;
  // The metric value is compared exactly, the English one after conversion: 4e-5 times 25.4 is
  // 0.001016, which is within the 2e-5 allowed.
  EXPECT_EQ(tolerances.getTolerance(U::Metric, "Length"), 0.001);
  // English lengths are in inches: 4e-5 in is about a thousandth of a millimetre.
  EXPECT_NEAR(*tolerances.getTolerance(U::English, "Length") * 25.4, 0.001, 2e-5);
  // A tolerance that is not given comes back empty and not as 0, so callers have to check before
  // they use the value.
  EXPECT_EQ(tolerances.getTolerance(U::English, "Volume"), std::nullopt);
  const std::string saved = tolerances.saveToStr();
  // In turn: an unknown unit system, a negative value and one that is not a number. NaN fails all
  // order comparisons, so a test for "less than zero" alone would let it through.
  for (const char* bad : {
           "<FeatureTolerances format=\"1\"><UnitSystem name=\"Imperial\"/></FeatureTolerances>",
           "<FeatureTolerances format=\"1\"><UnitSystem name=\"Metric\"><Tolerance name=\"Length\" "
           "value=\"-1\"/></UnitSystem></FeatureTolerances>",
           "<FeatureTolerances format=\"1\"><UnitSystem name=\"Metric\"><Tolerance name=\"Length\" "
           "value=\"nan\"/></UnitSystem></FeatureTolerances>",
       })
  {
    SCOPED_TRACE(bad);
    EXPECT_THROW(tolerances.loadFromStr(bad, "T.xml"), QivException);
    // As with the libraries, a refused text must leave the tolerances loaded earlier in place.
    EXPECT_EQ(tolerances.saveToStr(), saved);
  }
  QivFeatureTolerances again;
  again.loadFromStr(saved, "saved");
  EXPECT_EQ(again.saveToStr(), saved);
}

TEST(QivKnowledgeTest, StepFeatureTestBaseCarriesTheStepMembersUnderTheBundledLibrary)
{
  using Step = QivFbmStepHoleFeature;
  QivDynObjectModel model;
  // The test's own base stands in for the bundled customization base here, and the bundled library
  // still has to find the classes it needs.
  model.loadCustomizationBase(std::string(MF_TEST_DATA_DIR) + "/fbm/step_features.xml");
  model.loadKnowledgeLibrary(kBundled + "/machining_knowledge.xml");
  const QivFbmFeatureType* hole   = model.getFeatureType("STEP2HOLE");
  const QivFbmFeatureType* pocket = model.getFeatureType("STEP2POCKET");
  ASSERT_NE(hole, nullptr);
  ASSERT_NE(pocket, nullptr);
  EXPECT_NE(model.getFeatureType("HOLE_ROUND_STRAIGHT"), nullptr);
  // A hole step's depth is that of the step before; a pocket step's its own.
  EXPECT_NE(hole->getMember(Step::M_Depth(1)), nullptr);
  // The two types number their depths differently: the hole has Depth(1) but no Depth(2), the
  // pocket Depth(2) but no Depth(1). Code that walks the steps cannot use one index for both.
  EXPECT_EQ(hole->getMember(Step::M_Depth(2), false), nullptr);
  EXPECT_NE(pocket->getMember(Step::M_Depth(2)), nullptr);
  EXPECT_EQ(pocket->getMember(Step::M_Depth(1), false), nullptr);
  // The diameter is a length with a tolerance, so its type is not the plain length class that
  // DIAMETER has in the bundled hole type.
  EXPECT_EQ(hole->getMember(Step::M_Diameter(2))->getType()->getName(),
            "Qiv.Tolerance<Qiv.Length>");
  // The names are built by the functions of the C++ class and looked up among the members read
  // from the file, so a change of spelling on either side fails here.
  for (const std::string& name :
       {Step::M_FacesCylinder(1), Step::M_FacesCylinder(2), Step::M_FacesBottom(1),
        Step::M_FacesChamfer(Step::Top, 0), Step::M_AngleChamfer(Step::Bottom, 2),
        Step::M_DepthChamfer(Step::Top, 1), Step::M_RadiusChamfer(Step::Bottom, 0),
        Step::M_AngleBottom(1)})
    EXPECT_NE(hole->getMember(name), nullptr) << name;
  // Index 0 adds no number to a name, as these two show.
  EXPECT_EQ(Step::M_FacesChamfer(Step::Top, 0), "FACES_TOP_CHAMFER");
  EXPECT_EQ(Step::M_Depth(0), "DEPTH");
  // STEP3HOLE1 has to derive directly from the two-step hole, while the thread type below may have
  // other classes between itself and the pocket.
  EXPECT_EQ(model.getFeatureType("STEP3HOLE1")->getSuper(), hole);
  const QivFbmFeatureType* thread = model.getFeatureType("STEP2POCKET_THREAD");
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(thread->inherits(pocket));
  EXPECT_EQ(thread->getMember(Step::M_Thread(0))->getType(), QivThreadClass::getInstance());
}
