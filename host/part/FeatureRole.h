#pragma once
// Feature roles: a named group of the model entities a feature was found on ("FACES_CYLINDER_1",
// "GEOMETRY", the faces of one step of a hole).
//
// A role is a persistent object of the part (schema "Vorn::Cam::FeatureRole") made in the
// feature's root object; the feature links it and owns it. It keeps its entities by tag, in the
// order given; tags of objects that are deleted drop out of the list (the object model cuts the
// reference). Every write logs the role for undo first and reports it changed with
// kFeatureRoleChangedFlags.

#include "om/Object.h"
#include "sys/UString.h"

#include <cstdint>
#include <vector>

namespace Vorn::Cam
{
inline constexpr std::uint32_t kFeatureRoleChangedFlags = 0x4;

class FeatureRole : public OM::VersionedObject
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::FeatureRole";
  static int                   ThisClassId;
  static OM::AttributeId       m_nameAttId, m_entitiesAttId;

  UString GetName() const { return m_name; }
  void    SetName(const UString& name);
  // Appends the entities in role order.
  void GetEntities(std::vector<tag_t>& entities) const;
  void SetEntities(const std::vector<tag_t>& entities);
  bool HasEntities() const { return !m_entities.empty(); }
  bool HasEntity(tag_t entity) const;

  // Same name (exact) and the same entities, each as often, in any order.
  bool IsEqual(const FeatureRole* other) const;

  // The entities follow their successor when the host transfers references (a face the modelling
  // history built again), as the links of the feature that owns the role do.
  void GetReferenceResolveRecipe(OM::Object* object, const OM::AttributeId& attribute,
                                 OM::ReferenceResolveHelper* helper) override;

  UString            m_name;
  std::vector<tag_t> m_entities;
};

struct FeatureRoleFactory
{
  // A new role in the part of root (the work part for a null root) owned by root. Null, and
  // nothing made, for an empty name.
  static FeatureRole* CreateRole(OM::Object* root, const UString& name,
                                 const std::vector<tag_t>& entities);
};

// Registers the role class (done when the part service loads; tests may call it again).
void RegisterFeatureRoleClass();
} // namespace Vorn::Cam
