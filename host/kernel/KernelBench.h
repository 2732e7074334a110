#pragma once
// Measurement aid for benchmarks: the same subtraction as QB_BODY_boolean_2, done by the modeller
// alone on the bodies' shapes, without the registry's history bookkeeping, so that the two measure
// the same modelling work. Nothing in the session changes; the answer says whether the modeller
// made the result (false also for a tag that is not an alive body).

#include "sys/Types.h"

#include <string>
#include <vector>

namespace Vorn::Kernel
{
bool RawSubtract(tag_t target, const std::vector<tag_t>& tools);
// The plain way to find the faces of a body that touch a tool: the modeller's distance of each
// face with the tool body, without boxes first. Answers how many faces lie within 1e-7 m of the
// tool, or -1 when a tag is not an alive body.
int RawFaceDistances(tag_t body, tag_t tool);

// Measurement aid for benchmarks of body reading: the least walk over a body that any reader pays,
// done by the modeller alone: each face's surface and its kind, each edge's two face normals at its
// middle. Answers the number of faces and edges visited, or -1 when the tag is not an alive body.
int ReferenceWalk(tag_t body);

// Test aid: a new body of the same shape whose every surface and curve is given free-form
// (B-spline), as files of other systems often give them. Answers the new body, or NULL_TAG when
// the tag is not an alive body or the modeller failed.
tag_t FreeFormCopy(tag_t body);

// Test aid: the body written to a STEP file as other systems often write one: lengths in
// millimetres, every surface and curve free-form when asked, and faces larger than the area
// (square metres; 0 for none) split in pieces. Answers whether the file was written.
bool WriteStepCopy(tag_t body, const std::string& path, bool freeForm, double maxFaceArea);

// Test aid: a faulty copy of a solid body, as a damaged file gives one: the same solid with the
// face left out, so that its shell no longer closes. Answers the new body, or NULL_TAG when the
// tags are not an alive body and one of its faces.
tag_t CopyWithoutFace(tag_t body, tag_t face);
} // namespace Vorn::Kernel
