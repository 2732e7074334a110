#pragma once
// The kernel's registry of entities (private to host/kernel: it speaks Open CASCADE).
//
// Every kernel entity (bodies and their faces, edges and vertices; surfaces, curves, points,
// transforms; partitions; attribute definitions and attributes; kernel lists) is one record under
// an integer tag. Tags start high (kFirstTag) so that a kernel tag never equals a tag of the object
// model: the host uses the kernel tag of a solid entity as its own tag.
//
// Changes go through Create/Modify/Kill. While a rollback mark exists, each change first writes the
// record as it was to the journal; going to a mark replays the journal backwards. Tags are never
// handed out twice, not even after a rollback.
//
// History: Rebind replaces the shapes of bodies after an operation and gives the resulting faces,
// edges and vertices their tags from the operation's history (see qb.h for the rules).

#include "kernel/qb.h"
#include "om/OmTypes.h"

#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <NCollection_DataMap.hxx>
#include <Standard_Failure.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vorn::Kernel
{
// The range the host keeps free of object-model tags for the kernel's entities.
inline constexpr tag_t kFirstTag = OM::kFirstForeignTag;

// A failure inside the kernel, turned into the call's code and the last error at the entry point.
struct KernelError
{
  QB_ERROR_code_t code;
  std::string     message;
  QB_ENTITY_t     entity = QB_ENTITY_null;
};

[[noreturn]] void Fail(QB_ERROR_code_t code, std::string message, QB_ENTITY_t entity = 0);

using ShapeIndex = NCollection_DataMap<TopoDS_Shape, tag_t, TopTools_ShapeMapHasher>;

// The visible topology of a body in kernel order, with the look-up from sub-shape to tag.
struct BodyTopology
{
  std::vector<tag_t> faces;
  std::vector<tag_t> edges;
  std::vector<tag_t> vertices;
  ShapeIndex         index;

  // Position of each entity in its kernel-order list, and the faces of each visible edge and
  // vertex; made on first use. A topology never changes once made (an operation makes a new one),
  // so these stay valid as long as the topology does.
  int                       PositionOf(tag_t entity) const;
  const std::vector<tag_t>& FacesAround(tag_t edgeOrVertex) const;

private:
  void                                                  buildAdjacency() const;
  mutable std::unordered_map<tag_t, int>                m_position;
  mutable std::unordered_map<tag_t, std::vector<tag_t>> m_facesAround;
  mutable bool                                          m_built = false;
};

struct AttribField
{
  int                 type = 0;
  std::vector<int>    ints;
  std::vector<double> doubles; // reals, and vectors as triples
  std::string         text;
};

struct Entity
{
  int   cls   = 0;
  tag_t owner = QB_ENTITY_null; // body of a topological entity; owner of an attribute or surface
  TopoDS_Shape shape;           // the body's shape, or the sub-shape of a topological entity

  // Body.
  std::shared_ptr<const BodyTopology> topology;
  tag_t                               partition = QB_ENTITY_null;
  tag_t                               part      = NULL_TAG; // owning part, set by the host

  // Geometry.
  Handle(Geom_Surface) surface;
  Handle(Geom_Curve) curve;
  double  first = 0.0, last = 0.0;
  gp_Pnt  point;
  gp_Trsf transf;
  tag_t   geometry = QB_ENTITY_null; // surface/curve/point entity made for a topol

  // Attributes: those on this entity; for a definition its name, owners and fields; for an
  // attribute its definition and values.
  std::vector<tag_t>       attribs;
  std::string              name;
  int                      attdefClass = 0;
  std::vector<int>         ownerTypes;
  std::vector<int>         fieldTypes;
  tag_t                    attdef = QB_ENTITY_null;
  std::vector<AttribField> fields;

  // Kernel list.
  std::vector<tag_t> items;
};

// History of an operation: the images of an input sub-shape in the result (empty when deleted).
using HistoryFn = std::function<std::vector<TopoDS_Shape>(const TopoDS_Shape& input)>;

class Registry
{
public:
  static Registry& Get();

  tag_t         Create(Entity entity);
  const Entity* Find(tag_t tag) const;
  // Alive entity of one of the classes (0 accepts any); raises bad_tag or wrong_class.
  const Entity& Require(tag_t tag, int cls = 0) const;
  const Entity& RequireTopol(tag_t tag) const;
  Entity&       Modify(tag_t tag);
  // Kills the entity with its attributes and, for a body, its topology and geometry.
  void Kill(tag_t tag);

  // A new body for a shape (all its topology gets new tags).
  tag_t NewBody(const TopoDS_Shape& shape, tag_t partition = QB_ENTITY_null);
  // Replaces the shapes of the bodies: pieces[i] becomes the shape of bodies[i] (a null entry of
  // bodies gets a new body tag, written back). Sub-shapes of the old shapes of the input bodies
  // (inputs, kernel order: target first) pass their tags to their images. Inputs that are not among
  // the result bodies are consumed. tracking, when given, receives one record per input face.
  void Rebind(const std::vector<tag_t>& inputs, std::vector<tag_t>& bodies,
              const std::vector<TopoDS_Shape>& pieces, const HistoryFn& history,
              QB_TRACK_r_t* tracking);

  // Visible sub-shape of a body to its tag (0 for a hidden or foreign one).
  tag_t               TagOf(tag_t body, const TopoDS_Shape& sub) const;
  const BodyTopology& Topology(tag_t body) const;

  tag_t DefaultPartition();
  bool  GeneralTopology() const { return m_generalTopology; }
  void  SetGeneralTopology(bool on) { m_generalTopology = on; }

  // Rollback marks.
  tag_t CreateMark();
  void  GotoMark(tag_t mark);
  // The tags changed, made or killed since the mark was created, each once, in tag order.
  std::vector<tag_t> ChangedSince(tag_t mark) const;
  void  DeleteMark(tag_t mark);

  // Every alive entity, ordered by tag.
  std::vector<tag_t> Tags(int cls = 0) const;
  std::size_t        Count() const { return m_entities.size(); }

  // Attribute copy from one owner to another (history, copies).
  void CopyAttribs(tag_t from, tag_t to);

  // Last error.
  void                 SetLastError(QB_ERROR_code_t code, const char* function, QB_ENTITY_t entity,
                                    const std::string& message);
  const QB_ERROR_sf_t& LastError() const { return m_lastError; }
  void                 ClearLastError();

private:
  Registry();
  struct JournalEntry
  {
    tag_t                 tag;
    std::optional<Entity> before;
  };
  void record(tag_t tag);

  std::unordered_map<tag_t, Entity>          m_entities;
  tag_t                                      m_nextTag          = kFirstTag;
  tag_t                                      m_defaultPartition = QB_ENTITY_null;
  bool                                       m_generalTopology  = false;
  std::vector<JournalEntry>                  m_journal;
  std::vector<std::pair<tag_t, std::size_t>> m_marks; // mark tag and journal length at creation
  tag_t                                      m_nextMark = 1;
  QB_ERROR_sf_t                              m_lastError{};
};

// Runs body as a kernel entry point: argument and modelling failures become the code answered and
// the last-error record; no exception leaves the kernel.
QB_ERROR_code_t Guard(const char* function, const std::function<void()>& body);

// Visible topology rules.
bool IsVisibleEdge(const TopoDS_Shape& edge, const TopoDS_Shape& body);

// Helpers shared by the kernel's modules.
template <typename T> T* AllocArray(std::size_t n)
{
  return n == 0 ? nullptr : static_cast<T*>(std::calloc(n, sizeof(T)));
}
template <typename T> void HandOut(const std::vector<T>& values, int* n, T** out)
{
  if (n != nullptr)
    *n = static_cast<int>(values.size());
  if (out != nullptr)
  {
    *out = AllocArray<T>(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
      (*out)[i] = values[i];
  }
}
void CheckOut(const void* pointer);
// Kernel body type of a shape (QB_BODY_type_...).
int BodyTypeOf(const TopoDS_Shape& shape);
// Whether the shape's solids share an edge or a vertex, or an edge bounds more than two faces of
// one solid: such a result is not one manifold solid per piece.
bool IsNonManifold(const TopoDS_Shape& shape);
// The history of an operation that keeps every sub-shape as it is.
std::vector<TopoDS_Shape> SameShape(const TopoDS_Shape& input);
} // namespace Vorn::Kernel

// What the registry tells the solid entity objects (SolidEntity.cpp).
namespace Vorn::Solid
{
void EntityGone(tag_t entity);        // killed, or rolled back past its creation
void EntityBack(tag_t entity);        // brought back by a rollback
void MoveObjectsWithBody(tag_t body); // the body's part changed, or its faces and edges did
} // namespace Vorn::Solid
