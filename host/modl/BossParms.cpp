/*
 * Unites a cylinder with an existing body, driven by eight stored numbers. Build checks the sizes
 * and the target before it does any kernel work, makes the cylinder as a separate tool body, then
 * merges it into the target, passing on the code and message of the step that failed.
 */
#include "modl/BossParms.h"

#include "kernel/qb.h"
#include "modl/ToolBodies.h"
#include "om/ClassRegistrant.h"

int BOSS_PARMS::ThisClassId = 0;

namespace
{
[[maybe_unused]] const bool kRegistered =
    (Vorn::Modl::RegisterParmsClass(
         BOSS_PARMS::kClassName, FEATURE_PARMS::kClassName, &BOSS_PARMS::ThisClassId, 40, false,
         &Vorn::OM::CreateCallbackFor<BOSS_PARMS>, &Vorn::OM::SizeCallbackFor<BOSS_PARMS>),
     true);
}

const char* BOSS_PARMS::ParameterName(int index) const
{
  static const char* const kNames[] = {"X",     "Y",     "Z",        "DIR_X",
                                       "DIR_Y", "DIR_Z", "DIAMETER", "HEIGHT"};
  return index >= 0 && index < kCount ? kNames[index] : "";
}

int BOSS_PARMS::Build(MODL_build_context_t& context)
{
  if (Value(kDiameter) <= 0.0 || Value(kHeight) <= 0.0)
  {
    context.message = "the boss diameter and height must be positive";
    return Vorn::Modl::kErrorBadParameter;
  }
  if (context.targetBody == NULL_TAG)
  {
    context.message = "the boss has no body to stand on";
    return Vorn::Modl::kErrorNoTarget;
  }
  Vorn::Modl::Axis axis{{Value(kX), Value(kY), Value(kZ)},
                        {Value(kDirX), Value(kDirY), Value(kDirZ)}};
  Vorn::Modl::Normalise(axis.dir);
  tag_t     tool = NULL_TAG;
  // MakeCylinder takes a radius, so a DIAMETER of 10 goes in as 5.
  const int code = Vorn::Modl::MakeCylinder(context.partToKernel, axis, Value(kDiameter) / 2.0,
                                            Value(kHeight), &tool, context.message);
  if (code != 0)
    return code;
  // The union is made on the target itself, so the result keeps the target's tag.
  context.resultBody = context.targetBody;
  return Vorn::Modl::Combine(context.targetBody, {tool}, QB_boolean_unite, context.message);
}
