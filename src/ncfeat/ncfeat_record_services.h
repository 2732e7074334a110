#pragma once
// The NC feature record's answers to what the standard features ask of it (their through test).

namespace Vorn
{
// Registers the record's answers with the feature object model; called when the records register.
void RegisterNcfeatRecordServices();
} // namespace Vorn
