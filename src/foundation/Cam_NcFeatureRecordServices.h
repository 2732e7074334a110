#pragma once
// What the standard features ask of the NC feature record a machining feature may be: its own
// through test, which the record computes from its body (a ray along its axis).
//
// The record layer registers its answer here when it is loaded. Until it has, and for a machining
// feature that is not a record, there is no answer, and the callers take the path they give for a
// feature whose through state is unknown. Registering again replaces the entries; Reset empties
// them (library unload, tests).

#include <functional>
#include <optional>

namespace Vorn::OM
{
class Object;
}

namespace Vorn::Cam
{
namespace NcFeatureRecordServices
{
struct Entries
{
  // The record's through test; no value for an object that is not an NC feature record.
  std::function<std::optional<bool>(const OM::Object* record)> isThrough;
};

void           Register(const Entries& entries);
void           Reset();
const Entries& Get();

// The through test of the object when it is an NC feature record; no value otherwise or while no
// record layer is registered.
std::optional<bool> IsThrough(const OM::Object* record);
} // namespace NcFeatureRecordServices
} // namespace Vorn::Cam
