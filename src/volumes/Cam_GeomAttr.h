#pragma once
// GeomAttr: the attribute routine of the solid in-process workpiece that labels kernel faces with
// vectors (the tool axis a swept tool body was made along). The workpiece subsystem registers its
// writer when it is loaded; until it has, every call answers false (nothing written).

#include "sys/Types.h"
#include "sys/UString.h"

#include <functional>

namespace Vorn::Cam::GeomAttr
{
// Writes a three-component vector attribute of that name on the face, making the attribute
// definition when there is none; false when it cannot be written.
using VectorWriter = std::function<bool(tag_t face, const UString& name, const double vector[3])>;

void Register(VectorWriter writer);
void Reset();

// The registered writer's answer; false while none is registered.
bool SetVectorAttributeValue(tag_t face, const UString& name, const double vector[3]);
} // namespace Vorn::Cam::GeomAttr
