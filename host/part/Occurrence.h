#pragma once
// Occurrences: a component part placed in an assembly part, and its entities as seen through
// that placement. One level of components: an assembly holds part occurrences of component
// parts; an entity occurrence stands in the assembly for one prototype entity of a component.
//
// The transform of a part occurrence maps component coordinates to assembly coordinates: a 3x3
// rotation (rows) and a translation, in assembly part units; component lengths are taken as
// they are (a component in other units than the assembly is not scaled). Directions are rotated
// only. Untransform applies the inverse.
//
// The assembly structure is saved with the assembly's part file: each part occurrence keeps the
// file name of its component, its transform and its suppression; each entity occurrence keeps
// its part occurrence and the place of its prototype among the component's saved objects. Both
// are written when the assembly is saved (a component that was never saved cannot be placed in a
// saved assembly). After a load a component is found among the loaded parts by file name, or
// loaded partially when first asked (OCC_ask_prototype_of_occ); a component that cannot be loaded
// leaves its occurrences without prototype, and they keep what they stored.

#include "om/Entity.h"
#include "sys/Types.h"

#include <array>
#include <string>
#include <vector>

struct OCC_transform_t
{
  double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double translation[3] = {0, 0, 0};
};

class OCC_part_occurrence : public Vorn::CSO
{
public:
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_componentAttId, m_transformAttId;

  static Vorn::OM::AttributeId m_componentFileAttId, m_suppressedAttId;
  static Vorn::OM::AttributeId m_parentOccurrenceAttId, m_referenceSetAttId;

  tag_t                  m_component = NULL_TAG; // found again from m_componentFile after a load
  std::array<double, 12> m_transform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  bool                   m_suppressed = false;
  std::string            m_componentFile;
  bool                   m_componentUnavailable = false; // a load of the component failed
  tag_t m_parentOccurrence = NULL_TAG; // the part occurrence this one is placed below; none at top
  std::string m_referenceSet;          // the reference set shown; empty for the entire part
  tag_t       m_sourceInstance = NULL_TAG; // the component's placement it stands for (this session)
};

class OCC_entity_occurrence : public Vorn::CSO
{
public:
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_prototypeAttId, m_partOccurrenceAttId;

  static Vorn::OM::AttributeId m_prototypeIndexAttId;

  tag_t m_prototype      = NULL_TAG; // found again from m_prototypeIndex after a load
  tag_t m_partOccurrence = NULL_TAG;
  int   m_prototypeIndex = -1; // among the component's saved objects

  // An entity occurrence is of its prototype's entity type and subtype (an occurrence of a kernel
  // face is a solid face, 70/2); 0 and 0 without a prototype object. The occurrence's tag is no
  // kernel tag: the kernel's queries still answer nothing for it.
  int ask_entity_type() const override;
  int ask_entity_subtype() const override;

  // A change of the prototype is a change of its occurrence: the referrers of the occurrence hear
  // of it. An occurrence whose prototype or part occurrence is deleted goes with it.
  void notify_on_update(Vorn::OM::MethodicObject* object, const Vorn::OM::AttributeId& attribute,
                        Vorn::OM::MethodicObject* other, const Vorn::OM::ChangedFlags& flags,
                        bool* pass) override;
  void on_reference_deleted(Vorn::OM::MethodicObject*    object,
                            const Vorn::OM::AttributeId& attribute,
                            Vorn::OM::MethodicObject*    deleted,
                            OM_deleted_ref_action_t*     action) override;
};

// A part occurrence of the component in the assembly; raises Part::kErrorNotAPart for non-parts.
tag_t OCC_create_part_occurrence(tag_t assembly, tag_t component, const OCC_transform_t& transform);
// The occurrence of the prototype (an entity of the part occurrence's component) in the
// assembly, made on first request and the same tag afterwards.
tag_t OCC_find_occurrence(tag_t partOccurrence, tag_t prototype);

// A light-weight occurrence: the occurrence of a prototype in a part occurrence as a session tag
// without object, the same tag for the same pair, until it is promoted. It answers its prototype,
// part occurrence and transform like a real one. The real occurrence when there is one already.
tag_t OCC_find_lwo(tag_t partOccurrence, tag_t prototype);
bool  OCC_is_lwo(tag_t entity);
// The real occurrence (an object) of a light-weight occurrence, made now when it has none; any
// other tag is answered as it is.
tag_t OCC_promote_lwo(tag_t entity);
// The occurrence of the same prototype in another part occurrence of the same component
// (light-weight occurrences are promoted first); NULL_TAG when the target places another
// component or the tag is no entity occurrence.
tag_t OCC_remap_occurrence(tag_t occurrence, tag_t targetPartOccurrence);

bool OCC_is_occurrence(tag_t entity); // entity, light-weight or part occurrence
// The occurrence that stands for the entity in the object model: the entity's tag when it names an
// object (a kernel body, face or edge gets its object now), the promoted occurrence of a
// light-weight occurrence once it has one, NULL_TAG otherwise.
tag_t OCC_ask_real_occurrence(tag_t entity);
tag_t OCC_ask_prototype_of_occ(tag_t occurrence); // entity: its prototype; part occ: component
tag_t OCC_ask_part_occurrence(tag_t occurrence);  // of an entity occurrence; itself for a part occ
std::vector<tag_t> OCC_ask_part_occs_of_part(tag_t assembly);
// The root of the structure a part heads: the part itself (a part's own structure has it at its
// top); NULL_TAG for anything that is not a part.
tag_t OCC_ask_root_of_occ_part(tag_t part);
// Suppression of a part occurrence: a suppressed component stays in the assembly but takes no
// part in its work. Setting it on anything but a part occurrence does nothing; asking it of
// anything else answers false.
void OCC_set_part_occ_suppressed(tag_t partOccurrence, bool suppressed);
bool OCC_is_part_occ_suppressed(tag_t partOccurrence);
// Identity for anything that is not an occurrence.
OCC_transform_t OCC_ask_transform_of_occurrence(tag_t occurrence);

// A copy of the smart object of a component, made in the assembly of the part occurrence and
// carried into it: parents that are smart objects are copied the same way, any other parent is
// replaced by its occurrence in the part occurrence, and the copied transforms (and coordinate
// systems built on them) are moved by the occurrence's transform. NULL_TAG, with nothing left
// made, when the tag is no smart object, the part occurrence is none, or a parent has no
// occurrence there.
tag_t PARAM_copy_smart_object(tag_t so, tag_t partOccurrence);

void OCC_transform_point(tag_t occurrence, const double in[3], double out[3]);
void OCC_untransform_point(tag_t occurrence, const double in[3], double out[3]);
void OCC_transform_direction(tag_t occurrence, const double in[3], double out[3]);
void OCC_untransform_direction(tag_t occurrence, const double in[3], double out[3]);

// The same mappings in place, for a part occurrence: untrans takes assembly coordinates into the
// component's (the inverse transform), transform takes component coordinates into the assembly's.
// Identity for NULL_TAG or anything that is no occurrence.
void OCC_untrans_part_occ_point(tag_t partOccurrence, double point[3]);
void OCC_untrans_part_occ_direct(tag_t partOccurrence, double direction[3]);
void OCC_transform_part_occ_point(tag_t partOccurrence, double point[3]);
void OCC_transform_part_occ_direct(tag_t partOccurrence, double direction[3]);
