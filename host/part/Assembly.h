#pragma once
// The assembly structure as the host's assembly navigator shows it: instances, the part
// occurrences that stand for them, their children, names and reference sets, and the automation
// operations that rename an occurrence and switch the reference set it shows.
//
// Instance: a placement of a component in a part, i.e. a part occurrence of that part that is not
// placed below another one (OCC_ask_instances_of_part). In the work part an instance is its own
// part occurrence; an instance inside a component (a sub-assembly) is seen in the work part
// through the part occurrences made for it when the sub-assembly was placed (part/Occurrence.h),
// which are the children of the sub-assembly's occurrence.
//
// Display name of a part occurrence: its own name when it has one (an occurrence placed through a
// sub-assembly takes the name of the placement it stands for), else its component's part name.
//
// Reference sets: named sets of a component's objects, stored with the component. Every part has
// the set "Entire Part", which holds everything. A part occurrence shows one set (the entire part
// until switched). The rule of this host: reference sets select geometry only, so a component's
// operations, groups and features have occurrences in every occurrence of it whatever set it
// shows. A component first opened for an occurrence that shows a set reads only the set's members
// and what they need, their bodies included (part/PartFile.h); the rest is read when the component
// is fully loaded (PART_load_on_demand) or an occurrence is switched to another set, which reads
// what that set needs ("Entire Part": everything) and answers false when that cannot be read.
//
// Automation: the unjournalled interfaces "ZQOpen.IZQObject" (operation "SetName": object, new
// name) and "ZQOpen.Assemblies.ComponentAssembly" (operations "ReplaceReferenceSetWithEntirePart":
// assembly, occurrence; "ReplaceReferenceSet": assembly, occurrence, set name) record each call
// (part/Zor.h) and then act on the session; they answer false, changing nothing, when the object
// or occurrence is not what the operation needs or the set is unknown. Their changes are logged
// for undo like any other write: an undo mark set before them takes them back.

#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

namespace Vorn::ZOR
{
class Interface;
}

inline constexpr const char* PART_entire_part_ref_set = "Entire Part";

// The top-level part occurrences of a part, in creation order; empty for anything else.
std::vector<tag_t> OCC_ask_instances_of_part(tag_t part);
// The part occurrences in the work part that stand for the instance: the instance itself when it
// lies in the work part, else those made for it (in creation order).
std::vector<tag_t> OCC_ask_part_occs_of_instance(tag_t instance);
// The part occurrences placed directly below the part occurrence (or, for a part, its instances).
std::vector<tag_t> OCC_ask_children_of_part_occ(tag_t partOccurrence);
// The part occurrence above (none for a top-level one); NULL_TAG for anything else.
tag_t         OCC_ask_parent_part_occ(tag_t partOccurrence);
Vorn::UString OCC_ask_part_occ_display_name(tag_t partOccurrence);

// A reference set of the part with the members given (objects of the part); raises
// Part::kErrorNotAPart for a non-part and kErrorValueOutOfRange (object model) for an empty name,
// "Entire Part" or a name the part has already.
tag_t                      PART_create_reference_set(tag_t part, const Vorn::UString& name,
                                                     const std::vector<tag_t>& members);
std::vector<Vorn::UString> PART_ask_reference_set_names(tag_t part); // "Entire Part" first
std::vector<tag_t>         PART_ask_reference_set_members(tag_t part, const Vorn::UString& name);
// False for anything that is no part occurrence.
bool OCC_ask_part_occ_ref_set_name(tag_t partOccurrence, Vorn::UString* name);

// The occurrence of a prototype (an object of the part occurrence's component: an operation, a
// group, a feature) in the part occurrence: the real occurrence when it has one, else its
// light-weight occurrence (part/Occurrence.h); NULL_TAG when the prototype is not of that
// component.
tag_t OCC_ask_occ_of_proto_in_part_occ(tag_t prototype, tag_t partOccurrence);

// The next loaded object of the part after *entity (NULL_TAG: the first) whose entity type is
// type; *entity becomes NULL_TAG after the last. Stubs of a partially loaded part are not seen.
// Answers 0, or Part::kErrorNotAPart for a non-part.
int ES_cycle_entities_by_type(tag_t part, int type, tag_t* entity);

namespace Vorn::MultiplePartsUtils
{
// The component part of a part occurrence, found (loaded partially when it is not in session);
// with loadFully its objects are read too. False, *part NULL_TAG, for anything that is no part
// occurrence, a suppressed one, or a component that cannot be found or loaded.
bool ValidateAndLoadPartOcc(tag_t partOccurrence, bool loadFully, tag_t* part);
} // namespace Vorn::MultiplePartsUtils

bool ZOR_IZQObject_SetName(Vorn::ZOR::Interface* object, tag_t target, const Vorn::UString& name);
bool ZOR_ComponentAssembly_ReplaceReferenceSetWithEntirePart(Vorn::ZOR::Interface* assemblies,
                                                             tag_t assembly, tag_t partOccurrence);
bool ZOR_ComponentAssembly_ReplaceReferenceSet(Vorn::ZOR::Interface* assemblies, tag_t assembly,
                                               tag_t partOccurrence, const Vorn::UString& name);

// Test support: after the next `succeed` reference-set switches of the automation interface, the
// `fail` switches that follow fail.
void ZOR_fail_reference_set_switches_for_testing(int succeed, int fail);
