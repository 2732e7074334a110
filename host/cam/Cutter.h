#pragma once
// CUTTER: a cutting tool. It lives in the machine view, under a tool group (NCMCT), and its
// members are the operations that use it.
//
// Type and subtype say what kind of tool it is (type 1 mills: subtype 1 five-parameter mill, 5
// chamfer mill; type 2 drills: 0 standard drill, 1 centre drill, 2 countersink, 3 spot facing,
// 4 spot drill, 5 bore, 6 reamer, 7 counterbore, 8 tap, 10 thread mill, 12 step drill, 13 core
// drill, 14 back countersink, 15 boring bar, 16 chamfer boring bar; 9 and 11 are no drill). The
// drill subtypes are those the knowledge engine's drilling tool classes carry. Its dimensions are
// parameters (doubles, part units, angles in radians): 1000 diameter, 1001 length, 1003 and 1004
// mill angles, 1005 corner radius, 1012 tip diameter of a counterbore, 1016 point angle, 1024
// countersink angle, 1027 boring-bar angle, 1053 and 1177 tip lengths, 1176 drill diameter, 7357
// flute-side or tip length, 1002 flute length, 1185 pitch of a tap or thread mill; 1017 number of
// flutes is an integer. None is set until written: a tool read for an unset dimension answers
// false, never a zero.
//
// Tracking points (MILL_TRACKPOINT) are named points along the tool axis with an offset from the
// tool tip; operations name the one they drive (parameter 7479).

#include "cam/Ncgrp.h"

#include <vector>

struct CUTTER_trackpoint_t
{
  Vorn::UString name;
  double        offset = 0.0; // along the tool axis from the tip, part units
};

class CUTTER : public NCGRP
{
public:
  static constexpr const char* kClassName = "CUTTER";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_typeAttId, m_subtypeAttId, m_trackNamesAttId, m_trackOffsetsAttId;

  int  ask_view() const override { return SETUP_machine_view; }
  int  ask_entity_type() const override { return 102; }
  int  ask_entity_subtype() const override { return m_type * 100 + m_subtype; }
  int  ask_type() const { return m_type; }
  int  ask_subtype() const { return m_subtype; }
  void set_type(int type, int subtype);

  std::vector<CUTTER_trackpoint_t> ask_tracking_points() const;
  // Adds or replaces the point of that name.
  void set_tracking_point(const CUTTER_trackpoint_t& point);
  bool ask_tracking_point(const Vorn::UString& name, double* offset) const;

  // The tool's solid in kernel units (a new body owned by the caller): one solid of revolution of
  // the tool's profile, the tip on the origin and the axis along +X (the tool model's axis that
  // callers turn onto the tool axis). Diameter 1000 (drills: 1176 when 1000 is unset) and length
  // 1001 always; by kind:
  //  - drills (type 2), also centre, spot, core drills and taps: a point of angle 1016 when set,
  //    flat otherwise;
  //  - step drill (2/12): a pilot of diameter 1176 and length 1177 (from the tip to the step) with
  //    the point, then the body of diameter 1000; without 1176 a plain drill;
  //  - countersink (2/2): a cone of the included angle 1024 from the tip to the diameter;
  //  - counterbore (2/14): a pilot of diameter 1012 and length 1053, then the body;
  //  - boring bars and other tools: a cylinder;
  //  - mills (type 1): a cylinder with the corner radius 1005 rounding its end (half the diameter:
  //    a ball mill); the taper angles 1003 and 1004 are not modelled.
  // Raises kErrorToolSolid when a dimension is missing, not positive or does not fit (a pilot
  // wider than the body, a point longer than its step), or the kernel fails.
  tag_t CreateToolSolid() const;
  // The same solid with every radius (body, pilot) changed by the amount; tip, lengths and angles
  // stay. Raises kErrorToolSolid as above, and when a radius does not stay positive.
  tag_t CreateToolSolid(double radialChange) const;

  int                          m_type    = 0;
  int                          m_subtype = 0;
  Vorn::OM::Vla<Vorn::UString> m_trackNames;
  Vorn::OM::Vla<double>        m_trackOffsets;
};

int CUTTER_ask_type(const CUTTER* tool);
int CUTTER_ask_subtype(const CUTTER* tool);

// Boring-bar geometry (tools 2/15 and 2/16): the tip diameter (a boring bar's diameter 1000, a
// chamfer boring bar's tip diameter 1012; false when unset or for other tools), the pilot length
// (8701), the distance from the tip to the shoulder (8702) and the upper cutting distance to the
// shoulder (8703), part units, 0 when unset.
bool   CUTTER_GetBoringBarTipDiameter(const CUTTER* tool, double* diameter);
bool   CUTTER_GetChamferBoringBarTipDiameter(const CUTTER* tool, double* diameter);
double CUTTER_GetPilotLength(const CUTTER* tool);
double CUTTER_GetShoulderDistance(const CUTTER* tool);
double BoringBar_GetUpperCuttingDistanceToShoulder(const CUTTER* tool);
