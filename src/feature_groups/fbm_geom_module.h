#pragma once
// Module functions of the feature geometry groups beside the classification (fbm_geom.h): the
// feature types of a template spanning several, the access vectors copied between groups, the
// kinds of feature a group keeps, and a group filled from a class or from the work part.
#include "sys/Point3.h"
#include "sys/Ring.h"
#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

class PARAM;
namespace Vorn
{
class NCFEAT;
}

// The feature types of a template that spans several: the texts of parameter 5226, or for a
// group the rule language adopted, its rule-language list "feature_types".
void FBM_geom_ask_multiple_types(PARAM* group, std::vector<Vorn::UString>& types);

// The access vectors of the source group's representative feature of each kind, mapped onto the
// target group's representative of the kind (0 where a direction has no counterpart there).
void FBM_geom_copy_access_vectors(PARAM* source, PARAM* target);
// Every representative feature of the group drops the access vectors it keeps for param.
void FBM_geom_remove_access_vectors(PARAM* group, PARAM* param);
// The group keeps no feature of the kinds it has that are not among the given ones.
void FBM_geom_clear_other_types(PARAM* group, int count, const int* kinds);
// The group's features of each kind of the class become the class's (per kind in ring order,
// the source's per-object data copied onto them, the criteria values taken from the first); a
// null or empty class empties the group.
void FBM_geom_set_nc_features_from_group(PARAM* group, RING_header_s* cls, tag_t source);
// Fills an empty group: the feature manager's selection (its first feature gives the group its
// type), else the features of the group's type made on its bodies and cut areas.
void FBM_geom_create_nc_features(PARAM* group);

// Manual holes: NC features "MANUAL_HOLE" made on one entity, a point, an arc, or an edge that is
// circular or bounds a cylindrical face. Their hole point (its top) is in part units: a point's
// position, an arc's or circular edge's centre, else the end of the edge's cylindrical face on
// the edge's side.
bool               FBM_geom_is_manual_hole_valid(PARAM* group, tag_t entity);
Vorn::Math::Point3 FBM_geom_ask_manual_hole_point(tag_t entity);
// Whether a feature of the group holds the entity or has its top within 1e-10 of the entity's.
bool FBM_geom_has_manual_hole_top(PARAM* group, tag_t entity);
// The new manual hole of the group on the entity; null when the entity is none for a manual hole
// or the group has a hole at its top already.
Vorn::NCFEAT* FBM_geom_add_manual_hole(PARAM* group, tag_t entity);
Vorn::NCFEAT* FBM_geom_ask_manual_hole(PARAM* group, tag_t entity);
bool          FBM_geom_is_manual_hole(PARAM* group, tag_t entity);
// The hole point of the feature's one entity; the origin unless it has exactly one.
Vorn::Math::Point3 FBM_geom_ask_manual_hole_top(PARAM* group, Vorn::NCFEAT* feature);

// The group's live solid bodies of its part geometry (3000) and sheet bodies of its cut areas
// (3008), in list order.
std::vector<tag_t> FBM_geom_get_list_of_bodies(PARAM* group);
std::vector<tag_t> FBM_geom_get_list_of_cut_areas(PARAM* group);
// The group takes the work part's NC features of its type that no other group holds (of the
// feature manager's selection when there is one), each with the per-object data of the group's
// first feature of its kind, drops those its tool axis cannot reach and classifies into the
// supergroup (nothing for a null supergroup).
void FBM_geom_reclassify(PARAM* group, RING_header_s* supergroup);
// The classes the group's criteria make of the features (each accepted feature joins the group
// for the classification only): per class its feature tags; whether there is a class.
bool FBM_geom_classify_feature_list(PARAM* group, const std::vector<tag_t>& tags,
                                    std::vector<std::vector<tag_t>>& classes);
