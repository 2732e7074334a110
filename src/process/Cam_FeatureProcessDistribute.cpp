// Feature-role geometry of a feature group's members: an operation or geometry group made for the
// group names, in its rule object, the feature roles whose faces and edges are its geometry (a
// list parameter beside the geometry parameter of the same name). Every feature of the group
// gives the entities of those roles, each entity once.
#include "process/Cam_FeatureProcessGeneration.h"

#include "cam/CamNames.h"
#include "cam/GeometryGroups.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "foundation/Cam_IFeature.h"
#include "part/FeatureRole.h"

#include <algorithm>

namespace Vorn::Cam
{
namespace
{
// The entity types pick the branch in SetMemberGeometry. The kinds tell the rule engine which sort
// of rule object an id belongs to, and the rule type is the code a parameter map gives its list
// parameters.
constexpr int kOperationEntity     = 100;
constexpr int kGeometryGroupEntity = 105;
constexpr int kOperationKind       = 4;
constexpr int kGeometryKind        = 10;
constexpr int kListRuleType        = 5;
} // namespace

// A member that fails does not stop the loop: the others still get their geometry and only the
// result turns false. Null entries are passed over without counting as failures, so a group with
// no members gives true.
bool FeatureProcessGeneration::DistributeFeatureGeometry(FeatureGeometry* group)
{
  if (!group)
    return false;
  std::vector<IFeature*> features;
  group->GetFeatures(features);
  bool all = true;
  for (PARAM* member : group->ask_member_list())
    if (member && !SetMemberGeometry(features, member))
      all = false;
  return all;
}

bool FeatureProcessGeneration::SetMemberGeometry(const std::vector<IFeature*>& features,
                                                 PARAM*                        member)
{
  if (!member)
    return false;
  const int type = member->ask_entity_type();
  if (type == kOperationEntity)
  {
    // An operation this generator did not register goes on with an empty id, and the result is
    // then whatever SetGeometryFromRoles gives for that id.
    const auto  created = m_createdOperations.find(member->Tag());
    const std::string id = created != m_createdOperations.end() ? created->second : std::string();
    return SetGeometryFromRoles(features, member, kOperationKind, id);
  }
  if (type != kGeometryGroupEntity)
    return false;
  // Inner members, nested groups included, are done first. Their results are dropped, so the value
  // returned for a group speaks only of its own parameters.
  const std::vector<PARAM*> members = member->ask_member_list();
  for (PARAM* inner : members)
    if (inner)
      SetMemberGeometry(features, inner);
  // The group's rule object is the geometry parent its first created operation refers to.
  std::string id;
  // Only direct members are searched. The loop ends at the first registered operation even when
  // that one has no "GeometryParent" reference; the second output is not used.
  for (PARAM* inner : members)
  {
    if (!inner || inner->ask_entity_type() != kOperationEntity)
      continue;
    const auto created = m_createdOperations.find(inner->Tag());
    if (created == m_createdOperations.end())
      continue;
    std::string second;
    m_processGeneration.GetFirstReference(created->second.c_str(), "GeometryParent", id, second);
    break;
  }
  return SetGeometryFromRoles(features, member, kGeometryKind, id);
}

// Gives false when the parameters cannot be listed, true when there are none, and otherwise true
// only if at least one geometry parameter was set.
bool FeatureProcessGeneration::SetGeometryFromRoles(const std::vector<IFeature*>& features,
                                                    PARAM* object, int kind,
                                                    const std::string& ruleId)
{
  ProcessGeneration::ParameterMap parameters;
  if (!object || !m_processGeneration.ListOperationParameters(kind, ruleId.c_str(), parameters))
    return false;
  if (parameters.empty())
    return true;
  const ParamIndexMap indices = BuildParamIndexMap(object);
  bool                set     = false;
  for (const auto& [name, code] : parameters)
  {
    // Naming comes before the index lookup, so it does not depend on "name" being a writable
    // parameter, and it does not count towards the result.
    if (kind == kGeometryKind && name == "name")
    {
      std::string text;
      if (m_processGeneration.GetStringParameter(kind, ruleId.c_str(), name.c_str(), text) &&
          !text.empty())
      {
        char made[CAM_default_name_buffer] = "";
        CAM_ask_default_name(object->ClassId(), text.c_str(), made);
        object->SetName(UString(made));
      }
    }
    const auto found = indices.find(name);
    if (code != kListRuleType || found == indices.end())
      continue;
    UString attribute;
    int     type = -1;
    if (!PARAM_ask_att_by_index(object, found->second, &attribute, &type) ||
        type != CamHost::kParamTag)
      continue;
    ProcessGeneration::StringList roles;
    if (!m_processGeneration.GetListAsText(kind, ruleId.c_str(), name.c_str(), roles))
      continue;
    // Entities keep the order of roles, then features, in which they are first met. If a role
    // gives 11 and 12 for one feature and 12 and 13 for the next, the list is 11, 12, 13.
    std::vector<tag_t> entities;
    for (const std::string& role : roles)
      for (IFeature* feature : features)
      {
        const FeatureRole* held = feature ? feature->GetRole(UString(role)) : nullptr;
        if (!held)
          continue;
        std::vector<tag_t> own;
        held->GetEntities(own);
        for (const tag_t entity : own)
          if (std::find(entities.begin(), entities.end(), entity) == entities.end())
            entities.push_back(entity);
      }
    // When no feature holds a named role, the parameter keeps the geometry it had.
    if (!entities.empty() && NCGEOM_set_camgeom(object, found->second, entities))
      set = true;
  }
  return set;
}
} // namespace Vorn::Cam
