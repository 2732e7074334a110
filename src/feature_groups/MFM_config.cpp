/*
 * Keeps the feature manager's filter configuration as objects that refer to each other by tag: a
 * configuration holds filters, a filter holds settings per type, and a setting holds criteria.
 * Replacing a list deletes its old elements and runs an update before the new references are
 * written, while reading one resolves the tags into a newly allocated array for the caller. Beside
 * this tree the configuration has one coordinate system filter, created when first needed, which
 * stores a copy of the tool axis. That copy is renewed when the coordinate system is set or
 * reports a major change.
 */
#include "feature_groups/MFM_config.h"

#include "cam/Param.h"
#include "cam/Setup.h"
#include "om/Callback.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Csystem.h"
#include "part/Dirr.h"
#include "sys/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vorn
{
namespace
{
constexpr int    kToolAxisType     = 280;
constexpr int    kCoordinateSystem = 59;
constexpr int    kFixedToolAxis    = 1202;
constexpr double kAxisTolerance    = 1e-10;

// Copies the text with its terminator into the buffer, cut to its size; false when cut.
bool copyText(const std::string& text, char* buffer, std::size_t size)
{
  // Without a buffer only an empty text counts as copied completely.
  if (!buffer || size == 0)
    return text.empty();
  // One byte is kept for the terminator. "POCKET" into 4 bytes copies min(6, 3) = 3 characters,
  // stores "POC" and returns false; "POC" into the same buffer fits and returns true.
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n == text.size();
}

// Null when the tag has no object and also when the object is of another class, so one check
// covers both.
template <class T> T* objectOf(tag_t tag)
{
  return dynamic_cast<T*>(TAG_ask_pointer_of_tag(tag));
}

// Sets a reference array to the objects given (as two-way references).
template <class T>
void setReferences(OM::Object* holder, const OM::AttributeId& attribute, int count, T** items)
{
  // The holder is logged before its array is changed, as in the other functions here that write to
  // an object directly.
  OM__log(holder);
  OM_vset_array_length(holder, attribute, 0);
  // A null items pointer leaves the array empty whatever count says.
  for (int i = 0; i < count && items; ++i)
    OM::PointerVla::SetTwoWayPointerValue(holder, attribute, i, items[i]);
}

void appendReference(OM::Object* holder, const OM::AttributeId& attribute, OM::Object* item)
{
  OM__log(holder);
  // The current length is the index just past the end: with two references, at 0 and 1, the new
  // one is written at 2.
  OM::PointerVla::SetTwoWayPointerValue(holder, attribute, OM_vask_array_length(holder, attribute),
                                        item);
}

// The referenced objects of an array in an SM_alloc (or persistent) array; null and 0 for none.
template <class T>
void askReferences(const std::vector<tag_t>& tags, int* count, T*** out, bool persistent)
{
  *count = 0;
  *out   = nullptr;
  // The outputs are already null and 0 here, so an empty list allocates nothing and leaves nothing
  // to free.
  if (tags.empty())
    return;
  const std::size_t bytes = tags.size() * sizeof(T*);
  *out = static_cast<T**>(persistent ? SM_alloc_persistent(bytes) : SM_alloc(bytes));
  // A tag that does not resolve to a T still takes a slot, as a null pointer. The count therefore
  // equals the number of tags, and callers must check the entries. They own the array but not the
  // objects in it.
  for (const tag_t tag : tags)
    (*out)[(*count)++] = objectOf<T>(tag);
}

// Logs the old elements of an array for deletion and runs the update, as replacing them does.
void deleteElements(const std::vector<tag_t>& tags)
{
  if (tags.empty())
    return;
  // The tags passed in are the holder's own member, so the loop runs over a copy that deletion
  // cannot change underneath it.
  for (const tag_t tag : std::vector<tag_t>(tags))
    if (OM::Object* object = TAG_ask_pointer_of_tag(tag))
      UPDATE_log_object_to_delete(object);
  UPDATE_do_update();
}

// Deletes filters with their type settings and criteria, then runs the update once.
void deleteFiltersDeeply(OM::Object* holder, const OM::AttributeId& attribute,
                         const std::vector<tag_t>& tags)
{
  // Works from the bottom up: criteria, then the setting that held them, then the filter. Copies
  // of the tag lists are walked because the members themselves are emptied on the way.
  for (const tag_t tag : std::vector<tag_t>(tags))
  {
    auto* filter = objectOf<MFM_filter_setting>(tag);
    if (!filter)
      continue;
    for (const tag_t typeTag : std::vector<tag_t>(filter->type_filter_settings))
    {
      auto* setting = objectOf<MFM_type_filter_setting>(typeTag);
      if (!setting)
        continue;
      for (const tag_t criterion : std::vector<tag_t>(setting->filter_criteria))
        if (OM::Object* object = TAG_ask_pointer_of_tag(criterion))
          UPDATE_log_object_to_delete(object);
      OM__log(setting);
      // Cuts the references to the criteria just logged for deletion before the setting itself is
      // logged.
      OM_vset_array_length(setting, MFM_type_filter_setting::filter_criteriaAttId, 0);
      UPDATE_log_object_to_delete(setting);
    }
    OM__log(filter);
    OM_vset_array_length(filter, MFM_filter_setting::type_filter_settingsAttId, 0);
    UPDATE_log_object_to_delete(filter);
  }
  // One update serves all the filters logged above, however many there are.
  UPDATE_do_update();
  if (TAG_ask_pointer_of_tag(holder->Tag()))
  {
    OM__log(holder);
    OM_vset_array_length(holder, attribute, 0);
  }
}

// Creates an object and initialises it with its owner; the factories at the end go through here so
// that no object is handed out uninitialised.
template <class T> T* made(tag_t owner)
{
  T* object = Cam::Schema::NewObject<T>();
  object->init_object(owner);
  return object;
}
} // namespace

// Finds the tool axis of a coordinate system group: its own Z axis for type 0, the fixed direction
// for type 1. For another type or a failed lookup the result is false and the axis is the zero
// vector, which MFM_filter_mcs stores as its sign for no axis.
bool MFM_ask_tool_axis_of_mcs(tag_t mcs, Math::Vector3* axis)
{
  Math::Vector3 found(0.0, 0.0, 0.0);
  bool          ok    = false;
  const auto*   group = objectOf<PARAM>(mcs);
  tag_t         tag   = NULL_TAG;
  if (group && group->ask_int_value(kToolAxisType) == 0)
  {
    if (const auto* csys =
            group->ask_eid_value(kCoordinateSystem, &tag) ? objectOf<CSYSTEM>(tag) : nullptr)
    {
      double matrix[9];
      csys->GetMatrix(matrix);
      // The matrix is read row by row, so elements 6 to 8 are the third row. The identity 1,0,0,
      // 0,1,0, 0,0,1 gives (0,0,1).
      found = Math::Vector3(matrix[6], matrix[7], matrix[8]); // the system's Z row
      ok    = true;
    }
  }
  else if (group && group->ask_int_value(kToolAxisType) == 1)
  {
    if (const auto* direction =
            group->ask_eid_value(kFixedToolAxis, &tag) ? objectOf<DIRR>(tag) : nullptr)
    {
      found = Math::Vector3(direction->m_vector[0], direction->m_vector[1], direction->m_vector[2]);
      ok    = true;
    }
  }
  // The axis is written on failure too, and may be null if the caller wants only the answer.
  if (axis)
    *axis = found;
  return ok;
}

// ---- MFM_config -------------------------------------------------------------------------------

void MFM_config::delete_all_filter_settings()
{
  deleteFiltersDeeply(this, filter_settingsAttId, filter_settings);
}

// The old filters are deleted before the new references are written, so the filters passed in must
// not be ones that are already in the list.
void MFM_config::set_filter_settings(int count, MFM_filter_setting** filters)
{
  deleteElements(filter_settings);
  setReferences(this, filter_settingsAttId, count, filters);
}

void MFM_config::ask_filter_settings(int* count, MFM_filter_setting*** filters) const
{
  askReferences(filter_settings, count, filters, false);
}

void MFM_config::set_sorting_columns(int count, char** names, int* directions)
{
  // Invalid input leaves the stored columns as they are; in particular, a count of 0 does not
  // clear them.
  if (count < 1 || !names || !directions)
    return;
  OM__log(this);
  // Both arrays get the same length, since a name and its direction belong together by index. A
  // null name is stored as an empty one.
  sorting_column_names.assign(static_cast<std::size_t>(count), std::string());
  sorting_directions.assign(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i)
  {
    sorting_column_names[static_cast<std::size_t>(i)] = names[i] ? names[i] : "";
    sorting_directions[static_cast<std::size_t>(i)]   = directions[i];
  }
}

void MFM_config::ask_sorting_columns(int* count, char*** names, int** directions) const
{
  *count              = 0;
  *names              = nullptr;
  *directions         = nullptr;
  // Only complete pairs are handed out: 3 names with 2 directions give 2 columns.
  const std::size_t n = std::min(sorting_column_names.size(), sorting_directions.size());
  if (n == 0)
    return;
  *names      = static_cast<char**>(SM_alloc_persistent(n * sizeof(char*)));
  *directions = static_cast<int*>(SM_alloc_persistent(n * sizeof(int)));
  for (std::size_t i = 0; i < n; ++i)
  {
    (*names)[i]      = SM_string_copy(sorting_column_names[i].c_str());
    (*directions)[i] = sorting_directions[i];
  }
  *count = static_cast<int>(n);
}

// Counterpart of ask_sorting_columns for the names: each string was allocated separately and is
// freed before the array. The count must be the one returned there. The directions array is not
// covered and has to be freed on its own.
void MFM_config::free_names(int count, char** names) const
{
  if (!names)
    return;
  for (int i = 0; i < count; ++i)
    SM_free(names[i]);
  SM_free(names);
}

void MFM_config::add_one_filter_setting(MFM_filter_setting* filter)
{
  appendReference(this, filter_settingsAttId, filter);
}

// Creates the coordinate system filter on first use and keeps it afterwards, so later calls only
// point the same filter at another system.
void MFM_config::set_mcs_tag(tag_t mcs)
{
  auto* filter = objectOf<MFM_filter_mcs>(filter_mcs);
  if (!filter)
  {
    SETUP* setup = SETUP_ask_current_setup();
    // The filter belongs to the current setup if there is one, otherwise to the owner given by
    // this configuration's own tag.
    filter       = MFM_filter_mcsFactory::object(setup ? setup->Tag() : Tag());
    OM::SetReferencedObject(this, filter_mcsAttId, filter);
  }
  filter->set_mcs_tag(mcs);
}

tag_t MFM_config::ask_mcs_tag() const
{
  const auto* filter = objectOf<MFM_filter_mcs>(filter_mcs);
  return filter ? filter->ask_mcs_tag() : NULL_TAG;
}

// Without a filter the result is false and the axis is not written. With a filter the stored axis
// is written even if it is zero and the result false.
bool MFM_config::ask_mcs_tool_axis(Math::Vector3* axis) const
{
  const auto* filter = objectOf<MFM_filter_mcs>(filter_mcs);
  return filter && filter->ask_tool_axis(axis);
}

// The old filters go with all their settings and criteria. A null filters pointer then leaves the
// list empty, whatever count says.
void MFM_config::set_filters_in_part(int count, MFM_filter_setting** filters)
{
  deleteFiltersDeeply(this, filters_in_partAttId, filters_in_part);
  if (filters)
    setReferences(this, filters_in_partAttId, count, filters);
}

// The array comes from persistent allocation here, while ask_filter_settings uses the ordinary
// one.
void MFM_config::ask_filters_in_part(int* count, MFM_filter_setting*** filters) const
{
  askReferences(filters_in_part, count, filters, true);
}

void MFM_config::append_filter_in_part(MFM_filter_setting* filter)
{
  appendReference(this, filters_in_partAttId, filter);
}

// Only logs the coordinate system filter for deletion and starts no update of its own.
void MFM_config::implement_destroy()
{
  if (OM::Object* filter = TAG_ask_pointer_of_tag(filter_mcs))
    UPDATE_log_object_to_delete(filter);
}

// ---- filters and their type settings -----------------------------------------------------------

void MFM_filter_setting::set_type_filter_settings(int count, MFM_type_filter_setting** settings)
{
  deleteElements(type_filter_settings);
  setReferences(this, type_filter_settingsAttId, count, settings);
}

void MFM_filter_setting::ask_type_filter_settings(int*                       count,
                                                  MFM_type_filter_setting*** settings) const
{
  askReferences(type_filter_settings, count, settings, false);
}

void MFM_filter_setting::add_one_type_filter_setting(MFM_type_filter_setting* setting)
{
  appendReference(this, type_filter_settingsAttId, setting);
}

void MFM_filter_setting::set_filter_name(const char* name)
{
  Cam::Schema::SetMember(this, filter_name, std::string(name ? name : ""));
}

bool MFM_filter_setting::ask_filter_name(char* buffer, std::size_t size) const
{
  return copyText(filter_name, buffer, size);
}

// The same order as for the other lists: the old criteria are deleted first, so none of them may
// be among the new ones.
void MFM_type_filter_setting::set_criteria(int count, MFM_filter_criterion** criteria)
{
  deleteElements(filter_criteria);
  setReferences(this, filter_criteriaAttId, count, criteria);
}

void MFM_type_filter_setting::ask_criteria(int* count, MFM_filter_criterion*** criteria) const
{
  askReferences(filter_criteria, count, criteria, false);
}

void MFM_type_filter_setting::set_type_name(const char* name)
{
  Cam::Schema::SetMember(this, type_name, std::string(name ? name : ""));
}

bool MFM_type_filter_setting::ask_type_name(char* buffer, std::size_t size) const
{
  return copyText(type_name, buffer, size);
}

void MFM_type_filter_setting::set_checked_status(bool checked)
{
  Cam::Schema::SetMember(this, checked_status, checked);
}

bool MFM_type_filter_setting::ask_checked_status() const
{
  return checked_status;
}

void MFM_type_filter_setting::implement_on_reference_deleted(OM::MethodicObject*,
                                                             const OM::AttributeId&   attribute,
                                                             OM::MethodicObject*      deleted,
                                                             OM_deleted_ref_action_t* action)
{
  if (attribute == filter_criteriaAttId && deleted)
  {
    UPDATE_log_object_to_delete(deleted);
    UPDATE_do_update();
    OM_remove_reference(this, filter_criteriaAttId, deleted);
  }
  *action = OM_deleted_ref_remove;
}

// ---- criteria ---------------------------------------------------------------------------------

void MFM_filter_criterion::set_cri_name(const char* name)
{
  Cam::Schema::SetMember(this, cri_name, std::string(name ? name : ""));
}

bool MFM_filter_criterion::ask_cri_name(char* buffer, std::size_t size) const
{
  return copyText(cri_name, buffer, size);
}

// The type is stored as a number that ask_value_type turns back, so the two switches must be
// changed together. Points and vectors share 0, as does a type not listed here; a stored VT_POINT3
// is therefore read back as VT_VECTOR3.
void MFM_filter_criterion::set_value_type(Cam::IValue::ValueType type)
{
  int code = 0;
  switch (type)
  {
  case Cam::IValue::VT_BOOL:
    code = 1;
    break;
  case Cam::IValue::VT_INTEGER:
    code = 2;
    break;
  case Cam::IValue::VT_DOUBLE:
    code = 3;
    break;
  case Cam::IValue::VT_USTRING:
    code = 4;
    break;
  case Cam::IValue::VT_POINT3:
  case Cam::IValue::VT_VECTOR3:
    code = 0;
    break;
  }
  Cam::Schema::SetMember(this, m_valueType, code);
}

Cam::IValue::ValueType MFM_filter_criterion::ask_value_type() const
{
  switch (m_valueType)
  {
  case 1:
    return Cam::IValue::VT_BOOL;
  case 2:
    return Cam::IValue::VT_INTEGER;
  case 3:
    return Cam::IValue::VT_DOUBLE;
  case 4:
    return Cam::IValue::VT_USTRING;
  default:
    return Cam::IValue::VT_VECTOR3;
  }
}

void MFM_filter_criterion::set_operation_type(int type)
{
  Cam::Schema::SetMember(this, operation_type, type);
}

int MFM_filter_criterion::ask_operation_type() const
{
  return operation_type;
}

// The values have separate fields by kind, and storing one does not change m_valueType. The caller
// has to set the matching type as well.
void MFM_filter_criterion::set_double_value(double value)
{
  Cam::Schema::SetMember(this, double_value, value);
}

double MFM_filter_criterion::ask_double_value() const
{
  return double_value;
}

void MFM_filter_criterion::set_int_value(int value)
{
  Cam::Schema::SetMember(this, int_value, value);
}

int MFM_filter_criterion::ask_int_value() const
{
  return int_value;
}

void MFM_filter_criterion::set_logical_value(bool value)
{
  Cam::Schema::SetMember(this, logical_value, value);
}

bool MFM_filter_criterion::ask_logical_value() const
{
  return logical_value;
}

void MFM_filter_criterion::set_str_value(const char* value)
{
  Cam::Schema::SetMember(this, string_value, std::string(value ? value : ""));
}

bool MFM_filter_criterion::ask_str_value(char* buffer, std::size_t size) const
{
  return copyText(string_value, buffer, size);
}

// The value is an object reference and not a plain number, so it is set through the reference
// call; implement_on_reference_deleted below decides what becomes of it when the object goes.
void MFM_filter_criterion::set_tag_value(tag_t value)
{
  OM::SetReferencedObject(this, tag_valueAttId, value);
}

tag_t MFM_filter_criterion::ask_tag_value() const
{
  return tag_value;
}

void MFM_filter_criterion::set_criterion_string(const char* text)
{
  Cam::Schema::SetMember(this, criterion_str, std::string(text ? text : ""));
}

bool MFM_filter_criterion::ask_criterion_string(char* buffer, std::size_t size) const
{
  return copyText(criterion_str, buffer, size);
}

// Reads exactly three numbers. A null pointer keeps the stored values.
void MFM_filter_criterion::set_ijk(const double* values)
{
  if (values)
    Cam::Schema::SetMember(this, ijk, std::array<double, 3>{values[0], values[1], values[2]});
}

void MFM_filter_criterion::ask_ijk(double* values) const
{
  if (values)
    std::copy(ijk.begin(), ijk.end(), values);
}

// When the object in tag_value is deleted, the reference is set to null and the criterion itself
// remains. References in other attributes are removed.
void MFM_filter_criterion::implement_on_reference_deleted(OM::MethodicObject*,
                                                          const OM::AttributeId& attribute,
                                                          OM::MethodicObject*,
                                                          OM_deleted_ref_action_t* action)
{
  *action = attribute == tag_valueAttId ? OM_deleted_ref_null : OM_deleted_ref_remove;
}

// ---- the MCS filter ---------------------------------------------------------------------------

bool MFM_filter_mcs::ask_tool_axis(Math::Vector3* axis) const
{
  // A stored axis no longer than 1e-10 means that the coordinate system gave none. It is still
  // copied out, so callers must go by the result and not by the vector.
  const Math::Vector3 stored(tool_axis[0], tool_axis[1], tool_axis[2]);
  if (axis)
    *axis = stored;
  return stored.Length() > kAxisTolerance;
}

void MFM_filter_mcs::set_mcs_tag(tag_t mcs)
{
  OM::SetReferencedObject(this, mcs_tagAttId, mcs);
  // The lookup writes the zero vector when it fails, so an unsuitable or null system replaces the
  // earlier axis by "no axis" and does not leave the old one standing.
  Math::Vector3 axis;
  MFM_ask_tool_axis_of_mcs(mcs, &axis);
  Cam::Schema::SetMember(this, tool_axis, std::array<double, 3>{axis.X(), axis.Y(), axis.Z()});
}

tag_t MFM_filter_mcs::ask_mcs_tag() const
{
  return mcs_tag;
}

// Renews the stored axis after a major change of the coordinate system and reports through pass
// whether the direction changed. Minor changes return early and leave pass as the caller set it.
void MFM_filter_mcs::implement_notify_on_update(OM::MethodicObject*,
                                                const OM::AttributeId& attribute,
                                                OM::MethodicObject*, const OM::ChangedFlags& flags,
                                                bool* pass)
{
  if (!flags.HasAnyMajorFlags())
    return;
  bool turned = false;
  if (attribute == mcs_tagAttId)
  {
    // The old axis must be copied first because set_mcs_tag overwrites it. Moving the system
    // without turning it gives a difference of 0 and no callback; turning it from (0,0,1) to
    // (1,0,0) gives about 1.41 and counts as turned.
    const Math::Vector3 before(tool_axis[0], tool_axis[1], tool_axis[2]);
    set_mcs_tag(mcs_tag);
    const Math::Vector3 after(tool_axis[0], tool_axis[1], tool_axis[2]);
    turned = (after - before).Length() > kAxisTolerance;
    // The navigator drops what it shows of the features the turned axis no longer reaches.
    if (turned)
      if (const int reason = CALLBACK_ask_reason_number("UI_ONT_FBM_GEOM_REMOVE"); reason > 0)
        CALLBACK_call_list(reason, nullptr);
  }
  if (pass)
    *pass = turned;
}

void MFM_filter_mcs::implement_on_reference_deleted(OM::MethodicObject*, const OM::AttributeId&,
                                                    OM::MethodicObject*, OM_deleted_ref_action_t*)
{
  // The coordinate system the filter followed is gone.
  UPDATE_log_object_to_delete(this);
}

MFM_config* MFM_configFactory::object(tag_t owner)
{
  return made<MFM_config>(owner);
}

MFM_filter_setting* MFM_filter_settingFactory::object(tag_t owner)
{
  return made<MFM_filter_setting>(owner);
}

MFM_type_filter_setting* MFM_type_filter_settingFactory::object(tag_t owner)
{
  return made<MFM_type_filter_setting>(owner);
}

MFM_filter_criterion* MFM_filter_criterionFactory::object(tag_t owner)
{
  return made<MFM_filter_criterion>(owner);
}

MFM_filter_mcs* MFM_filter_mcsFactory::object(tag_t owner)
{
  return made<MFM_filter_mcs>(owner);
}
} // namespace Vorn
