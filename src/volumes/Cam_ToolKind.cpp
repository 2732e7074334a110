/*
 * Tells step drills and boring bars from other cutters by type and subtype; the null test comes
 * first, so a null tool answers false.
 */
#include "volumes/Cam_ToolKind.h"

#include "cam/Cutter.h"

namespace Vorn::Cam
{
namespace
{
constexpr int kDrillType        = 2;
constexpr int kStepDrillSubtype = 12;
constexpr int kBoringBarSubtype = 15;
} // namespace

bool IsStepDrill(const CUTTER* tool)
{
  return tool && tool->ask_type() == kDrillType && tool->ask_subtype() == kStepDrillSubtype;
}

bool IsBoringBar(const CUTTER* tool)
{
  return tool && tool->ask_type() == kDrillType && tool->ask_subtype() == kBoringBarSubtype;
}
} // namespace Vorn::Cam
