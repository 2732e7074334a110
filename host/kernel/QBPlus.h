#pragma once
// The host's small kernel routines used around kernel calls: liveness and null-safe deletion.

#include "sys/Types.h"

#include <vector>

namespace Vorn::QBPlus
{
// Whether the tag names an alive kernel entity; false for 0.
bool EntityIsAlive(tag_t entity);
// Deletes an alive entity; 0 and dead tags are ignored, failures are not reported.
void DeleteBrevikEntity(tag_t entity);
// DeleteBrevikEntity for each tag; the list is emptied.
void DeleteBrevikEntityList(std::vector<tag_t>& entities);
} // namespace Vorn::QBPlus

// The edge of the face that the point (kernel units) lies on, within ten times the session
// precision; QB_ENTITY_null when it lies on none or the tag is no face.
tag_t QBP_EDGE_FindMatchEdge(tag_t face, const double point[3]);
// The face's unit normal at its point nearest the given one (kernel units), turned where the face
// runs against its surface. 0, or the kernel's error.
int QBP_FACE_evaluate_normal(tag_t face, const double point[3], double normal[3]);
