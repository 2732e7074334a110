// The tool solid of a CUTTER: its profile revolved about +X, built with the solid kernel.

#include "cam/Cutter.h"

#include "kernel/qb.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <cmath>
#include <vector>

namespace
{
// Does not return, so callers go on without a check, but whatever they hold in the kernel must be
// deleted before the call.
[[noreturn]] void fail(const CUTTER* tool, const char* what)
{
  ERROR_RAISE(Vorn::CamHost::kErrorToolSolid, "tool %s: %s", tool->GetName().utf8(), what);
}

// One piece of a profile in the half-plane of the axis (x along the axis from the tip, r the
// radius): a line, or a quarter arc about a centre.
struct Piece
{
  // For an arc the solid is built from centre, radius and angles alone; the end points serve
  // lines.
  double x0, r0, x1, r1;
  bool   arc = false;
  double cx = 0, cr = 0, radius = 0, from = 0, to = 0; // arc: angles about +Z in the x-r plane
};

// Works like a pen that starts at the tip on the axis: each call adds a piece from the current
// position and moves there, so the pieces form an unbroken chain until revolve closes it.
class Profile
{
public:
  explicit Profile(const CUTTER* tool) : m_tool(tool) {}

  void lineTo(double x, double r)
  {
    // A piece of no length would divide by zero when revolve normalises its direction. It does
    // occur: a corner radius equal to the tool radius asks for a line from the origin to itself.
    if (std::hypot(x - m_x, r - m_r) > 1e-12)
      m_pieces.push_back({m_x, m_r, x, r});
    m_x = x;
    m_r = r;
  }
  // The corner rounding from the end face up the side: from (x, r - rc) to (x + rc, r).
  void cornerTo(double rc, double r)
  {
    // The pen must stand at radius r - rc. With r 5 and rc 1 it goes from (0, 4), angle pi about
    // the centre (1, 4), to (1, 5), angle pi/2. The angles are stored ascending, against the
    // direction of travel.
    Piece p{m_x, m_r, m_x + rc, r, true, m_x + rc, r - rc, rc, M_PI / 2, M_PI};
    m_pieces.push_back(p);
    m_x += rc;
    m_r = r;
  }

  // The solid: the profile closed along the axis, revolved a full turn about +X.
  tag_t revolve(double scale)
  {
    // Down to the axis and back to the tip. A flat tool of radius 5 and length 50 becomes the
    // rectangle (0,0), (0,5), (50,5), (50,0).
    lineTo(m_x, 0.0);
    lineTo(0.0, 0.0);
    std::vector<QB_CURVE_t>    curves;
    std::vector<QB_INTERVAL_t> bounds;
    auto                       drop = [&]
    {
      if (!curves.empty())
        QB_ENTITY_delete(static_cast<int>(curves.size()), curves.data());
    };
    for (const Piece& p : m_pieces)
    {
      QB_CURVE_t curve = QB_ENTITY_null;
      int        code  = 0;
      if (p.arc)
      {
        const QB_CIRCLE_sf_t circle{{{{p.cx * scale, p.cr * scale, 0}}, {{0, 0, 1}}, {{1, 0, 0}}},
                                    p.radius * scale};
        code = QB_CIRCLE_create(&circle, &curve);
        // Angles do not depend on units, so they stay unscaled, whereas a line's bounds are
        // lengths along its unit direction and take the scale.
        bounds.push_back({{p.from, p.to}});
      }
      else
      {
        const double       dx = p.x1 - p.x0, dr = p.r1 - p.r0, len = std::hypot(dx, dr);
        const QB_LINE_sf_t line{{{{p.x0 * scale, p.r0 * scale, 0}}, {{dx / len, dr / len, 0}}}};
        code = QB_LINE_create(&line, &curve);
        bounds.push_back({{0.0, len * scale}});
      }
      if (code != QB_ERROR_no_errors)
      {
        drop();
        fail(m_tool, "the kernel could not make the profile");
      }
      curves.push_back(curve);
    }
    QB_BODY_t wire = QB_ENTITY_null, body = QB_ENTITY_null;
    // This value stands if the session query does not write one.
    double    precision = 1e-8;
    QB_SESSION_ask_precision(&precision);
    // The sheet is tried only after the wire succeeded, so body stays null when the wire fails and
    // the clean-up below can tell what exists.
    const bool made = QB_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(),
                                                bounds.data(), 10 * precision, &wire) == 0 &&
                      QB_BODY_make_sheet_from_wire(wire, &body) == 0;
    if (wire != QB_ENTITY_null)
      QB_ENTITY_delete(1, &wire);
    drop();
    const QB_AXIS1_sf_t axis{{{0, 0, 0}}, {{1, 0, 0}}};
    // The spin sweeps the flat sheet into the solid in place, so the same tag is returned on
    // success and deleted on failure.
    if (!made || QB_BODY_spin(body, &axis, 2 * M_PI) != QB_ERROR_no_errors)
    {
      if (body != QB_ENTITY_null)
        QB_ENTITY_delete(1, &body);
      fail(m_tool, "the kernel could not revolve the profile");
    }
    return body;
  }

private:
  const CUTTER*      m_tool;
  std::vector<Piece> m_pieces;
  double             m_x = 0.0, m_r = 0.0;
};

// The text passed in is used only when the parameter is unset; a value that is set but zero,
// negative or infinite has its own message.
double required(const CUTTER* tool, int index, const char* what)
{
  double value = 0.0;
  if (!tool->ask_double_value(index, &value))
    fail(tool, what);
  if (!(value > 0.0) || !std::isfinite(value))
    fail(tool, "a dimension must be positive");
  return value;
}
} // namespace

tag_t CUTTER::CreateToolSolid() const
{
  return CreateToolSolid(0.0);
}

// Type and subtype choose the front end of the profile, each branch leaving the pen at the full
// radius and noting in shoulder how far from the tip that is. The straight body up to the length
// is common to them all.
tag_t CUTTER::CreateToolSolid(double radialChange) const
{
  double diameter = 0.0;
  if (!ask_double_value(1000, &diameter) && !(m_type == 2 && ask_double_value(1176, &diameter)))
    fail(this, "the diameter is not set");
  double length = 0.0;
  if (!ask_double_value(1001, &length))
    fail(this, "the length is not set");
  if (!(diameter > 0.0) || !(length > 0.0))
    fail(this, "diameter and length must be positive");
  // The change goes to the radius, not the length: diameter 10 with 0.5 gives radius 5.5. A cone
  // keeps its angle and so gets longer with it.
  const double r = 0.5 * diameter + radialChange;
  if (!(r > 0.0))
    fail(this, "the resized diameter is not positive");

  // A point of the given included angle up to radius rp; its length from the tip.
  auto point = [this](Profile& profile, double rp) -> double
  {
    double angle = 0.0;
    if (!ask_double_value(1016, &angle))
    {
      // Without a point angle the end is flat and takes up no length.
      profile.lineTo(0.0, rp);
      return 0.0;
    }
    if (!(angle > 0.0) || !(angle < M_PI))
      fail(this, "the point angle must lie between 0 and 180 degrees");
    const double tip = rp / std::tan(0.5 * angle);
    profile.lineTo(tip, rp);
    return tip;
  };

  // Asks only whether the parameter is set. A pilot diameter of 0 therefore still selects its
  // branch and is refused there, instead of passing as a plain drill.
  auto has = [this](int index)
  {
    double value = 0.0;
    return ask_double_value(index, &value);
  };
  Profile profile(this);
  double  shoulder = 0.0; // where the body's full diameter begins
  // Both diameters are needed here: with 1176 alone, r was already taken from it and the pilot
  // would be as wide as the body.
  if (m_type == 2 && m_subtype == 12 && has(1176) && has(1000))
  {
    // Pilot and body get the same change, so the width of the step stays: diameters 6 and 10 with
    // 0.5 give radii 3.5 and 5.5.
    const double pilot = 0.5 * required(this, 1176, "the pilot diameter is not set") + radialChange;
    const double step  = required(this, 1177, "the pilot length is not set");
    if (!(pilot > 0.0) || !(pilot < r))
      fail(this, "the pilot must be narrower than the body");
    if (!(point(profile, pilot) < step))
      fail(this, "the drill point is longer than the pilot");
    profile.lineTo(step, pilot);
    profile.lineTo(step, r);
    shoulder = step;
  }
  else if (m_type == 2 && m_subtype == 2 && has(1024))
  {
    const double angle = required(this, 1024, "the countersink angle is not set");
    if (!(angle < M_PI))
      fail(this, "the countersink angle must lie between 0 and 180 degrees");
    shoulder = r / std::tan(0.5 * angle);
    profile.lineTo(shoulder, r);
  }
  else if (m_type == 2 && m_subtype == 14 && has(1012))
  {
    const double pilot = 0.5 * required(this, 1012, "the pilot diameter is not set") + radialChange;
    const double step  = required(this, 1053, "the pilot length is not set");
    if (!(pilot > 0.0) || !(pilot < r))
      fail(this, "the pilot must be narrower than the body");
    // This pilot starts with a flat end, whatever point angle the tool has.
    profile.lineTo(0.0, pilot);
    profile.lineTo(step, pilot);
    profile.lineTo(step, r);
    shoulder = step;
  }
  else if (m_type == 2 && m_subtype != 15 && m_subtype != 16)
    shoulder = point(profile, r);
  else if (m_type == 1)
  {
    double corner = 0.0;
    // An unset corner radius leaves 0, a sharp edge.
    ask_double_value(1005, &corner);
    if (!(corner >= 0.0) || corner > r * (1 + 1e-12))
      fail(this, "the corner radius must lie between 0 and half the diameter");
    // The check above lets a corner exceed r by a rounding error; clamping keeps r - corner from
    // going below the axis. A corner equal to r makes a ball end.
    corner = std::min(corner, r);
    profile.lineTo(0.0, r - corner);
    if (corner > 0.0)
      profile.cornerTo(corner, r);
    shoulder = corner;
  }
  else
    profile.lineTo(0.0, r);
  // Some straight body must remain after the front end, or the line to the length would have no
  // extent or run backwards.
  if (!(shoulder < length))
    fail(this, m_type == 2 ? "the drill point is longer than the tool" : "the tool is too short");
  profile.lineTo(length, r);

  // Part units to kernel metres.
  const tag_t  part  = PART_ask_part_of_object(Tag());
  const double scale = part != NULL_TAG ? PART_ask_part_to_kernel_scale(part) : 0.001;
  return profile.revolve(scale);
}
