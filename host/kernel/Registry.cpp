/*
 * Keeps the kernel's entities in one table from tag to record and carries their tags through
 * modelling operations. An operation's result shapes go through Rebind, which uses the operation's
 * history to decide which old tags live on, which die and which are new. While a rollback mark
 * exists, each change first puts the entity's former state in a journal, which GotoMark plays
 * backwards. That works only if changes go through Create, Modify and Kill, or call record before
 * touching the table. Failures are thrown by Fail and turned into codes and the last error by
 * Guard.
 */
#include "kernel/Registry.h"

#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Vorn::Kernel
{
namespace
{
// The entities one piece shows, each list in the order of the shape's own map. An index in these
// lists becomes a slot's position in Rebind.
struct Collected
{
  std::vector<TopoDS_Shape> faces, edges, vertices;
};

// Leaves out degenerated edges and seams. A solid cylinder has three edges in Open CASCADE, two
// circles and the seam of its side; the circles remain. An edge that bounds no face is kept, since
// nothing marks it as a seam.
std::vector<TopoDS_Shape> visibleEdges(const TopoDS_Shape& shape)
{
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
  TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
  std::vector<TopoDS_Shape> result;
  for (int i = 1; i <= edges.Extent(); ++i)
  {
    const TopoDS_Edge& edge = TopoDS::Edge(edges(i));
    if (BRep_Tool::Degenerated(edge))
      continue;
    // A seam runs along one face only; an edge that also bounds another face is visible even
    // where it lies on the seam line of a surface (a wall tangent into a corner blend).
    bool seam = false, between = false;
    if (const int index = edgeFaces.FindIndex(edge); index > 0)
      for (const TopoDS_Shape& face : edgeFaces(index))
      {
        seam    = seam || BRep_Tool::IsClosed(edge, TopoDS::Face(face));
        between = between || !face.IsSame(edgeFaces(index).First());
      }
    if (!seam || between)
      result.push_back(edge);
  }
  return result;
}

Collected collect(const TopoDS_Shape& shape)
{
  Collected                  c;
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  for (int i = 1; i <= faces.Extent(); ++i)
    c.faces.push_back(faces(i));
  c.edges = visibleEdges(shape);
  // A vertex is seen when it ends a visible edge that is not closed on itself.
  TopTools_IndexedMapOfShape seen;
  // Both circles of a cylinder start and end at one vertex, so a cylinder shows three faces, two
  // edges and no vertex.
  for (const TopoDS_Shape& edge : c.edges)
  {
    TopoDS_Vertex v1, v2;
    TopExp::Vertices(TopoDS::Edge(edge), v1, v2);
    if (v1.IsNull() || v2.IsNull() || v1.IsSame(v2))
      continue;
    seen.Add(v1);
    seen.Add(v2);
  }
  // Walking the shape's map again, instead of taking the seen ones as found, puts the vertices in
  // the shape's order and not in that of the edges.
  TopTools_IndexedMapOfShape vertices;
  TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
  for (int i = 1; i <= vertices.Extent(); ++i)
    if (seen.Contains(vertices(i)))
      c.vertices.push_back(vertices(i));
  return c;
}

// Cuts text that is too long. strncpy writes no terminator when the text fills the space, so the
// last byte is set by hand; size must be at least 1.
void copyText(char* target, std::size_t size, const std::string& text)
{
  std::strncpy(target, text.c_str(), size - 1);
  target[size - 1] = '\0';
}
} // namespace

void BodyTopology::buildAdjacency() const
{
  // Built on the first question and then kept. Rebind gives a body a new BodyTopology instead of
  // altering one already in use, so the look-ups need no refreshing.
  if (m_built)
    return;
  // Positions count within each list, so the first face and the first edge both have position 0.
  for (const auto* list : {&faces, &edges, &vertices})
    for (std::size_t i = 0; i < list->size(); ++i)
      m_position[(*list)[i]] = static_cast<int>(i);
  const Registry& registry = Registry::Get();
  for (tag_t face : faces)
    for (TopAbs_ShapeEnum type : {TopAbs_EDGE, TopAbs_VERTEX})
    {
      // The map holds a sub-shape once even where the face uses it twice, so a face is entered
      // once per edge or vertex. Seams and other hidden sub-shapes are not in index and drop out
      // here.
      TopTools_IndexedMapOfShape subs;
      TopExp::MapShapes(registry.Require(face).shape, type, subs);
      for (int i = 1; i <= subs.Extent(); ++i)
        if (const tag_t* sub = index.Seek(subs(i)); sub != nullptr)
          m_facesAround[*sub].push_back(face);
    }
  m_built = true;
}

// Position in the list of the entity's own kind, or -1 for a tag this body does not list.
int BodyTopology::PositionOf(tag_t entity) const
{
  buildAdjacency();
  const auto it = m_position.find(entity);
  return it == m_position.end() ? -1 : it->second;
}

// The faces come in kernel order. A tag without faces gets a shared empty list, so the reference
// is valid either way.
const std::vector<tag_t>& BodyTopology::FacesAround(tag_t edgeOrVertex) const
{
  static const std::vector<tag_t> kNone;
  buildAdjacency();
  const auto it = m_facesAround.find(edgeOrVertex);
  return it == m_facesAround.end() ? kNone : it->second;
}

// Does not return: callers rely on the throw to stop before they use a bad value. Kernel entry
// points must run under Guard for it to become a code.
void Fail(QB_ERROR_code_t code, std::string message, QB_ENTITY_t entity)
{
  throw KernelError{code, std::move(message), entity};
}

void CheckOut(const void* pointer)
{
  if (pointer == nullptr)
    Fail(QB_ERROR_bad_argument, "null output argument");
}

// Works out the visible edges of the whole body at each call, so asking it for every edge of a
// large body is costly.
bool IsVisibleEdge(const TopoDS_Shape& edge, const TopoDS_Shape& body)
{
  for (const TopoDS_Shape& e : visibleEdges(body))
    if (e.IsSame(edge))
      return true;
  return false;
}

Registry& Registry::Get()
{
  static Registry registry;
  return registry;
}

// Runs while the static in Get is still being constructed, so nothing called from here may call
// Get. No mark exists yet, and the partition is therefore not journaled.
Registry::Registry()
{
  Entity partition;
  partition.cls      = QB_CLASS_partition;
  m_defaultPartition = Create(std::move(partition));
}

tag_t Registry::DefaultPartition()
{
  return m_defaultPartition;
}

// Must come before the change, as it copies the entity as it stands. An empty state means that the
// tag named nothing, so undoing the entry removes the entity. Without a mark there is nothing to
// return to and nothing is kept.
void Registry::record(tag_t tag)
{
  if (m_marks.empty())
    return;
  const auto it = m_entities.find(tag);
  m_journal.push_back(
      {tag, it == m_entities.end() ? std::nullopt : std::optional<Entity>(it->second)});
}

// Tags only count upwards, and GotoMark does not turn the counter back, so a tag from undone work
// does not come to name a different entity.
tag_t Registry::Create(Entity entity)
{
  const tag_t tag = m_nextTag++;
  record(tag);
  m_entities.emplace(tag, std::move(entity));
  return tag;
}

const Entity* Registry::Find(tag_t tag) const
{
  const auto it = m_entities.find(tag);
  return it == m_entities.end() ? nullptr : &it->second;
}

// Throws instead of returning null; a cls of 0 accepts any class.
const Entity& Registry::Require(tag_t tag, int cls) const
{
  const Entity* entity = Find(tag);
  if (entity == nullptr)
    Fail(QB_ERROR_bad_tag, "not an alive kernel entity: " + std::to_string(tag), tag);
  if (cls != 0 && entity->cls != cls)
    Fail(QB_ERROR_wrong_class,
         "entity " + std::to_string(tag) + " is of class " + std::to_string(entity->cls) +
             ", expected " + std::to_string(cls),
         tag);
  return *entity;
}

const Entity& Registry::RequireTopol(tag_t tag) const
{
  const Entity& e = Require(tag);
  if (e.cls != QB_CLASS_body && e.cls != QB_CLASS_face && e.cls != QB_CLASS_edge &&
      e.cls != QB_CLASS_vertex)
    Fail(QB_ERROR_wrong_class, "not a topological entity: " + std::to_string(tag), tag);
  return e;
}

// The former state is journaled before the reference is handed out, so a write through the
// reference can be undone. Take a fresh reference for a change made after a later mark, or that
// change goes unrecorded.
Entity& Registry::Modify(tag_t tag)
{
  Require(tag);
  record(tag);
  return m_entities.at(tag);
}

void Registry::Kill(tag_t tag)
{
  const Entity* found = Find(tag);
  if (found == nullptr)
    return;
  // A copy, because the entity is still read after entries have been erased from the table.
  const Entity entity = *found;
  for (tag_t attrib : entity.attribs)
    if (Find(attrib) != nullptr)
    {
      record(attrib);
      m_entities.erase(attrib);
    }
  // An attribute killed by itself is also struck from its owner's list. One that dies with its
  // owner was erased above without this step, as that list goes too.
  if (entity.cls == QB_CLASS_attrib)
    if (const Entity* owner = Find(entity.owner); owner != nullptr)
    {
      Entity& o = Modify(entity.owner);
      o.attribs.erase(std::remove(o.attribs.begin(), o.attribs.end(), tag), o.attribs.end());
    }
  if (entity.geometry != QB_ENTITY_null)
    Kill(entity.geometry);
  // Only entities that still name this body as owner die with it. Rebind may have moved some of
  // those listed here to another body, and they live on.
  if (entity.cls == QB_CLASS_body && entity.topology)
    for (const auto* list :
         {&entity.topology->faces, &entity.topology->edges, &entity.topology->vertices})
      for (tag_t sub : *list)
        if (const Entity* s = Find(sub); s != nullptr && s->owner == tag)
          Kill(sub);
  record(tag);
  m_entities.erase(tag);
  Solid::EntityGone(tag);
}

// The single null entry makes Rebind create the body. With no inputs and no history, every face,
// edge and vertex gets a new tag.
tag_t Registry::NewBody(const TopoDS_Shape& shape, tag_t partition)
{
  std::vector<tag_t> bodies{QB_ENTITY_null};
  Rebind({}, bodies, {shape}, HistoryFn(), nullptr);
  if (partition != QB_ENTITY_null)
    Modify(bodies[0]).partition = partition;
  return bodies[0];
}

// Null for a tag that is no body and for a sub-shape that is not shown, such as the seam of a
// cylinder.
tag_t Registry::TagOf(tag_t body, const TopoDS_Shape& sub) const
{
  const Entity* b = Find(body);
  if (b == nullptr || !b->topology)
    return QB_ENTITY_null;
  const tag_t* tag = b->topology->index.Seek(sub);
  return tag == nullptr ? QB_ENTITY_null : *tag;
}

// The reference is to the body's present topology; Rebind puts another in its place, so do not
// hold it across an operation on the body.
const BodyTopology& Registry::Topology(tag_t body) const
{
  const Entity& b = Require(body, QB_CLASS_body);
  return *b.topology;
}

void Registry::CopyAttribs(tag_t from, tag_t to)
{
  const Entity* source = Find(from);
  if (source == nullptr)
    return;
  // The list is copied first because Create and Modify work on the table that holds it. Each
  // copied attribute gets a tag of its own and the new owner.
  const std::vector<tag_t> attribs = source->attribs;
  for (tag_t attrib : attribs)
  {
    const Entity* a = Find(attrib);
    if (a == nullptr)
      continue;
    Entity copy     = *a;
    copy.owner      = to;
    const tag_t tag = Create(std::move(copy));
    Modify(to).attribs.push_back(tag);
  }
}

// Gives the result shapes their tags. Piece p becomes body bodies[p]: a tag already there is
// reused, a null entry gets a new body, and inputs not among bodies are killed at the end. It
// matches old entities to new shapes first, then assigns tags, and only then removes what died.
void Registry::Rebind(const std::vector<tag_t>& inputs, std::vector<tag_t>& bodies,
                      const std::vector<TopoDS_Shape>& pieces, const HistoryFn& history,
                      QB_TRACK_r_t* tracking)
{
  constexpr std::size_t kNew = std::numeric_limits<std::size_t>::max();
  // One shown face, edge or vertex of the result. A slot with a tag takes over an old entity; one
  // without gets a new entity, with copied attributes if it came from a split.
  struct Slot
  {
    TopoDS_Shape shape;
    std::size_t  piece = 0, position = 0;
    std::size_t  key             = kNew; // kernel order of the first old entity it comes from
    tag_t        tag             = QB_ENTITY_null;
    tag_t        copyAttribsFrom = QB_ENTITY_null;
  };
  struct Kind
  {
    int                                                                     cls;
    std::vector<Slot>                                                       slots;
    NCollection_DataMap<TopoDS_Shape, std::size_t, TopTools_ShapeMapHasher> where;
  };
  Kind kinds[3] = {{QB_CLASS_face, {}, {}}, {QB_CLASS_edge, {}, {}}, {QB_CLASS_vertex, {}, {}}};
  for (std::size_t p = 0; p < pieces.size(); ++p)
  {
    const Collected                  c        = collect(pieces[p]);
    const std::vector<TopoDS_Shape>* lists[3] = {&c.faces, &c.edges, &c.vertices};
    for (int k = 0; k < 3; ++k)
      for (std::size_t i = 0; i < lists[k]->size(); ++i)
      {
        const TopoDS_Shape& s = (*lists[k])[i];
        // A shape shared by two pieces has one slot, owned by the first piece that holds it.
        if (kinds[k].where.IsBound(s))
          continue;
        kinds[k].where.Bind(s, kinds[k].slots.size());
        kinds[k].slots.push_back({s, p, i, kNew, QB_ENTITY_null, QB_ENTITY_null});
      }
  }

  // Old entities of the inputs in kernel order.
  std::vector<std::pair<tag_t, TopoDS_Shape>> old[3];
  for (tag_t input : inputs)
  {
    const BodyTopology&       topo     = Topology(input);
    const std::vector<tag_t>* lists[3] = {&topo.faces, &topo.edges, &topo.vertices};
    for (int k = 0; k < 3; ++k)
      for (tag_t t : *lists[k])
        old[k].emplace_back(t, Require(t).shape);
  }

  std::vector<tag_t>             dead;
  std::vector<QB_TRACK_record_t> records;
  for (int k = 0; k < 3; ++k)
  {
    Kind& kind = kinds[k];
    for (std::size_t o = 0; o < old[k].size(); ++o)
    {
      const auto& [tag, shape] = old[k][o];
      std::vector<std::size_t> images;
      // Images that the result does not show, or that are of another kind, are not found in where
      // and drop out. An unchanged shape must be among its own images to keep its tag; without a
      // history every old entity dies.
      if (history)
        for (const TopoDS_Shape& image : history(shape))
          if (const std::size_t* at = kind.where.Seek(image); at != nullptr)
            if (std::find(images.begin(), images.end(), *at) == images.end())
              images.push_back(*at);
      // Makes the choice of the image that keeps the tag independent of the order in which the
      // history lists them.
      std::sort(images.begin(), images.end(),
                [&](std::size_t a, std::size_t b)
                {
                  return std::pair(kind.slots[a].piece, kind.slots[a].position) <
                         std::pair(kind.slots[b].piece, kind.slots[b].position);
                });
      bool                     kept = false;
      std::vector<std::size_t> products;
      for (std::size_t image : images)
      {
        Slot& slot = kind.slots[image];
        // The further products of a split have a key but no tag yet, so the key is what shows them
        // as taken.
        if (slot.tag != QB_ENTITY_null || slot.key != kNew)
          continue; // already the image of an earlier entity: the earlier one keeps it
        slot.key = o;
        // If face 20 splits into slots 3 and 5, slot 3 keeps tag 20 and slot 5 will get a new tag
        // with copies of the attributes of 20. If face 21 merges into slot 3 as well, its only
        // image is taken and 21 dies.
        if (!kept)
        {
          slot.tag = tag;
          kept     = true;
        }
        else
          slot.copyAttribsFrom = tag;
        products.push_back(image);
      }
      if (!kept)
        dead.push_back(tag);
      // Only faces are tracked. A face merged into an earlier one is reported as deleted, with no
      // products.
      if (tracking != nullptr && k == 0)
      {
        QB_TRACK_record_t r{};
        r.track                = kept ? QB_TOPOL_track_modify : QB_TOPOL_track_delete;
        r.n_original_entities  = 1;
        r.original_entities    = AllocArray<QB_ENTITY_t>(1);
        r.original_entities[0] = tag;
        // Product tags are filled in once the new entities have their tags.
        r.n_product_entities = static_cast<int>(products.size());
        r.product_entities   = AllocArray<QB_ENTITY_t>(products.size());
        // Until then the array holds slot indices, which are looked up in kinds[0] after the
        // tagging.
        for (std::size_t i = 0; i < products.size(); ++i)
          r.product_entities[i] = static_cast<QB_ENTITY_t>(products[i]);
        records.push_back(r);
      }
    }
  }

  // Bodies.
  const tag_t partition = inputs.empty() ? m_defaultPartition : Require(inputs[0]).partition;
  const tag_t part      = inputs.empty() ? NULL_TAG : Require(inputs[0]).part;
  bodies.resize(pieces.size(), QB_ENTITY_null);
  // The bodies must exist before the tagging, which writes them as owners. The empty topology only
  // holds the place until the real one is set below.
  for (tag_t& body : bodies)
    if (body == QB_ENTITY_null)
    {
      Entity e;
      e.cls       = QB_CLASS_body;
      e.partition = partition;
      e.part      = part;
      e.topology  = std::make_shared<BodyTopology>();
      body        = Create(std::move(e));
    }

  // Tags and kernel order.
  std::vector<std::shared_ptr<BodyTopology>> topologies(pieces.size());
  for (auto& t : topologies)
    t = std::make_shared<BodyTopology>();
  for (int k = 0; k < 3; ++k)
  {
    Kind&                    kind = kinds[k];
    std::vector<std::size_t> order(kind.slots.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = i;
    // Surviving entities keep their old order and new ones follow, since kNew is the largest key.
    // Keys {kNew, 2, 0, 2} give the slot order 2, 1, 3, 0; being stable, the sort leaves the two
    // products of old entity 2 in the order of the pieces.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b)
                     { return kind.slots[a].key < kind.slots[b].key; });
    for (std::size_t i : order)
    {
      Slot&       slot = kind.slots[i];
      const tag_t body = bodies[slot.piece];
      if (slot.tag == QB_ENTITY_null)
      {
        Entity e;
        e.cls    = kind.cls;
        e.owner  = body;
        e.shape  = slot.shape;
        slot.tag = Create(std::move(e));
        if (slot.copyAttribsFrom != QB_ENTITY_null)
          CopyAttribs(slot.copyAttribsFrom, slot.tag);
      }
      else
      {
        Entity& e = Modify(slot.tag);
        e.owner   = body;
        e.shape   = slot.shape;
        if (e.geometry != QB_ENTITY_null)
        {
          // The geometry entity was made for the former shape. Its tag is taken out of the entity
          // before the kill, so that no dead tag stays behind.
          const tag_t geometry = e.geometry;
          e.geometry           = QB_ENTITY_null;
          Kill(geometry);
        }
      }
      BodyTopology& topo = *topologies[slot.piece];
      (k == 0 ? topo.faces : k == 1 ? topo.edges : topo.vertices).push_back(slot.tag);
      topo.index.Bind(slot.shape, slot.tag);
    }
  }
  for (QB_TRACK_record_t& r : records)
    for (int i = 0; i < r.n_product_entities; ++i)
      r.product_entities[i] = kinds[0].slots[static_cast<std::size_t>(r.product_entities[i])].tag;

  for (tag_t tag : dead)
  {
    Entity& e = Modify(tag);
    e.owner   = QB_ENTITY_null; // so that killing the consumed body does not reach it twice
    Kill(tag);
  }
  for (std::size_t p = 0; p < pieces.size(); ++p)
  {
    Entity& b  = Modify(bodies[p]);
    b.shape    = pieces[p];
    b.topology = topologies[p];
  }
  // A consumed input still has its old topology, which lists entities that now belong to other
  // bodies. Their owners were rewritten above, and this is why Kill passes them by.
  for (tag_t input : inputs)
    if (std::find(bodies.begin(), bodies.end(), input) == bodies.end())
      Kill(input);
  // Faces and edges that came from a body of another part follow their new body.
  for (tag_t body : bodies)
    Solid::MoveObjectsWithBody(body);

  if (tracking != nullptr)
  {
    tracking->n_track_records = static_cast<int>(records.size());
    tracking->track_records   = AllocArray<QB_TRACK_record_t>(records.size());
    // Copies the record with its pointers, so the arrays allocated for it above are now reached
    // through tracking.
    for (std::size_t i = 0; i < records.size(); ++i)
      tracking->track_records[i] = records[i];
  }
}

// A mark is the journal's length at this moment: the entries from that position on are the changes
// made after it.
tag_t Registry::CreateMark()
{
  const tag_t mark = m_nextMark++;
  m_marks.emplace_back(mark, m_journal.size());
  return mark;
}

void Registry::GotoMark(tag_t mark)
{
  const auto it =
      std::find_if(m_marks.begin(), m_marks.end(), [&](const auto& m) { return m.first == mark; });
  if (it == m_marks.end())
    Fail(QB_ERROR_bad_mark, "no such rollback mark: " + std::to_string(mark));
  const std::size_t position = it->second;
  // Newest first, so that an entity changed several times ends in its oldest state. With the mark
  // at 10 and 13 entries, 12, 11 and 10 are undone in turn. The table is written directly, as
  // going through Modify or Kill would add to the journal being emptied.
  while (m_journal.size() > position)
  {
    JournalEntry& entry = m_journal.back();
    if (entry.before)
    {
      // True only if the tag was absent, that is, the entity had been killed. Undoing a mere
      // change to an alive entity tells the objects nothing.
      const bool back = m_entities.insert_or_assign(entry.tag, std::move(*entry.before)).second;
      if (back)
        Solid::EntityBack(entry.tag);
    }
    else if (m_entities.erase(entry.tag) != 0)
      Solid::EntityGone(entry.tag);
    m_journal.pop_back();
  }
  // The mark itself stays and can be returned to again. Later marks point past the journal's new
  // end and are dropped.
  m_marks.erase(it + 1, m_marks.end());
}

// Tags created, modified or killed since the mark, each once and ascending. Some may no longer be
// alive, so look them up before use.
std::vector<tag_t> Registry::ChangedSince(tag_t mark) const
{
  const auto it =
      std::find_if(m_marks.begin(), m_marks.end(), [&](const auto& m) { return m.first == mark; });
  if (it == m_marks.end())
    Fail(QB_ERROR_bad_mark, "no such rollback mark: " + std::to_string(mark));
  std::vector<tag_t> tags;
  for (std::size_t i = it->second; i < m_journal.size(); ++i)
    tags.push_back(m_journal[i].tag);
  std::sort(tags.begin(), tags.end());
  tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
  return tags;
}

void Registry::DeleteMark(tag_t mark)
{
  const auto it =
      std::find_if(m_marks.begin(), m_marks.end(), [&](const auto& m) { return m.first == mark; });
  if (it == m_marks.end())
    Fail(QB_ERROR_bad_mark, "no such rollback mark: " + std::to_string(mark));
  // Other marks hold positions in the same journal, so its entries stay until the last mark is
  // gone.
  m_marks.erase(it);
  if (m_marks.empty())
    m_journal.clear();
}

std::vector<tag_t> Registry::Tags(int cls) const
{
  std::vector<tag_t> tags;
  for (const auto& [tag, entity] : m_entities)
    if (cls == 0 || entity.cls == cls)
      tags.push_back(tag);
  // Ascending tags are also in order of creation, whatever order the table is walked in.
  std::sort(tags.begin(), tags.end());
  return tags;
}

void Registry::SetLastError(QB_ERROR_code_t code, const char* function, QB_ENTITY_t entity,
                            const std::string& message)
{
  m_lastError.code   = code;
  m_lastError.entity = entity;
  copyText(m_lastError.function, sizeof m_lastError.function, function);
  copyText(m_lastError.message, sizeof m_lastError.message, message);
}

void Registry::ClearLastError()
{
  m_lastError = QB_ERROR_sf_t{};
}

// Changes that the body made before it threw stay in place; only a return to a mark takes them
// back. Success does not clear the last error, so read it only after a code other than
// QB_ERROR_no_errors.
QB_ERROR_code_t Guard(const char* function, const std::function<void()>& body)
{
  Registry& registry = Registry::Get();
  try
  {
    body();
    return QB_ERROR_no_errors;
  }
  catch (const KernelError& e)
  {
    registry.SetLastError(e.code, function, e.entity, e.message);
    return e.code;
  }
  catch (const Standard_Failure& e)
  {
    registry.SetLastError(QB_ERROR_modelling_failed, function, QB_ENTITY_null,
                          std::string("modeller failure: ") + e.GetMessageString());
    return QB_ERROR_modelling_failed;
  }
  catch (const std::exception& e)
  {
    registry.SetLastError(QB_ERROR_internal, function, QB_ENTITY_null, e.what());
    return QB_ERROR_internal;
  }
  catch (...)
  {
    registry.SetLastError(QB_ERROR_internal, function, QB_ENTITY_null, "unknown exception");
    return QB_ERROR_internal;
  }
}
} // namespace Vorn::Kernel
