#pragma once
// The feature geometry groups of the legacy feature groups: FBM_geom, the persistent feature
// geometry group, and FeatureProcessGeometry, the group the knowledge engine files the operations
// it generates under. A feature process group remembers the knowledge library its process came
// from and the status of that process (1 after creation; 2 when its features changed since).
//
// What the groups accept below them: operations that are not geometry-linked and are hole-making
// operations (the host's HoleDrilling) or feature operations; no other object.
#include "feature_sets/Cam_FeatureGeometry.h"

namespace Vorn
{
class FBM_geom : public Cam::Schema::Generated<FBM_geom, Cam::FeatureGeometry>
{
  MF_SCHEMA_CLASS(FBM_geom);

public:
  static constexpr const char* kClassName = "Vorn::FBM_geom";
  static int                   ThisClassId;

  // Status of a feature in a group, or of a group's process.
  enum Status
  {
    kNoStatus     = 0,
    kNotSuspected = 1,
    kSuspected    = 2,
  };

  const char* ask_user_class_name() const override { return "Feature Geometry Group"; }

  // A new group in the part of the owner (the work part for none).
  static FBM_geom* Create(tag_t owner);
  bool        can_accept_object(const PARAM* object, char* reason) const override;

protected:
  FBM_geom() = default;
};

class FeatureProcessGeometry : public Cam::Schema::Generated<FeatureProcessGeometry, FBM_geom>
{
  MF_SCHEMA_CLASS(FeatureProcessGeometry);

public:
  static constexpr const char* kClassName = "Vorn::FeatureProcessGeometry";
  static int                   ThisClassId;
  static OM::AttributeId       m_knowledgeLibraryAttId, m_processStatusAttId;

  // The knowledge library of the group's process; empty when unset.
  const UString& GetKnowledgeLibrary() const { return m_knowledgeLibrary; }
  void           SetKnowledgeLibrary(const char* library);
  Status         GetProcessStatus() const { return static_cast<Status>(m_processStatus); }
  void           SetProcessStatus(Status status);

  // A new group in the part of the owner (the work part for none).
  static FeatureProcessGeometry* Create(tag_t owner);
  // A new group in the work part with the name as given; nothing else is copied.
  FeatureProcessGeometry* create_dup(const char* name) const;

  UString m_knowledgeLibrary;
  int     m_processStatus = kNotSuspected;

protected:
  FeatureProcessGeometry() = default;

private:
  void init_object(tag_t owner);
};

// Registers the schema "Vorn::FBM_GEOM" and the maker of feature process groups; once per process.
void RegisterFeatureGroupSchema();
} // namespace Vorn
