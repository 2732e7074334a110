#pragma once
// A check of Open CASCADE's BREP shape text before Open CASCADE reads it (private to host/kernel).
//
// The kernel stores a body's shape as BREP text inside part files, which come from anywhere. Open
// CASCADE's own reader trusts that text: it allocates and loops over every count it reads, follows
// every index into its tables and reads past the end of a cut text, so a damaged body can crash,
// hang or exhaust memory before any error comes back. This check walks the same grammar (format
// versions 1 to 3) without building anything and refuses a text in which
//   - a count asks for more entries than the rest of the text can hold,
//   - an index names a location, curve, surface, polygon, triangulation or shape that is not
//     (yet) in its table, or a triangulation node that the triangulation lacks,
//   - a number is not finite, a degree is outside 1..25, a word is longer than the reader's
//   buffers,
//     or a nesting of trimmed and offset geometry is deeper than any model needs,
//   - the header is missing, or a section is missing, out of order, cut short or followed by
//     anything but blanks.
// What passes can still be refused by Open CASCADE's own consistency checks (knots out of order,
// a zero direction); those end in its exceptions, which the kernel's entry points turn into codes.
// The check costs one pass over the text and allocates only the per-table sizes it keeps.

#include <string_view>

namespace Vorn::Kernel
{
// Raises KernelError QB_ERROR_bad_text (through Fail) with what was wrong and where, for a text
// that Open CASCADE must not be given.
void CheckBrepText(std::string_view text);
} // namespace Vorn::Kernel
