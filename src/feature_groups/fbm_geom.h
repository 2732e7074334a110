#pragma once
// fbm_geom: the classification of a feature geometry group's NC features. Features whose
// criteria carry equal values (numbers within the number tolerance, texts without regard to case)
// form one class; the customer's exit "kt_fbm_classifyFeatures" may replace the result; features
// the group's tool axis cannot reach are removed. Each class later gets its own group.
//
// The result is a ring structure in the caller's pool: a supergroup (kind 2) whose nodes carry
// the classes (kind 2, main data the class's criteria values), whose nodes carry one type ring
// (kind 1, main data a cell with the FBM_geom_type) per kind of NC feature, whose nodes carry a
// cell with a feature tag. Deleting a ring never frees what hangs on it.
#include "sys/Ring.h"
#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

class PARAM;

namespace Vorn
{
namespace Cam
{
class IAttribute;
}
class NCFEAT;
class FBM_geom;

// Kinds of NC feature in a group, visited in this order.
enum FBM_geom_type
{
  FBM_geom_user_defined = 1,
  FBM_geom_standard     = 2,
  FBM_geom_edge         = 3,
  FBM_geom_face         = 4,
  FBM_geom_point        = 5,
  FBM_geom_arc          = 6,
  FBM_geom_mfgftr       = 7,
};

struct FBM_geom_criterion_s
{
  UString name;
  int     type; // IValue::ValueType
  bool    logical;
  int     integer;
  double  real;
  UString string;
};

struct FBM_geom_criteria_s
{
  int                   count;
  FBM_geom_criterion_s* items;
};

// The NC features of one kind of the group, in list order.
void FBM_geom_ask_nc_features(PARAM* group, int type, std::vector<tag_t>& tags);
} // namespace Vorn

void           FBM_geom_classify(PARAM* group, RING_header_s* supergroup);
void           FBM_geom_classify_by_accessibility(PARAM* group);
RING_header_s* FBM_geom_create_a_supergroup(PARAM* group, CMEM_pool_s* pool);
RING_header_s* FBM_geom_get_nc_features(PARAM* group, CMEM_pool_s* pool);
bool           FBM_geom_is_accessible_along(PARAM* group, tag_t feature, const double axis[3]);

// A new class with the criteria values of cls holding only the features reachable along the
// axis; the others leave the group. cls itself when it is null or empty.
RING_header_s* FBM_geom_split_group_by_accessibility(PARAM* group, const double axis[3],
                                                     RING_header_s* cls);

// Reading a class.
int  FBM_geom_ask_count_of_nc_features(PARAM* group);
void FBM_geom_ask_attributes(RING_header_s* group, std::vector<Vorn::UString>& names);
const Vorn::FBM_geom_criteria_s* FBM_geom_ask_criteria(RING_header_s* group);
int                              FBM_geom_ask_type_of_ring(RING_header_s* typeRing);
tag_t                            FBM_geom_ask_tag_of_node(RING_node_s* node);
RING_node_s* FBM_geom_ask_next_node(PARAM* group, RING_header_s* ring, RING_node_s* node);
RING_node_s* FBM_geom_ask_prev_node(PARAM* group, RING_header_s* ring, RING_node_s* node);
void         FBM_geom_move_a_group_node(PARAM* group, RING_header_s* from, RING_node_s* node,
                                        RING_header_s* to);
// A supergroup of one class without criteria per list with features, each tag in the kind of
// its feature; null for no lists.
RING_header_s* FBM_geom_cre_sprgrp_from_lists(PARAM* group, int count, const int* counts,
                                              const tag_t* const* lists, CMEM_pool_s* pool);
// The attributes every feature of the group has (same name and value kind), copies owned by the
// group with the values of the first feature; never the coordinate-system attributes. In
// descending collating order of their names.
void FBM_geom_get_list_of_criteria(PARAM* group, std::vector<Vorn::Cam::IAttribute*>& out);
// The criterion of the class named (without regard to case) when it is of the kind; 0, 0.0,
// null or false otherwise. The text is a copy the caller frees (SM_free).
int    FBM_geom_ask_attr_int_value(PARAM* group, RING_header_s* cls, const char* name);
double FBM_geom_ask_attr_double_value(PARAM* group, RING_header_s* cls, const char* name);
char*  FBM_geom_ask_attr_string_value(PARAM* group, RING_header_s* cls, const char* name);
bool   FBM_geom_ask_attr_logical_value(PARAM* group, RING_header_s* cls, const char* name);
// Gives back what the module allocated for the class or supergroup in its pool.
void FBM_geom_delete_group(PARAM* group, RING_header_s* cls);
void FBM_geom_delete_supergroup(PARAM* group, RING_header_s* supergroup);
// Removes every feature of the class from the group; the rings stay.
void           FBM_geom_delete_ncfeat_objects_of_group(PARAM* group, RING_header_s* cls);
RING_node_s*   FBM_geom_ask_node_with_entity(PARAM* group, RING_header_s* cls, tag_t entity);
RING_header_s* FBM_geom_ask_group_with_entity(PARAM* group, RING_header_s* supergroup,
                                              tag_t entity);
void           FBM_geom_move_all_group_nodes(PARAM* group, RING_header_s* from, RING_header_s* to);
bool           FBM_geom_is_csys_attribute(const Vorn::UString& name);
bool           FBM_geom_remove_nc_feature(PARAM* group, Vorn::NCFEAT* feature);
int            FBM_geom_get_update_status(PARAM* group);
bool           FBM_geom_is_hole_feature_record(const char* typeName);
// The group's information listing in the listing window (what the group's dump shows).
void FBM_geom_write_group_listing(Vorn::FBM_geom* group);
