#pragma once
// PARAM: the host's CAM parameter object, base of operations, groups, tools and setups.
//
// A CAM object carries numbered parameters ("indices"): cut depth, tool diameter, the part
// geometry of a workpiece, the machining area of an operation. Which indices a class has, with
// their names, type codes, visibility and defaults, is a per-class table (ParamDescriptor rows,
// registered with PARAM_define_class_params); a subclass sees its ancestors' rows and may add or
// replace rows. An object stores only the parameters that were written on it; every other index of
// its class reads the class default.
//
// Set status (ask_param_status), per index of the class:
//   0  the class default is in effect (the object holds no value of its own);
//   1  set on the object;
//   2  unset: there is no usable value (an index without a default, or one switched off with
//      set_param_status 2, which keeps the stored value for a later status 1).
//  -1  the class has no such index (HasIndex false).
// So an unset parameter is never read as zero: the typed readers answer false for status 2 and
// for an index the class lacks, and leave the output alone.
//
// Storage. The parameters are persistent members (parallel arrays, one row per stored index), so
// part files, undo and the generic attribute calls see them like any other attribute. Object
// references (type 9) are held as object-model references: deleting the referenced object nulls
// the element in place. Kernel entities (faces, bodies: the rows flagged kernelEntities, such as
// the part geometry 3000) are references too, to their objects (kernel/SolidEntity.h): when the
// kernel deletes the entity the element becomes null in place, and part files bind them again.
//
// Change. Every write logs the object for undo first, stores, reports the object changed to the
// update log with kParamChangedFlag and calls the virtual OnParamIndexChange hook (operations pass
// it on to their in-process features) while parameter updates are on (PARAM_ask_need_update).
// Writing the value a parameter already holds changes and reports nothing. Refused writes (index
// not in the class, wrong type code) answer false and change nothing.

#include "cam/CamErrors.h"
#include "om/Entity.h"
#include "om/Member.h"
#include "sys/UString.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Vorn::CamHost
{
// Type codes of parameters.
enum ParamType : int
{
  kParamLogical       = 0,
  kParamInteger       = 3,
  kParamFeed          = 4, // value and unit
  kParamDouble        = 6,
  kParamTag           = 9, // object tags (a list; a single value is a list of one)
  kParamText          = 10,
  kParamTwoDoubles    = 11,
  kParamThreeDoubles  = 12,
  kParamDoubleList    = 13,
  kParamIntegerList   = 14,
  kParamNonCutting    = 15, // non-cutting moves: an operation's move sets (tags), a set's numbers
  kParamDoubleUnit    = 16, // double with a unit (see ParamUnit)
  kParamTwoDoublesU   = 17,
  kParamThreeDoublesU = 18,
  kParamDoubleListU   = 19,
  kParamTextList      = 20,
  kParamComposite     = 22, // any mix of the element kinds
};

// Units of the unit-carrying kinds.
enum ParamUnit : int
{
  kUnitNone          = 0,
  kUnitPartUnits     = 1, // millimetre or inch, as the part
  kUnitPercentTool   = 2, // percent of the tool diameter
  kUnitPerMinute     = 3, // feed per minute
  kUnitPerRevolution = 4, // feed per revolution
  kUnitPerTooth      = 5,
};

// One parameter value; which element lists are used depends on the type code.
struct ParamValue
{
  std::vector<int>     ints;
  std::vector<double>  doubles;
  std::vector<tag_t>   objects;  // object-model objects
  std::vector<tag_t>   entities; // kernel entities
  std::vector<UString> strings;
  int                  unit = kUnitNone;

  friend bool operator==(const ParamValue& a, const ParamValue& b)
  {
    return a.ints == b.ints && a.doubles == b.doubles && a.objects == b.objects &&
           a.entities == b.entities && a.strings == b.strings && a.unit == b.unit;
  }
};

// One row of a class's parameter table.
struct ParamDescriptor
{
  int         index = 0;
  std::string name;
  int         type       = kParamInteger;
  bool        visible    = true;  // shown to the user (dialogs, knowledge rules)
  bool        hasDefault = false; // false: the index is unset (status 2) until written
  ParamValue  defaultValue;
  bool        kernelEntities = false; // type 9 rows holding kernel entities, not objects
  // What the knowledge engine and templates see of the row: whether rules may read and set it
  // (besides being visible), whether a template keeps its value, and whether only the system
  // writes it (rules and dialogs read it only).
  bool kbeExposed     = true;
  bool templateStatus = true;
  bool readOnly       = false;
  // The type the rule language sees the value as when the host computes it for rules (0: none).
  int kbeCallbackType = 0;
  // What a change of the parameter asks of the object's output: 2 regenerate, 1 accept again,
  // 0 nothing.
  int updateKind = 2;
};

// A row of a class's parameter table, unset until written, and one whose default is one integer.
inline ParamDescriptor ParamRow(int index, const char* name, int type)
{
  ParamDescriptor d;
  d.index = index;
  d.name  = name;
  d.type  = type;
  return d;
}
inline ParamDescriptor ParamRowWithInt(int index, const char* name, int type, int value)
{
  ParamDescriptor d   = ParamRow(index, name, type);
  d.hasDefault        = true;
  d.defaultValue.ints = {value};
  return d;
}

// The parameter change flag reported to the update log (a minor change: it does not pass through
// referrers as a change of geometry would).
inline constexpr std::uint32_t kParamChangedFlag = 0x00100000;
// The update status reported to the update log when a path status changes.
inline constexpr std::uint32_t kUpdateStatusChangedFlag = 0x00200000;

} // namespace Vorn::CamHost

// Generation status of a CAM object's output (its tool path, for a group the combined path).
enum PARAM_gen_index_t : int
{
  PARAM_gen_generated    = 0,
  PARAM_gen_accepted     = 1, // generated and accepted by the user
  PARAM_gen_regenerate   = 2, // must be regenerated
  PARAM_gen_parameters   = 3, // parameters changed (the update list names which)
  PARAM_gen_complete     = 4,
  PARAM_gen_not_required = 5,
};

// Indices under which the library keeps per-operation data of a feature (its maps of a PARAM):
// the feature's operation status, and the user-defined events to output before and after it.
enum PARAM_map_index_e : int
{
  PARAM_MAP_OPERATION_STATUS = 4,
  PARAM_MAP_START_UDE        = 5,
  PARAM_MAP_END_UDE          = 6,
};

// How a parameter's value is given; 0, in part units, when nothing else was said.
enum PARAM_data_source_t : int
{
  PARAM_data_source_part_units            = 0,
  PARAM_data_source_rule                  = 1, // by a knowledge rule
  PARAM_data_source_library               = 2,
  PARAM_data_source_calculated            = 3,
  PARAM_data_source_tool_diameter_percent = 4,
  PARAM_data_source_cut_depth_percent     = 5,
  PARAM_data_source_expression            = 6, // by an expression of the part
  PARAM_data_source_flute_length_percent  = 7,
};

// Views of a setup: the trees in which every operation has one parent.
enum SETUP_view_t : int
{
  SETUP_program_view  = 0,
  SETUP_method_view   = 1,
  SETUP_geometry_view = 2,
  SETUP_machine_view  = 3,
};
inline constexpr int SETUP_view_count = 4;

class CUTTER;
class NCGRP;
namespace Vorn::Cam
{
class CopyContext;
}

class PARAM : public Vorn::CSO
{
public:
  static constexpr const char* kClassName = "PARAM";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_parIndexAttId, m_parTypeAttId, m_parStatusAttId, m_parCountsAttId,
      m_parIntsAttId, m_parDoublesAttId, m_parObjectsAttId, m_parEntitiesAttId, m_parStringsAttId,
      m_parUnitAttId, m_parentsAttId, m_updateStatusAttId, m_updateListAttId, m_visibleAttId,
      m_librefAttId, m_propagateAttId, m_templateSetAttId, m_copyContextAttId,
      m_dialogCustomDataAttId, m_originLinkedAttId, m_sourceIndexAttId, m_sourceValueAttId,
      m_exprTextAttId;

  // Creation: names the new object and sizes its parent slots (PARAM_create calls it).
  void InitCreate(const Vorn::UString& name);

  // A copy of the object in the same part with the given name (the object's name with a free
  // suffix for none): its parameters, visibility and update state, but no parents, no members and
  // no in-process features; placing it is the caller's business. The copy context records the
  // pair (PARAM_find_matching_tag).
  PARAM* create_dup_and_name(const char* name) const;

  // ---- templates (cam/Templates.h) ----
  // A copy made from a template: in the work part (a template's own part is not the user's),
  // named by the caller's name as given, with the template's parameters, values and statuses,
  // visibility and library reference, no parents, and a copy of each member (at any depth) whose
  // template flag is set, placed in the copy in the same order. Every pair made is recorded in
  // the copy context (PARAM_find_matching_tag), which the caller began.
  using Vorn::CSO::create_dup;
  PARAM* create_dup(const char* name) const;
  // Records on a copy which template it came from: 105 the template type (the set's type), 106
  // its subtype (the template's name in the set), and the template set; members whose template
  // flag is set are copied as create_dup copies them (callers clear the flags around this when
  // create_dup already copied them).
  void init_from_template(const char* templateSet, const char* templateName, const PARAM* tmpl);
  // Makes the template's parameter values and statuses the object's again.
  // Group kinds of the library extend it to copy what else the template holds (its features).
  virtual void init_template_data(const PARAM* tmpl);
  // A copy in the work part, as create_dup copies (the name as given, the object's own for none),
  // without parents, members, features or in-process features, that keeps the copy context given
  // (a between-part link names the source it stands for). Raises the object model's errors when
  // the class cannot be made; nothing is kept then.
  PARAM* CreateDup(const char* name, Vorn::Cam::CopyContext* context) const;
  // The copy context the object was made in (a reference, logged); null when none.
  void                    SetCopyContext(Vorn::Cam::CopyContext* context);
  Vorn::Cam::CopyContext* GetCopyContext() const;
  // The object that carries the copy context of an operation or group made by copying: the
  // object itself here.
  PARAM*       ask_associated_param() { return this; }
  const PARAM* ask_associated_param() const { return this; }
  // The settings of the object's dialog, as the dialog left them (opaque text); false when none.
  // Marks a parameter as linked to the one of the template the object was made from (its value
  // is the template's, copied for this object). False, nothing marked, for an index the class
  // lacks. Saved with the part.
  bool SetOriginTypeLinked(int index);
  bool IsOriginTypeLinked(int index) const;

  bool ask_dialog_custom_data(Vorn::UString* data) const;
  void set_dialog_custom_data(const Vorn::UString& data);
  // The template flag: a member of a template group whose flag is set goes with every copy of
  // the group. Setting it is logged for undo.
  bool               propagate_with_template() const { return m_propagate; }
  void               set_propagate_with_template(bool propagate);
  const std::string& ask_template_set() const { return m_templateSetText.str(); }

  // ---- parameters by index ----
  bool HasIndex(int index) const;       // the class has the index
  bool IsIndexDefined(int index) const; // has it and it has a usable value (status 0 or 1)

  // Adoption into the host's rule language (cam/RuleLanguage.h): adopting gives the object a
  // rule-language link with an instance, for the session.
  bool is_object_kbe_adopted() const;
  void adopt_object_into_kbe();
  // The rules of an adopted object are evaluated again after a change made outside its dialog (a
  // new tool, a new parent): the object is logged to be updated by the next host update, which
  // brings what the rules derive from it up to date. Nothing for an object not adopted.
  void evaluate_kbe_rules();
  int  ask_param_status(int index) const;
  // The index holds a value switched off (status 2 stored, by the user or a template), as
  // opposed to an index without default that was never given one (also answered 2 above).
  bool IsIndexSwitchedOff(int index) const;
  // Status 1 needs a stored value, status 0 drops the stored value; false when refused.
  bool set_param_status(int index, int status);
  // The indices of the class, ascending.
  std::vector<int> ask_indices() const;
  // The row that applies to the object's class; null when none.
  const Vorn::CamHost::ParamDescriptor* ask_descriptor(int index) const;

  // Generic access: false (output untouched) for status 2 or an index the class lacks.
  bool ask_value(int index, Vorn::CamHost::ParamValue* value) const;
  bool set_value(int index, const Vorn::CamHost::ParamValue& value);

  bool   ask_logical_value(int index, bool* value) const;
  bool   ask_logical_value(int index) const; // false when not defined
  bool   set_logical_value(int index, bool value);
  bool   ask_int_value(int index, int* value) const;
  int    ask_int_value(int index) const; // 0 when not defined
  bool   set_int_value(int index, int value);
  bool   ask_double_value(int index, double* value) const;
  double ask_double_value(int index) const; // 0.0 when not defined
  bool   set_double_value(int index, double value);
  bool   ask_string_value(int index, Vorn::UString* value) const;
  bool   set_string_value(int index, const Vorn::UString& value);
  bool   ask_eid_value(int index, tag_t* value) const; // first object or entity
  bool   set_eid_value(int index, tag_t value);
  bool   ask_3d_value(int index, double value[3]) const;
  bool   set_3d_value(int index, const double value[3]);
  bool   ask_2d_value(int index, double value[2]) const;
  bool   set_2d_value(int index, const double value[2]);
  bool   ask_feed_value(int index, double* value, int* unit) const;
  bool   set_feed_value(int index, double value, int unit);
  bool   ask_unit(int index, int* unit) const;
  bool   set_unit(int index, int unit);
  // Lengths (the unit-carrying kinds 16 to 19): the value in part units, stored with the unit
  // kUnitPartUnits so it reads as a length of the part whatever unit it held before.
  bool set_double_length(int index, double value);
  bool set_2d_length(int index, const double value[2]);
  bool set_3d_length(int index, const double value[3]);
  bool set_double_vla_length(int index, int count, const double* values);
  // Lists (and the length of any kind: elements of the index's own kind; 0 when not defined).
  int  ask_vla_length(int index) const;
  bool ask_tag_vla(int index, std::vector<tag_t>* tags) const;
  bool set_tag_vla(int index, const std::vector<tag_t>& tags);
  bool ask_int_vla(int index, std::vector<int>* values) const;
  bool set_int_vla(int index, const std::vector<int>& values);
  bool ask_double_vla(int index, std::vector<double>* values) const;
  bool set_double_vla(int index, int count, const double* values);
  bool ask_string_vla(int index, std::vector<Vorn::UString>* values) const;
  bool set_string_vla(int index, int count, const Vorn::UString* values);

  // ---- data sources and expressions ----
  // Per index of the class, kept apart from the value: the data source (PARAM_data_source_t; 0
  // when none was set, -1 for an index the class lacks) and the expression text. Writes are
  // logged for undo and reported as parameter changes; writing what is there changes nothing;
  // an index the class lacks is refused (false).
  int  ask_data_source(int index) const;
  bool set_data_source(int index, int source);
  // False, text untouched, when the index has no expression.
  bool GetExpressionString(int index, Vorn::UString* text) const;
  bool SetExpressionString(int index, const Vorn::UString& text);
  // Makes the index the object's own (a class default becomes its stored value; own false leaves
  // the status) and gives it the data source.
  bool force_set(int index, bool own, int source);
  // Composites (type 22): n items, each a data source with an integer or a double (the other
  // 0). Stored as the n integers followed by the n data sources, and the n doubles. The reader
  // fills what it is given (null: not wanted) and answers false for status 2 or another type; the
  // writer takes null arrays as zeros.
  bool ask_length_composite(int index, int* count, std::vector<int>* ints,
                            std::vector<double>* doubles, std::vector<int>* sources) const;
  bool set_length_composite(int index, int count, const int* ints, const double* doubles,
                            const int* sources);

  // The geometry under an index: its kernel entities (or objects) restricted to an entity type and
  // subtype (-1: any). An operation or geometry group without its own value inherits the value of
  // its geometry parents. Kernel entities are classified by the solid kernel.
  std::vector<tag_t> GetGeometry(int index, int entityType, int entitySubtype) const;
  // The object whose own value of the index is in effect for this one: itself when the index is
  // set on it (status 1), else the first geometry parent, nearest first, that holds it; null
  // when none does.
  const PARAM* find_parameter(int index) const;

  // ---- parents and members ----
  // Parent n: for operations 0 method, 1 program, 2 geometry, 3 tool (machine view); a group or
  // tool has one parent (0). Null when there is none.
  PARAM* ask_nth_parent(int n) const;
  PARAM* ask_parent() const { return ask_nth_parent(0); }
  int    ask_num_parents() const;
  // Makes the group parent n of the object (it is placed at the end of the group's members);
  // false with nothing changed when slot n is not the group's view or the group refuses.
  bool set_nth_parent(int n, NCGRP* parent);
  // The parent index that the object uses in a view; -1 when the object does not live in it.
  virtual int ask_parent_index_of_view(SETUP_view_t view) const;
  // The view a group or tool lives in; -1 for objects that live in every view (operations).
  virtual int ask_view() const { return -1; }
  // The nearest ancestor (any view, parent 0 first) of the class or a subclass; null when none.
  PARAM* GetParentOfClass(int classId) const;
  // Members of a group, in order; empty for objects that hold none.
  virtual std::vector<PARAM*> ask_member_list() const;

  // ---- visibility and update ----
  bool is_visible() const { return m_visible; }
  void set_visible(bool visible);
  // The parameter index needs regeneration at a generation level; the object then reports
  // PARAM_gen_parameters (or the lower level asked) as its update status. Group kinds of the
  // library extend it to pass the change on to their members.
  virtual void                     insert_to_update_list(PARAM_gen_index_t generation, int index);
  std::vector<std::pair<int, int>> ask_update_list() const; // (generation, index) in order
  void                             reset_update_list();
  // Sets the update status; when it changes, logs for undo, reports kUpdateStatusChangedFlag and
  // runs the "cam object update" callbacks with this object as call data; an operation then tells
  // its program group (NCGRP::notify_on_obj_updated with the new status).
  virtual void              set_update_record(PARAM_gen_index_t status);
  virtual PARAM_gen_index_t ask_update_status() const { return PARAM_gen_index_t(m_updateStatus); }

  int ask_entity_type() const override { return 100; }
  // The class of the dialog that edits the object; none for the classes without their own.
  virtual const char* ask_ui_class_name() const { return nullptr; }

  // Called after each change of a parameter while parameter updates are on.
  virtual void OnParamIndexChange(int index);

  // Members (public for the attribute table; write through the calls above).
  Vorn::OM::Vla<int>           m_parIndex;
  Vorn::OM::Vla<int>           m_parType;
  Vorn::OM::Vla<int>           m_parStatus;
  Vorn::OM::Vla<int>           m_parCounts; // 5 per row: ints, doubles, objects, entities, strings
  Vorn::OM::Vla<int>           m_parInts;
  Vorn::OM::Vla<double>        m_parDoubles;
  Vorn::OM::Vla<tag_t>         m_parObjects;
  Vorn::OM::Vla<tag_t>         m_parEntities; // kernel entities, by reference
  Vorn::OM::Vla<Vorn::UString> m_parStrings;
  Vorn::OM::Vla<int>           m_parUnit;
  Vorn::OM::Vla<tag_t>         m_parents;
  int                          m_updateStatus = PARAM_gen_regenerate;
  Vorn::OM::Vla<int>           m_updateList; // pairs (generation, index)
  bool                         m_visible = true;
  Vorn::UString                m_libref; // library reference (cam/ToolRetrieval.h)
  bool                         m_propagate = false;
  Vorn::UString                m_templateSetText;
  tag_t                        m_copyContext = NULL_TAG;
  Vorn::UString                m_dialogCustomData;
  Vorn::OM::Vla<int>           m_originLinked; // indices linked to their template's
  // Data sources and expressions: one entry per index that has either (parallel arrays).
  Vorn::OM::Vla<int>           m_sourceIndex;
  Vorn::OM::Vla<int>           m_sourceValue;
  Vorn::OM::Vla<Vorn::UString> m_exprText;

  void on_reference_deleted(Vorn::OM::MethodicObject*    object,
                            const Vorn::OM::AttributeId& attribute,
                            Vorn::OM::MethodicObject*    deleted,
                            OM_deleted_ref_action_t*     action) override;

protected:
  PARAM() = default;
  // Number of parent slots of the class (4 for operations, 1 for groups and tools).
  virtual int parentSlotCount() const { return 1; }
  // Parents in geometry order for GetGeometry inheritance (geometry parent first).
  virtual std::vector<PARAM*> geometryParents() const;

  // Drops the links a copy must not share with its source (members, in-process features).
  virtual void dropCopiedLinks();

  friend class NCGRP;
  void setParentSlot(int n, tag_t parent);
  // Copies into this group the members of tmpl whose template flag is set (create_dup).
  void copyMembersFlagged(const PARAM* tmpl);

private:
  struct Stored;
  int                 findRow(int index) const;
  bool                readStored(int row, Vorn::CamHost::ParamValue* value) const;
  void                writeRows(const std::vector<Stored>& rows);
  std::vector<Stored> readRows() const;
  bool                store(int index, const Vorn::CamHost::ParamValue& value, int expectedKind);
};

// A new CAM object of a concrete class (PARAM or a subclass) in the work part, with its user
// name; no parents yet. Raises the object model's class errors for other classes.
PARAM* PARAM_create(int classId, const Vorn::UString& name);

// Parameter tables. Rows are merged into the class's table (a row for an index the class already
// declares replaces it). classId is the class's run-time id.
void PARAM_define_class_params(int                                                classId,
                               const std::vector<Vorn::CamHost::ParamDescriptor>& rows);
// Name and type code of an index of the object's class; false when the class has no such index.
bool PARAM_ask_att_by_index(const PARAM* param, int index, Vorn::UString* name, int* type);
// The same for a class (its run-time id), without an object of it.
bool PARAM_ask_class_att_by_index(int classId, int index, Vorn::UString* name, int* type);

// A row of the object's class that only the system writes (ParamDescriptor::readOnly); false for
// an index the class lacks.
bool PARAM_is_read_only_index(const PARAM* param, int index);
// The label of the kind of CAM object: "Operation", "Program Group", "Method Group", "Geometry
// Group", "Machine Group" (by the view a group lives in), "Tool", else "CAM Object".
Vorn::UString PARAM_ask_name_of_type(const PARAM* param);

// How many places of the setup show the object (the stand-in has no instanced objects: 1).
int PARAM_ask_num_of_inst(const PARAM* param);

// Parameter updates (OnParamIndexChange, propagated updates) are on unless suspended. A suspended
// session still logs changes for undo and reports them to the update log.
bool PARAM_ask_need_update();
void PARAM_set_need_update(bool needUpdate);

// Copy contexts: while objects are copied (into another part or the same one), the copier records
// which tag became which; PARAM_find_matching_tag answers the copy of a tag in the destination (a
// part tag; NULL_TAG: any destination of the current context). A new context forgets the last.
void PARAM_begin_copy_context();
void PARAM_record_matching_tag(tag_t source, tag_t copy, tag_t destination);
bool PARAM_find_matching_tag(tag_t source, tag_t destination, tag_t* matched);

// Test support: after the next `succeed` calls of PARAM::CreateDup, the `fail` calls that follow
// raise kErrorRefused, making nothing.
void PARAM_fail_copies_for_testing(int succeed, int fail);
// Test support: while set, every write of the index on any object is refused (answers false),
// as the host refuses a value its dialog would not accept.
void PARAM_refuse_writes_for_testing(int index, bool refuse);

// What a copy context answers for the copy it is kept on. The target is accepted when it is alive
// and lies in the context's destination (the destination part, or an object of it) and every
// feature given is alive; an entity (or smart object) is found when the copy recorded a
// counterpart of it in the destination's part (PARAM_find_matching_tag). NULL_TAG: not found.
bool  PARAM_copy_context_accepts(const Vorn::Cam::CopyContext* context, const PARAM* target,
                                 const std::vector<tag_t>& features);
tag_t PARAM_copy_context_find_entity(const Vorn::Cam::CopyContext* context, tag_t source);
tag_t PARAM_copy_context_find_smart_object(const Vorn::Cam::CopyContext* context, tag_t source);

// Test support: drops the parameter tables' object-dependent state (copy context, need-update).
void PARAM_reset_session_for_testing();
