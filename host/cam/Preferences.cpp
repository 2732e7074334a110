/*
 * Keeps the preference values in one function-local static that the getters read and the setters
 * overwrite, so a change shows at the next call and lasts until the process ends.
 */
#include "cam/Preferences.h"

namespace
{
struct Preferences
{
  bool useNameAsType = false;
  bool colour        = true;
  bool map           = false;
  int  infoWindow    = 1;
  int  groupProcess  = 0;
};

Preferences& preferences()
{
  static Preferences values;
  return values;
}
} // namespace

bool CP_ask_ftr_use_feature_name_as_type()
{
  return preferences().useNameAsType;
}

bool CP_ask_ftr_assign_color_attribute()
{
  return preferences().colour;
}

bool CP_ask_ftr_map_features()
{
  return preferences().map;
}

// Replaces all three values at once; to change one, pass the current values of the others.
void CP_set_ftr_preferences(bool useFeatureNameAsType, bool assignColorAttribute, bool mapFeatures)
{
  Preferences& values  = preferences();
  values.useNameAsType = useFeatureNameAsType;
  values.colour        = assignColorAttribute;
  values.map           = mapFeatures;
}

int CP_ask_display_info_window()
{
  return preferences().infoWindow;
}

// Reads the same field as CP_ask_display_info_window, so the two answers cannot differ.
int CCD_ask_display_info_window()
{
  return preferences().infoWindow;
}

int CCD_ask_feature_group_process_features()
{
  return preferences().groupProcess;
}

void CP_set_listing_preferences(int displayInfoWindow, int featureGroupProcessFeatures)
{
  preferences().infoWindow   = displayInfoWindow;
  preferences().groupProcess = featureGroupProcessFeatures;
}
