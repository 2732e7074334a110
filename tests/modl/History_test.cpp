// The modelling history driven as the host drives it: records built on the kernel, parameters
// changed through expressions, suppression, failing records, and parts saved and loaded.
#include "modl/History.h"

#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/CopyBody.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/HoleParms.h"
#include "part/Expression.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "support/ModelFixtures.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

using namespace Vorn;
using namespace Vorn::Test;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// The body is asked from the base record on every call, so a check made after an update sees the
// body the record has now, even if a replay gave it a new tag.
tag_t bodyOf(const ModelFixture& m)
{
  return FREC_ask_body_of_frec(m.base);
}

// The order is the kernel's own. The append test compares two such lists directly, so there both
// the tags and their order must stay the same.
std::vector<tag_t> faces(tag_t body)
{
  std::vector<tag_t> f;
  VK_body_ask_faces_sm(body, f);
  return f;
}

// Each face's label as (proper record name, number): the same across sessions.
std::multiset<std::pair<std::string, int>> labels(tag_t body)
{
  // A multiset, because the pieces of a split face share one label and each piece has to count. A
  // face without a label goes in as an empty name with 0, so losing a label changes the result
  // instead of dropping out of it.
  std::multiset<std::pair<std::string, int>> result;
  for (tag_t f : faces(body))
  {
    FREF_face_label_s_t label;
    if (FREF_ask_face_label_of_face(f, &label))
      result.insert({FREC_ask_proper_name(label.frec).str(), label.label});
    else
      result.insert({"", 0});
  }
  return result;
}

// Faces by label for the records not in skip.
std::map<std::pair<tag_t, int>, tag_t> facesByLabel(tag_t body, tag_t skip = NULL_TAG)
{
  // The keys hold record tags, so two of these maps can be compared only within one session and
  // one part. If several faces share a label, emplace keeps the first one met and ignores the
  // others.
  std::map<std::pair<tag_t, int>, tag_t> result;
  for (tag_t f : faces(body))
  {
    FREF_face_label_s_t label;
    if (FREF_ask_face_label_of_face(f, &label) && label.frec != skip)
      result.emplace(std::make_pair(label.frec, label.label), f);
  }
  return result;
}
} // namespace

// The name becomes the suffix of the test name, so it must be unique in the suite and made of
// letters, digits or underscores. The part is made by a function so that it is built inside the
// running test and not while the tests are being registered.
struct FixtureCase
{
  const char*                   name;
  std::function<ModelFixture()> make;
};

class ModelFixtures : public ::testing::TestWithParam<FixtureCase>
{
};

// Checks the links between faces and records in both directions: from the face to its record, from
// its reference back to a face of the same record, and from the record to its list of faces. Each
// fixture brings its expected volume and face count, so a new one needs only another entry in the
// list below.
TEST_P(ModelFixtures, ClosedFormVolumeAndFacesAndEveryFaceAnswersItsRecord)
{
  const ModelFixture m    = GetParam().make();
  const tag_t        body = bodyOf(m);
  ASSERT_NE(body, NULL_TAG);
  EXPECT_NEAR(BodyVolumeMm3(body), m.volume, 1e-6 * m.volume);
  EXPECT_EQ(BodyFaceCount(body), m.faces);
  // The base is added separately because the faces of the starting block or bar answer the base
  // record, while the loop further down asks only the features for faces.
  std::set<tag_t> records(m.features.begin(), m.features.end());
  records.insert(m.base);
  std::set<tag_t> answered;
  for (tag_t f : faces(body))
  {
    const tag_t frec = MODL_ask_feature_of_rm_entity(f);
    ASSERT_TRUE(records.count(frec)) << "face " << f;
    answered.insert(frec);
    const tag_t fref = FREF_ask_fref_of_face(f);
    ASSERT_NE(fref, NULL_TAG);
    // A split face's pieces share the label; the reference answers one of them.
    EXPECT_EQ(MODL_ask_feature_of_rm_entity(FREF_ask_kt_eid_of_fref(fref)), frec);
    std::vector<tag_t> recordFaces;
    ASSERT_EQ(FEAT_ask_kt_faces_of_frec(m.part, frec, recordFaces), 0);
    EXPECT_FALSE(recordFaces.empty());
  }
  for (tag_t r : m.features)
  {
    // A record that makes a body of its own is let off here, since its faces need not be among
    // those of the base body. The others must have left at least one face.
    if (!FREC_ask_parms_of_frec(r)->MakesBody())
    {
      EXPECT_TRUE(answered.count(r)) << FREC_ask_proper_name(r).str() << " made no face";
    }
  }
  EXPECT_EQ(MODL_ask_feature_of_rm_entity(body), m.base);
}

INSTANTIATE_TEST_SUITE_P(
    History, ModelFixtures,
    ::testing::Values(FixtureCase{"holes", [] { return MakePlateWithHoles(); }},
                      FixtureCase{"blind", [] { return MakeBlindDrilledPart(); }},
                      FixtureCase{"slot", [] { return MakeSlottedBlock(); }},
                      FixtureCase{"boss", [] { return MakePlateWithBoss(); }},
                      FixtureCase{"groove", [] { return MakeGroovedBar(); }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(History, HoleDiameterThroughExpressionChangesVolumeKeepsOtherTagsAndHoleLabels)
{
  const ModelFixture m      = MakePlateWithHoles("diameter");
  const tag_t        simple = m.features[0];
  // The expression starts at the diameter the hole already has, 10, so binding it changes no
  // geometry. The update after it returns 0, the count of failed records.
  const tag_t        exp    = EXP_create_exp(m.part, "HOLE_D", 10.0, "mm");
  FREC_ask_parms_of_frec(simple)->SetExpression(HOLE_PARMS::kDiameter, exp);
  EXPECT_EQ(MODL_update_part(m.part), 0); // nothing changed yet
  const tag_t  body        = bodyOf(m);
  const double before      = BodyVolumeMm3(body);
  const auto   untouched   = facesByLabel(body, simple);
  const auto   holeLabels  = FREC_ask_top_faces(simple);
  // The reference is taken before the edit and asked again after the update. It has to lead to the
  // rebuilt wall, although the face tag it answers now will have been replaced by then.
  const tag_t  holeRef     = FREF_find_fref_of_face_label(holeLabels.at(0));
  const tag_t  oldHoleFace = FREF_ask_kt_eid_of_fref(holeRef);

  // The edit only marks the record out of date, which the next line checks before anything is
  // rebuilt. The geometry follows in MODL_update_part.
  EXP_edit_value(EXP_ask_exp_of_tag(exp), 12.0);
  EXPECT_EQ(FEAT_ask_object_status(simple), FEAT_status_out_of_date);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  EXPECT_EQ(FREC_ask_body_of_frec(m.base), body);
  // The radius goes from 5 to 6 over a thickness of 20, so the volume falls by pi * (36 - 25) *
  // 20, about 691.2 cubic mm.
  EXPECT_NEAR(before - BodyVolumeMm3(body), kPi * (36 - 25) * 20, 1e-6 * before);
  // The block's faces were not rebuilt and keep their tags; the records replayed after the hole
  // come back with the same labels.
  const auto now = facesByLabel(body, simple);
  ASSERT_EQ(now.size(), untouched.size());
  // Walking both maps side by side works because they are sorted by the same key and their sizes
  // were just found equal. The asserted size also keeps the second iterator from running past its
  // end.
  for (auto a = now.begin(), b = untouched.begin(); a != now.end(); ++a, ++b)
  {
    EXPECT_EQ(a->first, b->first);
    if (a->first.first == m.base)
    {
      EXPECT_EQ(a->second, b->second) << "block face " << a->first.second;
    }
  }
  const auto after = FREC_ask_top_faces(simple);
  ASSERT_EQ(after.size(), holeLabels.size());
  for (std::size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(after[i].label, holeLabels[i].label);
  const tag_t newHoleFace = FREF_ask_kt_eid_of_fref(holeRef);
  ASSERT_NE(newHoleFace, NULL_TAG);
  // The kernel works in metres, so a diameter of 12 mm reads as a radius of 0.006.
  double radius = 0.0;
  VK_face_ask_data(newHoleFace, nullptr, nullptr, nullptr, nullptr, &radius, nullptr, nullptr);
  EXPECT_NEAR(radius, 0.006, 1e-12);
  EXPECT_NE(newHoleFace, oldHoleFace);
  EXPECT_EQ(FEAT_ask_object_status(simple), FEAT_status_ok);
}

// A record added at the end of a history built in this session is built on the bodies as they
// stand: no earlier record is replayed, so every face of the plate keeps its tag.
TEST(History, ARecordAddedAtTheEndBuildsWithoutReplayingTheRecordsBeforeIt)
{
  const ModelFixture m    = MakePlateWithHoles("appended");
  const tag_t        body = bodyOf(m);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  const std::vector<tag_t> before = faces(body);
  const tag_t              copy   = COPY_BODY_create_frec(m.part, m.base);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  EXPECT_EQ(FEAT_ask_object_status(copy), FEAT_status_ok);
  ASSERT_NE(FREC_ask_body_of_frec(copy), NULL_TAG);
  EXPECT_EQ(FREC_ask_body_of_frec(m.base), body);
  EXPECT_EQ(faces(body), before);
  // A change before the new record still replays the history from there.
  const tag_t exp = EXP_create_exp(m.part, "HOLE_D", 10.0, "mm");
  FREC_ask_parms_of_frec(m.features[0])->SetExpression(HOLE_PARMS::kDiameter, exp);
  // Measured after the expression is bound but before its value is edited, so it is still the
  // volume with the hole of 10.
  const double drilled = BodyVolumeMm3(body);
  EXP_edit_value(EXP_ask_exp_of_tag(exp), 12.0);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  EXPECT_NEAR(drilled - BodyVolumeMm3(body), kPi * (36 - 25) * 20, 1e-6 * drilled);
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(copy)), BodyVolumeMm3(body), 1e-6);
}

TEST(History, SuppressRemovesFacesAndUnsuppressBringsThemBackWithLabels)
{
  const ModelFixture m      = MakePlateWithHoles("suppress");
  const tag_t        cbore  = m.features[1];
  const tag_t        body   = bodyOf(m);
  // This local name hides the labels helper for the rest of the test.
  const auto         labels = FREC_ask_top_faces(cbore);
  ASSERT_EQ(labels.size(), 3u);
  SUP_set_suppress_frec(cbore, true);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  EXPECT_EQ(BodyFaceCount(body), m.faces - 3);
  // Suppressing the counterbore gives back its metal: radius 5 over 14 plus radius 9 over 6, so pi
  // * (350 + 486), about 2626.4 cubic mm.
  EXPECT_NEAR(BodyVolumeMm3(body) - m.volume, kPi * 25 * 14 + kPi * 81 * 6, 1e-6 * m.volume);
  std::vector<tag_t> gone;
  FEAT_ask_kt_faces_of_frec(m.part, cbore, gone);
  EXPECT_TRUE(gone.empty());
  EXPECT_EQ(FEAT_ask_object_status(cbore), FEAT_status_suppressed);
  EXPECT_TRUE(SUP_is_feature_suppressed(cbore));

  SUP_set_suppress_frec(cbore, false);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  EXPECT_EQ(BodyFaceCount(body), m.faces);
  EXPECT_NEAR(BodyVolumeMm3(body), m.volume, 1e-6 * m.volume);
  const auto back = FREC_ask_top_faces(cbore);
  ASSERT_EQ(back.size(), labels.size());
  // Each label has to lead to a present face, and that face has to answer the counterbore again.
  for (const auto& l : back)
    EXPECT_EQ(MODL_ask_feature_of_rm_entity(vklook(l)), cbore);
}

TEST(History, FailingRecordIsMarkedAndTheRestStillUpdates)
{
  ModelFixture m       = MakeBlindDrilledPart("failing");
  // The hole starts at (30, 0, 40) on the top and points down with diameter 8. With a depth of 0
  // and a last value of 1 it goes through all 40 mm, as the volumes below confirm.
  const tag_t  through = MODL_create_feature(m.part, SIMPLE_HOLE_PARMS::ThisClassId,
                                             {30, 0, 40, 0, 0, -1, 8, 0, 0, 1}, m.base);
  UpdateOrThrow(m.part);
  const tag_t blind = m.features[0];
  const tag_t body  = bodyOf(m);
  // The log is emptied after the good update, so the failure text found later can only come from
  // the update under test.
  System::Log::ClearSystemLog();

  FREC_ask_parms_of_frec(blind)->SetValue(HOLE_PARMS::kDepth, 60.0); // the block is 40 deep
  FREC_ask_parms_of_frec(through)->SetValue(HOLE_PARMS::kDiameter, 10.0);
  std::vector<MODL_update_failure_t> failures;
  // The return value is the number of failed records, and the list names them. A failure does not
  // end the update: the through hole comes later in the history and is still rebuilt.
  ASSERT_EQ(MODL_update_part(m.part, &failures), 1);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].frec, blind);
  EXPECT_EQ(FEAT_ask_object_status(blind), FEAT_status_failed);
  EXPECT_NE(FREC_ask_failure_message(blind).str().find("lies outside the body"), std::string::npos)
      << FREC_ask_failure_message(blind).str();
  EXPECT_NE(System::Log::SystemLogText().find("SIMPLE_HOLE(2) failed"), std::string::npos);
  // The failed hole made nothing; the through hole after it has its new diameter.
  EXPECT_EQ(FEAT_ask_object_status(through), FEAT_status_ok);
  // Only the through hole, now of radius 5, is cut from the block: 320000 - 1000 * pi, about
  // 316858.4 cubic mm.
  EXPECT_NEAR(BodyVolumeMm3(body), 100 * 80 * 40 - kPi * 25 * 40, 1e-6 * m.volume);
  EXPECT_TRUE(FREC_ask_top_faces(blind).empty());

  // Back at a depth that fits, the blind hole is cut again without being created anew. The
  // fixture's volume already counts the blind hole, so only the through hole is taken off it.
  FREC_ask_parms_of_frec(blind)->SetValue(HOLE_PARMS::kDepth, 25.0);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  EXPECT_EQ(FEAT_ask_object_status(blind), FEAT_status_ok);
  EXPECT_NEAR(BodyVolumeMm3(body), m.volume - kPi * 25 * 40, 1e-6 * m.volume);
}

TEST(History, SaveReloadAndUpdateGiveTheSameBodiesAndLabels)
{
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "modl-history";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "holes.prt").string();
  // Removes the file of an earlier run, so that the load cannot pick up old data.
  std::filesystem::remove(path);

  const ModelFixture m      = MakePlateWithHoles("saved");
  // Compared by record name and not by tag, because the loaded part has records of its own while
  // the saved part stays open beside it.
  const auto         before = labels(bodyOf(m));
  PartFile::Save(m.part, path);

  const tag_t part = PartFile::Load(path);
  ASSERT_NE(part, m.part);
  const std::vector<tag_t> records = FREC_ask_frecs_of_part(part);
  // The block and its three holes, in history order: records[0] is the block and records[1] the
  // simple hole edited below.
  ASSERT_EQ(records.size(), 4u);
  const std::vector<tag_t> bodies = MODL_ask_history_bodies(part);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(FREC_ask_body_of_frec(records[0]), bodies[0]);
  EXPECT_NEAR(BodyVolumeMm3(bodies[0]), m.volume, 1e-6 * m.volume);
  EXPECT_EQ(labels(bodies[0]), before);
  EXPECT_EQ(MODL_update_part(part), 0);
  for (tag_t r : records)
    EXPECT_EQ(FEAT_ask_object_status(r), FEAT_status_ok);

  // Replaying the loaded history gives the same body; changing it afterwards as before.
  ASSERT_EQ(MODL_update_part(part, nullptr, true), 0);
  // The bodies are asked for again because a full replay may build them under new tags.
  const std::vector<tag_t> rebuilt = MODL_ask_history_bodies(part);
  ASSERT_EQ(rebuilt.size(), 1u);
  EXPECT_NEAR(BodyVolumeMm3(rebuilt[0]), m.volume, 1e-6 * m.volume);
  EXPECT_EQ(labels(rebuilt[0]), before);
  FREC_ask_parms_of_frec(records[1])->SetValue(HOLE_PARMS::kDiameter, 12.0);
  ASSERT_EQ(MODL_update_part(part), 0);
  // Here 11 is 36 - 25, the growth from radius 5 to 6. A new diameter moves no label, so the
  // labels must still match those taken before saving.
  EXPECT_NEAR(m.volume - BodyVolumeMm3(FREC_ask_body_of_frec(records[0])), kPi * 11 * 20,
              1e-6 * m.volume);
  EXPECT_EQ(labels(FREC_ask_body_of_frec(records[0])), before);
}

// The second part is built after the first one's marks, so simply going back to such a mark would
// undo the second part too. The update has to reach the new diameter while the other body keeps
// its tag and volume.
TEST(History, ChangesToAnotherPartSinceTheMarkForceAFullReplayThatLeavesThemAlone)
{
  const ModelFixture first  = MakePlateWithHoles("first");
  const ModelFixture second = MakePlateWithBoss("second");
  const tag_t        other  = bodyOf(second);
  FREC_ask_parms_of_frec(first.features[0])->SetValue(HOLE_PARMS::kDiameter, 12.0);
  ASSERT_EQ(MODL_update_part(first.part), 0);
  EXPECT_EQ(bodyOf(second), other);
  EXPECT_NEAR(BodyVolumeMm3(other), second.volume, 1e-6 * second.volume);
  EXPECT_NEAR(first.volume - BodyVolumeMm3(bodyOf(first)), kPi * 11 * 20, 1e-6 * first.volume);
  // A full replay must not leave the earlier body behind next to the new one.
  EXPECT_EQ(Kernel::AskPartBodies(first.part).size(), 1u);
}

TEST(History, BodiesOfOthersDeletedSinceTheMarkStayDeleted)
{
  const ModelFixture first = MakePlateWithHoles("keeps_deleted");
  // A cube of 10 mm made directly in the kernel, with no feature record behind it. It sits a metre
  // away along each axis, clear of the plate, and lengths here are in metres.
  const tag_t        loose = []
  {
    tag_t               body  = NULL_TAG;
    const QB_AXIS2_sf_t basis = {{{1, 1, 1}}, {{0, 0, 1}}, {{1, 0, 0}}};
    QB_BODY_create_solid_block(0.01, 0.01, 0.01, &basis, &body);
    return body;
  }();
  // The loose body was made after the plate's marks: the next update must not roll it away.
  FREC_ask_parms_of_frec(first.features[2])->SetValue(HOLE_PARMS::kDiameter, 12.0);
  ASSERT_EQ(MODL_update_part(first.part), 0);
  logical alive = false;
  ASSERT_EQ(QB_ENTITY_is(loose, &alive), 0);
  EXPECT_TRUE(alive);
  // Deleted after the last update's marks: going back to them must not bring it back.
  ASSERT_EQ(QB_ENTITY_delete(1, &loose), 0);
  // Setting the diameter back to 10 forces another update and also restores the fixture's own
  // volume, which the last check uses.
  FREC_ask_parms_of_frec(first.features[2])->SetValue(HOLE_PARMS::kDiameter, 10.0);
  ASSERT_EQ(MODL_update_part(first.part), 0);
  ASSERT_EQ(QB_ENTITY_is(loose, &alive), 0);
  EXPECT_FALSE(alive);
  EXPECT_NEAR(BodyVolumeMm3(bodyOf(first)), first.volume, 1e-6 * first.volume);
}

// A body of another part moved in place after the plate's marks (its tag kept): the plate's next
// update must not roll the move back.
TEST(History, ABodyOfAnotherPartMovedSinceTheMarkStaysWhereItWasMoved)
{
  // The other part is there before the plate is built, so the plate's marks know its body.
  const ModelFixture second = MakePlateWithBoss("moved");
  const ModelFixture first  = MakePlateWithHoles("keeps_moves");
  const tag_t        other  = bodyOf(second);
  // The lowest x of the body's box, in metres. It shows a shift even though the body keeps its
  // tag, its shape and its volume.
  const auto         lowX   = [](tag_t body)
  {
    QB_BOX_t box{};
    EXPECT_EQ(QB_TOPOL_find_box(body, &box), 0);
    return box.coord[0];
  };
  const double      before = lowX(other);
  const QB_VECTOR_t shift{{0.2, 0, 0}};
  tag_t             move = NULL_TAG;
  ASSERT_EQ(QB_TRANSF_create_translation(&shift, &move), 0);
  ASSERT_EQ(QB_BODY_transform_2(other, move, 1e-8, nullptr), 0);
  // Asserted before the update, so that a move that never happened is not mistaken for one that
  // was rolled back.
  ASSERT_NEAR(lowX(other), before + 0.2, 1e-9);

  FREC_ask_parms_of_frec(first.features[0])->SetValue(HOLE_PARMS::kDiameter, 12.0);
  ASSERT_EQ(MODL_update_part(first.part), 0);
  EXPECT_EQ(bodyOf(second), other);
  EXPECT_NEAR(lowX(other), before + 0.2, 1e-9) << "the move is kept";
  EXPECT_NEAR(BodyVolumeMm3(other), second.volume, 1e-6 * second.volume);
  EXPECT_NEAR(first.volume - BodyVolumeMm3(bodyOf(first)), kPi * 11 * 20, 1e-6 * first.volume);
}

TEST(History, InchPartsScaleEveryLengthToTheKernel)
{
  const tag_t part = PART_create_part("inch_plate", PART_inches);
  // A block of 4 by 3 by 1 inches. Parameters are given in the part's unit and only the kernel
  // sees metres.
  const tag_t block =
      MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 4, 3, 1});
  const tag_t hole = MODL_create_feature(part, SIMPLE_HOLE_PARMS::ThisClassId,
                                         {0, 0, 1, 0, 0, -1, 0.5, 0.6, 118, 0}, block);
  UpdateOrThrow(part);
  const double inch3  = 0.0254 * 0.0254 * 0.0254;
  // Height of the drill point: half of 118 degrees is 59, so 0.25 / tan(59) is about 0.150 inch.
  // With the depth of 0.6 the tip ends at about 0.75, still inside the 1 inch block.
  const double tip    = 0.25 / std::tan(59 * kPi / 180);
  const double volume = 4 * 3 * 1 - kPi * 0.0625 * 0.6 - kPi * 0.0625 * tip / 3;
  // Cubic millimetres become cubic metres with 1e-9 and then cubic inches. The expected value is
  // 12 - 0.1178 - 0.0098, about 11.872.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(hole)) * 1e-9 / inch3, volume, 1e-6 * volume);
  // Six block faces, the wall and the cone of the drill point.
  EXPECT_EQ(BodyFaceCount(FREC_ask_body_of_frec(hole)), 8);
}
