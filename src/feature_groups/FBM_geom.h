#pragma once
// The feature geometry groups of the legacy feature groups: FBM_geom, the persistent feature
// geometry group, and FeatureProcessGeometry, the group the knowledge engine files the operations
// it generates under. A feature process group remembers the knowledge library its process came
// from and the status of that process (1 after creation; 2 when its features changed since).
#include "feature_sets/Cam_FeatureGeometry.h"

#include <map>
#include <memory>
#include <vector>

struct RING_header_s;
class OPR;

namespace Vorn
{
class NCFEAT;
class FBM_geom_data;
namespace Cam
{
class IAttribute;
class IFeature;
class IFeatureSet;
class IGeometry;
} // namespace Cam
namespace Math
{
class Vector3;
}
namespace Display
{
class IHighlightContext;
}

// The feature geometry group of the legacy feature groups. It keeps its NC features, its
// classification criteria and the names and queries of its alternate groups of operations in its
// data object (parameter 5200) and decides which features belong to it: by those criteria, by the
// tool axis of its coordinate system (280 with 59 or 1202), by the part geometry it machines (3000)
// and by the kind of operations under it (no turning). When one of those parameters changes it
// re-checks its features, removes those that no longer fit (with a line in the feature update
// information) and passes the change on to its operations. It raises nothing of its own: checks
// answer false, refusals fill the reason buffer, contract texts go to the host assertion facility.
//
// Features are addressed by kind (FBM_geom_type) in the older calls; the access vectors of a kind
// are kept on its representative feature (map index 3 of this group). An operation's membership
// and position in each alternate group are kept on the operation.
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

  // Parameters the group keeps its state in.
  static constexpr int kMcsIndex           = 59;
  static constexpr int kToolAxisTypeIndex  = 280;
  static constexpr int kFixedAxisIndex     = 1202;
  static constexpr int kPartGeometryIndex  = 3000;
  static constexpr int kGroupDataIndex     = 5200;
  static constexpr int kParentNameIndex    = 5225;
  static constexpr int kTemplateTypesIndex = 5226;
  static constexpr int kManualHoleIndex    = 5229;
  static constexpr int kRequiredIndex      = 5703;
  // Index of the access vectors among the data a feature keeps for a group.
  static constexpr int kAccessVectorMapIndex = 3;
  // The parameter index that stands for every check at once.
  static constexpr int kAllCriteria = -1;

  // ---- names, display and parameters ----
  const char* ask_user_class_name() const override { return "Feature Geometry Group"; }
  const char* ask_journal_class_name() const { return "ZQOpen.CAM.FeatureGeometryGroup"; }
  const char* ask_ui_class_name() const { return "Vorn::CamUI::FeatureGroup"; }
  // The feature type name in the buffer (at most 133 characters); false, buffer empty, when none.
  virtual bool    ask_feature_name(char* buffer) const;
  virtual void    set_feature_name(const char* name);
  virtual UString GetFeatureTypeName() const;
  virtual void    SetFeatureTypeName(const UString& name);
  virtual void    SetAllowMultipleTypes(bool allow);
  virtual bool    IsAllowMultipleTypes() const;
  void            ask_help_context(char* buffer, int size) const override;
  virtual bool    is_manual_hole() const;
  // Those of the feature geometry group, the machine coordinate system's, then 5200, 5703, 5225,
  // 5226 and 5229.
  virtual void ask_required_parameters(int* count, int* indices) const;
  int          display(int mode) override;
  virtual void highlight(const Display::IHighlightContext& context);
  void         dump() const override;
  // A new group in the work part under the temporary form of the name, of the same feature type.
  FBM_geom*              create_dup(const char* name) const;
  // The update status is the group data's (2 until set).
  PARAM_gen_index_t      ask_update_status() const override;
  virtual void           set_update_status(PARAM_gen_index_t status);
  int                    has_suppressed_geom() const override;
  void                   remove_suppressed_geom() override;
  virtual void           set_feature_classification(RING_header_s* ring);
  virtual RING_header_s* ask_feature_classification() const;
  virtual void           update_classification_data(tag_t ncfeat);
  virtual void           ask_rep_features(std::vector<tag_t>& tags) const;
  virtual int            ask_num_of_rep_features() const;
  // The tool-axis type (280) with the axis it gives (see FBM_geom_ask_tool_axis).
  int  GetToolAxis(Math::Vector3& axis) const;
  bool Convert2ZQ8();

  // ---- criteria ----
  void GetClassificationCriteria(std::vector<Cam::IAttribute*>& out) const;
  // The criteria become the given ones: those matching none (name without regard to case and
  // value kind) go, copies of the new ones owned by the group come in.
  void SetClassificationCriteria(const std::vector<Cam::IAttribute*>& criteria);
  void SetClassificationAttributes(tag_t ncfeat, const std::vector<UString>& names);

  // ---- features ----
  using Cam::FeatureGeometry::GetFeatures;
  // The group's loaded features in list order; nothing without data.
  void              GetFeatures(std::vector<Cam::IFeature*>& features) const override;
  Cam::IFeatureSet* GetFeatureSet() const override;
  virtual bool      IsMember(Cam::IFeature* feature) const;
  // Mutator face: the change ends with the group's update (parameter 5200).
  bool InsertFeature(Cam::IFeature* feature) override;
  bool RemoveFeature(Cam::IFeature* feature) override;
  bool ReorderFeatureSequence(const std::vector<Cam::IFeature*>& sequence) override;
  virtual bool can_accept_ncfeat(NCFEAT* ncfeat);
  bool         can_accept_object(const PARAM* object, char* reason) const override;

  // ---- checks and update ----
  // Whether the feature fits the group for a change of the parameter index (kAllCriteria: all).
  virtual bool CheckClassificationCriteria(Cam::IFeature* feature, int index);
  // The group is told that its parameter index changed: the concerned features are re-checked,
  // those that fail leave it, and the operations under it are told.
  void insert_to_update_list(PARAM_gen_index_t generation, int index) override;
  void OnParamIndexChange(int index) override;
  // The host's "cam object update" callbacks, then every feature is logged changed.
  using NCGRP::notify_on_obj_updated;
  virtual bool notify_on_obj_updated(PARAM* object, PARAM_gen_index_t generation);
  virtual void UserExitPostProcess();

  // ---- kinds of feature (FBM_geom_type) ----
  virtual int   ask_num_of_features(int kind);
  virtual void  ask_nc_features(int kind, std::vector<tag_t>& tags) const;
  virtual void  set_nc_features(int kind, int count, const tag_t* tags, tag_t source);
  virtual tag_t ask_rep_feature_of_type(int kind);
  virtual int   ask_num_of_types() const;
  virtual void  ask_list_of_types(int* kinds) const;

  // ---- access vectors, per kind on its representative ----
  virtual int  ask_num_of_access_vecs(int kind);
  virtual void ask_access_vecs(int kind, tag_t* tags);
  virtual void set_access_vecs(int kind, int count, const tag_t* tags);
  virtual void append_to_access_vecs(int kind, tag_t tag);
  virtual void remove_from_access_vecs(int kind, tag_t tag);
  virtual bool has_access_vecs() const;

  // ---- alternate groups of operations ----
  virtual int         ask_number_of_agos() const;
  virtual std::string ask_ago_name(int index) const;
  virtual int         ask_ago_names(std::vector<std::string>& names) const;
  virtual UString     ask_ago_query(int index) const;
  virtual int         ask_ago_queries(std::vector<UString>& queries) const;
  virtual void        set_ago_name(const char* name, int index);
  virtual void        set_ago_names(const char* const* names, int count);
  virtual void        set_ago_query(const UString& query, int index);
  virtual void        set_ago_queries(const UString* queries, int count);
  virtual std::string ask_next_ago_name();
  virtual bool        can_contain_ago() const { return false; }
  // The operations of alternate group index in position order; their count (0 and none outside
  // the groups or without members). Positions that do not give each operation a slot of its own
  // are renumbered 0, 1, ... in position order.
  virtual int  ask_oper_list_of_ago_i(int index, std::vector<OPR*>& out);
  virtual void set_oper_list_of_ago_i(int index, OPR* const* operations, int count);
  virtual void clear_all_agos();
  virtual void dump_ago_i(int index);
  virtual void dump_all_agos();

  // A new group in the part of the owner (the work part for none).
  static FBM_geom* Create(tag_t owner);
  // The group the host makes from a template group finds the work part's features of the
  // template's type, classifies and splits them and makes one group per further class.
  void init_template_data(const PARAM* tmpl) override;
  virtual bool CreateProcessFromTemplate(FBM_geom* tmpl, PARAM* parent,
                                         const std::vector<tag_t>& features,
                                         std::vector<OM::Object*>& created,
                                         std::vector<tag_t>&       rejected);

protected:
  FBM_geom() = default;

  virtual bool DoInsertFeature(Cam::IFeature* feature);
  virtual bool DoRemoveFeature(Cam::IFeature* feature);
  virtual void MarkFeature(Cam::IFeature* feature, Status status);
  virtual bool CheckMcsCriteria(Cam::IFeature* feature);
  virtual bool CheckWorkpieceCriteria(Cam::IFeature* feature);
  virtual bool CheckProcessCriteria(const std::vector<tag_t>& operations);
  bool         has_fbm_geom_data() const;

private:
  // The data of parameter 5200 when it exists; never made here.
  FBM_geom_data* existingData() const;
};

// The class of NC feature record of a kind (0 for none) and the kind of a record (0 for none).
int FBM_geom_class_of_type(int kind);
int FBM_geom_type_of_feature(const OM::Object* feature);

// The customer's exits of a group, evaluated through the feature manager. Post-create: true when
// the exit left the group's members as they were. Boot: once per library load, for the first
// adopted group (also when the customer defines no boot function).
bool FBM_geom_run_post_create_exit(FBM_geom* group);
void FBM_geom_run_boot_exit(FBM_geom* group);
// The group moves under the geometry group of the name below the setup's geometry root (under
// parent without a name); false when there is no such group or the group already lies below it.
bool FBM_geom_reparent_by_name(FBM_geom* group, PARAM* parent, const char* name);
bool FBM_geom_is_in_subtree(const PARAM* group, const PARAM* object);

// Switches of the module: the update notification ("cam object update" callbacks of
// notify_on_obj_updated) and the boot exit. Both are on when the library is loaded; Set answers
// the earlier value.
bool FBM_geom_set_update_notification(bool on);
bool FBM_geom_ask_update_notification();
void FBM_geom_reset_boot_exit_for_testing();

// What the feature manager lends the groups once it is loaded: the customer's exits and the
// group's information listing. Until it registers, no exit function is defined and the listing
// is empty.
struct FBM_geom_manager_services
{
  bool (*isDqFunction)(const char* name)                                  = nullptr;
  void (*executeDqExit)(OM::MethodicObject* object, const char* ruleText) = nullptr;
  void (*writeGroupListing)(FBM_geom* group)                              = nullptr;
};
void FBM_geom_register_manager_services(const FBM_geom_manager_services& services);
const FBM_geom_manager_services& FBM_geom_ask_manager_services();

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

  // ---- the feature process of the group ----
  // Feature tag to Status of the feature in this group; kept for the session only, rebuilt from
  // the criteria on first use after loading.
  using FeatureStatusMap = std::map<tag_t, int>;

  // Adoption into the customer's rule language, and the exits that adoption enables.
  virtual bool AdoptWithTemplate(PARAM* tmpl);
  virtual void AdoptWithoutTemplate();
  virtual void UserExitPostCreate();
  // Under the geometry group named by the group's text 5225, else under parent.
  virtual bool      SetGeometryParent(PARAM* parent);
  virtual Status    GetFeatureStatus(Cam::IFeature* feature);
  FeatureStatusMap* GetFeatureStatusMap() const { return m_featureStatusCache.get(); }
  void              SetFeatureStatusMap(FeatureStatusMap* map) { m_featureStatusCache.reset(map); }

  bool CheckClassificationCriteria(Cam::IFeature* feature, int kind) override;
  bool CreateProcessFromTemplate(FBM_geom* tmpl, PARAM* parent, const std::vector<tag_t>& features,
                                 std::vector<OM::Object*>& created,
                                 std::vector<tag_t>&       rejected) override;
  // A group made from a template makes its feature process from the feature manager's selection.
  void             init_template_data(const PARAM* tmpl) override;
  void             DistributeGeometry() override;
  OM::UpdateResult update() override;
  void             cascade_disconnect() override;
  bool             can_accept_object(const PARAM* object, char* reason) const override;

protected:
  FeatureProcessGeometry() = default;
  virtual bool SetFeatureStatus(Cam::IFeature* feature, Status status);
  // Hands the feature manager's selection to process generation, with a listing file; true when
  // created holds objects on return (also those it held on entry).
  virtual bool CreateFeatureProcesses(PARAM* group, std::vector<OM::Object*>& created);
  bool         DoInsertFeature(Cam::IFeature* feature) override;
  bool         DoRemoveFeature(Cam::IFeature* feature) override;
  void         MarkFeature(Cam::IFeature* feature, Status status) override;
  bool         CheckMcsCriteria(Cam::IFeature* feature) override;

private:
  void              init_object(tag_t owner);
  FeatureStatusMap* CacheFeatureStatus();
  void              implement_disconnect();

  std::shared_ptr<FeatureStatusMap> m_featureStatusCache;
};

// Registers the schema "Vorn::FBM_GEOM" and the maker of feature process groups; once per process.
void RegisterFeatureGroupSchema();
} // namespace Vorn
