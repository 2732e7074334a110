#pragma once
// Records of the modelling history whose parameters are classes of the machining library (a tool
// sweep, a cut volume): made after the history's last record, built at once, bracketed by named
// undo marks, with diagnostics shown on the record and body tracking of the faces they label.
//
// Work layers: the library puts what it builds on a layer of its own (200 cut volumes, 201 tool
// sweeps) without telling the user; push makes the layer the work layer quietly and keeps the one
// before, pop brings that back (a pop without push does nothing).
//
// Undo marks (UNDO_KT_): named marks on the object model's journal (om/Undo.h). Undoing to a mark
// puts back every object as it was when the mark was set; the kernel's bodies are the history's
// (a record that fails to build is rolled back by the history itself). delete_to_mark drops the
// mark and every mark set after it, keeping the work. The calls answer 0 or
// Vorn::OM::kErrorBadMark.

#include "modl/FaceLabels.h"
#include "om/Undo.h"
#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

// A new record at the end of the work part's (or the object's part's) history whose parameters
// are a new object of the class. Raises Modl::kErrorBadParameter for a class that is no kind of
// feature parameters, Part::kErrorNotAPart when there is no part.
tag_t CM_create_frec(int parmsClassId);
tag_t CM_create_frec_in_part(tag_t objectInPart, int parmsClassId);
// Builds the record now, with the part's other out-of-date records: its parameters' CreateBody
// (mode 1 the first time, 0 after), then ApplyFeature. A build that answers a non-zero code raises
// that code with the record's failure message; the record is then marked failed and the kernel
// stands as before it. mode and data are the host's and are not used; rebuild asks for the whole
// history to be built again.
void CM_create_frec_mbf(tag_t frec, int mode, void* data);
void CM_create_frec_mbf(tag_t frec, int mode, void* data, bool rebuild);

int UNDO_KT_set_mark(const char* name, UNDO_mark_visibility_t visibility, UNDO_mark_t* mark);
int UNDO_KT_undo_to_mark(UNDO_mark_t mark);
int UNDO_KT_delete_to_mark(UNDO_mark_t mark);

void LAYER_push_work_layer_quiet(int layer);
void LAYER_pop_work_layer_quiet();

// A diagnostic the library puts on a record (a tool sweep without body, say): its code, the
// severity and the kind the host shows it with, and the text. Kept with the record in the part
// file and undone with it; `camhost history` lists them.
struct FREC_diagnostic_t
{
  int           code     = 0;
  int           severity = 0;
  int           kind     = 0;
  Vorn::UString text;
};
// Raises Modl::kErrorNotARecord for a tag that is no record.
void FREC_log_diagnostic(tag_t frec, int code, int severity, int kind, const Vorn::UString& text);
std::vector<FREC_diagnostic_t> FREC_ask_diagnostics(tag_t frec);

// Body tracking: the face references of a body the record made, so that after a rebuild the
// record finds each reference's face again on the rebuilt body (the face carrying its label).
// Session data of the record, made anew on each build. Raise Modl::kErrorNotARecord.
struct FREC_body_tracking_t
{
  tag_t              body = NULL_TAG; // the body as built
  std::vector<tag_t> frefs;           // FACE_REFERENCEs of its faces, in label order
};
void FREC_add_body_tracking_data(tag_t frec, const std::vector<tag_t>& frefs, tag_t body);
void FREC_delete_all_body_tracking_data(tag_t frec);
std::vector<FREC_body_tracking_t> FREC_ask_body_tracking_data(tag_t frec);
// The faces the tracked references stand for now, in tracking order (NULL_TAG where a
// reference's label is on no face).
std::vector<tag_t> FREC_ask_tracked_faces(tag_t frec);

// The associativity order in which a record numbers the faces it labels (label, the record and
// index 0, names the numbering): by surface class, then by the centre of each face's box, x
// before y before z, coordinates equal within 1e-7 m counting as equal; faces alike in all of it
// keep their order. Two builds of one shape therefore number their faces alike, whatever order the
// kernel lists them in. Tags that are no faces go last.
void ASSO_sort_ref_tags(const FREF_face_label_s_t& label, tag_t* tags, int count);
