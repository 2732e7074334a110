#pragma once
// The host's solid entities: the object-model objects of the kernel's bodies, faces and edges.
//
// A kernel body, face or edge is a host entity of type 70 (subtype 0 body, 2 face, 3 edge) under
// the kernel's own tag. Its object (Vorn::Solid::Body, Face, Edge) is made on first need (see
// om/ObjectStore.h: a reference written to the tag, OM_ask_object_of_tag, ObjectOf below) in the
// part of the entity's body. A body that belongs to no part gives objects in no part: references
// to them work for the session (indexing, deletion notices, names) and are not saved; when the
// body is given a part (Kernel::SetBodyPart) its objects join that part.
//
// Lifetime follows the kernel: when the kernel kills an entity (QE_delent of a body, faces and
// edges an operation consumes, a rollback past the entity's creation) its object is logged for
// deletion, so referrers hear of it through the update log with the usual deleted-reference
// actions. A rollback that brings the entity back before the update runs keeps the object. Undo
// may bring back an object whose entity is gone: it stays unbound (KernelTag() 0, and the kernel
// queries answer no entity for its tag) until a rollback brings the entity back.
//
// Part files: each object keeps its binding (the body's place among the part's kernel bodies and
// the entity's place in the body's face or edge order, both kept by the part's kernel section),
// refreshed when the part is saved. Loading binds each object to the entity found at those places
// now, under that entity's tag; an object whose entity is not found is not made, and references
// to it load as null (a reference set drops it).

#include "om/Entity.h"
#include "om/OmTypes.h"

#include <cstdint>

namespace Vorn::Solid
{
class SolidEntity : public RM_entity
{
public:
  static constexpr const char* kClassName          = "Vorn::Solid::SolidEntity";
  static constexpr bool        kForeignEntityClass = true;
  static int                   ThisClassId;
  static OM::AttributeId       m_bodyPlaceAttId, m_entityPlaceAttId;

  int ask_entity_type() const override { return 70; }
  // The kernel entity the object stands for (its own tag), or 0 when that entity is gone.
  tag_t KernelTag() const;

  // Binding (see above): -1 when not known.
  int m_bodyPlace   = -1;
  int m_entityPlace = -1;

protected:
  SolidEntity() = default;
};

class Body : public SolidEntity
{
public:
  static constexpr const char* kClassName = "Vorn::Solid::Body";
  static int                   ThisClassId;
  int                          ask_entity_subtype() const override { return 0; }
};

class Face : public SolidEntity
{
public:
  static constexpr const char* kClassName = "Vorn::Solid::Face";
  static int                   ThisClassId;
  int                          ask_entity_subtype() const override { return 2; }

  // The host's face type code, from the face's surface: 21 plane, 22 cylinder, 23 cone, 24
  // sphere, 25 torus, 26 B-surface (Bezier and B-spline), 28 offset, 29 swept (extrusion), 30
  // swung (revolution), 31 any other (foreign). 17 while the face's entity is gone. Faceted (16),
  // rubber (20) and blending (27) faces are never made here.
  std::uint16_t AskFaceType() const;
};

class Edge : public SolidEntity
{
public:
  static constexpr const char* kClassName = "Vorn::Solid::Edge";
  static int                   ThisClassId;
  int                          ask_entity_subtype() const override { return 3; }
};

// The object of a live kernel body, face or edge, made now when it has none; null for any other
// tag.
SolidEntity* ObjectOf(tag_t kernelEntity);

// Registers the classes, the object hook and the part-file binding (done when the kernel library
// loads; again is harmless).
void RegisterSolidEntities();
} // namespace Vorn::Solid
