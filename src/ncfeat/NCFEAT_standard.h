#pragma once
// Vorn::NCFEAT_standard: a record of a modelling feature of the part's history.

#include "ncfeat/NCFEAT_ftr.h"

namespace Vorn
{
class NCFEAT_standard : public Cam::Schema::Generated<NCFEAT_standard, NCFEAT_ftr>
{
  MF_SCHEMA_CLASS(NCFEAT_standard);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_standard";
  static int                   ThisClassId;

  // "CAD", not translated.
  UString GetSourceType() const override;
  // A new record of this kind in the work part on the same feature record, body and mirror path,
  // typed as this one is named.
  CSO* create_dup(const char* name) override;

protected:
  NCFEAT_standard() = default;

  friend struct NCFEAT_standardFactory;
  // The record of a modelling feature: faces and coordinate system are computed once, status 0.
  void init_object(tag_t owner, const UString& type, tag_t featureRecord, tag_t body,
                   const std::vector<tag_t>& mirrorPath);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};

struct NCFEAT_standardFactory
{
  // A record of the modelling feature featureRecord on body, reached through mirrorPath.
  static NCFEAT_standard* object(tag_t owner, const UString& type, tag_t featureRecord, tag_t body,
                                 const std::vector<tag_t>& mirrorPath);
};
} // namespace Vorn
