#pragma once
// What the machining library's cut-volume records ask of the modelling history beyond records
// and groups: copies of records, the sign of a Boolean, the users of a body reference, the
// expressions a record publishes and the part's current feature.

#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

namespace Vorn
{
class EXP_expression;
}

// A new record at the end of the record's part's history whose parameters are a copy of the
// record's (every attribute of the parameters' class), out of date until the next update.
// Raises Modl::kErrorNotARecord.
tag_t FREC_copy_frec(tag_t frec);

// The sign of a Boolean record is its function: 1 unite, 2 subtract, 3 intersect. Raises
// Modl::kErrorNotARecord for a record that is no Boolean, Modl::kErrorBadParameter outside 1 .. 3.
void FREC_set_sign(tag_t frec, int sign);
int  FREC_ask_sign(tag_t frec); // 0 for a record that is no Boolean

// Records that use a body reference without working on it (a cut volume fitted to a workpiece),
// kept for the session, each once, in the order they were added.
void               BREF_add_usedby_frec_to_bref(tag_t bref, tag_t frec);
std::vector<tag_t> BREF_ask_usedby_frecs(tag_t bref);

// Appends an expression a record publishes, under its name; a null expression is kept as null.
void PRIMITIVE_add_expression(Vorn::EXP_expression* expression, const Vorn::UString& name,
                              std::vector<Vorn::EXP_expression*>& expressions,
                              std::vector<Vorn::UString>& names, int& count);

// The current feature of a part: the record after which new work is shown. Kept for the session
// by part; answers 0, or Modl::kErrorNotARecord (nothing changed) for a tag that is no record.
int   FREC_make_current_feature(tag_t frec, void* data);
tag_t FREC_ask_current_feature(tag_t part); // NULL_TAG: none made current

// Moves the records, in the order given, to just behind after in the history; the other records
// keep their order. The records' numbers (time stamps), which the faces and bodies of the history
// carry, are given out anew among the records that moved, and the whole history is rebuilt.
// Answers 0, or Modl::kErrorNotARecord (nothing changed) when a tag is no record of after's part.
int reorder_feature(tag_t after, const std::vector<tag_t>& records);
