// Records of modelling features on modelled parts: the faces they stand on (plain, mirrored set,
// mirrored body, united mirrored body, pattern instance, user-defined set, copied body), their
// mirror data and equality, their update when the modelling feature changes, and the conversion of
// the colour older files stored.
#include "NcfeatTestSupport.h"

#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/BooleanParms.h"
#include "modl/CopyBody.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "modl/InstanceSet.h"
#include "modl/MetaParms.h"
#include "ncfeat/NCFEAT_standard.h"
#include "ncfeat/NCFEAT_user_defined.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "support/HistoryFixtures2.h"
#include "support/ModelFixtures.h"
#include "sys/Memory.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace Vorn::NcfeatTest
{
namespace
{
namespace Fx = Vorn::Test;

constexpr double kMetresToMm = 1000.0;
constexpr double kTol        = 1e-6;

// A cylindrical face by its axis position in the XY plane and its radius (mm).
struct Cylinder
{
  double x = 0, y = 0, r = 0;
};

// The cylindrical faces of a record, ordered by x then y.
std::vector<Cylinder> cylindersOf(const std::vector<tag_t>& faces)
{
  std::vector<Cylinder> out;
  for (const tag_t face : faces)
  {
    int    type = 0;
    double point[3], dir[3], radius = 0;
    VK_face_ask_data(face, &type, point, dir, nullptr, &radius, nullptr, nullptr);
    if (type != 4002)
      continue;
    EXPECT_NEAR(std::fabs(dir[2]), 1.0, kTol); // every wall here stands along z
    out.push_back({point[0] * kMetresToMm, point[1] * kMetresToMm, radius * kMetresToMm});
  }
  std::sort(out.begin(), out.end(),
            [](const Cylinder& a, const Cylinder& b)
            { return std::tie(a.x, a.y) < std::tie(b.x, b.y); });
  return out;
}

// The test recogniser's machining type of a modelling record: its kind, and for holes whether they
// go through.
UString typeOf(FEATURE_RECORD* record, bool /*legacy*/)
{
  const FEATURE_PARMS* parms = record ? record->Parms() : nullptr;
  if (!parms)
    return UString();
  std::string type = parms->KindName();
  if (const auto* hole = dynamic_cast<const HOLE_PARMS*>(parms))
    type += hole->IsThrough() ? "_THROUGH" : "_BLIND";
  return UString(type.c_str());
}

class NCFEAT_standardTest : public Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    m_recognizer.featureTypeOf = &typeOf;
    m_recognizer.Install();
  }

  // A record of the modelling feature in its part, made the way the identification makes it.
  static NCFEAT_standard* standard(tag_t part, tag_t frec, tag_t body,
                                   const std::vector<tag_t>& path = {})
  {
    Part::Context::SetWorkPart(part);
    return NCFEAT_standardFactory::object(part, typeOf(FREC_ask_frec(frec), false), frec, body,
                                          path);
  }
  static std::vector<tag_t> facesOf(NCFEAT_ftr* record)
  {
    std::vector<tag_t> faces;
    record->GetFaces(faces);
    return faces;
  }

  CamTest::FakeFeatureRecognizer m_recognizer;
};

struct FaceCase
{
  const char*                                     name;
  std::function<NCFEAT_ftr*(tag_t& expectedBody)> make;
  NCFEAT_ftr::MirrorType                          mirrorType;
  std::vector<Cylinder>                           cylinders;
};
} // namespace

TEST_F(NCFEAT_standardTest, FacesOfRecordsOnModelledParts)
{
  const std::vector<FaceCase> cases = {
      {"plain hole",
       [](tag_t& body)
       {
         const Fx::ModelFixture m = Fx::MakePlateWithHoles();
         body                     = FREC_ask_body_of_frec(m.base);
         return standard(m.part, m.features[0], body);
       },
       NCFEAT_ftr::kNotMirrored,
       {{-30, 0, 5}}},
      {"pattern instance",
       [](tag_t& body)
       {
         // The first instance of four about z by 90 degrees: (-30, 0) turned to (0, -30).
         const Fx::ModelFixture m = Fx::MakeCircularHolePattern();
         body                     = FREC_ask_body_of_frec(m.base);
         return standard(m.part, m.features[2], body);
       },
       NCFEAT_ftr::kNotMirrored,
       {{0, -30, 5}}},
      {"mirrored set",
       [](tag_t& body)
       {
         // The mirrored boss of a mirror pattern in x = 0: its own faces at (-20, 10).
         const Fx::ModelFixture m = Fx::MakeMirroredBoss();
         body                     = FREC_ask_body_of_frec(m.base);
         return standard(m.part, m.features[2], body, {m.features[1]});
       },
       NCFEAT_ftr::kMirroredSet,
       {{-20, 10, 10}}},
      {"mirrored body",
       [](tag_t& body)
       {
         // The hole at (15, 5) carried onto the mirror image in x = 100: (185, 5).
         const Fx::ModelFixture m = Fx::MakeMirroredBody();
         body                     = FREC_ask_body_of_frec(m.features[1]);
         return standard(m.part, m.features[0], body, {m.features[1]});
       },
       NCFEAT_ftr::kMirroredBody,
       {{185, 5, 5}}},
      {"united mirrored body",
       [](tag_t& body)
       {
         // The mirror image united with a block overlapping it, both owned by a meta record.
         const Fx::ModelFixture m      = Fx::MakeMirroredBody("united_mirror");
         const tag_t            mirror = m.features[1];
         const tag_t            block =
             MODL_create_feature(m.part, BLOCK_feature_parms::ThisClassId, {250, 0, 0, 60, 40, 30});
         const tag_t unite = ModlFeature::CreateBooleanFeature(
             m.part, ModlFeature::BooleanParameters::kUnite, BREF_ask_bref_of_frec(mirror),
             {BREF_ask_bref_of_frec(block)});
         const tag_t meta = MODL_create_feature(m.part, META_PARMS::ThisClassId, {});
         FREC_set_owner(mirror, meta);
         FREC_set_owner(unite, meta);
         Fx::UpdateOrThrow(m.part);
         body = FREC_ask_body_of_frec(mirror);
         return standard(m.part, m.features[0], body, {mirror});
       },
       NCFEAT_ftr::kUnitedMirroredBody,
       {{185, 5, 5}}},
      {"copied body",
       [](tag_t& body)
       {
         // A feature on a copy is machined on the copy: the same place, the copy's faces.
         const Fx::ModelFixture m = Fx::MakeCopiedBody();
         body                     = FREC_ask_body_of_frec(m.features[1]);
         return standard(m.part, m.features[0], body);
       },
       NCFEAT_ftr::kNotMirrored,
       {{0, 0, 5}}},
      {"user-defined feature set",
       [](tag_t& body)
       {
         // Hole, boss and coordinate system grouped: the hole's and the boss's faces.
         const Fx::ModelFixture m = Fx::MakeUserDefinedFeatureSet();
         body                     = FREC_ask_body_of_frec(m.base);
         Part::Context::SetWorkPart(m.part);
         return static_cast<NCFEAT_ftr*>(NCFEAT_user_definedFactory::object(
             m.part, UString("UDF_SET"), m.features[3], body, {}));
       },
       NCFEAT_ftr::kNotMirrored,
       {{-30, 0, 5}, {20, 0, 10}}},
  };
  for (const FaceCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    tag_t       body   = NULL_TAG;
    NCFEAT_ftr* record = c.make(body);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetMirrorType(), c.mirrorType);
    const std::vector<tag_t> faces = facesOf(record);
    ASSERT_FALSE(faces.empty());
    for (const tag_t face : faces)
      EXPECT_EQ(ES_solid_ask_body(face), body);
    const std::vector<Cylinder> cylinders = cylindersOf(faces);
    ASSERT_EQ(cylinders.size(), c.cylinders.size());
    for (std::size_t i = 0; i < cylinders.size(); ++i)
    {
      EXPECT_NEAR(cylinders[i].x, c.cylinders[i].x, kTol);
      EXPECT_NEAR(cylinders[i].y, c.cylinders[i].y, kTol);
      EXPECT_NEAR(cylinders[i].r, c.cylinders[i].r, kTol);
    }
    // The faces found are kept as the record's links, in the order they were answered.
    int    count = 0;
    tag_t* list  = nullptr;
    record->ask_list_of_faces(&count, &list);
    EXPECT_EQ(std::vector<tag_t>(list, list + count), faces);
    SM_free(list);
    EXPECT_EQ(record->GetStatusImpl(), NCFEAT::kUpToDate);
  }
}

TEST_F(NCFEAT_standardTest, PatternInstanceAnswersItsMasterAndPattern)
{
  const Fx::ModelFixture m        = Fx::MakeCircularHolePattern();
  const tag_t            body     = FREC_ask_body_of_frec(m.base);
  NCFEAT_standard*       instance = standard(m.part, m.features[3], body);
  NCFEAT_standard*       lone     = standard(m.part, m.features[0], body);
  EXPECT_EQ(instance->ask_master_feature_tag(), m.features[0]);
  EXPECT_TRUE(instance->IsPartOfPattern());
  EXPECT_EQ(lone->ask_master_feature_tag(), m.features[0]);
  // The instance's user attributes are read from the instance and from its master.
  std::vector<tag_t> uda;
  instance->CollectUdaFeatures(uda);
  EXPECT_EQ(uda, (std::vector<tag_t>{m.features[3], m.features[0]}));
  EXPECT_EQ(instance->GetSourceType().str(), "CAD");
}

TEST_F(NCFEAT_standardTest, MirrorPathAndEquality)
{
  const Fx::ModelFixture m    = Fx::MakeMirroredBody();
  const tag_t            body = FREC_ask_body_of_frec(m.features[1]);
  const tag_t            a = m.features[1], b = m.base;
  NCFEAT_standard*       one     = standard(m.part, m.features[0], body, {a, b});
  NCFEAT_standard*       two     = standard(m.part, m.features[0], body, {a, b});
  NCFEAT_standard*       crossed = standard(m.part, m.features[0], body, {b, a});
  EXPECT_EQ(one->ask_mirrored_feature_tag(), a);
  EXPECT_TRUE(one->IsEqual(static_cast<Cam::IFeature*>(two)));
  EXPECT_FALSE(one->IsEqual(static_cast<Cam::IFeature*>(crossed)));

  // An empty path leaves the path in place; a shorter one replaces it whole.
  one->SetMirrorPath({});
  std::vector<tag_t> path;
  one->GetMirrorPath(path);
  EXPECT_EQ(path, (std::vector<tag_t>{a, b}));
  one->SetMirrorPath({b});
  path.clear();
  one->GetMirrorPath(path);
  EXPECT_EQ(path, (std::vector<tag_t>{b}));
  EXPECT_TRUE(one->IsModelingFeature(FREC_ask_frec(b)));
  EXPECT_FALSE(one->IsModelingFeature(FREC_ask_frec(a)));

  // A duplicate stands on the same record, bodies and path, up to date.
  auto* dup = dynamic_cast<NCFEAT_standard*>(two->create_dup(""));
  ASSERT_NE(dup, nullptr);
  EXPECT_NE(dup, two);
  EXPECT_TRUE(dup->IsEqual(static_cast<Cam::IFeature*>(two)));
  EXPECT_EQ(dup->GetType(), two->GetType());
  EXPECT_EQ(dup->GetStatusImpl(), NCFEAT::kUpToDate);
}

TEST_F(NCFEAT_standardTest, RecordOnABodyOccurrenceAnswersFaceOccurrences)
{
  // The plate placed in an assembly: the simple hole's wall is answered as its occurrence there.
  const Fx::ModelFixture m        = Fx::MakePlateWithHoles("component");
  const tag_t            body     = FREC_ask_body_of_frec(m.base);
  const tag_t            assembly = PART_create_part("assembly", PART_millimetres);
  OCC_transform_t        placement;
  placement.translation[0]   = 200.0;
  const tag_t partOccurrence = OCC_create_part_occurrence(assembly, m.part, placement);
  OM_ask_object_of_tag(body); // the body's host object places it in the component
  const tag_t bodyOccurrence = OCC_find_occurrence(partOccurrence, body);
  Part::Context::SetWorkPart(assembly);
  NCFEAT_standard* record = NCFEAT_standardFactory::object(
      assembly, typeOf(FREC_ask_frec(m.features[0]), false), m.features[0], bodyOccurrence, {});
  int    count = 0;
  tag_t* faces = nullptr;
  record->ask_list_of_faces(&count, &faces);
  const std::vector<tag_t> found(faces, faces + count);
  SM_free(faces);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(OCC_is_occurrence(found[0]));
  EXPECT_EQ(OCC_ask_part_occurrence(found[0]), partOccurrence);
  const std::vector<Cylinder> walls = cylindersOf({OCC_ask_prototype_of_occ(found[0])});
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_NEAR(walls[0].x, -30.0, kTol);
}

TEST_F(NCFEAT_standardTest, RecordOnABodyTheHistoryNoLongerMakesIsNotValid)
{
  // The copy is suppressed: its body goes with the next update, and the record with it.
  const Fx::ModelFixture m      = Fx::MakeCopiedBody();
  const tag_t            copy   = m.features[1];
  NCFEAT_standard*       record = standard(m.part, m.features[0], FREC_ask_body_of_frec(copy));
  ASSERT_FALSE(facesOf(record).empty());
  SUP_set_suppress_frec(copy, true);
  Fx::UpdateOrThrow(m.part);
  UPDATE_do_update();
  EXPECT_EQ(record->GetStatusImpl(), NCFEAT::kNotValid);
  EXPECT_EQ(record->GetDefiningBody(), NULL_TAG);
}

TEST_F(NCFEAT_standardTest, UpdateFollowsTheModellingFeature)
{
  struct Case
  {
    const char*                name;
    std::function<void(tag_t)> change; // of the hole record
    NCFEAT::Status             status;
  };
  const std::vector<Case> cases = {
      {"diameter changed",
       [](tag_t hole) { FREC_ask_parms_of_frec(hole)->SetValue(HOLE_PARMS::kDiameter, 12.0); },
       NCFEAT::kChangedAndUpdated},
      {"blind hole made a through hole",
       [](tag_t hole) { FREC_ask_parms_of_frec(hole)->SetValue(HOLE_PARMS::kThrough, 1.0); },
       NCFEAT::kNotValid},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const Fx::ModelFixture m      = Fx::MakeBlindDrilledPart(c.name);
    const tag_t            hole   = m.features[0];
    NCFEAT_standard*       record = standard(m.part, hole, FREC_ask_body_of_frec(m.base));
    ASSERT_EQ(cylindersOf(facesOf(record)).size(), 1u);
    c.change(hole);
    Fx::UpdateOrThrow(m.part);
    UPDATE_log_object_to_update(record);
    UPDATE_do_update();
    EXPECT_EQ(record->GetStatusImpl(), c.status);
    if (c.status == NCFEAT::kNotValid)
      continue;
    // The wall the history built again is the record's face now.
    const std::vector<Cylinder> walls = cylindersOf(facesOf(record));
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_NEAR(walls[0].r, 6.0, kTol);
  }
}

TEST_F(NCFEAT_standardTest, ObsoleteColourOfOlderFilesBecomesAnAttribute)
{
  struct Case
  {
    int  stored;
    bool attribute;
  };
  for (const Case c : {Case{7, true}, Case{0, true}, Case{-1, false}})
  {
    SCOPED_TRACE(c.stored);
    const Fx::ModelFixture m =
        Fx::MakePlateWithHoles(("colour" + std::to_string(c.stored)).c_str());
    NCFEAT_standard* record = standard(m.part, m.features[0], FREC_ask_body_of_frec(m.base));
    record->SetColorAttribute(c.stored);
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("ncfeat_colour_" + std::to_string(::getpid()) + "_" + std::to_string(c.stored) + ".prt"))
            .string();
    PartFile::Save(m.part, path);
    OM::ResetSessionForTesting();
    const tag_t part = PartFile::Load(path);
    Part::Context::SetWorkPart(part);
    const std::vector<tag_t> records = PART_cycle_objects(part, NCFEAT_standard::ThisClassId);
    ASSERT_EQ(records.size(), 1u);
    auto* loaded = OM::TagToTypedPointer<NCFEAT_standard>(records.front());
    ASSERT_EQ(loaded->GetColorAttribute(), c.stored);
    loaded->ZQ8ConvertAttributes();
    EXPECT_FALSE(loaded->GetColorAttribute().has_value());
    int color = 0;
    EXPECT_EQ(loaded->ask_attribute_integer_value(UString("COLOR"), color), c.attribute);
    if (c.attribute)
    {
      EXPECT_EQ(color, c.stored);
    }
    std::filesystem::remove(path);
  }
}
} // namespace Vorn::NcfeatTest
