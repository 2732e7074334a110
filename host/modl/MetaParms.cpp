#include "modl/MetaParms.h"

#include "modl/FeatureRecord.h"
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

namespace ModlFeature
{
tag_t GetOwningInstance(tag_t frec)
{
  if (!FREC_ask_frec(frec))
    return NULL_TAG;
  // Owner chains are short; the guard only stops a chain a damaged file made circular.
  tag_t owner = FREC_ask_owner(frec);
  for (int guard = 0; owner != NULL_TAG && guard < 1000; ++guard)
  {
    if (FREC_is_a_meta_frec(owner))
      return owner;
    owner = FREC_ask_owner(owner);
  }
  return NULL_TAG;
}
} // namespace ModlFeature
