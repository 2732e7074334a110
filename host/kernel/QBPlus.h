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
