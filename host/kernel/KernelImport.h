#pragma once
// Import of bodies from STEP and BREP files into the kernel.
//
// A STEP file is read in its own units and converted to metres. A BREP file has no units: it is
// read as kernel text, in metres. Every solid of the file becomes one kernel body; a file without
// solids gives one body of whatever it holds (sheets, wires). The bodies belong to no part until
// the caller sets their owner (SetBodyPart).

#include "sys/Types.h"

#include <string>
#include <vector>

namespace Vorn::Kernel
{
// Answers 0 with the new bodies appended, or a QB_ERROR code with the kernel's last error set
// (QB_ERROR_bad_argument for an unknown extension, QB_ERROR_bad_text for a file that cannot be
// read); nothing is created on failure.
int ImportBodies(const std::string& path, std::vector<tag_t>& bodies);

// The length unit the file was written in: inch for a STEP file whose lengths are in inches,
// millimetre otherwise (BREP text is in metres, which no part uses as its unit).
enum class ImportFileUnit
{
  Millimetre,
  Inch,
};
int ImportBodies(const std::string& path, std::vector<tag_t>& bodies, ImportFileUnit* fileUnit);

// The name a face was given (empty for none); an empty name removes it.
void        SetFaceName(tag_t face, const std::string& name);
std::string AskFaceName(tag_t face);
// The faces of the body that carry the name, in kernel order.
std::vector<tag_t> FacesNamed(tag_t body, const std::string& name);
} // namespace Vorn::Kernel
