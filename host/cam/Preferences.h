#pragma once
// The customer defaults of feature recognition that the feature manager reads at each creation
// (CAM preferences of the session's site): whether a feature's name becomes its type, whether
// recognised features get a colour attribute, and whether the mapping rules run on them.
// Defaults: false, true, false; the setters exist for the site's settings and tests.
bool CP_ask_ftr_use_feature_name_as_type();
bool CP_ask_ftr_assign_color_attribute();
bool CP_ask_ftr_map_features();
void CP_set_ftr_preferences(bool useFeatureNameAsType, bool assignColorAttribute, bool mapFeatures);

// The customer defaults of the listing window and of feature group processing: whether the
// information window shows what a job writes (1, the default; 0 off), and how a feature process
// group hands its features to process generation (0, the default; 1 without sharing the processes
// of equal features). The rule of each value is the reader's.
int  CP_ask_display_info_window();
int  CCD_ask_display_info_window();
int  CCD_ask_feature_group_process_features();
void CP_set_listing_preferences(int displayInfoWindow, int featureGroupProcessFeatures);
