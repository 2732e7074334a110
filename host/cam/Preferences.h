#pragma once
// The customer defaults of feature recognition that the feature manager reads at each creation
// (CAM preferences of the session's site): whether a feature's name becomes its type, whether
// recognised features get a colour attribute, and whether the mapping rules run on them.
// Defaults: false, true, false; the setters exist for the site's settings and tests.
bool CP_ask_ftr_use_feature_name_as_type();
bool CP_ask_ftr_assign_color_attribute();
bool CP_ask_ftr_map_features();
void CP_set_ftr_preferences(bool useFeatureNameAsType, bool assignColorAttribute, bool mapFeatures);
