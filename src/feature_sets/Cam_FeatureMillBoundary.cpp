/*
 * Builds the part boundaries of a milling boundary group from its features. Run settles the axis,
 * from the feature group when the receiver has no operations and otherwise starting from the first
 * operation, and BuildBoundaries then collects boundaries in m_list and writes them to the
 * receiver. A feature with side faces yields a curve boundary, and one with floors alone yields
 * face boundaries. The axis, boundary type and operation-axis flag are members shared by these
 * steps, so Initialize and Cleanup have to reset them between runs.
 */
#include "cam/GeometryGroups.h"
#include "cam/Wedm.h"
#include "engine/DBC.h"
#include "feature_sets/Cam_FeatureBoundaryEngine.h"
#include "feature_sets/Cam_FeatureBoundaryUtils.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/schema/Schema.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "sys/Error.h"
#include "sys/Tolerance.h"

#include <cmath>

namespace Vorn::Cam
{
using FeatureBoundaryUtils::GetInfoString;
using FeatureBoundaryUtils::PrintInfo;
using namespace CamHost;

namespace
{
constexpr const char* kPartBoundaries = "part boundaries";

// Passes each operation back to ask_next_opr to get the following one, starting from null. A
// receiver that is null or not an NCGRP gives an empty list, which callers treat the same as a
// group without operations.
std::vector<OPR*> operationsOf(const PARAM* receiver)
{
  std::vector<OPR*> out;
  if (const auto* group = dynamic_cast<const NCGRP*>(receiver))
    for (OPR* op = group->ask_next_opr(nullptr); op; op = group->ask_next_opr(op))
      out.push_back(op);
  return out;
}
} // namespace

FeatureMillBoundary::FeatureMillBoundary()
{
  m_listType       = 1;
  m_faceOptions[2] = 0;
}

bool FeatureMillBoundary::Generate(FeatureGeometry* group, PARAM* receiver)
{
  return GenerateWith(group, receiver, [this] { return Run(); });
}

void FeatureMillBoundary::Initialize()
{
  FeatureBoundaryEngine::Initialize();
  m_operationAxis = false;
  m_listType      = 1;
  m_boundaryType  = 0;
  if (m_receiver && IsPresent(m_receiver, kParamBoundaryType))
    m_boundaryType = m_receiver->ask_int_value(kParamBoundaryType);
  // The type is looked up in steps: the receiver's own value, then that of its first operation,
  // then 2. Without operations it stays 0 for now, and CurveBoundaryOfSides turns it into 2 before
  // it creates a boundary.
  if (m_boundaryType == 0)
  {
    const std::vector<OPR*> operations = operationsOf(m_receiver);
    if (operations.empty())
      return;
    if (IsPresent(operations.front(), kParamBoundaryType))
      m_boundaryType = operations.front()->ask_int_value(kParamBoundaryType);
    if (m_boundaryType == 0)
      m_boundaryType = 2;
  }
  m_faceOptions[0] = CCD_ask_bnd_fce_hol();
  m_faceOptions[1] = CCD_ask_bnd_fce_iln();
}

void FeatureMillBoundary::Cleanup()
{
  m_boundaryType = 0;
  m_axis[0] = m_axis[1] = m_axis[2] = 0.0;
  FeatureBoundaryEngine::Cleanup();
}

bool FeatureMillBoundary::Run()
{
  // The group's part boundaries are replaced only when the new ones are written: a run that
  // fails leaves what the group had.
  if (!m_group || !IsExactly(m_receiver, MILL_bnd::ThisClassId))
  {
    Debug(2, "%s", GetInfoString(13));
    return false;
  }
  const std::vector<OPR*> operations = operationsOf(m_receiver);
  Math::Vector3           axis;
  // With no operation to ask, the Z axis of the feature group is the only source for the axis.
  if (operations.empty())
  {
    if (!m_group->GetAxisZ(axis))
    {
      Debug(2, "%s", GetInfoString(12));
      return false;
    }
    for (int i = 0; i < 3; ++i)
      m_axis[i] = axis[i];
    return BuildBoundaries();
  }
  OPR*   first = operations.front();
  int    kind  = 0;
  double direction[3];
  OPR_ask_axis(first, &kind, direction);
  bool typed = false;
  if (IsPresent(first, kParamToolAxisType))
  {
    const int type = first->ask_int_value(kParamToolAxisType);
    if (type == 1)
    {
      tag_t object = NULL_TAG;
      // A missing axis object parameter is accepted here, but one that is present has to be
      // readable and name an object.
      if (IsPresent(first, kParamToolAxisObject) &&
          (!first->ask_eid_value(kParamToolAxisObject, &object) || object == NULL_TAG))
        return false;
    }
    else if (type == 2)
    {
      // For this type the axis comes from the feature group further down, so the length of the
      // operation's own direction does not matter and its check is skipped.
      m_operationAxis = true;
      typed           = true;
    }
    else if (type != 0)
      return false;
  }
  // A direction without length cannot serve as an axis: (0, 0, 0) has length 0 and fails, (0, 0,
  // 1) passes. Writing the test as a negated "greater than" also turns down a length that is not a
  // number.
  if (!typed && !(std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                            direction[2] * direction[2]) > EQ_ask_length_tolerance()))
    return false;
  for (int i = 0; i < 3; ++i)
    m_axis[i] = direction[i];
  if (m_operationAxis)
  {
    // Replaces the operation's direction copied just above with the Z axis of the feature group.
    if (!m_group->GetAxisZ(axis))
      return false;
    for (int i = 0; i < 3; ++i)
      m_axis[i] = axis[i];
  }
  // The axis came from the first operation, but every operation has to be of kind 3; a single one
  // of another kind ends the run before anything is written.
  for (const OPR* op : operations)
  {
    int opKind = 0;
    OPR_ask_axis(op, &opKind, nullptr);
    if (opKind != 3)
    {
      Debug(2, "%s", GetInfoString(11));
      return false;
    }
  }
  return BuildBoundaries();
}

bool FeatureMillBoundary::BuildBoundaries()
{
  std::vector<tag_t> tags;
  m_group->GetFeatures(tags);
  // An empty group is only reported here; the HasBoundaries test below decides whether the run
  // fails.
  if (tags.empty())
    Debug(2, "%s", GetInfoString(41));
  DistributeFeatures(tags, [this](NCFEAT* feature) { return ProcessFeature(feature); });

  if (!HasBoundaries(kPartBoundaries))
    return false;
  // Zero means the list was written; any other result fails the run.
  if (NCGEOM_write_bnd_list_of_type(m_receiver, kParamPartBoundaries, m_list,
                                    &GM_item_of_list_is_bnd, &GM_APP_write_list_machine_data,
                                    &GM_APP_write_item_machine_data) != 0)
  {
    PrintInfo(GetInfoString(52), kPartBoundaries);
    return false;
  }
  PrintInfo(GetInfoString(51), kPartBoundaries);

  // This follows the successful write: each PMOP operation's axis is read and then set on the
  // operation explicitly.
  if (m_operationAxis)
  {
    for (OPR* op : operationsOf(m_receiver))
      if (dynamic_cast<PMOP*>(op))
      {
        double direction[3];
        OPR_ask_axis(op, nullptr, direction);
        PMOP_set_taxis(op, direction);
      }
    Debug(2, "Tool axis vector of operation is post set");
  }
  const int toolPosition = CCD_ask_bnd_app_tl_pos();
  // Position 1 needs no pass over the operations. For any other position, the members that inherit
  // the group's part boundaries have to receive it in their own machine data.
  if (toolPosition != 1 && NCGEOM_has_geom_of_type(m_receiver, kParamPartBoundaries))
    for (PARAM* member : dynamic_cast<NCGRP*>(m_receiver)->ask_active_member_list())
    {
      auto* op = dynamic_cast<PMOP*>(member);
      // Operations that do not inherit the part boundaries are left alone, as are members that are
      // not PMOP operations.
      if (!op || !NCGEOM_is_inherited_geom_type(op, kParamPartBoundaries))
        continue;
      GM_list_s* inherited = GM_create_list(m_pool, m_listType);
      OPR_CGAP_init_callback_data(op, inherited);
      NCGEOM_read_all_bnds_of_type(op, kParamPartBoundaries, m_pool, &GM_add_bnd_to_list_cb,
                                   inherited);
      // Every item of every inherited boundary gets the position before the list is saved for the
      // operation; a node without a boundary contributes no items.
      for (GM_node_s* node = inherited->first; node; node = node->next)
        for (BND_item_s* item = node->bnd ? node->bnd->first : nullptr; item; item = item->next)
          GM_APP_set_tool_position_to_item(item, toolPosition);
      OPR_CGAP_save_machine_data_if_inherit_bnds(op, inherited);
    }
  return true;
}

bool FeatureMillBoundary::ProcessFeature(NCFEAT* feature)
{
  if (!TestAccessVector(feature, m_axis))
  {
    Reject(feature, 27);
    return false;
  }
  std::vector<tag_t> floors, sides;
  SplitFaces(FacesOf(feature), m_axis, floors, sides);
  if (sides.empty() && floors.empty())
  {
    Debug(2, "No valid faces are extracted.");
    Reject(feature, 27);
    return false;
  }
  // The rejection is recorded in advance, so that a failure below that gives no reason of its own,
  // such as AddFaceBoundaries failing, still leaves one. Success erases it at the end.
  Reject(feature, 28);
  const std::string name = FeatureName(feature).utf8();
  // Sides take precedence: a pocket with four walls and a floor is built from the walls alone, and
  // the floors matter only when there are no sides.
  if (!sides.empty())
  {
    if (!CurveBoundaryOfSides(feature, sides))
    {
      Debug(2, "Failed to generate curve boundary of feature %s.", name.c_str());
      return false;
    }
  }
  else if (!AddFaceBoundaries(floors))
  {
    Debug(2, "Failed to generate face boundary of feature %s.", name.c_str());
    return false;
  }
  m_rejections.erase(feature);
  return true;
}

bool FeatureMillBoundary::CurveBoundaryOfSides(NCFEAT* feature, const std::vector<tag_t>& sides)
{
  FBND_s* fbnd = CreateFaceBoundaryAnalysis(sides, nullptr);
  if (!fbnd)
  {
    Reject(feature, 25);
    return false;
  }
  FBND_result_s result;
  // An exception from the analysis is reported and becomes a rejection of this feature, instead of
  // escaping through the whole run.
  try
  {
    WE_BND_init_app_data(m_receiver, fbnd);
    m_boundaryFlag = 1;
    FBND_analyze_feature_faces(fbnd, m_axis, &result);
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
    Reject(feature, 25);
    return false;
  }
  // Status 0 counts as success only with at least one curve and a nonzero marker; otherwise it is
  // rejected with 24, just like status 2. An unlisted status records nothing here and so keeps the
  // reason ProcessFeature set beforehand.
  switch (result.status)
  {
  case 0:
    if (result.count > 0 && result.marker != 0)
      break;
    Reject(feature, 24);
    return false;
  case 2:
    Reject(feature, 24);
    return false;
  case 1:
    Reject(feature, 23);
    return false;
  case -1:
    Reject(feature, 25);
    return false;
  default:
    return false;
  }
  m_boundaryFlag = 0;
  // Supplies the type for the case where Initialize found no operations and left it at 0.
  if (m_boundaryType == 0)
    m_boundaryType = 2;
  const std::vector<tag_t> curves(result.curves, result.curves + result.count);
  BND_s*                   bnd = CreateCurveBoundary(curves, result.origin, result.normal);
  if (!bnd)
  {
    Reject(feature, 25);
    return false;
  }
  GM_node_s* node = GM_add_bnd_to_list(m_list, bnd);
  DBC_ENSURE(node != nullptr, "newNode != NULL");
  return node != nullptr;
}
} // namespace Vorn::Cam
