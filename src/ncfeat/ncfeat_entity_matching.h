#pragma once
// Correspondence between the faces, edges and curves of two modelling feature records (a feature
// and its copy, a pattern instance and its master, the members of a copied feature group), as a
// map from each reference object and entity of the source record to the matching one of the
// target record: face reference to face reference, edge reference to edge reference, the kernel
// entity behind each to the entity behind its match, and records to records.
//
// Faces and edges correspond through their history labels (modl/FaceLabels.h): a label of the
// source record names the target's entity of the same number. An edge whose label has no
// counterpart is matched through its adjacent faces when their images are known. Labels without a
// counterpart, missing references and records of other kinds add nothing; nothing is reported and
// no state is kept between calls.

#include "sys/Types.h"

#include <map>

// The correspondence: source object or entity -> target object or entity.
using NCFEAT_object_map_t = std::map<tag_t, tag_t>;

// The records and the map a per-reference step works on.
struct NCFEAT_map_context_s
{
  tag_t                source = NULL_TAG;
  tag_t                target = NULL_TAG;
  NCFEAT_object_map_t* map    = nullptr;
};

// Adds the correspondences of source towards target to map: feature groups member by member,
// instance sets instance by instance, meta records face by face, threads entity by entity, any
// other record by its face and edge labels.
void NCFEAT_map_frec_entities(tag_t source, tag_t target, NCFEAT_object_map_t& map);
// Pairs the members of two feature groups in history order, up to the shorter group.
void NCFEAT_map_group_members(tag_t sourceGroup, tag_t targetGroup, NCFEAT_object_map_t& map);
// One face reference of the source: its label taken to the target record.
void NCFEAT_map_fref(tag_t fref, const NCFEAT_map_context_s& context);
// One edge reference of the source: its label taken to the target record, else through its faces.
void NCFEAT_map_eref(tag_t eref, const NCFEAT_map_context_s& context);
// An edge matched through the images of its two faces: the first edge of an image face that is
// not matched yet and whose faces come from records of the same kinds as the edge's faces, else
// the first such edge. Nothing for an edge between two faces of one record.
void NCFEAT_map_eref_by_faces(tag_t eref, NCFEAT_object_map_t& map);
// Inserts source -> target and the pair of the edges behind them (replacing earlier entries).
void NCFEAT_map_eref_pair(NCFEAT_object_map_t& map, tag_t source, tag_t target);
// The first instance of the first transform instance set of the record's initial master; the
// record itself when it is no instance or there is no such set.
tag_t NCFEAT_ask_initial_instance_frec(tag_t frec);
// Value -> key for every entry; the first key (in key order) seen for a value wins.
NCFEAT_object_map_t NCFEAT_invert_object_map(const NCFEAT_object_map_t& map);
// Sorts records by their history order (time stamp); nothing for a null array or a count below 1.
void NCFEAT_sort_frecs(tag_t* frecs, int count);
