/*
 * Cuts a rectangular slot by building a block and subtracting it from the target body. Build
 * checks the sizes and the target, starts the block half a width outside the slot's point, and
 * lets Combine do the cut; a failing step ends the build with its code. The class registers itself
 * during static initialisation.
 */
#include "modl/SlotParms.h"

#include "kernel/qb.h"
#include "modl/ToolBodies.h"
#include "om/ClassRegistrant.h"

int SLOT_PARMS::ThisClassId = 0;

namespace
{
[[maybe_unused]] const bool kRegistered =
    (Vorn::Modl::RegisterParmsClass(
         SLOT_PARMS::kClassName, FEATURE_PARMS::kClassName, &SLOT_PARMS::ThisClassId, 30, false,
         &Vorn::OM::CreateCallbackFor<SLOT_PARMS>, &Vorn::OM::SizeCallbackFor<SLOT_PARMS>),
     true);
}

const char* SLOT_PARMS::ParameterName(int index) const
{
  static const char* const kNames[] = {"X",
                                       "Y",
                                       "Z",
                                       "DIR_X",
                                       "DIR_Y",
                                       "DIR_Z",
                                       "LENGTH_DIR_X",
                                       "LENGTH_DIR_Y",
                                       "LENGTH_DIR_Z",
                                       "LENGTH",
                                       "WIDTH",
                                       "DEPTH"};
  return index >= 0 && index < kCount ? kNames[index] : "";
}

int SLOT_PARMS::Build(MODL_build_context_t& context)
{
  // Runs over LENGTH, WIDTH and DEPTH, which must stay next to each other in the enum.
  for (int i = kLength; i <= kDepth; ++i)
    if (Value(i) <= 0.0)
    {
      context.message = std::string("the slot's ") + ParameterName(i) + " must be positive";
      return Vorn::Modl::kErrorBadParameter;
    }
  if (context.targetBody == NULL_TAG)
  {
    context.message = "the slot has no body to be cut in";
    return Vorn::Modl::kErrorNoTarget;
  }
  Vorn::Modl::Axis axis{{Value(kX), Value(kY), Value(kZ)},
                        {Value(kDirX), Value(kDirY), Value(kDirZ)}};
  Vorn::Modl::Normalise(axis.dir);
  double lengthDir[3] = {Value(kLengthDirX), Value(kLengthDirY), Value(kLengthDirZ)};
  Vorn::Modl::Normalise(lengthDir);
  const double back = Value(kWidth) / 2.0; // the tool starts outside the entry face
  for (int i = 0; i < 3; ++i)
    axis.point[i] -= back * axis.dir[i];
  tag_t     tool = NULL_TAG;
  // The depth grows by what the point moved back, so the floor stays where it was asked for: width
  // 10 and depth 4 give a block 9 deep that starts 5 outside the point and ends 4 inside.
  const int code =
      Vorn::Modl::MakeBlock(context.partToKernel, axis, lengthDir, Value(kLength), Value(kWidth),
                            Value(kDepth) + back, &tool, context.message);
  if (code != 0)
    return code;
  // The slot makes no body of its own, so its result is the target's own tag.
  context.resultBody = context.targetBody;
  return Vorn::Modl::Combine(context.targetBody, {tool}, QB_boolean_subtract, context.message);
}
