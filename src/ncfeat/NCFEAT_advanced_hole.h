#pragma once
// Vorn::NCFEAT_advanced_hole: the record of one hole that a hole package of the part's history
// makes (several holes of one form: general, screw clearance, threaded, ...), possibly placed again
// by an instance record (a pattern or mirror of the hole).
//
// The record stands on the hole's own modelling record and takes its faces, direction and position
// from the package. It copies the package's form data into attributes of its own ("TOLERANCE",
// "DEPTH LIMIT", "STANDARD", chamfer and relief sizes in part units, angles in degrees) when it is
// made, and on every update refreshes only the attributes it still has: one the user deleted is
// not made again, and one whose chamfer or relief was switched off keeps its name without value.
// A package, form data or expression that is missing leaves the attributes concerned out.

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

  // Writes the package's attributes (see the class comment); nothing without a feature record or
  // package.
  virtual void AddAhfAttributes();
  // Refreshes the package attributes the record has; a change marks the record changed and
  // updated (3, unless not valid), rebuilds its coordinate system on the next request and answers
  // the host's result 1.
  OM::UpdateResult update() override;
  CSO*             create_dup(const char* name) override;
  void             ZQ8ConvertAttributes() override;

  // Without an instance record the hole's own faces; with one, the faces and edges of that
  // instance of the package's hole.
  void GetFacesOfFeature(tag_t body, tag_t frec, int* count, tag_t** faces) override;
  // Out of the material along the hole's axis as the package places it (moved by the instance).
  bool            GetModelingFeatureDirection(Math::Vector3& direction) override;
  bool            GetModelingFeaturePosition(Math::Point3& position) override;
  FEATURE_RECORD* GetNamingFrec() const override;
  void            CollectUdaFeatures(std::vector<tag_t>& features) const override;
  bool            IsSuppressed() const override;
  bool            HasAlternativeDirection() const override;
  // Also the same instance record.
  using NCFEAT_standard::IsEqual;
  bool IsEqual(const Cam::IFeature* other) override;

protected:
  NCFEAT_advanced_hole() = default;

  friend struct NCFEAT_advanced_holeFactory;
  void init_object(tag_t owner, const UString& type, tag_t featureRecord, tag_t instanceRecord,
                   tag_t body, const std::vector<tag_t>& mirrorPath, bool noRefresh);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  // Compares each package attribute the record has with the package now and rewrites the ones
  // that differ; true when one did.
  bool updateAhfAttributes();

  tag_t m_instanceFeatureTag = NULL_TAG;
};

struct NCFEAT_advanced_holeFactory
{
  // A record of the package hole featureRecord (placed again by instanceRecord, or 0) on body.
  static NCFEAT_advanced_hole* object(tag_t owner, const UString& type, tag_t featureRecord,
                                      tag_t instanceRecord, tag_t body,
                                      const std::vector<tag_t>& mirrorPath, bool noRefresh);
};
} // namespace Vorn
