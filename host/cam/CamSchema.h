#pragma once
// Registration of the host's CAM classes (schema "Vorn::CamHost") with their attribute tables and
// parameter tables. Runs when the CAM library is loaded; calling it again does nothing.

#include "om/ClassRegistrant.h"

#include <cstdint>
#include <vector>

namespace Vorn::CamHost
{
inline constexpr const char* kCamSchema        = "Vorn::CamHost";
inline constexpr int         kCamSchemaVersion = 1;
void                         RegisterCamClasses();
// Registers one class of the schema; the registry keeps its own copy of the rows and the
// registrant for the life of the process. The layout checksum is the empty one for a class without
// rows, else derived from its number.
void RegisterCamClass(const char* name, int* classId, std::uint32_t number, std::uint32_t flags,
                      const std::vector<OM::AttributeDescription>& rows, const char* parent,
                      OM::CreateCallback create, OM::SizeCallback size);
// The parameter rows of the operation add-ons (path events, drilling cycles).
void DefineAddOnParameters();
} // namespace Vorn::CamHost
