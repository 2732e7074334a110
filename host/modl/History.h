#pragma once
// The modelling history of a part: making records and updating the part's bodies from them.
//
// Creating a record puts it at the end of its part's history, out of date; MODL_update_part builds
// it. A record's parameters, an expression they are bound to, or its suppression may change at
// any time; the next update replays the history from the first record that changed. Records
// before it are not touched, and the kernel is taken back to the state it had just before that
// record was built (a rollback mark per record), so the faces that the replayed records do not
// change keep their tags and the records' faces come back with their labels (FaceLabels.h).
//
// The rollback marks are the session's: while any change to another part's bodies has been made
// after a record's mark, going back to it would undo that change too, so the update then
// rebuilds the part's history from the start instead (all its faces get new tags, labels are kept).
// The same happens after a part is loaded, when there are no marks yet: the loaded bodies stand as
// they were saved until something changes.
//
// What refers to a face, edge or body of the history survives the replay: a face or edge the replay
// makes anew stands for the old one of the same label, a body for the old one of the same record
// (and place among its bodies). Before the old objects are deleted, the references held to them
// are transferred onto these successors (PART_transfer_references: each holder says whether its
// reference follows) and each successor that took references is reported changed (flags 0x3,
// geometry and topology), so its holders hear that it was built again. Where the face or edge was
// split, the first piece in kernel order takes them; without a successor (the record failed or is
// suppressed) the references stay and the deletion cuts them as usual.
//
// A record that fails to build is rolled back, marked failed with the reason
// (FEAT_ask_object_status, FREC_ask_failure_message) and reported in the system log; the records
// after it are still built where they can be: a record on a failed record's body fails as well, one
// on another body builds.

#include "sys/Types.h"
#include "sys/UString.h"

#include <string>
#include <vector>

// One record that failed in an update.
struct MODL_update_failure_t
{
  tag_t       frec = NULL_TAG;
  std::string name;    // displayed name
  std::string message; // why
  int         code = 0; // the build's code
};

// A new record of the part with parameters of the class (values in part units, in the class's
// parameter order), working on parent's body (NULL_TAG for a record that makes its own body),
// sweeping profile (a sketch record, sweeps only). Raises Modl::kErrorBadParameter or
// kErrorWrongPart for a bad class, count, parent or profile; nothing is created then.
tag_t MODL_create_feature(tag_t part, int parmsClassId, const std::vector<double>& values,
                          tag_t parent = NULL_TAG, tag_t profile = NULL_TAG);

// Updates the part's bodies from its history. Answers the number of records that failed (listed in
// failures when given). rebuildAll replays the whole history.
int MODL_update_part(tag_t part, std::vector<MODL_update_failure_t>* failures = nullptr,
                     bool rebuildAll = false);

// The record is built again at the next update, with the records after it (its parameters changed
// in a way its values do not show: a new source, say). Raises kErrorNotARecord.
void MODL_mark_out_of_date(tag_t frec);
// Moves the record in its part's history: placement 2 directly after target, 1 directly before.
// Its time stamp (and so its labels) stays; the part is built again from the start at the next
// update. Raises kErrorNotARecord, kErrorWrongPart for records of two parts and
// kErrorBadParameter for another placement or a record moved next to itself.
void MODL_reorder_feature(tag_t frec, tag_t target, int placement);
// The body a record's faces are in: the body made by the root of its parent chain (a sketch: its
// wire body; NULL_TAG for records without geometry or whose body does not exist now).
int   FREC_ask_body_eid(tag_t frec, tag_t* body);
tag_t FREC_ask_body_of_frec(tag_t frec);
// Every body of the record's root, by tag (records whose parameters make several bodies).
std::vector<tag_t> FREC_ask_body_eids(tag_t frec);
// Every body of the part made by its history.
std::vector<tag_t> MODL_ask_history_bodies(tag_t part);

// The record that made an entity: a face or edge by its label, a body by its maker; a record is
// its own feature. NULL_TAG for anything else.
tag_t MODL_ask_feature_of_rm_entity(tag_t entity);
// The sketch record an edge of a sketch's wire belongs to, or NULL_TAG.
tag_t ES_find_sketch_of_member(tag_t member);
