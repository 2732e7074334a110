/*
 * Implements a cutting tool's type and its named tracking points, and reads tool dimensions kept
 * as numbered parameters. Tracking points live in two parallel arrays, where the same index gives
 * a name and its offset. The setters log the object before they touch a member and report the
 * change to the update system afterwards, an order that new setters should keep.
 */
#include "cam/Cutter.h"

#include "om/Undo.h"
#include "om/Update.h"

int                   CUTTER::ThisClassId = 0;
Vorn::OM::AttributeId CUTTER::m_typeAttId, CUTTER::m_subtypeAttId, CUTTER::m_trackNamesAttId,
    CUTTER::m_trackOffsetsAttId;

void CUTTER::set_type(int type, int subtype)
{
  // Setting the same pair again returns early, so it causes neither a log entry nor an update.
  if (type == m_type && subtype == m_subtype)
    return;
  Vorn::OM::OM__log(this);
  m_type    = type;
  m_subtype = subtype;
  UPDATE_log_object_changed(this, Vorn::CamHost::kParamChangedFlag);
}

std::vector<CUTTER_trackpoint_t> CUTTER::ask_tracking_points() const
{
  std::vector<CUTTER_trackpoint_t> out;
  for (std::size_t i = 0; i < m_trackNames.size() && i < m_trackOffsets.size(); ++i)
    out.push_back({m_trackNames[i], m_trackOffsets[i]});
  return out;
}

void CUTTER::set_tracking_point(const CUTTER_trackpoint_t& point)
{
  Vorn::OM::OM__log(this);
  // A matching name has its offset replaced in place, which keeps names unique; otherwise both
  // arrays grow together so that their indexes still match.
  for (std::size_t i = 0; i < m_trackNames.size() && i < m_trackOffsets.size(); ++i)
    if (m_trackNames[i] == point.name)
    {
      m_trackOffsets[i] = point.offset;
      UPDATE_log_object_changed(this, Vorn::CamHost::kParamChangedFlag);
      return;
    }
  m_trackNames.push_back(point.name);
  m_trackOffsets.push_back(point.offset);
  UPDATE_log_object_changed(this, Vorn::CamHost::kParamChangedFlag);
}

bool CUTTER::ask_tracking_point(const Vorn::UString& name, double* offset) const
{
  for (std::size_t i = 0; i < m_trackNames.size() && i < m_trackOffsets.size(); ++i)
    if (m_trackNames[i] == name)
    {
      // A null offset turns the call into a test for whether the name exists.
      if (offset)
        *offset = m_trackOffsets[i];
      return true;
    }
  return false;
}

int CUTTER_ask_type(const CUTTER* tool)
{
  return tool ? tool->ask_type() : 0;
}

int CUTTER_ask_subtype(const CUTTER* tool)
{
  return tool ? tool->ask_subtype() : 0;
}

namespace
{
// A null tool and an unset parameter both give 0.0, so callers cannot tell them from a stored
// zero.
double toolDouble(const CUTTER* tool, int index)
{
  double value = 0.0;
  return tool && tool->ask_double_value(index, &value) ? value : 0.0;
}
} // namespace

// The kind is tested first, so for a tool other than 2/15 the parameter is not read and diameter
// is left alone.
bool CUTTER_GetBoringBarTipDiameter(const CUTTER* tool, double* diameter)
{
  return tool && tool->ask_type() == 2 && tool->ask_subtype() == 15 &&
         tool->ask_double_value(1000, diameter);
}

bool CUTTER_GetChamferBoringBarTipDiameter(const CUTTER* tool, double* diameter)
{
  return tool && tool->ask_type() == 2 && tool->ask_subtype() == 16 &&
         tool->ask_double_value(1012, diameter);
}

double CUTTER_GetPilotLength(const CUTTER* tool)
{
  return toolDouble(tool, 8701);
}

double CUTTER_GetShoulderDistance(const CUTTER* tool)
{
  return toolDouble(tool, 8702);
}

double BoringBar_GetUpperCuttingDistanceToShoulder(const CUTTER* tool)
{
  return toolDouble(tool, 8703);
}
