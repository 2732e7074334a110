#include "ncfeat/NCFEAT_mfgftr.h"

#include "om/ObjectStore.h"
#include "part/Part.h"

namespace Vorn
{
int             NCFEAT_mfgftr::ThisClassId = 0;
OM::AttributeId NCFEAT_mfgftr::m_searchMethodAttId;

namespace
{
constexpr NCFEAT::SearchMethod kKnowledgeEngine = 1;
}

UString NCFEAT_mfgftr::GetSourceType() const
{
  return UString("Recognized");
}

void NCFEAT_mfgftr::init_object(tag_t owner, const UString& type,
                                const std::vector<tag_t>& entities, tag_t body, SearchMethod method)
{
  NCFEAT::init_object(owner, type, entities, body);
  OM_set_opt_att(this, m_searchMethodAttId, OM::Value{{OM::Scalar{static_cast<int>(method)}}});
  if (method == kManual)
    SetCsystem(NULL_TAG);
}

NCFEAT::SearchMethod NCFEAT_mfgftr::AskSearchMethod() const
{
  if (!OM_is_opt_att_present(this, m_searchMethodAttId))
    return kKnowledgeEngine;
  const OM::Value value  = OM_ask_opt_att(this, m_searchMethodAttId);
  const int*      method = value.items.empty() ? nullptr : std::get_if<int>(&value.items.front());
  return method ? *method : kKnowledgeEngine;
}

UString NCFEAT_mfgftr::GetName() const
{
  const tag_t feature = ask_feature_tag();
  if (feature == NULL_TAG)
    return GetType();
  const auto* source = OM::TagToTypedPointer<RM_entity>(feature);
  return source ? source->GetUserObjectName() : UString();
}

CSO* NCFEAT_mfgftr::create_dup(const char* /*name*/)
{
  std::vector<tag_t> links;
  for (int i = 0; i < GetEntityCount(); ++i)
    if (const tag_t link = GetEntity(i))
      links.push_back(link);
  NCFEAT_mfgftr* dup =
      NCFEAT_mfgftrFactory::object(Part::Context::GetCoreWorkPartTag(), GetName(), links,
                                   ask_feature_body_tag(), AskSearchMethod());
  std::vector<tag_t> uda;
  GetUdaFeatures(uda);
  dup->SetUdaFeatures(uda);
  return dup;
}

NCFEAT_mfgftr* NCFEAT_mfgftrFactory::object(tag_t owner, const UString& type,
                                            const std::vector<tag_t>& entities, tag_t body,
                                            NCFEAT::SearchMethod method)
{
  auto* record = Cam::Schema::NewObject<NCFEAT_mfgftr>();
  record->init_object(owner, type, entities, body, method);
  return record;
}
} // namespace Vorn
