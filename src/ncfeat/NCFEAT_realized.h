#pragma once
// Vorn::NCFEAT_realized: a feature realised in an assembly occurrence from its prototype's record.

#include "ncfeat/NCFEAT.h"

namespace Vorn
{
class NCFEAT_realized : public Cam::Schema::Generated<NCFEAT_realized, NCFEAT>
{
  MF_SCHEMA_CLASS(NCFEAT_realized);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_realized";
  static int                   ThisClassId;
  static OM::AttributeId       m_occTagAttId;

  UString GetSourceType() const override;

  // The occurrence the record is realised in (0 clears).
  void  SetOccTag(tag_t occurrence);
  tag_t GetOccTag() const { return m_occTag; }

protected:
  NCFEAT_realized() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  tag_t m_occTag = NULL_TAG;
};
} // namespace Vorn
