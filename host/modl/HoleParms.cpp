/*
 * Builds holes by subtracting tool bodies from the target body. Build checks the parameters, makes
 * the bore and any drill point, lets the hole class add its entry form through EntryTools, notes
 * the faces the axis meets, and subtracts all tools together. A failing step returns a nonzero
 * code with its reason in the context's message, and the build stops there. Sizes stay in part
 * units, with the context's factor passed along to reach kernel units.
 */
#include "modl/HoleParms.h"

#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/ToolBodies.h"
#include "om/ClassRegistrant.h"

#include <cmath>
#include <cstdio>

using Vorn::Modl::Axis;

int HOLE_PARMS::ThisClassId        = 0;
int SIMPLE_HOLE_PARMS::ThisClassId = 0;
int CBORE_HOLE_PARMS::ThisClassId  = 0;
int CSUNK_HOLE_PARMS::ThisClassId  = 0;

namespace
{
constexpr double kPi = 3.14159265358979323846;

template <class T> void reg(const char* parent, std::uint32_t number, bool isAbstract)
{
  Vorn::Modl::RegisterParmsClass(T::kClassName, parent, &T::ThisClassId, number, isAbstract,
                                 &Vorn::OM::CreateCallbackFor<T>, &Vorn::OM::SizeCallbackFor<T>);
}

// The comma operator fixes the order: the common base is registered before the three classes that
// name it as parent.
[[maybe_unused]] const bool kRegistered =
    (reg<HOLE_PARMS>(FEATURE_PARMS::kClassName, 20, true),
     reg<SIMPLE_HOLE_PARMS>(HOLE_PARMS::kClassName, 21, false),
     reg<CBORE_HOLE_PARMS>(HOLE_PARMS::kClassName, 22, false),
     reg<CSUNK_HOLE_PARMS>(HOLE_PARMS::kClassName, 23, false), true);

// Stores the reason and returns the failure code, so a check can report and leave in one
// statement.
int fail(MODL_build_context_t& context, const std::string& message)
{
  context.message = message;
  return Vorn::Modl::kErrorBuildFailed;
}

std::string number(double v)
{
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Axis at the hole point, moved back against the direction by back (outside the entry face, so the
// tool does not share the entry face's plane).
Axis axisAt(const HOLE_PARMS& p, double along)
{
  // A positive distance goes into the body, a negative one out of it: with the point at Z 10,
  // direction -Z and -3 along, the axis starts at Z 13. The direction is normalised first,
  // otherwise the shift would not be a true length.
  Axis a{{p.Value(HOLE_PARMS::kX), p.Value(HOLE_PARMS::kY), p.Value(HOLE_PARMS::kZ)}, {}};
  p.GetHoleDirection(a.dir);
  for (int i = 0; i < 3; ++i)
    a.point[i] += along * a.dir[i];
  return a;
}

Axis reversed(Axis a)
{
  for (double& d : a.dir)
    d = -d;
  return a;
}
// The labelled faces of the body the hole's axis meets, from outside the entry: the first is the
// face the hole is placed on, the last (of a through hole) the face it leaves the body by.
std::vector<CMCP_parent_select_c> parentSelections(const HOLE_PARMS& hole, tag_t body, double f,
                                                   double back)
{
  // The ray starts outside the entry face so that this face is met too. Its point is scaled to
  // kernel units, its direction needs no scaling.
  const Axis              a = axisAt(hole, -back);
  QB_BODY_pick_topols_o_t options;
  for (int i = 0; i < 3; ++i)
  {
    options.ray.location.coord[i] = a.point[i] * f;
    options.ray.axis.coord[i]     = a.dir[i];
  }
  QB_BODY_pick_topols_r_t picks{};
  // The selections are an extra, so a failed pick clears the kernel error and gives none instead
  // of failing the hole.
  if (QB_BODY_pick_topols(1, &body, nullptr, &options, &picks) != 0)
  {
    QB_ERROR_clear_last();
    return {};
  }
  std::vector<CMCP_parent_select_c> selections;
  if (picks.n_topols > 0)
  {
    if (const tag_t fref = FREF_ask_fref_of_face(picks.topols[0]); fref != NULL_TAG)
      selections.push_back({fref, Vorn::UString::FromUtf8("placement face")});
    // With a single hit the entry face is not reported again as the exit.
    if (hole.IsThrough() && picks.n_topols > 1)
      if (const tag_t fref = FREF_ask_fref_of_face(picks.topols[picks.n_topols - 1]);
          fref != NULL_TAG)
        selections.push_back({fref, Vorn::UString::FromUtf8("through face")});
  }
  // The pick result holds kernel memory, freed once its tags have been read.
  QB_BODY_pick_topols_r_f(&picks);
  return selections;
}
} // namespace

const char* HOLE_PARMS::ParameterName(int index) const
{
  static const char* const kNames[] = {"X",     "Y",        "Z",     "DIR_X",     "DIR_Y",
                                       "DIR_Z", "DIAMETER", "DEPTH", "TIP_ANGLE", "THROUGH"};
  return index >= 0 && index < kCommonCount ? kNames[index] : "";
}

const char* CBORE_HOLE_PARMS::ParameterName(int index) const
{
  if (index == kCboreDiameter)
    return "CBORE_DIAMETER";
  if (index == kCboreDepth)
    return "CBORE_DEPTH";
  return HOLE_PARMS::ParameterName(index);
}

const char* CSUNK_HOLE_PARMS::ParameterName(int index) const
{
  if (index == kCsunkDiameter)
    return "CSUNK_DIAMETER";
  if (index == kCsunkAngle)
    return "CSUNK_ANGLE";
  return HOLE_PARMS::ParameterName(index);
}

void HOLE_PARMS::GetHoleDirection(double direction[3]) const
{
  // Needs the three direction parameters to be consecutive. Build depends on an all-zero direction
  // staying zero here.
  for (int i = 0; i < 3; ++i)
    direction[i] = Value(kDirX + i);
  Vorn::Modl::Normalise(direction);
}

// The default for a hole without an entry form: adds no tool and succeeds.
int HOLE_PARMS::EntryTools(MODL_build_context_t&, std::vector<tag_t>&) const
{
  return 0;
}

int HOLE_PARMS::Build(MODL_build_context_t& context)
{
  const double d = Value(kDiameter);
  double       dir[3];
  GetHoleDirection(dir);
  if (d <= 0.0)
    return fail(context, "the hole diameter must be positive, not " + number(d));
  if (dir[0] == 0.0 && dir[1] == 0.0 && dir[2] == 0.0)
    return fail(context, "the hole has no direction");
  if (context.targetBody == NULL_TAG)
    return fail(context, "the hole has no body to be drilled in");
  const double       f    = context.partToKernel;
  const double       r    = d / 2.0;
  const double       back = r; // tools start this far outside the entry face
  const double       tip  = Value(kTipAngle);
  std::vector<tag_t> tools;
  tag_t              tool = NULL_TAG;
  int                code = 0;
  if (IsThrough())
  {
    // The reach is measured from the hole point. One extra length covers the start outside, the
    // other carries the tool past the exit: diameter 10 and reach 40 give a cylinder from -5 to
    // 45.
    const double reach = Vorn::Modl::ReachAlong(f, context.targetBody, axisAt(*this, 0.0));
    code = Vorn::Modl::MakeCylinder(f, axisAt(*this, -back), r, reach + 2.0 * back, &tool,
                                    context.message);
  }
  else
  {
    const double depth = Value(kDepth);
    if (depth <= 0.0)
      return fail(context, "the depth of a blind hole must be positive, not " + number(depth));
    if (tip < 0.0 || tip >= 180.0)
      return fail(context, "the tip angle must lie in 0 .. 180 degrees, not " + number(tip));
    // The added length is used up outside the body, so the cylinder's bottom lies exactly at the
    // given depth.
    code =
        Vorn::Modl::MakeCylinder(f, axisAt(*this, -back), r, depth + back, &tool, context.message);
    if (code == 0 && tip > 0.0)
    {
      // The drill point: a cone from its apex back up to the cylinder's bottom.
      tools.push_back(tool);
      // The depth counts to the full-diameter bottom and the point goes beyond it: diameter 10,
      // depth 20 and a 118 degree tip give a cone about 3 long with its apex near 23. A tip of 0
      // means a flat bottom and skips this.
      const double semi   = tip / 2.0 * kPi / 180.0;
      const double length = r / std::tan(semi);
      code = Vorn::Modl::MakeCone(f, reversed(axisAt(*this, depth + length)), 0.0, length, semi,
                                  &tool, context.message);
    }
  }
  if (code != 0)
    return code;
  // Adds the last tool made, the cone when there is a drill point and otherwise the bore itself.
  tools.push_back(tool);
  if ((code = EntryTools(context, tools)) != 0)
    return code;
  // Must come before the subtraction, because afterwards the axis runs through the open bore and
  // no longer meets the face it was placed on.
  if (context.record != NULL_TAG)
    FREC_set_parent_selections(context.record,
                               parentSelections(*this, context.targetBody, f, back));
  if ((code = Vorn::Modl::Combine(context.targetBody, tools, QB_boolean_subtract,
                                  context.message)) != 0)
    return code;
  context.resultBody = context.targetBody;
  if (!IsThrough())
  {
    // A blind hole must keep its end inside the body: its bottom (flat or drill point) and the
    // entry form's floor are the faces across the axis it makes.
    int across = 0;
    // Counts planes and cones only, as the bore's wall does not close the hole. The faces of this
    // cut must still be unlabelled here. A flat hole 30 deep in a plate 20 thick leaves just its
    // wall, counts 0 and fails; the entry form's own faces are added to the required number so
    // they cannot stand in for a missing bottom.
    for (tag_t face : Vorn::Modl::UnlabelledFaces(context.targetBody))
      if (const int type = VK_face_ask_type(face); type == QB_CLASS_plane || type == QB_CLASS_cone)
        ++across;
    if (across < 1 + EntryCrossFaces())
      return fail(context, "the blind end of the hole at depth " + number(Value(kDepth)) +
                               " lies outside the body");
  }
  return 0;
}

int CBORE_HOLE_PARMS::EntryTools(MODL_build_context_t& context, std::vector<tag_t>& tools) const
{
  const double d2 = Value(kCboreDiameter), c = Value(kCboreDepth);
  if (d2 <= Value(kDiameter))
    return fail(context, "the counterbore diameter " + number(d2) +
                             " must exceed the hole diameter " + number(Value(kDiameter)));
  if (c <= 0.0)
    return fail(context, "the counterbore depth must be positive, not " + number(c));
  // Starts outside by its own radius: diameter 18 and depth 5 give a cylinder 14 long, from -9 to
  // 5.
  const double back = d2 / 2.0;
  tag_t        tool = NULL_TAG;
  const int    code = Vorn::Modl::MakeCylinder(context.partToKernel, axisAt(*this, -back), d2 / 2.0,
                                               c + back, &tool, context.message);
  if (code == 0)
    tools.push_back(tool);
  return code;
}

int CSUNK_HOLE_PARMS::EntryTools(MODL_build_context_t& context, std::vector<tag_t>& tools) const
{
  const double dc = Value(kCsunkDiameter), angle = Value(kCsunkAngle);
  if (dc <= Value(kDiameter))
    return fail(context, "the countersink diameter " + number(dc) +
                             " must exceed the hole diameter " + number(Value(kDiameter)));
  // Both limits are excluded: at 0 the tangent below would be zero and the depth infinite, at 180
  // the cone would have no depth.
  if (angle <= 0.0 || angle >= 180.0)
    return fail(context,
                "the countersink angle must lie in 0 .. 180 degrees, not " + number(angle));
  // A cone with the hole's radius where the countersink meets the bore, widening back out of the
  // entry face.
  const double semi  = angle / 2.0 * kPi / 180.0;
  const double r     = Value(kDiameter) / 2.0;
  // Depth at which the cone has narrowed to the bore: 20 over a bore of 10 at 90 degrees gives (10
  // - 5) / 1 = 5. The cone then starts there with radius 5, has radius 10 at the entry and runs on
  // 10 further out.
  const double depth = (dc / 2.0 - r) / std::tan(semi);
  const double back  = dc / 2.0;
  tag_t        tool  = NULL_TAG;
  const int    code  = Vorn::Modl::MakeCone(context.partToKernel, reversed(axisAt(*this, depth)), r,
                                            depth + back, semi, &tool, context.message);
  if (code == 0)
    tools.push_back(tool);
  return code;
}
