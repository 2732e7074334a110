/*
 * Calculates the solid in-process workpiece of a CAM part into a second part, then measures what
 * each operation left of the stock. MF_calculate_solid_ipw finds the input feature, generates
 * missing tool paths and runs SolidIpw before listGroups reads the resulting feature groups. The
 * measuring changes the model for a while: subtractions are suppressed and the part updated once
 * per round, and at the end all of them are active again.
 */
#include "inprocess/ipw_job.h"

#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/ToolPath.h"
#include "inprocess/Cam_SIPW.h"
#include "inprocess/Cam_SolidIpw.h"
#include "inprocess/Cam_ToolPathVolume.h"
#include "kernel/qb.h"
#include "modl/BooleanParms.h"
#include "modl/CopyBody.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Vorn
{
namespace
{
// The one library error that MF_calculate_solid_ipw answers with -2; any other code becomes -1.
constexpr int kErrorSolidIpwNotFound = 3935130;

tag_t inputFeatureOf(tag_t part)
{
  for (tag_t frec : FREC_ask_frecs_of_part(part))
    if (dynamic_cast<EXTRBDY_feature_parms*>(FREC_ask_parms_of_frec(frec)))
    {
      // Both the parameter type and one of the two names have to match; the first such record
      // wins.
      const UString name = FREC_ask_custom_name(frec);
      if (name == UString("Input Blank") || name == UString("Input IPW"))
        return frec;
    }
  return NULL_TAG;
}

// The stock's volume in part units cubed (0 when the input feature has no body now).
double stockVolume(tag_t input)
{
  double total = 0.0;
  const tag_t part = PART_ask_part_of_object(input);
  const double p2k = PART_ask_part_to_kernel_scale(part);
  for (tag_t body : FREC_ask_body_eids(input))
  {
    QB_MASS_PROPS_r_t            props{};
    QB_TOPOL_eval_mass_props_o_t options{};
    // A body whose evaluation returns an error adds nothing to the total.
    if (QB_TOPOL_eval_mass_props(1, &body, 0.99, &options, &props) == 0)
      total += props.amount;
  }
  // Volumes scale with the cube of the length factor. With a factor of 0.001, a kernel volume of
  // 0.000001 is divided by 0.000000001 and gives 1000 cubic part units.
  return total / (p2k * p2k * p2k);
}

// One operation's feature group with its sweep and the boolean that cuts it from the stock;
// subtract stays NULL_TAG when the group has no boolean.
struct Group
{
  tag_t group = NULL_TAG, sweep = NULL_TAG, subtract = NULL_TAG;
};

std::vector<Group> groupsOf(tag_t part)
{
  std::vector<Group> groups;
  for (tag_t frec : FREC_ask_frecs_of_part(part))
  {
    if (!FSET_FrecIsFeatureGroup(frec))
      continue;
    Group g{frec};
    for (tag_t member : FSET_GetMembersOfFeatureSet(frec))
    {
      // The last sweep among the members is kept but the first boolean, hence the NULL_TAG test in
      // the second branch only.
      FEATURE_PARMS* parms = FREC_ask_parms_of_frec(member);
      if (dynamic_cast<Cam::ToolPathVolume*>(parms))
        g.sweep = member; // the newest: the one a refresh put in, kept or not
      else if (dynamic_cast<ModlFeature::BooleanParameters*>(parms) && g.subtract == NULL_TAG)
        g.subtract = member;
    }
    // Feature groups without a sweep belong to no operation's cut and are left out; a missing
    // subtraction is no reason to drop one.
    if (g.sweep != NULL_TAG)
      groups.push_back(g);
  }
  return groups;
}

// Each group's line, the workpiece measured with the subtractions after it suppressed; answers
// the stock's volume before any of them.
double listGroups(tag_t part, tag_t input)
{
  const std::vector<Group> groups = groupsOf(part);
  std::vector<double>      volumes(groups.size());
  double                   blank = 0.0;
  // Runs from all cuts down to none. With two groups, k = 2 suppresses nothing and fills
  // volumes[1], k = 1 suppresses the second subtraction and fills volumes[0], and k = 0 suppresses
  // both and fills blank.
  for (std::size_t k = groups.size() + 1; k-- > 0;)
  {
    // k counts the groups whose cut is in: none at the last round, which gives the blank.
    for (std::size_t j = 0; j < groups.size(); ++j)
      if (groups[j].subtract != NULL_TAG)
        SUP_set_suppress_frec(groups[j].subtract, j + 1 > k);
    // The suppress flags show in the bodies only after an update, so this has to come before
    // stockVolume.
    MODL_update_part(part);
    (k > 0 ? volumes[k - 1] : blank) = stockVolume(input);
  }
  // The last round left every subtraction suppressed. They are released together and one more
  // update brings the finished workpiece back before the parameters are read.
  for (const Group& g : groups)
    if (g.subtract != NULL_TAG)
      SUP_set_suppress_frec(g.subtract, false);
  MODL_update_part(part);
  for (std::size_t k = 0; k < groups.size(); ++k)
  {
    const Group& g     = groups[k];
    auto*        sweep = dynamic_cast<Cam::ToolPathVolume*>(FREC_ask_parms_of_frec(g.sweep));
    OPR*         operation = sweep ? sweep->GetOperation() : nullptr;
    const auto*  boolean =
        g.subtract != NULL_TAG
             ? dynamic_cast<ModlFeature::BooleanParameters*>(FREC_ask_parms_of_frec(g.subtract))
             : nullptr;
    char line[512];
    // snprintf cuts a line longer than the buffer short, so very long names cost the values at its
    // end.
    std::snprintf(line, sizeof line,
                  "Operation %s: group %s sweep=%d tools=%zu targets=%d workpiece=%.6f",
                  operation ? operation->GetUserObjectName().utf8() : "-",
                  FREC_ask_custom_name(g.group).utf8(),
                  sweep ? sweep->GetNumberSolidBodies() : 0,
                  boolean ? boolean->GetIndividualTools().size() : std::size_t(0),
                  boolean && FREC_ask_parent(g.subtract) != NULL_TAG ? 1 : 0, volumes[k]);
    base_ListWin_OutputLine(line);
  }
  return blank;
}
} // namespace
} // namespace Vorn

extern "C" int MF_calculate_solid_ipw(unsigned camPart, unsigned ipwPart, double* inputVolume)
{
  using namespace Vorn;
  try
  {
    PART_part* cam = Part::GetPartOfObject(camPart);
    PART_part* ipw = Part::GetPartOfObject(ipwPart);
    if (!cam || !ipw)
      return -1;
    // Looked up before any path is generated, so that a part without input feature is left as it
    // was.
    const tag_t input = inputFeatureOf(ipwPart);
    if (input == NULL_TAG)
    {
      Cam::SolidIpw().Calculate(cam, ipw); // raises the library's own error for it
      return -2;
    }
    std::vector<OPR*> operations;
    if (SETUP* setup = SETUP_ask_setup_in_part(camPart))
      setup->GetAllOperations(operations);
    // The paths have to exist before Calculate runs; those already available are not generated
    // again.
    for (OPR* operation : operations)
      if (!OPR_ask_tool_path_available(operation))
        OPR_generate_tool_path(operation);
    Cam::SolidIpw().Calculate(cam, ipw);
    // The stock as it stands before any cut: every subtraction held back.
    const double blank = listGroups(ipwPart, input);
    // Written only on success; after an error return the caller's variable is unchanged.
    if (inputVolume)
      *inputVolume = blank;
    return static_cast<int>(operations.size());
  }
  catch (const Error::Exception& error)
  {
    if (error.code() == kErrorSolidIpwNotFound)
    {
      error.Report();
      return -2;
    }
    error.Report();
    return -1;
  }
}
