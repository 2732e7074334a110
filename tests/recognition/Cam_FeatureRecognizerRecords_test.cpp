// The type an identified feature takes from its modelling record, read off real histories: names
// of records, hole packages of each form, threads on the faces, groups and user-defined features.

#include "recognition/Cam_FeatureRecognizer.h"

#include "modl/BlockParms.h"
#include "modl/BooleanParms.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/HolePackage.h"
#include "modl/HoleParms.h"
#include "modl/MetaParms.h"
#include "modl/ReferenceParms.h"
#include "modl/SketchParms.h"
#include "modl/SweepParms.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "part/SleepState.h"
#include "part/UserAttribute.h"
#include "support/HistoryFixtures2.h"
#include "sys/Assert.h"
#include "sys/Debug.h"

#include "sys/Log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Vorn
{
namespace
{
using Cam::FeatureRecognizer;

// Each test gets its own recognizer and a session reset on both sides, since the tags and records
// it builds live in session state. The tests follow one path: a fixture or a modelling call builds
// a real history, and the recognizer is then asked about the resulting records.
class FeatureRecognizerRecordsTest : public ::testing::Test
{
protected:
  void SetUp() override { OM::ResetSessionForTesting(); }
  void TearDown() override { OM::ResetSessionForTesting(); }

  // Goes from tag to record to type text. With display false a user's name on the record is
  // ignored; with display true it takes part in the answer.
  std::string type(tag_t frec, bool display = false) const
  {
    return m_recognizer.GetFeatureType(FREC_ask_frec(frec), display).str();
  }

  FeatureRecognizer m_recognizer;
};

TEST_F(FeatureRecognizerRecordsTest, TypeFromFeatureNameTakesTheTypePartOfEveryNameForm)
{
  // Results come back in upper case whatever the input. In "x(1)(2)" the last '(' is at index 4,
  // so "x(1)" remains. In "PAT(1)[2]/hole" the only '(' is at index 3, before the '/' at index 9
  // where the type would start, so nothing is left and the answer is empty.
  const struct
  {
    const char* name;
    const char* type;
  } cases[] = {
      {"SIMPLE HOLE(12)", "SIMPLE HOLE"},
      {"simple_hole(3)", "SIMPLE_HOLE"},
      {"'pocket(4)", "POCKET"},
      {"A#B#slot(7)", "SLOT"},     // after the last '#'
      {"boss", "BOSS"},            // no '(': to the end
      {"x(1)(2)", "X(1)"},         // the last '('
      {"ab/cd#ef(3)/gh(4)", "EF"}, // '/' without '[': first '#', first '('
      {"grp/part(2)", "GRP/PART"}, // no '#': from the start
      {"PAT[2]/#hole(5)", "HOLE"}, // instance: after "/#"
      {"PAT[2]/'hole(5)", "HOLE"}, // instance: apostrophe skipped
      {"PAT(1)[2]/hole", ""},      // instance: last '(' before the last '/'
      {"PAT[2]/rib", "RIB"},       // instance without '('
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FeatureRecognizer::TypeFromFeatureName(UString(c.name)).str(), c.type) << c.name;
}

// A package on a plate with three holes of the hole class, form data as given.
struct PackageCase
{
  int         formKind;
  int         holeClass; // 0 simple, 1 counterbored, 2 countersunk
  const char* screwType;
  const char* size;
  // Doubles as the presence mark: makePackage recognises NaN by its being unequal to itself.
  double      relief; // NaN: none
  // Read only when relief is a number; with NaN it has no effect.
  bool        reliefOff;
  const char* type;
};

// Builds a new part with a block and one package of three holes, fills holes with the tags of the
// three and returns the package's tag. The expected type in the case is not read here, so callers
// may leave it empty.
tag_t makePackage(const PackageCase& c, std::vector<tag_t>& holes)
{
  const tag_t part = PART_create_part("package", PART_millimetres);
  const tag_t base =
      MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 80, 20});
  ModlFeature::HolePackageDefinition d;
  d.formKind  = c.formKind;
  d.screwType = c.screwType;
  d.size      = c.size;
  // Only this first relief value varies with the case; the other two are set even when it is NaN.
  d.relief[0] = c.relief;
  d.relief[1] = 30;
  d.relief[2] = 9;
  // These ten values are common to all three hole classes. The counterbored and countersunk
  // classes expect their two extra values behind them, which makes twelve, so the extras must be
  // appended and not inserted earlier.
  std::vector<double> values{0, 0, 20, 0, 0, -1, 6.8, 15, 118, 0};
  int                 classId = SIMPLE_HOLE_PARMS::ThisClassId;
  if (c.holeClass == 1)
  {
    classId = CBORE_HOLE_PARMS::ThisClassId;
    values.insert(values.end(), {11, 4});
  }
  else if (c.holeClass == 2)
  {
    classId = CSUNK_HOLE_PARMS::ThisClassId;
    values.insert(values.end(), {12, 90});
  }
  const tag_t package = ModlFeature::HolePackageUtils::CreateHolePackage(
      part, base, d, classId, values, {{-30, 0, 20}, {0, 20, 20}, {30, 0, 20}}, &holes);
  // The comparison with itself is false only for NaN, so the switch is set just for a package that
  // was given a relief. It is set before the update, so that the holes are built with it.
  if (c.relief == c.relief && c.reliefOff)
  {
    auto* p = dynamic_cast<ModlFeature::HolePackageParms*>(FREC_ask_parms_of_frec(package));
    p->SetValue(ModlFeature::HolePackageParms::kReliefOff, 1);
  }
  Vorn::Test::UpdateOrThrow(part);
  return package;
}

TEST_F(FeatureRecognizerRecordsTest, AdvancedHolesAreTypedByTheirPackagesKindAndForm)
{
  // Form kind 4 shows how several inputs decide together. Counterbored with a screw type gives the
  // clearance type; simple with a size gives a threaded type. The relief variant is dropped only
  // when the off switch is set: relief 3 with the switch gives THREADED_HOLE, while relief 3
  // without it, and no relief value at all, both give RELIEF_THREADED_HOLE.
  const double      none    = std::nan("");
  const PackageCase cases[] = {
      {0, 0, "", "", none, false, "SIMPLE_HOLE"},
      {0, 1, "", "", none, false, "COUNTER_BORE_HOLE"},
      {0, 2, "", "", none, false, "COUNTER_SUNK_HOLE"},
      {1, 0, "Metric", "", none, false, "SCREW_CLR_SIMPLE_HOLE"},
      {1, 1, "Metric", "", none, false, "SCREW_CLR_COUNTER_BORE_HOLE"},
      {1, 2, "Metric", "", none, false, "SCREW_CLR_COUNTER_SUNK_HOLE"},
      {2, 0, "", "M8x1.25", none, false, "THREADED_HOLE"},
      {4, 1, "Metric", "M8x1.25", none, false, "SCREW_CLR_COUNTER_BORE_HOLE"},
      {4, 0, "", "M8x1.25", 3, true, "THREADED_HOLE"},
      {4, 0, "", "M8x1.25", 3, false, "RELIEF_THREADED_HOLE"},
      {4, 0, "", "M8x1.25", none, false, "RELIEF_THREADED_HOLE"},
      {5, 0, "", "", none, false, "DRILL_SIZE_SIMPLE_HOLE"},
      // Combinations outside the table keep the hole record's own type.
      {3, 0, "", "", none, false, "SIMPLE_HOLE"},
      {4, 1, "", "", none, false, "CBORE_HOLE"},
      {6, 2, "", "", none, false, "CSUNK_HOLE"},
  };
  for (const auto& c : cases)
  {
    std::vector<tag_t> holes;
    const tag_t        package = makePackage(c, holes);
    SCOPED_TRACE(c.type);
    // Taking the middle hole shows that the way back to the package does not depend on being its
    // first hole.
    FEATURE_RECORD* hole = FREC_ask_frec(holes[1]);
    EXPECT_EQ(FeatureRecognizer::AskHolePackageMaster(hole), FREC_ask_frec(package));
    // Asked directly first, then through GetFeatureType, so a failure tells whether the package
    // lookup or the general path to it went wrong.
    EXPECT_EQ(m_recognizer.GetAhfType(hole).str(), c.type);
    EXPECT_EQ(type(holes[1]), c.type);
    // Without a name of its own the display type is the same; with one it is the user's.
    EXPECT_EQ(type(holes[1], true), c.type);
  }
}

TEST_F(FeatureRecognizerRecordsTest, AContractCheckReportsAPackageCaseOutsideTheTable)
{
  // The checking level is global, so it is saved here and must be put back before the test ends.
  const int level      = MACH__checking_level;
  MACH__checking_level = 1;
  System::Assert::ClearReports();
  std::vector<tag_t> holes;
  // Kind 4 with a simple hole but neither screw type nor size fits no row, unlike the same kind
  // with size "M8x1.25". The type falls back to the hole record's own, and the contract check
  // leaves a report.
  makePackage({4, 0, "", "", std::nan(""), false, ""}, holes);
  EXPECT_EQ(m_recognizer.GetAhfType(FREC_ask_frec(holes[0])).str(), "SIMPLE_HOLE");
  // The reports are copied and the level restored before the ASSERT below, because a failing
  // ASSERT returns from the test at once and would leave checking switched on for later tests.
  const auto reports   = System::Assert::Reports();
  MACH__checking_level = level;
  ASSERT_FALSE(reports.empty());
  EXPECT_NE(reports.front().text.find("false"), std::string::npos) << reports.front().text;
}

TEST_F(FeatureRecognizerRecordsTest, NamesThreadsAndRenamingsMakeTheType)
{
  const Vorn::Test::ModelFixture threaded = Vorn::Test::MakeThreadedHole();
  const tag_t                    hole     = threaded.features[0];
  // A thread on the hole's wall puts "THREADED_" in front, once.
  EXPECT_EQ(type(hole), "THREADED_SIMPLE_HOLE");
  // The name already starts with "Threaded_", so no second prefix is added although the thread is
  // still on the wall. The bracketed part stays as well.
  FREC_set_custom_name(hole, UString("Threaded_tap(m10)"));
  EXPECT_EQ(type(hole, true), "THREADED_TAP(M10)");
  EXPECT_EQ(type(hole, false), "THREADED_SIMPLE_HOLE");
  // A "vtl_" name is likewise left without the prefix, on the same threaded hole.
  FREC_set_custom_name(hole, UString("vtl_hole_1"));
  EXPECT_EQ(type(hole, true), "VTL_HOLE_1");
  // An ordinary name does get the prefix. Because of the thread this one stays RECTANGULAR_POCKET
  // behind it, whereas the unthreaded hole below with the same name in other case is shortened to
  // POCKET.
  FREC_set_custom_name(hole, UString("rectangular_pocket"));
  EXPECT_EQ(type(hole, true), "THREADED_RECTANGULAR_POCKET");

  const Vorn::Test::ModelFixture plate = Vorn::Test::MakePlateWithHoles();
  FREC_set_custom_name(plate.features[0], UString("Rectangular_Pocket"));
  EXPECT_EQ(type(plate.features[0], true), "POCKET");
  EXPECT_EQ(type(plate.features[0], false), "SIMPLE_HOLE");
  // This hole was given no name, so the display type falls back to the record's own.
  EXPECT_EQ(type(plate.features[1], true), "CBORE_HOLE");
  // A suppressed thread makes nothing threaded.
  SUP_set_suppress_frec(threaded.features[1], true);
  // The custom name from above is still on the hole; it does not show because the call leaves
  // display at false.
  EXPECT_EQ(type(hole), "SIMPLE_HOLE");
}

TEST_F(FeatureRecognizerRecordsTest, GroupsAreTypedOnlyAsUserDefinedFeatures)
{
  // The third feature is the group itself. Until it counts as a user-defined feature both forms of
  // the question give an empty type, not an error.
  const Vorn::Test::ModelFixture set   = Vorn::Test::MakeFeatureSetPart();
  const tag_t                    group = set.features[2];
  EXPECT_FALSE(m_recognizer.IsValidUdf(FREC_ask_frec(group)));
  EXPECT_EQ(type(group, true), "");
  EXPECT_EQ(type(group, false), "");
  // A text attribute of its own makes the group a user-defined feature.
  Attr::SetUserAttribute(group, UString("OWNER"), "cell 4");
  EXPECT_TRUE(m_recognizer.IsValidUdf(FREC_ask_frec(group)));
  EXPECT_EQ(type(group), "FEATURE_SET");

  // This set qualifies by itself, without any attribute being added.
  const Vorn::Test::ModelFixture udf = Vorn::Test::MakeUserDefinedFeatureSet();
  EXPECT_TRUE(m_recognizer.IsValidUdf(FREC_ask_frec(udf.features[3])));
  EXPECT_EQ(type(udf.features[3]), "UDF_SET");

  // The attribute alone is not enough: the same one that qualified the feature set leaves this
  // record invalid.
  const Vorn::Test::ModelFixture mirror = Vorn::Test::MakeMirroredBoss();
  Attr::SetUserAttribute(mirror.features[1], UString("OWNER"), "cell 4");
  EXPECT_FALSE(m_recognizer.IsValidUdf(FREC_ask_frec(mirror.features[1])));
  // A mirrored copy is named by its master's type.
  EXPECT_EQ(type(mirror.features[2]), "MIRROR_INSTANCE");
}

// Two further sets are wrapped around the fixture's own, giving inner within middle within outer.
// For the members, GetUdfOfFeature answers middle, not inner, while GetTopGroupUDF climbs on to
// outer.
TEST_F(FeatureRecognizerRecordsTest, MembersFindTheirUserDefinedFeatureOneLevelOrAllLevelsUp)
{
  const Vorn::Test::ModelFixture udf = Vorn::Test::MakeUserDefinedFeatureSet();
  const tag_t hole = udf.features[0], boss = udf.features[1], csys = udf.features[2];
  const tag_t inner  = udf.features[3];
  const tag_t middle = FSET_create_fset(udf.part, {inner}, UDFS_parms::ThisClassId);
  const tag_t outer  = FSET_create_fset(udf.part, {middle}, UDFS_parms::ThisClassId);
  const struct
  {
    tag_t member;
    bool  first;
  } cases[] = {{hole, true}, {boss, false}, {csys, false}};
  for (const auto& c : cases)
  {
    // Starts as the opposite of the expected value, so the check below passes only if the call
    // really writes its output argument.
    bool first = !c.first;
    EXPECT_EQ(m_recognizer.GetUdfOfFeature(FREC_ask_frec(c.member), first), FREC_ask_frec(middle));
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(m_recognizer.GetTopGroupUDF(FREC_ask_frec(c.member)), FREC_ask_frec(outer));
  }
  // A plain feature set is none; its members belong to no user-defined feature.
  const Vorn::Test::ModelFixture set   = Vorn::Test::MakeFeatureSetPart();
  // Starts true so that the false checked below must have been written by the call, even though no
  // set is found.
  bool                           first = true;
  EXPECT_EQ(m_recognizer.GetUdfOfFeature(FREC_ask_frec(set.features[0]), first), nullptr);
  EXPECT_FALSE(first);
  // With no user-defined feature above it, the record itself is the answer, not null as from
  // GetUdfOfFeature.
  EXPECT_EQ(m_recognizer.GetTopGroupUDF(FREC_ask_frec(set.features[0])),
            FREC_ask_frec(set.features[0]));
}

TEST_F(FeatureRecognizerRecordsTest, ABooleanUnitesItsFirstToolAndMirroredCopiesFollowTheirMaster)
{
  const Vorn::Test::ModelFixture cut  = Vorn::Test::MakeExtractAndSubtract();
  const tag_t                    tool = cut.features[1], subtract = cut.features[2];
  auto* boolean = dynamic_cast<ModlFeature::BooleanParameters*>(FREC_ask_parms_of_frec(subtract));
  ASSERT_NE(boolean, nullptr);
  // Set before the update, so that the rebuilt body already reflects the kept tool.
  boolean->SetKeepToolOption(true);
  Vorn::Test::UpdateOrThrow(cut.part);
  EXPECT_EQ(m_recognizer.GetUnitedBody(FREC_ask_frec(subtract)), FREC_ask_body_of_frec(tool));
  // An empty tool list gives NULL_TAG, and so does asking the tool's own record below. No update
  // is run in between, so the answer follows the parameters as they stand.
  boolean->SetIndividualTools({});
  EXPECT_EQ(m_recognizer.GetUnitedBody(FREC_ask_frec(subtract)), NULL_TAG);
  EXPECT_EQ(m_recognizer.GetUnitedBody(FREC_ask_frec(tool)), NULL_TAG);

  const Vorn::Test::ModelFixture mirror = Vorn::Test::MakeMirroredBoss();
  const tag_t                    boss = mirror.features[0], copy = mirror.features[2];
  // The mirrored copy's master is the boss itself, so the copy mirrors no body the boss is on.
  EXPECT_FALSE(m_recognizer.IsMirroredInBody(FREC_ask_frec(boss), FREC_ask_frec(copy)));
  // The block under the boss does lie on the mirrored body, so here the answer is true for the
  // same copy.
  EXPECT_TRUE(m_recognizer.IsMirroredInBody(FREC_ask_frec(mirror.base), FREC_ask_frec(copy)));
  // The arguments are not interchangeable: the record to look for comes first, the mirrored copy
  // second.
  EXPECT_FALSE(m_recognizer.IsMirroredInBody(FREC_ask_frec(copy), FREC_ask_frec(boss)));
}

TEST_F(FeatureRecognizerRecordsTest, TheStartHoleTypeComesFromTheSiteOptionsElseTheDefault)
{
  // The process id in the name keeps test processes running side by side from overwriting each
  // other's options file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("options_" + std::to_string(getpid()) + ".def"))
          .string();
  const struct
  {
    const char* text; // null: no options file
    const char* type;
    // Whether the log must carry the note that the option is missing. It is expected both without
    // a file and with a file that lacks the option.
    bool        noted;
  } cases[] = {
      {nullptr, "VTL_WIRE", true},
      {"# site options\nDR_HOLEREPORT_WIREEDM = start_hole\n", "START_HOLE", false},
      {"OTHER=1\n", "VTL_WIRE", true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.type);
    // Cleared in every round; otherwise the note logged by the first case would still be found in
    // the second, which expects none.
    System::Log::ClearSystemLog();
    if (c.text)
    {
      // The temporary stream is closed at the end of this statement, so the text is on disk before
      // the recognizer reads it. The second case also shows that the comment line is skipped, the
      // blanks around '=' are dropped and the value is put in upper case.
      std::ofstream(path) << c.text;
      setenv("TELV_OPTIONS_FILE", path.c_str(), 1);
    }
    else
      unsetenv("TELV_OPTIONS_FILE");
    EXPECT_EQ(m_recognizer.GetWedmStartHoleTypeName().str(), c.type);
    EXPECT_EQ(System::Log::SystemLogText().find(
                  "OPTIONS: option DR_HOLEREPORT_WIREEDM is not found in database") !=
                  std::string::npos,
              c.noted);
    // In the case without a file there is nothing to delete; the failure is harmless and its
    // result ignored.
    std::remove(path.c_str());
  }
  // The environment belongs to the whole process, so later tests would otherwise look for a file
  // that has been deleted.
  unsetenv("TELV_OPTIONS_FILE");
}

TEST_F(FeatureRecognizerRecordsTest, TheTaggedByFileMarkIsAnsweredAndRemovedOnRequest)
{
  const Vorn::Test::ModelFixture plate = Vorn::Test::MakePlateWithHoles();
  std::vector<tag_t>             faces;
  FEAT_ask_kt_faces_of_frec(NULL_TAG, plate.features[0], faces);
  ASSERT_FALSE(faces.empty());
  const tag_t face = faces[0];
  // The second argument asks for removal. On an unmarked face it changes nothing and the answer is
  // false.
  EXPECT_FALSE(FeatureRecognizer::IsTaggedByFile(face, true));
  Attr::SetUserAttribute(face, UString("CAM_FEATURE_TAGGED_BY_FILE"), "tags.csv");
  // The order of these three calls matters: the first only reads, the second still answers true
  // but removes the mark, and the third finds it gone.
  EXPECT_TRUE(FeatureRecognizer::IsTaggedByFile(face, false));
  EXPECT_TRUE(FeatureRecognizer::IsTaggedByFile(face, true));
  EXPECT_FALSE(FeatureRecognizer::IsTaggedByFile(face, false));
}

// Makes the base class's BeginIdentification callable from the test, which needs it to set the
// requested types without running a whole identification.
class SearchingRecognizer : public FeatureRecognizer
{
public:
  using FeatureRecognizer::BeginIdentification;
};

TEST_F(FeatureRecognizerRecordsTest, RequestedTypesMatchWhateverTheirCase)
{
  const Vorn::Test::ModelFixture plate = Vorn::Test::MakePlateWithHoles();
  SearchingRecognizer            r;
  // An empty list of types places no restriction, so the counterbored hole counts as requested.
  r.BeginIdentification({}, {}, false);
  EXPECT_TRUE(r.IsFeatureTypeRequested(plate.features[1]));
  // The second call replaces the earlier request: the lower-case name matches the SIMPLE_HOLE
  // record, and the counterbored hole accepted before is now refused.
  r.BeginIdentification({UString("simple_hole")}, {}, false);
  EXPECT_TRUE(r.IsFeatureTypeRequested(plate.features[0]));
  EXPECT_FALSE(r.IsFeatureTypeRequested(plate.features[1]));
}

TEST_F(FeatureRecognizerRecordsTest, PatternInstancesTakeTheTypeOfTheirInitialMaster)
{
  const Vorn::Test::ModelFixture pattern = Vorn::Test::MakeCircularHolePattern();
  // Only the master is named. The instance shows that name under display, cut at the bracket, so
  // "pilot(5)" becomes PILOT; without display the name plays no part.
  FREC_set_custom_name(pattern.features[0], UString("pilot(5)"));
  EXPECT_EQ(type(pattern.features[2], false), "SIMPLE_HOLE");
  EXPECT_EQ(type(pattern.features[2], true), "PILOT");
  EXPECT_EQ(DM_ask_initial_master(pattern.features[3]), pattern.features[0]);
}
TEST_F(FeatureRecognizerRecordsTest, RecordsThatOnlyReferOrRefineAreNoModelFeatures)
{
  const Vorn::Test::ModelFixture m    = Vorn::Test::MakeThreadedHole();
  const tag_t                    hole = m.features[0];
  // The order of this table is relied on below, where records[5] is the feature curve and
  // records[6] the helix. Add new kinds at the end, or adjust those indices.
  const struct
  {
    int                 classId;
    std::vector<double> values;
    bool                onParent;
  } kinds[] = {{DATUM_PARMS::ThisClassId, {0, 0, 20, 0, 0, 1}, false},
               {OFFSET_PARMS::ThisClassId, {1.5}, true},
               {TAPER_PARMS::ThisClassId, {3}, true},
               {SEW_PARMS::ThisClassId, {0.01}, true},
               {ModlDirectDB::BaseParms::ThisClassId, {2}, true},
               {FEATURE_CURVE_PARMS::ThisClassId, {}, false},
               {HELIX_feature_parms::ThisClassId, {10, 1.5, 5, 0}, false}};
  std::vector<tag_t> records;
  for (const auto& k : kinds)
    records.push_back(MODL_create_feature(m.part, k.classId, k.values, k.onParent ? hole : 0));
  // Made by its own call and not from the table, and appended last so that the indices of the
  // others hold.
  records.push_back(GEXP_create_frec(m.part, hole));
  Vorn::Test::UpdateOrThrow(m.part);
  for (const tag_t r : records)
  {
    SCOPED_TRACE(FREC_ask_proper_name(r).str());
    EXPECT_FALSE(m_recognizer.IsModelFeature(FREC_ask_frec(r)));
  }
  // The hole and the block are the counterpart: they show that the refusals above are not simply
  // the answer for every record.
  EXPECT_TRUE(m_recognizer.IsModelFeature(FREC_ask_frec(hole)));
  EXPECT_TRUE(m_recognizer.IsModelFeature(FREC_ask_frec(m.base)));
  EXPECT_TRUE(FeatureRecognizer::IsHelixRecord(FREC_ask_frec(records[6])));
  EXPECT_FALSE(FeatureRecognizer::IsHelixRecord(FREC_ask_frec(records[5])));
  EXPECT_FALSE(FeatureRecognizer::IsHelixRecord(nullptr));
}

TEST_F(FeatureRecognizerRecordsTest, ALibraryFeaturesNameTypesEveryRecordItOwnsUnderDisplayNames)
{
  const Vorn::Test::ModelFixture m    = Vorn::Test::MakeThreadedHole();
  const tag_t                    hole = m.features[0];
  const tag_t                    meta = MODL_create_feature(m.part, META_PARMS::ThisClassId, {});
  // Ownership is the link by which the hole finds the library feature's name; the hole itself is
  // never given one here.
  FREC_set_owner(hole, meta);
  // Without a name of its own the owning instance leaves the record's own type.
  EXPECT_EQ(type(hole, true), "THREADED_SIMPLE_HOLE");
  FREC_set_custom_name(meta, UString("Clamp_bore(2)"));
  // The name wins whole: no type part taken, no thread prefix.
  EXPECT_EQ(type(hole, true), "CLAMP_BORE(2)");
  EXPECT_EQ(type(hole, false), "THREADED_SIMPLE_HOLE");
}

TEST_F(FeatureRecognizerRecordsTest, ThreadsOnAsleepFacesDoNotMakeARecordThreaded)
{
  const Vorn::Test::ModelFixture m    = Vorn::Test::MakeThreadedHole();
  const tag_t                    hole = m.features[0];
  std::vector<tag_t>             faces;
  FEAT_ask_kt_faces_of_frec(m.part, hole, faces);
  // Exactly one face is required, since the test puts only faces[0] to sleep; a second, awake face
  // could still carry the thread.
  ASSERT_EQ(faces.size(), 1u);
  ASSERT_NE(OM_ask_object_of_tag(faces[0]), nullptr);
  EXPECT_EQ(RM_ask_sleep_state(faces[0]), 0);
  EXPECT_EQ(m_recognizer.GetThreads(FREC_ask_frec(hole)).size(), 1u);
  // From here the query by record skips the face, so the thread and with it the "THREADED_" prefix
  // disappear, although the thread is not suppressed.
  PART_set_entity_state(faces[0], PART_state_asleep);
  EXPECT_EQ(RM_ask_sleep_state(faces[0]), 1);
  EXPECT_TRUE(m_recognizer.GetThreads(FREC_ask_frec(hole)).empty());
  EXPECT_EQ(type(hole), "SIMPLE_HOLE");
  // Asked by its faces the thread is still found.
  EXPECT_EQ(m_recognizer.GetThreads(faces).size(), 1u);
}

TEST_F(FeatureRecognizerRecordsTest, ASweepAlongAHelixTellsItInItsTypeOnlyWhileTheFlagIsSet)
{
  const tag_t         part   = PART_create_part("helix_sweep", PART_millimetres);
  std::vector<double> sketch = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Four groups of six numbers, one per side. The second to fifth numbers of each are its two end
  // points, and each side starts where the last one ended: (0,0), (10,0), (10,10), (0,10) and
  // back, a closed square of side 10.
  sketch.insert(sketch.end(),
                {0, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0, 0, 10, 10, 0, 10, 0, 0, 0, 10, 0, 0, 0});
  const tag_t sk    = MODL_create_feature(part, SKETCH_PARMS::ThisClassId, sketch);
  const tag_t sweep = MODL_create_feature(part, SWEEP_extruded_parms::ThisClassId,
                                          {SWEEP_based_parms::kCreate, 0, 10}, NULL_TAG, sk);
  const tag_t helix = MODL_create_feature(part, HELIX_feature_parms::ThisClassId, {6, 1.5, 5, 0});
  // Ties the sweep to the helix; the helix part of the type checked below comes from this guide.
  SWEEP_set_guide(sweep, helix);
  Vorn::Test::UpdateOrThrow(part);
  FREC_set_custom_name(helix, UString("Coil(4)"));
  EXPECT_EQ(type(sweep), "EXTRUDED");
  // The flag alone changes nothing; the general debug switch set further down must be on as well.
  System::Debug::SetFlag("Cam_FeatureIndentificationSweep", 1);
  EXPECT_EQ(type(sweep), "EXTRUDED") << "the debug switch is off";
  RDEBUG__enabled = true;
  // The suffix follows the display argument: the helix's own type without it, and with it the type
  // part of the helix's name, so "Coil(4)" gives COIL.
  EXPECT_EQ(type(sweep, false), "EXTRUDED_HELIX");
  EXPECT_EQ(type(sweep, true), "EXTRUDED_COIL");
  // Takes back the debug settings, and the last check confirms that the plain type returns with no
  // change to the model.
  System::Debug::ResetForTests();
  EXPECT_EQ(type(sweep), "EXTRUDED");
}
} // namespace
} // namespace Vorn
