/*
 * Measures a kernel body with the mass-property evaluation and converts the amount from kernel to
 * part units, leaving before the conversion when a check or the measurement fails.
 */
#include "volumes/Cam_BodyVolume.h"

#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "part/Part.h"

namespace Vorn::Cam
{
double GetBodyVolume(tag_t body)
{
  int entityClass = 0;
  if (body == NULL_TAG || QB_ENTITY_ask_class(body, &entityClass) != QB_ERROR_no_errors ||
      entityClass != QB_CLASS_body)
    return -1.0;
  const QB_TOPOL_t             topols[1] = {body};
  QB_TOPOL_eval_mass_props_o_t options;
  QB_MASS_PROPS_r_t            props{};
  if (QB_TOPOL_eval_mass_props(1, topols, 1e-6, &options, &props) != QB_ERROR_no_errors)
    return -1.0;
  tag_t part = Kernel::AskBodyPart(body);
  if (part == NULL_TAG)
    part = Part::Context::GetCoreWorkPartTag();
  // The factors start at 1.0, so without any part the amount stays in kernel units.
  double kernelToPart = 1.0, partToKernel = 1.0;
  if (part != NULL_TAG)
    PART_ask_ov_scale_factors(part, &kernelToPart, &partToKernel);
  // Volume needs the factor three times: with a factor of 1000, an amount of 0.002 becomes
  // 2000000.
  return props.amount * kernelToPart * kernelToPart * kernelToPart;
}
} // namespace Vorn::Cam
