#pragma once
// Kernel bodies of parts: which part owns a body, and bodies as text for part files.
//
// Ownership is set by the host layer that puts a body into a part (an import, a feature's cut
// volume); the kernel only keeps the tag, copies it to the bodies a boolean or copy makes from an
// owned body, and rolls it back with everything else. A body of no part has owner NULL_TAG.
//
// Text form: a header line, one line per attribute of the bodies' entities, and the body's shape as
// Open CASCADE BREP text. Reading gives new tags (tags are never reused), with the faces, edges and
// vertices in the same kernel order and the same attributes; attribute definitions are found by
// name and made when missing. The part-file section "kernel_bodies" stores the bodies of a part one
// row each, and is registered when the kernel library is loaded; its rows may be read in steps.

#include "sys/Types.h"

#include <string>
#include <vector>

namespace Vorn::Kernel
{
inline constexpr const char* kBodiesSectionName = "kernel_bodies";

// QB_ERROR codes on a dead or non-body tag.
int                SetBodyPart(tag_t body, tag_t part);
tag_t              AskBodyPart(tag_t body);
std::vector<tag_t> AskPartBodies(tag_t part); // by tag

// One body as text; "" for a tag that is not an alive body.
std::string SaveBody(tag_t body);
// A body from text. Returns 0 and the new body, or QB_ERROR_bad_text (with the last error) for
// damaged text, leaving the kernel as it was.
int LoadBody(const std::string& text, tag_t* body);

// Registers the part-file section (done once at load; again is harmless). It loads before anything
// else of the part, so that the part's solid entity objects (kernel/SolidEntity.h) bind to the
// bodies read back: a body is found by its place among the part's bodies (by tag, as saved), a face
// or edge by its place in the body's kernel order, and reading keeps both.
void RegisterBodiesSection();

// The section's rows are keyed by the body's place among the part's bodies. A part opened through
// a reference set reads only the rows its objects need, and the rest later: the body read from the
// row of a place answers here (NULL_TAG when that row is not read yet or the body is gone).
std::string BodyRowKey(int place);
tag_t       AskStoredBodyAt(tag_t part, int place);
} // namespace Vorn::Kernel
