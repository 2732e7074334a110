#pragma once
// Vorn::NCFEAT_user_defined: a record of a user-defined feature of the part's history, a group of
// modelling features made from a user-defined feature template. The faces of a group are the faces
// of its members, also for instances of the feature (a pattern or a mirror of the group), for
// mirrored bodies and for mirrored sets; a group nested in a group that carries attributes stands
// for that outer group.

#include "ncfeat/NCFEAT_ftr.h"

#include <vector>

namespace Vorn
{
class NCFEAT_user_defined : public Cam::Schema::Generated<NCFEAT_user_defined, NCFEAT_ftr>
{
  MF_SCHEMA_CLASS(NCFEAT_user_defined);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_user_defined";
  static int                   ThisClassId;

  // A new record of this kind in the work part on the same feature record, body and mirror path.
  CSO* create_dup(const char* name) override;
  // The master group: the master of the feature followed through mirrored and patterned copies to
  // the first record that is no copy, taken to its group when it is a member of one.
  tag_t ask_master_feature_tag() const override;
  // "UDF", translated.
  UString GetSourceType() const override;
  // Also the group that stands for the feature record.
  bool IsModelingFeature(FEATURE_RECORD* record) override;
  // A member of an instanced group collects the faces of the group's members.
  void GetFacesOfFeature(tag_t body, tag_t frec, int* count, tag_t** faces) override;
  void GetFacesOfMirroredBody(tag_t body, tag_t frec, tag_t mirror, int* count,
                              tag_t** faces) override;
  // The faces of the members of group, starting at frec.
  void GetFacesOfMirroredSet(tag_t body, tag_t frec, tag_t group, int* count,
                             tag_t** faces) override;
  // The user-defined feature the feature record belongs to, as the recogniser answers it; the
  // record itself without a recogniser (null unless it is set and loaded).
  FEATURE_RECORD* GetNamingFrec() const override;

protected:
  NCFEAT_user_defined() = default;

  friend struct NCFEAT_user_definedFactory;
  // The record of a user-defined feature, status 0.
  void init_object(tag_t owner, const UString& type, tag_t featureRecord, tag_t body,
                   const std::vector<tag_t>& mirrorPath);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  // Faces of the members of group from frec on, in model order (see GetFacesOfMirroredSet).
  std::vector<tag_t> groupMemberFaces(tag_t body, tag_t frec, tag_t group) const;
  // The faces carried through one copy record towards the body it copies to.
  static void carryThroughCopy(tag_t copy, tag_t body, std::vector<tag_t>& faces);
};

struct NCFEAT_user_definedFactory
{
  static NCFEAT_user_defined* object(tag_t owner, const UString& type, tag_t featureRecord,
                                     tag_t body, const std::vector<tag_t>& mirrorPath);
};
} // namespace Vorn
