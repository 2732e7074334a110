// Symbolic threads on a hole's wall: the thread's parameters, its cylindrical face and arcs, the
// face's threads, the thread following its hole through an update, and threads saved and
// reloaded.
#include "modl/SymbolicThread.h"

#include "HistoryTestUtils.h"
#include "kernel/vk.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "support/HistoryFixtures2.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::Test;

namespace
{
// Checks both end arcs of a thread against a radius in millimetres. A failed ASSERT leaves this
// helper alone, so the calling test goes on after it.
void expectArcs(tag_t thread, double radius)
{
  std::vector<THD_arc_t> arcs;
  ASSERT_EQ(THD_ask_thread_arcs(thread, &arcs), 0);
  ASSERT_EQ(arcs.size(), 2u);
  // From the hole's entry at the top, 15 down.
  const double z[2] = {20, 5};
  for (int i = 0; i < 2; ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_NEAR(arcs[i].centre[0], 0, 1e-9);
    EXPECT_NEAR(arcs[i].centre[1], 0, 1e-9);
    EXPECT_NEAR(arcs[i].centre[2], z[i], 1e-9);
    // The axis points down, from the entry into the hole.
    EXPECT_NEAR(arcs[i].axis[2], -1, 1e-12);
    EXPECT_NEAR(arcs[i].radius, radius, 1e-12);
    // The arc is a live edge of a wire the thread made.
    ASSERT_NE(arcs[i].edge, NULL_TAG);
    // Both the edge and the wire that holds it must answer the thread as their feature, so either
    // one leads back to the record.
    EXPECT_EQ(MODL_ask_feature_of_rm_entity(arcs[i].edge), thread);
    const tag_t wire = ES_solid_ask_body(arcs[i].edge);
    EXPECT_EQ(MODL_ask_feature_of_rm_entity(wire), thread);
    QB_BOX_t box{};
    ASSERT_EQ(QB_TOPOL_find_box(arcs[i].edge, &box), 0);
    // The kernel's box is in metres and the arc data in millimetres, hence the division: radius 5
    // gives a box 0.01 wide. The first three box values are the low corner, the next three the
    // high one.
    EXPECT_NEAR(box.coord[3] - box.coord[0], 2 * radius / 1000, 1e-9);
    // The circle lies flat, so its low z is the arc's height: 0.02 at the entry and 0.005 at the
    // far end.
    EXPECT_NEAR(box.coord[2], z[i] / 1000, 1e-9);
  }
  // Two wires, and nothing else besides the plate.
  EXPECT_EQ(MODL_ask_history_bodies(PART_ask_part_of_object(thread)).size(), 3u);
}
} // namespace

TEST(SymbolicThread, ThreadAnswersItsParametersFaceAndArcs)
{
  const ModelFixture m    = MakeThreadedHole("thread");
  const tag_t        hole = m.features[0], thread = m.features[1];
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), m.volume, 1e-6 * m.volume);
  EXPECT_TRUE(THD_is_symb_thd_frec(thread));
  EXPECT_FALSE(THD_is_symb_thd_frec(hole));
  EXPECT_EQ(FREC_ask_parent(thread), hole);

  THD_symb_thd_parms_t parms;
  ASSERT_EQ(THD_get_symb_thd_parms(thread, &parms), 0);
  EXPECT_EQ(parms.texts.at(0).str(), "Metric");
  EXPECT_EQ(parms.texts.at(1).str(), "Cut");
  EXPECT_EQ(parms.texts.at(2).str(), "M10x1.5");
  EXPECT_EQ(parms.ints.at(3), 1);
  EXPECT_EQ(parms.major_dia, 10);
  EXPECT_EQ(parms.pitch, 1.5);
  EXPECT_EQ(parms.length, 15);

  tag_t face = NULL_TAG;
  ASSERT_EQ(FEAT_ask_cyl_face_of_thread(thread, &face), 0);
  std::vector<tag_t> wall;
  FEAT_ask_kt_faces_of_frec(m.part, hole, wall);
  ASSERT_EQ(wall.size(), 1u);
  EXPECT_EQ(face, wall[0]);
  // The parameters keep a reference to the face rather than the face's tag, and it must resolve to
  // the same wall that the hole answers.
  EXPECT_EQ(ASSO_ask_kt_eid_of_fref(parms.cyl_face), face);
  ASSERT_EQ(parms.entries.size(), 1u);
  EXPECT_EQ(parms.entries[0], std::vector<tag_t>{face});
  // The same link asked from the other end, from the face to its thread.
  EXPECT_EQ(THD_ask_threads_on_face(face), std::vector<tag_t>{thread});
  EXPECT_EQ(THD_ask_thread_data_for_face(face), thread);
  expectArcs(thread, 5);
  SYMB_THD_geom geom;
  ASSERT_EQ(SYMB_THD_ask_geom(thread, &geom), 0);
  EXPECT_EQ(geom.thread, thread);
  EXPECT_EQ(geom.arcs.size(), 2u);

  // Suppression hides the thread from its face at once, before an update is run. After the update
  // the wires are gone and the plate is the one body left; the arcs can still be asked for, but
  // have no edge.
  SUP_set_suppress_frec(thread, true);
  EXPECT_TRUE(THD_ask_threads_on_face(face).empty());
  ASSERT_EQ(MODL_update_part(m.part), 0);
  ASSERT_EQ(THD_ask_thread_arcs(thread, &geom.arcs), 0);
  EXPECT_EQ(geom.arcs.at(0).edge, NULL_TAG);
  EXPECT_EQ(MODL_ask_history_bodies(m.part).size(), 1u);
}

TEST(SymbolicThread, AThreadWhoseFaceIsGoneFailsAndComesBackWithIt)
{
  const ModelFixture m = MakeThreadedHole("thread_gone");
  // With the hole suppressed its wall is not built, and the thread has no face to stand on. The
  // suppressed hole does not count as a failure, so the thread is the single entry.
  SUP_set_suppress_frec(m.features[0], true);
  std::vector<MODL_update_failure_t> failures;
  EXPECT_EQ(MODL_update_part(m.part, &failures), 1);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].frec, m.features[1]);
  EXPECT_NE(failures[0].message.find("face"), std::string::npos);
  // The thread itself is not touched: restoring its hole and updating is enough to bring it back.
  SUP_set_suppress_frec(m.features[0], false);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  expectArcs(m.features[1], 5);
}

TEST(SymbolicThread, ThreadFollowsItsHoleThroughUpdateSaveAndReload)
{
  const ModelFixture m = MakeThreadedHole("thread_saved");
  FREC_ask_parms_of_frec(m.features[0])->SetValue(HOLE_PARMS::kDiameter, 8.4);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  tag_t face = NULL_TAG;
  ASSERT_EQ(FEAT_ask_cyl_face_of_thread(m.features[1], &face), 0);
  ASSERT_NE(face, NULL_TAG);
  EXPECT_NEAR(CylinderOf(face).radius, 4.2, 1e-9);
  // The wall is now at 4.2, but the arcs stay at 5: they follow the thread's major diameter of 10,
  // not the hole's diameter.
  expectArcs(m.features[1], 5);

  const tag_t          part   = SaveAndReload(m.part, "thread_saved");
  const tag_t          thread = SameRecordIn(part, m.features[1]);
  THD_symb_thd_parms_t parms;
  ASSERT_EQ(THD_get_symb_thd_parms(thread, &parms), 0);
  EXPECT_EQ(parms.texts.at(2).str(), "M10x1.5");
  ASSERT_EQ(MODL_update_part(part, nullptr, true), 0);
  // This replaces the tag from the saved part with one from the loaded part, so the query back to
  // the thread tests the link within the loaded part.
  ASSERT_EQ(FEAT_ask_cyl_face_of_thread(thread, &face), 0);
  EXPECT_EQ(THD_ask_thread_data_for_face(face), thread);
  expectArcs(thread, 5);
}

TEST(SymbolicThread, ThreadsThatCannotBeMadeAreRefused)
{
  const ModelFixture m = MakeThreadedHole("thread_refused");
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(FREC_ask_body_of_frec(m.base), faces);
  tag_t planar = NULL_TAG, wall = NULL_TAG;
  // A radius above zero marks the cylindrical wall, and anything else counts as planar. The
  // conditional picks the variable to assign, so the last face of each kind is kept.
  for (tag_t f : faces)
    (CylinderOf(f).radius > 0 ? wall : planar) = f;
  // Major diameter, minor diameter and pitch come first, the length is fifth and the rotation
  // last; the rows below change these by position.
  const std::vector<double> good = {10, 8.376, 1.5, 60, 15, 1, 1};
  struct Case
  {
    const char*         name;
    tag_t               face;
    std::vector<double> values;
  };
  // Each row breaks one thing and keeps the rest good, so an error can be put down to that one
  // rule. In the second row, for example, the minor diameter of 11 exceeds the major diameter of
  // 10.
  const Case        cases[] = {{"planar face", planar, good},
                               {"minor above major", wall, {10, 11, 1.5, 60, 15, 1, 1}},
                               {"no length", wall, {10, 8.376, 1.5, 60, 0, 1, 1}},
                               {"rotation 3", wall, {10, 8.376, 1.5, 60, 15, 1, 3}},
                               {"too few values", wall, {10, 8.376}}};
  // The count must be the same after the five refusals, so no attempt may leave a record behind.
  const std::size_t before  = FREC_ask_frecs_of_part(m.part).size();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    try
    {
      THD_create_symb_thd(c.face, c.values, "Metric", "Cut", "M10");
      ADD_FAILURE() << "no error";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), Modl::kErrorBadParameter);
    }
  }
  EXPECT_EQ(FREC_ask_frecs_of_part(m.part).size(), before);
}
