#pragma once
// Vorn::NCFEAT_advanced_hole: a record of an advanced hole of the part's history and its instance.

#include "ncfeat/NCFEAT_standard.h"

namespace Vorn
{
class NCFEAT_advanced_hole : public Cam::Schema::Generated<NCFEAT_advanced_hole, NCFEAT_standard>
{
  MF_SCHEMA_CLASS(NCFEAT_advanced_hole);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_advanced_hole";
  static int                   ThisClassId;
  static OM::AttributeId       m_instanceFeatureTagAttId;

  // The modelling record of the hole's instance (0 clears).
  void  SetInstanceFrec(tag_t record);
  tag_t GetInstanceFrec() const { return m_instanceFeatureTag; }

protected:
  NCFEAT_advanced_hole() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  tag_t m_instanceFeatureTag = NULL_TAG;
};
} // namespace Vorn
