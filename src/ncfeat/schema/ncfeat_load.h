#pragma once
// The load-time registration of the NC feature records: the feature object model first (the
// records derive from it), then the feature list, then the record family.

namespace Vorn
{
// Registers the feature object model's schemas, "Vorn::NCFEAT_LIST" and "Vorn::NCFEAT", once and
// in that order; later calls do nothing. Runs from a static initialiser of the library.
void RegisterNcfeatClasses();
} // namespace Vorn
