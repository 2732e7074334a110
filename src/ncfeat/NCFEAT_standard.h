#pragma once
// Vorn::NCFEAT_standard: a record of a modelling feature of the part's history.

#include "ncfeat/NCFEAT_ftr.h"
#include "sys/Point3.h"
#include "sys/Vector3.h"

#include <vector>

namespace Vorn
{
class FEATURE_RECORD;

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

  // ---- placement from the modelling feature ----
  // The direction along which the feature is machined (unit), from the modelling record: a hole's
  // drilling direction reversed, so that it points out of the material; a slot's, a boss's and a
  // revolved sweep's as the record gives it; a thread's along its face's axis. Inferred from the
  // faces when the record has no direction of its own. False while the record is not loaded.
  virtual bool GetModelingFeatureDirection(Math::Vector3& direction);
  // The record's own position (part units), else the one inferred from the faces.
  virtual bool GetModelingFeaturePosition(Math::Point3& position);
  // One direction and point: the modelling placement carried through the feature set that holds
  // the record and then through the mirror path, from its last entry to its first.
  void GetMainAccessVectors(std::vector<Math::Vector3>& directions,
                            std::vector<Math::Point3>&  points) override;
  // Moves position and direction by the transform of the feature set that holds record (after
  // that of the set holding its master, for a mirrored copy), inverted when asked. A host error on
  // the way is reported and leaves both as they were moved so far.
  void ApplyGroupTransforms(FEATURE_RECORD* record, Math::Point3& position,
                            Math::Vector3& direction, bool invert);

  // Twins of the source-attribute readers: with withUserAttributes, user attributes of the
  // feature's entities and attribute features are asked before the modelling expressions.
  bool ask_src_attribute_integer_value(const UString& name, bool withUserAttributes, int& value);
  bool ask_src_attribute_double_value(const UString& name, bool withUserAttributes, double& value);
  bool ask_src_attribute_string_value(const UString& name, bool withUserAttributes, UString& value);

protected:
  NCFEAT_standard() = default;

  friend struct NCFEAT_standardFactory;
  // The record of a modelling feature: faces and coordinate system are computed once, status 0.
  void init_object(tag_t owner, const UString& type, tag_t featureRecord, tag_t body,
                   const std::vector<tag_t>& mirrorPath);

  // Source attributes of a modelling feature: rule attributes of the modelling record, user
  // attributes of its attribute features and faces, the record's expressions and the data of its
  // symbolic thread. Names differing only in case are listed once (the last gathered).
  void ask_src_attribute_names(std::vector<UString>& names) override;
  bool ask_kbe_attribute_type(const UString& name, Cam::IValue::ValueType& type) override;
  bool ask_exp_attribute_type(const UString& name, Cam::IValue::ValueType& type) override;
  bool ask_uda_attribute_type(const UString& name, Cam::IValue::ValueType& type) override;
  // Modelling features have no logical source attributes.
  bool ask_src_attribute_bool_value(const UString& name, bool& value) override;
  bool ask_src_attribute_integer_value(const UString& name, int& value) override;
  bool ask_src_attribute_double_value(const UString& name, double& value) override;
  bool ask_src_attribute_string_value(const UString& name, UString& value) override;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  // Expression readers (lengths in the feature's part units), then those of the record's thread.
  bool ask_exp_double_attribute_value(const UString& name, FEATURE_RECORD* threadRecord,
                                      double& value);
  bool ask_exp_int_attribute_value(const UString& name, FEATURE_RECORD* threadRecord, int& value);
  bool ask_exp_string_attribute_value(const UString& name, FEATURE_RECORD* threadRecord,
                                      UString& value);
  // User attributes of the attribute features, then of the geometry in journal-identifier order.
  bool ask_uda_double_attribute_value(const UString& name, double& value);
  bool ask_uda_int_attribute_value(const UString& name, int& value);
  bool ask_uda_string_attribute_value(const UString& name, UString& value);
  // The symbolic-thread record the feature observes, or null.
  FEATURE_RECORD* symbolicThread() const;
};

struct NCFEAT_standardFactory
{
  // A record of the modelling feature featureRecord on body, reached through mirrorPath.
  static NCFEAT_standard* object(tag_t owner, const UString& type, tag_t featureRecord, tag_t body,
                                 const std::vector<tag_t>& mirrorPath);
};
} // namespace Vorn
