#include "ncfeat/NCFEAT_ftr.h"

#include "om/ObjectStore.h"

namespace Vorn
{
int             NCFEAT_ftr::ThisClassId = 0;
OM::AttributeId NCFEAT_ftr::defining_body_tagAttId;
OM::AttributeId NCFEAT_ftr::colorAttId;

void NCFEAT_ftr::SetDefiningBody(tag_t body)
{
  OM::SetReferencedObject(this, defining_body_tagAttId, body);
}

std::optional<int> NCFEAT_ftr::GetColorAttribute() const
{
  if (!OM_is_opt_att_present(this, colorAttId))
    return std::nullopt;
  const OM::Value value = OM_ask_opt_att(this, colorAttId);
  if (value.items.empty())
    return std::nullopt;
  if (const int* color = std::get_if<int>(&value.items.front()))
    return *color;
  return std::nullopt;
}

void NCFEAT_ftr::SetColorAttribute(int color)
{
  OM_set_opt_att(this, colorAttId, OM::Value{{OM::Scalar(color)}});
}
} // namespace Vorn
