/*
 * Turns the faces of features into wire EDM boundaries and writes them into the receiving geometry
 * group. Generate hands GenerateWith a step that first clears the receiver's old boundaries and
 * then runs the features. Run settles on axis type 2 (boundaries from floor faces) or 4 (upper and
 * lower boundaries from side faces), and ProcessFeature adds to m_list accordingly. SetBoundaries
 * finally passes that list to the group's feature record, which must exist with its memory pool by
 * then; Initialize and Prepare create it and Cleanup deletes it.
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

#include <string>

namespace Vorn::Cam
{
using FeatureBoundaryUtils::GetInfoString;
using FeatureBoundaryUtils::PrintInfo;
using namespace CamHost;

namespace
{
constexpr const char* kWedmBoundaries = "WEDM boundaries";
constexpr int         kListType       = 6;
} // namespace

FeatureWedmBoundary::FeatureWedmBoundary()
{
  m_listType = kListType;
}

bool FeatureWedmBoundary::Generate(FeatureGeometry* group, PARAM* receiver)
{
  // Prepare has to come first: Run adds to a cleared receiver and needs the fresh feature record
  // that Prepare leaves behind.
  return GenerateWith(group, receiver,
                      [this]
                      {
                        Prepare();
                        return Run();
                      });
}

void FeatureWedmBoundary::Initialize()
{
  m_listType = kListType;
  FeatureBoundaryEngine::Initialize();
  // A receiver of another class gets no feature record, and m_boundaryType keeps its value.
  auto* group = dynamic_cast<WEDM_geom*>(m_receiver);
  if (!group)
    return;
  WEOP_feature_s* feature = WEOP_create_feature(group);
  DBC_ENSURE(feature != nullptr, "pFeatureGeom != NULL");
  // The exact class fixes the side: 1 for WEDM_int, 2 for WEDM_ext. Other classes keep the side
  // the group already has, which is then read back into m_boundaryType.
  if (IsExactly(group, WEDM_int::ThisClassId))
    WEOP__set_material_side(group, 1);
  else if (IsExactly(group, WEDM_ext::ThisClassId))
    WEOP__set_material_side(group, 2);
  m_boundaryType = WEOP__ask_material_side(group);
}

void FeatureWedmBoundary::Prepare()
{
  auto* group = dynamic_cast<WEDM_geom*>(m_receiver);
  if (!group)
    return;
  GM_list_s* empty = GM_create_list(m_pool, kListType);
  if (auto* custom = static_cast<IBndCustomData*>(group->GetInterfaceByName("IBndCustomData")))
    for (int i = 0, count = custom->Count(); i < count; ++i)
      custom->Visit(i);
  // Passing an empty list replaces the old rings with empty ones. The change is applied to the
  // group before its record is deleted, as the rings live in that record's pool.
  SetBoundaries(empty);
  WE_modify_geometry(group);
  WEOP_delete_feature(group);
  // The run writes into the feature geometry again: it is made anew, so that its pool is there.
  WEOP_create_feature(group);
}

bool FeatureWedmBoundary::Run()
{
  auto* group = dynamic_cast<WEDM_geom*>(m_receiver);
  if (!m_group || !m_receiver)
  {
    DBC_ASSERT(false, "0");
    return false;
  }
  // WEDM_nocore is accepted with axis type 2 alone; WEDM_int and WEDM_ext pass with either type,
  // and any other class is refused.
  if (IsExactly(m_receiver, WEDM_nocore::ThisClassId))
  {
    if (WEOP__ask_axis_type(group) != 2)
    {
      Debug(2, "%s", GetInfoString(14));
      return false;
    }
  }
  else if (!IsExactly(m_receiver, WEDM_int::ThisClassId) &&
           !IsExactly(m_receiver, WEDM_ext::ThisClassId))
  {
    Debug(2, "%s", GetInfoString(13));
    return false;
  }
  // The axis is needed before any face is looked at, because SplitFaces sorts faces into floors
  // and sides by it.
  Math::Vector3 axis;
  if (!m_group->GetAxisZ(axis))
    return false;
  for (int i = 0; i < 3; ++i)
    m_axis[i] = axis[i];

  std::vector<tag_t> tags;
  m_group->GetFeatures(tags);
  // An axis type set on the receiver wins. Otherwise the first feature decides for the whole run:
  // side faces give 4, floors alone give 2. If the first feature has sides and a later one has
  // just floors, the later one is rejected.
  if (IsPresent(m_receiver, kParamToolAxisType))
    m_axisType = m_receiver->ask_int_value(kParamToolAxisType);
  else
  {
    OM::Object*        first = tags.empty() ? nullptr : OM_ask_object_of_tag(tags.front());
    std::vector<tag_t> floors, sides;
    if (first && Schema::GetInterface<IGeometry>(first))
      SplitFaces(FacesOf(first), m_axis, floors, sides);
    if (sides.empty() && floors.empty())
    {
      // No feature is at hand for the message: it names the first feature when there is one.
      const auto* record = first ? dynamic_cast<NCFEAT*>(first) : nullptr;
      Debug(2, "%s", GetInfoString(41));
      PrintInfo(GetInfoString(27), FeatureName(record).utf8());
      return false;
    }
    m_axisType = !sides.empty() ? 4 : 2;
  }

  DistributeFeatures(tags, [this](NCFEAT* feature) { return ProcessFeature(feature); });

  // Nothing is written in this case, so the group stays as Prepare left it.
  if (!HasBoundaries(kWedmBoundaries))
    return false;
  SetBoundaries(m_list);
  WE_modify_geometry(group);
  PrintInfo(GetInfoString(51), kWedmBoundaries);
  return true;
}

bool FeatureWedmBoundary::ProcessFeature(NCFEAT* feature)
{
  auto*              group = dynamic_cast<WEDM_geom*>(m_receiver);
  std::vector<tag_t> floors, sides;
  SplitFaces(FacesOf(feature), m_axis, floors, sides);
  if (sides.empty() && floors.empty())
  {
    Debug(2, "Failed to classify faces of feature %s", FeatureName(feature).utf8());
    Reject(feature, 27);
    return false;
  }
  // Sides take precedence: for a feature with both kinds of face the floors are not used.
  if (!sides.empty())
  {
    if (m_axisType != 4)
    {
      Reject(feature, 27);
      return false;
    }
    WEOP__set_axis_type(group, 4);
    if (!UpperLowerBoundaries(sides))
    {
      Reject(feature, 25);
      return false;
    }
    return true;
  }
  WEOP__set_axis_type(group, m_axisType);
  if (m_axisType != 2)
  {
    Reject(feature, 27);
    return false;
  }
  // The three face options are set to 1 for this one call and then put back, as they are members
  // shared with the rest of the run.
  const int options[3] = {m_faceOptions[0], m_faceOptions[1], m_faceOptions[2]};
  m_faceOptions[0] = m_faceOptions[1] = m_faceOptions[2] = 1;
  const bool added                                       = AddFaceBoundaries(floors);
  for (int i = 0; i < 3; ++i)
    m_faceOptions[i] = options[i];
  return added;
}

// Adds one node to m_list that carries both an upper and a lower boundary, which SetBoundaries
// later splits over the two rings.
bool FeatureWedmBoundary::UpperLowerBoundaries(const std::vector<tag_t>& sides)
{
  FBND_s* fbnd = CreateFaceBoundaryAnalysis(sides, &WE_bnd_add_item_app_cb);
  if (!fbnd)
    return false;
  // The application data is attached before the boundaries are created, as the creation callbacks
  // work for the same receiver.
  WE_BND_init_app_data(m_receiver, fbnd);
  if (FBND_create_upper_lower_bnds(fbnd, m_axis, &WE_FBND_creation_head_app_cb,
                                   &WE_FBND_creation_item_app_cb, m_receiver) != 0)
  {
    Debug(2, "Fail to generate upper or lower boundary of FBND.");
    return false;
  }
  if (!GM_add_fbnd_to_list(m_list, fbnd))
  {
    Debug(2, "Unknown error when generate side face boundary.");
    return false;
  }
  return true;
}

// Replaces whatever the group's record held. A null list, or an axis type other than 2 and 4,
// leaves both list pointers null and both rings empty.
void FeatureWedmBoundary::SetBoundaries(GM_list_s* list)
{
  auto* group = dynamic_cast<WEDM_geom*>(m_receiver);
  WE_set_side_edges(group, {});
  WEOP_feature_s* feature = WEOP_ask_feature(group);
  if (!feature || !feature->geometryMemoryPool)
    ERROR_internal(__FILE__, __LINE__, "geometryMemoryPool not valid");
  // Taken from the record's own pool, so the rings must not be used once the record is deleted.
  GM_list_s* rings[2]   = {RING_create_in_pool_private(feature->geometryMemoryPool),
                           RING_create_in_pool_private(feature->geometryMemoryPool)};
  feature->twoAxisList  = nullptr;
  feature->fourAxisList = nullptr;
  feature->rings[0] = feature->rings[1] = nullptr;
  if (list)
  {
    const auto prepared = [&](BND_s* bnd)
    {
      // Data already on a boundary is kept; it is made from the list just where it is missing.
      // Null passes through.
      if (bnd && !APP_DATA__ask_app_data(bnd, WE_app_data_id))
        WE_BND_init_app_data_from_gm(bnd, list);
      return bnd;
    };
    int index = 0;
    if (m_axisType == 4)
    {
      // Three side nodes with both boundaries put three uppers into ring 0 and three lowers into
      // ring 1. The walk stops at the list's count or at its end, whichever comes first.
      feature->fourAxisList = list;
      for (GM_node_s* node = list->first; node && index < list->count; node = node->next, ++index)
        if (node->fbnd)
        {
          BND_add_to_list(rings[0], prepared(node->fbnd->upper));
          BND_add_to_list(rings[1], prepared(node->fbnd->lower));
        }
    }
    else if (m_axisType == 2)
    {
      // Floor boundaries go into ring 0 and ring 1 stays empty.
      feature->twoAxisList = list;
      for (GM_node_s* node = list->first; node && index < list->count; node = node->next, ++index)
        if (node->bnd)
          BND_add_to_list(rings[0], prepared(node->bnd));
    }
  }
  feature->rings[0] = rings[0];
  feature->rings[1] = rings[1];
}

void FeatureWedmBoundary::Cleanup()
{
  // Done before the base class cleans up, because m_receiver is still needed to find the record.
  WEOP_delete_feature(dynamic_cast<WEDM_geom*>(m_receiver));
  FeatureBoundaryEngine::Cleanup();
}
} // namespace Vorn::Cam
