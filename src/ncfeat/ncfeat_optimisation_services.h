#pragma once
// What the NC feature records and the feature containers ask of the operation-ordering
// subsystem: whether a CAM group is a program-order group (its update status is the state of the
// combined path of its operations), and whether an operation is of the new operation kind.
//
// The ordering subsystem registers its answers here when it is loaded; until it has, no group is a
// program-order group and no operation is of the new kind. Registering again replaces the
// entries; Reset empties them (library unload, tests).
#include <functional>

class OPR;

namespace Vorn::OM
{
class Object;
}

namespace Vorn::OptimisationServices
{
struct Entries
{
  std::function<bool(const OM::Object* group)> isProgramOrderGroup;
  std::function<bool(const OPR* operation)>    isNewOperationType;
};

void           Register(const Entries& entries);
void           Reset();
const Entries& Get();

bool IsProgramOrderGroup(const OM::Object* group);
bool IsNewOperationType(const OPR* operation);
} // namespace Vorn::OptimisationServices
