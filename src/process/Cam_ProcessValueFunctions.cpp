/*
 * Ranks a face by its surface class and marks the leading passes of a wire-EDM operation. The two
 * functions share no state.
 */
#include "process/Cam_ProcessValueFunctions.h"

#include "cam/LatheWedmClasses.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"

#include <algorithm>

namespace Vorn::Cam
{
namespace
{
constexpr int kSolidEntityType = 70;
constexpr int kFaceSubtype     = 2;
constexpr int kPassListIndex   = 275;
} // namespace

int GetFaceTypeRank(tag_t face)
{
  int type    = 0;
  int subtype = 0;
  if (!ES_solid_ask_type_and_subtype(face, &type, &subtype) || type != kSolidEntityType ||
      subtype != kFaceSubtype)
    return 0;
  // Cylinders say most about a feature (holes, bosses), planes least.
  switch (VK_face_ask_type(face))
  {
  case QB_CLASS_cyl:
    return 5;
  case QB_CLASS_cone:
    return 4;
  case QB_CLASS_torus:
    return 3;
  case QB_CLASS_sphere:
    return 2;
  default:
    return 1;
  }
}

void GetWireEdmPassFlags(const OPR* operation, std::vector<int>& flags)
{
  flags.clear();
  if (!operation)
    return;
  // Three rough and two finish passes give 3 - 1 + 2 = 4, so a list of six entries becomes 1, 1,
  // 1, 1, 0, 0. As the count is at least 1, an operation with an empty pass list raises the index
  // error.
  const int passes =
      std::max(1, WEOP_ask_rough_passes(operation) - 1 + WEOP_ask_finish_passes(operation));
  const int entries = std::max(0, operation->ask_vla_length(kPassListIndex));
  if (passes > entries)
    OM::ThrowIndexOutOfRange(passes - 1, 0, entries);
  flags.assign(static_cast<std::size_t>(entries), 0);
  std::fill(flags.begin(), flags.begin() + passes, 1);
}
} // namespace Vorn::Cam
