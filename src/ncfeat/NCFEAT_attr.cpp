#include "ncfeat/NCFEAT_attr.h"

#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureUtils.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/vk.h"
#include "sys/L10N.h"
#include "sys/Memory.h"

namespace Vorn
{
int NCFEAT_attr::ThisClassId = 0;

namespace
{
constexpr int kPositionQuery = 5;
}

bool NCFEAT_attr::AskIJK(Math::Vector3& direction, Math::Point3& position) const
{
  double ijk[3] = {};
  int    axis   = 0;
  for (const char* name : {"I", "J", "K"})
  {
    const Cam::IAttribute* attribute = GetAttributeByName(UString(name));
    if (!attribute || !Cam::GetAttributeValue(attribute, ijk[axis]))
      return false;
    ++axis;
  }
  const Math::Vector3 found(ijk);
  if (found.Length() <= kDirectionTolerance)
    return false;
  const auto interrogator =
      Cam::IEntityInterrogatorFactory::Create(ask_feature_tag(), NULL_TAG, kPositionQuery);
  double at[3] = {};
  if (!interrogator || !interrogator->GetPosition(at))
    return false;
  direction = found;
  position  = Math::Point3(at);
  return true;
}

bool NCFEAT_attr::HasAlternativeDirection() const
{
  Math::Vector3 direction;
  Math::Point3  position;
  if (AskIJK(direction, position))
    return false;
  return NCFEAT::HasAlternativeDirection();
}

void NCFEAT_attr::GetCSysAttrNames(std::vector<UString>& names)
{
  NCFEAT::GetCSysAttrNames(names);
  for (const char* name : {"I", "J", "K"})
    names.emplace_back(name);
}

UString NCFEAT_attr::GetSourceType() const
{
  return UString(nat110("Tagged"));
}

tag_t NCFEAT_attr::ask_feature_body_tag() const
{
  if (const tag_t stored = NCFEAT::ask_feature_body_tag())
    return stored;
  // The faces are asked through the record's own (non-const) query, which may repair a link; the
  // body found is kept so that later questions need no walk.
  auto*  self  = const_cast<NCFEAT_attr*>(this);
  int    count = 0;
  tag_t* faces = nullptr;
  self->ask_list_of_faces(&count, &faces);
  tag_t body = NULL_TAG;
  for (int i = 0; i < count && body == NULL_TAG; ++i)
  {
    int type = 0, subtype = 0;
    if (!Cam::FeatureUtils::IsLoaded(faces[i]) ||
        !ES_solid_ask_type_and_subtype(faces[i], &type, &subtype) || type != VK_solid_entity_type)
      continue;
    if (subtype == VK_solid_face_subtype)
      body = VK_face_ask_body_sm(faces[i]);
    else if (subtype == VK_solid_edge_subtype)
      body = VK_edge_ask_body_sm(faces[i]);
  }
  if (faces)
    SM_free(faces);
  if (body != NULL_TAG)
    self->set_feature_body_tag(body);
  return body;
}
} // namespace Vorn
