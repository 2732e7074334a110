#pragma once
// What the hole geometry and the tool checks of older hole making share: the operation's
// geometry record and the temporary geometry list of one feature.
#include "feature_groups/hmop.h"

struct CMEM_pool_s;
struct IPW_MODEL_s;
struct TOOL_s;
struct TPC_s;
struct CPOS_s;

struct HMOP_geom_s
{
  CMEM_pool_s*   pool        = nullptr;
  RING_header_s* part_geom   = nullptr;
  RING_header_s* check_geom  = nullptr;
  RING_header_s* third       = nullptr;
  bool           part_loaded = false, part_stale = false, check_loaded = false, check_stale = false;
  IPW_MODEL_s*   geom_model        = nullptr; // part and check geometry with the prior workpiece
  IPW_MODEL_s*   prior_model       = nullptr; // the prior workpiece alone
  bool           geom_model_loaded = false, prior_model_loaded = false;
  tag_t          axis_feature = NULL_TAG;
  double         axis[3]      = {0.0, 0.0, 1.0};
  // What the cached axis was found with, and whether it was found.
  bool   axis_found     = false;
  int    axis_mode      = 0;
  double axis_vector[3] = {0.0, 0.0, 0.0};
  // Tool shapes the models and the depth probe were given (owned by the record).
  TOOL_s* geom_cutter        = nullptr;
  TOOL_s* geom_holder        = nullptr;
  TOOL_s* prior_cutter       = nullptr;
  tag_t   prior_cutter_of    = NULL_TAG;
  TOOL_s* probe_tool         = nullptr;
  TOOL_s* probe_tool_at_size = nullptr;
  TPC_s*  probe_checker      = nullptr;
  CPOS_s* probe_cutter       = nullptr;
};

namespace HmopDetail
{
// The operation's record, made when it has none.
HMOP_geom_s* Record(HMOP* operation);

// The feature's faces as a geometry list for the operation (tolerance the delta); with the face
// option a cylindrical wall along the hole axis stands in the list by its edges, which the tool
// passes along its axis. Deleted with the object.
class FeatureList
{
public:
  FeatureList(HMOP* operation, Vorn::NCFEAT* feature, const Vorn::Math::Vector3& axis,
              bool faceOption);
  ~FeatureList();
  FeatureList(const FeatureList&)            = delete;
  FeatureList& operator=(const FeatureList&) = delete;

  RING_header_s* Ring() const { return m_list; }
  bool           Empty() const;
  // Highest and lowest level along the axis; false for a list without kernel entities.
  bool Extent(const Vorn::Math::Vector3& axis, double* high, double* low) const;

private:
  RING_header_s* m_list = nullptr;
};

// Makes the feature the group data's working feature for the object's life.
class WorkingFeature
{
public:
  WorkingFeature(Vorn::FBM_geom_data* data, tag_t feature);
  ~WorkingFeature();
  WorkingFeature(const WorkingFeature&)            = delete;
  WorkingFeature& operator=(const WorkingFeature&) = delete;

private:
  Vorn::FBM_geom_data* m_data     = nullptr;
  tag_t                m_previous = NULL_TAG;
};

// 5219 is 1 and 5212 false: the depth goes by distance.
bool UsesDepthByDistance(HMOP* operation);
// The depth point by distance below the top (the mapped depth point in depth mode 0).
bool DepthByDistance(HMOP* operation, Vorn::NCFEAT* feature, Vorn::Math::Point3* point);
// Fills the host's path services of older hole making.
void RegisterPathServices();
// The drill's shoulder distance when depths count to the shoulder (5216 = 1), else 0.
double Shoulder(HMOP* operation);
} // namespace HmopDetail
