// The older recogniser on kernel bodies: holes matched against a definitions file the test
// writes, faces and pockets found by face analysis, and the recogniser's older entry around both.
#include "recognition/Cam_FeatureRecognizer.h"
#include "recognition/MFGFTR_recognition.h"

#include "cam/CamSession.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "kernel/KernelBench.h"
#include "kernel/KernelBodies.h"
#include "kernel/KernelImport.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "recognition/Cam_FeatureManagerHooks.h"
#include "recognition/FTR_DEF_set.h"
#include "support/FeatureBodies.h"
#include "support/KernelFixtures.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/Point3.h"
#include "sys/StatusArea.h"
#include "sys/Vector3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace Vorn
{
namespace
{
constexpr double kMm = 0.001;

const char* const kDefinitions = R"(FEATURE_DEFINITIONS {
  ATOM CYL { DIA "DIAMETER" DEPTH "DEPTH" }
  ATOM CONE_IN { ANGLE "ANGLE" }
  ATOM PLANE_IN { }
  FEATURE SIMPLE_HOLE THROUGH_HOLE { CYL / + }
  FEATURE COUNTER_SUNK_HOLE { CONE_IN CYL / + }
  FEATURE COUNTER_BORE_HOLE { CYL PLANE_IN CYL }
  FEATURE DRILLED_HOLE { CYL CONE_IN }
}
)";

std::vector<int> reported;
void             remember(int code, const char* file, int line, const char* message)
{
  if (std::getenv("MF_SHOW_REPORTS"))
    std::fprintf(stderr, "reported %d %s:%d %s\n", code, file, line, message);
  reported.push_back(code);
}

class OlderRecognition : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_dir = std::filesystem::temp_directory_path() / "older_recognition";
    std::filesystem::create_directories(m_dir);
    writeDefinitions(kDefinitions);
    ::setenv("TELV_CAM_FEATURE_DATA_DIR", (m_dir.string() + "/").c_str(), 1);
    System::EnvironmentVariable::ResetForTests();
    RegisterNCFEATSchema();
    RegisterNCFEAT_LISTSchema();
    RegisterFTR_DEFSchema();
    OM::ResetSessionForTesting();
    Cam::RegisterFeatureRecognizerFactory();
    CAM_session_end();
    CAM_session_start();
    m_part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    reported.clear();
    ERROR_set_report_sink(&remember);
  }
  void TearDown() override
  {
    ERROR_set_report_sink(nullptr);
    CAM_session_end();
    OM::ResetSessionForTesting();
    ::unsetenv("TELV_CAM_FEATURE_DATA_DIR");
    System::EnvironmentVariable::ResetForTests();
  }
  void writeDefinitions(const std::string& text)
  {
    std::ofstream(m_dir / "feature_definitions.def") << text;
  }
  tag_t inPart(tag_t body)
  {
    Kernel::SetBodyPart(body, m_part);
    return body;
  }
  std::vector<tag_t> holes(tag_t body, bool keepExisting = true)
  {
    std::vector<tag_t> found;
    MFGFTR_recognize_holes({body}, {}, keepExisting, found);
    return found;
  }
  static NCFEAT_mfgftr* record(tag_t tag)
  {
    return dynamic_cast<NCFEAT_mfgftr*>(OM_ask_object_of_tag(tag));
  }
  static double number(const NCFEAT* r, const char* name)
  {
    Cam::IAttribute* a = r->GetAttributeByName(UString(name));
    double           v = NAN;
    return a != nullptr && Cam::GetAttributeValue(a, v) ? v : NAN;
  }
  static std::vector<int> faceTypes(NCFEAT_mfgftr* r)
  {
    std::vector<tag_t> faces;
    r->GetFaces(faces);
    std::vector<int> types;
    for (tag_t f : faces)
      types.push_back(VK_face_ask_type(f));
    return types;
  }
  std::size_t recordsInPart() const
  {
    return PART_cycle_objects(m_part, NCFEAT_mfgftr::ThisClassId).size();
  }

  std::filesystem::path m_dir;
  tag_t                 m_part = NULL_TAG;
};

constexpr int kPlaneFace = 4001, kCylinderFace = 4002, kConeFace = 4003;

void TurnOver(tag_t body)
{
  QB_TRANSF_sf_t sf{};
  sf.matrix[0][0] = 1.0;
  sf.matrix[1][1] = -1.0;
  sf.matrix[2][2] = -1.0;
  sf.matrix[3][3] = 1.0;
  tag_t transform = NULL_TAG;
  Vorn::Test::Check(QB_TRANSF_create(&sf, &transform), "transform");
  Vorn::Test::Check(QB_BODY_transform_2(body, transform, 1e-8, nullptr), "turn over");
}

// Each kind of hole gives a record per definition name that matches, its faces in hole order
// from the opening, with its sizes read off the hole.
TEST_F(OlderRecognition, HolesGiveARecordPerMatchingNameWithTheirFacesInHoleOrder)
{
  const std::vector<tag_t> through = holes(inPart(Vorn::Test::MakeBlockWithThroughHole(kMm).body));
  ASSERT_EQ(through.size(), 2u) << "one definition known by two names";
  EXPECT_EQ(record(through[0])->GetType().str(), "SIMPLE_HOLE");
  EXPECT_EQ(record(through[1])->GetType().str(), "THROUGH_HOLE");
  EXPECT_NEAR(number(record(through[0]), "DIAMETER"), 10.0, 1e-9);
  EXPECT_NEAR(number(record(through[0]), "DEPTH"), 40.0, 1e-9);
  EXPECT_EQ(record(through[0])->AskSearchMethod(), 2);

  // The countersink at the top and, upside down, read from its far end: taken once each way,
  // cone first, the same sizes.
  for (const bool turned : {false, true})
  {
    SCOPED_TRACE(turned ? "upside down" : "as made");
    const tag_t body = inPart(Vorn::Test::MakeCountersink(kMm).body);
    if (turned)
      TurnOver(body);
    const std::vector<tag_t> found = holes(body);
    ASSERT_EQ(found.size(), 1u);
    NCFEAT_mfgftr* sink = record(found[0]);
    EXPECT_EQ(sink->GetType().str(), "COUNTER_SUNK_HOLE");
    EXPECT_EQ(faceTypes(sink), (std::vector<int>{kConeFace, kCylinderFace}));
    EXPECT_NEAR(number(sink, "C-SINK ANGLE"), 90.0, 1e-9);
    EXPECT_NEAR(number(sink, "HOLE DIAMETER"), 10.0, 1e-9);
    EXPECT_NEAR(number(sink, "HOLE DEPTH"), 40.0, 1e-9);
    // Framed on the axis at the countersink, pointing out of the material.
    Math::Vector3 d;
    Math::Point3  o;
    ASSERT_TRUE(sink->GetDirection(d));
    ASSERT_TRUE(sink->GetOrigin(o));
    EXPECT_NEAR(d.Z(), turned ? -1.0 : 1.0, 1e-12);
    EXPECT_NEAR(o.Z(), turned ? -40.0 : 40.0, 1e-9);
    EXPECT_NEAR(std::hypot(o.X(), o.Y()), 0.0, 1e-9);
  }

  const std::vector<tag_t> bore = holes(inPart(Vorn::Test::MakeCounterbore(kMm).body));
  ASSERT_EQ(bore.size(), 1u);
  EXPECT_EQ(faceTypes(record(bore[0])),
            (std::vector<int>{kCylinderFace, kPlaneFace, kCylinderFace}));
  EXPECT_NEAR(number(record(bore[0]), "C-BORE DIAMETER"), 18.0, 1e-9);
  EXPECT_NEAR(number(record(bore[0]), "HOLE DEPTH"), 40.0, 1e-9);

  const std::vector<tag_t> drilled = holes(inPart(Vorn::Test::MakeBlindDrilledHole(kMm).body));
  ASSERT_EQ(drilled.size(), 1u);
  EXPECT_EQ(record(drilled[0])->GetType().str(), "DRILLED_HOLE");
  EXPECT_EQ(faceTypes(record(drilled[0])), (std::vector<int>{kCylinderFace, kConeFace}));
}

// A plate made elsewhere whose six hole walls are each split in two faces: each hole gives the two
// names of its definition, each record holding both halves.
TEST_F(OlderRecognition, SplitWallsOfARealPlateGiveOneRecordPerNameAndHole)
{
  const std::filesystem::path path = std::filesystem::path(MF_TEST_DATA_DIR) / ".." / ".." / ".." /
                                     "shared" / "parts" / "bug3883_xr2-ct-214_plate.stp";
  if (!std::filesystem::exists(path))
    GTEST_SKIP() << "shared parts folder absent: " << path;
  std::vector<tag_t> bodies;
  ASSERT_EQ(Kernel::ImportBodies(path.string(), bodies), 0);
  ASSERT_EQ(bodies.size(), 1u);
  int version = 0;
  ASSERT_EQ(QB_BODY_ask_version(bodies[0], &version), 0);
  EXPECT_EQ(version, 44) << "an imported body is made now";
  const std::vector<tag_t> found = holes(inPart(bodies[0]));
  ASSERT_EQ(found.size(), 12u);
  for (std::size_t i = 0; i < found.size(); ++i)
  {
    NCFEAT_mfgftr* r = record(found[i]);
    EXPECT_EQ(r->GetType().str(), i % 2 == 0 ? "SIMPLE_HOLE" : "THROUGH_HOLE");
    EXPECT_EQ(faceTypes(r), (std::vector<int>{kCylinderFace, kCylinderFace}));
  }
  EXPECT_NEAR(number(record(found[0]), "DIAMETER"), 10.0, 1e-6);
}

// Holes already recorded, or named for CAM on a face, are not taken again; an existing feature's
// faces are skipped only when existing features are not kept.
TEST_F(OlderRecognition, RecordedAndNamedHolesAreSkipped)
{
  const tag_t body = inPart(Vorn::Test::MakeCountersink(kMm).body);
  ASSERT_EQ(holes(body).size(), 1u);
  EXPECT_TRUE(holes(body).empty()) << "its faces are those of a legacy record";
  EXPECT_EQ(recordsInPart(), 1u);

  const tag_t        named = inPart(Vorn::Test::MakeBlockWithThroughHole(kMm).body);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(named, faces);
  for (tag_t f : faces)
    if (VK_face_ask_type(f) == kCylinderFace)
      Attr::SetUserAttribute(f, UString("CAM_FEATURE_NAME"), UString("ZQHOLE"));
  EXPECT_TRUE(holes(named).empty());
}

// Faces the feature manager says belong to features are skipped unless existing features are
// kept.
TEST_F(OlderRecognition, FeatureFacesOfTheFeatureManagerAreSkippedUnlessExistingAreKept)
{
  const tag_t        body = inPart(Vorn::Test::MakeCountersink(kMm).body);
  std::vector<tag_t> all;
  VK_body_ask_faces_sm(body, all);
  Cam::FeatureManagerHooks::Services services;
  services.askFeatureEntitiesOfBodies =
      [&](const std::vector<tag_t>& bodies, std::vector<tag_t>& faces, std::vector<tag_t>&)
  {
    for (tag_t f : all)
      if (VK_face_ask_type(f) == kConeFace && bodies == std::vector<tag_t>{body})
        faces.push_back(f);
  };
  const Cam::FeatureManagerHooks::Services before = Cam::FeatureManagerHooks::Register(services);
  EXPECT_TRUE(holes(body, false).empty());
  EXPECT_EQ(holes(body, true).size(), 1u);
  Cam::FeatureManagerHooks::Register(before);
}

// The bodies of an assembly's occurrences: the records stand on the occurrences' faces, framed
// where each occurrence places its hole.
TEST_F(OlderRecognition, OccurrenceBodiesGiveRecordsOnTheirOwnFaces)
{
  const Vorn::Test::TwoOccurrences two = Vorn::Test::MakeTwoOccurrences(false, 200.0);
  Part::Context::SetWorkPart(two.assembly);
  for (int i = 0; i < 2; ++i)
  {
    SCOPED_TRACE(i);
    const tag_t              body  = OCC_find_occurrence(two.occurrences[i], two.body.body);
    const std::vector<tag_t> found = holes(body);
    ASSERT_EQ(found.size(), 2u);
    std::vector<tag_t> faces;
    record(found[0])->GetFaces(faces);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_TRUE(OCC_is_occurrence(faces[0]));
    EXPECT_EQ(OCC_ask_part_occurrence(faces[0]), two.occurrences[i]);
    Math::Point3 o;
    ASSERT_TRUE(record(found[0])->GetOrigin(o));
    EXPECT_NEAR(o.X(), i == 0 ? 0.0 : 200.0, 1e-9);
    EXPECT_NEAR(o.Z(), 40.0, 1e-9);
  }
}

// A body made by an older version answers only the older bodies' record: it is asked again with
// it. The creation version is kept with the body through save and load.
TEST_F(OlderRecognition, BodiesOfOlderVersionsAreAskedAgainWithTheOlderRecord)
{
  const tag_t body = inPart(Vorn::Test::MakeCountersink(kMm).body);
  ASSERT_EQ(QB_BODY_set_version(body, 12), 0);
  EXPECT_EQ(holes(body).size(), 1u);
  const tag_t current = inPart(Vorn::Test::MakeCountersink(kMm).body);
  int         version = 0;
  ASSERT_EQ(QB_BODY_ask_version(current, &version), 0);
  EXPECT_EQ(version, 44);
  EXPECT_EQ(holes(current).size(), 1u);
}

// Bad input: a faulty body, an unreadable definitions file, an unset data directory, a path the
// bounded name would cut. Each is reported once as an error; the part keeps nothing of the run
// and the caller's list stays as it was.
TEST_F(OlderRecognition, BadInputIsReportedAndLeavesThePartAsItWas)
{
  const tag_t        good = inPart(Vorn::Test::MakeCountersink(kMm).body);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(inPart(Vorn::Test::MakeBlockWithThroughHole(kMm).body), faces);
  const tag_t faulty = inPart(Kernel::CopyWithoutFace(VK_face_ask_body_sm(faces[0]), faces[0]));
  ASSERT_NE(faulty, NULL_TAG);

  std::vector<tag_t> found{42};
  MFGFTR_recognize_holes({good, faulty}, {}, true, found);
  EXPECT_EQ(found, std::vector<tag_t>{42});
  EXPECT_EQ(reported, std::vector<int>{3935015});
  EXPECT_EQ(recordsInPart(), 0u) << "the good body's record goes with the failed run";

  reported.clear();
  writeDefinitions("FEATURE_DEFINITIONS { FEATURE { CYL ");
  MFGFTR_recognize_holes({good}, {}, true, found);
  EXPECT_EQ(found, std::vector<tag_t>{42});
  EXPECT_FALSE(reported.empty()) << "the parse error";
  EXPECT_EQ(recordsInPart(), 0u);

  reported.clear();
  writeDefinitions(kDefinitions);
  const std::filesystem::path deep = m_dir / std::string(190, 'd');
  std::filesystem::create_directories(deep);
  std::ofstream(deep / "feature_definitions.def") << kDefinitions;
  ::setenv("TELV_CAM_FEATURE_DATA_DIR", (deep.string() + "/").c_str(), 1);
  System::EnvironmentVariable::ResetForTests();
  MFGFTR_recognize_holes({good}, {}, true, found);
  ::unsetenv("TELV_CAM_FEATURE_DATA_DIR");
  System::EnvironmentVariable::ResetForTests();
  MFGFTR_recognize_holes({good}, {}, true, found);
  EXPECT_EQ(reported, (std::vector<int>{3935002, 3935002}));
  EXPECT_EQ(recordsInPart(), 0u);
  EXPECT_EQ(found, std::vector<tag_t>{42});
}

// Faces along a direction: by the middle of each face's extent along it; a face list without a
// cylinder keeps its order.
TEST_F(OlderRecognition, FacesAreOrderedAlongTheHoleByTheirExtent)
{
  const tag_t        body = inPart(Vorn::Test::MakeCounterbore(kMm).body);
  std::vector<tag_t> all, hole;
  VK_body_ask_faces_sm(body, all);
  for (tag_t f : all)
  {
    double box[6];
    int    t = 0;
    VK_face_ask_data(f, &t, nullptr, nullptr, box, nullptr, nullptr, nullptr);
    if (t == kCylinderFace ||
        (t == kPlaneFace && box[5] - box[2] < 1e-9 && box[5] > 0.001 && box[5] < 0.039))
      hole.push_back(f);
  }
  ASSERT_EQ(hole.size(), 3u);
  const double       down[3] = {0, 0, -1}, up[3] = {0, 0, 2};
  std::vector<tag_t> sorted = hole;
  MFGFTR__sort_faces_along(sorted, down);
  auto topZ = [](tag_t f)
  {
    double box[6];
    int    t = 0;
    VK_face_ask_data(f, &t, nullptr, nullptr, box, nullptr, nullptr, nullptr);
    return box[5];
  };
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
    EXPECT_GE(topZ(sorted[i]), topZ(sorted[i + 1]));
  std::vector<tag_t> back = hole;
  MFGFTR__sort_faces_along(back, up);
  EXPECT_EQ(std::vector<tag_t>(back.rbegin(), back.rend()), sorted);
}
} // namespace
} // namespace Vorn

namespace Vorn
{
namespace
{
class OlderEntry : public OlderRecognition
{
protected:
  Cam::FeatureRecognizer* recognizer()
  {
    auto* r = dynamic_cast<Cam::FeatureRecognizer*>(Cam::GetFeatureRecognizer());
    r->Initialize();
    return r;
  }
  std::vector<tag_t> run(tag_t body, const std::vector<UString>& types,
                         const std::vector<tag_t>& faces = {})
  {
    std::vector<tag_t> found;
    recognizer()->RecognizeZqFeatures(1, &body, types, faces, false, false, found);
    return found;
  }
};

TEST_F(OlderEntry, HolesOfTheRequestedDefinitionNames)
{
  const tag_t          body = inPart(Vorn::Test::MakeCountersink(kMm).body);
  std::vector<UString> legacy;
  recognizer()->GetLegacyFeatureTypes(legacy);
  EXPECT_EQ(legacy.size(), 5u);
  const std::vector<tag_t> found = run(body, {UString("COUNTER_SUNK_HOLE"), UString("POCKET")});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(record(found[0])->GetType().str(), "COUNTER_SUNK_HOLE");
  EXPECT_EQ(System::StatusArea::Current(), "Features found - total: 1, new: 1");
  // Framed at its opening, pointing out of the material.
  Math::Vector3 d;
  Math::Point3  o;
  ASSERT_TRUE(record(found[0])->GetDirection(d));
  ASSERT_TRUE(record(found[0])->GetOrigin(o));
  EXPECT_NEAR(d.Z(), 1.0, 1e-9);
  EXPECT_NEAR(o.Z(), 40.0, 1e-6);
  // A name spelled in another case is not searched.
  EXPECT_TRUE(
      run(inPart(Vorn::Test::MakeCountersink(kMm).body), {UString("counter_sunk_hole")}).empty());
}

// A block with a pocket 60 x 40, 15 deep, whose floor the second cut splits in two, and a tunnel
// through its side whose floor is covered by its roof.
tag_t PocketBlock()
{
  Vorn::Test::FeatureBodyBuilder b(kMm);
  b.Block(100, 80, 40);
  b.CutBox({-30, -20, 25}, {30, 40, 20});
  b.CutBox({0, -20, 25}, {30, 40, 20});
  b.CutBox({-60, -10, 5}, {120, 20, 10});
  return b.Body();
}

TEST_F(OlderEntry, PocketsAndFacesByFaceAnalysis)
{
  const tag_t body = inPart(PocketBlock());
  auto        z    = [](tag_t f)
  {
    double box[6];
    int    t = 0;
    VK_face_ask_data(f, &t, nullptr, nullptr, box, nullptr, nullptr, nullptr);
    return std::make_pair(box[2] / kMm, box[5] / kMm);
  };
  // Reached from above only, as a setup's tool axis allows.
  recognizer()->SetDirectionVector({Math::Vector3(0, 0, 1)}, 1.0);
  const std::vector<tag_t> pockets = run(body, {UString("POCKET")});
  ASSERT_EQ(pockets.size(), 1u);
  NCFEAT_mfgftr* pocket = record(pockets[0]);
  EXPECT_EQ(pocket->GetType().str(), "POCKET");
  std::vector<tag_t> faces;
  pocket->GetFaces(faces);
  ASSERT_EQ(faces.size(), 8u) << "two floors, the walls the second cut left in six pieces";
  for (std::size_t i = 0; i < faces.size(); ++i)
  {
    const auto [low, high] = z(faces[i]);
    if (i < 2)
      EXPECT_NEAR(high, 25.0, 1e-9) << "floors first";
    else
      EXPECT_NEAR(high - low, 15.0, 1e-9) << "then the walls";
  }
  Math::Point3  origin;
  Math::Vector3 direction;
  ASSERT_TRUE(pocket->GetOrigin(origin));
  ASSERT_TRUE(pocket->GetDirection(direction));
  EXPECT_NEAR(origin.Z(), 40.0, 1e-9) << "the extreme point of its faces along the floor normal";
  EXPECT_NEAR(direction.Z(), 1.0, 1e-12);

  // The open top face; the access direction also lets the bottom through (it allows a direction
  // and its opposite), never a floor of the pocket.
  const std::vector<tag_t> tops = run(body, {UString("FACE")});
  ASSERT_EQ(tops.size(), 2u);
  std::vector<double> levels;
  for (tag_t t : tops)
  {
    faces.clear();
    record(t)->GetFaces(faces);
    ASSERT_EQ(faces.size(), 1u);
    levels.push_back(z(faces[0]).first);
  }
  std::sort(levels.begin(), levels.end());
  EXPECT_NEAR(levels[0], 0.0, 1e-9);
  EXPECT_NEAR(levels[1], 40.0, 1e-9);

  // From every direction the block's outside faces are faces too; the tunnel's, covered by one
  // another, never are.
  recognizer()->SetDirectionVector();
  const tag_t              again = inPart(PocketBlock());
  const std::vector<tag_t> open  = run(again, {UString("FACE")});
  EXPECT_EQ(open.size(), 6u);
  for (tag_t t : open)
  {
    faces.clear();
    record(t)->GetFaces(faces);
    const auto [low, high] = z(faces[0]);
    EXPECT_FALSE(low >= 5.0 - 1e-9 && high <= 15.0 + 1e-9) << "a tunnel face";
  }
}

// Selected faces are the only candidates, without the accessibility test; a selected face that
// is not planar is no face.
TEST_F(OlderEntry, SelectedFacesAreTheCandidates)
{
  const tag_t        body = inPart(Vorn::Test::MakeCountersink(kMm).body);
  std::vector<tag_t> all;
  VK_body_ask_faces_sm(body, all);
  tag_t top = NULL_TAG, wall = NULL_TAG;
  for (tag_t f : all)
  {
    double box[6];
    int    t = 0;
    VK_face_ask_data(f, &t, nullptr, nullptr, box, nullptr, nullptr, nullptr);
    if (t == kPlaneFace && box[2] > 0.039)
      top = f;
    if (t == kCylinderFace)
      wall = f;
  }
  EXPECT_TRUE(run(body, {UString("FACE")}, {wall}).empty());
  const std::vector<tag_t> found = run(body, {UString("FACE")}, {top});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(record(found[0])->is_entity_member(top));
}
} // namespace
} // namespace Vorn
