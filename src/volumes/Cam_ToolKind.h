#pragma once
// Tool kinds that change how a cut volume is shaped: the step drill (several diameters along its
// length) and the boring bar (a single-point tool that enlarges a hole). Both are drills (tool
// type 2) told apart by their subtype. A null tool is neither.

class CUTTER;

namespace Vorn::Cam
{
bool IsStepDrill(const CUTTER* tool);
bool IsBoringBar(const CUTTER* tool);
} // namespace Vorn::Cam
