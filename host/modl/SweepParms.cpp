/*
 * Builds a swept solid from a sketch's wire and either keeps it as a new body or combines it with
 * the target. The shared Build copies the wire, fills the copy into a planar sheet and hands that
 * to the subclass's Sweep, which extrudes or revolves it. The first parameter then decides what
 * becomes of the solid. A failing step ends the build with its error code and leaves a message in
 * the context.
 */
#include "modl/SweepParms.h"

#include "kernel/qb.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/SketchParms.h"
#include "modl/ToolBodies.h"
#include "om/ClassRegistrant.h"

#include <cmath>

int SWEEP_based_parms::ThisClassId    = 0;
int SWEEP_extruded_parms::ThisClassId = 0;
int SWEEP_revolved_parms::ThisClassId = 0;

namespace
{
constexpr double kPi = 3.14159265358979323846;

template <class T> void reg(const char* parent, std::uint32_t number, bool isAbstract)
{
  Vorn::Modl::RegisterParmsClass(T::kClassName, parent, &T::ThisClassId, number, isAbstract,
                                 &Vorn::OM::CreateCallbackFor<T>, &Vorn::OM::SizeCallbackFor<T>);
}

// The base has a pure virtual Sweep and cannot be instantiated, so it is registered with null
// callbacks. The third argument is ignored because the class is abstract in any case.
template <> void reg<SWEEP_based_parms>(const char* parent, std::uint32_t number, bool)
{
  Vorn::Modl::RegisterParmsClass(SWEEP_based_parms::kClassName, parent,
                                 &SWEEP_based_parms::ThisClassId, number, true, nullptr, nullptr);
}

// The comma operator runs left to right, so the base is registered before the two classes that
// name it as their parent.
[[maybe_unused]] const bool kRegistered =
    (reg<SWEEP_based_parms>(FEATURE_PARMS::kClassName, 60, true),
     reg<SWEEP_extruded_parms>(SWEEP_based_parms::kClassName, 61, false),
     reg<SWEEP_revolved_parms>(SWEEP_based_parms::kClassName, 62, false), true);

int fail(MODL_build_context_t& context, int code, const std::string& message)
{
  context.message = message;
  return code;
}
} // namespace

int SWEEP_based_parms::Build(MODL_build_context_t& context)
{
  const double op = Value(kBoolean);
  // The value is compared as a double, so 0.5 is refused instead of being cut down to 0.
  if (op != kCreate && op != kUnite && op != kSubtract)
    return fail(context, Vorn::Modl::kErrorBadParameter, "the sweep's boolean must be 0, 1 or 2");
  if (context.profileBody == NULL_TAG)
    return fail(context, Vorn::Modl::kErrorNoTarget, "the sweep's sketch has no profile");
  if (op != kCreate && context.targetBody == NULL_TAG)
    return fail(context, Vorn::Modl::kErrorNoTarget, "the sweep has no body to combine with");
  // The profile is a copy of the sketch's wire, so the sketch keeps its own.
  tag_t              wire = NULL_TAG;
  QB_ENTITY_copy_o_t copyOptions;
  QB_TRACK_r_t       tracking{};
  int                code = QB_ENTITY_copy_2(context.profileBody, &copyOptions, &wire, &tracking);
  // Freed before the code is looked at, so that both outcomes release it.
  QB_ENTITY_track_r_f(&tracking);
  if (code != 0)
    return fail(context, code, Vorn::Modl::KernelMessage(code));
  tag_t sheet = NULL_TAG;
  code        = QB_BODY_make_sheet_from_wire(wire, &sheet);
  // The wire copy is finished with whether or not the sheet was made.
  Vorn::Modl::DeleteBodies({wire});
  if (code != 0)
    return fail(context, code,
                "the sketch is not a closed planar profile: " + Vorn::Modl::KernelMessage(code));
  tag_t solid = NULL_TAG;
  if ((code = Sweep(context, sheet, &solid)) != 0)
    return code;
  // Any labels that came along from the sketch's wire are removed before the solid becomes a
  // result or a tool.
  Vorn::Modl::StripLabels(solid);
  if (op == kCreate)
  {
    context.resultBody = solid;
    return 0;
  }
  context.resultBody = context.targetBody;
  return Vorn::Modl::Combine(context.targetBody, {solid},
                             op == kUnite ? QB_boolean_unite : QB_boolean_subtract,
                             context.message);
}

const char* SWEEP_extruded_parms::ParameterName(int index) const
{
  static const char* const kNames[] = {"BOOLEAN", "START", "END"};
  return index >= 0 && index < kCount ? kNames[index] : "";
}

int SWEEP_extruded_parms::Sweep(MODL_build_context_t& context, tag_t sheet, tag_t* solid) const
{
  const double start = Value(kStart), end = Value(kEnd);
  // Written as a negation so that equal distances and NaN are both refused.
  if (!(end > start))
    return fail(context, Vorn::Modl::kErrorBadParameter,
                "the extrusion's end must lie beyond its start");
  const auto* sketch = dynamic_cast<const SKETCH_PARMS*>(FREC_ask_parms_of_frec(context.profile));
  if (!sketch)
    return fail(context, Vorn::Modl::kErrorNoTarget, "the extrusion's profile is not a sketch");
  double n[3];
  sketch->AskNormal(n);
  // The kernel reads an end distance of 0 as the path's length, so an extrusion ending on the
  // sketch plane runs the other way round.
  const double        sign = end != 0.0 ? 1.0 : -1.0;
  QB_VECTOR_t         path{{sign * n[0], sign * n[1], sign * n[2]}};
  QB_BODY_extrude_o_t options;
  // For start -10 and end 0 the path is the reversed normal and the distances run from 0 to 10,
  // which covers the same space. Since start is then below 0, the new end distance cannot be 0.
  options.start.distance = (sign > 0 ? start : -end) * context.partToKernel;
  options.end.distance   = (sign > 0 ? end : -start) * context.partToKernel;
  const int code         = QB_BODY_extrude(sheet, &path, &options, solid);
  Vorn::Modl::DeleteBodies({sheet});
  return code != 0 ? fail(context, code, Vorn::Modl::KernelMessage(code)) : 0;
}

const char* SWEEP_revolved_parms::ParameterName(int index) const
{
  static const char* const kNames[] = {"BOOLEAN", "X",     "Y",     "Z",
                                       "DIR_X",   "DIR_Y", "DIR_Z", "ANGLE"};
  return index >= 0 && index < kCount ? kNames[index] : "";
}

int SWEEP_revolved_parms::Sweep(MODL_build_context_t& context, tag_t sheet, tag_t* solid) const
{
  const double angle = Value(kAngle);
  if (angle <= 0.0 || angle > 360.0)
  {
    Vorn::Modl::DeleteBodies({sheet});
    return fail(context, Vorn::Modl::kErrorBadParameter,
                "the revolution's angle must lie in 0 .. 360 degrees");
  }
  QB_AXIS1_sf_t axis{};
  for (int i = 0; i < 3; ++i)
  {
    axis.location.coord[i] = Value(kX + i) * context.partToKernel;
    axis.axis.coord[i]     = Value(kDirX + i);
  }
  Vorn::Modl::Normalise(axis.axis.coord);
  // The spin turns the sheet itself into the solid, so on success its tag is handed back and the
  // sheet must not be deleted. An angle of 90 degrees goes in as about 1.571 radians.
  const int code = QB_BODY_spin(sheet, &axis, angle * kPi / 180.0);
  if (code != 0)
  {
    Vorn::Modl::DeleteBodies({sheet});
    return fail(context, code, Vorn::Modl::KernelMessage(code));
  }
  *solid = sheet;
  return 0;
}
