#pragma once
// Whether a threaded feature no longer matches the model entity it is linked to: a thread whose
// pitch is set on the feature itself but whose linked entity is no longer a thread, or a thread
// entity that moved or turned against the feature's frame. Such a feature counts as suppressed.

namespace Vorn::Cam
{
class IFeatureThread;

// False for a null thread, a thread without an own pitch value, or one without a linked entity.
bool IsThreadEntityMismatch(const IFeatureThread* thread);
} // namespace Vorn::Cam
