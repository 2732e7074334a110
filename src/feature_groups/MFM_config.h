#pragma once
// The feature manager's configuration of a setup: how the user set up the feature list of the
// feature navigator. Named filters (each per feature type: checked or not, with criteria), the
// filters kept in the part, the sorting columns and the MCS filter, which narrows the list to the
// features one machine coordinate system can reach. The configuration only keeps these settings:
// the navigator evaluates filters, and nothing here interprets a criterion.
//
// The MCS filter follows its coordinate system: when an update changes the MCS so that its tool
// axis turns, the navigator is told ("UI_ONT_FBM_GEOM_REMOVE") to drop the geometry it shows; a
// move that keeps the axis tells nobody. When the MCS is deleted the filter goes with it.
//
// Filters, type settings and criteria are objects of their own that the arrays reference;
// replacing or removing them deletes the old ones through the update log. Arrays handed out by the
// ask_ operations belong to the caller (SM_free). Text getters copy into the caller's buffer of
// the size given, always terminated, and answer false when the text had to be cut.
#include "foundation/schema/Schema.h"
#include "part/AttributeValue.h"
#include "sys/Vector3.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace Vorn
{
class MFM_filter_setting;
class MFM_type_filter_setting;
class MFM_filter_criterion;
class MFM_filter_mcs;

// The tool axis of a machine coordinate system group: the Z of its coordinate system (tool-axis
// type 0, parameter 59) or its direction object (type 1, parameter 1202). False and the zero
// vector for a null tag, another type or a missing object.
bool MFM_ask_tool_axis_of_mcs(tag_t mcs, Math::Vector3* axis);

class MFM_config : public Cam::Schema::Generated<MFM_config, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(MFM_config);

public:
  static constexpr const char* kClassName = "Vorn::MFM_config";
  static int                   ThisClassId;
  static OM::AttributeId filter_settingsAttId, sorting_column_namesAttId, sorting_directionsAttId,
      filter_mcsAttId, filters_in_partAttId;

  virtual void  delete_all_filter_settings();
  virtual void  set_filter_settings(int count, MFM_filter_setting** filters);
  virtual void  ask_filter_settings(int* count, MFM_filter_setting*** filters) const;
  virtual void  set_sorting_columns(int count, char** names, int* directions);
  virtual void  ask_sorting_columns(int* count, char*** names, int** directions) const;
  virtual void  free_names(int count, char** names) const;
  virtual void  add_one_filter_setting(MFM_filter_setting* filter);
  virtual void  set_mcs_tag(tag_t mcs);
  virtual tag_t ask_mcs_tag() const;
  virtual bool  ask_mcs_tool_axis(Math::Vector3* axis) const;
  virtual void  set_filters_in_part(int count, MFM_filter_setting** filters);
  virtual void  ask_filters_in_part(int* count, MFM_filter_setting*** filters) const;
  virtual void  append_filter_in_part(MFM_filter_setting* filter);

  std::vector<tag_t>       filter_settings;
  std::vector<std::string> sorting_column_names;
  std::vector<int>         sorting_directions;
  tag_t                    filter_mcs = NULL_TAG;
  std::vector<tag_t>       filters_in_part;

protected:
  MFM_config() = default;

private:
  void implement_destroy();
};

class MFM_filter_setting : public Cam::Schema::Generated<MFM_filter_setting, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(MFM_filter_setting);

public:
  static constexpr const char* kClassName = "Vorn::MFM_filter_setting";
  static int                   ThisClassId;
  static OM::AttributeId       type_filter_settingsAttId, filter_nameAttId;

  virtual void set_type_filter_settings(int count, MFM_type_filter_setting** settings);
  virtual void ask_type_filter_settings(int* count, MFM_type_filter_setting*** settings) const;
  virtual void add_one_type_filter_setting(MFM_type_filter_setting* setting);
  virtual void set_filter_name(const char* name);
  virtual bool ask_filter_name(char* buffer, std::size_t size) const;

  std::vector<tag_t> type_filter_settings;
  std::string        filter_name;

protected:
  MFM_filter_setting() = default;
};

class MFM_type_filter_setting
    : public Cam::Schema::Generated<MFM_type_filter_setting, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(MFM_type_filter_setting);

public:
  static constexpr const char* kClassName = "Vorn::MFM_type_filter_setting";
  static int                   ThisClassId;
  static OM::AttributeId       type_nameAttId, checked_statusAttId, filter_criteriaAttId;

  virtual void set_criteria(int count, MFM_filter_criterion** criteria);
  virtual void ask_criteria(int* count, MFM_filter_criterion*** criteria) const;
  virtual void set_type_name(const char* name);
  virtual bool ask_type_name(char* buffer, std::size_t size) const;
  virtual void set_checked_status(bool checked);
  virtual bool ask_checked_status() const;

  std::string        type_name;
  bool               checked_status = false;
  std::vector<tag_t> filter_criteria;

protected:
  MFM_type_filter_setting() = default;

private:
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);
};

class MFM_filter_criterion : public Cam::Schema::Generated<MFM_filter_criterion, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(MFM_filter_criterion);

public:
  static constexpr const char* kClassName = "Vorn::MFM_filter_criterion";
  static int                   ThisClassId;
  static OM::AttributeId cri_nameAttId, m_valueTypeAttId, operation_typeAttId, double_valueAttId,
      int_valueAttId, logical_valueAttId, string_valueAttId, criterion_strAttId, tag_valueAttId,
      ijkAttId;

  virtual void                   set_cri_name(const char* name);
  virtual bool                   ask_cri_name(char* buffer, std::size_t size) const;
  virtual void                   set_value_type(Cam::IValue::ValueType type);
  virtual Cam::IValue::ValueType ask_value_type() const;
  virtual void                   set_operation_type(int type);
  virtual int                    ask_operation_type() const;
  virtual void                   set_double_value(double value);
  virtual double                 ask_double_value() const;
  virtual void                   set_int_value(int value);
  virtual int                    ask_int_value() const;
  virtual void                   set_logical_value(bool value);
  virtual bool                   ask_logical_value() const;
  virtual void                   set_str_value(const char* value);
  virtual bool                   ask_str_value(char* buffer, std::size_t size) const;
  virtual void                   set_tag_value(tag_t value);
  virtual tag_t                  ask_tag_value() const;
  virtual void                   set_criterion_string(const char* text);
  virtual bool                   ask_criterion_string(char* buffer, std::size_t size) const;
  virtual void                   set_ijk(const double* ijk);
  virtual void                   ask_ijk(double* ijk) const;

  std::string           cri_name;
  int                   m_valueType    = 0;
  int                   operation_type = 0;
  double                double_value   = 0.0;
  int                   int_value      = 0;
  bool                  logical_value  = false;
  std::string           string_value;
  std::string           criterion_str;
  tag_t                 tag_value = NULL_TAG;
  std::array<double, 3> ijk{};

protected:
  MFM_filter_criterion() = default;

private:
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);
};

class MFM_filter_mcs : public Cam::Schema::Generated<MFM_filter_mcs, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(MFM_filter_mcs);

public:
  static constexpr const char* kClassName = "Vorn::MFM_filter_mcs";
  static int                   ThisClassId;
  static OM::AttributeId       tool_axisAttId, mcs_tagAttId;

  virtual bool  ask_tool_axis(Math::Vector3* axis) const;
  virtual void  set_mcs_tag(tag_t mcs);
  virtual tag_t ask_mcs_tag() const;

  std::array<double, 3> tool_axis{};
  tag_t                 mcs_tag = NULL_TAG;

protected:
  MFM_filter_mcs() = default;

private:
  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* other, const OM::ChangedFlags& flags,
                                  bool* pass);
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);
};

inline int& MFM_configClassId              = MFM_config::ThisClassId;
inline int& MFM_filter_settingClassId      = MFM_filter_setting::ThisClassId;
inline int& MFM_type_filter_settingClassId = MFM_type_filter_setting::ThisClassId;
inline int& MFM_filter_criterionClassId    = MFM_filter_criterion::ThisClassId;
inline int& MFM_filter_mcsClassId          = MFM_filter_mcs::ThisClassId;

// Factories: a new object of the class, created by the host object factory and given its owner.
struct MFM_configFactory
{
  static MFM_config* object(tag_t owner);
};
struct MFM_filter_settingFactory
{
  static MFM_filter_setting* object(tag_t owner);
};
struct MFM_type_filter_settingFactory
{
  static MFM_type_filter_setting* object(tag_t owner);
};
struct MFM_filter_criterionFactory
{
  static MFM_filter_criterion* object(tag_t owner);
};
struct MFM_filter_mcsFactory
{
  static MFM_filter_mcs* object(tag_t owner);
};

// Registers the schema "Vorn::MFM_CONFIG"; once per process.
void RegisterFeatureManagerConfigSchema();
} // namespace Vorn
