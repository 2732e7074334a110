/*
 * Checks the stored display state of objects and the calls that go to the screen. State such as
 * colour, layer and blanking is written and read back through functions on tags and takes part in
 * undo. Calls that would draw, highlight or regenerate are observed through one shared recorder,
 * which the fixture clears before and after a test. Temporary items are gathered under whichever
 * label is open, so the order of opening, drawing and closing decides where they end up.
 */
#include "part/Display.h"

#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "support/KernelFixtures.h"

#include <gtest/gtest.h>

using namespace Vorn;
using Vorn::Display::Recorder;

namespace
{
class DisplayTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    OM::ResetSessionForTesting();
    Recorder::Get().Clear();
    PART_create_part("plate", PART_millimetres);
    m_body = Vorn::Test::MakeBlockWithThroughHole(Vorn::Test::kMillimetre.partToKernel).body;
    m_item = OM::ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 1, nullptr)->Tag();
  }
  void TearDown() override
  {
    Recorder::Get().Clear();
    OM::ResetSessionForTesting();
  }

  // The body stands for shown geometry, the item for an ordinary object; both are remade for each
  // test.
  tag_t m_body = NULL_TAG, m_item = NULL_TAG;
};
} // namespace

// A preview body made the way the CAM side makes one: taken over, coloured, blanked, parked.
TEST_F(DisplayTest, StoredStateReadsBackAndUndoes)
{
  const tag_t preview = ASSO_reassign_preview_body(m_body);
  // Taking over a body returns the same tag, so no copy is made.
  ASSERT_EQ(preview, m_body);
  EXPECT_EQ(ASSO_reassign_preview_body(NULL_TAG), NULL_TAG);
  EXPECT_EQ(ES_ask_entity_layer(preview), 1);
  EXPECT_FALSE(ES_is_blanked(preview));

  const int colour = COLOR_ask_closest_color_in_displayed_part(126);
  // 126 comes back unchanged, whereas 400 below is turned into 216.
  EXPECT_EQ(colour, 126);
  EXPECT_EQ(COLOR_ask_closest_color_in_displayed_part(400), 216);
  ASSERT_EQ(ES_write_color(preview, colour), 0);
  ASSERT_EQ(ES_write_translucency(preview, 30), 0);
  ASSERT_EQ(ES_set_blank_status(preview, true), 0);
  ASSERT_EQ(ES_set_layer(preview, 257), 0);
  ASSERT_EQ(ES_set_hidden_in_view(m_item, VIEW_ask_work_view_sequence(), true), 0);
  DSS_REGEN_regen_object(preview);

  EXPECT_EQ(ES_ask_color(preview), 126);
  EXPECT_EQ(ES_ask_translucency(preview), 30);
  EXPECT_TRUE(ES_is_blanked(preview));
  EXPECT_EQ(ES_ask_entity_layer(preview), 257);
  // Hiding applies to one view: the work view is number 1 here, and view 2 is unaffected.
  EXPECT_TRUE(ES_is_hidden_in_view(m_item, 1));
  EXPECT_FALSE(ES_is_hidden_in_view(m_item, 2));
  EXPECT_EQ(Recorder::Get().regenerated, (std::vector<tag_t>{preview}));

  // Refused arguments change nothing.
  EXPECT_EQ(ES_set_layer(preview, 0), 1);
  // Layer 257 was accepted above, so 258 is the first one past the top, as 0 lies below the
  // bottom. A result of 1 means refused, 0 means done.
  EXPECT_EQ(ES_set_layer(preview, 258), 1);
  EXPECT_EQ(ES_write_translucency(preview, 101), 1);
  EXPECT_EQ(ES_set_blank_status(NULL_TAG, true), 1);
  EXPECT_EQ(ES_ask_entity_layer(preview), 257);

  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "show", &mark), 0);
  ASSERT_EQ(ES_set_blank_status(preview, false), 0);
  LAYER_set_global_work(5);
  // Moves the body from layer 257 to 5, giving the undo a real change to take back.
  ASSERT_EQ(ES_set_layer(preview, LAYER_ask_global_work()), 0);
  ES_write_color(m_item, 77);
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_TRUE(ES_is_blanked(preview));
  EXPECT_EQ(ES_ask_entity_layer(preview), 257);
  // The item had no colour written before the mark, so it returns to 0.
  EXPECT_EQ(ES_ask_color(m_item), 0);
}

TEST_F(DisplayTest, PreviewBlankingIsRecordedPerCall)
{
  const tag_t other = Vorn::Test::MakeFrustum(Vorn::Test::kMillimetre.partToKernel).body;
  ASSO_blank_or_unblank_preview_bodies(true, {m_body, other});
  ASSO_blank_or_unblank_preview_bodies(false, {other});
  // The recorder keeps one entry per call with its full list of bodies, not one entry per body.
  const auto& calls = Recorder::Get().previewBlankCalls;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].blank);
  EXPECT_EQ(calls[0].bodies, (std::vector<tag_t>{m_body, other}));
  EXPECT_FALSE(calls[1].blank);
  // The calls also change the stored state. The second body was blanked and then unblanked, and
  // the later call decides.
  EXPECT_TRUE(ES_is_blanked(m_body));
  EXPECT_FALSE(ES_is_blanked(other));
}

// Labels collect what is shown while they are open and are deleted in the order asked.
TEST_F(DisplayTest, TemporaryLabelsCollectItemsAndDeleteInOrder)
{
  const DSS_view_spec_t all{0, -1};
  // The label stays open until the matching end call, and items drawn in between are filed under
  // it.
  const int             first = DSS_TEMP_new_label();
  DSS_TEMP_display_entity(m_item, 36, 2);
  DSS_TEMP_end_label();
  const int         second    = DSS_TEMP_new_label();
  const double      origin[3] = {1, 2, 3};
  const double      matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const char* const axes[3]   = {"X", "Y", "Z"};
  DSS_TEMP_display_coordinate_system(&all, 4, origin, matrix, 1.0, axes);
  conehead_param_t cone{-3, 0.6, 1.0, 0.05, 0, 1, 0, {0, 0, 5}, {0, 0, 1}, 0, "Z"};
  base_Display_DrawLabConeHead(&cone);
  const double at[3] = {4, 5, 6};
  DSS_TEMP_display_text(&all, at, "3", 0.125, CCD_ask_hole_boss_geo_col());
  DSS_TEMP_end_label();
  // Label 0 collects what is drawn while no label is open.
  DSS_TEMP_display_entity(m_body, 0, 3); // no label open: label 0

  const Recorder& r = Recorder::Get();
  ASSERT_NE(first, second);
  // FindLabel returns a pointer, so the contents are examined before the labels are deleted
  // further down.
  ASSERT_EQ(r.FindLabel(first)->items.size(), 1u);
  EXPECT_EQ(r.FindLabel(first)->items[0].entity, m_item);
  EXPECT_EQ(r.FindLabel(first)->items[0].mode, 2);
  const auto& items = r.FindLabel(second)->items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].kind, Display::TempKind::CoordinateSystem);
  // The three axis names are joined with spaces into one text.
  EXPECT_EQ(items[0].text, "X Y Z");
  EXPECT_DOUBLE_EQ(items[0].origin[2], 3.0);
  EXPECT_EQ(items[1].kind, Display::TempKind::ConeHead);
  EXPECT_EQ(items[1].text, "Z");
  EXPECT_DOUBLE_EQ(items[1].direction[2], 1.0);
  EXPECT_EQ(items[2].kind, Display::TempKind::Text);
  EXPECT_EQ(items[2].text, "3");
  EXPECT_DOUBLE_EQ(items[2].size, 0.125);
  EXPECT_EQ(items[2].colour, 108);
  EXPECT_EQ(r.FindLabel(0)->items.size(), 1u);

  // Deleted in the reverse of the order of creation, so the record below shows the order of the
  // requests.
  EXPECT_EQ(DSS_TEMP_delete_by_label(second, &all, 1), 0);
  EXPECT_EQ(DSS_TEMP_delete_by_label(first, &all, 1), 0);
  EXPECT_EQ(DSS_TEMP_delete_by_label(first, &all, 1), 1) << "a label goes once";
  // Label 0 cannot be deleted. Of the four requests only the two that succeeded are recorded.
  EXPECT_EQ(DSS_TEMP_delete_by_label(0, &all, 1), 1);
  EXPECT_EQ(r.deletedLabels, (std::vector<int>{second, first}));
}

TEST_F(DisplayTest, HighlightingThroughListsAndContexts)
{
  DSS_HILT_highlight_list({m_item, m_body}, 2);
  EXPECT_TRUE(Recorder::Get().IsHighlighted(m_body));

  // Built with false, the context removes highlighting: the same call that would highlight a body
  // now clears it.
  const Display::HighlightContext   off(false);
  const Display::IHighlightContext& context = off;
  context.Start();
  EXPECT_TRUE(context.IsUnhighlight());
  // The highlighter is borrowed from the context and has to be given back to it after use.
  Display::IHighlighter* highlighter = context.GetHighlighter();
  DSS_HILT_highlight_in_context(highlighter, m_body);
  context.ReleaseHighlighter(highlighter);

  const Recorder& r = Recorder::Get();
  EXPECT_EQ(r.contextStarts, 1);
  EXPECT_FALSE(r.IsHighlighted(m_body));
  EXPECT_TRUE(r.IsHighlighted(m_item));
  // The list of two made two entries and the context call a third, so index 2 is the one that came
  // through the context.
  ASSERT_EQ(r.highlights.size(), 3u);
  EXPECT_STREQ(r.highlights[2].via, "context");
  // With 3 in place of the 2 used above, the list call takes the highlight away. The reference r
  // sees this because it refers to the live recorder.
  DSS_HILT_highlight_list({m_item}, 3);
  EXPECT_FALSE(r.IsHighlighted(m_item));
  EXPECT_EQ(CCD_ask_ftr_geometry_color(), 36);
}
