/*
 * Names the parameters of a block, registers its class during static initialisation and builds the
 * block's body. Build checks the three sizes, then hands the placement and sizes to MakeBlock
 * along with the result body and message to fill in.
 */
#include "modl/BlockParms.h"

#include "modl/ToolBodies.h"
#include "om/ClassRegistrant.h"

int BLOCK_feature_parms::ThisClassId = 0;

namespace
{
[[maybe_unused]] const bool kRegistered =
    (Vorn::Modl::RegisterParmsClass(BLOCK_feature_parms::kClassName, FEATURE_PARMS::kClassName,
                                    &BLOCK_feature_parms::ThisClassId, 10, false,
                                    &Vorn::OM::CreateCallbackFor<BLOCK_feature_parms>,
                                    &Vorn::OM::SizeCallbackFor<BLOCK_feature_parms>),
     true);
}

const char* BLOCK_feature_parms::ParameterName(int index) const
{
  static const char* const kNames[] = {"X", "Y", "Z", "LENGTH", "WIDTH", "HEIGHT"};
  return index >= 0 && index < kCount ? kNames[index] : "";
}

int BLOCK_feature_parms::Build(MODL_build_context_t& context)
{
  // The loop relies on kLength, kWidth and kHeight being consecutive enum values. Length 10 with
  // width 0 stops here with "the block's WIDTH must be positive".
  for (int i = kLength; i <= kHeight; ++i)
    if (Value(i) <= 0.0)
    {
      context.message = std::string("the block's ") + ParameterName(i) + " must be positive";
      return Vorn::Modl::kErrorBadParameter;
    }
  const Vorn::Modl::Axis axis{{Value(kX), Value(kY), Value(kZ)}, {0.0, 0.0, 1.0}};
  const double           xDir[3] = {1.0, 0.0, 0.0};
  return Vorn::Modl::MakeBlock(context.partToKernel, axis, xDir, Value(kLength), Value(kWidth),
                               Value(kHeight), &context.resultBody, context.message);
}
