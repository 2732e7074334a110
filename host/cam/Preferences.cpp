#include "cam/Preferences.h"

namespace
{
struct Preferences
{
  bool useNameAsType = false;
  bool colour        = true;
  bool map           = false;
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

void CP_set_ftr_preferences(bool useFeatureNameAsType, bool assignColorAttribute, bool mapFeatures)
{
  preferences() = {useFeatureNameAsType, assignColorAttribute, mapFeatures};
}
