/*
 * Keeps a name and an ordered list of entity tags in a persistent object, and builds such objects.
 * The list is written through the object model's attribute write, while the name is assigned
 * directly after an undo log; both end with the same change report. Creation depends on the class
 * id, so the factory registers the class before it asks for an object.
 */
#include "part/FeatureRole.h"

#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/ReferenceTransfer.h"

#include <algorithm>

namespace Vorn::Cam
{
int             FeatureRole::ThisClassId = 0;
OM::AttributeId FeatureRole::m_nameAttId, FeatureRole::m_entitiesAttId;

void FeatureRole::SetName(const UString& name)
{
  // The log has to come before the assignment, so that undo holds the old name.
  OM__log(this);
  m_name = name;
  UPDATE_log_object_changed(this, kFeatureRoleChangedFlags);
}

void FeatureRole::GetEntities(std::vector<tag_t>& entities) const
{
  entities.insert(entities.end(), m_entities.begin(), m_entities.end());
}

void FeatureRole::SetEntities(const std::vector<tag_t>& entities)
{
  // Through the generic write, so that the reverse references follow the new list.
  OM::Value value;
  for (tag_t t : entities)
    value.items.emplace_back(t);
  OM::SetAttributeValue(this, m_entitiesAttId, value);
  UPDATE_log_object_changed(this, kFeatureRoleChangedFlags);
}

bool FeatureRole::HasEntity(tag_t entity) const
{
  return std::find(m_entities.begin(), m_entities.end(), entity) != m_entities.end();
}

bool FeatureRole::IsEqual(const FeatureRole* other) const
{
  if (!other || m_name != other->m_name || m_entities.size() != other->m_entities.size())
    return false;
  // Copies are sorted so that both roles keep their own order. {5,7,5} and {7,5,5} both become
  // {5,5,7} and match, while {5,7,7} does not.
  std::vector<tag_t> a = m_entities;
  std::vector<tag_t> b = other->m_entities;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

void FeatureRole::GetReferenceResolveRecipe(OM::Object* object, const OM::AttributeId& attribute,
                                            OM::ReferenceResolveHelper* helper)
{
  // The cast recognises a transfer by the helper's type. Other helpers, and other attributes
  // during a transfer, get the base class recipe.
  if (auto* transfer = dynamic_cast<Part::ReferenceTransfererHelper*>(helper);
      transfer && attribute == m_entitiesAttId)
  {
    transfer->SetShouldTransferReference(true);
    return;
  }
  OM::VersionedObject::GetReferenceResolveRecipe(object, attribute, helper);
}

FeatureRole* FeatureRoleFactory::CreateRole(OM::Object* root, const UString& name,
                                            const std::vector<tag_t>& entities)
{
  if (name.empty())
    return nullptr;
  // ThisClassId is 0 until registration, so this must precede CreateObject.
  RegisterFeatureRoleClass();
  auto* role = static_cast<FeatureRole*>(
      OM::ObjectFactory::CreateObject(FeatureRole::ThisClassId, 1, nullptr));
  role->init_object(root ? root->Tag() : NULL_TAG);
  // The new role's name is set without the log and report of SetName.
  role->m_name = name;
  if (!entities.empty())
    role->SetEntities(entities);
  return role;
}

namespace
{
[[maybe_unused]] const bool kRegistered = (RegisterFeatureRoleClass(), true);
}

void RegisterFeatureRoleClass()
{
  using namespace OM;
  using R                                   = FeatureRole;
  static const AttributeDescription kRows[] = {
      {&R::ThisClassId, &R::m_nameAttId, "m_name", nullptr, nullptr, 1, Member<&R::m_name>(),
       kAttUString | 0x200, TypeWord(kTypeUString), 0},
      {&R::ThisClassId, &R::m_entitiesAttId, "m_entities", nullptr, nullptr, 2,
       Member<&R::m_entities>(), 0x200, TypeWord(kTypeTag, kDimensionVariable), 0},
  };
  // A function-local static is built once, so repeated calls register nothing more.
  static const auto role = std::make_unique<ClassRegistrant>(
      R::kClassName, 0, nullptr, &R::ThisClassId, 1, 0x0, nullptr,
      static_cast<int>(std::size(kRows)), kRows, "Vorn::OM::VersionedObject",
      "Vorn::Cam::FeatureRole", 0, nullptr, 1, &CreateCallbackFor<R>, &SizeCallbackFor<R>, nullptr,
      0x2F1E0A11u);
}
} // namespace Vorn::Cam
