#pragma once
// The customisation hook of the feature manager on newly created NC feature records: run on every
// set of records that a search makes, before they are compared or kept. The feature manager
// installs its hook when it is loaded; until then no hook is installed and the records stay as the
// search made them.

#include "sys/Types.h"

#include <vector>

namespace Vorn
{
using MFM_post_create_hook_t = void (*)(std::vector<tag_t>& records);

// Installs the hook (null removes it).
void MFM_set_post_create_hook(MFM_post_create_hook_t hook);
// Runs the installed hook on the records; nothing without one.
void MFM_apply_post_create(std::vector<tag_t>& records);
} // namespace Vorn
