// Holes of a plate imported from another CAD product, read from the product's data file that the
// part's interoperability attributes name: the listed types, the records kept, and a part and
// kernel left as they were whatever the file holds.

#include "recognition/Cam_FeatureRecognizer.h"

#include "cam/CamSession.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "interop/InteropPart.h"
#include "kernel/KernelBodies.h"
#include "kernel/KernelImport.h"
#include "kernel/qb.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/NCFEAT_ferrowin.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/MessageBox.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The leak checker's suppressions for the STEP reader are set once for this test program, in
// Cam_FeatureRecognizer_test.cpp.

namespace Vorn
{
namespace
{
namespace fs = std::filesystem;

// The two paths below are built from this one, so it has to stay above them: constants in one file
// are initialised from top to bottom.
const std::string kDataDir = std::string(MF_TEST_DATA_DIR) + "/ncfeat/";
const std::string kStep    = kDataDir + "hole_plate.step";
const std::string kData    = kDataDir + "hole_plate.ferrowin.xml";

// A file that cannot be opened gives an empty text and no error, which is why SetUp tests for the
// fixture first.
std::string readText(const std::string& path)
{
  std::ifstream      in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The element <HoleFeature name="<name>"> ... </HoleFeature> of the data text.
std::string holeElement(const std::string& text, const std::string& name)
{
  // The closing quote and bracket are part of the search, so H1 does not match H10.
  const std::size_t from = text.find("<HoleFeature name=\"" + name + "\">");
  // With from at npos this search finds nothing either, so the check below covers a missing start
  // as well as a missing end.
  const std::size_t to   = text.find("</HoleFeature>", from);
  if (from == std::string::npos || to == std::string::npos)
    throw std::logic_error("no hole " + name + " in the fixture");
  // 14 is the length of the closing tag, which is kept in the result so that the element can be
  // pasted into another document.
  return text.substr(from, to + 14 - from);
}

// Makes BeginIdentification callable from the fixture, which sets the searched types without going
// through a full identification.
class TestRecognizer : public Cam::FeatureRecognizer
{
public:
  using FeatureRecognizer::BeginIdentification;
};

class FeatureRecognizerFerrowinTest : public ::testing::Test
{
protected:
  // Builds the state in order of need: schemas and an empty session, the part, the CAM session,
  // the imported body, then the attributes that lead from the part to the data file.
  void SetUp() override
  {
    // Skipping here keeps the test body from running; TearDown still runs.
    if (!std::ifstream(kStep) || !std::ifstream(kData))
      GTEST_SKIP() << "hole plate fixture missing in " << kDataDir;
    RegisterNCFEATSchema();
    RegisterNCFEAT_LISTSchema();
    OM::ResetSessionForTesting();
    m_part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    CAM_session_start();
    // Switched on again in TearDown, because the setting is static and would carry over into later
    // tests.
    NCFEAT::SetUpdateInBulk(false);
    std::vector<tag_t> bodies;
    ASSERT_EQ(Kernel::ImportBodies(kStep, bodies), 0);
    m_body = bodies.at(0);
    // The attributes are set on the part, so the body has to belong to it for the recogniser to
    // get from the body to the data file.
    Kernel::SetBodyPart(m_body, m_part);
    Interop::Part::SetAttribute(m_part, Interop::Part::kProduct, UString("Ferrowin"));
    // The process id keeps test programs that run side by side out of each other's folder.
    m_dir = fs::temp_directory_path() / ("fw_holes_" + std::to_string(getpid()));
    fs::create_directories(m_dir);
    // Three holes: a simple one, a threaded one with its thread as a second kind, one of a kind
    // no table knows.
    const std::string text  = readText(kData);
    std::string       weird = holeElement(text, "H1");
    // 11 is the length of Simple Hole. Had the text not been found, replace would throw on the
    // npos position, so a changed fixture shows up here.
    weird.replace(weird.find("Simple Hole"), 11, "Weird Hole");
    // The quotes belong to the search, which limits it to a quoted value that is exactly H1; the
    // copy becomes H9 and does not repeat a name in the file.
    weird.replace(weird.find("\"H1\""), 4, "\"H9\"");
    std::string threaded = holeElement(text, "H5");
    // Gives H5 a second Type element in front of its sequence, so that one hole stands for two
    // kinds.
    threaded.insert(threaded.find("<sequence>"), "<Type value=\"Threaded\"/>\n      ");
    m_file = write("three.xml", "<?xml version=\"1.0\"?>\n<ProductData>\n<FeatureDescriptions>\n" +
                                    holeElement(text, "H1") + "\n" + threaded + "\n" + weird +
                                    "\n</FeatureDescriptions>\n</ProductData>\n");
    Interop::Part::SetAttribute(m_part, Interop::Part::kSourceFile, UString(m_file.c_str()));
    // Drops messages from the set-up, so the tests see just those they cause.
    System::MessageBox::ClearShown();
  }
  void TearDown() override
  {
    NCFEAT::SetUpdateInBulk(true);
    CAM_session_end();
    OM::ResetSessionForTesting();
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    fs::remove_all(m_dir, ec);
  }
  std::string write(const char* name, const std::string& text) const
  {
    const std::string path = (m_dir / name).string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::vector<std::string> listed() const
  {
    std::vector<UString> types;
    m_recognizer.GetFwModelFeatureTypes(m_body, types);
    std::vector<std::string> out;
    for (const UString& t : types)
      out.push_back(t.str());
    return out;
  }
  // Sets the searched types first, then identifies. The cast is used unchecked, so the tags found
  // must still be live NCFEAT records, not ones deleted on the way.
  std::vector<std::string> identified(const std::vector<UString>& types)
  {
    m_recognizer.BeginIdentification(types, {}, false);
    std::vector<tag_t> found;
    m_recognizer.IdentifyFwFeatures(m_body, found);
    std::vector<std::string> out;
    for (const tag_t t : found)
      out.push_back(dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(t))->GetType().str());
    return out;
  }
  // Counts what is stored in the part, so a record left behind shows up even if identification did
  // not return it.
  static size_t recordsIn(tag_t part)
  {
    return PART_cycle_objects(part, NCFEAT_ferrowin::ThisClassId).size();
  }
  static int kernelBodies()
  {
    int          n      = 0;
    QB_ENTITY_t* bodies = nullptr;
    QB_SESSION_ask_entities(QB_CLASS_body, &n, &bodies);
    // The count is all that is wanted, but the call also hands over an array, which has to be
    // freed.
    QB_MEMORY_free(bodies);
    return n;
  }

  tag_t          m_part = NULL_TAG;
  tag_t          m_body = NULL_TAG;
  fs::path       m_dir;
  std::string    m_file;
  TestRecognizer m_recognizer;
};

// Four kinds are listed and two give records. Weird Hole is offered under its raw name, yet
// searching for it makes nothing.
TEST_F(FeatureRecognizerFerrowinTest, TheDataFileListsItsHoleKindsAndMakesRecordsOfTheSearchedOnes)
{
  EXPECT_TRUE(Cam::FeatureRecognizer::IsFerrowinBody(m_body));
  EXPECT_EQ(listed(), (std::vector<std::string>{"SIMPLE_HOLE", "THREADED_SIMPLE_HOLE",
                                                "SYMBOLIC_THREAD", "Weird Hole"}));
  const int bodies = kernelBodies();
  EXPECT_EQ(identified({UString("SIMPLE_HOLE"), UString("THREADED_SIMPLE_HOLE"),
                        UString("SYMBOLIC_THREAD"), UString("Weird Hole")}),
            (std::vector<std::string>{"SIMPLE_HOLE", "THREADED_SIMPLE_HOLE"}));
  // The thread's record lies inside the threaded hole's: made, then deleted by the validation.
  EXPECT_EQ(recordsIn(m_part), 2u);
  // A search for the thread alone returns nothing, and the two records made before stay.
  EXPECT_EQ(identified({UString("SYMBOLIC_THREAD")}), (std::vector<std::string>{}));
  EXPECT_EQ(recordsIn(m_part), 2u);
  EXPECT_EQ(Part::Context::GetCoreWorkPartTag(), m_part);
  EXPECT_EQ(kernelBodies(), bodies);
  EXPECT_TRUE(System::MessageBox::Shown().empty());
}

TEST_F(FeatureRecognizerFerrowinTest, UnsearchedKindsLeaveNoRecord)
{
  EXPECT_EQ(identified({UString("SIMPLE_HOLE")}), (std::vector<std::string>{"SIMPLE_HOLE"}));
  EXPECT_EQ(recordsIn(m_part), 1u);
  // An empty list of types means that nothing is searched, not that everything is, and the record
  // already there is kept.
  EXPECT_TRUE(identified({}).empty());
  EXPECT_EQ(recordsIn(m_part), 1u);
}

TEST_F(FeatureRecognizerFerrowinTest, AnotherProductsPartListsNothing)
{
  Interop::Part::SetAttribute(m_part, Interop::Part::kProduct, UString("Turvo"));
  EXPECT_FALSE(Cam::FeatureRecognizer::IsFerrowinBody(m_body));
  EXPECT_TRUE(listed().empty());
  // The product name in capitals is accepted too, so the comparison ignores case.
  Interop::Part::SetAttribute(m_part, Interop::Part::kProduct, UString("FERROWIN"));
  EXPECT_TRUE(Cam::FeatureRecognizer::IsFerrowinBody(m_body));
}

TEST_F(FeatureRecognizerFerrowinTest, AMissingOrUnreadableFileIdentifiesNothingAndLeavesAllAsItWas)
{
  const tag_t other = PART_create_part("other", PART_millimetres);
  // Makes a part other than the holes' part the work part, so a switch that was not undone would
  // show in the check below.
  Part::Context::SetWorkPart(other);
  const int         bodies  = kernelBodies();
  const std::string missing = (m_dir / "gone.xml").string();
  // The warning belongs to a path that is not a file. The damaged file exists, so it yields no
  // holes and no message.
  const struct
  {
    std::string path;
    bool        warned;
  } cases[] = {
      {missing, true},
      {write("damaged.xml", "<ProductData><FeatureDescriptions><HoleFeature"), false},
      {m_dir.string(), true}, // a folder is no data file
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.path);
    // Messages are counted per case, so those of the case before must go first.
    System::MessageBox::ClearShown();
    Interop::Part::SetAttribute(m_part, Interop::Part::kSourceFile, UString(c.path.c_str()));
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(identified({UString("SIMPLE_HOLE")}).empty());
    EXPECT_EQ(recordsIn(m_part), 0u);
    EXPECT_EQ(Part::Context::GetCoreWorkPartTag(), other);
    EXPECT_EQ(kernelBodies(), bodies);
    const auto shown = System::MessageBox::Shown();
    // Two messages because the file is looked for twice, once by listed() and once by
    // identified(). The assertion stops the test before shown[0] is read from an empty list.
    ASSERT_EQ(shown.size(), c.warned ? 2u : 0u);
    if (c.warned)
    {
      EXPECT_EQ(shown[0].key, "Manufacturing_FeatureIdentification_FerrowinFileNotFound");
      EXPECT_EQ(shown[0].title.str(), "Find Features Warning");
      EXPECT_EQ(shown[0].text.str(),
                "The file " + c.path +
                    " does not exist.\nPlease respecify this file in the Assembly Navigator if "
                    "you want to identify features from this file.");
    }
  }
}
} // namespace
} // namespace Vorn
