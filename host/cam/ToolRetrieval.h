#pragma once
// Library objects in the part: tools retrieved from the tool library and mounted on a machine,
// the library reference every retrieved object keeps, workpiece materials (CAMMAT) and the
// postprocessor object made from a machine.
//
// NCMCT_retrieve_tool_and_mount reads the record of a library reference from a tool library and
// makes a CUTTER of it in the machine group: type and subtype from the record's class (drills,
// type 2: 0 standard drill, 1 centre drill, 2 countersink, 3 spot facing, 4 spot drill, 5 bore,
// 6 reamer, 7 counterbore, 8 tap, 10 thread mill, 12 step drill, 13 core drill, 14 back
// countersink, 15 boring bar, 16 chamfer boring bar; mills type 1), each attribute that names a
// tool parameter written into that parameter, lengths converted from the record's units ("Inch"
// records, else millimetre) to the part's, angles from degrees to radians, and the reference kept
// (LIB_ask_libref_of_object). A tap's record with a thread standard and call-out also gives the
// tool its thread as a ToolAttributeSet (tag parameter 7455). The tool is named by its reference
// when that name is free. The creation is one undoable change of the part.
//
// Failures raise and make nothing: kErrorNoRecord for a reference the library does not hold or a
// record whose class is no tool class, kErrorRefused when the machine group does not take the
// tool (the tool is deleted again).
//
// Library variables: CUTTER_assm_lib_set_dbc makes a library the one tool retrieval works with;
// CUTTER_clear_vars clears its search variables.

#include "cam/AttributeSet.h"
#include "cam/Cutter.h"
#include "cam/Ncgrp.h"
#include "om/Entity.h"
#include "om/Member.h"

#include <vector>

namespace Vorn
{
class DBC;
}

// A workpiece material, kept under the workpiece's material parameter (4000); its name is the
// library's material name.
class CAMMAT : public PARAM
{
public:
  static constexpr const char* kClassName = "CAMMAT";
  static int                   ThisClassId;
  int                          ask_entity_type() const override { return 119; }
};

// The postprocessor a machine asks for, made for one mounting and freed by the caller.
struct NCMCT_post_t
{
  Vorn::UString name;        // the machine record's "Post", else the machine's name
  Vorn::UString description; // the machine description (2027)
};

namespace Vorn::Cam
{
class Attribute;

// The thread a retrieved tap cuts, as the library's record states it, kept with the tool under
// its tag parameter 7455 and given with the tool to the operations that take it: the thread is
// defined by the tool ("FeatureDefinitionMode" 1), named in the thread table by
// "ThreadTableStandard" and "ThreadTableCallOut", with its "ThreadPitch" and its tap drill as
// "Diameter_1" (part units). The set owns its attributes; it is saved and undone with the part.
class ToolAttributeSet : public CSO, public IAttributeSet
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::ToolAttributeSet";
  static int                   ThisClassId;
  static OM::AttributeId       m_attributesAttId;

  int        GetAttributeCount() const { return static_cast<int>(m_attributes.size()); }
  Attribute* GetAttribute(int index) const; // null outside 0 .. count - 1
  // A set in the target's part with copies of the attributes; the target is not given the set.
  OM::Object* CopyAttributeSet(PARAM* target) const override;
  IAttribute* AskAttribute(const UString& name) const override;

  OM::Vla<tag_t> m_attributes;
};

void RegisterToolAttributeSetClass();
} // namespace Vorn::Cam

// The tool's attribute set (parameter 7455); null when it has none.
Vorn::Cam::ToolAttributeSet* CUTTER_ask_attribute_set(const CUTTER* tool);

// The library reference of a retrieved object; false (value cleared) when it has none.
bool LIB_ask_libref_of_object(const PARAM* object, Vorn::UString* libref);
bool LIB_ask_libref_of_ktobject(const PARAM* object, Vorn::UString* libref);
void LIB_set_libref_of_object(PARAM* object, const Vorn::UString& libref);

// The postprocessor of the machine: from its machine-library record ("Post") when the session's
// machine library holds the machine's reference, else named after the machine. Never null for a
// machine; the caller frees it with NCMCT_free_post.
NCMCT_post_t* NCMCT_create_post_from_machine(const NCMCT* machine);
void          NCMCT_free_post(NCMCT_post_t* post);

// See above. The flags and the distance are the host's mounting options; none is in effect here
// (pass 0 and 0.0). Answers the new tool.
CUTTER* NCMCT_retrieve_tool_and_mount(const Vorn::UString& libref, NCMCT* machine,
                                      Vorn::DBC* library, const NCMCT_post_t* post, int flag1,
                                      int flag2, int flag3, double distance);

// A material object of the material library's record (named by "matname"), kept in the
// workpiece's parameter 4000. Raises kErrorNoRecord for an unknown reference.
// What the session's material library says of a material: its "Description" and "Hardness"
// texts, and its material code (the library reference). False (text untouched) when the material
// has no such text, no reference, or the session has no material library.
bool    CAMMAT_ask_description(const CAMMAT* material, Vorn::UString* text);
bool    CAMMAT_ask_material_code(const CAMMAT* material, Vorn::UString* text);
bool    CAMMAT_ask_hardness(const CAMMAT* material, Vorn::UString* text);
CAMMAT* CAMMAT_retrieve_and_assign(const Vorn::UString& libref, Vorn::DBC* library,
                                   MILL_geom* workpiece);

void       CUTTER_assm_lib_set_dbc(Vorn::DBC* library);
Vorn::DBC* CUTTER_assm_lib_ask_dbc();
void       CUTTER_clear_vars();

// ---- retrieval and mounting apart, the library objects of an object ----
// A tool of the library's record made in the work part as NCMCT_retrieve_tool_and_mount makes it
// (lengths in the work part's units), in no machine group yet: the caller mounts it. Raises as
// that call does, and then nothing is made.
CUTTER* NCMCT_retrieve_tool(Vorn::DBC* library, const Vorn::UString& libref);
// Mounts the tool on the generic machine of the current setup (its machine root, at the end).
// The distance is a mounting option with no effect here (pass 0.0). False with the reason when
// there is no current setup or the machine refuses the tool (nothing changes).
bool NCMCT_mount_tool_to_generic(CUTTER* tool, double distance, Vorn::UString* reason = nullptr);

// One library object behind an object retrieved from a library: what the library-object
// interface answers of it is its library reference.
struct LIB_libobj_t
{
  Vorn::UString libref;
};
// The library objects a tool (or other object) was retrieved from, in order: one for a retrieved
// object, none for one made by hand.
std::vector<LIB_libobj_t> LIB_ask_libobjs_of_ktobject(const PARAM* object);
// False (libref empty) for an object without a reference.
bool LIB_libobj_ask_libref(const LIB_libobj_t& object, Vorn::UString* libref);
