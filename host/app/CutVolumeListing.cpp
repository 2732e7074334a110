/*
 * Lists the machining library's records, then the stock that each operation's subtraction leaves.
 * The record pass only reads the history. The group pass first collects every operation's
 * subtraction, because each is compared with the others, and then measures them one at a time:
 * suppress the later ones, rebuild the part, read the body, undo the suppression and rebuild
 * again.
 */
#include "CutVolumeListing.h"

#include "cam/Opr.h"
#include "cam/Setup.h"
#include "kernel/qb.h"
#include "modl/BooleanParms.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "part/Display.h"
#include "part/Part.h"

#include <cstring>
#include <string>

namespace Vorn::App
{
namespace
{
constexpr const char* kLibraryNamespace = "Vorn::Cam::";

// The kernel's lengths are scaled to part units, so a volume takes the factor cubed: with a factor
// of 1000, an amount of 0.000002 becomes 2000. A body that cannot be evaluated adds nothing, and
// its kernel error is cleared.
double volumeOf(const std::vector<tag_t>& bodies, tag_t part)
{
  double kernelToPart = 1.0, partToKernel = 1.0;
  PART_ask_ov_scale_factors(part, &kernelToPart, &partToKernel);
  double total = 0.0;
  for (const tag_t body : bodies)
  {
    const QB_TOPOL_t             topols[1] = {body};
    QB_TOPOL_eval_mass_props_o_t options;
    QB_MASS_PROPS_r_t            props{};
    if (QB_TOPOL_eval_mass_props(1, topols, 1e-6, &options, &props) == QB_ERROR_no_errors)
      total += props.amount * kernelToPart * kernelToPart * kernelToPart;
    else
      QB_ERROR_clear_last();
  }
  return total;
}

std::string nameOf(tag_t frec)
{
  return FREC_ask_displayed_legacy_name(frec).str();
}

// The set of that name: a cut volume may be named like its operation's group.
tag_t setNamed(tag_t part, const std::string& name)
{
  for (const tag_t frec : FREC_ask_frecs_of_part(part))
    if (FSET_frec_is_a_group(frec) && nameOf(frec) == name)
      return frec;
  return NULL_TAG;
}
} // namespace

int ListVolumeRecords(std::FILE* out, unsigned part)
{
  int lines = 0;
  for (const tag_t frec : FREC_ask_frecs_of_part(part))
  {
    const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(frec);
    const char*          cls   = parms ? parms->ClassName() : "";
    // A record without parameters has the empty class name from above, fails the prefix test and
    // is skipped. The same prefix length later strips the namespace from the printed class.
    if (std::strncmp(cls, kLibraryNamespace, std::strlen(kLibraryNamespace)) != 0 ||
        FSET_frec_is_a_group(frec))
      continue;
    const std::vector<tag_t> bodies = FREC_ask_body_eids(frec);
    const int                layer  = bodies.empty() ? 0 : ES_ask_entity_layer(bodies.front());
    std::fprintf(out, "record %s class=%s layer=%d bodies=%zu volume=%.6f\n", nameOf(frec).c_str(),
                 cls + std::strlen(kLibraryNamespace), layer, bodies.size(),
                 volumeOf(bodies, part));
    ++lines;
  }
  std::vector<OPR*> operations;
  if (const SETUP* setup = SETUP_ask_setup_in_part(part))
    setup->GetAllOperations(operations);
  struct Group
  {
    std::string name;
    std::size_t members  = 0;
    tag_t       subtract = NULL_TAG;
  };
  std::vector<Group> groups;
  std::vector<tag_t> subtractions;
  for (const OPR* operation : operations)
  {
    Group group;
    group.name      = operation->GetUserObjectName().str();
    const tag_t set = setNamed(part, group.name);
    if (set == NULL_TAG)
      continue;
    if (const tag_t features = setNamed(part, group.name + "_Features"); features != NULL_TAG)
      group.members = FSET_GetMembersOfFeatureSet(features).size();
    // The loop does not stop at a match, so the last successfully built boolean in the set is the
    // one measured.
    for (const tag_t member : FSET_GetMembersOfFeatureSet(set))
      if (IsBoolean(member) && FEAT_ask_object_status(member) == FEAT_status_ok)
        group.subtract = member;
    if (group.subtract != NULL_TAG)
      subtractions.push_back(group.subtract);
    groups.push_back(group);
  }
  // Each subtraction's own result: the later ones on the same stock held back while it is
  // measured. The part is left as the history builds it.
  for (Group& group : groups)
  {
    std::vector<tag_t> heldBack;
    // With cuts A, B and C made in that order on one stock, measuring B holds back C alone, so B's
    // result still includes A.
    for (const tag_t other : subtractions)
      if (group.subtract != NULL_TAG && FREC_sort_frecs(other, group.subtract) > 0 &&
          FREC_ask_parent(other) == FREC_ask_parent(group.subtract))
        heldBack.push_back(other);
    // A negative value means no result and prints as "-"; a measured volume of 0 still prints as a
    // number.
    double volume = -1.0;
    if (group.subtract != NULL_TAG)
    {
      for (const tag_t other : heldBack)
        SUP_set_suppress_frec(other, true);
      if (!heldBack.empty())
        MODL_update_part(part);
      if (const tag_t body = FREC_ask_body_of_frec(group.subtract); body != NULL_TAG)
        volume = volumeOf({body}, part);
      // Undone before the next group is handled, so each measurement starts from the full history.
      for (const tag_t other : heldBack)
        SUP_set_suppress_frec(other, false);
      if (!heldBack.empty())
        MODL_update_part(part);
    }
    if (volume >= 0.0)
      std::fprintf(out, "group %s members=%zu subtract=%.6f\n", group.name.c_str(), group.members,
                   volume);
    else
      std::fprintf(out, "group %s members=%zu subtract=-\n", group.name.c_str(), group.members);
    ++lines;
  }
  return lines;
}
} // namespace Vorn::App
