#pragma once
// FBM_geom_data: what a feature geometry group keeps of its own in a separate object, whose tag
// the group holds in its parameter 5200: the NC features (in NCFEAT_LIST lists; new features all
// go into the first list, older parts may carry one list per kind, so every query walks all of
// them), the classification criteria (attributes copied from a representative feature and owned
// here), the names and queries of the alternate groups of operations, the update status and,
// while the customer's classification exit runs, the group's current classification.
//
// The object's name doubles as a flag: "MULTIPLE_TYPES" when the group takes features of several
// types, else the group's feature type name.
#include "feature_sets/Cam_IFeatureSet.h"
#include "feature_sets/Cam_IFeatureSetMutator.h"
#include "foundation/schema/Schema.h"
#include "om/Entity.h"

#include <string>
#include <vector>

struct RING_header_s;
class PARAM;

namespace Vorn
{
class NCFEAT;
class NCFEAT_LIST;

class FBM_geom_data
    : public Cam::Schema::Generated<FBM_geom_data, CSO, Cam::IFeatureSet, Cam::IFeatureSetMutator>
{
  MF_SCHEMA_CLASS(FBM_geom_data);

public:
  static constexpr const char* kClassName = "Vorn::FBM_geom_data";
  static int                   ThisClassId;
  static OM::AttributeId ncfeat_listsAttId, ago_namesAttId, ago_queriesAttId, m_attributesAttId,
      current_classificationAttId, next_ago_name_indexAttId, update_flagAttId, working_ncfeatAttId,
      classification_critAttId, classification_dataAttId;

  static constexpr int kEntityType    = 111;
  static constexpr int kEntitySubtype = 13;
  int                  ask_entity_type() const override { return kEntityType; }
  int                  ask_entity_subtype() const override { return kEntitySubtype; }

  void* GetInterfaceByName(const char* name) override;
  void* GetInterfaceByTypeInfo(const std::type_info& type) override;

  // ---- IFeatureSet ----
  Cam::IAttribute*            GetAttributeByName(const UString& name) const override;
  Cam::IAttribute*            GetAttribute(int index) const override;
  int                         GetAttributeCount() const override;
  std::vector<Cam::IFeature*> GetFeatures() const override;
  Cam::IFeatureSet*           Clone(OM::TaggedObject*) const override { return nullptr; }
  bool                        Copy(const Cam::IFeatureSet*) override { return false; }

  // ---- IFeatureSetMutator ----
  bool InsertAttribute(Cam::IAttribute* attribute) override;
  bool RemoveAttribute(int index) override;
  bool InsertFeature(Cam::IFeature* feature) override;
  bool RemoveFeature(Cam::IFeature* feature) override;

  // Lists and representatives.
  virtual int   ask_num_of_features(tag_t ncfeat) const;
  virtual void  ask_nc_features(tag_t ncfeat, std::vector<tag_t>& tags) const;
  virtual tag_t ask_rep_feature_of_ncfeat(tag_t ncfeat) const;
  virtual int   ask_num_of_rep_features() const;
  virtual void  ask_rep_features(std::vector<tag_t>& tags) const;
  virtual tag_t ask_working_feature() const;
  virtual void  set_working_feature(tag_t feature);
  virtual int   ask_num_of_feature_list() const;
  virtual void  ask_feature_list(std::vector<tag_t>& tags) const; // appends
  virtual void  update_classification_data(tag_t ncfeat);
  virtual bool  is_so_from_rep_featr(tag_t tag) const;
  virtual int   has_suppressed_geom() const;

  // Data a PARAM keeps per NC feature, by index (the feature holds it); nothing for a tag that is
  // no NC feature. set_map_tags answers false also when it stored the tags.
  virtual bool  set_map_tags(PARAM* param, tag_t ncfeat, int index, const tag_t* tags, int count);
  virtual void  append_map_tag(PARAM* param, tag_t ncfeat, int index, tag_t tag);
  virtual int   ask_num_of_map_tags(PARAM* param, tag_t ncfeat, int index) const;
  virtual void  ask_map_tags(PARAM* param, tag_t ncfeat, int index, tag_t* tags) const;
  virtual tag_t ask_next_map_tag(PARAM* param, tag_t ncfeat, int index, tag_t tag) const;
  virtual tag_t ask_prev_map_tag(PARAM* param, tag_t ncfeat, int index, tag_t tag) const;
  virtual void  remove_map_by_tag(PARAM* param, tag_t ncfeat, int index, tag_t tag);
  virtual void  remove_map_by_index(PARAM* param, tag_t ncfeat, int index);
  virtual void  remove_map_by_param(PARAM* param, tag_t ncfeat);
  virtual bool  has_map_tags(PARAM* param, int index) const;

  // Update status of the group (2 until set).
  virtual int  ask_update_status() const { return update_flag; }
  virtual void set_update_status(int status);

  // Alternate groups of operations.
  virtual int         ask_number_of_agos() const { return static_cast<int>(ago_names.size()); }
  virtual std::string ask_ago_name(int index) const;
  virtual UString     ask_ago_query(int index) const;
  virtual void        set_ago_name(const char* name, int index);
  virtual void        set_ago_query(const UString& query, int index);
  virtual void        set_ago_names(const char* const* names, int count);
  virtual void        set_ago_queries(const UString* queries, int count);
  // "ALT_GROUP_N" with the next number, which is then used up.
  virtual std::string ask_next_ago_name();

  virtual void           set_feature_classification(RING_header_s* ring);
  virtual RING_header_s* ask_feature_classification() const { return current_classification; }
  virtual void           SetAllowMultipleTypes(bool allow);
  virtual bool           IsAllowMultipleTypes() const;

  // The criteria become copies of the feature's attributes of the names (the first
  // representative's for none; no criteria when there is none).
  void SetClassificationAttributes(tag_t ncfeat, const std::vector<UString>& names);
  // Whether the feature would fall into this group's class; reason names what differs.
  bool CheckParameterClassificationCriteria(Cam::IFeature* feature, UString& reason) const;
  // Criteria of older parts (names with values) become attributes of the current form.
  bool Convert2ZQ8();

  int   GetNumberOfFeatureLists() const { return static_cast<int>(ncfeat_lists.size()); }
  tag_t GetFeatureList(int index) const;
  // The first list that exists and holds a feature.
  NCFEAT_LIST* GetFeatureList() const;
  NCFEAT_LIST* GetNcfeatListOfNcfeat(tag_t ncfeat) const;
  NCFEAT_LIST* GetNcfeatListOfType(int classId) const;
  int          GetFeaturesOfType(int classId, std::vector<tag_t>& tags) const;

  void init_object(tag_t owner);

  std::vector<tag_t>       ncfeat_lists;
  std::vector<std::string> ago_names;
  std::vector<UString>     ago_queries;
  std::vector<tag_t>       m_attributes;
  RING_header_s*           current_classification = nullptr;
  int                      next_ago_name_index    = 1;
  int                      update_flag            = 2;
  tag_t                    working_ncfeat         = NULL_TAG;
  // Criteria of older parts, converted by Convert2ZQ8 and empty afterwards.
  std::vector<std::string> classification_crit;
  std::vector<tag_t>       classification_data;

protected:
  FBM_geom_data() = default;

private:
  std::vector<NCFEAT_LIST*> lists() const;
};

struct FBM_geom_dataFactory
{
  static FBM_geom_data* object(tag_t owner);
};

// The classification value classes of older parts: a criterion's name, value kind and value.
// They load, answer their value and disappear when the group data converts them.
class FBM_geom_classf_data : public Cam::Schema::Generated<FBM_geom_classf_data, OM::StorableObject>
{
  MF_SCHEMA_CLASS(FBM_geom_classf_data);

public:
  static constexpr const char* kClassName = "Vorn::FBM_geom_classf_data";
  static int                   ThisClassId;
  static OM::AttributeId       criteria_nameAttId, criteria_typeAttId, m_bHasValueAttId;

  UString      GetName() const { return UString(criteria_name.c_str()); }
  virtual int  GetType() const { return criteria_type; }
  bool         HasValue() const { return m_bHasValue; }
  virtual bool GetIntegerValue(int&) const { return false; }
  virtual bool GetDoubleValue(double&) const { return false; }
  virtual bool GetStringValue(UString&) const { return false; }
  virtual bool GetBoolValue(bool&) const { return false; }

  std::string criteria_name;
  int         criteria_type = 0;
  bool        m_bHasValue   = false;

protected:
  FBM_geom_classf_data() = default;
  void implement_post_load() { m_bHasValue = true; }
};

#define FBM_GEOM_VALUE_CLASS(NAME, TYPE, KIND, GETTER)                                             \
  class NAME : public Cam::Schema::Generated<NAME, FBM_geom_classf_data>                           \
  {                                                                                                \
    MF_SCHEMA_CLASS(NAME);                                                                         \
                                                                                                   \
  public:                                                                                          \
    static constexpr const char* kClassName = "Vorn::" #NAME;                                      \
    static int                   ThisClassId;                                                      \
    static OM::AttributeId       valueAttId;                                                       \
    int                          GetType() const override { return KIND; }                         \
    bool GETTER const            override;                                                         \
    TYPE                         value{};                                                          \
                                                                                                   \
  protected:                                                                                       \
    NAME() = default;                                                                              \
  };
FBM_GEOM_VALUE_CLASS(FBM_geom_int_value, int, 0, GetIntegerValue(int& out))
FBM_GEOM_VALUE_CLASS(FBM_geom_double_value, double, 1, GetDoubleValue(double& out))
FBM_GEOM_VALUE_CLASS(FBM_geom_string_value, std::string, 2, GetStringValue(UString& out))
FBM_GEOM_VALUE_CLASS(FBM_geom_logical_value, bool, 3, GetBoolValue(bool& out))
#undef FBM_GEOM_VALUE_CLASS

// The transient map of an alternate group: its name, query and operations.
class FBM_geom_ago_map : public Cam::Schema::Generated<FBM_geom_ago_map, OM::MethodicObject>
{
  MF_SCHEMA_CLASS(FBM_geom_ago_map);

public:
  static constexpr const char* kClassName = "Vorn::FBM_geom_ago_map";
  static int                   ThisClassId;
  static OM::AttributeId       nameAttId, queryAttId, opr_listAttId;

  static FBM_geom_ago_map* Create(const char* name);

  virtual const char* ask_name() const { return name.c_str(); }
  virtual void        set_name(const char* text) { name = text ? text : ""; }
  virtual UString     ask_query() const { return query; }
  virtual void        set_query(const UString& text) { query = text; }
  virtual int         ask_number_of_oprs() const { return static_cast<int>(opr_list.size()); }
  // Null beyond the list.
  virtual tag_t ask_opr(int index) const;
  // At index: replaces the operation there, or (replace false) moves the rest up; a shorter
  // list grows to index + 1.
  virtual void set_opr(tag_t opr, int index, bool replace);
  virtual void set_oprs(const tag_t* oprs, int count);
  virtual void add_opr_to_end(tag_t opr) { opr_list.push_back(opr); }
  virtual void delete_null_oprs();

  std::string        name;
  UString            query;
  std::vector<tag_t> opr_list;

protected:
  FBM_geom_ago_map() = default;
};

// The group's data object (parameter 5200), made in the work part on first use.
FBM_geom_data* FBM_geom_ask_fbm_geom_data(PARAM* group);
} // namespace Vorn
