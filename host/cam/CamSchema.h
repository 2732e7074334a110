#pragma once
// Registration of the host's CAM classes (schema "Vorn::CamHost") with their attribute tables and
// parameter tables. Runs when the CAM library is loaded; calling it again does nothing.

namespace Vorn::CamHost
{
inline constexpr const char* kCamSchema        = "Vorn::CamHost";
inline constexpr int         kCamSchemaVersion = 1;
void                         RegisterCamClasses();
// The parameter rows of the operation add-ons (path events, drilling cycles).
void DefineAddOnParameters();
} // namespace Vorn::CamHost
