#pragma once
// Vorn::NCFEAT_mapped: what the knowledge engine's mapping rules made of a recognised feature.
// It names the source type of the record the mapping started from, lets the attributes the
// mapping wrote win over user attributes of the geometry, and finds itself again on update the
// way it was created (identification, the engine, the older recogniser, or not at all).

#include "ncfeat/NCFEAT_mfgftr.h"

namespace Vorn
{
class NCFEAT_mapped : public Cam::Schema::Generated<NCFEAT_mapped, NCFEAT_mfgftr>
{
  MF_SCHEMA_CLASS(NCFEAT_mapped);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_mapped";
  static int                   ThisClassId;
  static OM::AttributeId       m_sourceNameAttId, m_isThroughAttId;

  UString GetSourceName() const { return m_sourceName; }
  void    SetSourceName(const UString& name);
  UString GetSourceType() const override;
  bool    IsMapped() const override { return true; }

  // Searches again with the record's search method, the mapping on: a type the mapping cannot
  // make any more leaves the record changed and updated (3), as does method 4 (never searched).
  // Of several finds the one whose direction runs most along the record's wins; the first of
  // equals. Nothing found: not valid (4) for methods 0 to 3. The search's records never stay.
  OM::UpdateResult update() override;
  // A null system is dropped so that the next question builds one from the attributes.
  void SetCsystem(unsigned csys) override;

protected:
  // The recognised record's conversion; the through flag of older files has no meaning now and
  // goes.
  void ZQ8ConvertAttributes() override;

  NCFEAT_mapped() = default;

  friend struct NCFEAT_mappedFactory;
  void init_object(tag_t owner, const UString& type, const std::vector<tag_t>& entities,
                   const std::vector<tag_t>& udaFeatures, tag_t body, SearchMethod method,
                   const UString& sourceName);

  // An attribute the record holds that is no user-defined override hides the user attribute of
  // the same name on the geometry.
  bool ask_uda_attribute_type(const UString& name, Cam::IValue::ValueType& type) override;
  bool ask_src_attribute_integer_value(const UString& name, int& value) override;
  bool ask_src_attribute_double_value(const UString& name, double& value) override;
  bool ask_src_attribute_string_value(const UString& name, UString& value) override;
  void ask_src_attribute_names(std::vector<UString>& names) override;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  // The record holds an attribute of that name which the mapping wrote (not a user override).
  bool HidesSourceAttribute(const UString& name) const;

  UString m_sourceName;
};

struct NCFEAT_mappedFactory
{
  static NCFEAT_mapped* object(tag_t owner, const UString& type, const std::vector<tag_t>& entities,
                               const std::vector<tag_t>& udaFeatures, tag_t body,
                               NCFEAT::SearchMethod method, const UString& sourceName);
};
} // namespace Vorn
