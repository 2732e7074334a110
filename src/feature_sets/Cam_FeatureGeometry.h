#pragma once
// Vorn::Cam::FeatureGeometry: a geometry group of the CAM navigator whose geometry is a list of
// machining features; the operations under it machine them. The group keeps its features in a
// feature list (referenced by its parameter 7239, made with the first feature), gives each of its
// feature operations the features that have the operation's feature role, keeps the order of the
// features and of the in-process features of its operations in step, and takes its features off
// its operations when they leave it or when it is deleted.
//
// Every operation reports failure by its result and raises nothing of its own; contract texts go
// to the host assertion facility. Abstract: CylindricalGeometry is the group users make; the
// legacy feature groups derive from it too.

#include "cam/Ncgrp.h"
#include "feature_sets/Cam_IFeatureSetMutator.h"
#include "foundation/schema/Schema.h"

#include <memory>
#include <vector>

namespace Vorn::Math
{
class Vector3;
}

namespace Vorn::Cam
{
class IFeature;
class IFeatureSet;
class IGeometry;
class FeatureOperation;

class FeatureGeometry : public Schema::Generated<FeatureGeometry, NCGEOM_featr, IFeatureSetMutator>
{
  MF_SCHEMA_CLASS(FeatureGeometry);

public:
  static constexpr const char* kClassName = "Vorn::Cam::FeatureGeometry";
  static int                   ThisClassId;

  // Parameters the group keeps its state in.
  static constexpr int kFeatureSetIndex         = 7239;
  static constexpr int kClassificationIndex     = 5200;
  static constexpr int kSuppressedIndex         = 116;
  static constexpr int kGeometryTypeCylindrical = 190;

  // Answers IFeatureSetMutator (also asked as IAttributeSetMutator); not IFeatureSet: readers
  // take the set with GetFeatureSet.
  void* GetInterfaceByName(const char* name) override;
  void* GetInterfaceByTypeInfo(const std::type_info& type) override;

  // ---- features ----
  // The tag form appends; the IGeometry form holds one entry per feature (null without one); the
  // IFeature form is replaced by the set's list (left as it is without a set).
  virtual void GetFeatures(std::vector<tag_t>& features) const;
  virtual void GetFeatures(std::vector<IGeometry*>& features) const;
  virtual void GetFeatures(std::vector<IFeature*>& features) const;
  // Hands each member that a distribution handler serves its geometry from the features.
  virtual void DistributeGeometry();
  // The Z axis of the first feature; false without one.
  virtual bool GetAxisZ(Math::Vector3& axis) const;
  // The operations under the group that are not suppressed (parameter 116 present and false), in
  // member order; and their tools, one per operation. Both append.
  virtual void GetOperations(std::vector<tag_t>& operations) const;
  virtual void GetTools(std::vector<tag_t>& tools) const;
  // A permutation of the group's features becomes their order (true without a set); anything else
  // is refused.
  virtual bool SetFeatureSequence(const std::vector<IFeature*>& features);
  // Orders the features for short travel (FeatureUtils::OptimizeSequence with the two options).
  virtual bool ReorderFeatures(bool option, bool keepFirst);
  // Puts each feature operation's in-process features in the order of the group's features; false
  // with fewer than two features, no members, or no operation reordered.
  virtual bool         SynchronizeSequence();
  virtual IFeatureSet* GetFeatureSet() const;
  // The set becomes exactly the list; false when it is that already.
  virtual bool SetFeatures(const std::vector<IFeature*>& features);
  virtual bool ReorderFeatureSequence(const std::vector<IFeature*>& features);

  // Same features (IsSame on their machining features) or same objects, in the same order.
  bool AreIdenticalFeatures(const std::vector<IFeature*>& features) const;
  bool AreSameFeatures(const std::vector<IFeature*>& features) const;

  // ---- IFeatureSetMutator ----
  bool InsertFeature(IFeature* feature) override;
  bool RemoveFeature(IFeature* feature) override;
  bool InsertAttribute(IAttribute*) override { return false; }
  bool RemoveAttribute(int) override { return false; }

  // ---- host group operations ----
  const char* ask_user_class_name() const override;
  bool        insert(PARAM* before, PARAM* object, UString* reason = nullptr) override;
  bool        append(PARAM* after, PARAM* object, UString* reason = nullptr) override;
  bool        remove_from_member_list(PARAM* object) override;
  bool        cut(PARAM* member, PARAM* other) override;
  void        delete_object() override;
  // The host's template initialisation, then a copy of the template's features (through the copy
  // context kept on this group, FeatureContainerUtils::CloneContainers).
  void init_template_data(const PARAM* tmpl) override;
  int  display(int mode) override;
  int  has_suppressed_geom() const override;
  void remove_suppressed_geom() override;

protected:
  FeatureGeometry() = default;
  void InitCreate(tag_t owner, int geometryType);

  virtual bool SetFeatureSet(IFeatureSet* set);
  virtual bool AddToOperations(IFeature* feature);
  virtual bool RemoveFromOperations(IFeature* feature);

  bool CompareFeatures(const std::vector<IFeature*>& features, bool identical) const;
  // Whether placing second behind first changes anything (see append).
  bool CheckOperationPostionChanged(PARAM* first, PARAM* second) const;
  void CleanupOperationInprocessFeatures(PARAM* member);
  bool InsertObject(PARAM* reference, PARAM* object, bool after, UString* reason);
  void InsertOperation(PARAM* member);

private:
  friend const Schema::SchemaRegistration& RegisterFeatureGeometrySchema();
  IFeatureSetMutator*                      setMutator() const;

  // Non-undoable data of the group (nothing is kept in it yet).
  struct FeatureGeometry_NU
  {
    std::shared_ptr<void> slot;
  };
  std::unique_ptr<FeatureGeometry_NU> m_nu = std::make_unique<FeatureGeometry_NU>();
};

// The group of hole and boss features that users make ("Hole Boss Geometry").
class CylindricalGeometry : public Schema::Generated<CylindricalGeometry, FeatureGeometry>
{
  MF_SCHEMA_CLASS(CylindricalGeometry);

public:
  static constexpr const char* kClassName = "Vorn::Cam::CylindricalGeometry";
  static int                   ThisClassId;

  const char* ask_ui_class_name() const { return "Vorn::CamUI::MillDrillGeometry"; }
  void        ask_help_context(char* buffer, int size) const override;
  void        dump() const override;
  // A new group of this kind in the work part with the name; it starts without features.
  CylindricalGeometry* create_dup(const char* name) const;
  // Feature operations (not radial groove milling) without a feature set of their own; of all
  // other objects only mill operations of exactly the MMCOP class; geometry-linked operations
  // never.
  bool can_accept_object(const PARAM* object, char* reason) const override;

protected:
  CylindricalGeometry() = default;

private:
  friend struct CylindricalGeometryFactory;
  friend const Schema::SchemaRegistration& RegisterFeatureGeometrySchema();
};

struct CylindricalGeometryFactory
{
  // A new hole and boss group in the owner's part (NULL_TAG: the work part).
  static CylindricalGeometry* Create(tag_t owner);
};

// Registers the schema "Vorn::Cam::FeatureGeometry" and serves the object model's questions about
// groups (FeatureSetServices); done at load, tests may call it again.
const Schema::SchemaRegistration& RegisterFeatureGeometrySchema();
} // namespace Vorn::Cam
