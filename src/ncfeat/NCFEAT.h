#pragma once
// Vorn::NCFEAT: the persistent record in which one machining feature lives in a part.
#include "foundation/Cam_FeatureUserDefined.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "part/Zor.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

class PARAM;
class OPR;
class PATH_entity;

namespace Vorn
{
class NCFMAP;
class NCFEAT_overridden_attr;
class EXP_expression;
class FEATURE_RECORD;

class NCFEAT
    : public Cam::Schema::Generated<NCFEAT, Cam::FeatureUserDefined, Cam::IMachiningFeature>
{
  MF_SCHEMA_CLASS(NCFEAT);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT";
  static int                   ThisClassId;
  static OM::AttributeId m_depthAttId, feature_frec_tagAttId, mapsAttId, m_PMIAttId, m_ThreadsAttId,
      m_UdaFeaturesAttId, m_ipwFeatureObjectsAttId, m_machinedTooMuchBodiesAttId,
      m_notYetMachinedBodiesAttId, feature_body_tagAttId, feature_statusAttId,
      feature_prev_statusAttId, m_parentPartComponentAttId, m_eTempDisplayLabelAttId,
      overridden_attrsAttId, user_defined_nameAttId, m_featureTypeAttId;

  enum Status : int
  {
    kUpToDate          = 0,
    kChangedOutOfDate  = 2,
    kChangedAndUpdated = 3,
    kNotValid          = 4,
  };
  using SearchMethod = int;

  // ---- status ----
  // The stored status; 4 for a loaded record that is suppressed, and 4 when asking fails.
  Status GetStatus() const;
  // "Up to Date", "Changed and Out of Date", "Changed and Updated" or "Not Valid" (any other
  // stored value reads as up to date), translated; ", Partially Loaded" while not fully loaded.
  std::string GetStatusText() const;
  std::string GetStatusIconName() const;
  // Stores the status; 2, 3 and 4 make the in-process features recompute their cut volumes.
  virtual void SetStatus(Status status);
  // Whether re-recognising kinds defer their update into one bulk update in every application
  // (process-wide; on at start).
  static void SetUpdateInBulk(bool bulk);
  // The host's update: refreshes the record and marks it changed and updated (3) when that
  // changed its attributes or moved its coordinate system, and answers Updated. A record that is
  // not valid is left alone and answers Unchanged.
  OM::UpdateResult update() override;
  // The record's references follow the entities they name when the host transfers references to
  // a successor; any other resolution gets the host's default.
  void GetReferenceResolveRecipe(OM::Object* object, const OM::AttributeId& attribute,
                                 OM::ReferenceResolveHelper* helper) override;
  // Brings the record's observers, attributes and roles up to date; nothing for a record that is
  // not valid. The base record has nothing of its own to refresh.
  virtual void Refresh();
  // Lets the part's recogniser find the feature again with its sub-geometry when the feature's
  // type has roles and the record has none yet, then makes the dynamic roles. True when the
  // recogniser found it; false without faces or for a record that is not valid.
  bool Refind();
  // Whether the record may update now: not before an older file's record is converted, nor while
  // the data it stands on (its own part, its thread and manufacturing-information objects and
  // their parts) is not fully loaded.
  bool CanUpdate() const override;
  // Whether a change of an object the record refers to requires the record's update: any major
  // change, and any change of a manufacturing-information smart model that shows a dimension.
  bool MustUpdate(const OM::MethodicObject* changed, const OM::ChangedFlags& flags) const;
  // Suppressed as a feature, or through a suppressed thread record it observes.
  bool IsSuppressed() const override;
  // Rebuilds the coordinate system from the feature's geometry; the base record keeps its own.
  virtual void UpdateCoordinateSystem();
  static bool  WantUpdateInBulk();

  // ---- geometry accessors ----
  virtual tag_t ask_feature_tag() const;    // entry 0 of feature_frec_tag, or 0
  virtual void  set_feature_tag(tag_t tag); // writes entry 0
  virtual tag_t ask_feature_body_tag() const;
  virtual void  set_feature_body_tag(tag_t body);
  virtual tag_t ask_master_feature_tag() const; // the feature tag when loaded, else 0
  // The link tags in link order, skipping empty links; *faces from SM_alloc (caller SM_free), not
  // allocated when there are none.
  virtual void ask_list_of_faces(int* count, tag_t** faces);
  void         GetGeometry(std::vector<tag_t>& entities) const override;

  // ---- attributes ----
  // Case-insensitive; failing that, the name with every character that is not a letter or digit
  // made "_" ("A B" finds "A_B"), and the attribute found so then shows the asked name.
  Cam::IAttribute* GetAttributeByName(const UString& name) const override;
  bool             HasAttribute(const UString& name) const;
  // The override value, else the own value, else the default value of that type; false when the
  // attribute is missing or holds no value of that type.
  bool ask_attribute_bool_value(const UString& name, bool& value) const;
  bool ask_attribute_integer_value(const UString& name, int& value) const;
  bool ask_attribute_double_value(const UString& name, double& value) const;
  bool ask_attribute_string_value(const UString& name, UString& value) const;
  // Removes a materialised source attribute; any other attribute stays (false).
  virtual bool DeleteAttribute(const UString& name);
  void         GetUdaFeatures(std::vector<tag_t>& features) const; // appended
  void         SetUdaFeatures(const std::vector<tag_t>& features);
  // Names of the knowledge-engine attributes of the record's origin (the same two answers).
  virtual void ask_kbe_attribute_names(std::vector<UString>& names);
  virtual void ask_src_kbe_attribute_names(std::vector<UString>& names);
  // The type of a source attribute: from the faces' user attributes of a knowledge-engine origin,
  // else from the kind's expression and user-attribute hooks.
  virtual bool ask_src_attribute_type(const UString& name, Cam::IValue::ValueType& type);
  // Whether TELV_CAM_FBM_FIND_ONLY_NEW_UDAS is enabled (read once per process).
  static bool WantOnlyNewUserDefinedAttributes();

  // ---- name ----
  // Sets a name unique among the work part's records ("N", else "N_1", "N_2", ...); an empty name
  // gives the default name. 0 when the name stays as it is.
  int          CheckedSetUserObjectName(const UString& name);
  virtual void set_user_defined_name(const UString& name);
  // Copies the UTF-8 user name with its terminating zero into buffer, never more than capacity
  // bytes: a name that does not fit is cut at a character boundary and false answered.
  virtual bool ask_user_defined_name(char* buffer, std::size_t capacity) const;
  // The user name, else the feature type.
  virtual UString GetName() const;

  // ---- geometry ----
  virtual bool IsModelingFeature(FEATURE_RECORD* record);
  tag_t        GetZqObject() const { return Tag(); }
  // A body is contained when it is the record's body.
  bool         Contains(tag_t entity) const override;
  bool         IsSelectableMember(tag_t entity) const { return Contains(entity); }
  virtual bool HasBody(tag_t body) const;
  Memory::SharedPtr<Geometry::IBody> GetPartBody() const override;
  // The assembly component that holds the feature's entities; found once and kept for the
  // session. 0 when none can be told.
  tag_t        GetParentPartComponent();
  virtual bool GetOrigin(Math::Point3& origin) const;
  virtual bool GetDirection(Math::Vector3& direction) const;
  // Main direction and origin, then the alternative ones when the feature has them; always 0.
  virtual int ask_vectors(std::vector<Math::Vector3>& directions,
                          std::vector<Math::Point3>&  points);
  // The directions of ask_vectors along which no body of the recogniser is in the way; the main
  // direction when none is free.
  virtual void AskAccessibleDirections(std::vector<Math::Vector3>& directions);
  bool         HasAlternativeDirection() const override;
  bool         CanFlipDirection() override;
  void         FlipDirection(bool keepReference) override;
  // Built from the access vectors when the record has none yet (may still be none).
  CSYSTEM* GetCoordinateSystem() const override;
  void     SetCsystem(unsigned csys) override;
  // Planar faces facing along direction / every other face that is not facing against it. A
  // direction of length 0 is replaced by the feature's Z axis (given back).
  virtual void AskFloorFaces(std::vector<tag_t>& faces, Math::Vector3& direction);
  virtual void AskWallFaces(std::vector<tag_t>& faces, Math::Vector3& direction);
  // Corner (0..2) and opposite corner (3..5) of the box of the entities along the feature's axes.
  bool GetBoundingBox(double box[6]) const;
  // The "DEPTH" attribute, else the feature's height (stored into "DEPTH" when it has no value);
  // -1.0 when neither can be had, and then nothing is stored.
  double       GetFeatureDepth() const override;
  virtual bool IsThrough() const;
  void         DrawDirVectors() override;

  // ---- threads and manufacturing information observed ----
  // The objects last stored (link order lost: set order).
  virtual std::set<OM::Object*> GetPMI() const;
  std::set<OM::Object*>         GetThreads() const;
  // The first stored thread record; null when none.
  virtual FEATURE_RECORD* GetSymbolicThread();
  // Display instances of the PMI on the record's faces (and edges unless facesOnly), now.
  virtual std::set<tag_t> CollectPmiDisplayInstances(bool facesOnly);

  // ---- in-process bodies and preview bodies (blanked preview bodies of the record's part) ----
  // New preview bodies of what earlier operations already machine of the feature; not stored.
  virtual std::vector<tag_t> CalculateIpwFeatureZqBodies(bool flag);
  virtual std::vector<tag_t> GetIpwFeatureZqBodies() const;
  // Replaces the stored bodies (the old ones are logged for deletion) and marks the in-process
  // features out of date; an empty list when none is stored changes nothing.
  virtual void SetIpwFeatureZqBodies(const std::vector<tag_t>& bodies);
  // Total volume of the stored bodies, part units cubed.
  double GetIpwDeltaSize() const;
  // New preview bodies, numbered on after those already kept; the bodies made by this call.
  virtual std::vector<tag_t> GetMachinedTooMuchBodies();
  virtual std::vector<tag_t> GetNotYetMachinedBodies();
  // Logs the feature's own and the preview bodies for deletion (numbering starts again), blanks
  // the in-process bodies and runs the host's update when that changed anything.
  virtual void RemoveTemporaryBodies();
  // The cut volumes, computed first as the display volume when the feature has no solid bodies.
  virtual void CalculateVolumes(std::vector<tag_t>& bodies);

  // ---- display ----
  // Highlights the faces, the volume record and the coordinate system; a record whose body is
  // hidden in the work view or not loaded is drawn in the feature-geometry colour instead.
  // Nothing for a record without links or not valid.
  void         highlight(const Display::IHighlightContext& context) override;
  virtual void temp_highlight(int colour, bool withVectors);
  virtual void temp_unhighlight();
  // The body is blanked, or the record has faces and all of them are.
  virtual bool is_blanked();

  // ---- per-operation maps ----
  virtual void  set_map_tags(PARAM* param, int index, const tag_t* tags, int count);
  virtual void  append_map_tag(PARAM* param, int index, tag_t tag);
  virtual void  ask_map_tags(PARAM* param, int index, tag_t* tags, int* count) const;
  virtual int   ask_num_map_tags(PARAM* param, int index) const;
  virtual tag_t ask_nth_map_tag(PARAM* param, int index, int n) const;
  virtual int   ask_map_tag_nth(PARAM* param, int index, tag_t tag) const;
  virtual void  remove_nth_map_tag(PARAM* param, int index, int n);
  virtual void  remove_map_by_index(PARAM* param, int index);
  virtual void  remove_map_by_param(PARAM* param);
  virtual bool  SetOperationStatus(OPR* operation, int status);

  // ---- operation status (values of Cam::FtrOperationStatus: -1 none, 0 regenerate, 1
  // incomplete, 2 complete, 3 complete with suspect diagnostics) ----
  // From the status stored for the operation and the operation's path state.
  int GetOperationGenerationStatus(OPR* operation);
  // The generation status, or the status of the in-process feature the operation machines; 2
  // while the operation's path is complete.
  virtual int GetOperationStatus(OPR* operation);
  // -1 for no operation, 0 while the path must be regenerated, else GetOperationStatus.
  int GetOperationUpdateStatus(OPR* operation);
  // Over the operations of a geometry group of the record (all the record's operations for a null
  // group): the first regenerate or incomplete one decides, else 3 when one is suspect, else 2
  // when one is complete, else -1.
  virtual int GetOperationSetStatus(OM::Object* group);

  // ---- user-defined events output before (start) and after (end) the feature ----
  // At most one of each per operation; null when none is kept.
  PATH_entity* GetStartEvents(PARAM* param) const;
  PATH_entity* GetEndEvents(PARAM* param) const;
  // Replaces the event kept for the operation; the map owns its events, so the replaced one is
  // deleted (setting the kept event again keeps it). False for a null operation or event, or an
  // event without tag; raises 3935007 with nothing stored when the operation does not machine
  // the feature (it is not among GetOperations).
  bool SetStartEvents(PARAM* param, PATH_entity* event);
  bool SetEndEvents(PARAM* param, PATH_entity* event);
  // Deletes the kept event; false when none is kept.
  bool DeleteStartEvents(PARAM* param);
  bool DeleteEndEvents(PARAM* param);

  // ---- operations and tools ----
  // The operations that machine the record, in the order of its part's setup, each once: those of
  // its geometry groups that list the record, and those of its in-process features. Appended.
  virtual void GetOperations(std::vector<tag_t>& operations);
  // The tool of each of GetOperations that has one, once per operation. Appended.
  virtual void GetTools(std::vector<tag_t>& tools);

  // Copies every non-empty tag list of every map to target, each tag mapped by map_smart_tag,
  // under the same PARAM and index.
  virtual void copy_map_data(NCFEAT* target);
  // The tag as target sees it: itself for target == this or tag 0; for a smart object a copy whose
  // parents are mapped the same way; for any other entity the matching entity of target (0 when
  // none, also when the match raises, which is reported).
  virtual tag_t map_smart_tag(tag_t tag, NCFEAT* target);
  // The entity of otherRecord that stands for entity; the base record knows none (false, *match 0).
  virtual bool ask_matching_entity(tag_t otherRecord, tag_t entity, tag_t* match);
  // Whether the entity is part of the feature (IGeometry::Contains).
  virtual bool is_entity_member(tag_t entity);

  // ---- kind ----
  // The word that names where the feature came from ("CAD", "UDF", "Tagged", ...); "" here.
  virtual UString GetSourceType() const;
  // How a legacy or mapped feature is found again; the base record has no method (0).
  virtual SearchMethod AskSearchMethod() const { return 0; }
  // Records are not occurrenceable objects of their own (0).
  int ask_occurrenceability_type() const { return 0; }

  // ---- load state ----
  // Whether the part data the record stands on is loaded: that of the first link, else of the
  // feature tag, else of the body; a record with none of these is loaded only while not valid.
  virtual bool IsFullyLoaded() const;
  // Whether the record derives its links from its source again when they go (a modelling feature
  // whose faces the history built anew); such a record stays valid without links.
  virtual bool DerivesLinks() const { return false; }

  // ---- records of older files ----
  // Converts a record stored at an older schema version: the user name, feature type and
  // overridden values that versions 7 to 9 kept in rows of their own become the record's name,
  // object type and attributes and those rows go; then the feature's own conversion, the depth of
  // a tilted top, and the record is found again. A record whose feature or body cannot be loaded
  // is marked not valid instead of taking over the overridden values.
  void Convert(int version) override;

  // ---- identity towards the host ----
  static constexpr const char* kJournalClassName  = "ZQOpen.CAM.CAMFeature";
  static constexpr const char* kNamingContextName = ".CAMFeatures";
  // A copy of the journal class name from SM_string_copy; the caller frees it with SM_free.
  char* ask_journal_class_name() const;
  // Records are named within their part's ".CAMFeatures" context.
  ZOR_naming_context_t ask_sid_context() const;
  // The user name; without one the identifier by handle when the host allows it, else the name.
  UString GetSid() const override;

  // ---- IMachiningFeature ----
  void GetInProcessFeatures(std::vector<Cam::IInProcessFeature*>& features) const override;
  // The record that stands for this one in the context's destination: one there that already
  // holds all the matched entities, else a clone with entities, feature tag, roles, body and
  // coordinate system carried over through the context. Null when the first entity has no match.
  // A clone that fails half-way is deleted and the host error passed on.
  Cam::IMachiningFeature* CreateInstance(Cam::CopyContext* context) override;
  // The geometry groups that hold the record through its feature lists: legacy feature geometry
  // groups that count it as a member, then cylindrical geometry groups whose features include it.
  // Appended.
  void GetGeometryGroups(std::vector<tag_t>& groups) override;

  // Writes the feature information to the listing window: its geometry groups with the machined
  // status and each operation's path state, its overridden attributes and its diagnostics.
  virtual void dump();

  using Cam::FeatureUserDefined::Copy;
  // A source that is not a feature is refused before anything of this record changes.
  bool Copy(const Cam::TypedObject* source) override;

  // Generated accessors.
  int     GetOperationMapCount() const;
  NCFMAP* GetOperationMapByIndex(int index) const; // host index error outside the array
  int     GetNumberMachinedTooMuchBodies() const;
  int     GetNumberNotYetMachinedBodies() const;
  Status  GetStatusImpl() const { return static_cast<Status>(feature_status); }
  void    SetStatusImpl(Status status);
  Status  GetPrevStatus() const { return static_cast<Status>(feature_prev_status); }
  void    SetPrevStatus(Status status);
  int     GetTemporaryDisplayLabel() const { return m_eTempDisplayLabel; }
  void    SetTemporaryDisplayLabel(int label);
  void    SetParentPartComponent(tag_t component);
  void    SetNumberMachinedTooMuchBodies(int n);
  void    SetNumberNotYetMachinedBodies(int n);
  void    SetMachinedTooMuchBody(int index, OM::Object* body);
  void    SetNotYetMachinedBody(int index, OM::Object* body);
  // The overridden attributes that files of older versions hold (empty once converted).
  std::vector<NCFEAT_overridden_attr*> GetOverriddenAttrsRange() const;
  int                                  GetOverriddenLegacyAttributeCount() const;
  // Host index error outside 0 .. count-1.
  NCFEAT_overridden_attr* GetOverriddenLegacyAttribute(int index) const;

protected:
  NCFEAT() = default;

  // Called by the kinds' update before re-recognising: true when the update has been deferred
  // (the record is marked out of date and kept by the CAM session, which updates all such records
  // together when the host's update ends); false when the caller must update now.
  bool BlockUpdate();

  // Steps of the conversion of a version 7 or 8 record with overridden values: links from the
  // record's faces (and thread faces), then the attributes refreshed. The kinds add their own.
  virtual void ZQ8ConvertEntities();
  virtual void ZQ8ConvertAttributes();
  // Collects the thread records and manufacturing information the record observes anew and keeps
  // them; a thread arc where the faces end at the origin becomes a link. Users registered for
  // "Feature observes less" are called with the record when information it observed is gone.
  void RefreshObservers();

  void init_object(tag_t owner, const UString& type, const std::vector<tag_t>& entities,
                   tag_t body);

  // The events under a map index (PARAM_MAP_START_UDE or PARAM_MAP_END_UDE).
  virtual PATH_entity* GetEvents(PARAM* param, int index) const;
  virtual bool         SetEvents(PARAM* param, PATH_entity* event, int index);
  virtual bool         DeleteEvents(PARAM* param, int index);

  // Source-attribute hooks of the kinds; the base record has no source attributes.
  virtual bool ask_kbe_attribute_type(const UString& name, Cam::IValue::ValueType& type);
  virtual bool ask_exp_attribute_type(const UString& name, Cam::IValue::ValueType& type);
  virtual bool ask_uda_attribute_type(const UString& name, Cam::IValue::ValueType& type);
  virtual void ask_src_attribute_names(std::vector<UString>& names);
  virtual bool ask_src_attribute_bool_value(const UString& name, bool& value);
  virtual bool ask_src_attribute_integer_value(const UString& name, int& value);
  virtual bool ask_src_attribute_double_value(const UString& name, double& value);
  virtual bool ask_src_attribute_string_value(const UString& name, UString& value);
  virtual void CollectUdaFeatures(std::vector<tag_t>& features) const;
  // Makes the source attributes anew and merges them into the record's attributes; a type clash
  // keeps the record's attribute and writes a traceback note.
  void RefreshAttributes();
  bool WantUserDefinedAttribute(const UString& name) const;
  // The expression's value in the feature's part units.
  double GetValueFromExpression(EXP_expression* expression, const UString& name);

  // The volume factory's bodies of the feature; the calculator is not used.
  std::vector<int> CalculateShape(Cam::IVolumeCalculator* calculator) const override;

  // The symbolic threads of the record's faces, by the recogniser (none without one).
  virtual std::set<OM::Object*> CollectThreads();
  // The PMI smart models of the record's faces and their prototypes, then of its edges unless
  // facesOnly; a GD&T feature brings its sub-features. Parts not fully loaded give nothing.
  virtual std::set<OM::Object*> CollectPMI(bool facesOnly);
  // Replace the stored sets; objects of another class are reported and left out.
  void SetThreads(const std::set<OM::Object*>& threads);
  void SetPMI(const std::set<OM::Object*>& pmi);

  virtual void GetMainAccessVectors(std::vector<Math::Vector3>& directions,
                                    std::vector<Math::Point3>&  points);
  void         GetAllAccessVectors(std::vector<Math::Vector3>& directions,
                                   std::vector<Math::Point3>&  points);
  // Position and axis from the last of the feature's round faces.
  bool         InferFeaturePosition(Math::Point3& point, Math::Vector3& direction);
  virtual void InitDynamicRoles();
  virtual void CreateDynamicRoles();
  // Not valid from now on; the user is told once why.
  void markDeleted();

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  static void onUpdateEnd(void* clientData);
  // A referenced object changed: whether the record must update, and which changes rebuild the
  // coordinate system.
  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* referenced, const OM::ChangedFlags& flags,
                                  bool* mustUpdate);
  // A link, the feature or the body went away: the record may no longer stand for its feature.
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);

  // Loaded in-process and preview bodies stay out of sight until the record shows them.
  void implement_post_load();
  void convertVersion7Or8(int version);
  void convertVersion9();
  void convertTiltedTop();

  // New attribute objects, one per typed source attribute (not yet inserted).
  void GetSourceAttributes(std::vector<Cam::IAttribute*>& attributes);

  NCFMAP* mapOf(const PARAM* param) const;
  NCFMAP* createMap(PARAM* param);

  double             m_depth = 0.0;
  std::vector<tag_t> feature_frec_tag;
  std::vector<tag_t> maps;
  OM::LinkSet        m_PMI;
  OM::LinkSet        m_Threads;
  std::vector<tag_t> m_UdaFeatures;
  OM::LinkSet        m_ipwFeatureObjects;
  std::vector<tag_t> m_machinedTooMuchBodies;
  std::vector<tag_t> m_notYetMachinedBodies;
  tag_t              feature_body_tag      = NULL_TAG;
  int                feature_status        = 0;
  int                feature_prev_status   = 0;
  tag_t              m_parentPartComponent = NULL_TAG;
  int                m_eTempDisplayLabel   = 0;
};
} // namespace Vorn
