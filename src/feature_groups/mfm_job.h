#pragma once
// The feature manager job the host program runs on a part: what a user sees in the feature
// navigator. The setup's MCS filter (set first when an MCS is named), optionally new NC features
// of one type made on the part's bodies through the feature manager, every NC feature of the part
// with its type, source kind, number of geometry groups and whether the filter's MCS reaches it,
// the selection of the features named, the collinear hole groups of the part's features, and the
// update information listing when one was written.
//
// Entry with a C name, looked up by the host program after it loaded the library. The setup is
// the part's (the host makes one when the part has none). Answers 0; 2 for an MCS, type or
// feature the part does not know (nothing is changed then); 1 when the host or the kernel failed
// (reported to the host's error system; the features made before the failure are listed).

extern "C"
{
  // collinearTolerance below 0: no collinear groups asked for; createType null: nothing made.
  int MF_run_feature_manager(unsigned part, const char* mcsName, const char* const* selected,
                             int selectedCount, double collinearTolerance, int acrossBodies,
                             const char* createType);
}
