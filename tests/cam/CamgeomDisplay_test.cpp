#include "cam/CamgeomDisplay.h"

#include "part/Display.h"

#include <gtest/gtest.h>

using Vorn::Display::Recorder;

// Feature geometry shown highlighted under one label, then back in its own colour, as a feature's
// temporary highlight does it.
TEST(CamgeomDisplay, EntitiesGoUnderTheOpenLabel)
{
  Recorder::Get().Clear();
  const int label = DSS_TEMP_new_label();
  CAMGEOM_display_entity(nullptr, nullptr, 11, CCD_ask_ftr_geometry_color(), 2);
  CAMGEOM_display_entity(nullptr, nullptr, 12, CCD_ask_ftr_geometry_color(), 2);
  CAMGEOM_display_entity(nullptr, nullptr, NULL_TAG, 5, 2);
  DSS_TEMP_end_label();
  CAMGEOM_display_entity(nullptr, nullptr, 11, 0, 3);

  const auto* open = Recorder::Get().FindLabel(label);
  ASSERT_NE(open, nullptr);
  ASSERT_EQ(open->items.size(), 2u) << "a null entity shows nothing";
  EXPECT_EQ(open->items[1].entity, 12u);
  EXPECT_EQ(open->items[1].colour, 36);
  EXPECT_EQ(open->items[1].mode, 2);
  const auto& loose = Recorder::Get().FindLabel(0)->items;
  ASSERT_EQ(loose.size(), 1u);
  EXPECT_EQ(loose[0].mode, 3);
  Recorder::Get().Clear();
}
