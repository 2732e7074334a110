// Identification of the features a part's modelling history carries: hole packages and their
// patterns, user-defined features, mirror sets and mirrored bodies, threads, a selected face, the
// identifiable types and the site's identification list, and when hole features need replaying.

#include "recognition/Cam_FeatureRecognizer.h"

#include "cam/CamSession.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/BooleanParms.h"
#include "modl/CopyBody.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/InstanceSet.h"
#include "modl/SketchParms.h"
#include "ncfeat/NCFEAT_advanced_hole.h"
#include "ncfeat/NCFEAT_arc_wedm.h"
#include "ncfeat/NCFEAT_ftr.h"
#include "ncfeat/NCFEAT_tagged.h"
#include "ncfeat/NCFEAT_user_defined.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Curves.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/UserAttribute.h"
#include "support/HistoryFixtures2.h"
#include "support/PartFileDoctor.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/ProgressMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace Vorn
{
namespace
{
using Cam::FeatureRecognizer;

class LightRecognizer : public Cam::LightWeightFtrRecognizer
{
};

// A recogniser whose modelling service fails while the second feature is handed over.
class FailingRecognizer : public FeatureRecognizer
{
public:
  int  calls = 0;
  bool ValidateAndAddFeature(tag_t definingBody, FEATURE_RECORD* record, MFM_source_type_e source,
                             const std::vector<tag_t>& entities, tag_t instance, tag_t body,
                             std::vector<tag_t>& features) override
  {
    if (++calls == 2)
      ERROR_RAISE(3620001, "the modelling service failed");
    return FeatureRecognizer::ValidateAndAddFeature(definingBody, record, source, entities,
                                                    instance, body, features);
  }
};

void DeleteObject(tag_t tag)
{
  if (OM::Object* object = OM_ask_object_of_tag(tag))
    UPDATE_log_object_to_delete(object);
  UPDATE_do_update_hidden();
}

NCFEAT_ftr* ftr(tag_t tag)
{
  return dynamic_cast<NCFEAT_ftr*>(OM_ask_object_of_tag(tag));
}

class FeatureRecognizerIdentificationTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterNCFEATSchema();
    RegisterNCFEAT_LISTSchema();
    OM::ResetSessionForTesting();
    CamTest::FakeFeatureRecognizer::MakeWorkPart();
    m_dir = std::filesystem::path(::testing::TempDir()) /
            ("identification_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_dir);
    std::filesystem::remove(m_dir / "feature_identification.def");
    ::setenv("TELV_CAM_FEATURE_DATA_DIR", (m_dir.string() + "/").c_str(), 1);
    System::EnvironmentVariable::ResetForTests();
  }
  void TearDown() override
  {
    if (CAM_session_ask_current())
      CAM_session_end();
    OM::ResetSessionForTesting();
    ::unsetenv("TELV_CAM_FEATURE_DATA_DIR");
  }
  void use(const Vorn::Test::ModelFixture& model)
  {
    m_model = model;
    Part::Context::SetRootPart(model.part);
    Part::Context::SetWorkPart(model.part);
    if (!CAM_session_ask_current())
      CAM_session_start();
  }
  tag_t body() const { return FREC_ask_body_of_frec(m_model.base); }
  void  writeList(const std::string& text) const
  {
    std::ofstream(m_dir / "feature_identification.def") << text;
  }
  std::vector<tag_t> identify(FeatureRecognizer& r, tag_t object, const std::vector<UString>& types)
  {
    std::vector<tag_t> found;
    r.IdentifyZqFeatures(1, &object, types, {}, false, false, false, found);
    return found;
  }
  static std::vector<std::string> typesOf(const std::vector<tag_t>& records)
  {
    std::vector<std::string> types;
    for (const tag_t t : records)
      types.push_back(dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(t))->GetType().str());
    std::sort(types.begin(), types.end());
    return types;
  }

  std::filesystem::path    m_dir;
  Vorn::Test::ModelFixture m_model;
};

// The engine's import walks a body with the light form: every modelling feature gives a record,
// the package's holes one per hole and pattern copy, the user-defined feature one for its first
// member, the thread one.
TEST_F(FeatureRecognizerIdentificationTest, TheLightFormGetsARecordForEveryModellingFeature)
{
  use(Vorn::Test::MakeIdentificationHistory());
  LightRecognizer    light;
  std::vector<tag_t> records;
  light.IdentifyZqFeatures(body(), records);
  const std::vector<tag_t>& f = m_model.features;
  std::multiset<tag_t>      frecs;
  std::set<tag_t>           instances;
  int                       holes = 0, members = 0;
  for (const tag_t t : records)
  {
    NCFEAT_ftr* record = ftr(t);
    ASSERT_NE(record, nullptr);
    frecs.insert(record->ask_feature_tag());
    if (auto* hole = dynamic_cast<NCFEAT_advanced_hole*>(record))
    {
      ++holes;
      if (hole->GetInstanceFrec() != NULL_TAG)
        instances.insert(hole->GetInstanceFrec());
    }
    if (dynamic_cast<NCFEAT_user_defined*>(record))
      ++members;
  }
  EXPECT_EQ(records.size(), 12u); // block, hole, thread, member, 2 + 6 package holes
  EXPECT_EQ(holes, 8);
  EXPECT_EQ(members, 1);
  EXPECT_EQ(frecs.count(f[2]), 1u) << "the first member stands for the user-defined feature";
  EXPECT_EQ(frecs.count(f[3]), 0u);
  EXPECT_EQ(frecs.count(f[1]), 1u) << "the thread";
  EXPECT_EQ(frecs.count(f[5]), 0u) << "a package is never a record itself";
  EXPECT_EQ(instances, std::set<tag_t>(f.begin() + 9, f.begin() + 15));
}

// The recogniser offers the history's types and keeps what was asked for; a second run finds the
// same features and adds none.
TEST_F(FeatureRecognizerIdentificationTest, OfferedTypesIdentifyOnceAndNotAgain)
{
  use(Vorn::Test::MakeIdentificationHistory());
  FeatureRecognizer    recognizer;
  std::vector<UString> offered;
  bool                 limited = false;
  recognizer.GetIdentificationFeatureTypes(false, offered, limited);
  EXPECT_FALSE(limited);
  std::vector<std::string> names;
  for (const UString& t : offered)
    names.push_back(t.str());
  const std::string packageType =
      recognizer.GetFeatureType(FREC_ask_frec(m_model.features[6]), false).str();
  const std::string udfType =
      recognizer.GetFeatureType(FREC_ask_frec(m_model.features[4]), false).str();
  for (const std::string& wanted : {packageType, udfType, std::string("SYMBOLIC_THREAD")})
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

  const std::vector<tag_t> found = identify(recognizer, body(), {UString(packageType), udfType});
  EXPECT_EQ(found.size(), 9u); // eight package holes, the user-defined feature
  EXPECT_TRUE(identify(recognizer, body(), {UString(packageType), udfType}).empty());
  for (const tag_t t : found)
    EXPECT_NE(OM_ask_object_of_tag(t), nullptr);
}

// Mirrors: a feature of a mirror set carries the set as its only entity; the mirrored body's
// hole is seen through the mirror, on the mirrored body's faces.
TEST_F(FeatureRecognizerIdentificationTest, MirrorSetsAndMirroredBodies)
{
  use(Vorn::Test::MakeMirroredBoss());
  {
    // Asked for by its master's type, the mirrored copy is a boss as well.
    FeatureRecognizer        recognizer;
    const std::vector<tag_t> bosses = identify(recognizer, body(), {UString("BOSS")});
    EXPECT_EQ(typesOf(bosses), (std::vector<std::string>{"BOSS", "BOSS"}));
    for (const tag_t t : bosses)
      DeleteObject(t);
  }
  {
    LightRecognizer    light;
    std::vector<tag_t> records;
    light.IdentifyZqFeatures(body(), records);
    std::vector<tag_t> path;
    for (const tag_t t : records)
      if (ftr(t)->ask_feature_tag() == m_model.features[2])
        ftr(t)->GetMirrorPath(path);
    EXPECT_EQ(path, std::vector<tag_t>{m_model.features[1]});
  }
  CAM_session_end();
  use(Vorn::Test::MakeMirroredBody());
  const tag_t        mirrored = FREC_ask_body_of_frec(m_model.features[1]);
  FeatureRecognizer  recognizer;
  std::vector<tag_t> holes = identify(recognizer, mirrored, {UString("SIMPLE_HOLE")});
  ASSERT_EQ(holes.size(), 1u);
  std::vector<tag_t> path, faces;
  ftr(holes[0])->GetMirrorPath(path);
  EXPECT_EQ(path, std::vector<tag_t>{m_model.features[1]});
  ftr(holes[0])->GetFaces(faces);
  ASSERT_FALSE(faces.empty());
  for (const tag_t face : faces)
    EXPECT_EQ(VK_face_ask_body_sm(face), mirrored);
}

// A selected face has its body walked, and only the features holding the face are kept.
TEST_F(FeatureRecognizerIdentificationTest, ASelectedFaceKeepsOnlyTheFeaturesHoldingIt)
{
  use(Vorn::Test::MakePlateWithHoles());
  std::vector<tag_t> cbore;
  FEAT_ask_kt_faces_of_frec(m_model.part, m_model.features[1], cbore);
  ASSERT_FALSE(cbore.empty());
  FeatureRecognizer        recognizer;
  const std::vector<tag_t> found =
      identify(recognizer, cbore.front(), {UString("SIMPLE_HOLE"), UString("CBORE_HOLE")});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(ftr(found[0])->ask_feature_tag(), m_model.features[1]);
  std::vector<tag_t> bodies;
  recognizer.GetBodies(bodies);
  EXPECT_NE(std::find(bodies.begin(), bodies.end(), body()), bodies.end());
}

// The site's identification list, as written by hand.
TEST_F(FeatureRecognizerIdentificationTest, TheIdentificationListFile)
{
  use(Vorn::Test::MakePlateWithHoles());
  struct Case
  {
    const char*              name;
    const char*              text; // nullptr: no file
    std::vector<std::string> offered;
    bool                     limited;
  };
  const std::vector<Case> cases = {
      {"no file", nullptr, {"CBORE_HOLE", "CSUNK_HOLE", "SIMPLE_HOLE"}, false},
      {"plain",
       "# site list\nFEATURE_IDENTIFICATION_LIST\n{\nSIMPLE_HOLE\nPOCKET\n}\n",
       {"SIMPLE_HOLE"},
       true},
      {"indented", "FEATURE_IDENTIFICATION_LIST\n{\n  SIMPLE_HOLE\n\tCBORE_HOLE\n}\n", {}, true},
      {"trailing blanks",
       "FEATURE_IDENTIFICATION_LIST\r\n{\r\nCBORE_HOLE  \r\n}\r\n",
       {"CBORE_HOLE"},
       true},
      {"comment on the type line",
       "FEATURE_IDENTIFICATION_LIST\n{\nSIMPLE_HOLE # ours\nCBORE_HOLE\n}\n",
       {"CBORE_HOLE"},
       true},
      {"brace on the header line",
       "FEATURE_IDENTIFICATION_LIST {\nSIMPLE_HOLE\n}\n",
       {"CBORE_HOLE", "CSUNK_HOLE", "SIMPLE_HOLE"},
       false},
      {"no closing brace",
       "FEATURE_IDENTIFICATION_LIST\n{\nSIMPLE_HOLE\nCSUNK_HOLE",
       {"CSUNK_HOLE", "SIMPLE_HOLE"},
       true},
      {"after the list",
       "FEATURE_IDENTIFICATION_LIST\n{\nSIMPLE_HOLE\n}\nCBORE_HOLE\n",
       {"SIMPLE_HOLE"},
       true},
  };
  // The hole types of the plate, as its history names them.
  FeatureRecognizer    probe;
  std::vector<UString> all;
  bool                 ignored = false;
  probe.GetIdentificationFeatureTypes(false, all, ignored);
  for (const Case& c : cases)
  {
    std::filesystem::remove(m_dir / "feature_identification.def");
    if (c.text)
      writeList(c.text);
    FeatureRecognizer    recognizer;
    std::vector<UString> types{UString("KEPT")};
    bool                 limited = false;
    recognizer.GetIdentificationFeatureTypes(false, types, limited);
    std::vector<std::string> holes;
    for (const UString& t : types)
      if (t.str().find("HOLE") != std::string::npos)
        holes.push_back(t.str());
    std::sort(holes.begin(), holes.end());
    std::vector<std::string> expected;
    for (const std::string& e : c.offered)
      if (std::any_of(all.begin(), all.end(), [&](const UString& t) { return t.str() == e; }))
        expected.push_back(e);
    EXPECT_EQ(holes, expected) << c.name;
    EXPECT_EQ(limited, c.limited) << c.name;
    // Types given before stay with a list, and are replaced without one.
    EXPECT_EQ(types.front().str() == "KEPT", c.limited) << c.name;
  }
}

TEST_F(FeatureRecognizerIdentificationTest, TheTypeOfferNeedsTheFeatureDataDirectory)
{
  use(Vorn::Test::MakePlateWithHoles());
  ::unsetenv("TELV_CAM_FEATURE_DATA_DIR");
  System::EnvironmentVariable::ResetForTests();
  FeatureRecognizer    recognizer;
  std::vector<UString> types;
  bool                 limited = false;
  try
  {
    recognizer.GetIdentificationFeatureTypes(false, types, limited);
    ADD_FAILURE() << "no error";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), 3935002);
    EXPECT_NE(e.message().find("TELV_CAM_FEATURE_DATA_DIR"), std::string::npos);
  }
}

// Hole features need replaying: a screw-clearance package pattern that lacks an instance, an
// advanced hole of a part written by release 46.
TEST_F(FeatureRecognizerIdentificationTest, HoleFeaturesThatNeedReplaying)
{
  use(Vorn::Test::MakeIdentificationHistory());
  FeatureRecognizer recognizer;
  EXPECT_FALSE(recognizer.GetFeaturesNeedReplay());
  SUP_set_suppress_frec(m_model.features[10], true);
  EXPECT_TRUE(recognizer.GetFeaturesNeedReplay());
  CAM_session_end();

  const Vorn::Test::ModelFixture package = Vorn::Test::MakeHolePackage("old_package");
  const std::string              path    = (m_dir / "old_package.prt").string();
  PartFile::Save(package.part, path);
  for (const char* release : {"47", "46"})
  {
    OM::ResetSessionForTesting();
    CamTest::FakeFeatureRecognizer::MakeWorkPart();
    Vorn::Test::DoctorPartFile(path, std::string("UPDATE meta SET value = '") + release +
                                         "' WHERE key = 'release';");
    const tag_t part = PartFile::Load(path);
    Part::Context::SetWorkPart(part);
    EXPECT_EQ(FeatureRecognizer().GetFeaturesNeedReplay(), std::string(release) == "46") << release;
  }
}
// Tagged points count only when selected; a tagged face is identified with its body's features
// and offered as a type; a face a tagging file tagged keeps the file's mark through a type
// listing and gives it to the record identification makes.
TEST_F(FeatureRecognizerIdentificationTest, TaggedPointsAndFaces)
{
  use(Vorn::Test::MakePlateWithHoles());
  const UString name("CAM_FEATURE_NAME"), mark("CAM_FEATURE_TAGGED_BY_FILE");
  const tag_t   point = PT_create(m_model.part, Math::Point3(0, 30, 20));
  Attr::SetUserAttribute(point, name, "drill_spot");
  const tag_t face = Vorn::Test::UpFaceAt(body(), 0.02);
  ASSERT_NE(face, NULL_TAG);
  Attr::SetUserAttribute(face, name, "ream_bore");
  Attr::SetUserAttribute(face, mark, "plate_tags.csv");

  FeatureRecognizer    recognizer;
  std::vector<UString> offered;
  bool                 limited = false;
  recognizer.GetIdentificationFeatureTypes(false, offered, limited);
  std::vector<std::string> names;
  for (const UString& t : offered)
    names.push_back(t.str());
  for (const char* wanted : {"DRILL_SPOT", "REAM_BORE", "SIMPLE_HOLE"})
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
  EXPECT_TRUE(FeatureRecognizer::IsTaggedByFile(face, false)) << "the listing keeps the mark";
  for (const tag_t t : PART_cycle_objects(m_model.part, NCFEAT::ThisClassId))
    ADD_FAILURE() << "the listing left record " << t;

  const std::vector<UString> types{UString("DRILL_SPOT"), UString("REAM_BORE")};
  const std::vector<tag_t>   onBody = identify(recognizer, body(), types);
  ASSERT_EQ(typesOf(onBody), std::vector<std::string>{"REAM_BORE"}) << "the point is not selected";
  const auto* tagged = dynamic_cast<const NCFEAT_tagged*>(OM_ask_object_of_tag(onBody[0]));
  ASSERT_NE(tagged, nullptr);
  EXPECT_TRUE(tagged->GetTaggedByFile());
  EXPECT_FALSE(FeatureRecognizer::IsTaggedByFile(face, false)) << "the mark moved to the record";

  const tag_t        both[] = {body(), point};
  std::vector<tag_t> found;
  recognizer.IdentifyZqFeatures(2, both, types, {}, false, false, false, found);
  EXPECT_EQ(typesOf(found), std::vector<std::string>{"DRILL_SPOT"}) << "the face has its record";
}

// An object whose part cannot be loaded is not walked; the light form walks the body it is given.
TEST_F(FeatureRecognizerIdentificationTest, ObjectsThatAreNoneOfTheModelAreSkipped)
{
  use(Vorn::Test::MakePlateWithHoles());
  FeatureRecognizer  recognizer;
  const tag_t        objects[] = {static_cast<tag_t>(999999), body()};
  std::vector<tag_t> found;
  recognizer.IdentifyZqFeatures(2, objects, {UString("CBORE_HOLE")}, {}, false, false, false,
                                found);
  EXPECT_EQ(typesOf(found), std::vector<std::string>{"CBORE_HOLE"});
  std::vector<tag_t> bodies;
  recognizer.GetBodies(bodies);
  EXPECT_EQ(bodies, std::vector<tag_t>{body()});
}

// A host error during the walk reaches the caller after the final update, without the meter; the
// record made before it stays in the part, valid, and a later run sees it as existing.
TEST_F(FeatureRecognizerIdentificationTest, AnErrorOfTheWalkIsRaisedAndKeepsTheRecordsMadeBefore)
{
  use(Vorn::Test::MakePlateWithHoles());
  const std::vector<UString> holes{UString("SIMPLE_HOLE"), UString("CBORE_HOLE")};
  FailingRecognizer          failing;
  std::vector<tag_t>         found{static_cast<tag_t>(1)};
  const tag_t                object = body();
  try
  {
    failing.IdentifyZqFeatures(1, &object, holes, {}, false, false, false, found);
    ADD_FAILURE() << "no error";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), 3620001);
  }
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(Cam::ProgressMeter::GetInstance(), nullptr);
  std::vector<tag_t> made;
  for (const tag_t t : PART_cycle_objects(m_model.part, NCFEAT::ThisClassId))
    made.push_back(t);
  ASSERT_EQ(typesOf(made), std::vector<std::string>{"SIMPLE_HOLE"});
  FeatureRecognizer again;
  EXPECT_EQ(typesOf(identify(again, body(), holes)), std::vector<std::string>{"CBORE_HOLE"});
}

// A body united with a tool that stays is walked with the tool's features.
TEST_F(FeatureRecognizerIdentificationTest, ABodyIsWalkedWithTheToolItUnites)
{
  const tag_t part = PART_create_part("united", PART_millimetres);
  const tag_t target =
      MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 80, 20});
  const tag_t tool =
      MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {60, 0, 0, 40, 40, 20});
  const tag_t hole = MODL_create_feature(part, SIMPLE_HOLE_PARMS::ThisClassId,
                                         {70, 0, 20, 0, 0, -1, 10, 0, 0, 1}, tool);
  ModlFeature::CreateBooleanFeature(part, ModlFeature::BooleanParameters::kUnite,
                                    BREF_ask_bref_of_frec(target), {BREF_ask_bref_of_frec(tool)},
                                    true);
  Vorn::Test::UpdateOrThrow(part);
  Vorn::Test::ModelFixture model;
  model.part = part;
  model.base = target;
  use(model);
  FeatureRecognizer        recognizer;
  const std::vector<tag_t> found = identify(recognizer, body(), {UString("SIMPLE_HOLE")});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(ftr(found[0])->ask_feature_tag(), hole);
}

// Wire-EDM start holes: a selected arc of a sketch with the start-hole size; the hole points toward
// the nearest body from above and from below, along the negated arc normal without a body; an arc
// outside any sketch, or with a text value, is none.
TEST_F(FeatureRecognizerIdentificationTest, WireEdmStartHolesPointTowardTheMaterial)
{
  use(Vorn::Test::MakePocketedPlate());
  const tag_t  sketch      = m_model.features[0];
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const auto   startHole   = [&](tag_t part, double z, bool inSketch, bool number)
  {
    const tag_t arc = ARC_create(part, identity, Math::Point3(10, 5, z), 1.5, 0, 6.283185307179586);
    if (number)
      Attr::SetUserAttribute(arc, UString("VTL_WIRE"), 3.0);
    else
      Attr::SetUserAttribute(arc, UString("VTL_WIRE"), "3");
    if (inSketch)
      SKETCH_add_member_curves(sketch, {arc});
    return arc;
  };
  struct Case
  {
    const char* name;
    double      z;
    bool        inSketch, number;
    double      direction; // z of the start hole's direction; 0: no record
  };
  for (const Case& c :
       {Case{"above", 40, true, true, -1}, Case{"below", -20, true, true, 1},
        Case{"outside a sketch", 40, false, true, 0}, Case{"a text value", 40, true, false, 0}})
  {
    const tag_t        arc = startHole(m_model.part, c.z, c.inSketch, c.number);
    FeatureRecognizer  recognizer;
    std::vector<tag_t> found = identify(recognizer, arc, {UString("VTL_WIRE")});
    if (c.direction == 0)
    {
      EXPECT_TRUE(found.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.name;
    const auto* hole = dynamic_cast<const NCFEAT_arc_wedm*>(OM_ask_object_of_tag(found[0]));
    ASSERT_NE(hole, nullptr) << c.name;
    double diameter = 0, x = 0, z = 0, dz = 0, dx = 1;
    EXPECT_TRUE(hole->ask_attribute_double_value(UString("DIAMETER"), diameter));
    hole->ask_attribute_double_value(UString("X_POSITION"), x);
    hole->ask_attribute_double_value(UString("Z_POSITION"), z);
    hole->ask_attribute_double_value(UString("X_ORIENTATION_D"), dx);
    hole->ask_attribute_double_value(UString("Z_ORIENTATION_D"), dz);
    EXPECT_DOUBLE_EQ(diameter, 3.0) << c.name;
    EXPECT_NEAR(x, 10.0, 1e-9) << c.name;
    EXPECT_NEAR(z, c.z, 1e-9) << c.name;
    EXPECT_NEAR(dx, 0.0, 1e-12) << c.name;
    EXPECT_NEAR(dz, c.direction, 1e-12) << c.name;
    DeleteObject(found[0]);
  }
  std::vector<UString> offered;
  bool                 limited = false;
  FeatureRecognizer().GetIdentificationFeatureTypes(false, offered, limited);
  EXPECT_NE(std::find_if(offered.begin(), offered.end(),
                         [](const UString& t) { return t.str() == "VTL_WIRE"; }),
            offered.end());

  // A part with the sketch and no body: the negated arc normal.
  const tag_t bare       = PART_create_part("sketch_only", PART_millimetres);
  const tag_t bareSketch = MODL_create_feature(bare, SKETCH_PARMS::ThisClassId,
                                               {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 20, 0, 360});
  Vorn::Test::UpdateOrThrow(bare);
  Part::Context::SetWorkPart(bare);
  const tag_t arc = ARC_create(bare, identity, Math::Point3(0, 0, 0), 1.5, 0, 6.283185307179586);
  Attr::SetUserAttribute(arc, UString("VTL_WIRE"), 2.0);
  SKETCH_add_member_curves(bareSketch, {arc});
  FeatureRecognizer        recognizer;
  const std::vector<tag_t> found = identify(recognizer, arc, {UString("VTL_WIRE")});
  ASSERT_EQ(found.size(), 1u);
  double dz = 0;
  dynamic_cast<const NCFEAT*>(OM_ask_object_of_tag(found[0]))
      ->ask_attribute_double_value(UString("Z_ORIENTATION_D"), dz);
  EXPECT_NEAR(dz, -1.0, 1e-12);

  // The sketch keeps its start-hole arc through a save and a reload.
  const std::string path = (m_dir / "sketch_only.prt").string();
  PartFile::Save(bare, path);
  CAM_session_end();
  OM::ResetSessionForTesting();
  CamTest::FakeFeatureRecognizer::MakeWorkPart();
  const tag_t              loaded = PartFile::Load(path);
  const std::vector<tag_t> arcs   = PART_cycle_objects(loaded, 0, ES_arc_type);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_EQ(SKETCH_ask_sketches_of_member(arcs[0]).size(), 1u);
}

} // namespace
} // namespace Vorn
