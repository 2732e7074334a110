#pragma once
// Vorn::NCFEAT_ftr: abstract base of the records that stand on a modelling feature record: the body
// that defines them.

#include "ncfeat/NCFEAT.h"

#include <optional>

namespace Vorn
{
class NCFEAT_ftr : public Cam::Schema::Generated<NCFEAT_ftr, NCFEAT>
{
  MF_SCHEMA_CLASS(NCFEAT_ftr);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_ftr";
  static int                   ThisClassId;
  static OM::AttributeId       defining_body_tagAttId, colorAttId;

  // The body that defines the record (0 clears).
  void  SetDefiningBody(tag_t body);
  tag_t GetDefiningBody() const { return defining_body_tag; }

  // The colour that files of older versions stored on the record; none once converted.
  std::optional<int> GetColorAttribute() const;
  void               SetColorAttribute(int color); // creates the value when missing

protected:
  NCFEAT_ftr() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  tag_t defining_body_tag = NULL_TAG;
};
} // namespace Vorn
