// Copied, extracted and mirrored bodies built on the kernel: the face and edge maps to the source,
// copies that follow their source through an update, maps between records, and copies saved and
// reloaded.
#include "modl/CopyBody.h"

#include "HistoryTestUtils.h"
#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/BooleanParms.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "support/HistoryFixtures2.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <set>

using namespace Vorn;
using namespace Vorn::Test;

namespace
{
constexpr double kPi = 3.14159265358979323846;

std::vector<tag_t> faces(tag_t body)
{
  std::vector<tag_t> f;
  VK_body_ask_faces_sm(body, f);
  return f;
}

// Minimum corner in entries 0 to 2, maximum corner in 3 to 5, in metres: a block side at x = 170
// mm reads 0.17. A failed query is reported with EXPECT, since the fatal ASSERT macros cannot be
// used in a function that returns a value.
std::array<double, 6> boxOf(tag_t entity)
{
  QB_BOX_t box{};
  EXPECT_EQ(QB_TOPOL_find_box(entity, &box), 0);
  std::array<double, 6> b;
  for (int i = 0; i < 6; ++i)
    b[i] = box.coord[i];
  return b;
}

// Every face and edge of the copy maps to a distinct live source entity with the same box.
void expectCompleteMaps(tag_t copyFrec, tag_t sourceBody)
{
  // The body is asked from the record on entry, so the same helper serves before and after an
  // update, when the record may have another body.
  const tag_t        copyBody = FREC_ask_body_of_frec(copyFrec);
  std::vector<tag_t> faces, edges, sourceFaces, sourceEdges;
  VK_body_ask_faces_sm(copyBody, faces);
  VK_body_ask_edges_sm(copyBody, edges);
  VK_body_ask_faces_sm(sourceBody, sourceFaces);
  VK_body_ask_edges_sm(sourceBody, sourceEdges);
  for (const bool byFace : {true, false})
  {
    SCOPED_TRACE(byFace ? "faces" : "edges");
    std::vector<std::pair<tag_t, tag_t>> map;
    // A fatal failure here leaves this helper but not the test that called it, so later checks in
    // the test still run.
    ASSERT_EQ(byFace ? COPY_BODY_ask_face_map(copyFrec, &map)
                     : COPY_BODY_ask_edge_map(copyFrec, &map),
              0);
    const std::vector<tag_t>& mine   = byFace ? faces : edges;
    const std::vector<tag_t>& theirs = byFace ? sourceFaces : sourceEdges;
    // One pair per entity of the copy. Together with the count of distinct sources after the loop
    // this makes the map complete from both sides.
    ASSERT_EQ(map.size(), mine.size());
    std::set<tag_t> sources;
    for (const auto& [source, copy] : map)
    {
      EXPECT_NE(std::find(theirs.begin(), theirs.end(), source), theirs.end());
      EXPECT_NE(std::find(mine.begin(), mine.end(), copy), mine.end());
      EXPECT_EQ(MODL_ask_feature_of_rm_entity(copy), copyFrec);
      // Box values are in metres, so the tolerance of 1e-9 is a millionth of a millimetre.
      const auto a = boxOf(source), b = boxOf(copy);
      for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-9);
      sources.insert(source);
    }
    // The sources found were looked up in the source body one by one, so an equal count means that
    // no source entity was left out of the map.
    EXPECT_EQ(sources.size(), theirs.size());
  }
}
} // namespace

TEST(CopyBody, CopyMapsEachFaceAndEdgeToItsSourceAndFollowsItThroughAnUpdate)
{
  const ModelFixture m    = MakeCopiedBody("copy");
  const tag_t        hole = m.features[0], copy = m.features[1];
  const tag_t        body = FREC_ask_body_of_frec(copy);
  ASSERT_NE(body, NULL_TAG);
  // The copy has a body of its own; it does not share the one it was taken from.
  EXPECT_NE(body, FREC_ask_body_of_frec(m.base));
  EXPECT_TRUE(COPY_BODY_is_copy_frec(copy));
  EXPECT_FALSE(COPY_BODY_is_copy_frec(hole));
  EXPECT_EQ(COPY_BODY_ask_frec_of_object(body), copy);
  // The lookup answers for the body a copy made, not for the body it was made from.
  EXPECT_EQ(COPY_BODY_ask_frec_of_object(FREC_ask_body_of_frec(m.base)), NULL_TAG);
  EXPECT_EQ(COPY_BODY_ask_defining_body(copy), FREC_ask_body_of_frec(m.base));
  EXPECT_NEAR(BodyVolumeMm3(body), m.volume, 1e-6 * m.volume);
  EXPECT_EQ(BodyFaceCount(body), m.faces);
  expectCompleteMaps(copy, FREC_ask_body_of_frec(m.base));

  // The keys belong to the copy and the values to the base. The 7 in the expected size is the six
  // block faces and the hole's wall; with 14 edges, for example, the map would hold 1 + 2 * (7 +
  // 14) = 43 entries.
  std::map<tag_t, tag_t> between;
  ASSERT_EQ(FREC_ask_map_between_frecs(copy, m.base, &between), 0);
  std::vector<tag_t> edges;
  VK_body_ask_edges_sm(body, edges);
  // Record, and per face and edge its reference and its entity.
  EXPECT_EQ(between.size(), 1 + 2 * (7u + edges.size()));
  EXPECT_EQ(between[copy], m.base);
  for (tag_t f : faces(body))
  {
    // Checked before indexing, because operator[] on a missing key would insert a null tag and
    // hide the gap.
    ASSERT_TRUE(between.count(f));
    EXPECT_EQ(ES_solid_ask_body(between[f]), FREC_ask_body_of_frec(m.base));
    // References must correspond in the same way as the faces they stand for.
    EXPECT_EQ(between[FREF_ask_fref_of_face(f)], FREF_ask_fref_of_face(between[f]));
  }
  // The hole record is not a copy, so there is no source relation to map and a nonzero code is
  // expected.
  EXPECT_NE(FREC_ask_map_between_frecs(hole, m.base, &between), 0);

  FREC_ask_parms_of_frec(hole)->SetValue(HOLE_PARMS::kDiameter, 12);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  // The radius goes from 5 to 6 mm, so the loss is pi * (36 - 25) * 30, about 1036.7 mm3. m.volume
  // keeps the value from before the change, and the body is asked again from its record instead of
  // reusing the earlier tag.
  EXPECT_NEAR(m.volume - BodyVolumeMm3(FREC_ask_body_of_frec(copy)), kPi * 11 * 30,
              1e-6 * m.volume);
  expectCompleteMaps(copy, FREC_ask_body_of_frec(m.base));
}

TEST(CopyBody, ExtractOfABodyIsACopyRecord)
{
  const ModelFixture m       = MakeExtractAndSubtract("extract_only");
  const tag_t        extract = m.features[0];
  EXPECT_TRUE(EXTRBDY_is_extracted_frec(extract));
  EXPECT_TRUE(COPY_BODY_is_copy_frec(extract));
  EXPECT_EQ(COPY_BODY_ask_defining_body(extract), FREC_ask_body_of_frec(m.base));
  // Starts as a non-null value, so the null check below proves that the refused call reset its
  // output.
  tag_t frec = 1;
  EXPECT_EQ(EXTRBDY_create_frec(m.part, {}, &frec), Modl::kErrorBadParameter);
  EXPECT_EQ(frec, NULL_TAG);
}

namespace
{
// The mirror in the plane x = 100 of a body: each face and edge of the mirror maps to a distinct
// source entity whose box, reflected (x -> 200 - x), is the box of its image.
void expectMirrorMaps(tag_t mirror, tag_t sourceBody)
{
  // Follows the same scheme as expectCompleteMaps, but compares boxes after reflecting the source.
  const tag_t body = FREC_ask_body_of_frec(mirror);
  for (const bool byFace : {true, false})
  {
    SCOPED_TRACE(byFace ? "faces" : "edges");
    std::vector<tag_t> mine, theirs;
    if (byFace)
    {
      VK_body_ask_faces_sm(body, mine);
      VK_body_ask_faces_sm(sourceBody, theirs);
    }
    else
    {
      VK_body_ask_edges_sm(body, mine);
      VK_body_ask_edges_sm(sourceBody, theirs);
    }
    std::vector<std::pair<tag_t, tag_t>> map;
    ASSERT_EQ(byFace ? COPY_BODY_ask_face_map(mirror, &map) : COPY_BODY_ask_edge_map(mirror, &map),
              0);
    ASSERT_EQ(map.size(), mine.size());
    std::set<tag_t> sources;
    for (const auto& [source, image] : map)
    {
      EXPECT_NE(std::find(theirs.begin(), theirs.end(), source), theirs.end());
      EXPECT_EQ(MODL_ask_feature_of_rm_entity(image), mirror);
      const auto a = boxOf(source), b = boxOf(image);
      // Reflection swaps the ends of the x range, so the image's minimum comes from the source's
      // maximum. For the whole block, from -0.03 to 0.03, this gives 0.2 - 0.03 = 0.17 and 0.2 +
      // 0.03 = 0.23.
      EXPECT_NEAR(b[0], 0.2 - a[3], 1e-9);
      EXPECT_NEAR(b[3], 0.2 - a[0], 1e-9);
      // The plane is normal to x, so the y and z limits stay as they are.
      for (const int i : {1, 2, 4, 5})
        EXPECT_NEAR(a[i], b[i], 1e-9);
      sources.insert(source);
    }
    EXPECT_EQ(sources.size(), theirs.size());
  }
}

// The hole wall of the mirrored body: on the other side of the block's centre.
void expectMirroredWall(tag_t mirror, double diameter)
{
  std::vector<Cylinder> walls;
  // A positive radius is what marks a face as cylindrical here; the flat faces of the block are
  // filtered out by it.
  for (tag_t f : faces(FREC_ask_body_of_frec(mirror)))
    if (const Cylinder c = CylinderOf(f); c.radius > 0)
      walls.push_back(c);
  // Fatal, because the checks below index the first wall.
  ASSERT_EQ(walls.size(), 1u);
  // These values are in millimetres, unlike the boxes. The source hole at x = 15 lands at 200 - 15
  // = 185, and y stays 5.
  EXPECT_NEAR(walls[0].x, 185, 1e-6);
  EXPECT_NEAR(walls[0].y, 5, 1e-6);
  EXPECT_NEAR(walls[0].radius, diameter / 2, 1e-6);
}

} // namespace

TEST(CopyBody, AMirroredBodyIsTheReflectionOfItsSourceWithMapsAndFollowsIt)
{
  const ModelFixture m    = MakeMirroredBody("mirror_body");
  const tag_t        hole = m.features[0], mirror = m.features[1];
  const tag_t        body   = FREC_ask_body_of_frec(mirror);
  const tag_t        source = FREC_ask_body_of_frec(m.base);
  ASSERT_NE(body, NULL_TAG);
  EXPECT_EQ(FEAT_ask_object_status(mirror), FEAT_status_ok);
  EXPECT_TRUE(MIRROR_is_mirror_frec(mirror));
  EXPECT_TRUE(COPY_BODY_is_copy_frec(mirror));
  EXPECT_EQ(COPY_BODY_ask_frec_of_object(body), mirror);
  EXPECT_EQ(COPY_BODY_ask_defining_body(mirror), source);
  // Stored row by row, so the first row reads x' = -x + 200: entry 0 is the factor of x and entry
  // 3 the shift, in millimetres.
  double matrix[16];
  ASSERT_EQ(MIRROR_ask_mirror_matrix(mirror, matrix), 0);
  EXPECT_NEAR(matrix[0], -1, 1e-12);
  EXPECT_NEAR(matrix[3], 200, 1e-12);

  // Same volume (positive: the faces still point out of the material), a valid body, the block
  // at x in [170, 230].
  EXPECT_NEAR(BodyVolumeMm3(body), m.volume, 1e-6 * m.volume);
  EXPECT_EQ(BodyFaceCount(body), m.faces);
  // Starts at -1 so that the expected 0 has to be written by the check itself and cannot be left
  // over from the initializer.
  int n = -1;
  ASSERT_EQ(QB_BODY_check(body, 10, &n, nullptr), 0);
  EXPECT_EQ(n, 0);
  const auto box = boxOf(body);
  EXPECT_NEAR(box[0], 0.17, 1e-9);
  EXPECT_NEAR(box[3], 0.23, 1e-9);
  expectMirroredWall(mirror, 10);
  expectMirrorMaps(mirror, source);

  std::map<tag_t, tag_t> between;
  ASSERT_EQ(FREC_ask_map_between_frecs(mirror, m.base, &between), 0);
  EXPECT_EQ(between[mirror], m.base);
  // at() throws for a face that has no entry, so a gap in the map fails the test instead of
  // reading as a null tag.
  for (tag_t f : faces(body))
    EXPECT_EQ(ES_solid_ask_body(between.at(f)), source);

  FREC_ask_parms_of_frec(hole)->SetValue(HOLE_PARMS::kDiameter, 12);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  // The mirror has to lose the same 330 * pi mm3 as its source, although the change was made to
  // the hole on the source side.
  EXPECT_NEAR(m.volume - BodyVolumeMm3(FREC_ask_body_of_frec(mirror)), kPi * 11 * 30,
              1e-6 * m.volume);
  expectMirroredWall(mirror, 12);
  expectMirrorMaps(mirror, FREC_ask_body_of_frec(m.base));

  // Moving the plane moves the image on the next update.
  FREC_ask_parms_of_frec(mirror)->SetValue(0, 50);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  // With the plane at x = 50 a point goes to 100 - x, so the block from -30 to 30 lands on 70 to
  // 130 mm.
  const auto moved = boxOf(FREC_ask_body_of_frec(mirror));
  EXPECT_NEAR(moved[0], 0.07, 1e-9);
  EXPECT_NEAR(moved[3], 0.13, 1e-9);
}

TEST(CopyBody, AMirrorWithoutAPlaneNormalIsRefused)
{
  const ModelFixture m        = MakeCopiedBody("mirror_no_normal");
  const double       point[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
  // A zero vector gives no direction to reflect along. This creation reports by throwing, unlike
  // EXTRBDY_create_frec, which returns a code.
  EXPECT_THROW(MODL_create_mirror_body(m.part, m.base, point, normal), Error::Exception);
}

TEST(CopyBody, AMirroredBodySurvivesSaveReloadAndUpdate)
{
  const ModelFixture m      = MakeMirroredBody("mirror_saved");
  const tag_t        part   = SaveAndReload(m.part, "mirror_saved");
  // The tags in the fixture belong to the part that was saved, so each record used below is first
  // translated to its counterpart in the reloaded part.
  const tag_t        mirror = SameRecordIn(part, m.features[1]);
  ASSERT_TRUE(MIRROR_is_mirror_frec(mirror));
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(mirror)), m.volume, 1e-6 * m.volume);
  // Checked before any update of the reloaded part, so the maps must already be usable after
  // loading.
  expectMirrorMaps(mirror, FREC_ask_body_of_frec(SameRecordIn(part, m.base)));
  FREC_ask_parms_of_frec(SameRecordIn(part, m.features[0]))->SetValue(HOLE_PARMS::kDiameter, 8);
  ASSERT_EQ(MODL_update_part(part), 0);
  // The hole shrinks from radius 5 to 4, so the body gains pi * (25 - 16) * 30, about 848.2 mm3,
  // and the difference is taken the other way round from the widening case.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(mirror)) - m.volume, kPi * 9 * 30,
              1e-6 * m.volume);
  expectMirroredWall(mirror, 8);
  expectMirrorMaps(mirror, FREC_ask_body_of_frec(SameRecordIn(part, m.base)));
}

namespace
{
// For faces and sheet bodies, which is what the callers pass, the amount is an area in square
// metres; the factor 1e6 turns it into square millimetres.
double areaMm2(tag_t topol)
{
  QB_MASS_PROPS_r_t props{};
  EXPECT_EQ(QB_TOPOL_eval_mass_props(1, &topol, 1.0, nullptr, &props), 0);
  return props.amount * 1e6;
}

// The faces of the body made by frec that carry the label of the record's face (top and wall).
std::vector<tag_t> topAndWall(tag_t block, tag_t hole)
{
  std::vector<tag_t> result;
  for (tag_t f : faces(FREC_ask_body_of_frec(block)))
  {
    // The top is the face whose lowest and highest z are both at 30 mm. A side face also reaches
    // 30 mm but starts lower, so both ends are tested. The wall is found by its making record
    // instead.
    const auto b = boxOf(f);
    if ((b[2] > 0.0299 && b[5] > 0.0299) || FEAT_ask_frecs_of_face(f) == std::vector<tag_t>{hole})
      result.push_back(f);
  }
  return result;
}

// Each face of the extract maps to a distinct live source face with the same box and area.
void expectFaceMap(tag_t extract, std::size_t count)
{
  std::vector<std::pair<tag_t, tag_t>> map;
  ASSERT_EQ(COPY_BODY_ask_face_map(extract, &map), 0);
  ASSERT_EQ(map.size(), count);
  std::set<tag_t> sources;
  for (const auto& [source, copy] : map)
  {
    // Fatal, because a null source cannot be measured in the checks that follow.
    ASSERT_NE(source, NULL_TAG);
    EXPECT_EQ(MODL_ask_feature_of_rm_entity(copy), extract);
    const auto a = boxOf(source), b = boxOf(copy);
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(a[i], b[i], 1e-9);
    // The box of the top face is the same whatever the hole's diameter, so the area is what shows
    // that the hole was copied at its current size.
    EXPECT_NEAR(areaMm2(source), areaMm2(copy), 1e-6);
    sources.insert(source);
  }
  EXPECT_EQ(sources.size(), count);
  // Every edge of the extract maps to a live source edge in the same place.
  std::vector<tag_t> edges;
  VK_body_ask_edges_sm(FREC_ask_body_of_frec(extract), edges);
  // The vector still holds the face pairs; the size check below passes only if the call replaces
  // them.
  ASSERT_EQ(COPY_BODY_ask_edge_map(extract, &map), 0);
  ASSERT_EQ(map.size(), edges.size());
  for (const auto& [source, copy] : map)
  {
    ASSERT_NE(source, NULL_TAG);
    const auto a = boxOf(source), b = boxOf(copy);
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(a[i], b[i], 1e-9);
  }
}
} // namespace

TEST(CopyBody, ExtractOfFacesMakesASheetWithFaceMapsThatFollowsItsFaces)
{
  const ModelFixture m       = MakeCopiedBody("extract_faces");
  const tag_t        hole    = m.features[0];
  tag_t              extract = NULL_TAG;
  ASSERT_EQ(EXTRBDY_create_frec(m.part, topAndWall(m.base, hole), &extract), 0);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  const tag_t sheet = FREC_ask_body_of_frec(extract);
  ASSERT_NE(sheet, NULL_TAG);
  int type = 0;
  ASSERT_EQ(QB_BODY_ask_type(sheet, &type), 0);
  EXPECT_EQ(type, QB_BODY_type_sheet);
  // The top with its hole and the hole's wall share the hole's rim: one sheet.
  EXPECT_NEAR(areaMm2(sheet), 60 * 40 - kPi * 25 + kPi * 10 * 30, 1e-6);
  // The area just checked is the top, 2400 - 25 * pi, plus the wall, 300 * pi: about 3263.9 mm2.
  EXPECT_EQ(BodyFaceCount(sheet), 2);
  EXPECT_TRUE(EXTRBDY_is_extracted_frec(extract));
  EXPECT_EQ(COPY_BODY_ask_defining_body(extract), FREC_ask_body_of_frec(m.base));
  expectFaceMap(extract, 2);
  std::map<tag_t, tag_t> between;
  ASSERT_EQ(FREC_ask_map_between_frecs(extract, m.base, &between), 0);
  EXPECT_EQ(between[extract], m.base);

  // A wider hole: the sheet follows on the next update.
  FREC_ask_parms_of_frec(hole)->SetValue(HOLE_PARMS::kDiameter, 12);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  // Widening takes from the top and adds to the wall: 2400 - 36 * pi + 360 * pi, about 3417.9 mm2.
  EXPECT_NEAR(areaMm2(FREC_ask_body_of_frec(extract)), 60 * 40 - kPi * 36 + kPi * 12 * 30, 1e-6);
  expectFaceMap(extract, 2);

  // Without the hole its wall is gone: the extract fails, saying which face, and the rest stands.
  SUP_set_suppress_frec(hole, true);
  std::vector<MODL_update_failure_t> failures;
  // The return value agrees with the length of the failure list, one entry for the one record that
  // could not be rebuilt.
  EXPECT_EQ(MODL_update_part(m.part, &failures), 1);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].frec, extract);
  EXPECT_NE(failures[0].message.find("does not exist"), std::string::npos) << failures[0].message;
  // With the hole suppressed the base is the plain block of 72000 mm3, which shows that the
  // failing extract did not hold back the other records.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), 60 * 40 * 30, 1e-3);
  // Bringing the hole back restores the wall at diameter 12, and the same extract record recovers
  // without being created again.
  SUP_set_suppress_frec(hole, false);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  EXPECT_NEAR(areaMm2(FREC_ask_body_of_frec(extract)), 60 * 40 - kPi * 36 + kPi * 12 * 30, 1e-6);

  // Refused, making nothing: an empty collector, a face twice, an edge.
  const std::size_t  records = FREC_ask_frecs_of_part(m.part).size();
  std::vector<tag_t> edges;
  VK_body_ask_edges_sm(FREC_ask_body_of_frec(m.base), edges);
  const tag_t face = faces(FREC_ask_body_of_frec(m.base)).front();
  for (const std::vector<tag_t>& bad :
       {std::vector<tag_t>{}, std::vector<tag_t>{face, face}, std::vector<tag_t>{edges.front()}})
  {
    tag_t frec = 1;
    EXPECT_EQ(EXTRBDY_create_frec(m.part, bad, &frec), Modl::kErrorBadParameter);
    EXPECT_EQ(frec, NULL_TAG);
  }
  // The record count was taken before the loop, so a record left behind by any of the three
  // refused calls would show here.
  EXPECT_EQ(FREC_ask_frecs_of_part(m.part).size(), records);
}

TEST(CopyBody, ExtractOfEveryFaceIsASolidThatABooleanCutsAndItSurvivesSaveAndReload)
{
  const ModelFixture m       = MakeCopiedBody("extract_closed");
  const tag_t        hole    = m.features[0];
  tag_t              extract = NULL_TAG;
  // All faces of the block together close a volume, so the result is a solid that can serve as the
  // target of a subtraction.
  ASSERT_EQ(EXTRBDY_create_frec(m.part, faces(FREC_ask_body_of_frec(m.base)), &extract), 0);
  // A tool block 20 x 20 x 40 standing at z = 10 on the centre, less the hole already in it.
  const tag_t tool =
      MODL_create_feature(m.part, BLOCK_feature_parms::ThisClassId, {0, 0, 10, 20, 20, 40});
  const tag_t subtract = ModlFeature::CreateBooleanFeature(
      m.part, ModlFeature::BooleanParameters::kSubtract, BREF_ask_bref_of_frec(extract),
      {BREF_ask_bref_of_frec(tool)});
  ASSERT_NE(subtract, NULL_TAG);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  // The tool spans z from 10 to 50 and the block ends at 30, so they overlap over 20 mm. The
  // hole's share of that is already empty: 8000 - 500 * pi, about 6429.2 mm3.
  const double cut = 20 * 20 * 20 - kPi * 25 * 20;
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(extract)), m.volume - cut, 1e-6 * m.volume);

  const tag_t part  = SaveAndReload(m.part, "extract_closed");
  const tag_t again = SameRecordIn(part, extract);
  ASSERT_TRUE(EXTRBDY_is_extracted_frec(again));
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(again)), m.volume - cut, 1e-6 * m.volume);
  FREC_ask_parms_of_frec(SameRecordIn(part, hole))->SetValue(HOLE_PARMS::kDiameter, 8);
  ASSERT_EQ(MODL_update_part(part, nullptr, true), 0);
  // Both the through hole and its share of the cut now use radius 4: 72000 - 480 * pi - (8000 -
  // 320 * pi), about 63497.3 mm3.
  const double volume = 60 * 40 * 30 - kPi * 16 * 30 - (20 * 20 * 20 - kPi * 16 * 20);
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(again)), volume, 1e-6 * volume);
  int type = 0;
  ASSERT_EQ(QB_BODY_ask_type(FREC_ask_body_of_frec(again), &type), 0);
  EXPECT_EQ(type, QB_BODY_type_solid);
}

TEST(CopyBody, CopiesAndTheirMapsSurviveSaveReloadAndUpdate)
{
  const ModelFixture m    = MakeCopiedBody("copy_saved");
  const tag_t        part = SaveAndReload(m.part, "copy_saved");
  const tag_t        copy = SameRecordIn(part, m.features[1]);
  const tag_t        base = SameRecordIn(part, m.base);
  // Run once straight after loading and once after the update, so a map that is lost in the file
  // is told apart from one that is lost in the rebuild.
  expectCompleteMaps(copy, FREC_ask_body_of_frec(base));
  FREC_ask_parms_of_frec(SameRecordIn(part, m.features[0]))->SetValue(HOLE_PARMS::kDiameter, 8);
  ASSERT_EQ(MODL_update_part(part), 0);
  // From radius 5 to 4 the copy gains 270 * pi mm3 of material.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(copy)) - m.volume, kPi * 9 * 30, 1e-6 * m.volume);
  expectCompleteMaps(copy, FREC_ask_body_of_frec(base));
}
