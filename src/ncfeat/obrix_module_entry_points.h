#pragma once
// Module entry points that the host calls by name: relabelling of the hole features that a
// mould-design or progressive-die application left in a part as modelling features, from a
// spreadsheet, and the hole diameter and depth that relabelling writes on their cylindrical faces.
//
// A hole is known by a string user attribute of one of its faces whose title begins with
// "QJ_HOLE" or "VTL_HOLE" (case matters). The spreadsheet maps the titles of a feature's faces to
// its new name; it is outside input, so a match that names nothing leaves the feature as it is.
// The diameter and depth are real user attributes "<title>_DIA" and "<title>_DEPTH" in part units.
// Nothing here sets an undo mark; debug lines go to the system log under the debug flag "obrix".

#include "sys/Types.h"
#include "sys/UString.h"

#include <cstdint>

struct SSP;

// Which added attribute OBRIX_ask_added_sys_attr reads.
enum OBRIX_added_sys_attr_e : int
{
  OBRIX_added_sys_attr_diameter = 0, // "<title>_DIA"
  OBRIX_added_sys_attr_depth    = 1, // "<title>_DEPTH"
};

// Relabels the part's subtraction metafeatures and its simple, countersunk and counterbored holes
// with a hole title from the spreadsheet: the titles of a feature's faces (at most seven) are
// matched under lookupArgument, and the first value under valueArgument, upper-cased, becomes the
// feature's name; its cylindrical faces then get their diameter and depth attributes. Answers the
// number of features relabelled.
std::int32_t OBRIX_relabel_features(tag_t part, const SSP* spreadsheet,
                                    const UString& lookupArgument, const UString& valueArgument);
// OBRIX_relabel_features over every loaded part; the sum of the counts.
std::int32_t OBRIX_relbl_all_ftrs_in_world(const SSP* spreadsheet, const UString& lookupArgument,
                                           const UString& valueArgument);
// The added attribute of the face's hole title: true and its value, else false and 0.0. Another
// kind is an internal error.
bool OBRIX_ask_added_sys_attr(tag_t face, OBRIX_added_sys_attr_e kind, double* value);
