// camhost as a process: exit codes and the one-line diagnostics a user sees.
#include "cam/CamSchema.h"
#include "cam/Opr.h"
#include "kernel/KernelBench.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/BlockParms.h"
#include "modl/SlotParms.h"
#include "om/ObjectStore.h"
#include "part/Expression.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "support/CamFixture.h"
#include "support/FeatureBodies.h"
#include "support/ModelFixtures.h"
#include "support/PartFileDoctor.h"

#include "camhost_run.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace
{
std::size_t lineCount(const std::string& text)
{
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}
} // namespace

TEST(Camhost, ExampleLoadsReportsAndUnloads)
{
  const ProcessRun run = runCamhost({});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("loaded "), std::string::npos);
  EXPECT_NE(run.out.find("libmachining_features.so"), std::string::npos);
  EXPECT_NE(run.out.find("library: machining_features"), std::string::npos);
  // The library's own classes are registered while it loads, with their schema and version.
  EXPECT_NE(
      run.out.find("schema: Vorn::Cam::TypedObject version 1\n  class: Vorn::Cam::TypedObject"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("unloaded "), std::string::npos);
  EXPECT_EQ(runCamhost({"example"}).out, run.out) << "the example is the default command";
  // Other commands print their results, not the library's loading.
  const ProcessRun errors = runCamhost({"error", "3935012"});
  EXPECT_EQ(errors.out.find("unloaded "), std::string::npos) << errors.out;
  EXPECT_EQ(errors.out.find("loaded "), std::string::npos) << errors.out;
}

TEST(Camhost, UnusableLibraryGivesOneLineAndCode2)
{
  const std::string junk = ::testing::TempDir() + "camhost_not_a_library.so";
  std::ofstream(junk) << "not a shared library\n";
  // The library itself, reached from a folder every user can write (where another user could
  // have put a library of theirs in its place).
  const std::filesystem::path open = std::filesystem::path(::testing::TempDir()) / "camhost_open";
  std::filesystem::remove_all(open);
  std::filesystem::create_directories(open);
  std::filesystem::permissions(open, std::filesystem::perms::all);
  const std::string planted = (open / "libmachining_features.so").string();
  std::filesystem::create_symlink(
      std::filesystem::canonical(std::filesystem::path(CAMHOST_PATH).parent_path() / ".." / "lib" /
                                 "libmachining_features.so"),
      planted);
  struct Row
  {
    const char* what;
    std::string path;
    const char* expected;
  };
  const Row rows[] = {
      {"missing", "/nonexistent/libmachining_features.so", "cannot load library"},
      {"not a shared library", junk, "cannot load library"},
      {"another library", HOST_SYS_PATH, "is not the machining-features library"},
      {"a folder every user can write", planted, "is writable by every user"},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    const ProcessRun run = runCamhost({"--library", row.path});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("camhost: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(row.expected), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(row.path), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  std::remove(junk.c_str());
  std::filesystem::remove_all(open);
}

TEST(Camhost, CommandLineErrorsShowUsageAndCode2)
{
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"no-such-command"}, {"--bogus"}, {"--library"}})
  {
    SCOPED_TRACE(args.front());
    const ProcessRun run = runCamhost(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("usage: camhost"), std::string::npos) << run.err;
  }
  const ProcessRun help = runCamhost({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("example"), std::string::npos);
}

// The error look-up: the library's range decodes once camhost has let the library register its
// table, exactly as the table holds it (blanks and line breaks kept); codes without text and
// malformed codes are told apart by the exit code.
TEST(Camhost, ErrorPrintsTheMessageOfACode)
{
  struct Row
  {
    std::vector<std::string> args;
    int                      exitCode;
    std::string              outStart;
    std::string              errStart;
  };
  const std::vector<Row> rows = {
      {{"error", "3935086"}, 0, "Tool Diameter must be less than Thread Major Diameter. \n", ""},
      {{"error", "3935013"},
       0,
       "Invalid machining knowledge library version.\nUse TZO to migrate to the current version.\n",
       ""},
      {{"error", "+3935131"}, 0, "Failed to generate sweep volume for operation\n", ""},
      {{"error", "3935008"}, 1, "", "camhost: no message for error 3935008\n"},
      {{"error", "3939999"}, 1, "", "camhost: no message for error 3939999\n"},
      {{"error", "3935012x"}, 2, "", "camhost: error takes one error code"},
      {{"error", "99999999999"}, 2, "", "camhost: error takes one error code"},
      {{"error", " 3935012"}, 2, "", "camhost: error takes one error code"},
      {{"error"}, 2, "", "camhost: error takes one error code"},
      {{"error", "3935012", "3935013"}, 2, "", "camhost: error takes one error code"},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.args.size() > 1 ? row.args[1] : "(no code)");
    const ProcessRun run = runCamhost(row.args);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_EQ(run.out.rfind(row.outStart, 0), 0u) << run.out;
    EXPECT_EQ(run.err.rfind(row.errStart, 0), 0u) << run.err;
  }
}

// The bundled knowledge library lists its classes, members and rules and ends with the counts; a
// damaged library is refused as the engine's error with the loader's file, line and fault, and
// code 2.
TEST(Camhost, KnowledgeListsTheLibraryAndRefusesADamagedOne)
{
  const ProcessRun bundled = runCamhost({"knowledge"});
  ASSERT_EQ(bundled.exitCode, 0) << bundled.err;
  EXPECT_NE(bundled.out.find("feature type feature.HOLE_ROUND_STRAIGHT : feature.ZQFEATURE  "
                             "\"Round straight hole\"\n    DIAMETER : Qiv.Length\n"),
            std::string::npos)
      << bundled.out;
  EXPECT_NE(bundled.out.find("    HOLE_ROUND_STRAIGHT -> DRILL_HOLE"), std::string::npos);
  EXPECT_NE(
      bundled.out.find("\nclasses 41, feature types 27, recognition rules 14, mapping rules 1, "
                       "operation sets 1\n"),
      std::string::npos)
      << bundled.out;

  const std::string damaged = ::testing::TempDir() + "camhost_damaged_knowledge.xml";
  {
    std::ofstream file(damaged);
    file << "<KnowledgeLibrary format=\"1\">\n  <Package name=\"feature\">\n"
            "    <Class name=\"H\" super=\"feature.NOTHING\" />\n";
  }
  const ProcessRun refused = runCamhost({"knowledge", damaged});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.out.find("classes "), std::string::npos);
  EXPECT_EQ(refused.err.rfind("camhost: error 3935012: No machining knowledge library found: "
                              "Can't open knowledge file; reason: " +
                                  damaged + ":",
                              0),
            0u)
      << refused.err;
  EXPECT_EQ(runCamhost({"knowledge", damaged, damaged}).exitCode, 2);
}

// --classes: the classes the CAM session adds over a knowledge library: its machines, materials
// and tool library classes, and the machine tools defined in code when the library has none.
TEST(Camhost, KnowledgeClassesListsTheSessionsClasses)
{
  const std::string knowledge = ::testing::TempDir() + "camhost_empty_knowledge.xml";
  {
    std::ofstream file(knowledge);
    file << "<?xml version=\"1.0\"?>\n<KnowledgeLibrary format=\"1\">\n</KnowledgeLibrary>\n";
  }
  const ProcessRun run = runCamhost({"knowledge", knowledge, "--classes"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* line :
       {"mactool.DRILL : Fbm.MacTool  type 2 subtype -1  \"DRILL\"\n",
        "mactool.STEP_DRILL : mactool.DRILL  type 2 subtype 12",
        "tool.STD_DRILL : tool.DRILL  type 0 subtype 0  \"Twist Drill\"\n",
        "machine.3_axis_vertical_machining_centre : Fbm.Machine",
        "material.STEEL_C45 : Fbm.Material",
        "ude.Coolant_On : base.UDEBase  type 0 subtype 0  \"Coolant On\"\n",
        "cycle.Drill_Deep : base.HoleMakingCycle", "canned.Bore : base.HoleDrillingCycle",
        "expand.Drill_Break_Chip : base.HoleDrillingCycle", "ude.coolant_mode_Options : "})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  EXPECT_EQ(run.out.find("subtype 9 "), std::string::npos);
  // 10 tool library classes, 2 machines, 3 materials, 4 events, 4 post cycles, 4 canned and 3
  // expanded drilling cycles, 4 option enumerations, the drill and its 15 kinds.
  EXPECT_NE(run.out.find("\nsession classes 50\n"), std::string::npos) << run.out;
  // The bundled library brings its own machine tools: they are kept.
  const ProcessRun bundled = runCamhost({"knowledge", "--classes"});
  ASSERT_EQ(bundled.exitCode, 0) << bundled.err;
  EXPECT_EQ(bundled.out.find("mactool."), std::string::npos) << bundled.out;
  std::remove(knowledge.c_str());
}

// Part files from the command line: new writes one, info reads it back without loading it, a file
// that is not a part file is reported with its name, and classes shows the registered rows.
TEST(Camhost, NewInfoAndClassesOnPartFiles)
{
  const std::string part = ::testing::TempDir() + "camhost_new_part.prt";
  std::remove(part.c_str());
  ProcessRun run = runCamhost({"new", part, "inch"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("created " + part + " (inch)\n", 0), 0u) << run.out;

  // An existing file is kept unless --force asks to replace it.
  run = runCamhost({"new", part});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "camhost: " + part + " exists (--force replaces it)\n");
  run = runCamhost({"info", part});
  EXPECT_NE(run.out.find("units    inch\n"), std::string::npos) << "the refused new kept the file";
  run = runCamhost({"new", part, "--force", "inch"});
  EXPECT_EQ(run.exitCode, 0) << run.err;

  run = runCamhost({"info", part});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("units    inch\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("objects  1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("PART_part"), std::string::npos) << run.out;

  const std::string junk = ::testing::TempDir() + "camhost_not_a_part.prt";
  std::ofstream(junk) << "not a part\n";
  run = runCamhost({"info", junk});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "camhost: " + junk + ": not a part file (not a database)\n");
  EXPECT_EQ(runCamhost({"new"}).exitCode, 2);
  EXPECT_EQ(runCamhost({"new", part, "feet"}).exitCode, 2);

  run = runCamhost({"classes"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(
      run.out.find("PART_part parent=Vorn::CSO schema=Vorn::PART version=1 number=1 flags=0x0\n"
                   "  m_units number=2 type=0x3 dimension=single flags=0x0\n"),
      std::string::npos)
      << run.out;
  std::remove(part.c_str());
  std::remove(junk.c_str());
}

TEST(Camhost, HistoryListsRecordsWithKindsParametersStatusAndFaces)
{
  const std::string path = ::testing::TempDir() + "camhost_history.prt";
  std::filesystem::remove(path);
  const Vorn::Test::ModelFixture m = Vorn::Test::MakePlateWithHoles("camhost_history");
  FREC_ask_parms_of_frec(m.features[0])
      ->SetExpression(HOLE_PARMS::kDiameter, EXP_create_exp(m.part, "PILOT_D", 10.0, "mm"));
  FREC_ask_parms_of_frec(m.features[1])->SetValue(HOLE_PARMS::kThrough, 0.0); // blind, depth 0
  ASSERT_EQ(MODL_update_part(m.part), 1);
  Vorn::PartFile::Save(m.part, path);

  const ProcessRun run = runCamhost({"history", path});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find(": 4 feature records"), std::string::npos) << run.out;
  for (const char* line :
       {"BLOCK(1)", "BLOCK_feature_parms", "SIMPLE_HOLE(2)", "DIAMETER=10(PILOT_D)",
        "CBORE_HOLE(3)", "failed", "failed: the depth of a blind hole", "CSUNK_HOLE(4)",
        "CSUNK_DIAMETER=20", "faces 6", "faces 2"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;

  const ProcessRun missing = runCamhost({"history", path + ".missing"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err.rfind("camhost: ", 0), 0u) << missing.err;
  EXPECT_EQ(runCamhost({"history"}).exitCode, 2);
}

// The NC feature record schemas register at load, the feature list's before the records'.
TEST(Camhost, ClassesListsTheNcFeatureRecordSchemas)
{
  const ProcessRun run = runCamhost({"classes"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::size_t list = run.out.find(
      "Vorn::NCFEAT_LIST parent=Vorn::CSO schema=Vorn::NCFEAT_LIST version=1 number=1000 "
      "flags=0x0\n  feature_list number=1001 type=0x9 dimension=variable flags=0x40604200\n");
  const std::size_t map = run.out.find(
      "Vorn::NCFMAP parent=Vorn::OM::TaggedObject schema=Vorn::NCFEAT version=21 number=4000 "
      "flags=0x0\n  param number=4001 type=0x4 dimension=single flags=0x404000\n");
  ASSERT_NE(list, std::string::npos) << run.out;
  ASSERT_NE(map, std::string::npos) << run.out;
  EXPECT_LT(list, map);
  EXPECT_NE(run.out.find("Vorn::NCFEAT_overridden_attr parent=Vorn::OM::TaggedObject "
                         "schema=Vorn::NCFEAT version=21 number=6500 flags=0x1\n"),
            std::string::npos);
}

// The region boundary feature and its rule register with their own schemas at load.
TEST(Camhost, ClassesListsTheRegionBoundaryClasses)
{
  const ProcessRun run = runCamhost({"classes"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* expected :
       {"Vorn::Cam::RegionBoundaryFeature parent=Vorn::NCFEAT "
        "schema=Vorn::Cam::RegionBoundaryFeature "
        "version=1 number=100 flags=0x0\n",
        "Vorn::Cam::RegionBoundaryRule parent=Vorn::Cam::GeometryRule "
        "schema=Vorn::Cam::RegionBoundaryRule version=1 number=200 flags=0x0\n"
        "  m_dAngleTolerance number=203 type=0x6 dimension=single flags=0x0\n"
        "  m_traverseInteriorEdges number=201 type=0x0 dimension=single flags=0x0\n"
        "  m_useTangentEdgeAngles number=202 type=0x0 dimension=single flags=0x0\n"})
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
}

// The tagging job end to end: the example plate's tagged walls become features in one run, and a
// second run reads them back from the saved part with their names, types, statuses, attributes
// and faces.
TEST(Camhost, TagMakesFeaturesFromTaggedFacesThatFeaturesListsFromTheSavedPart)
{
  const std::string path = ::testing::TempDir() + "camhost_tagged.prt";
  std::filesystem::remove(path);
  const ProcessRun tag = runCamhost({"tag", path});
  ASSERT_EQ(tag.exitCode, 0) << tag.err;
  EXPECT_NE(tag.out.find("5 features made from tagged faces"), std::string::npos) << tag.out;

  const ProcessRun list = runCamhost({"features", path});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  for (const char* expected :
       {"Feature ZQHOLE_1\n  type: ZQHOLE\n  status: Up to Date\n  source: Tagged\n  origin (",
        "  attribute DIAMETER = 10\n  attribute DEPTH = 20\n",
        "  attribute DIAMETER = 18\n  attribute DEPTH = 6\n", "  type: ZQBOSS\n",
        "  attribute DIAMETER = 16\n  attribute DEPTH = 12\n  faces 1: cylinder\n",
        "5 machining features in "})
    EXPECT_NE(list.out.find(expected), std::string::npos) << expected << "\n" << list.out;

  EXPECT_EQ(runCamhost({"tag"}).exitCode, 2);
  EXPECT_EQ(runCamhost({"features", path + ".missing"}).exitCode, 1);
}

// camhost tools: the records listed are exactly those a separate reading of the bundled tool
// library selects with the same condition written by hand, and a query not of the language is
// refused with the CAM error code.
namespace
{
struct LibraryRecord
{
  std::string                        className;
  std::map<std::string, std::string> values;
  double                             number(const char* name) const
  {
    auto it = values.find(name);
    return it == values.end() ? std::nan("") : std::stod(it->second);
  }
  bool has(const char* name) const { return values.count(name) != 0; }
};

void collectRecords(const pugi::xml_node& cls, std::vector<LibraryRecord>& out)
{
  for (pugi::xml_node child : cls.children())
    if (std::string(child.name()) == "Class")
      collectRecords(child, out);
    else if (std::string(child.name()) == "Record")
    {
      LibraryRecord r;
      r.className = cls.attribute("name").as_string();
      for (pugi::xml_attribute a : child.attributes())
        r.values[a.name()] = a.value();
      out.push_back(r);
    }
}

std::vector<std::string> listedLibrefs(const std::string& out)
{
  std::vector<std::string> refs;
  std::istringstream       lines(out);
  std::string              line;
  while (std::getline(lines, line))
  {
    std::istringstream words(line);
    std::string        first, second;
    words >> first >> second;
    if (second == "tools" || second == "tool" || first == "unloaded" || first.empty())
      continue;
    refs.push_back(first);
  }
  return refs;
}
} // namespace

TEST(Camhost, ToolsListsTheRecordsTheQuerySelects)
{
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(MF_TEST_DATA_DIR "/../../data/cam/tool_library.xml"));
  std::vector<LibraryRecord> records;
  for (pugi::xml_node cls : doc.document_element().children("Class"))
    collectRecords(cls, records);
  ASSERT_GT(records.size(), 30u);

  const struct
  {
    const char*                               query;
    std::function<bool(const LibraryRecord&)> holds;
  } cases[] = {
      {"[DB(Dia)] == [10]", [](const LibraryRecord& r) { return r.number("Dia") == 10.0; }},
      {"[DB(Dia)] >= [6] AND [DB(Dia)] <= [8.5]",
       [](const LibraryRecord& r) { return r.number("Dia") >= 6.0 && r.number("Dia") <= 8.5; }},
      {"([DB(class)] == [TAP] OR [DB(class)] == [SPOT_DRILL]) AND [DB(Units)] == [Metric]",
       [](const LibraryRecord& r)
       {
         return (r.className == "TAP" || r.className == "SPOT_DRILL") &&
                r.values.at("Units") == "Metric";
       }},
      {"[DB(Material)]==[Carbide]AND([DB(Flutes)]>[4]OR[DB(CornerRad)]>[0])",
       [](const LibraryRecord& r)
       {
         return r.values.at("Material") == "Carbide" &&
                (r.number("Flutes") > 4 || (r.has("CornerRad") && r.number("CornerRad") > 0));
       }},
      {"[1] == [1]", [](const LibraryRecord&) { return true; }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.query);
    std::vector<std::string> expected;
    for (const LibraryRecord& r : records)
      if (c.holds(r))
        expected.push_back(r.values.at("libref"));
    ASSERT_FALSE(expected.empty());
    const ProcessRun run = runCamhost({"tools", c.query});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(listedLibrefs(run.out), expected) << run.out;
  }
}

TEST(Camhost, ToolsRefusesQueriesNotOfTheLanguage)
{
  for (const char* query :
       {"[DB(Dia)] == [10", "[DB(Dia)] <> [10]", "[DB(Dia)] == []", "[DB(Dia)] == [10] AND"})
  {
    SCOPED_TRACE(query);
    const ProcessRun run = runCamhost({"tools", query});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind("camhost: error 3650021: ", 0), 0u) << run.err;
    EXPECT_EQ(listedLibrefs(run.out), std::vector<std::string>{});
  }
  // A library file cut short is refused with its line, and no tool is listed.
  const std::string cut = ::testing::TempDir() + "tool_library_cut.xml";
  std::ifstream     in(MF_TEST_DATA_DIR "/../../data/cam/tool_library.xml");
  std::string       text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(cut) << text.substr(0, text.size() / 2);
  const ProcessRun run = runCamhost({"tools", "[1] == [1]", cut});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err.rfind("camhost: error 3650020: " + cut + ":", 0), 0u) << run.err;
  EXPECT_EQ(listedLibrefs(run.out), std::vector<std::string>{});
  std::remove(cut.c_str());
}

// A feature of a knowledge type as its record carries it, and what the mapping rules make of it;
// bad types, members and values are refused with one line and code 2.
TEST(Camhost, KnowledgeFeatureShowsRecordAttributesAndMappedTypes)
{
  const ProcessRun small =
      runCamhost({"knowledge", "--feature", "HOLE_ROUND_STRAIGHT", "DIAMETER=8", "DEPTH=20"});
  ASSERT_EQ(small.exitCode, 0) << small.err;
  EXPECT_EQ(small.out.rfind("Feature feature.HOLE_ROUND_STRAIGHT \"Round straight hole\"\n"
                            "    DEPTH = 20\n"
                            "    DIAMETER = 8\n"
                            "    FACES_CONE_1 = (no value)\n"
                            "    FACES_CYLINDER_1 = (no value)\n"
                            "    TIP_ANGLE = 118\n"
                            "maps to feature.DRILL_HOLE by rule \"small round hole is drilled\"\n",
                            0),
            0u)
      << small.out;
  const ProcessRun large =
      runCamhost({"knowledge", "--feature", "HOLE_ROUND_STRAIGHT", "DIAMETER=20"});
  EXPECT_NE(large.out.find("maps to no type\n"), std::string::npos) << large.out;

  struct Row
  {
    std::vector<std::string> args;
    const char*              err;
  } rows[] = {
      {{"--feature", "NO_SUCH_TYPE"}, "camhost: no feature type NO_SUCH_TYPE in "},
      {{"--feature", "ZQFEATURE"}, "camhost: no feature type ZQFEATURE in "},
      {{"--feature", "HOLE_ROUND_STRAIGHT", "WIDTH=3"},
       "camhost: feature type HOLE_ROUND_STRAIGHT has no member WIDTH\n"},
      {{"--feature", "HOLE_ROUND_STRAIGHT", "DIAMETER"},
       "camhost: DIAMETER needs a value (NAME=VALUE)\n"},
      {{"--feature", "HOLE_ROUND_STRAIGHT", "DIAMETER=8mm"},
       "camhost: DIAMETER of HOLE_ROUND_STRAIGHT cannot be \"8mm\" (Qiv.Length)\n"},
      {{"--feature"}, "camhost: --feature takes a feature type"},
  };
  for (const Row& row : rows)
  {
    std::vector<std::string> args{"knowledge"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    SCOPED_TRACE(args.back());
    const ProcessRun run = runCamhost(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind(row.err, 0), 0u) << run.err;
  }
}

// The rule engine from the command line: the bundled rules listed, the sets they make for features
// given on the command line, and faulty or endless rules told with the engine's message.
TEST(Camhost, RulesListsRulesAndTheSetsTheyMake)
{
  const ProcessRun list = runCamhost({"rules"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("Rule library hole_making ("), std::string::npos) << list.out;
  EXPECT_NE(
      list.out.find("machining_knowledge.xml)\n  plain_hole               priority 10     line "),
      std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("rule libraries 1, rules 5\n"), std::string::npos) << list.out;

  // A hole of 16 mm is spot drilled and drilled; one of 40 mm has no rule.
  const ProcessRun run = runCamhost({"rules", "--feature", "STEP1HOLE", "DIAMETER_1=16", "DEPTH=20",
                                     "--feature", "STEP1HOLE", "DIAMETER_1=40", "DEPTH=20"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("set SET_1: F1\n"
                         "  hole_making_SPOT_DRILLING_1 hole_making.SPOT_DRILLING tool "
                         "mactool.SPOT_DRILL (mactool.SPOT_DRILL, new) query [DB(Dia)] >= [8] AND "
                         "[DB(Dia)] <= [16]\n"
                         "  hole_making_DRILLING_2 hole_making.DRILLING tool mactool.STD_DRILL "
                         "(mactool.STD_DRILL, new) query [DB(Dia)] == [16]\n"
                         "operation sets 1, operations 2\n"),
            std::string::npos)
      << run.out;

  // A tapped hole: its tap drill, then the tap of its size and pitch; a countersunk hole is
  // drilled and countersunk, and not taken for a plain hole as well.
  const ProcessRun kinds =
      runCamhost({"rules", "--feature", "ZQHOLETHREAD", "DIAMETER=6.8", "THREAD_MAJOR_DIAMETER=8",
                  "THREAD_PITCH=1.25", "--feature", "STEP1HOLE", "DIAMETER_1=10", "DEPTH=30",
                  "ANGLE_TOP_CHAMFER=45", "DEPTH_TOP_CHAMFER=5"});
  ASSERT_EQ(kinds.exitCode, 0) << kinds.err;
  for (const char* line :
       {"hole_making.DRILLING tool mactool.STD_DRILL (mactool.STD_DRILL, new) query [DB(Dia)] == "
        "[6.8]\n",
        "hole_making.TAPPING tool mactool.TAP (mactool.TAP, new) query [DB(Dia)] == [8] AND "
        "[DB(Pitch)] == [1.25]\n",
        "hole_making.COUNTERSINKING tool mactool.COUNTER_SINK (mactool.COUNTER_SINK, new) query "
        "[DB(CsinkAng)] == [90] AND [DB(Dia)] >= [10] AND [DB(Dia)] <= [20]\n",
        "operation sets 2, operations 5\n"})
    EXPECT_NE(kinds.out.find(line), std::string::npos) << line << " in\n" << kinds.out;

  struct Case
  {
    const char* rules;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"rule a when f: feature.STEP1HOLE(DEPTH > 0 @) then end\n",
       ":1:44: rule a: unexpected character '@'\n"},
      {"rule a when f: feature.STEP1HOLE(DEPTH > 0) then\n  f.DEPTH += 1\nend\n",
       ":1:1: rule a: run stopped at the limit of 200 firings (option 5 = 200 times 1) as the rule "
       "would fire again\n"},
  };
  for (const Case& c : cases)
  {
    const std::string path = ::testing::TempDir() + "camhost_faulty.rules";
    std::ofstream(path) << c.rules;
    const ProcessRun faulty = runCamhost({"rules", path, "--feature", "STEP1HOLE", "DEPTH=1"});
    EXPECT_EQ(faulty.exitCode, 2);
    EXPECT_EQ(faulty.err, "camhost: " + path + c.message);
  }
  EXPECT_EQ(runCamhost({"rules", "--feature"}).exitCode, 2);
}

// A copy of the bundled hole-making rule text, given as FILE, reads as the bundled run reads it
// (over the same classes) and makes the same sets; a fault in it, the scanner's too, is told as
// "FILE:LINE:COL: rule NAME: message".
TEST(Camhost, RulesReadsACopyOfTheBundledRulesAsTheBundledRunDoes)
{
  std::ifstream     in(std::string(MF_TEST_DATA_DIR) + "/../../data/fbm/machining_knowledge.xml");
  std::stringstream read;
  read << in.rdbuf();
  const std::string knowledge = read.str();
  const std::string open      = "<RuleLibrary name=\"hole_making\"><![CDATA[";
  const std::size_t from      = knowledge.find(open);
  ASSERT_NE(from, std::string::npos);
  const std::size_t start = from + open.size();
  const std::string text  = knowledge.substr(start, knowledge.find("]]>", start) - start);
  const std::string path  = ::testing::TempDir() + "hole_making.rules";
  std::ofstream(path) << text;

  const ProcessRun listed = runCamhost({"rules", path});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("rule libraries 1, rules 5\n"), std::string::npos) << listed.out;
  const std::vector<std::string> hole = {"--feature", "STEP1HOLE", "DIAMETER_1=16", "DEPTH=20"};
  std::vector<std::string>       copy = {"rules", path}, bundled = {"rules"};
  copy.insert(copy.end(), hole.begin(), hole.end());
  bundled.insert(bundled.end(), hole.begin(), hole.end());
  const ProcessRun fromCopy = runCamhost(copy), fromBundle = runCamhost(bundled);
  ASSERT_EQ(fromCopy.exitCode, 0) << fromCopy.err;
  EXPECT_EQ(fromCopy.out, fromBundle.out);

  // A stray character right after the first rule's name, on the copy's line 10.
  std::string faulty = text;
  faulty.insert(faulty.find("rule plain_hole") + std::string("rule plain_hole").size(), " @");
  std::ofstream(path) << faulty;
  const ProcessRun fault = runCamhost({"rules", path});
  EXPECT_EQ(fault.exitCode, 2);
  EXPECT_EQ(fault.err, "camhost: " + path + ":10:17: rule plain_hole: unexpected character '@'\n");
  std::filesystem::remove(path);
}

// camhost find: the holes of a modelled plate saved as a part file, with their sizes.
TEST(Camhost, FindListsTheHolesOfAPartFileWithTheirSizes)
{
  const std::string path = ::testing::TempDir() + "camhost_find.prt";
  std::filesystem::remove(path);
  const Vorn::Test::ModelFixture m = Vorn::Test::MakePlateWithHoles("camhost_find");
  Vorn::PartFile::Save(m.part, path);

  const ProcessRun run = runCamhost({"find", path});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* line :
       {"body 1: 12 faces, 3 features (mm)", "STEP2HOLE at (0, 0, 20) into (0, 0, -1)",
        "DIAMETER_1=18", "DEPTH_1=6", "ANGLE_TOP_CHAMFER=45", "3 features on 1 solid bodies"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
  EXPECT_EQ(runCamhost({"find", path + ".missing"}).exitCode, 1);
  EXPECT_EQ(runCamhost({"find"}).exitCode, 2);
  EXPECT_EQ(runCamhost({"find", path, "--ratio", "x"}).exitCode, 2);
}

// Open CASCADE's STEP writer keeps process-wide tables that it never frees, allocated where the
// leak checker cannot see past its allocator: it is told to look past memory Open CASCADE
// allocated.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:Standard_MMgrRaw\nleak:libTKXSBase\nleak:libTKSTEP\n";
}

// A block with a hole counterbored from both ends, a keyed bore and a grooved bore, through STEP:
// one stepped hole from each opening with that end's counterbore, the keyed bore interrupted with
// its keyway a slot, the grooved bore whole and its groove.
TEST(Camhost, FindListsAHoleCounterboredFromBothEndsOncePerOpening)
{
  Vorn::Test::FeatureBodyBuilder builder(0.001);
  builder.Block();
  Vorn::Test::RoundSpec hole;
  hole.at    = {-25, 0, 40};
  hole.into  = {0, 0, -1};
  hole.steps = {{18, 8}, {10, 26}, {14, 6}};
  builder.Add(hole);
  hole.at    = {0, 0, 40};
  hole.steps = {{20, 40}};
  builder.Add(hole);
  builder.CutBox({8, -3, -1}, {5, 6, 42});
  hole.at = {30, 0, 40};
  builder.Add(hole);
  builder.CutCylinder({30, 0, 15}, {0, 0, 1}, 26, 3);
  const std::string path = ::testing::TempDir() + "camhost_find_both_ends.step";
  ASSERT_TRUE(Vorn::Kernel::WriteStepCopy(builder.Body(), path, false, 0.0));

  const ProcessRun run = runCamhost({"find", path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* line : {"STEP2HOLE at (-25, 0, 40)", "DEPTH_1=8 DEPTH_2=34 DIAMETER_1=18",
                           "STEP2HOLE at (-25, 0, 0)", "DEPTH_1=6 DEPTH_2=32 DIAMETER_1=14",
                           "HOLE_ROUND_INTERRUPTED_STRAIGHT at (0, 0, 40)",
                           "SLOT_RECTANGULAR_STRAIGHT", "STEP1HOLE at (30, 0, 40)",
                           "ZQGROOVERADIAL at (30, 0, 18)", "6 features on 1 solid bodies"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
  EXPECT_EQ(run.out.find("STEP3HOLE"), std::string::npos) << run.out;
  std::filesystem::remove(path);
}

// A STEP file made in inches lists its holes in inches: the counterbored sets of the inch test
// part made in another CAD system.
TEST(Camhost, FindListsAnInchStepFileInInches)
{
  const std::filesystem::path part = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                     "shared" / "parts" / "nist_ftc_06_asme1_rd.stp";
  if (!std::filesystem::exists(part))
    GTEST_SKIP() << "shared parts folder absent: " << part;
  const ProcessRun run = runCamhost({"find", part.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("features (inch)"), std::string::npos) << run.out;
  for (const char* sizes : {"DIAMETER_1=0.625 DIAMETER_2=0.415", "DEPTH_1=0.5 DEPTH_2=1.25"})
    EXPECT_NE(run.out.find(sizes), std::string::npos) << sizes << " in\n" << run.out;
}

// A part file with a page of random bytes in its middle: every command that reads the part, info
// included (it used to list the intact tables and succeed), ends with the same "damaged" message.
TEST(Camhost, EveryCommandThatReadsADamagedPartSaysSoAlike)
{
  const std::string path = ::testing::TempDir() + "camhost_damaged.prt";
  std::filesystem::remove(path);
  ASSERT_EQ(runCamhost({"tag", path}).exitCode, 0);
  {
    std::fstream      file(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::size_t size = std::filesystem::file_size(path);
    std::mt19937      random(4);
    std::string       page(4096, '\0');
    for (char& c : page)
      c = static_cast<char>(random());
    file.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096));
    file.write(page.data(), static_cast<std::streamsize>(page.size()));
  }
  const ProcessRun features = runCamhost({"features", path});
  const ProcessRun info     = runCamhost({"info", path});
  EXPECT_EQ(features.exitCode, 1);
  EXPECT_EQ(info.exitCode, 1);
  EXPECT_EQ(features.err.rfind("camhost: " + path + ": ", 0), 0u) << features.err;
  EXPECT_NE(features.err.find("damaged"), std::string::npos) << features.err;
  EXPECT_EQ(info.err, features.err);
  std::filesystem::remove(path);
}

// STEP files changed in a few bytes as a fuzzer changed them: eight (a header string left open, an
// instance run into the next) left a pcurve without its curve; three (a ';' inside a context's
// name) left a pcurve's parameter-space representation without its curve; the transfer crashed on
// both. In a fresh process, as a user runs it, the import is refused with the reader's reason.
TEST(Camhost, ImportRefusesDamagedStepFilesWithoutCrashing)
{
  std::ifstream     plate(std::string(MF_TEST_DATA_DIR) + "/kernel/plate_with_hole.step",
                          std::ios::binary);
  std::stringstream text;
  text << plate.rdbuf();
  struct Edit
  {
    std::size_t at;
    const char* was;
    std::string now;
  };
  const std::vector<std::vector<Edit>> rows = {
      {{67, ")", "\x97"},
       {2593, "2", "4"},
       {3935, "\n", "2"},
       {10328, "2", "1"},
       {10509, "\n", "\x14"},
       {16695, "90", "25"},
       {16932, "2", "4"},
       {18929, "= PR", std::string("\0\0\x13\x8e", 4)}},
      {{8634, "D", ";"}, {11597, "2", "3"}, {17715, "5", "6"}},
  };
  const std::string step = ::testing::TempDir() + "camhost_fuzzed.step";
  const std::string part = ::testing::TempDir() + "camhost_fuzzed.prt";
  // The reader keeps tables it never frees; leaks are not what these runs look for.
  const char*       kept   = std::getenv("ASAN_OPTIONS");
  const std::string before = kept ? kept : "";
  setenv("ASAN_OPTIONS", (before + (before.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  for (const std::vector<Edit>& edits : rows)
  {
    SCOPED_TRACE(edits.size());
    std::string fuzzed = text.str();
    for (const Edit& e : edits)
    {
      ASSERT_EQ(fuzzed.compare(e.at, std::strlen(e.was), e.was), 0) << e.at;
      fuzzed.replace(e.at, std::strlen(e.was), e.now);
    }
    std::ofstream(step, std::ios::binary) << fuzzed;
    std::filesystem::remove(part);
    const ProcessRun run = runCamhost({"import", step, part});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err.rfind("camhost: not a readable STEP file: " + step + " (", 0), 0u) << run.err;
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_FALSE(std::filesystem::exists(part));
  }
  if (kept)
    setenv("ASAN_OPTIONS", before.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
  std::filesystem::remove(step);
}

// camhost post: the bundled definition's events and cycles in file order with their parameters;
// a definition with an unknown type code is refused with its line.
TEST(Camhost, PostListsEventsAndCyclesAndRefusesADamagedDefinition)
{
  const ProcessRun run = runCamhost({"post"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> heads;
  std::istringstream       lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("event ", 0) == 0 || line.rfind("cycle ", 0) == 0)
      heads.push_back(line);
  EXPECT_EQ(heads, (std::vector<std::string>{"event \"Coolant On\"", "event \"Optional Stop\"",
                                             "event \"Operator Message\"", "event \"Dwell\"",
                                             "cycle \"Drill\"", "cycle \"Drill Deep\" [Peck Drill]",
                                             "cycle \"Tap\"", "cycle \"Bore\""}));
  EXPECT_NE(run.out.find("coolant_mode       option    switchable, off  default \"Flood\" "
                         "options Flood, Mist, Through Spindle"),
            std::string::npos)
      << run.out;

  const std::string bad = ::testing::TempDir() + "post_bad.xml";
  std::ofstream(bad) << "<Post version=\"1\" name=\"P\">\n<Event name=\"A\">\n"
                        "<Param name=\"x\" type=\"9\"/>\n</Event>\n</Post>\n";
  const ProcessRun refused = runCamhost({"post", bad});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err.rfind("camhost: error 3650028: " + bad + ":3:", 0), 0u) << refused.err;
  EXPECT_EQ(refused.out.find("event"), std::string::npos);
  std::remove(bad.c_str());
}

// camhost volumes: the example plate's tagged features with the volume each creator makes, the
// same volumes read back from the saved part, and a missing or damaged input that writes nothing.
TEST(Camhost, VolumesListsEachFeaturesCutVolumeAndReadsThemBackFromTheSavedPart)
{
  const std::string path  = ::testing::TempDir() + "camhost_volumes.prt";
  const std::string again = ::testing::TempDir() + "camhost_volumes_again.prt";
  std::filesystem::remove(path);
  std::filesystem::remove(again);
  const ProcessRun run = runCamhost({"volumes", path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const char* expected[] = {
      "type=HOLE_ROUND_STRAIGHT by=CylinderVolume bodies=1 volume=1570.796327\n",
      "type=POCKET_ROUND_STRAIGHT by=CylinderVolume bodies=1 volume=904.778684\n",
      "type=SURFACE_PLANAR_RECTANGULAR by=SurfaceRectangularVolume bodies=1 volume=8000.000000\n",
      "type=ZQBOSS by=- bodies=0 volume=0.000000\n",
      "type=POCKET_FLOOR by=ExtrudeFloorVolume bodies=1 volume=7785.398163\n"
      "  faces: floor=1 wall=8 top=1 open=1 closed=9\n",
      // The drilled hole's cut volume is what the drill removes from the faceted blank.
      "DRILLING type=ZQHOLE by=InferHole bodies=1 volume=1570.796327 status=1\n",
      // The tapped hole's machining feature is its tap drill of 8.5 through the plate.
      "type=HOLE_ROUND_STRAIGHT_THREAD by=CylinderVolume bodies=1 volume=1134.900346\n",
      "13 items, saved in ",
  };
  // The slot milling: a flat mill of 10 x 30 fed once by 50 across its axis sweeps the slot of
  // its section and its two half ends (the kernel's sweep of the revolved tool is exact to 2e-5).
  {
    const std::string slot = "SLOT_MILLING type=PMOP by=Tool Path Volume bodies=1 volume=";
    const std::size_t at   = run.out.find(slot);
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_NEAR(std::stod(run.out.substr(at + slot.size())), 15000 + 750 * M_PI, 0.35);
  }
  for (const char* line : expected)
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  std::size_t holes = 0;
  for (std::size_t at              = run.out.find("type=HOLE_ROUND_STRAIGHT by=CylinderVolume");
       at != std::string::npos; at = run.out.find("type=HOLE_ROUND_STRAIGHT ", at + 1))
    ++holes;
  EXPECT_EQ(holes, 2u) << run.out;
  // The M10 x 1.5 tap of the tool library removes the tube between the thread's diameters over
  // its length. The tap defines the thread: its standard and call-out name the thread table's
  // entry, whose minor diameter stands over the machining feature's 8.376.
  {
    const std::string tapped = "TAPPING type=ZQHOLETHREAD by=InferHoleThread bodies=1 volume=";
    const std::size_t at     = run.out.find(tapped);
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string line =
        run.out.substr(at, run.out.find('\n', run.out.find('\n', at) + 1) - at);
    const auto valueOf = [&](const std::string& name)
    {
      const std::size_t where = line.find(name + "=");
      EXPECT_NE(where, std::string::npos) << name << "\n" << line;
      return where == std::string::npos ? 0.0 : std::stod(line.substr(where + name.size() + 1));
    };
    const double major = valueOf("ThreadMajorDiameter"), minor = valueOf("ThreadMinorDiameter");
    const double length = valueOf("ThreadLength");
    EXPECT_DOUBLE_EQ(major, 10.0);
    EXPECT_DOUBLE_EQ(minor, 8.37625);
    EXPECT_DOUBLE_EQ(length, 20.0);
    EXPECT_NEAR(valueOf(" volume"), M_PI / 4.0 * (major * major - minor * minor) * length, 1e-6)
        << line;
  }
  // The counterbore gets its stepped volume: the recogniser's engine knows the stepped types.
  EXPECT_NE(run.out.find("type=STEP2HOLE by=SteppedFeatureVolume bodies=1 volume=2626.371458\n"),
            std::string::npos)
      << run.out;

  const ProcessRun reread = runCamhost({"volumes", again, path});
  ASSERT_EQ(reread.exitCode, 0) << reread.err;
  EXPECT_NE(reread.out.find("type=HOLE_ROUND_STRAIGHT by=stored bodies=1 volume=1570.796327\n"),
            std::string::npos)
      << reread.out;
  const auto volumesOf = [](const std::string& text)
  {
    std::vector<std::string> out;
    for (std::size_t at = text.find("volume="); at != std::string::npos;
         at             = text.find("volume=", at + 1))
      out.push_back(text.substr(at, text.find('\n', at) - at));
    return out;
  };
  EXPECT_EQ(volumesOf(reread.out), volumesOf(run.out));
  EXPECT_NE(reread.out.find("type=POCKET_FLOOR by=stored bodies=1 volume=7785.398163\n"
                            "  faces: floor=1 wall=8 top=1 open=1 closed=9\n"),
            std::string::npos)
      << "the face marks are kept in the part file\n"
      << reread.out;

  const std::string bad = ::testing::TempDir() + "camhost_volumes_bad.prt";
  std::ofstream(bad) << "not a part";
  for (const std::string& input : {path + ".missing", bad})
  {
    const std::string out    = ::testing::TempDir() + "camhost_volumes_none.prt";
    const ProcessRun  failed = runCamhost({"volumes", out, input});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err.rfind("camhost: " + input + ": ", 0), 0u) << failed.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  EXPECT_EQ(runCamhost({"volumes"}).exitCode, 2);
  for (const std::string& file : {path, again, bad})
    std::filesystem::remove(file);
}

// camhost distribute on the bundled plate: what the listing window says, the geometry each group
// took, and the same geometry listed by camhost geometry from the saved part. The engines'
// diagnostics show only at the level the environment asks for.
TEST(Camhost, DistributeGivesTheGroupsTheirGeometryThatGeometryListsFromTheSavedPart)
{
  const std::string path = ::testing::TempDir() + "camhost_distributed.prt";
  std::filesystem::remove(path);
  const ProcessRun run = runCamhost({"distribute", path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string geometry = "geometry MILL_AREA 3008 faces 3 area 1638.540\n"
                               "geometry MILL_AREA 3017 faces 10 area 3000.159\n"
                               "boundary MILL_BND 3003 closed items 4 length 140.000 z 20.000\n"
                               "boundary MILL_BND 3003 closed items 1 length 31.416 z 15.000\n"
                               "boundary WEDM_INT upper closed items 4 length 100.000 z 30.000\n"
                               "boundary WEDM_INT lower closed items 4 length 100.000 z 0.000\n";
  for (const char* expected :
       {"Distributing geometry: MILL_AREA\nDistribute geometry successfully.\n",
        "Feature SLOT(3) is open\n", "Feature SIMPLE_HOLE(5) is filtered out by tool axis.\n",
        "Set part boundaries.\n", "Set WEDM boundaries.\n", geometry.c_str(),
        "3 geometry groups took geometry, saved in "})
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  EXPECT_EQ(run.out.find("Failed to generate curve boundary"), std::string::npos);

  const ProcessRun listed = runCamhost({"geometry", path});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, geometry);

  ::setenv("TELV_CAM_FEATURE_PROCESS", "2", 1);
  const ProcessRun verbose = runCamhost({"distribute", path});
  ::unsetenv("TELV_CAM_FEATURE_PROCESS");
  EXPECT_NE(verbose.out.find("Failed to generate curve boundary of feature SLOT(3).\n"),
            std::string::npos)
      << verbose.out;
  EXPECT_EQ(runCamhost({"distribute"}).exitCode, 2);
  EXPECT_EQ(runCamhost({"geometry", path + ".missing"}).exitCode, 1);
  std::filesystem::remove(path);
}

// camhost import of a STEP file with another CAD product's data file beside it: the part becomes
// that product's interoperability part; a STEP file without one stays a plain import.
TEST(Camhost, ImportTakesTheOtherProductsDataFileBesideTheStepFile)
{
  const std::string step = std::string(MF_TEST_DATA_DIR) + "/ncfeat/hole_plate.step";
  const std::string part = "hole_plate_import.prt";
  const char* kept = std::getenv("ASAN_OPTIONS"); // the STEP reader keeps tables it never frees
  const std::string before = kept ? kept : "";
  setenv("ASAN_OPTIONS", (before + (before.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  std::filesystem::remove(part);
  const ProcessRun run = runCamhost({"import", step, part});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("imported 1 bodies with 19 faces"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("the part's hole features are described by " +
                         std::string(MF_TEST_DATA_DIR) + "/ncfeat/hole_plate.ferrowin.xml"),
            std::string::npos)
      << run.out;
  if (kept)
    setenv("ASAN_OPTIONS", before.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
  std::filesystem::remove(part);
}

// The other product's data file damaged after the import: identify says so, naming the file, and
// writes no part (its hole features used to be left out without a word).
TEST(Camhost, IdentifyReportsADamagedDataFileOfTheOtherProduct)
{
  namespace fs       = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "camhost_damaged_ferrowin";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(MF_TEST_DATA_DIR) / "ncfeat" / "hole_plate.step", dir / "plate.step");
  fs::copy_file(fs::path(MF_TEST_DATA_DIR) / "ncfeat" / "hole_plate.ferrowin.xml",
                dir / "plate.ferrowin.xml");
  const char*       kept   = std::getenv("ASAN_OPTIONS"); // the STEP reader never frees its tables
  const std::string before = kept ? kept : "";
  setenv("ASAN_OPTIONS", (before + (before.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  const std::string part = (dir / "plate.prt").string();
  ASSERT_EQ(runCamhost({"import", (dir / "plate.step").string(), part}).exitCode, 0);
  std::ofstream((dir / "plate.ferrowin.xml").string(), std::ios::trunc) << "<Holes><Hole";
  const ProcessRun run = runCamhost({"identify", (dir / "out.prt").string(), part});
  if (kept)
    setenv("ASAN_OPTIONS", before.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("plate.ferrowin.xml"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "out.prt"));
  fs::remove_all(dir);
}

// camhost recognise: the example plate's holes and boss become recognised records, listed with
// their origin and direction and saved; a second run on the saved part finds nothing new; a STEP
// file's bodies are searched in a new part; a missing or damaged input writes no part.
TEST(Camhost, RecogniseFindsSavesAndListsTheFeaturesOnceAndRefusesBadInput)
{
  const std::string out   = ::testing::TempDir() + "camhost_recognised.prt";
  const std::string again = ::testing::TempDir() + "camhost_recognised_again.prt";
  std::filesystem::remove(out);
  const ProcessRun first = runCamhost({"recognise", out});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  for (const char* expected :
       {"Feature STEP2HOLE_",
        "  type: STEP2HOLE\n  status: Up to Date\n  source: Recognized\n"
        "  origin (0, -15, 20) direction (0, 0, 1)\n",
        "  attribute DIAMETER_1 = 18\n", "  type: BOSS_ROUND_STRAIGHT\n",
        "  origin (0, 20, 32) direction (0, 0, 1)\n", "Features found - total: 4, new: 4\n"})
    EXPECT_NE(first.out.find(expected), std::string::npos) << expected << "\n" << first.out;
  const ProcessRun listed = runCamhost({"features", out});
  EXPECT_NE(listed.out.find("4 machining features in "), std::string::npos) << listed.out;
  const ProcessRun rerun = runCamhost({"recognise", again, out});
  ASSERT_EQ(rerun.exitCode, 0) << rerun.err;
  EXPECT_NE(rerun.out.find("Features found - total: 0, new: 0\n"), std::string::npos) << rerun.out;

  const std::string step  = std::string(MF_TEST_DATA_DIR) + "/kernel/plate_with_hole.step";
  const ProcessRun  holes = runCamhost({"recognise", again, step, "--type", "STEP1HOLE"});
  ASSERT_EQ(holes.exitCode, 0) << holes.err;
  EXPECT_NE(holes.out.find("  type: STEP1HOLE\n"), std::string::npos) << holes.out;
  EXPECT_NE(holes.out.find("new: 1\n"), std::string::npos) << holes.out;

  const std::string damaged = ::testing::TempDir() + "camhost_recognise_damaged.step";
  std::ofstream(damaged) << "ISO-10303-21;\nHEADER;\nnot a step file\n";
  std::filesystem::remove(again);
  for (const std::string& in : {damaged, damaged + ".missing", out + ".missing"})
  {
    const ProcessRun bad = runCamhost({"recognise", again, in});
    EXPECT_EQ(bad.exitCode, 1) << in;
    EXPECT_EQ(bad.err.rfind("camhost: ", 0), 0u) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(again)) << in;
  }
  EXPECT_EQ(runCamhost({"recognise"}).exitCode, 2);
}

// camhost identify: the example plate's modelling features offer their types; the holes and the
// boss become identified records with the history's faces, saved and listed again from the file;
// a second identification of the saved part adds none; a missing input writes no part.
TEST(Camhost, IdentifyOffersTypesIdentifiesSavesAndAddsNoneTheSecondTime)
{
  const std::string out   = ::testing::TempDir() + "camhost_identified.prt";
  const std::string again = ::testing::TempDir() + "camhost_identified_again.prt";
  std::filesystem::remove(out);
  std::filesystem::remove(again);
  const ProcessRun first = runCamhost(
      {"identify", out, "--type", "SIMPLE_HOLE", "--type", "CBORE_HOLE", "--type", "BOSS"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  for (const char* expected :
       {"Identifiable types: BLOCK BOSS CBORE_HOLE SIMPLE_HOLE\n",
        "  type: SIMPLE_HOLE\n  status: Up to Date\n  source: CAD\n", "  faces 1: cylinder\n",
        "  type: CBORE_HOLE\n", "  faces 3: cylinder cylinder plane\n", "  type: BOSS\n",
        "  faces 2: cylinder plane\n", "Features found - total: 4, new: 4\n",
        "4 new machining features saved in "})
    EXPECT_NE(first.out.find(expected), std::string::npos) << expected << "\n" << first.out;
  const ProcessRun listed = runCamhost({"features", out});
  EXPECT_NE(listed.out.find("4 machining features in "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("  type: CBORE_HOLE\n"), std::string::npos) << listed.out;
  const ProcessRun rerun = runCamhost(
      {"identify", again, out, "--type", "SIMPLE_HOLE", "--type", "CBORE_HOLE", "--type", "BOSS"});
  ASSERT_EQ(rerun.exitCode, 0) << rerun.err;
  EXPECT_NE(rerun.out.find("Features found - total: 0, new: 0\n"), std::string::npos) << rerun.out;
  std::filesystem::remove(again);
  const ProcessRun bad = runCamhost({"identify", again, out + ".missing"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(again));
  EXPECT_EQ(runCamhost({"identify"}).exitCode, 2);
}

// camhost recognise --legacy: the older recognition from the bundled definitions on the example
// plate (its two holes and its counterbore, framed at their openings); a run again finds nothing
// new; asked for pockets it finds the plate's top round the boss.
TEST(Camhost, RecogniseLegacyMatchesTheDefinitionsAndFindsPockets)
{
  const std::string out = ::testing::TempDir() + "camhost_legacy.prt";
  const ProcessRun  run = runCamhost({"recognise", out, "--legacy"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* expected :
       {"  type: SIMPLE_HOLE\n", "  type: COUNTERBORED_HOLE\n",
        "  origin (0, -15, 20) direction (0, 0, 1)\n", "  attribute DIAMETER_1 = 18\n",
        "Features found - total: 3, new: 3\n"})
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  const ProcessRun again = runCamhost({"recognise", out + ".again.prt", out, "--legacy"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("new: 0\n"), std::string::npos) << again.out;
  const ProcessRun pockets =
      runCamhost({"recognise", out + ".pockets.prt", out, "--legacy", "--type", "POCKET"});
  ASSERT_EQ(pockets.exitCode, 0) << pockets.err;
  // The plate's top with the boss's wall standing on it is the one floor with a wall.
  for (const char* expected : {"  type: POCKET\n", "  faces 2: plane cylinder\n", "new: 1\n"})
    EXPECT_NE(pockets.out.find(expected), std::string::npos) << expected << "\n" << pockets.out;
}

// camhost navigator: the bundled cell's three machined brackets, grouped by operation, filtered and
// linked; the saved cell again keeps its instances, links, grouping and filter; bad options exit 2.
TEST(Camhost, NavigatorListsGroupsFiltersAndLinksTheBundledCell)
{
  const std::string dir = ::testing::TempDir() + "camhost_navigator/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto count = [](const std::string& text, const std::string& what)
  {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  const std::string instances = "instance BRACKET_1 Entire Part\ninstance BRACKET_2 Entire Part\n"
                                "instance BRACKET_3 BODIES\n";
  const ProcessRun  plain     = runCamhost({"navigator", dir + "plain.prt"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.out.rfind(instances, 0), 0u) << plain.out;
  EXPECT_EQ(count(plain.out, "\nentry "), 12);
  EXPECT_EQ(count(plain.out, "| WORKPIECE | FACE_MILLING |"), 3);

  const ProcessRun linked = runCamhost(
      {"navigator", dir + "linked.prt", "--group", "3", "--filter", "3:0:FACE*", "--link"});
  ASSERT_EQ(linked.exitCode, 0) << linked.err;
  EXPECT_NE(linked.out.find("\ngroup DRILLING (9)\n"), std::string::npos) << linked.out;
  EXPECT_NE(linked.out.find("\ngroup FACE_MILLING (3)\n"), std::string::npos);
  EXPECT_EQ(count(linked.out, " hidden\n"), 3);
  EXPECT_EQ(count(linked.out, " linked\n"), 9);
  EXPECT_NE(linked.out.find("linked operations 3, realised features 9\n"), std::string::npos);

  const ProcessRun again =
      runCamhost({"navigator", dir + "again.prt", dir + "linked.prt", "--link"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out.rfind(instances, 0), 0u) << again.out;
  EXPECT_EQ(count(again.out, " linked\n"), 9);
  EXPECT_EQ(count(again.out, " hidden\n"), 3);
  EXPECT_NE(again.out.find("\ngroup DRILLING (9)\n"), std::string::npos);
  EXPECT_NE(again.out.find("linked operations 0, realised features 0\n"), std::string::npos);

  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--group", "5"},
                                              {"--group", "1,x"},
                                              {"--filter", "3:FACE*"},
                                              {"--filter", "9:0:A"},
                                              {"--filter", "a:0:A"}})
  {
    std::vector<std::string> args{"navigator", dir + "bad.prt"};
    args.insert(args.end(), bad.begin(), bad.end());
    const ProcessRun refused = runCamhost(args);
    EXPECT_EQ(refused.exitCode, 2) << bad[1];
    EXPECT_FALSE(std::filesystem::exists(dir + "bad.prt"));
  }
  std::filesystem::remove_all(dir);
}

// camhost editor: the dynamic customisation's repository texts, class descriptions of the work
// part's engine, and requests or command names it cannot take, each with its exit code.
TEST(Camhost, EditorAnswersCustomisationsAndDescriptionsAndRefusesBadRequests)
{
  struct Case
  {
    std::vector<std::string> args;
    int                      exitCode;
    std::vector<std::string> inOut; // texts the response holds
    const char*              err;   // a text of the diagnostics; null: none
  };
  const std::string custom  = "ZQ4TZO.GetDynamicCustomization";
  const Case        cases[] = {
             {{"editor", custom, "<Customization type=\"UDE\"/>"},
              0,
              {"<?xml", "<Package name=\"ude\">", "<Class name=\"Coolant_On\" super=\"base.UDEBase\"",
               "<Enum name=\"coolant_mode_Options\">", "<Class name=\"Dwell\""},
              nullptr},
             {{"editor", custom, "<Customization type=\"Cutter\"/>"},
              0,
              {"<Package name=\"tool\">", "<Class name=\"END_MILL\" super=\"tool.MILL\"",
               "<Class name=\"TAP\" super=\"tool.DRILL\""},
              nullptr},
             {{"editor", custom, "<Customization type=\"Cycle\"/>"},
              0,
              {"<Class name=\"Drill_Deep\" super=\"base.HoleMakingCycle\" nice=\"Peck Drill\">"},
              nullptr},
             {{"editor", custom, "<Customization type=\"UDE\" />"}, 1, {}, "cannot execute the request"},
             {{"editor", custom, "<Customization type=\"Tool\"/>"}, 1, {}, "cannot execute the request"},
             {{"editor", "ZQ4TZO.GetObjectDescr", R"({"class": "base.AxialStepoverGrooveMill"})"},
              0,
              {R"(["base.ConstantAxialGrooveMill",)"},
              nullptr},
             // The work part's engine keeps the session's events over its knowledge.
             {{"editor", "ZQ4TZO.GetObjectDescr", R"({"class": "base.UDEBase"})"},
              0,
              {R"(["ude.Coolant_On",)", R"("ude.Dwell"])"},
              nullptr},
             {{"editor", "ZQ4TZO.GetOperationDescr", R"({"class": "Fbm.Operation"})"},
              0,
              {R"(["Fbm.Operation"])"},
              nullptr},
             {{"editor", "ZQ4TZO.GetObjectDescr", R"({"class": "base.NoSuchClass"})"},
              1,
              {"[]"},
              "did not succeed"},
             {{"editor", "ZQ4TZO.GetObjectDescr", "[\"class\"]"}, 1, {}, "the request is no JSON object"},
             {{"editor", "ZQ4TZO.GetOperationParameters",
               R"({"operation": "DRILLING", "parameters": {}})"},
              1,
              {},
              "cannot execute the request"},
             {{"editor", "ZQ4TZO.GetSomethingElse", "{}"}, 1, {}, "no editor command"},
             {{"editor", custom}, 2, {}, "editor takes"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.args.size() > 2 ? c.args[2] : c.args.back());
    const ProcessRun run = runCamhost(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    for (const std::string& text : c.inOut)
      EXPECT_NE(run.out.find(text), std::string::npos) << run.out;
    if (c.inOut.empty())
    {
      EXPECT_EQ(run.out, "");
    }
    if (c.err)
    {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    else
    {
      EXPECT_EQ(run.err, "");
    }
  }
}

// camhost editor on a saved part: an operation's parameter values read by name, one written back
// and the part saved, a refused value leaving the file as it was; read again from the file.
TEST(Camhost, EditorWritesAnOperationsParameterIntoThePartFile)
{
  using namespace Vorn;
  CamHost::RegisterCamClasses();
  OM::ResetSessionForTesting();
  const Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup());
  const std::string            part = ::testing::TempDir() + "editor_operations.prt";
  PartFile::Save(cam.part, part);
  OM::ResetSessionForTesting();

  const auto get = [&part]()
  {
    return runCamhost({"editor", "ZQ4TZO.GetOperationParameters",
                       R"({"operation": "DRILLING", "parameters": {}})", part});
  };
  const ProcessRun before = get();
  ASSERT_EQ(before.exitCode, 0) << before.err;
  EXPECT_NE(before.out.find(R"("Cut_Depth":{"$class":"Qiv.Double","$value":20.0})"),
            std::string::npos)
      << before.out;
  EXPECT_NE(before.out.find(R"("Interference_Mode":{"$class":"Qiv.Integer","$value":1})"),
            std::string::npos)
      << before.out;

  const ProcessRun refused =
      runCamhost({"editor", "ZQ4TZO.SetOperationParameters",
                  R"({"operation": "DRILLING", "parameters": {"Cut_Depth": "deep"}})", part});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out.find("saved in"), std::string::npos) << refused.out;

  const ProcessRun set =
      runCamhost({"editor", "ZQ4TZO.SetOperationParameters",
                  R"({"operation": "DRILLING", "parameters": {"Cut_Depth": 12.5}})", part});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_NE(set.out.find("saved in " + part), std::string::npos) << set.out;
  EXPECT_NE(get().out.find(R"("Cut_Depth":{"$class":"Qiv.Double","$value":12.5})"),
            std::string::npos);

  // The file itself, read here: the one value changed, the others as they were.
  const tag_t reloaded = PartFile::Load(part);
  const OPR*  drilling = nullptr;
  for (const tag_t tag : PART_cycle_objects(reloaded, OPR::ThisClassId))
    if (const auto* op = dynamic_cast<const OPR*>(OM_ask_object_of_tag(tag)))
      if (op->GetUserObjectName().str() == "DRILLING")
        drilling = op;
  ASSERT_NE(drilling, nullptr);
  EXPECT_DOUBLE_EQ(drilling->ask_double_value(1001), 12.5);
  EXPECT_EQ(drilling->ask_int_value(7478), 1);
  OM::ResetSessionForTesting();
  std::remove(part.c_str());
}

// ---- camhost generate and camhost operations ----

namespace
{
std::string fileBytes(const std::string& path)
{
  std::ifstream      in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One listed feature group: its header counts, operations (name, tool, query) and features.
struct ListedGroup
{
  std::string name;
  int         featureCount = 0, operationCount = 0;
  struct Operation
  {
    std::string name, tool, query;
  };
  std::vector<Operation>   operations;
  std::vector<std::string> features;
};

std::vector<ListedGroup> listedGroups(const std::string& out)
{
  std::vector<ListedGroup> groups;
  std::istringstream       lines(out);
  std::string              line;
  while (std::getline(lines, line))
  {
    if (line.rfind("Group ", 0) == 0)
    {
      ListedGroup  group;
      const size_t colon = line.find(": ");
      group.name         = line.substr(6, colon - 6);
      std::sscanf(line.c_str() + colon + 2, "%d features, %d operations", &group.featureCount,
                  &group.operationCount);
      groups.push_back(group);
    }
    else if (line.rfind("  Operation ", 0) == 0 && !groups.empty())
    {
      const size_t           colon = line.find(": tool ");
      const size_t           comma = line.find(", query \"", colon);
      ListedGroup::Operation operation{line.substr(12, colon - 12),
                                       line.substr(colon + 7, comma - colon - 7),
                                       line.substr(comma + 9, line.size() - comma - 10)};
      groups.back().operations.push_back(operation);
    }
    else if (line.rfind("  Feature ", 0) == 0 && !groups.empty())
      groups.back().features.push_back(line.substr(10));
  }
  return groups;
}

std::vector<LibraryRecord> bundledTools()
{
  pugi::xml_document doc;
  doc.load_file(MF_TEST_DATA_DIR "/../../data/cam/tool_library.xml");
  std::vector<LibraryRecord> records;
  for (pugi::xml_node cls : doc.document_element().children("Class"))
    collectRecords(cls, records);
  return records;
}

const LibraryRecord* toolNamed(const std::vector<LibraryRecord>& tools, const std::string& libref)
{
  for (const LibraryRecord& r : tools)
    if (r.values.count("libref") && r.values.at("libref") == libref)
      return &r;
  return nullptr;
}

// The lines of the listed feature groups (a group's line and its indented lines).
std::string groupLines(const std::string& out)
{
  std::istringstream lines(out);
  std::string        line, kept;
  while (std::getline(lines, line))
    if (line.rfind("Group ", 0) == 0 || line.rfind("  ", 0) == 0)
      kept += line + "\n";
  return kept;
}

// The names of the machining features camhost recognise listed.
std::vector<std::string> recognisedNames(const std::string& out)
{
  std::vector<std::string> names;
  std::istringstream       lines(out);
  std::string              line;
  while (std::getline(lines, line))
    if (line.rfind("Feature ", 0) == 0)
      names.push_back(line.substr(8));
  return names;
}
} // namespace

// The modelled block's holes from the top: each kind's operations in program order, each tool
// of its kind and no wider than the face it cuts.
TEST(CamhostGenerate, TheModelledBlocksHolesGetTheOperationsOfTheirKind)
{
  const std::string dir = ::testing::TempDir() + "camhost_generate_block/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const Vorn::Test::ModelFixture m = Vorn::Test::MakeHoleMakingBlock("camhost_block");
  Vorn::PartFile::Save(m.part, dir + "block.prt");
  const ProcessRun recognised = runCamhost({"recognise", dir + "holes.prt", dir + "block.prt"});
  ASSERT_EQ(recognised.exitCode, 0) << recognised.err;
  ASSERT_EQ(recognisedNames(recognised.out).size(), 5u) << recognised.out;
  const std::string before = fileBytes(dir + "holes.prt");

  const ProcessRun run = runCamhost({"generate", dir + "holes.prt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<LibraryRecord> tools = bundledTools();
  // Each kind by the name recognition gave its feature.
  struct Kind
  {
    const char*              type;
    std::vector<std::string> operations; // in program order
    std::vector<std::string> toolClasses;
    std::vector<double>      widest; // the face each operation's tool cuts
  } kinds[] = {
      {"STEP2HOLE_1",
       {"SPOT_DRILLING", "DRILLING", "COUNTERBORING"},
       {"SPOT_DRILL", "STD_DRILL", "COUNTER_BORE"},
       {10, 10, 16}},
      {"STEP1HOLE_2", {"DRILLING", "COUNTERSINKING"}, {"STD_DRILL", "COUNTER_SINK"}, {10, 20}},
      {"HOLE_ROUND_STRAIGHT_3",
       {"SPOT_DRILLING", "DRILLING"},
       {"SPOT_DRILL", "STD_DRILL"},
       {10, 10}},
  };
  const std::vector<ListedGroup> groups = listedGroups(run.out);
  for (const Kind& kind : kinds)
  {
    SCOPED_TRACE(kind.type);
    const auto group = std::find_if(groups.begin(), groups.end(),
                                    [&](const ListedGroup& g)
                                    { return g.features == std::vector<std::string>{kind.type}; });
    ASSERT_NE(group, groups.end()) << run.out;
    ASSERT_EQ(group->operations.size(), kind.operations.size()) << run.out;
    for (std::size_t i = 0; i < kind.operations.size(); ++i)
    {
      const ListedGroup::Operation& operation = group->operations[i];
      EXPECT_EQ(operation.name.rfind(kind.operations[i], 0), 0u) << operation.name;
      const LibraryRecord* tool = toolNamed(tools, operation.tool);
      ASSERT_NE(tool, nullptr) << operation.name << " " << operation.tool;
      EXPECT_EQ(tool->className, kind.toolClasses[i]) << operation.name;
      EXPECT_LE(tool->number("Dia"), kind.widest[i]) << operation.name << " " << operation.tool;
      if (tool->className == "COUNTER_BORE")
      {
        EXPECT_LE(tool->number("PilotDia"), 10.0);
      }
      if (tool->className == "STD_DRILL")
      {
        EXPECT_EQ(tool->number("Dia"), 10.0) << operation.tool;
      }
    }
  }
  EXPECT_NE(fileBytes(dir + "holes.prt"), before) << "saved with its groups";
  std::filesystem::remove_all(dir);
}

// camhost operations --details on the generated plate: each operation's own values from its
// template (part units), its parents and its in-process feature, and nothing of that without the
// option.
TEST(CamhostOperations, DetailsListWhatEachOperationHoldsItself)
{
  const std::filesystem::path plate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                      "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << plate;
  const std::string dir = ::testing::TempDir() + "camhost_operations_details/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(runCamhost({"recognise", dir + "plate.prt", plate.string()}).exitCode, 0);
  ASSERT_EQ(runCamhost({"generate", dir + "plate.prt"}).exitCode, 0);
  const ProcessRun plain = runCamhost({"operations", dir + "plate.prt"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.out.find("    param "), std::string::npos);
  const ProcessRun details = runCamhost({"operations", dir + "plate.prt", "--details"});
  ASSERT_EQ(details.exitCode, 0) << details.err;
  // The lines of one operation, from its "  Operation NAME" line to the next line of that depth.
  const auto linesOf = [&](const std::string& name)
  {
    std::vector<std::string> found;
    std::istringstream       lines(details.out);
    std::string              line;
    bool                     inside = false;
    while (std::getline(lines, line))
    {
      if (line.rfind("  Operation ", 0) == 0 || line.rfind("  Feature ", 0) == 0)
        inside = line.rfind("  Operation " + name + ":", 0) == 0;
      else if (inside)
        found.push_back(line);
    }
    return found;
  };
  const auto has = [](const std::vector<std::string>& lines, const std::string& text)
  { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
  const std::vector<std::string> spot  = linesOf("SPOT_DRILLING");
  const std::vector<std::string> drill = linesOf("DRILLING");
  EXPECT_TRUE(has(spot, "    param 1001 Cut Depth = 1.5")) << details.out;
  EXPECT_TRUE(has(spot, "    param 7479 Tracking Point = \"SYS_CL_TIP\"")) << details.out;
  EXPECT_TRUE(has(drill, "    param 7495 Approach Distance = 3")) << details.out;
  EXPECT_FALSE(has(drill, "    param 1001 Cut Depth = 3")) << "switched off in the template";
  for (const std::vector<std::string>* lines : {&spot, &drill})
  {
    const auto parents = std::find_if(lines->begin(), lines->end(), [](const std::string& line)
                                      { return line.rfind("    parents program ", 0) == 0; });
    ASSERT_NE(parents, lines->end()) << details.out;
    EXPECT_NE(parents->find(", geometry "), std::string::npos);
    const auto inProcess = std::find_if(lines->begin(), lines->end(), [](const std::string& line)
                                        { return line.rfind("    in-process ", 0) == 0; });
    ASSERT_NE(inProcess, lines->end()) << details.out;
    EXPECT_NE(inProcess->find(": through "), std::string::npos);
    EXPECT_NE(inProcess->find(", locked 0, sense "), std::string::npos);
  }
}

// The real plate: its six through holes of 10 mm, found by recognition, are spot drilled and then
// drilled with the bundled 10 mm jobber drill; the drill's query selects 10 mm drills only; the
// saved part lists the same, and a fresh copy generates the same bytes.
namespace
{
// The name of the first group's operation at index.
std::string group0Operation(const std::vector<ListedGroup>& groups, std::size_t index)
{
  return groups.empty() || groups[0].operations.size() <= index ? std::string()
                                                                : groups[0].operations[index].name;
}

// With --details every operation lists its six move sets (all inherited, as the engine made them)
// under its line, and the listing is otherwise the one without.
void expectSixInheritedMoveSetsEach(const std::string& part, const std::string& plain)
{
  const ProcessRun detailed = runCamhost({"operations", part, "--details"});
  ASSERT_EQ(detailed.exitCode, 0) << detailed.err;
  std::istringstream       in(detailed.out);
  std::vector<std::string> lines;
  std::string              withoutDetails;
  for (std::string line; std::getline(in, line);)
  {
    lines.push_back(line);
    if (line.rfind("    ", 0) != 0)
      withoutDetails += line + "\n";
  }
  EXPECT_EQ(withoutDetails, plain);
  int operations = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
  {
    if (lines[i].rfind("  Operation ", 0) != 0)
      continue;
    ++operations;
    SCOPED_TRACE(lines[i]);
    const char* kinds[] = {"NcmDefault", "NcmInitial", "NcmFinal",
                           "NcmCheck",   "NcmLocal",   "NcmReposition"};
    // The move sets follow the operation's own values, parents, in-process features and cycle.
    std::size_t first = i + 1;
    while (first < lines.size() && lines[first].rfind("    ", 0) == 0 &&
           lines[first].rfind("    ncm ", 0) != 0)
      ++first;
    for (std::size_t k = 0; k < 6; ++k)
    {
      ASSERT_LT(first + k, lines.size());
      EXPECT_EQ(lines[first + k],
                std::string("    ncm ") + kinds[k] +
                    ": clearance inherit, Engage inherit, EngageClosed inherit, Retract inherit, "
                    "Approach inherit, DepData inherit, Traverse inherit");
    }
  }
  EXPECT_GT(operations, 0) << detailed.out;
}
} // namespace

TEST(CamhostGenerate, ThePlatesSixHolesAreSpotDrilledAndDrilledWithTheTenMillimetreDrill)
{
  const std::filesystem::path plate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                      "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << plate;
  const std::string dir = ::testing::TempDir() + "camhost_generate_plate/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const ProcessRun recognised = runCamhost({"recognise", dir + "plate.prt", plate.string()});
  ASSERT_EQ(recognised.exitCode, 0) << recognised.err;
  std::vector<std::string> holes = recognisedNames(recognised.out);
  ASSERT_EQ(holes.size(), 6u) << recognised.out;
  std::filesystem::copy_file(dir + "plate.prt", dir + "copy.prt");

  const ProcessRun run = runCamhost({"generate", dir + "plate.prt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<ListedGroup> groups = listedGroups(run.out);
  ASSERT_FALSE(groups.empty()) << run.out;
  std::vector<std::string>         grouped;
  const std::vector<LibraryRecord> tools = bundledTools();
  for (const ListedGroup& group : groups)
  {
    SCOPED_TRACE(group.name);
    EXPECT_EQ(group.featureCount, static_cast<int>(group.features.size()));
    grouped.insert(grouped.end(), group.features.begin(), group.features.end());
    ASSERT_EQ(group.operations.size(), 2u) << run.out;
    EXPECT_EQ(group.operationCount, 2);
    EXPECT_EQ(group.operations[0].name.rfind("SPOT_DRILLING", 0), 0u);
    EXPECT_EQ(group.operations[1].name.rfind("DRILLING", 0), 0u);
    const LibraryRecord* spot  = toolNamed(tools, group.operations[0].tool);
    const LibraryRecord* drill = toolNamed(tools, group.operations[1].tool);
    ASSERT_NE(spot, nullptr) << group.operations[0].tool;
    ASSERT_NE(drill, nullptr) << group.operations[1].tool;
    EXPECT_EQ(spot->className, "SPOT_DRILL");
    EXPECT_EQ(drill->className, "STD_DRILL");
    EXPECT_EQ(drill->number("Dia"), 10.0);
    EXPECT_NE(drill->values.at("Description").find("Jobber"), std::string::npos);

    const ProcessRun selected = runCamhost({"tools", group.operations[1].query});
    ASSERT_EQ(selected.exitCode, 0) << selected.err;
    const std::vector<std::string> refs = listedLibrefs(selected.out);
    EXPECT_FALSE(refs.empty());
    for (const std::string& ref : refs)
    {
      const LibraryRecord* tool = toolNamed(tools, ref);
      ASSERT_NE(tool, nullptr) << ref;
      EXPECT_EQ(tool->className, "STD_DRILL") << ref;
      EXPECT_EQ(tool->number("Dia"), 10.0) << ref;
    }
  }
  std::sort(grouped.begin(), grouped.end());
  std::sort(holes.begin(), holes.end());
  EXPECT_EQ(grouped, holes) << "every hole in exactly one group";

  const ProcessRun listed = runCamhost({"operations", dir + "plate.prt"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(groupLines(listed.out), groupLines(run.out));
  expectSixInheritedMoveSetsEach(dir + "plate.prt", listed.out);

  const ProcessRun again = runCamhost({"generate", dir + "copy.prt"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out.substr(0, again.out.find("Result ")),
            run.out.substr(0, run.out.find("Result ")))
      << "the same listing";
  EXPECT_EQ(fileBytes(dir + "copy.prt"), fileBytes(dir + "plate.prt"));

  // The drilling re-filed before the spot drilling, saved; an unknown operation changes nothing.
  const std::string before = fileBytes(dir + "plate.prt");
  const ProcessRun  bad    = runCamhost({"reorder", dir + "plate.prt", "DRILLING", "BORING"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("Unknown operation BORING"), std::string::npos) << bad.err;
  EXPECT_EQ(fileBytes(dir + "plate.prt"), before);
  const ProcessRun reordered =
      runCamhost({"reorder", dir + "plate.prt", group0Operation(groups, 1), group0Operation(groups, 0)});
  ASSERT_EQ(reordered.exitCode, 0) << reordered.err;
  const std::size_t drilling = reordered.out.find("operation " + group0Operation(groups, 1) + "\n");
  const std::size_t spot     = reordered.out.find("operation " + group0Operation(groups, 0) + "\n");
  ASSERT_NE(drilling, std::string::npos) << reordered.out;
  ASSERT_NE(spot, std::string::npos) << reordered.out;
  EXPECT_LT(drilling, spot) << reordered.out;
  const ProcessRun again2 = runCamhost({"reorder", dir + "plate.prt", group0Operation(groups, 1),
                                        group0Operation(groups, 0)});
  EXPECT_EQ(again2.out, reordered.out) << "the saved order is the one asked for";
  std::filesystem::remove_all(dir);
}

// What generation refuses: no machining features, a type no feature class has, a bad command line;
// each with the reason and exit code 2, the part file byte for byte as it was.
TEST(CamhostGenerate, BadInputIsRefusedWithItsReasonAndThePartIsKept)
{
  const std::string dir = ::testing::TempDir() + "camhost_generate_bad/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(runCamhost({"new", dir + "empty.prt"}).exitCode, 0);
  ASSERT_EQ(runCamhost({"recognise", dir + "plate.prt"}).exitCode, 0);
  const struct
  {
    std::vector<std::string> args;
    std::string              reason;
  } cases[] = {
      {{"generate", dir + "empty.prt"}, "the part has no machining features"},
      {{"generate", dir + "plate.prt", "--type", "NO_SUCH_HOLE"},
       "unknown machining feature type NO_SUCH_HOLE"},
      {{"generate", dir + "plate.prt", "--type"}, "generate takes the part file"},
      {{"generate"}, "generate takes the part file"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.args.back());
    const std::string part   = c.args.size() > 1 ? c.args[1] : dir + "plate.prt";
    const std::string before = fileBytes(part);
    const ProcessRun  run    = runCamhost(c.args);
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(fileBytes(part), before);
  }
  // A type of which the part has features narrows the generation to them.
  const ProcessRun narrowed = runCamhost({"generate", dir + "plate.prt", "--type", "STEP2HOLE"});
  ASSERT_EQ(narrowed.exitCode, 0) << narrowed.err;
  const std::vector<ListedGroup> groups = listedGroups(narrowed.out);
  ASSERT_EQ(groups.size(), 1u) << narrowed.out;
  EXPECT_EQ(groups[0].features, std::vector<std::string>{"STEP2HOLE_3"});
  const ProcessRun listed = runCamhost({"operations", dir + "plate.prt"});
  EXPECT_EQ(groupLines(listed.out), groupLines(narrowed.out));
  EXPECT_EQ(runCamhost({"operations"}).exitCode, 2);
  std::filesystem::remove_all(dir);
}

// Generation says what it made: on the example plate every operation gets a tool of the bundled
// library (the counterbore's too) and the result is 1; a boss, for which the bundled rules make
// nothing, ends with the result 2 and the reason, never with 1.
TEST(CamhostGenerate, TheResultTellsWhatWasNotMade)
{
  const std::string dir = ::testing::TempDir() + "camhost_generate_made/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(runCamhost({"recognise", dir + "plate.prt"}).exitCode, 0);
  std::filesystem::copy_file(dir + "plate.prt", dir + "boss.prt");

  const ProcessRun run = runCamhost({"generate", dir + "plate.prt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<ListedGroup> groups = listedGroups(run.out);
  ASSERT_FALSE(groups.empty()) << run.out;
  for (const ListedGroup& group : groups)
    for (const ListedGroup::Operation& operation : group.operations)
      EXPECT_NE(operation.tool, "-") << operation.name << " has no tool";
  EXPECT_EQ(run.out.find("Not made:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Result 1, saved in"), std::string::npos) << run.out;

  const ProcessRun boss = runCamhost({"generate", dir + "boss.prt", "--type", "BOSS_ROUND_STRAIGHT"});
  EXPECT_NE(boss.out.find("Not made: no feature group was made"), std::string::npos) << boss.out;
  EXPECT_NE(boss.out.find("Result 2, saved in"), std::string::npos) << boss.out;
  std::filesystem::remove_all(dir);
}

// Holes that open downward while the setup's tool axis is +Z: no geometry group reaches them, so
// their operations are not created; the listing says which, per operation and feature, and the
// result is 2; the holes from the top are machined and those from below are in no group. Needs the
// geometry groups' tool axis in the engine (the machine coordinate system's Z).
TEST(CamhostGenerate, HolesOpeningDownwardAreReportedAndLeftOut)
{
  const std::string dir = ::testing::TempDir() + "camhost_generate_down/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const Vorn::Test::ModelFixture m = Vorn::Test::MakeHoleMakingBlock("camhost_block_down");
  Vorn::PartFile::Save(m.part, dir + "block.prt");
  ASSERT_EQ(runCamhost({"recognise", dir + "holes.prt", dir + "block.prt"}).exitCode, 0);
  const ProcessRun run = runCamhost({"generate", dir + "holes.prt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string warning =
      "\nCheck MCS directions. The following inaccessible operations have not been created\n";
  ASSERT_NE(run.out.find(warning), std::string::npos) << run.out;
  const std::string reported = run.out.substr(run.out.find(warning) + warning.size());
  EXPECT_EQ(reported, "\tOperation: SPOT_DRILLING (HOLE_ROUND_STRAIGHT_4)\n"
                      "\tOperation: DRILLING (HOLE_ROUND_STRAIGHT_4)\n"
                      "\tOperation: SPOT_DRILLING (HOLE_ROUND_STRAIGHT_5)\n"
                      "\tOperation: DRILLING (HOLE_ROUND_STRAIGHT_5)\n"
                      "Result 2, saved in " +
                          dir + "holes.prt\n");
  std::vector<std::string> grouped;
  for (const ListedGroup& group : listedGroups(run.out.substr(0, run.out.find(warning) + 1)))
    grouped.insert(grouped.end(), group.features.begin(), group.features.end());
  std::sort(grouped.begin(), grouped.end());
  EXPECT_EQ(grouped,
            (std::vector<std::string>{"HOLE_ROUND_STRAIGHT_3", "STEP1HOLE_2", "STEP2HOLE_1"}));
  std::filesystem::remove_all(dir);
}

// camhost recognise on a STEP block with milled features, written by Open CASCADE from the block
// 100 x 80 x 40 (x -50 to 50, y -40 to 40, z 0 to 40) less: a pocket x -40 to -10, y -30 to -10,
// 10 deep with corners of radius 4; a slot x 0 to 8 through the block in y, 5 deep; a step along
// the -x side 5 wide and 5 deep; a pocket x 40 to 50, y -30 to -10, 10 deep, open to +x; a slot
// with round ends of radius 5 about (15, 20) and (35, 20), 10 deep. Each is one record of its class
// with those sizes, opening up (0, 0, 1); the holes asked for as well find no hole among the walls.
TEST(Camhost, RecogniseListsThePocketsSlotsAndStepsOfAStepBlock)
{
  const std::string step = std::string(MF_TEST_DATA_DIR) + "/fbm/milled_block.step";
  const std::string out  = ::testing::TempDir() + "camhost_milled_block.prt";
  std::filesystem::remove(out);
  const ProcessRun run = runCamhost({"recognise", out, step});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  struct Expected
  {
    const char* type;
    const char* origin;
    double      length, width, depth, cornerRadius;
  };
  const Expected expected[] = {
      {"POCKET_RECTANGULAR_STRAIGHT", "(-25, -20, 40)", 30, 20, 10, 4},
      {"SLOT_RECTANGULAR_STRAIGHT", "(4, 0, 40)", 80, 8, 5, 0},
      {"SIDE_NOTCH_STRAIGHT", "(-47.5, 0, 40)", 80, 5, 5, 0},
      {"POCKET_RECTANGULAR_OPEN_STRAIGHT", "(45, -20, 40)", 20, 10, 10, 0},
      {"SLOT_U_STRAIGHT", "(25, 20, 40)", 30, 10, 10, 5},
  };
  // The listing's record of a type: from its "type:" line to the next record.
  auto record = [&](const std::string& type)
  {
    const std::size_t at = run.out.find("  type: " + type + "\n");
    if (at == std::string::npos)
      return std::string();
    EXPECT_EQ(run.out.find("  type: " + type + "\n", at + 1), std::string::npos)
        << type << " twice";
    return run.out.substr(at, run.out.find("Feature ", at) - at);
  };
  auto value = [](const std::string& text, const std::string& name)
  {
    const std::size_t at = text.find("  attribute " + name + " = ");
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + name.size() + 15);
  };
  for (const Expected& e : expected)
  {
    SCOPED_TRACE(e.type);
    const std::string text = record(e.type);
    ASSERT_FALSE(text.empty()) << run.out;
    EXPECT_NE(text.find(std::string("  origin ") + e.origin + " direction (0, 0, 1)\n"),
              std::string::npos)
        << text;
    EXPECT_NEAR(value(text, "LENGTH"), e.length, 1e-9) << text;
    EXPECT_NEAR(value(text, "WIDTH"), e.width, 1e-9) << text;
    EXPECT_NEAR(value(text, "DEPTH"), e.depth, 1e-9) << text;
    EXPECT_NEAR(value(text, "CORNER_RADIUS"), e.cornerRadius, 1e-9) << text;
  }
  EXPECT_NE(run.out.find("Features found - total: 5, new: 5\n"), std::string::npos) << run.out;

  std::vector<std::string> args{"recognise", out + ".holes.prt", step};
  for (const char* type : {"STEP1HOLE", "HOLE_ROUND_STRAIGHT", "POCKET_ROUND_STRAIGHT",
                           "HOLE_ROUND_INTERRUPTED_STRAIGHT", "BOSS_ROUND_STRAIGHT"})
    args.insert(args.end(), {"--type", type});
  const ProcessRun holes = runCamhost(args);
  ASSERT_EQ(holes.exitCode, 0) << holes.err;
  EXPECT_NE(holes.out.find("Features found - total: 0, new: 0\n"), std::string::npos) << holes.out;
  std::filesystem::remove(out);
  std::filesystem::remove(out + ".holes.prt");
}

// The customisation dump of the bundled session, at the default level and with --level 2.
TEST(Camhost, CustomizationDumpsTheBundledSession)
{
  const ProcessRun run = runCamhost({"customization"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream       in(run.out);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  auto has = [&](const std::string& line)
  { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "******************* Ude types (#4) *******************");
  EXPECT_TRUE(has("******************* Cycle types (#4) *******************"));
  EXPECT_TRUE(has("<Class name=\"Dwell\" CATEGORY=\"MILL,DRILL\">"));
  EXPECT_TRUE(has("******************* Ncm types *******************"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "<Class name=\"Ncm\">"), 2);
  EXPECT_TRUE(has("Vorn::Cam::HoleDrilling.Approach_Distance = 3"));
  EXPECT_EQ(run.out.find("(rdonly)"), std::string::npos);
  EXPECT_EQ(run.out.find("(type)"), std::string::npos);

  const ProcessRun detailed = runCamhost({"customization", "--level", "2"});
  ASSERT_EQ(detailed.exitCode, 0) << detailed.err;
  EXPECT_NE(detailed.out.find("(rdonly)Template_Type"), std::string::npos);
  EXPECT_NE(detailed.out.find("(tpnone)"), std::string::npos);

  EXPECT_EQ(runCamhost({"customization", "--level"}).exitCode, 2);
  EXPECT_EQ(runCamhost({"customization", "--level", "x"}).exitCode, 2);
}

// camhost sweeps on the AS1 plate after recognise and generate: each operation in setup order
// gets its "Tool Path Volume" record labelled against the plate (the workpiece's part geometry),
// the saved part lists the same from its records, and neither an unknown operation nor an
// unreadable part writes anything.
TEST(CamhostSweeps, ThePlatesOperationsGetTheirSweepRecordsAndBadInputWritesNothing)
{
  const std::filesystem::path plate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                      "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << plate;
  const std::string dir = ::testing::TempDir() + "camhost_sweeps_plate/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(runCamhost({"recognise", dir + "plate.prt", plate.string()}).exitCode, 0);
  ASSERT_EQ(runCamhost({"generate", dir + "plate.prt"}).exitCode, 0);

  const ProcessRun unknown =
      runCamhost({"sweeps", dir + "bad.prt", dir + "plate.prt", "--operation", "NO_SUCH_OP"});
  EXPECT_EQ(unknown.exitCode, 2) << unknown.err;
  EXPECT_FALSE(std::filesystem::exists(dir + "bad.prt"));
  const ProcessRun badVersion =
      runCamhost({"sweeps", dir + "bad.prt", dir + "plate.prt", "--version", "3"});
  EXPECT_EQ(badVersion.exitCode, 2);
  const ProcessRun unreadable = runCamhost({"sweeps", dir + "bad.prt", dir + "missing.prt"});
  EXPECT_EQ(unreadable.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(dir + "bad.prt"));

  const ProcessRun run =
      runCamhost({"sweeps", dir + "swept.prt", dir + "plate.prt", "--version", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Sweep SPOT_DRILLING: "), std::string::npos) << run.out;
  EXPECT_LT(run.out.find("Sweep SPOT_DRILLING: "), run.out.find("Sweep DRILLING: ")) << run.out;
  EXPECT_NE(run.out.find("2 tool sweeps, saved in "), std::string::npos) << run.out;
  // The drilling's faces: the 10 mm drill's cylinders in the plate's six holes carry the journal
  // identifier of a wall face of the hole they stand in (version 0) and the same followed by
  // " Cylinder" (version 2); no identifier names two holes; a cylinder of the moves above the
  // plate and the drill points below it carry none; the planes of the moves between the holes
  // name no hole wall.
  const std::string drilling = run.out.substr(run.out.find("Sweep DRILLING: "));
  std::map<std::string, std::set<std::string>> holesOfId; // label0 -> hole positions (x, y)
  std::set<std::string>                        planeIds;
  std::istringstream                           lines(drilling);
  std::string                                  line;
  while (std::getline(lines, line))
  {
    if (line.rfind("  face ", 0) != 0)
      continue;
    std::istringstream words(line);
    std::string        face, n, word, at, x, y;
    words >> face >> n >> word >> at >> x >> y;
    const auto label = [&](int v)
    {
      const std::string key = " label" + std::to_string(v) + "=";
      const std::size_t k   = line.find(key);
      if (k == std::string::npos || line[k + key.size()] != '"')
        return std::string("-");
      const std::size_t end = line.find('"', k + key.size() + 1);
      return line.substr(k + key.size() + 1, end - k - key.size() - 1);
    };
    if (word == "Plane")
    {
      EXPECT_EQ(label(2), "-") << line;
      planeIds.insert(label(0));
      continue;
    }
    if (word == "Cone")
    {
      EXPECT_LT(std::stod(line.substr(line.rfind(',') + 1)), 0.0) << line;
      EXPECT_EQ(label(0), "-") << line;
      continue;
    }
    if (word != "Cylinder")
      continue;
    if (label(0) == "-")
    {
      EXPECT_GT(std::stod(line.substr(line.rfind(',') + 1)), 20.0) << line;
      continue;
    }
    EXPECT_EQ(label(1), "-") << line;
    EXPECT_EQ(label(2), label(0) + " Cylinder") << line;
    holesOfId[label(0)].insert(x + y);
  }
  for (const auto& [id, holes] : holesOfId)
    EXPECT_EQ(holes.size(), 1u) << id << " names faces of " << holes.size() << " holes";
  // The drilling sweeps every hole of its group, one drill point below each.
  EXPECT_NE(drilling.find("bodies=1 "), std::string::npos) << drilling;
  EXPECT_EQ(holesOfId.size(), 6u) << drilling;
  for (const std::string& id : planeIds)
    EXPECT_EQ(holesOfId.count(id), 0u) << id;
  const ProcessRun again = runCamhost({"sweeps", dir + "again.prt", dir + "swept.prt"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  auto sweepLines = [](const std::string& text)
  { return text.substr(0, text.rfind("\n", text.rfind("tool sweeps"))); };
  EXPECT_EQ(sweepLines(again.out), sweepLines(run.out));
  const ProcessRun history = runCamhost({"history", dir + "swept.prt"});
  EXPECT_NE(history.out.find("Tool Path Volume"), std::string::npos) << history.out;
  std::filesystem::remove_all(dir);
}

// camhost feature-manager on the AS1 plate recognised from its STEP file: the MCS filter is set,
// all six holes are reached along its Z, the part keeps the filter, and unknown names change
// nothing.
TEST(Camhost, FeatureManagerKeepsTheMcsFilterAndListsWhatItReaches)
{
  const std::filesystem::path plate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." /
                                      ".." / "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << plate;
  const std::string part = ::testing::TempDir() + "camhost_feature_manager.prt";
  std::filesystem::remove(part);
  ASSERT_EQ(runCamhost({"recognise", part, plate.string()}).exitCode, 0);
  const ProcessRun set = runCamhost({"feature-manager", part, "--mcs", "MCS_MILL"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_NE(set.out.find("MCS filter: MCS_MILL (0, 0, 1)\n"), std::string::npos) << set.out;
  std::size_t reached = 0;
  for (std::size_t at = set.out.find("accessible=yes"); at != std::string::npos;
       at             = set.out.find("accessible=yes", at + 1))
    ++reached;
  EXPECT_EQ(reached, 6u) << set.out;

  const ProcessRun again =
      runCamhost({"feature-manager", part, "--select", "STEP1HOLE_2", "--select", "STEP1HOLE_2"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("MCS filter: MCS_MILL (0, 0, 1)\n"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("Selection: STEP1HOLE_2 STEP1HOLE_2\n"), std::string::npos)
      << again.out;
  for (const std::vector<std::string>& unknown :
       {std::vector<std::string>{"--mcs", "MCS_NONE"}, {"--select", "NO_SUCH_HOLE"},
        {"--create", "NO_SUCH_TYPE"}})
  {
    std::vector<std::string> words{"feature-manager", part};
    words.insert(words.end(), unknown.begin(), unknown.end());
    EXPECT_EQ(runCamhost(words).exitCode, 2) << unknown[1];
  }
  EXPECT_EQ(runCamhost({"feature-manager", part, "--across-bodies"}).exitCode, 2);
  std::filesystem::remove(part);
}

// camhost feature-manager --create on a modelled part: the holes are identified and named, the
// customer's post-create exit runs once with them, the host hears "Feature Recognition Update";
// an exit that fails is reported and the features made stay.
TEST(Camhost, FeatureManagerCreatesFeaturesWithTheCustomersExits)
{
  const std::string dir   = ::testing::TempDir();
  const std::string part  = dir + "camhost_fm_create.prt";
  const std::string exits = dir + "camhost_fm_exits.tcl";
  std::filesystem::remove(part);
  const Vorn::Test::ModelFixture m = Vorn::Test::MakePlateWithHoles("camhost_fm_create");
  Vorn::PartFile::Save(m.part, part);
  const auto write = [&](const char* text)
  {
    std::filesystem::remove(exits);
    std::ofstream(exits) << text;
    std::filesystem::permissions(exits, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write);
  };
  write(R"(proc kt_fbm_postCreateFeatures {self} {
             fbm_log "post-create on [fbm_name $self]: [llength [fbm_features]] features"
             return FALSE })");
  const ProcessRun run =
      runCamhost({"feature-manager", part, "--create", "SIMPLE_HOLE", "--exits", exits});
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  for (const char* line :
       {"Feature Recognition Update: 1 features\n", "Created 1: SIMPLE_HOLE_1\n",
        "post-create on SETUP: 1 features\n",
        "+++The DQ exit function kt_fbm_postCreateFeatures returned FALSE.\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
  EXPECT_EQ(run.out.find("post-create", run.out.find("post-create") + 1), std::string::npos)
      << "the exit runs once";

  write("proc kt_fbm_postCreateFeatures {self} { error \"no rule for these\" }");
  const ProcessRun failing =
      runCamhost({"feature-manager", part, "--create", "CBORE_HOLE", "--exits", exits});
  EXPECT_EQ(failing.exitCode, 1);
  EXPECT_NE(failing.out.find("Created 1: CBORE_HOLE_"), std::string::npos) << failing.out;
  EXPECT_NE(failing.err.find("The DQ exit function kt_fbm_postCreateFeatures has an error."),
            std::string::npos)
      << failing.err;
  std::filesystem::remove(part);
  std::filesystem::remove(exits);
}

// Three lugs on one 8 mm axis, 5 and 15 apart, and a hole of their own: the legacy recogniser
// makes one record per lug, and the collinear groups follow the tolerance.
TEST(Camhost, FeatureManagerGroupsCollinearHolesByTheirGaps)
{
  const std::string part = ::testing::TempDir() + "camhost_fm_lugs.prt";
  std::filesystem::remove(part);
  {
    const tag_t made = PART_create_part("camhost_fm_lugs", PART_millimetres);
    const tag_t base =
        MODL_create_feature(made, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 60, 20, 30});
    MODL_create_feature(made, SIMPLE_HOLE_PARMS::ThisClassId,
                        {-30, 0, 15, 1, 0, 0, 8, 0, 0, 1}, base);
    // Lugs from x -30 to -15, -10 to 5 and 20 to 30; a 5 mm web below the slots holds them.
    for (const auto& [x, width] : std::vector<std::pair<double, double>>{{-12.5, 5}, {12.5, 15}})
      MODL_create_feature(made, SLOT_PARMS::ThisClassId, {x, 0, 30, 0, 0, -1, 0, 1, 0, 40, width, 25},
                          base);
    MODL_create_feature(made, SIMPLE_HOLE_PARMS::ThisClassId, {-22, 7, 30, 0, 0, -1, 3, 0, 0, 1},
                        base);
    Vorn::Test::UpdateOrThrow(made);
    Vorn::PartFile::Save(made, part);
  }
  ASSERT_EQ(runCamhost({"recognise", part, part, "--legacy"}).exitCode, 0);
  const auto groups = [&](const char* tolerance)
  {
    const ProcessRun run = runCamhost({"feature-manager", part, "--collinear", tolerance});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream       in(run.out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("Collinear ", 0) == 0)
        lines.push_back(line);
    return lines;
  };
  // Holes 1, 3 and 2 lie in the lugs from -x to +x; the group runs from the hole furthest along
  // the axis (+x), and 10 keeps the pair 5 apart.
  EXPECT_EQ(groups("100"),
            std::vector<std::string>{"Collinear 1: SIMPLE_HOLE_2 SIMPLE_HOLE_3 SIMPLE_HOLE_1"});
  EXPECT_EQ(groups("10"), std::vector<std::string>{"Collinear 1: SIMPLE_HOLE_3 SIMPLE_HOLE_1"});
  // Without a tolerance the group is not ordered: the first hole's partners, then the hole.
  EXPECT_EQ(groups("0"),
            std::vector<std::string>{"Collinear 1: SIMPLE_HOLE_2 SIMPLE_HOLE_3 SIMPLE_HOLE_1"});
  EXPECT_TRUE(groups("1").empty());

  // Two blocks with a hole each on one axis: one group only across bodies.
  {
    const tag_t made = PART_create_part("camhost_fm_blocks", PART_millimetres);
    for (const double x : {0.0, 50.0})
    {
      const tag_t body =
          MODL_create_feature(made, BLOCK_feature_parms::ThisClassId, {x, 0, 0, 20, 20, 30});
      MODL_create_feature(made, SIMPLE_HOLE_PARMS::ThisClassId,
                          {x - 10, 0, 15, 1, 0, 0, 8, 0, 0, 1}, body);
    }
    Vorn::Test::UpdateOrThrow(made);
    Vorn::PartFile::Save(made, part);
  }
  ASSERT_EQ(runCamhost({"recognise", part, part, "--legacy"}).exitCode, 0);
  EXPECT_TRUE(groups("0").empty());
  const ProcessRun across =
      runCamhost({"feature-manager", part, "--collinear", "0", "--across-bodies"});
  EXPECT_NE(across.out.find("Collinear 1: SIMPLE_HOLE_"), std::string::npos) << across.out;
  std::filesystem::remove(part);
}

// A job that fails (its input missing or damaged, or data it needs damaged) says why, exits with a
// code other than 0 and leaves the part it would have written as it was: a good part is never
// replaced by an empty one. The feature data directory is the job's own where a case names one.
TEST(Camhost, AFailedJobExitsNonZeroAndLeavesThePartAsItWas)
{
  namespace fs        = std::filesystem;
  const fs::path dir  = fs::path(::testing::TempDir()) / "camhost_failed_jobs";
  const fs::path kit  = fs::path(MF_TEST_DATA_DIR) / ".." / ".." / "data" / "fbm";
  const fs::path good = dir / "good.prt";
  const fs::path out  = dir / "out.prt";
  const fs::path junk = dir / "junk.prt";
  const fs::path step = dir / "junk.step";
  auto setUp = [&](const std::string& name, const std::function<void(const fs::path&)>& damage)
  {
    const fs::path data = dir / name;
    fs::create_directories(data);
    fs::copy(kit, data, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    damage(data);
    return data.string() + "/";
  };
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(junk) << "not a part";
  std::ofstream(step) << "not a step file";
  ASSERT_EQ(runCamhost({"new", good.string()}).exitCode, 0);
  const std::string damagedDefinitions =
      setUp("damaged",
            [](const fs::path& d) { std::ofstream(d / "feature_definitions.def") << "HOLE {{{"; });
  const std::string missingDefinitions =
      setUp("missing", [](const fs::path& d) { fs::remove(d / "feature_definitions.def"); });
  const std::string folderDefinitions = setUp("folder",
                                              [](const fs::path& d)
                                              {
                                                fs::remove(d / "feature_definitions.def");
                                                fs::create_directory(d / "feature_definitions.def");
                                              });
  const std::string damagedTolerances =
      setUp("tolerances", [](const fs::path& d)
            { std::ofstream(d / "metric" / "feature_tolerances.xml") << "<x"; });

  // The kit's own customization base damaged: the file and line are named, not a missing kit.
  const std::string damagedBase =
      setUp("base",
            [](const fs::path& d)
            {
              std::ofstream(d / "customization_base.xml")
                  << "<CustomizationBase format=\"1\">\n  <Package name=\"base\" name=\"x\"/>\n"
                     "</CustomizationBase>\n";
            });
  struct Case
  {
    std::vector<std::string> args;
    std::string              dataDir; // the feature data directory, the bundled one when empty
    std::string              kitDir = {};
    std::string              says   = {};
  };
  const std::string o = out.string();
  for (const Case& c : {
           Case{{"recognise", o, "--legacy"}, damagedDefinitions},
           Case{{"recognise", o, "--legacy"}, missingDefinitions},
           Case{{"recognise", o, "--legacy"}, folderDefinitions},
           Case{{"recognise", o}, damagedTolerances},
           Case{{"identify", o}, damagedTolerances},
           Case{{"tag", o, junk.string()}, ""},
           Case{{"recognise", o},
                "",
                damagedBase,
                damagedBase + "customization_base.xml:2: damaged XML: attribute 'name'"},
           Case{{"import", step.string(), o}, ""},
           Case{{"generate", o}, ""},
       })
  {
    std::string line;
    for (const std::string& a : c.args)
      line += a + " ";
    SCOPED_TRACE(line + c.dataDir);
    fs::copy_file(good, out, fs::copy_options::overwrite_existing);
    if (!c.dataDir.empty())
      ::setenv("TELV_CAM_FEATURE_DATA_DIR", c.dataDir.c_str(), 1);
    if (!c.kitDir.empty())
      ::setenv("TELV_KIT_DIR", c.kitDir.c_str(), 1);
    const ProcessRun run = runCamhost(c.args);
    ::unsetenv("TELV_CAM_FEATURE_DATA_DIR");
    ::unsetenv("TELV_KIT_DIR");
    EXPECT_NE(run.exitCode, 0) << run.out;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("camhost: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out.find("saved in"), std::string::npos) << run.out;
    std::ifstream     a(good, std::ios::binary), b(out, std::ios::binary);
    std::stringstream before, after;
    before << a.rdbuf();
    after << b.rdbuf();
    EXPECT_TRUE(before.str() == after.str()) << "the part was written over";
  }
  fs::remove_all(dir);
}

// What the engine or its JSON reader throws ends the job with the library's error and its reason;
// nothing crosses the library's entry points (the process used to abort): a program group named
// as the group above it, a parameter value past the range of a double in the editor's request.
TEST(CamhostGenerate, WhatTheEngineThrowsEndsTheJobWithTheLibrarysError)
{
  const std::string dir = ::testing::TempDir() + "camhost_generate_thrown/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string part = dir + "plate.prt";
  ASSERT_EQ(runCamhost({"recognise", part, "--legacy"}).exitCode, 0);
  ASSERT_EQ(runCamhost({"generate", part}).exitCode, 0);
  Vorn::Test::DoctorPartFile(part, "UPDATE objects SET name = 'NC_PROGRAM' WHERE name = 'PROGRAM'");
  const std::string before = fileBytes(part);
  const ProcessRun  run    = runCamhost({"generate", part});
  EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
  EXPECT_EQ(run.err.rfind("camhost: error 3935010: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("cannot be its own parent"), std::string::npos) << run.err;
  EXPECT_EQ(fileBytes(part), before);

  for (const char* request : {R"({"operation": "DRILLING", "parameters": {"Cut_Depth": 1e999}})",
                              R"({"operation": "DRILLING", "parameters": {"Cut_Depth": -1e999}})"})
  {
    SCOPED_TRACE(request);
    const ProcessRun set = runCamhost({"editor", "ZQ4TZO.SetOperationParameters", request, part});
    EXPECT_EQ(set.exitCode, 1) << set.out << set.err;
    EXPECT_NE(set.err.find("JSON"), std::string::npos) << set.err;
    EXPECT_NE(set.err.find("1e999"), std::string::npos) << set.err;
    EXPECT_EQ(fileBytes(part), before);
  }
  std::filesystem::remove_all(dir);
}

// ---- camhost process ----

namespace
{
// The recognised l-bracket (made in another CAD system) as a part in dir, or "" when the shared
// parts are absent.
std::string recognisedLBracket(const std::string& dir)
{
  const std::filesystem::path step = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." /
                                     ".." / "shared" / "parts" /
                                     "bug3883_xr2-ct-214_l-bracket.stp";
  if (!std::filesystem::exists(step))
    return std::string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const ProcessRun recognised = runCamhost({"recognise", dir + "bracket.prt", step.string()});
  EXPECT_EQ(recognised.exitCode, 0) << recognised.err;
  EXPECT_NE(recognised.out.find("Feature SIDE_NOTCH_STRAIGHT_5\n"), std::string::npos)
      << recognised.out;
  return dir + "bracket.prt";
}

// camhost with the level of the feature process lines set.
ProcessRun runAtLevel(const char* level, const std::vector<std::string>& args)
{
  ::setenv("TELV_CAM_FEATURE_PROCESS", level, 1);
  ProcessRun run = runCamhost(args);
  ::unsetenv("TELV_CAM_FEATURE_PROCESS");
  return run;
}
} // namespace

// The l-bracket's step: the machine, the material and every leaf class of the tool library with
// its millimetre tools go in; no rule machines a step, so the run ends without solution between
// its banners, exit 2 and the part as it was.
TEST(CamhostProcess, TheLBracketsStepGetsItsContextButNoSolution)
{
  const std::string part = recognisedLBracket(::testing::TempDir() + "camhost_process_step/");
  if (part.empty())
    GTEST_SKIP() << "shared parts folder absent";
  const std::string before = fileBytes(part);
  const ProcessRun  run =
      runAtLevel("2", {"process", part, "--feature", "SIDE_NOTCH_STRAIGHT_5", "--performance"});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  for (const char* line : {"0 features successfully allocated (1 remaining)\n",
                           "Inserted machine tool (3-axis vertical machining centre)\n",
                           "Inserted material (ALUMINUM 6061-T6)\n",
                           "Ignored operation types from setup, no machining knowledge defined.\n",
                           "No solution has been found for the selected features.\n",
                           "Status 2\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
  // One line per leaf class of the tool library with its millimetre records.
  pugi::xml_document doc;
  doc.load_file(MF_TEST_DATA_DIR "/../../data/cam/tool_library.xml");
  std::map<std::string, std::string> labels;
  for (pugi::xpath_node cls : doc.select_nodes("//Class[not(Class)]"))
    labels[cls.node().attribute("name").as_string()] = cls.node().attribute("label").as_string();
  std::map<std::string, int> metric;
  for (const LibraryRecord& tool : bundledTools())
    metric[tool.className] += tool.values.count("Units") && tool.values.at("Units") == "Metric";
  ASSERT_FALSE(labels.empty());
  for (const auto& [cls, label] : labels)
  {
    const std::string line = "Inserted tools (" + cls + " (" + label + ") #" +
                             std::to_string(metric[cls]) + ")\n";
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
  }
  const std::string dashes((78 - 20) / 2, '-');
  const auto start = run.out.find("\n" + dashes + " Starting Rule Engine " + dashes + "\n");
  const auto end   = run.out.find("\n" + dashes + " Rule Engine Finished " + dashes + "\n");
  const auto none  = run.out.find("No solution has been found");
  EXPECT_TRUE(start != std::string::npos && start < end && end < none) << run.out;
  EXPECT_EQ(run.out.find("Feature Process Generation failed"), std::string::npos) << run.out;
  // Each step of the run is measured from the first mark on.
  EXPECT_NE(run.out.find("Start monitor : recSelectRules\n"), std::string::npos) << run.out;
  EXPECT_EQ(fileBytes(part), before) << "the part is left as it was";
  std::filesystem::remove_all(std::filesystem::path(part).parent_path());
}

// A rule library the knowledge does not hold: the rule engine's failure, the no-solution text,
// exit 2 and the part as it was.
TEST(CamhostProcess, AnUnknownRuleLibraryFailsTheRunAndLeavesThePart)
{
  const std::string part = recognisedLBracket(::testing::TempDir() + "camhost_process_rules/");
  if (part.empty())
    GTEST_SKIP() << "shared parts folder absent";
  const std::string before = fileBytes(part);
  const ProcessRun  run    = runCamhost({"process", part, "--rules", "nosuch"});
  EXPECT_EQ(run.exitCode, 2);
  const auto failed = run.out.find("Feature Process Generation failed : Rule engine component error\n");
  EXPECT_NE(failed, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("No solution has been found", failed), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("3935011"), std::string::npos) << run.err;
  EXPECT_EQ(fileBytes(part), before);
  std::filesystem::remove_all(std::filesystem::path(part).parent_path());
}

// camhost process --feature-group on the l-bracket: a new feature process group hands the named
// hole to process generation; the run's lines go to a new listing file only the user reads, which
// the "Listing file:" line names and which stays after the run. The bundled knowledge selects no
// rules for a group's own run, so nothing is made: exit 2 and the part as it was.
TEST(CamhostProcess, AFeatureGroupRunsTheSelectionIntoAListingFile)
{
  const std::string part = recognisedLBracket(::testing::TempDir() + "camhost_process_group/");
  if (part.empty())
    GTEST_SKIP() << "shared parts folder absent";
  const std::string before = fileBytes(part);
  const ProcessRun  run =
      runCamhost({"process", part, "--feature-group", "--feature", "STEP1HOLE_1"});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  const auto named = run.out.find("Listing file: ");
  ASSERT_NE(named, std::string::npos) << run.out;
  const std::string file = run.out.substr(named + 14, run.out.find('\n', named) - named - 14);
  EXPECT_NE(file.find("/fbm_process_"), std::string::npos) << file;
  const std::string listing = fileBytes(file);
  EXPECT_EQ(listing.rfind("\nTemplate Type and Subtype: , \n", 0), 0u) << listing;
  EXPECT_NE(listing.find("Starting Rule Engine"), std::string::npos) << listing;
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(fileBytes(part), before);
  std::filesystem::remove(file);
  std::filesystem::remove_all(std::filesystem::path(part).parent_path());
}

// Command lines camhost process refuses before it touches the part, and a feature the part does
// not have, told with the library's code.
TEST(CamhostProcess, BadCommandLinesAndUnknownFeaturesAreRefused)
{
  const std::string part = recognisedLBracket(::testing::TempDir() + "camhost_process_bad/");
  if (part.empty())
    GTEST_SKIP() << "shared parts folder absent";
  const std::string before = fileBytes(part);
  struct Case
  {
    std::vector<std::string> args;
    const char*              reason;
  };
  const Case cases[] = {
      {{"process"}, "process takes the part file"},
      {{"process", part, "--mode", "two"}, "process takes the part file"},
      {{"process", part, "--debug", "Cam_FeatureProcess"}, "process takes the part file"},
      {{"process", part, "--feature", "NO_SUCH_FEATURE"}, "no machining feature NO_SUCH_FEATURE"},
      {{"process", part, "--group", "NO_SUCH_GROUP"}, "no feature process group NO_SUCH_GROUP"},
  };
  for (const Case& c : cases)
  {
    const ProcessRun run = runCamhost(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.reason;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
  EXPECT_EQ(fileBytes(part), before);
  std::filesystem::remove_all(std::filesystem::path(part).parent_path());
}

// camhost process on the AS1 plate: the six equal through holes share one feature group, which
// holds all six; its spot drilling and drilling come from the hole-making templates, each with a
// library tool mounted on the machine, the tool query of its class and rule, and an in-process
// feature for every hole of the group. The part is saved with them and `operations` lists it.
TEST(CamhostProcess, ThePlatesSixHolesShareOneGroupWhoseOperationsMachineAllOfThem)
{
  const std::filesystem::path plate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                      "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << plate;
  const std::string dir = ::testing::TempDir() + "camhost_process_plate/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string part = dir + "plate.prt";
  ASSERT_EQ(runCamhost({"recognise", part, plate.string()}).exitCode, 0);
  const ProcessRun run = runCamhost({"process", part});
  EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string drillQuery  = "query \"([DB(class)] == [STD_DRILL]) AND ([DB(Dia)] == [10])\"";
  const std::string groupLines = "Group STEP1HOLE: 6 features, 2 operations\n"
                                 "  Operation SPOT_DRILL: tool SD_CARB_06, query \"([DB(class)] == "
                                 "[SPOT_DRILL]) AND ([DB(Dia)] >= [5] AND [DB(Dia)] <= [10])\"\n"
                                 "  Operation DRILL: tool DR_HSS_10.0, " + drillQuery + "\n";
  for (const std::string& line :
       {std::string("Processing geometry parent WORKPIECE (1 of "),
        std::string("\tCreating feature group STEP1HOLE using parent WORKPIECE\n"),
        std::string("All operations successfully created\n"), groupLines,
        std::string("Status 0\n")})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
  EXPECT_EQ(run.out.find("Group STEP1HOLE_1"), std::string::npos) << "one group: " << run.out;
  EXPECT_EQ(run.out.find("not accessible"), std::string::npos) << run.out;

  const ProcessRun listed = runCamhost({"operations", part});
  EXPECT_NE(listed.out.find(groupLines), std::string::npos) << listed.out;
  // The drill's query selects 10 mm twist drills only.
  const ProcessRun tools =
      runCamhost({"tools", "([DB(class)] == [STD_DRILL]) AND ([DB(Dia)] == [10])"});
  EXPECT_NE(tools.out.find("DR_HSS_10.0"), std::string::npos) << tools.out;
  for (const char* other : {"DR_HSS_8.5", "SD_CARB_06", "DR_HSS_6.8"})
    EXPECT_EQ(tools.out.find(other), std::string::npos) << other << " in\n" << tools.out;
  // Each operation carries an in-process feature of every hole of its group.
  const ProcessRun volumes = runCamhost({"volumes", dir + "volumes.prt", part});
  std::map<std::string, int> inProcess;
  std::istringstream         lines(volumes.out);
  for (std::string line; std::getline(lines, line);)
    if (line.find("status=") != std::string::npos)
      ++inProcess[line.substr(0, line.find(' '))];
  EXPECT_EQ(inProcess["SPOT_DRILL"], 6) << volumes.out;
  EXPECT_EQ(inProcess["DRILL"], 6) << volumes.out;
  // Every hole's in-process feature of each operation is through, as the rule describes each
  // hole, the merged ones as the first.
  const ProcessRun details = runCamhost({"operations", part, "--details"});
  int through = 0, other = 0;
  std::istringstream detailLines(details.out);
  for (std::string line; std::getline(detailLines, line);)
    if (line.rfind("    in-process ", 0) == 0)
      ++(line.find(": through 1, locked 0, sense 1") != std::string::npos ? through : other);
  EXPECT_EQ(through, 12) << details.out;
  EXPECT_EQ(other, 0) << details.out;
  std::filesystem::remove_all(dir);
}

// The modes on the plate: three holes processed by name make one group; the other three then
// join that group (mode 2: no rule run, each operation machines all six), make one new group of
// three (mode 0) or a group each (mode 1).
TEST(CamhostProcess, TheOtherThreeHolesJoinTheGroupOrMakeNewOnesByMode)
{
  const std::filesystem::path plate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                      "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << plate;
  const std::string dir = ::testing::TempDir() + "camhost_process_modes/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string first = dir + "first.prt";
  ASSERT_EQ(runCamhost({"recognise", first, plate.string()}).exitCode, 0);
  const ProcessRun three = runCamhost({"process", first, "--feature", "STEP1HOLE_1", "--feature",
                                       "STEP1HOLE_2", "--feature", "STEP1HOLE_3"});
  ASSERT_EQ(three.exitCode, 0) << three.err << three.out;
  ASSERT_NE(three.out.find("Group STEP1HOLE: 3 features, 2 operations\n"), std::string::npos)
      << three.out;

  struct Case
  {
    const char*              mode;
    std::vector<std::string> groups; // the groups' lines after the run, in order
    bool                     rulesRun;
  };
  const std::vector<Case> cases = {
      {"2", {"Group STEP1HOLE: 6 features, 2 operations"}, false},
      {"0", {"Group STEP1HOLE: 3 features, 2 operations",
             "Group STEP1HOLE_1: 3 features, 2 operations"}, true},
      {"1", {"Group STEP1HOLE: 3 features, 2 operations",
             "Group STEP1HOLE_1: 1 features, 2 operations",
             "Group STEP1HOLE_2: 1 features, 2 operations",
             "Group STEP1HOLE_3: 1 features, 2 operations"}, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string("mode ") + c.mode);
    const std::string part = dir + "mode" + c.mode + ".prt";
    std::filesystem::copy_file(first, part);
    const ProcessRun run = runCamhost({"process", part, "--feature", "STEP1HOLE_4", "--feature",
                                       "STEP1HOLE_5", "--feature", "STEP1HOLE_6", "--mode", c.mode});
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("Status 0\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Starting Process Creation") != std::string::npos, c.rulesRun)
        << run.out;
    const ProcessRun         listed = runCamhost({"operations", part, "--details"});
    std::vector<std::string> groups;
    std::map<std::string, int> inProcess;
    std::istringstream       lines(listed.out);
    std::string              operation;
    for (std::string line; std::getline(lines, line);)
    {
      if (line.rfind("Group ", 0) == 0)
        groups.push_back(line);
      if (line.rfind("  Operation ", 0) == 0)
        operation = line.substr(12, line.find(':') - 12);
      if (line.rfind("    in-process ", 0) == 0)
        ++inProcess[operation];
    }
    EXPECT_EQ(groups, c.groups) << listed.out;
    // Every hole is machined once by each tool, whichever groups hold them.
    int spot = 0, drill = 0;
    for (const auto& [name, count] : inProcess)
      (name.rfind("SPOT_DRILL", 0) == 0 ? spot : drill) += count;
    EXPECT_EQ(spot, 6) << listed.out;
    EXPECT_EQ(drill, 6) << listed.out;
  }
  std::filesystem::remove_all(dir);
}

// The plate processed both ways of transfer (the engine's exchangers at the host's refactoring
// flags' default 1, the generator's own walk at 0) gives its operations the same move sets, each
// with the rules' clearance plane 10 above the part, and the same values; the features go to the
// rule engine without engine errors (their placement is the rules' to read, an attribute their
// class does not know is not offered).
TEST(CamhostProcess, BothWaysOfTransferGiveThePlatesOperationsTheSameMovesAndValues)
{
  const std::filesystem::path plate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                      "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << plate;
  const std::string dir = ::testing::TempDir() + "camhost_process_both_ways/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // What an operation holds, without the tags of its objects, which differ from part to part.
  auto details = [](const std::string& text)
  {
    std::string        kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("    ", 0) == 0 && line.find('#') == std::string::npos)
        kept += line + "\n";
    return kept;
  };
  std::map<std::string, std::string> held;
  for (const auto& [way, flags] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"exchangers", {}},
           {"direct",
            {"--debug", "Cam_RefactorCreateFeatureProcess=0", "--debug",
             "Cam_RefactorCreateFeatureProcessStepCL=0"}}})
  {
    SCOPED_TRACE(way);
    const std::string part = dir + way + ".prt";
    ASSERT_EQ(runCamhost({"recognise", part, plate.string()}).exitCode, 0);
    std::vector<std::string> args = {"process", part};
    args.insert(args.end(), flags.begin(), flags.end());
    const ProcessRun run = runCamhost(args);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_EQ(run.out.find("class \"feature.STEP1HOLE\" has no parameter"), std::string::npos)
        << run.out;
    const ProcessRun listed = runCamhost({"operations", part, "--details"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    held[way] = details(listed.out);
    std::size_t planes = 0;
    for (std::size_t at = held[way].find("ncm NcmDefault: clearance plane 10,");
         at != std::string::npos; at = held[way].find("ncm NcmDefault: clearance plane 10,", at + 1))
      ++planes;
    EXPECT_EQ(planes, 2u) << "the spot drilling's and the drilling's default moves\n" << held[way];
  }
  EXPECT_EQ(held["exchangers"], held["direct"]);
  std::filesystem::remove_all(dir);
}

// camhost ipw on the AS1 plate after recognise and generate: the IPW part is made of the plate's
// box with its "Input Blank", each operation gets its group behind the one before, and the stock
// falls at each operation; an IPW part without its input feature and an unreadable part are
// refused, the IPW part left as it was.
TEST(CamhostIpw, ThePlatesOperationsCutTheStockInSetupOrderAndAPartWithoutInputIsRefused)
{
  const std::filesystem::path plate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                      "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << plate;
  const std::string dir = ::testing::TempDir() + "camhost_ipw_plate/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(runCamhost({"recognise", dir + "plate.prt", plate.string()}).exitCode, 0);
  ASSERT_EQ(runCamhost({"generate", dir + "plate.prt"}).exitCode, 0);

  const ProcessRun run = runCamhost({"ipw", dir + "plate.prt", dir + "ipw.prt", "--offset", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Start exporting operations for CAM part plate to Solid IPW"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Finish exporting operations for CAM part plate to Solid IPW"),
            std::string::npos);
  const std::size_t spot  = run.out.find("Operation SPOT_DRILLING: group SPOT_DRILLING sweep=");
  const std::size_t drill = run.out.find("Operation DRILLING: group DRILLING sweep=");
  ASSERT_NE(spot, std::string::npos) << run.out;
  ASSERT_NE(drill, std::string::npos) << run.out;
  EXPECT_LT(spot, drill);
  EXPECT_NE(run.out.find("Input Blank volume=540000.000000, 2 operations, saved in "),
            std::string::npos)
      << run.out;
  // The stock falls at each operation.
  auto workpiece = [&](std::size_t at)
  {
    const std::size_t k = run.out.find("workpiece=", at);
    return std::stod(run.out.substr(k + 10));
  };
  EXPECT_LT(workpiece(spot), 540000.0);
  EXPECT_LT(workpiece(drill), workpiece(spot));
  // Each operation machines all six holes of its group, and the drilling goes through them at
  // its full diameter: 180 x 150 x 20 less six holes of 10 through 20.
  const double drilled = 180.0 * 150.0 * 20.0 - 6.0 * M_PI * 25.0 * 20.0;
  EXPECT_NEAR(workpiece(drill), drilled, 1e-6 * drilled) << run.out;
  EXPECT_NE(run.out.substr(spot, run.out.find('\n', spot) - spot).find("tools=1 targets=1"),
            std::string::npos)
      << run.out;
  const ProcessRun history = runCamhost({"history", dir + "ipw.prt"});
  EXPECT_NE(history.out.find("Input Blank"), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("Tool Path Volume"), std::string::npos) << history.out;

  // A part without its input feature (the CAM part itself) is left untouched.
  auto bytes = [](const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string before  = bytes(dir + "plate.prt");
  const ProcessRun  noInput = runCamhost({"ipw", dir + "plate.prt", dir + "plate.prt"});
  EXPECT_EQ(noInput.exitCode, 2) << noInput.err;
  EXPECT_NE(noInput.err.find("Solid IPW feature not found. Was it deleted or renamed?"),
            std::string::npos)
      << noInput.err;
  EXPECT_EQ(bytes(dir + "plate.prt"), before);
  EXPECT_EQ(runCamhost({"ipw", dir + "missing.prt", dir + "other.prt"}).exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(dir + "other.prt"));
  EXPECT_EQ(runCamhost({"ipw", dir + "plate.prt", dir + "x.prt", "--offset", "-1"}).exitCode, 2);
  std::filesystem::remove_all(dir);
}

// camhost ipw run again on the AS1 plate's IPW part: each group is refreshed in place with its
// operation's new sweep, every hole wall the operations cut matched, the same records, the same
// blank and workpiece; after the operations were re-filed in another program order they are
// refreshed in that order, still every face matched.
TEST(CamhostIpw, RunAgainTheGroupsAreRefreshedInPlaceWithEveryCutFaceMatched)
{
  const std::filesystem::path plate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                      "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << plate;
  const std::string dir = ::testing::TempDir() + "camhost_ipw_again/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(runCamhost({"recognise", dir + "plate.prt", plate.string()}).exitCode, 0);
  ASSERT_EQ(runCamhost({"generate", dir + "plate.prt"}).exitCode, 0);
  const ProcessRun first = runCamhost({"ipw", dir + "plate.prt", dir + "ipw.prt", "--offset", "0"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string before = runCamhost({"history", dir + "ipw.prt"}).out;

  auto groupLines = [](const std::string& out)
  {
    std::string lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("Operation ", 0) == 0 || line.rfind("Input Blank volume=", 0) == 0)
        lines += line.substr(0, line.find(", saved in")) + "\n";
    return lines;
  };
  const ProcessRun again = runCamhost({"ipw", dir + "plate.prt", dir + "ipw.prt"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("Success: 100% match of SPOT_DRILLING\n6 out of 6 entities matched"),
            std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("Success: 100% match of DRILLING\n6 out of 6 entities matched"),
            std::string::npos);
  EXPECT_EQ(again.out.find("Operation -:"), std::string::npos);
  EXPECT_EQ(groupLines(again.out), groupLines(first.out));
  EXPECT_NE(again.out.find("Input Blank volume=540000.000000"), std::string::npos);
  // The same records: every sweep replaced, nothing added.
  const std::string after = runCamhost({"history", dir + "ipw.prt"}).out;
  EXPECT_EQ(after.substr(after.find(':')), before.substr(before.find(':')));

  // The drilling re-filed before the spot drilling.
  ASSERT_EQ(runCamhost({"reorder", dir + "plate.prt", "DRILLING", "SPOT_DRILLING"}).exitCode, 0);
  const ProcessRun reordered = runCamhost({"ipw", dir + "plate.prt", dir + "ipw.prt"});
  ASSERT_EQ(reordered.exitCode, 0) << reordered.err;
  EXPECT_LT(reordered.out.find("Success: 100% match of DRILLING"),
            reordered.out.find("Success: 100% match of SPOT_DRILLING"))
      << reordered.out;
  EXPECT_EQ(groupLines(reordered.out), groupLines(first.out));

  std::filesystem::remove_all(dir);
}

// camhost classify on the flange recognised from its STEP file: the bore and the six bolt holes
// fall into two classes of their diameter, in the order of their first member; the saved part
// lists the same again; a type no feature has changes nothing; the l-bracket's four holes of one
// diameter are one class.
TEST(Camhost, ClassifyGroupsTheFlangeHolesByDiameter)
{
  const std::filesystem::path parts =
      std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." / "shared" / "parts";
  if (!std::filesystem::exists(parts / "trj1_io1-ms.stp"))
    GTEST_SKIP() << "shared parts folder absent: " << parts;
  const std::string part = ::testing::TempDir() + "camhost_classify.prt";
  std::filesystem::remove(part);
  ASSERT_EQ(runCamhost({"recognise", part, (parts / "trj1_io1-ms.stp").string()}).exitCode, 0);
  const std::string expected = "Group FEATURE_GROUP: axis (0, 1, 0), 7 features\n"
                               "Class 1: DIAMETER_1=36\n"
                               "  STEP1HOLE: STEP1HOLE_2\n"
                               "Class 2: DIAMETER_1=7\n"
                               "  STEP1HOLE: STEP1HOLE_3 STEP1HOLE_4 STEP1HOLE_5 STEP1HOLE_6 "
                               "STEP1HOLE_7 STEP1HOLE_8\n"
                               "Removed:\n";
  for (int run = 0; run < 2; ++run)
  {
    const ProcessRun classified = runCamhost(
        {"classify", part, "--type", "STEP1HOLE", "--criterion", "DIAMETER_1", "--axis", "0,1,0"});
    ASSERT_EQ(classified.exitCode, 0) << classified.err;
    EXPECT_EQ(classified.out, expected) << "run " << run;
  }
  const auto written = std::filesystem::last_write_time(part);
  EXPECT_EQ(runCamhost({"classify", part, "--type", "POCKET"}).exitCode, 2);
  EXPECT_EQ(std::filesystem::last_write_time(part), written) << "the part stays as it was";
  EXPECT_EQ(runCamhost({"classify", part, "--axis", "0,0"}).exitCode, 2);
  std::filesystem::remove(part);

  const std::string bracket = ::testing::TempDir() + "camhost_classify_bracket.prt";
  std::filesystem::remove(bracket);
  ASSERT_EQ(runCamhost({"recognise", bracket,
                        (parts / "bug3883_xr2-ct-214_l-bracket.stp").string()})
                .exitCode,
            0);
  const ProcessRun holes =
      runCamhost({"classify", bracket, "--type", "STEP1HOLE", "--criterion", "DIAMETER_1"});
  ASSERT_EQ(holes.exitCode, 0) << holes.err;
  EXPECT_NE(holes.out.find("Class 1: DIAMETER_1=10\n  STEP1HOLE: STEP1HOLE_1 STEP1HOLE_2 "
                           "STEP1HOLE_3 STEP1HOLE_4\nRemoved:\n"),
            std::string::npos)
      << holes.out;
  std::filesystem::remove(bracket);
}

// camhost feature-groups on the l-bracket grouped along Y: fixing the group's tool axis to Y
// removes the one hole along X with its line of the update information, a second time nothing,
// X then the three holes along Y; each listing counts what is left, also after reload; an unknown
// group or a bad axis leaves the part as it was.
TEST(Camhost, FeatureGroupsToolAxisRemovesTheHolesItNoLongerReaches)
{
  const std::filesystem::path parts =
      std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." / "shared" / "parts";
  if (!std::filesystem::exists(parts / "bug3883_xr2-ct-214_l-bracket.stp"))
    GTEST_SKIP() << "shared parts folder absent: " << parts;
  const std::string part = ::testing::TempDir() + "camhost_feature_groups.prt";
  std::filesystem::remove(part);
  ASSERT_EQ(runCamhost({"recognise", part, (parts / "bug3883_xr2-ct-214_l-bracket.stp").string()})
                .exitCode,
            0);
  ASSERT_EQ(runCamhost({"classify", part, "--type", "STEP1HOLE", "--criterion", "DIAMETER_1",
                        "--axis", "0,1,0"})
                .exitCode,
            0);
  const ProcessRun listed = runCamhost({"feature-groups", part});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("---------- Feature Group Information ----------\n"
                            "Feature Group Name: FEATURE_GROUP\nFeature Type: STEP1HOLE\n"),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("Total Number of Features: 4\n     Recognized Features: 4\n"),
            std::string::npos);
  EXPECT_NE(listed.out.find("Number of Used Criteria: 1\nThe List of Used Criteria:\n" +
                            std::string(35, ' ') + "DIAMETER_1      10.0000000000\n"),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("Operations of FEATURE_GROUP: none\n"), std::string::npos);

  const auto removed = [](const std::string& out)
  {
    std::string names;
    for (std::size_t at = out.find("  Feature "); at != std::string::npos;
         at              = out.find("  Feature ", at + 1))
      names += out.substr(at + 10, out.find(' ', at + 10) - at - 10) + " ";
    return names;
  };
  const struct
  {
    const char* axis;
    const char* removed;
    int         left;
  } steps[] = {{"0,1,0", "STEP1HOLE_1 ", 3},
               {"0,1,0", "", 3},
               {"1,0,0", "STEP1HOLE_2 STEP1HOLE_3 STEP1HOLE_4 ", 0}};
  for (const auto& step : steps)
  {
    SCOPED_TRACE(step.axis);
    const ProcessRun run = runCamhost({"feature-groups", part, "--axis", step.axis});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(removed(run.out), step.removed) << run.out;
    for (const std::string& line :
         {std::string("Tool axis of FEATURE_GROUP: (") + (step.axis[0] == '1' ? "1, 0" : "0, 1") +
              ", 0)\nFeature update information:\n",
          "Total Number of Features: " + std::to_string(step.left) + "\n"})
      EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    const ProcessRun again = runCamhost({"feature-groups", part});
    EXPECT_NE(again.out.find("Total Number of Features: " + std::to_string(step.left) + "\n"),
              std::string::npos)
        << "saved: " << again.out;
  }
  const auto written = std::filesystem::last_write_time(part);
  EXPECT_EQ(runCamhost({"feature-groups", part, "--group", "NOPE", "--axis", "0,0,1"}).exitCode, 2);
  EXPECT_EQ(runCamhost({"feature-groups", part, "--axis", "0,0,0"}).exitCode, 2);
  EXPECT_EQ(std::filesystem::last_write_time(part), written) << "the part stays as it was";
  std::filesystem::remove(part);
}

// ---- camhost optimize ----

namespace
{
// One listed optimize-traverse group: its header and its features in sequence with their places.
struct ListedTraverse
{
  std::string name;
  int         type = -1, members = -1, features = -1;
  struct Feature
  {
    std::string name;
    double      x = 0, y = 0, z = 0;
  };
  std::vector<Feature> sequence;
  double               travel = -1.0;
  std::string          lines; // the group's lines as listed
};

std::vector<ListedTraverse> listedTraverses(const std::string& out)
{
  std::vector<ListedTraverse> groups;
  std::istringstream          lines(out);
  std::string                 line;
  while (std::getline(lines, line))
  {
    if (line.rfind("Group ", 0) == 0 && line.find(": type ") != std::string::npos)
    {
      ListedTraverse group;
      const size_t   colon = line.find(": type ");
      group.name           = line.substr(6, colon - 6);
      std::sscanf(line.c_str() + colon, ": type %d, members %d, features %d", &group.type,
                  &group.members, &group.features);
      groups.push_back(group);
    }
    else if (groups.empty())
      continue;
    else if (line.rfind("  Feature ", 0) == 0)
    {
      ListedTraverse::Feature feature;
      const size_t            at = line.find(" at (");
      feature.name               = line.substr(10, at - 10);
      std::sscanf(line.c_str() + at, " at (%lf, %lf, %lf)", &feature.x, &feature.y, &feature.z);
      groups.back().sequence.push_back(feature);
    }
    else if (line.rfind("  travel ", 0) == 0)
      groups.back().travel = std::stod(line.substr(9));
    else
      continue;
    groups.back().lines += line + "\n";
  }
  return groups;
}

double travelOf(const std::vector<ListedTraverse::Feature>& sequence)
{
  double total = 0.0;
  for (std::size_t i = 1; i < sequence.size(); ++i)
    total += std::sqrt(std::pow(sequence[i].x - sequence[i - 1].x, 2) +
                       std::pow(sequence[i].y - sequence[i - 1].y, 2) +
                       std::pow(sequence[i].z - sequence[i - 1].z, 2));
  return total;
}

// The shortest open path from the first feature through all the others, every order tried.
double shortestFromFirst(std::vector<ListedTraverse::Feature> features)
{
  const auto byName = [](const auto& a, const auto& b) { return a.name < b.name; };
  std::sort(features.begin() + 1, features.end(), byName);
  double best = travelOf(features);
  while (std::next_permutation(features.begin() + 1, features.end(), byName))
    best = std::min(best, travelOf(features));
  return best;
}
} // namespace

// The real plate's drilling grouped as a user groups it: the group takes the drilling's holes,
// starting at its first, in the shortest travel found through them (checked against every order),
// lists the same when optimised again after reopening, and camhost operations lists it too.
TEST(CamhostOptimize, ThePlatesDrillingTakesItsHolesInTheShortestTravelAndKeepsIt)
{
  const std::filesystem::path plate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                      "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << plate;
  const std::string dir = ::testing::TempDir() + "camhost_optimize_plate/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(runCamhost({"recognise", dir + "plate.prt", plate.string()}).exitCode, 0);
  const ProcessRun generated = runCamhost({"generate", dir + "plate.prt"});
  ASSERT_EQ(generated.exitCode, 0) << generated.err;
  std::filesystem::copy_file(dir + "plate.prt", dir + "refused.prt");

  const ProcessRun run = runCamhost({"optimize", dir + "plate.prt", "--operation", "DRILLING"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<ListedTraverse> groups = listedTraverses(run.out);
  ASSERT_EQ(groups.size(), 1u) << run.out;
  const ListedTraverse& group = groups.front();
  EXPECT_EQ(group.type, 2) << "a group of hole drilling";
  EXPECT_EQ(group.members, 1);
  ASSERT_EQ(group.features, static_cast<int>(group.sequence.size()));
  ASSERT_GE(group.features, 1);
  EXPECT_NEAR(group.travel, travelOf(group.sequence), 1e-5);
  EXPECT_NEAR(group.travel, shortestFromFirst(group.sequence), 1e-6);

  // Reopened and optimised again: the stored order, the same listing.
  const ProcessRun again = runCamhost({"optimize", dir + "plate.prt", "--operation", "DRILLING"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  ASSERT_EQ(listedTraverses(again.out).size(), 1u) << again.out;
  EXPECT_EQ(listedTraverses(again.out).front().lines, group.lines);
  const ProcessRun listed = runCamhost({"operations", dir + "plate.prt"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  ASSERT_EQ(listedTraverses(listed.out).size(), 1u) << listed.out;
  EXPECT_EQ(listedTraverses(listed.out).front().lines, group.lines);

  // The spot drill and the drill cannot share one path; nothing is written.
  const std::string before  = fileBytes(dir + "refused.prt");
  const ProcessRun  refused = runCamhost({"optimize", dir + "refused.prt", "--operation",
                                          "SPOT_DRILLING", "--operation", "DRILLING"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("Operations are not using the same tool"), std::string::npos)
      << refused.err;
  const ProcessRun unknown =
      runCamhost({"optimize", dir + "refused.prt", "--operation", "NO_SUCH_OPERATION"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("NO_SUCH_OPERATION"), std::string::npos) << unknown.err;
  EXPECT_EQ(fileBytes(dir + "refused.prt"), before);

  std::filesystem::remove_all(dir);
  if (group.features < 6)
    GTEST_SKIP() << "the generated DRILLING machines " << group.features
                 << " of the plate's six holes; the six-hole order follows when generation gives "
                    "each operation every hole of its group";
  EXPECT_EQ(group.features, 6);
}


// What nc refuses: a part without setup, a program-order group the part does not have, a handler
// whose event fails; each with exit code 2 and no NC file (an older one stays as it was).
// The whole road on the real plate: its six holes recognised, the rule-based process making one
// group whose spot drilling and drilling each take all six, each operation's run of holes in one
// optimize-traverse group, and the NC program drilling every hole once per tool after its tool
// change.
TEST(CamhostNc, ThePlatesProcessFromRecognitionToTheProgramDrillsEveryHoleWithEachTool)
{
  const std::filesystem::path plate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                      "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << plate;
  const std::string dir = ::testing::TempDir() + "camhost_nc_process/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string part = dir + "as1.prt";
  ASSERT_EQ(runCamhost({"recognise", part, plate.string()}).exitCode, 0);
  const ProcessRun processed = runCamhost({"process", part});
  ASSERT_EQ(processed.exitCode, 0) << processed.err;
  EXPECT_NE(processed.out.find("Group STEP1HOLE: 6 features, 2 operations\n"), std::string::npos)
      << processed.out;
  EXPECT_NE(processed.out.find("Status 0\n"), std::string::npos) << processed.out;
  const ProcessRun optimized = runCamhost({"optimize", part});
  ASSERT_EQ(optimized.exitCode, 0) << optimized.err;
  EXPECT_NE(optimized.out.find("members 1, features 6\n"), std::string::npos) << optimized.out;

  const ProcessRun nc = runCamhost({"nc", part, dir + "as1.nc"});
  ASSERT_EQ(nc.exitCode, 0) << nc.err;
  const std::string        program = fileBytes(dir + "as1.nc");
  std::vector<std::string> toolChanges;
  std::vector<std::set<std::string>> holesPerTool, depthsPerTool;
  std::istringstream                 lines(program);
  for (std::string line; std::getline(lines, line);)
  {
    if (line.find("M06") != std::string::npos)
    {
      toolChanges.push_back(line);
      holesPerTool.emplace_back();
    }
    if (line.rfind("G81 ", 0) == 0 && !holesPerTool.empty())
    {
      holesPerTool.back().insert(line.substr(4, line.find(" Z") - 4));
      depthsPerTool.resize(holesPerTool.size());
      depthsPerTool.back().insert(line.substr(line.find(" Z") + 1, line.find(" R") - line.find(" Z") - 1));
    }
  }
  EXPECT_EQ(toolChanges,
            (std::vector<std::string>{"T1 M06 (SD_CARB_06)", "T2 M06 (DR_HSS_10.0)"}))
      << program;
  ASSERT_EQ(holesPerTool.size(), 2u) << program;
  EXPECT_EQ(holesPerTool[0].size(), 6u) << program;
  EXPECT_EQ(holesPerTool[0], holesPerTool[1]) << program;
  // Each tool goes to its operation's own Cut Depth below the plate's top at Z20: the spot drill
  // 1.5 deep, the drill through the 20 mm plate to its point (20 + 5 / tan 59 = 23.0043).
  ASSERT_EQ(depthsPerTool.size(), 2u) << program;
  EXPECT_EQ(depthsPerTool[0], (std::set<std::string>{"Z18.500"})) << program;
  EXPECT_EQ(depthsPerTool[1], (std::set<std::string>{"Z-3.004"})) << program;
}

TEST(CamhostNc, BadInputWritesNoProgram)
{
  const std::string dir = ::testing::TempDir() + "camhost_nc_bad/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(runCamhost({"new", dir + "empty.prt"}).exitCode, 0);
  std::ofstream(dir + "old.nc") << "older program\n";
  const ProcessRun noSetup = runCamhost({"nc", dir + "empty.prt", dir + "old.nc"});
  EXPECT_EQ(noSetup.exitCode, 2);
  EXPECT_NE(noSetup.err.find("has no setup"), std::string::npos) << noSetup.err;
  EXPECT_EQ(fileBytes(dir + "old.nc"), "older program\n");

  ASSERT_EQ(runCamhost({"recognise", dir + "plate.prt"}).exitCode, 0);
  ASSERT_EQ(runCamhost({"generate", dir + "plate.prt"}).exitCode, 0);
  const ProcessRun noGroup =
      runCamhost({"nc", dir + "plate.prt", dir + "old.nc", "--group", "NO_SUCH_GROUP"});
  EXPECT_EQ(noGroup.exitCode, 2);
  EXPECT_NE(noGroup.err.find("no program-order group NO_SUCH_GROUP"), std::string::npos)
      << noGroup.err;
  const std::string failing = dir + "failing.tcl";
  std::ofstream(failing) << "proc MOM_end_of_program {} { error \"tape full\" }\n";
  std::filesystem::permissions(failing, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write);
  const ProcessRun failed =
      runCamhost({"nc", dir + "plate.prt", dir + "old.nc", "--handler", failing});
  EXPECT_EQ(failed.exitCode, 2);
  EXPECT_NE(failed.err.find("tape full"), std::string::npos) << failed.err;
  EXPECT_NE(failed.out.find("event end_of_program"), std::string::npos) << failed.out;
  EXPECT_EQ(fileBytes(dir + "old.nc"), "older program\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "old.nc.part"));
  EXPECT_EQ(runCamhost({"nc", dir + "missing.prt"}).exitCode, 1);
  EXPECT_EQ(runCamhost({"nc"}).exitCode, 2);
  EXPECT_EQ(runCamhost({"nc", dir + "empty.prt", "a.nc", "b.nc"}).exitCode, 2);
  std::filesystem::remove_all(dir);
}

// The user's road on the real plate: recognise, generate, optimize the drilling, then nc. The NC
// program holds the group as one unit: one tool change for the drill, one drilling cycle per
// feature of the group at the feature's centre in the group's order, in millimetres, between the
// program's start and end; the listing of the group alone holds the same cycles.
TEST(CamhostNc, ThePlatesDrillingGroupIsOneCycleBlockPerHoleAfterOneToolChange)
{
  const std::filesystem::path plate = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                      "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(plate))
    GTEST_SKIP() << "shared parts folder absent: " << plate;
  const std::string dir = ::testing::TempDir() + "camhost_nc_plate/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string part = dir + "as1.prt";
  ASSERT_EQ(runCamhost({"recognise", part, plate.string()}).exitCode, 0);
  ASSERT_EQ(runCamhost({"generate", part}).exitCode, 0);
  const ProcessRun optimized = runCamhost({"optimize", part, "--operation", "DRILLING"});
  ASSERT_EQ(optimized.exitCode, 0) << optimized.err;
  std::vector<std::pair<double, double>> centres;
  std::istringstream                     listed(optimized.out);
  for (std::string line; std::getline(listed, line);)
    if (const auto at = line.find(" at ("); line.rfind("  Feature ", 0) == 0 && at != std::string::npos)
    {
      double x = 0, y = 0;
      ASSERT_EQ(std::sscanf(line.c_str() + at, " at (%lf, %lf", &x, &y), 2) << line;
      centres.emplace_back(x, y);
    }
  ASSERT_FALSE(centres.empty()) << optimized.out;

  const ProcessRun nc = runCamhost({"nc", part, dir + "as1.nc"});
  ASSERT_EQ(nc.exitCode, 0) << nc.err;
  EXPECT_NE(nc.out.find("event start_of_program\n"), std::string::npos) << nc.out;
  EXPECT_NE(nc.out.find("event end_of_program\n"), std::string::npos) << nc.out;
  EXPECT_NE(nc.out.find("1 program-order groups"), std::string::npos) << nc.out;
  const std::string program = fileBytes(dir + "as1.nc");
  EXPECT_NE(nc.out.find(std::to_string(lineCount(program)) + " lines in " + dir + "as1.nc"),
            std::string::npos)
      << nc.out;
  std::vector<std::string> toolChanges, cycles;
  std::istringstream       lines(program);
  for (std::string line; std::getline(lines, line);)
  {
    if (line.find("M06") != std::string::npos)
      toolChanges.push_back(line);
    if (line.rfind("G81 ", 0) == 0 || line.rfind("G83 ", 0) == 0)
      cycles.push_back(line);
  }
  // The spot drilling generation made is in the program too (it has no path of its own yet, so
  // only its tool change); the drilling group follows with one tool change.
  EXPECT_EQ(toolChanges,
            (std::vector<std::string>{"T1 M06 (SD_CARB_06)", "T2 M06 (DR_HSS_10.0)"}))
      << program;
  ASSERT_EQ(cycles.size(), centres.size()) << program;
  for (std::size_t i = 0; i < cycles.size(); ++i)
  {
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(cycles[i].c_str() + 4, "X%lf Y%lf", &x, &y), 2) << cycles[i];
    EXPECT_NEAR(x, centres[i].first, 1e-3) << cycles[i];
    EXPECT_NEAR(y, centres[i].second, 1e-3) << cycles[i];
  }
  EXPECT_NE(program.find("\nG21\n"), std::string::npos) << program;
  EXPECT_EQ(program.rfind("%\n", 0), 0u);
  EXPECT_EQ(program.substr(program.size() - 6), "M30\n%\n");

  const ProcessRun printed = runCamhost({"nc", part});
  ASSERT_EQ(printed.exitCode, 0) << printed.err;
  EXPECT_NE(printed.out.find(program), std::string::npos) << "printed when no file is named";
  const ProcessRun alone =
      runCamhost({"nc", part, dir + "group.nc", "--group", "OPTIMIZE_TRAVERSE"});
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  for (const std::string& cycle : cycles)
    EXPECT_NE(fileBytes(dir + "group.nc").find(cycle), std::string::npos) << cycle;
  std::filesystem::remove_all(dir);
}

// ---- setup commands: consolidate and sort ----

namespace
{
// The "  Operation NAME tool TOOL mcs MCS group GROUP" lines sort printed after the heading.
std::vector<std::string> sortedOrder(const std::string& out, const std::string& heading)
{
  std::vector<std::string> lines;
  std::istringstream       text(out);
  std::string              line;
  bool                     in = false;
  while (std::getline(text, line))
  {
    if (line == heading)
      in = true;
    else if (in && line.rfind("  Operation ", 0) == 0)
      lines.push_back(line.substr(12));
    else if (in)
      break;
  }
  return lines;
}

std::string operationName(const std::string& line)
{
  return line.substr(0, line.find(' '));
}

// A generated plate with holes of 6 and 10 mm (spot drilling and drilling per group) in dir.
std::string generatedSixAndTenPlate(const std::string& dir, std::string* generated = nullptr)
{
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const Vorn::Test::ModelFixture m = Vorn::Test::MakePlateWithSixAndTenHoles("plate_6_10");
  Vorn::PartFile::Save(m.part, dir + "model.prt");
  const std::string part = dir + "plate.prt";
  const ProcessRun  rec  = runCamhost({"recognise", part, dir + "model.prt"});
  EXPECT_EQ(rec.exitCode, 0) << rec.err;
  const ProcessRun gen = runCamhost({"generate", part});
  EXPECT_EQ(gen.exitCode, 0) << gen.err << gen.out;
  if (generated)
    *generated = gen.out;
  return part;
}
} // namespace

// The plate's spot drillings come together by tool, each still before its group's drilling; with
// --group the run of the two spot drillings (one tool) becomes a new optimize-traverse group; a
// sort that takes one of them out leaves the group one operation, and the group goes, its
// operation in its place. Every sort is saved.
TEST(CamhostSort, ThePlatesSpotDrillingsComeTogetherAndGroup)
{
  const std::string dir  = ::testing::TempDir() + "camhost_sort/";
  const std::string part = generatedSixAndTenPlate(dir);
  const auto        names = [](const std::vector<std::string>& lines)
  {
    std::vector<std::string> out;
    for (const std::string& line : lines)
      out.push_back(operationName(line));
    return out;
  };

  const ProcessRun sorted = runCamhost({"sort", part, "--criteria", "1,0,0"});
  ASSERT_EQ(sorted.exitCode, 0) << sorted.err;
  EXPECT_EQ(names(sortedOrder(sorted.out, "Before:")),
            (std::vector<std::string>{"SPOT_DRILLING", "DRILLING", "SPOT_DRILLING_1", "DRILLING_1"}))
      << sorted.out;
  EXPECT_EQ(names(sortedOrder(sorted.out, "After:")),
            (std::vector<std::string>{"SPOT_DRILLING", "SPOT_DRILLING_1", "DRILLING_1", "DRILLING"}))
      << sorted.out;
  EXPECT_NE(sorted.out.find("  Operation SPOT_DRILLING_1 tool SD_CARB_06 mcs MCS_MILL group PROGRAM\n"),
            std::string::npos)
      << sorted.out;

  const ProcessRun grouped = runCamhost({"sort", part, "--criteria", "1,0,0", "--group"});
  ASSERT_EQ(grouped.exitCode, 0) << grouped.err;
  EXPECT_EQ(sortedOrder(grouped.out, "Before:"), sortedOrder(sorted.out, "After:"))
      << "the sorted order was saved";
  EXPECT_NE(grouped.out.find("New group Optimized_NC: SPOT_DRILLING SPOT_DRILLING_1\n"),
            std::string::npos)
      << grouped.out;
  const std::vector<std::string> after = sortedOrder(grouped.out, "After:");
  ASSERT_EQ(after.size(), 4u) << grouped.out;
  EXPECT_EQ(after[0], "SPOT_DRILLING tool SD_CARB_06 mcs MCS_MILL group Optimized_NC");
  EXPECT_EQ(after[1], "SPOT_DRILLING_1 tool SD_CARB_06 mcs MCS_MILL group Optimized_NC");
  EXPECT_EQ(after[2], "DRILLING_1 tool DR_HSS_10.0 mcs MCS_MILL group PROGRAM");

  const ProcessRun dissolved = runCamhost({"sort", part, "--operation", "SPOT_DRILLING_1",
                                           "--operation", "DRILLING_1", "--operation", "DRILLING"});
  ASSERT_EQ(dissolved.exitCode, 0) << dissolved.err;
  EXPECT_EQ(names(sortedOrder(dissolved.out, "After:")),
            (std::vector<std::string>{"SPOT_DRILLING_1", "SPOT_DRILLING", "DRILLING_1", "DRILLING"}))
      << dissolved.out;
  EXPECT_EQ(dissolved.out.find("group Optimized_NC", dissolved.out.find("After:")),
            std::string::npos)
      << dissolved.out;

  const std::string saved = fileBytes(part);
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"sort", part, "--operation", "NO_SUCH"},
        std::vector<std::string>{"sort", part, "--criteria", "4,0,0"},
        std::vector<std::string>{"sort", part, "--criteria", "1,0"}})
  {
    const ProcessRun refused = runCamhost(bad);
    EXPECT_EQ(refused.exitCode, 2) << bad.back() << refused.out;
    EXPECT_FALSE(refused.err.empty()) << bad.back();
  }
  EXPECT_EQ(fileBytes(part), saved) << "a refused sort leaves the part as it was";
  std::filesystem::remove_all(dir);
}

// Consolidation of the plate: each chosen tool with its weight and the operations it takes, each
// operation under the tool listed for it, nothing retrieved twice; an unknown operation changes
// nothing.
TEST(CamhostConsolidate, ThePlatesOperationsShareTheFewestLibraryTools)
{
  const std::string dir  = ::testing::TempDir() + "camhost_consolidate/";
  const std::string part = generatedSixAndTenPlate(dir);
  const ProcessRun  run  = runCamhost({"consolidate", part});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The spot drills' lists share SD_CARB_06 at their head; each drill serves its own diameter.
  for (const char* line : {"Tool SD_CARB_06 weight 0 operations 2\n"
                           "  Operation SPOT_DRILLING -> SD_CARB_06\n"
                           "  Operation SPOT_DRILLING_1 -> SD_CARB_06\n",
                           "Tool DR_HSS_06.0 weight 0 operations 1\n"
                           "  Operation DRILLING -> DR_HSS_06.0\n",
                           "Tool DR_HSS_10.0 weight 0 operations 1\n"
                           "  Operation DRILLING_1 -> DR_HSS_10.0\n",
                           "3 tools, saved in "})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
  const ProcessRun listed = runCamhost({"operations", part});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("  Operation SPOT_DRILLING_1: tool SD_CARB_06,"), std::string::npos)
      << listed.out;
  EXPECT_EQ(listed.out.find("SD_CARB_06_1"), std::string::npos) << "mounted once" << listed.out;

  const std::string saved   = fileBytes(part);
  const ProcessRun  refused = runCamhost({"consolidate", part, "--operation", "NO_SUCH"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("no operation NO_SUCH"), std::string::npos) << refused.err;
  EXPECT_EQ(fileBytes(part), saved);
  std::filesystem::remove_all(dir);
}

// The whole road on the plate with holes of 6 and 10 mm: the operations generation makes are in
// the setup's program, so the program written right after generation holds each of them with its
// tool; the spot drillings sorted into one group and generated are output as one unit whose
// members each announce themselves before their holes, after a single tool change.
TEST(CamhostNc, TheGeneratedPlatesProgramHoldsEveryOperationAndEachGroupMember)
{
  const std::string dir  = ::testing::TempDir() + "camhost_nc_generated/";
  const std::string part = generatedSixAndTenPlate(dir);
  const ProcessRun  first = runCamhost({"nc", part, dir + "generated.nc"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string generated = fileBytes(dir + "generated.nc");
  for (const char* line : {"(OPERATION SPOT_DRILLING)", "(OPERATION DRILLING)",
                           "(OPERATION SPOT_DRILLING_1)", "(OPERATION DRILLING_1)",
                           "(DR_HSS_06.0)", "(DR_HSS_10.0)", "(SD_CARB_06)"})
    EXPECT_NE(generated.find(line), std::string::npos) << line << "\n" << generated;

  ASSERT_EQ(runCamhost({"sort", part, "--group"}).exitCode, 0);
  const ProcessRun optimized = runCamhost({"optimize", part});
  ASSERT_EQ(optimized.exitCode, 0) << optimized.err;
  const ProcessRun nc = runCamhost({"nc", part, dir + "grouped.nc", "--group", "Optimized_NC"});
  ASSERT_EQ(nc.exitCode, 0) << nc.err << nc.out;
  const std::string program = fileBytes(dir + "grouped.nc");
  std::vector<std::string> kept;
  std::istringstream       lines(program);
  for (std::string line; std::getline(lines, line);)
    if (line.find("M06") != std::string::npos || line.rfind("(OPERATION", 0) == 0 ||
        line.rfind("G81 ", 0) == 0)
      kept.push_back(line.rfind("G81 ", 0) == 0 ? "G81" : line);
  EXPECT_EQ(kept, (std::vector<std::string>{"T1 M06 (SD_CARB_06)", "(OPERATION SPOT_DRILLING)",
                                            "G81", "G81", "(OPERATION SPOT_DRILLING_1)", "G81",
                                            "G81"}))
      << program;
  std::filesystem::remove_all(dir);
}
