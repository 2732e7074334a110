// What older hole making gives the host when the library is loaded: the path services its
// operation generates from.
#include "cam/Hmop.h"
#include "cam/Opr.h"
#include "feature_groups/hmop.h"
#include "feature_groups/hmop_internal.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"

#include <algorithm>

namespace
{
// The services are handed a plain OPR, so the class test has to come before the static_cast; a
// null operation or one of another class gives null, which each service then answers neutrally.
HMOP* hmop(OPR* operation)
{
  return operation && operation->IsOfClass(HMOP::ThisClassId) ? static_cast<HMOP*>(operation)
                                                              : nullptr;
}

Vorn::NCFEAT* record(tag_t feature)
{
  return dynamic_cast<Vorn::NCFEAT*>(TAG_ask_pointer_of_tag(feature));
}

// Shared body of the axis and point services. The result goes into a local Out first and its three
// coordinates are copied only on success, so on false the caller's array keeps its old values. The
// order of the tests matters: fn runs only once both the operation and the feature have resolved.
template <class Out, class Fn> bool answer(OPR* operation, tag_t feature, double out[3], Fn fn)
{
  Out value;
  if (!hmop(operation) || !record(feature) || !fn(hmop(operation), record(feature), &value))
    return false;
  std::copy(value.Data(), value.Data() + 3, out);
  return true;
}
} // namespace

void HmopDetail::RegisterPathServices()
{
  HMOP_path_services services;
  // An operation of another class gets an empty list rather than an error.
  services.askFeatures = [](OPR* operation)
  { return hmop(operation) ? HMOP_ask_features(hmop(operation)) : std::vector<tag_t>{}; };
  services.askHoleAxis = [](OPR* operation, tag_t feature, double axis[3])
  { return answer<Vorn::Math::Vector3>(operation, feature, axis, &HMOP_ask_hole_axis); };
  services.askHoleTop = [](OPR* operation, tag_t feature, double top[3])
  { return answer<Vorn::Math::Point3>(operation, feature, top, &HMOP_ask_hole_top); };
  services.askCutDepthPoint = [](OPR* operation, tag_t feature, double point[3])
  { return answer<Vorn::Math::Point3>(operation, feature, point, &HMOP_ask_cut_depth_point); };
  services.askClearance = [](OPR* operation, tag_t feature, double point[3])
  { return answer<Vorn::Math::Point3>(operation, feature, point, &HMOP_ask_clr_pos); };
  services.askRetract = [](OPR* operation, tag_t feature, double point[3])
  { return answer<Vorn::Math::Point3>(operation, feature, point, &HMOP_ask_ret_pos); };
  services.release = [](OPR* operation)
  {
    if (HMOP* op = hmop(operation))
      HMOP_unload_geom(op);
  };
  HMOP_set_path_services(services);
}
