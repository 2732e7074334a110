#pragma once
// The feature update information listing, as the NC feature records write to it: the lines that
// tell the user which features an update changed or gave up. The listing itself belongs to the
// feature manager, which registers its writer here when it is loaded; until it has, lines are
// dropped (there is no listing to append to).
#include <functional>

namespace Vorn::NcfeatUpdateInformation
{
using Writer = std::function<void(const char* text)>;
// Replaces the writer; an empty one drops the lines again.
void Register(Writer writer);
} // namespace Vorn::NcfeatUpdateInformation

// Appends the text to the feature update information listing.
void MFM_write_update_information(const char* text);
