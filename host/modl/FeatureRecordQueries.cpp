#include "modl/FeatureRecordQueries.h"

#include "modl/BossParms.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/HoleParms.h"
#include "modl/InstanceParms.h"
#include "modl/SlotParms.h"
#include "modl/SweepParms.h"

#include <algorithm>

namespace
{
// Index of the point's first parameter (the direction follows it), or -1 for an unplaced class.
int placementIndex(const FEATURE_PARMS* parms)
{
  if (!parms)
    return -1;
  if (parms->IsKindOf(HOLE_PARMS::ThisClassId) || parms->IsKindOf(BOSS_PARMS::ThisClassId) ||
      parms->IsKindOf(SLOT_PARMS::ThisClassId))
    return 0;
  if (parms->IsKindOf(SWEEP_revolved_parms::ThisClassId))
    return SWEEP_revolved_parms::kX;
  return -1;
}

// The placement of the record: its initial master's, moved along the instance chain. A mirrored
// copy of a mirror pattern has the placement of what it mirrors: the pattern's reflection is the
// set's transform, which its readers apply through the set.
bool placement(tag_t frec, double point[3], double direction[3])
{
  if (!FREC_ask_frec(frec))
    return false;
  while (DM_is_a_instance_frec(frec))
    if (DM_ask_master_of_instance(frec, &frec) != 0 || frec == NULL_TAG)
      return false;
  const tag_t          initial = FEAT_ask_initial_master(frec);
  const FEATURE_PARMS* parms   = FREC_ask_parms_of_frec(initial);
  const int            first   = placementIndex(parms);
  if (first < 0)
    return false;
  for (int i = 0; i < 3; ++i)
  {
    point[i]     = parms->Value(first + i);
    direction[i] = parms->Value(first + 3 + i);
  }
  if (initial != frec)
  {
    Vorn::Modl::Motion motion{};
    if (get_composite_motion(frec, motion.data()) != 0)
      return false;
    Vorn::Modl::ApplyToPoint(motion, point);
    Vorn::Modl::ApplyToDirection(motion, direction);
  }
  return true;
}
// Copies the found vector out: 0, or FREC_err_no_placement with out untouched.
int answer(bool found, const double value[3], double out[3])
{
  if (!found)
    return FREC_err_no_placement;
  std::copy(value, value + 3, out);
  return 0;
}
} // namespace

int FREC_ask_direction(tag_t frec, double direction[3])
{
  double point[3], dir[3];
  return answer(placement(frec, point, dir), dir, direction);
}

int FREC_ask_position(tag_t frec, double point[3])
{
  double p[3], dir[3];
  return answer(placement(frec, p, dir), p, point);
}

std::vector<tag_t> FREC_ask_expressions(tag_t frec)
{
  std::vector<tag_t>   out;
  const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(frec);
  if (!parms)
    return out;
  for (int i = 0; i < parms->ParameterCount(); ++i)
  {
    const tag_t e = parms->AskExpression(i);
    if (e != NULL_TAG && std::find(out.begin(), out.end(), e) == out.end())
      out.push_back(e);
  }
  return out;
}
