#include "modl/MetaParms.h"

#include "om/ClassRegistrant.h"

int META_PARMS::ThisClassId = 0;

namespace
{
[[maybe_unused]] const bool kRegistered =
    (Vorn::Modl::RegisterParmsClass(
         META_PARMS::kClassName, FEATURE_PARMS::kClassName, &META_PARMS::ThisClassId, 80, false,
         &Vorn::OM::CreateCallbackFor<META_PARMS>, &Vorn::OM::SizeCallbackFor<META_PARMS>),
     true);
}
