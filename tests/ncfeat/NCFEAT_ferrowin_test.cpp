// Holes and threads of another CAD product's part data as feature records: a plate imported from
// STEP with named faces and the product's data file beside it. Each described hole becomes a
// record on the faces its components name, with its sizes measured against the plate's closed-form
// geometry; records survive a save and reload; the update identifies the hole again; bad data make
// empty records or a clear error.

#include "FerrowinIdentification.h"
#include "NcfeatTestSupport.h"

#include "interop/InteropPart.h"
#include "kernel/KernelBodies.h"
#include "kernel/KernelImport.h"
#include "kernel/qb.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "support/KernelFixtures.h"
#include "sys/Error.h"
#include "sys/StatusArea.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

// Open CASCADE's STEP reader keeps process-wide tables that it never frees; the leak checker looks
// past memory Open CASCADE allocated itself.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:Standard_MMgrRaw\nleak:libTKXSBase\nleak:libTKSTEP\n";
}

namespace Vorn
{
namespace
{
const std::string kDataDir = std::string(MF_TEST_DATA_DIR) + "/ncfeat/";
const std::string kStep    = kDataDir + "hole_plate.step";
const std::string kData    = kDataDir + "hole_plate.ferrowin.xml";

const double kPi      = 3.14159265358979323846;
const double kTip59   = std::tan(59.0 * kPi / 180.0);
const double kMmPerIn = 25.4;

std::string readText(const std::string& path)
{
  std::ifstream      in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
  const std::size_t at = text.find(from);
  if (at == std::string::npos)
    throw std::logic_error("fixture text not found: " + from);
  return text.replace(at, from.size(), to);
}

// What the host program prints for a command line (standard output and error).
std::string camhost(const std::string& arguments)
{
  const std::string command = std::string(MF_BINARY_DIR) + "/bin/camhost " + arguments + " 2>&1";
  std::string       out;
  if (FILE* pipe = popen(command.c_str(), "r"))
  {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

std::vector<std::string> faceNames(const NCFEAT& record)
{
  std::vector<tag_t> faces;
  record.GetGeometry(faces);
  std::vector<std::string> names;
  for (const tag_t face : faces)
    names.push_back(Kernel::AskFaceName(face));
  return names;
}

std::vector<NCFEAT_ferrowin*> recordsOf(tag_t part)
{
  std::vector<NCFEAT_ferrowin*> records;
  for (const tag_t tag : PART_cycle_objects(part, NCFEAT_ferrowin::ThisClassId))
    if (auto* record = OM::TagToTypedPointer<NCFEAT_ferrowin>(tag))
      records.push_back(record);
  return records;
}

// One described hole: its type, the names of its faces in order, and its sizes in millimetres
// (lengths) or degrees; lengths are divided by 25.4 in an inch part.
struct Expected
{
  const char*                        type;
  std::vector<std::string>           faces;
  std::map<std::string, double>      lengths, others;
  std::map<std::string, std::string> texts;
};

std::vector<Expected> expectedHoles()
{
  return {
      {"SIMPLE_HOLE",
       {"H1_WALL", "H1_TIP"},
       {{"DIAMETER", 8.0}, {"DEPTH", 12.0}},
       {{"TIP ANGLE", 60.0}},
       {}},
      {"COUNTER_BORE_HOLE",
       {"H2_WALL", "H2_SHOULDER", "H2_CBORE"},
       {{"C-BORE DIAMETER", 14.0},
        {"C-BORE DEPTH", 6.0},
        {"HOLE DIAMETER", 8.0},
        {"HOLE DEPTH", 6.0 + 14.0}},
       {},
       {}},
      {"COUNTER_SUNK_HOLE",
       {"H3_WALL", "H3_CSINK"},
       {{"C-SINK DIAMETER", 12.0}, {"HOLE DIAMETER", 6.0}, {"HOLE DEPTH", 17.0 + 3.0}},
       {{"C-SINK ANGLE", 90.0}, {"TIP ANGLE", 90.0}},
       {}},
      {"COUNTER_DRILL_HOLE",
       {"H4_CBORE", "H4_CSINK", "H4_WALL", "H4_TIP"},
       {{"C-BORE DIAMETER", 12.0},
        {"C-BORE DEPTH", 4.0},
        {"C-SINK DIAMETER", 12.0},
        {"HOLE DIAMETER", 7.0},
        {"HOLE DEPTH", 4.0 + 2.5 + 8.5 + 3.5 / kTip59}},
       {{"C-SINK ANGLE", 90.0}, {"TIP ANGLE", 118.0}},
       {}},
      {"THREADED_SIMPLE_HOLE",
       {"H5_WALL", "H5_TIP"},
       {{"DIAMETER", 6.8},
        {"DEPTH", 15.0},
        {"LENGTH", 10.0},
        {"MINOR DIAMETER", 6.6467},
        {"MAJOR DIAMETER", 8.0},
        {"TAPPED DRILL SIZE", 6.8}},
       {{"TAPER ANGLE", 0.0}},
       {{"FORM", "Metric"}, {"CALLOUT", "M8x1.25"}}},
      // The symbolic thread runs "toExtent": its length is that of the wall it is cut in.
      {"SYMBOLIC_THREAD",
       {"H5_WALL"},
       {{"LENGTH", 15.0},
        {"MINOR DIAMETER", 6.6467},
        {"MAJOR DIAMETER", 8.0},
        {"TAPPED DRILL SIZE", 6.8}},
       {{"TAPER ANGLE", 0.03098 * 180.0 / kPi}},
       {{"FORM", "Metric"}, {"CALLOUT", "M8x1.25"}}},
  };
}

class OtherCadHoleRecords : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    if (!std::ifstream(kStep) || !std::ifstream(kData))
      GTEST_SKIP() << "hole plate fixture missing in " << kDataDir;
    NCFEAT::SetUpdateInBulk(false);
    m_body = importPlate(m_part);
  }
  void TearDown() override
  {
    NCFEAT::SetUpdateInBulk(true);
    Session::TearDown();
  }

  static tag_t importPlate(tag_t part)
  {
    std::vector<tag_t> bodies;
    EXPECT_EQ(Kernel::ImportBodies(kStep, bodies), 0);
    EXPECT_EQ(bodies.size(), 1u);
    Kernel::SetBodyPart(bodies.at(0), part);
    Interop::Part::SetAttribute(part, Interop::Part::kProduct, UString("Ferrowin"));
    Interop::Part::SetAttribute(part, Interop::Part::kSourceFile, UString(kData.c_str()));
    return bodies.at(0);
  }

  // The records of a data text on the plate; the document is closed again.
  std::vector<NCFEAT_ferrowin*> identify(const std::string& text)
  {
    TURVO_document_s* document = TURVO_ask_pvtbl()->open_text(text.data(), text.size(), "test");
    auto              records  = NcfeatTest::MakeFerrowinRecords(document, m_part, m_body);
    TURVO_ask_pvtbl()->close(document);
    return records;
  }

  static void expectHole(const NCFEAT& record, const Expected& hole, double mmPerUnit)
  {
    SCOPED_TRACE(hole.type);
    EXPECT_EQ(record.GetType(), UString(hole.type));
    EXPECT_EQ(record.GetSourceType(), UString("Ferrowin"));
    EXPECT_EQ(faceNames(record), hole.faces);
    std::size_t count = 0;
    for (const auto& [name, mm] : hole.lengths)
    {
      double value = -1.0;
      EXPECT_TRUE(record.ask_attribute_double_value(UString(name.c_str()), value)) << name;
      EXPECT_NEAR(value, mm / mmPerUnit, 1e-6) << name;
      ++count;
    }
    for (const auto& [name, expected] : hole.others)
    {
      double value = -1.0;
      EXPECT_TRUE(record.ask_attribute_double_value(UString(name.c_str()), value)) << name;
      EXPECT_NEAR(value, expected, 1e-9) << name;
      ++count;
    }
    for (const auto& [name, expected] : hole.texts)
    {
      UString value;
      EXPECT_TRUE(record.ask_attribute_string_value(UString(name.c_str()), value)) << name;
      EXPECT_EQ(value, UString(expected.c_str())) << name;
      ++count;
    }
    if (!hole.texts.empty())
    {
      int rotation = 0;
      EXPECT_TRUE(record.ask_attribute_integer_value(UString("ROTATION"), rotation));
      EXPECT_EQ(rotation, 3);
      ++count;
    }
    EXPECT_EQ(static_cast<std::size_t>(record.GetAttributeCount()), count)
        << "no attribute beyond those the data give";
  }

  // The identification's stand-in: the data file's records of the requested types; the others go.
  void installIdentification()
  {
    m_recognizer.identificationTypes = {"SIMPLE_HOLE",          "COUNTER_BORE_HOLE",
                                        "COUNTER_SUNK_HOLE",    "COUNTER_DRILL_HOLE",
                                        "THREADED_SIMPLE_HOLE", "SYMBOLIC_THREAD"};
    m_recognizer.identify            = [this](const std::vector<tag_t>&   bodies,
                                   const std::vector<UString>& types, bool,
                                   std::vector<tag_t>&         found)
    {
      ++m_searches;
      for (NCFEAT_ferrowin* record : identify(readText(kData)))
      {
        if (bodies == std::vector<tag_t>{m_body} &&
            std::find(types.begin(), types.end(), record->GetName()) != types.end())
          found.push_back(record->Tag());
        else
          OM_delete_object(record);
      }
      if (m_failAfterFinding)
        throw std::runtime_error("identification failed");
    };
    m_recognizer.Install();
  }

  // Cuts the top 2 mm off the plate; the holes' faces keep their tags and names.
  void cutTop()
  {
    tag_t               tool  = NULL_TAG;
    const QB_AXIS2_sf_t basis = {{{0.06, 0.02, 0.018}}, {{0.0, 0.0, 1.0}}, {{1.0, 0.0, 0.0}}};
    Vorn::Test::Check(QB_BODY_create_solid_block(0.3, 0.3, 0.02, &basis, &tool), "tool");
    QB_BODY_boolean_o_t options;
    QB_TRACK_r_t        tracking{};
    QB_boolean_r_t      results{};
    Vorn::Test::Check(QB_BODY_boolean_2(m_body, 1, &tool, &options, &tracking, &results), "cut");
    QB_TOPOL_track_r_f(&tracking);
    QB_boolean_r_f(&results);
  }

  static void update(NCFEAT* record)
  {
    UPDATE_log_object_to_update(record);
    UPDATE_do_update();
  }

  CamTest::FakeFeatureRecognizer m_recognizer;
  tag_t                          m_body             = NULL_TAG;
  int                            m_searches         = 0;
  bool                           m_failAfterFinding = false;
};

// Every row of the hole-kind table in a millimetre and an inch part, then saved and reloaded.
TEST_F(OtherCadHoleRecords, EveryHoleKindGetsItsFacesAndSizes)
{
  const std::vector<Expected> holes = expectedHoles();
  for (const bool inch : {false, true})
  {
    SCOPED_TRACE(inch ? "inch part" : "millimetre part");
    const tag_t       part      = inch ? PART_create_part("plate_in", PART_inches) : m_part;
    const tag_t       body      = inch ? importPlate(part) : m_body;
    const double      mmPerUnit = inch ? kMmPerIn : 1.0;
    TURVO_document_s* document  = TURVO_ask_pvtbl()->open(kData.c_str());
    const auto        records   = NcfeatTest::MakeFerrowinRecords(document, part, body);
    TURVO_ask_pvtbl()->close(document);
    ASSERT_EQ(records.size(), holes.size());
    for (std::size_t i = 0; i < holes.size(); ++i)
    {
      EXPECT_EQ(records[i]->AskSearchMethod(), 0) << "identified";
      expectHole(*records[i], holes[i], mmPerUnit);
    }

    const std::string path = ::testing::TempDir() + (inch ? "plate_in" : "plate_mm") + ".prt";
    PartFile::Save(part, path);
    OM::ResetSessionForTesting();
    const tag_t reloaded = PartFile::Load(path);
    UString     source;
    EXPECT_TRUE(Interop::Part::AskAttribute(reloaded, Interop::Part::kSourceFile, source));
    EXPECT_EQ(source, UString(kData.c_str()));
    const auto again = recordsOf(reloaded);
    ASSERT_EQ(again.size(), holes.size());
    for (const Expected& hole : holes)
    {
      const auto it =
          std::find_if(again.begin(), again.end(),
                       [&](const NCFEAT* r) { return r->GetType() == UString(hole.type); });
      ASSERT_NE(it, again.end()) << hole.type;
      expectHole(**it, hole, mmPerUnit);
    }
    OM::ResetSessionForTesting();
    m_part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    m_body = importPlate(m_part);

    // The host's listing of the saved part shows them with their source.
    const std::string listing = camhost("features " + path);
    EXPECT_NE(listing.find("6 machining features in " + path), std::string::npos) << listing;
    EXPECT_NE(listing.find("Ferrowin"), std::string::npos) << listing;
    EXPECT_NE(listing.find("COUNTER_DRILL_HOLE"), std::string::npos) << listing;
  }
}

// A counterdrilled hole has its floor only when its extent is "finite"; without the floor there is
// no tip angle from the cone, and the depth is that of the walls above it.
TEST_F(OtherCadHoleRecords, CounterDrillFloorOnlyWhenFinite)
{
  const std::string text =
      replaced(readText(kData), "extent=\"finite\" length=\"0.0085\"", "extent=\"blind\"");
  const auto records = identify(text);
  const auto drill =
      std::find_if(records.begin(), records.end(),
                   [](const NCFEAT* r) { return r->GetType() == UString("COUNTER_DRILL_HOLE"); });
  ASSERT_NE(drill, records.end());
  EXPECT_EQ(faceNames(**drill), (std::vector<std::string>{"H4_CBORE", "H4_CSINK", "H4_WALL"}));
  double depth = 0.0, tip = 0.0;
  EXPECT_TRUE((*drill)->ask_attribute_double_value(UString("HOLE DEPTH"), depth));
  EXPECT_NEAR(depth, 4.0 + 2.5 + 8.5, 1e-6);
  EXPECT_FALSE((*drill)->ask_attribute_double_value(UString("TIP ANGLE"), tip));
}

// Product data of another shape than expected: the record is made but gets no type, no entities
// and no attributes, and nothing is reported or read out of range. A value that is missing or no
// number only leaves its own attribute out.
TEST_F(OtherCadHoleRecords, DataOfAnotherShapeMakeEmptyRecords)
{
  const std::string data = readText(kData);
  using Edit             = std::pair<std::string, std::string>;
  const std::string endOfH1 =
      "</HoleComponent>\n      </sequence>\n    </HoleFeature>\n    <HoleFeature name=\"H2\">";
  struct Case
  {
    const char*       name;
    std::vector<Edit> edits;
    const char*       type; // the kind whose record must come out empty
  } cases[] = {
      {"two components for a simple hole",
       {{endOfH1, "</HoleComponent><HoleComponent/>" + endOfH1.substr(16)}},
       "SIMPLE_HOLE"},
      {"text between components",
       {{"<sequence>\n        <CounterSink>", "<sequence>x<CounterSink>"}},
       "COUNTER_SUNK_HOLE"},
      {"unknown element name",
       {{"<CounterBore>\n          <LocatorRef locationRef=\"H2_CBORE\"/>",
         "<Counterbore>\n          <LocatorRef locationRef=\"H2_CBORE\"/>"},
        {"</CounterBore>", "</Counterbore>"}},
       "COUNTER_BORE_HOLE"},
      {"unresolved reference",
       {{"locationRef=\"H2_WALL\"", "locationRef=\"NO_SUCH_FACE\""}},
       "COUNTER_BORE_HOLE"},
      {"no reference at all",
       {{"<LocatorRef locationRef=\"H2_WALL\"/>", "<LocatorRef/>"}},
       "COUNTER_BORE_HOLE"},
      {"no component list",
       {{"<sequence>\n        <HoleComponent diameter=\"0.008\" blindHoleAngle",
         "<other>\n        <HoleComponent diameter=\"0.008\" blindHoleAngle"},
        {"</sequence>\n    </HoleFeature>\n    <HoleFeature name=\"H2\">",
         "</other>\n    </HoleFeature>\n    <HoleFeature name=\"H2\">"}},
       "SIMPLE_HOLE"},
      {"no faces in any component",
       {{"<LocatorRef locationRef=\"H4_CBORE\"/>", ""},
        {"<LocatorRef locationRef=\"H4_CSINK\"/>", ""},
        {"<LocatorRef locationRef=\"H4_WALL\"/>", ""}},
       "COUNTER_DRILL_HOLE"},
      {"thread without faces",
       {{"      <LocatorRef locationRef=\"H5_WALL\"/>\n      <Parameters/>",
         "      <Parameters/>"}},
       "SYMBOLIC_THREAD"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string text = data;
    for (const auto& [from, to] : c.edits)
      text = replaced(text, from, to);
    const auto records = identify(text);
    ASSERT_EQ(records.size(), expectedHoles().size()) << "one record per described hole";
    std::size_t empty = 0;
    for (const NCFEAT_ferrowin* record : records)
    {
      std::vector<tag_t> faces;
      record->GetGeometry(faces);
      if (record->GetType().empty())
      {
        ++empty;
        EXPECT_TRUE(faces.empty());
        EXPECT_EQ(record->GetAttributeCount(), 0);
      }
      else
        EXPECT_NE(record->GetType(), UString(c.type));
    }
    EXPECT_EQ(empty, 1u);
  }

  // Missing or unreadable values leave out only their attributes.
  std::string text = replaced(data, "<Parameters diameter=\"0.014\" length=\"0.006\"/>",
                              "<Parameters diameter=\"\" length=\"six\"/>");
  text =
      replaced(text, "<HoleComponent diameter=\"0.008\">", "<HoleComponent diameter=\"0.008mm\">");
  const auto records = identify(text);
  const auto bore =
      std::find_if(records.begin(), records.end(),
                   [](const NCFEAT* r) { return r->GetType() == UString("COUNTER_BORE_HOLE"); });
  ASSERT_NE(bore, records.end());
  double value = 0.0;
  for (const char* name : {"C-BORE DIAMETER", "C-BORE DEPTH", "HOLE DIAMETER"})
    EXPECT_FALSE((*bore)->ask_attribute_double_value(UString(name), value)) << name;
  EXPECT_TRUE((*bore)->ask_attribute_double_value(UString("HOLE DEPTH"), value));
  EXPECT_NEAR(value, 20.0, 1e-6);
}

// A data file that is truncated or not XML: a clear error that names the file, and no record.
TEST_F(OtherCadHoleRecords, UnreadableDataFileIsRefusedWhole)
{
  const std::string data = readText(kData);
  struct Case
  {
    const char* name;
    std::string text;
    int         code;
  } cases[] = {
      {"truncated", data.substr(0, data.size() / 2), Interop::kErrorBadDataFile},
      {"not XML", "FeatureDescriptions: H1", Interop::kErrorBadDataFile},
      {"empty", "", Interop::kErrorBadDataFile},
      {"missing", "", Interop::kErrorNoDataFile},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string path = ::testing::TempDir() + "broken_" + c.name + ".ferrowin.xml";
    if (c.code != Interop::kErrorNoDataFile)
      std::ofstream(path, std::ios::binary) << c.text;
    try
    {
      TURVO_ask_pvtbl()->open(path.c_str());
      ADD_FAILURE() << "opened";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_NE(e.message().find(path), std::string::npos) << e.message();
    }
    EXPECT_TRUE(recordsOf(m_part).empty());
  }
}

// The update identifies the hole again on its body: an equal find leaves the record as it is, a
// changed body is taken over, a type identification no longer offers is not searched; the found
// records never stay in the part.
TEST_F(OtherCadHoleRecords, UpdateFindsTheHoleAgainByIdentification)
{
  installIdentification();
  const auto       records = identify(readText(kData));
  NCFEAT_ferrowin* bore    = records.at(1);
  ASSERT_EQ(bore->GetType(), UString("COUNTER_BORE_HOLE"));
  const std::size_t kept = recordsOf(m_part).size();

  System::StatusArea::Clear();
  update(bore);
  EXPECT_EQ(m_searches, 1);
  EXPECT_EQ(bore->GetStatus(), NCFEAT::kUpToDate) << "an equal find changes nothing";
  EXPECT_EQ(System::StatusArea::Current(), "Feature successfully updated");
  EXPECT_EQ(recordsOf(m_part).size(), kept) << "the found records are gone";

  cutTop();
  update(bore);
  EXPECT_EQ(m_searches, 2);
  EXPECT_EQ(bore->GetStatus(), NCFEAT::kChangedAndUpdated);
  double depth = 0.0;
  EXPECT_TRUE(bore->ask_attribute_double_value(UString("HOLE DEPTH"), depth));
  EXPECT_NEAR(depth, 4.0 + 14.0, 1e-6) << "the counterbore is 2 mm shorter";
  EXPECT_EQ(faceNames(*bore), (std::vector<std::string>{"H2_WALL", "H2_SHOULDER", "H2_CBORE"}));
  EXPECT_EQ(recordsOf(m_part).size(), kept);

  m_recognizer.identificationTypes = {"SIMPLE_HOLE"};
  bore->SetStatus(NCFEAT::kUpToDate);
  update(bore);
  EXPECT_EQ(m_searches, 2) << "no search for a type identification no longer offers";
  EXPECT_EQ(bore->GetStatus(), NCFEAT::kChangedAndUpdated);
}

// Nothing found makes the record not valid; a failing identification leaves none of its records,
// the recogniser is reset, the record is refreshed and the error reaches the caller.
TEST_F(OtherCadHoleRecords, UpdateWithoutAFindOrWithAFailure)
{
  installIdentification();
  auto              records = identify(readText(kData));
  NCFEAT_ferrowin*  sink    = records.at(2);
  const std::size_t kept    = recordsOf(m_part).size();

  m_failAfterFinding = true;
  m_recognizer.calls.clear();
  EXPECT_THROW(update(sink), std::exception);
  UPDATE_do_update(); // the deletions the failed update logged
  EXPECT_EQ(recordsOf(m_part).size(), kept) << "what the failed search found is gone";
  EXPECT_EQ(m_recognizer.calls.back(), "reset");
  m_failAfterFinding = false;

  // The sink's faces no longer carry its names: identification finds no such hole.
  for (const char* name : {"H3_WALL", "H3_CSINK"})
    for (const tag_t face : Kernel::FacesNamed(m_body, name))
      Kernel::SetFaceName(face, "");
  update(sink);
  EXPECT_EQ(sink->GetStatus(), NCFEAT::kNotValid);
  EXPECT_EQ(recordsOf(m_part).size(), kept);
  const int searches = m_searches;
  update(sink);
  EXPECT_EQ(m_searches, searches) << "a record that is not valid searches no more";
}
} // namespace
} // namespace Vorn
