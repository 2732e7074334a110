// Session, marks, entities, partitions, geometry and kernel lists.
#include "kernel/OcctConvert.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <GC_MakeCircle.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cstdlib>
#include <type_traits>

using namespace Vorn::Kernel;

namespace
{
// Puts a C-style interface over the kernel's Registry: callers hold integer tags, and each call
// looks the tag up and works on the Entity behind it. Apart from the memory, error and
// tracking-release calls and the helpers at the end, the functions run a lambda under Guard, which
// yields the error code, while Fail abandons the lambda. Creating calls fill an Entity with its
// class and payload and let Create issue the tag. Bodies carry their partition and topology lists
// themselves, so partition queries and deletions scan the bodies. Arrays given to callers are
// malloc-style memory released by the free functions here.
Registry& reg()
{
  return Registry::Get();
}

// A face's surface may come trimmed (or in another form the modeller classes as the same kind):
// the surface of the class is then made from what the modeller reads it as.
template <typename T> Handle(T) surfaceOf(QB_SURF_t surf, int cls)
{
  // Require checks the tag against the class the caller expects, so a cylinder's tag passed to
  // QB_PLANE_ask is refused here, before the cast is tried.
  const Entity& e     = reg().Require(surf, cls);
  Handle(T)     typed = Handle(T)::DownCast(e.surface);
  if (!typed.IsNull() || e.surface.IsNull())
    return typed;
  // The adaptor looks through wrappers: a plane inside a Geom_RectangularTrimmedSurface fails the
  // DownCast above but still reports GeomAbs_Plane here. The surface built from it is a temporary
  // for the caller to read; the registered entity keeps its own.
  const GeomAdaptor_Surface adaptor(e.surface);
  // The tests are "if constexpr" because the branches assign different handle types. With a plain
  // "if", the instance for Geom_Plane would also have to compile the cylinder and cone
  // assignments, and it could not.
  if constexpr (std::is_same_v<T, Geom_Plane>)
    if (adaptor.GetType() == GeomAbs_Plane)
      typed = new Geom_Plane(adaptor.Plane());
  if constexpr (std::is_same_v<T, Geom_CylindricalSurface>)
    if (adaptor.GetType() == GeomAbs_Cylinder)
      typed = new Geom_CylindricalSurface(adaptor.Cylinder());
  if constexpr (std::is_same_v<T, Geom_ConicalSurface>)
    if (adaptor.GetType() == GeomAbs_Cone)
      typed = new Geom_ConicalSurface(adaptor.Cone());
  // Reached with null when the adaptor reads the surface as another kind than T. Failing here lets
  // the ask functions use the handle straight away.
  if (typed.IsNull())
    Fail(QB_ERROR_wrong_class, "the surface is not of its class", surf);
  return typed;
}
} // namespace

// Releases the arrays handed out by calls such as QB_SESSION_ask_entities. It has to stay paired
// with the allocator behind HandOut and AllocArray, whose memory QB_ENTITY_track_r_f also returns
// with std::free. A null pointer does nothing.
void QB_MEMORY_free(void* memory)
{
  std::free(memory);
}

// A null pointer is answered with the code directly, without going through Guard.
QB_ERROR_code_t QB_ERROR_ask_last(QB_ERROR_sf_t* error)
{
  if (error == nullptr)
    return QB_ERROR_bad_argument;
  *error = reg().LastError();
  return QB_ERROR_no_errors;
}

void QB_ERROR_clear_last()
{
  reg().ClearLastError();
}

// The value is the modeller's fixed confusion distance, 1e-7, and not a setting of the session.
QB_ERROR_code_t QB_SESSION_ask_precision(double* precision)
{
  return Guard("QB_SESSION_ask_precision",
               [&]
               {
                 CheckOut(precision);
                 *precision = Precision::Confusion();
               });
}

QB_ERROR_code_t QB_SESSION_ask_general_topology(logical* general)
{
  return Guard("QB_SESSION_ask_general_topology",
               [&]
               {
                 CheckOut(general);
                 *general = reg().GeneralTopology();
               });
}

QB_ERROR_code_t QB_SESSION_set_general_topology(logical general)
{
  return Guard("QB_SESSION_set_general_topology", [&] { reg().SetGeneralTopology(general); });
}

// HandOut fills both the count and the array, and the array then belongs to the caller.
QB_ERROR_code_t QB_SESSION_ask_entities(int entity_class, int* n_entities, QB_ENTITY_t** entities)
{
  return Guard("QB_SESSION_ask_entities",
               [&] { HandOut(reg().Tags(entity_class), n_entities, entities); });
}

QB_ERROR_code_t QB_MARK_create(QB_MARK_t* mark)
{
  return Guard("QB_MARK_create",
               [&]
               {
                 CheckOut(mark);
                 *mark = reg().CreateMark();
               });
}

QB_ERROR_code_t QB_MARK_goto(QB_MARK_t mark)
{
  return Guard("QB_MARK_goto", [&] { reg().GotoMark(mark); });
}

QB_ERROR_code_t QB_MARK_ask_changed_entities(QB_MARK_t mark, int* n_entities,
                                             QB_ENTITY_t** entities)
{
  return Guard("QB_MARK_ask_changed_entities",
               [&] { HandOut(reg().ChangedSince(mark), n_entities, entities); });
}

QB_ERROR_code_t QB_MARK_delete(QB_MARK_t mark)
{
  return Guard("QB_MARK_delete", [&] { reg().DeleteMark(mark); });
}

QB_ERROR_code_t QB_ENTITY_ask_class(QB_ENTITY_t entity, int* entity_class)
{
  return Guard("QB_ENTITY_ask_class",
               [&]
               {
                 CheckOut(entity_class);
                 *entity_class = reg().Require(entity).cls;
               });
}

// Uses Find where QB_ENTITY_ask_class uses Require, so a dead or unknown tag is a normal answer of
// false and not an error.
QB_ERROR_code_t QB_ENTITY_is(QB_ENTITY_t entity, logical* is_entity)
{
  return Guard("QB_ENTITY_is",
               [&]
               {
                 CheckOut(is_entity);
                 *is_entity = reg().Find(entity) != nullptr;
               });
}

QB_ERROR_code_t QB_ENTITY_delete(int n_entities, const QB_ENTITY_t* entities)
{
  return Guard(
      "QB_ENTITY_delete",
      [&]
      {
        // A count of zero with a null array is accepted and deletes nothing; a null array is
        // refused only when the count says there is something to read.
        if (n_entities < 0 || (n_entities > 0 && entities == nullptr))
          Fail(QB_ERROR_bad_argument, "bad entity list");
        // All are checked first, so that a refused list deletes nothing.
        for (int i = 0; i < n_entities; ++i)
        {
          const Entity& e = reg().Require(entities[i]);
          // These tags are listed in their body's topology, so removing one alone would leave the
          // body pointing at an entity that is gone.
          if (e.cls == QB_CLASS_face || e.cls == QB_CLASS_edge || e.cls == QB_CLASS_vertex)
            Fail(QB_ERROR_wrong_class, "faces, edges and vertices go with their body", entities[i]);
          // The default partition must outlive everything else, since QB_ENTITY_ask_partition
          // falls back on it for entities that lead to no body.
          if (e.cls == QB_CLASS_partition && entities[i] == reg().DefaultPartition())
            Fail(QB_ERROR_wrong_class, "the session's partition cannot be deleted", entities[i]);
          // An attribute refers to its definition by tag. The check runs before anything is
          // killed, so a definition is refused even when the last attribute using it stands
          // earlier in the same list.
          if ((e.cls == QB_CLASS_attdef) && !reg().Tags(QB_CLASS_attrib).empty())
            for (tag_t a : reg().Tags(QB_CLASS_attrib))
              if (reg().Require(a).attdef == entities[i])
                Fail(QB_ERROR_wrong_class, "attribute definition still in use", entities[i]);
        }
        for (int i = 0; i < n_entities; ++i)
        {
          // A tag can be gone by the time its turn comes, because it was listed twice or went with
          // something before it. Given a partition followed by one of its bodies, the partition's
          // turn kills the body, and this test then skips it instead of letting Require fail
          // halfway through.
          if (reg().Find(entities[i]) == nullptr)
            continue;
          // A partition holds no list of its bodies, so they are found by scanning all bodies for
          // its tag. They go first, or they would be left naming a partition that no longer
          // exists.
          if (reg().Require(entities[i]).cls == QB_CLASS_partition)
            for (tag_t body : reg().Tags(QB_CLASS_body))
              if (reg().Require(body).partition == entities[i])
                reg().Kill(body);
          reg().Kill(entities[i]);
        }
      });
}

// Copies an entity with its attributes. Bodies are rebuilt with geometry of their own, and their
// faces, edges and vertices are matched one to one with the originals; other copyable classes get
// a duplicate of the registry entry. The options argument is not read.
QB_ERROR_code_t QB_ENTITY_copy_2(QB_ENTITY_t entity, const QB_ENTITY_copy_o_t*, QB_ENTITY_t* copy,
                                 QB_TRACK_r_t* tracking)
{
  return Guard("QB_ENTITY_copy_2",
               [&]
               {
                 CheckOut(copy);
                 const Entity& source = reg().Require(entity);
                 // Topology belongs to a body, attributes to what they are attached to, and the
                 // remaining classes here stand for groupings or definitions, so none of them is
                 // duplicated alone.
                 if (source.cls == QB_CLASS_face || source.cls == QB_CLASS_edge ||
                     source.cls == QB_CLASS_vertex || source.cls == QB_CLASS_attrib ||
                     source.cls == QB_CLASS_attdef || source.cls == QB_CLASS_partition ||
                     source.cls == QB_CLASS_list)
                   Fail(QB_ERROR_wrong_class, "entity cannot be copied on its own", entity);
                 if (source.cls != QB_CLASS_body)
                 {
                   // The duplicate shares the curve or surface object with the source, since
                   // handles are copied and not what they point to.
                   Entity e = source;
                   // The copied entry still names the source's own attributes. The list is emptied
                   // so that CopyAttribs below can give the new tag its own; otherwise both
                   // entities would claim the same ones.
                   e.attribs.clear();
                   e.geometry      = QB_ENTITY_null;
                   const tag_t tag = reg().Create(std::move(e));
                   reg().CopyAttribs(entity, tag);
                   *copy = tag;
                   // A lone entity has no parts to match up, so the tracking comes back empty, and
                   // releasing it is harmless.
                   if (tracking != nullptr)
                     *tracking = QB_TRACK_r_t{};
                   return;
                 }
                 // The flags ask for the geometry to be copied too, so later changes to one body's
                 // surfaces cannot reach the other, and for any triangulation to be left behind.
                 BRepBuilderAPI_Copy copier(source.shape, true, false);
                 const TopoDS_Shape  shape = copier.Shape();
                 const tag_t         body  = reg().NewBody(shape, source.partition);
                 reg().Modify(body).part   = source.part;
                 reg().CopyAttribs(entity, body);
                 const BodyTopology&            from = reg().Topology(entity);
                 std::vector<QB_TRACK_record_t> records;
                 // The source's lists are walked as faces, then edges, then vertices, each in its
                 // own order. The records therefore carry that order, which the rebuilding of the
                 // topology lists below depends on.
                 for (const auto* list : {&from.faces, &from.edges, &from.vertices})
                   for (tag_t sub : *list)
                   {
                     // The copier replaces each subshape by exactly one image, so the first entry
                     // of the list is the whole answer.
                     const TopoDS_Shape& image = copier.Modified(reg().Require(sub).shape).First();
                     const tag_t         product = reg().TagOf(body, image);
                     if (product == QB_ENTITY_null)
                       continue;
                     // Body attributes were copied above; those on single faces, edges and
                     // vertices need the matching product, so they are copied here.
                     reg().CopyAttribs(sub, product);
                     // Each record owns two one-element arrays, which are released only through
                     // QB_ENTITY_track_r_f.
                     QB_TRACK_record_t r{};
                     r.track                = QB_TOPOL_track_copy;
                     r.n_original_entities  = 1;
                     r.original_entities    = AllocArray<QB_ENTITY_t>(1);
                     r.original_entities[0] = sub;
                     r.n_product_entities   = 1;
                     r.product_entities     = AllocArray<QB_ENTITY_t>(1);
                     r.product_entities[0]  = product;
                     records.push_back(r);
                   }
                 // The copy lists its entities in the source's kernel order, whatever order the
                 // copier made.
                 {
                   // The lookup index is kept as NewBody made it and only the three lists are
                   // refilled. If the source lists faces 11, 12, 13 and their copies are 42, 40,
                   // 41, the new list reads 42, 40, 41, so the same position means the same face
                   // in both bodies.
                   auto topo   = std::make_shared<BodyTopology>();
                   topo->index = reg().Topology(body).index;
                   for (const QB_TRACK_record_t& r : records)
                   {
                     const int cls = reg().Require(r.product_entities[0]).cls;
                     (cls == QB_CLASS_face   ? topo->faces
                      : cls == QB_CLASS_edge ? topo->edges
                                             : topo->vertices)
                         .push_back(r.product_entities[0]);
                   }
                   reg().Modify(body).topology = topo;
                 }
                 *copy = body;
                 if (tracking != nullptr)
                 {
                   HandOut(records, &tracking->n_track_records, &tracking->track_records);
                 }
                 else
                 {
                   // The records hold allocated arrays even when the caller wants no tracking, so
                   // they are packed into a temporary and released at once.
                   QB_TRACK_r_t temp{};
                   HandOut(records, &temp.n_track_records, &temp.track_records);
                   QB_ENTITY_track_r_f(&temp);
                 }
               });
}

// Frees the two arrays inside each record before the record array that holds their pointers. The
// structure is reset afterwards, so a second call finds nothing to free.
QB_ERROR_code_t QB_ENTITY_track_r_f(QB_TRACK_r_t* tracking)
{
  if (tracking == nullptr)
    return QB_ERROR_no_errors;
  for (int i = 0; i < tracking->n_track_records; ++i)
  {
    std::free(tracking->track_records[i].original_entities);
    std::free(tracking->track_records[i].product_entities);
  }
  std::free(tracking->track_records);
  *tracking = QB_TRACK_r_t{};
  return QB_ERROR_no_errors;
}

QB_ERROR_code_t QB_TOPOL_track_r_f(QB_TRACK_r_t* tracking)
{
  return QB_ENTITY_track_r_f(tracking);
}

QB_ERROR_code_t QB_ENTITY_ask_partition(QB_ENTITY_t entity, QB_PARTITION_t* partition)
{
  return Guard("QB_ENTITY_ask_partition",
               [&]
               {
                 CheckOut(partition);
                 const Entity* e = &reg().Require(entity);
                 if (e->cls == QB_CLASS_partition)
                 {
                   *partition = entity;
                   return;
                 }
                 // Only a body's own partition is reported, so another entity is first traded for
                 // its owner. Whatever does not lead to a body in that single step gets the
                 // default partition.
                 if (e->cls != QB_CLASS_body && e->owner != QB_ENTITY_null)
                   if (const Entity* owner = reg().Find(e->owner); owner != nullptr)
                     e = owner;
                 *partition = e->cls == QB_CLASS_body ? e->partition : reg().DefaultPartition();
               });
}

QB_ERROR_code_t QB_PARTITION_create_empty(QB_PARTITION_t* partition)
{
  return Guard("QB_PARTITION_create_empty",
               [&]
               {
                 CheckOut(partition);
                 Entity e;
                 e.cls      = QB_CLASS_partition;
                 *partition = reg().Create(std::move(e));
               });
}

// Membership is stored on the body alone, so the answer is built by a scan of all bodies. An empty
// partition gives a count of zero.
QB_ERROR_code_t QB_PARTITION_ask_bodies(QB_PARTITION_t partition, int* n_bodies, QB_BODY_t** bodies)
{
  return Guard("QB_PARTITION_ask_bodies",
               [&]
               {
                 reg().Require(partition, QB_CLASS_partition);
                 std::vector<tag_t> result;
                 for (tag_t body : reg().Tags(QB_CLASS_body))
                   if (reg().Require(body).partition == partition)
                     result.push_back(body);
                 HandOut(result, n_bodies, bodies);
               });
}

QB_ERROR_code_t QB_BODY_change_partition(QB_BODY_t body, QB_PARTITION_t partition)
{
  return Guard("QB_BODY_change_partition",
               [&]
               {
                 reg().Require(body, QB_CLASS_body);
                 reg().Require(partition, QB_CLASS_partition);
                 // Writing the one tag completes the move, as no partition keeps a list that would
                 // need updating. Both tags are checked first, so a bad partition leaves the body
                 // where it was.
                 reg().Modify(body).partition = partition;
               });
}

QB_ERROR_code_t QB_POINT_create(const QB_POINT_sf_t* point_sf, QB_POINT_t* point)
{
  return Guard("QB_POINT_create",
               [&]
               {
                 CheckOut(point_sf);
                 CheckOut(point);
                 Entity e;
                 e.cls   = QB_CLASS_point;
                 e.point = ToPnt(point_sf->position);
                 *point  = reg().Create(std::move(e));
               });
}

QB_ERROR_code_t QB_POINT_ask(QB_POINT_t point, QB_POINT_sf_t* point_sf)
{
  return Guard("QB_POINT_ask",
               [&]
               {
                 CheckOut(point_sf);
                 point_sf->position = FromPnt(reg().Require(point, QB_CLASS_point).point);
               });
}

QB_ERROR_code_t QB_LINE_create(const QB_LINE_sf_t* line_sf, QB_CURVE_t* line)
{
  return Guard("QB_LINE_create",
               [&]
               {
                 CheckOut(line_sf);
                 CheckOut(line);
                 Entity e;
                 e.cls   = QB_CLASS_line;
                 // The axis is held as a unit direction, so its length is lost: a line made with
                 // axis (0, 0, 5) is read back by QB_LINE_ask as (0, 0, 1).
                 e.curve = new Geom_Line(ToPnt(line_sf->basis_set.location),
                                         ToDir(line_sf->basis_set.axis));
                 e.first = -Precision::Infinite();
                 e.last  = Precision::Infinite();
                 *line   = reg().Create(std::move(e));
               });
}

QB_ERROR_code_t QB_CIRCLE_create(const QB_CIRCLE_sf_t* circle_sf, QB_CURVE_t* circle)
{
  return Guard("QB_CIRCLE_create",
               [&]
               {
                 CheckOut(circle_sf);
                 CheckOut(circle);
                 const gp_Ax2 ax = ToAx2(&circle_sf->basis_set);
                 // Checked before the circle is built, so that a zero or negative radius gives an
                 // error naming the radius.
                 RequirePositive(circle_sf->radius, "circle radius");
                 Entity e;
                 e.cls   = QB_CLASS_circle;
                 e.curve = new Geom_Circle(ax, circle_sf->radius);
                 // The parameter is the angle in radians from the frame's X axis, and the range is
                 // one full turn.
                 e.first = 0.0;
                 e.last  = 2.0 * M_PI;
                 *circle = reg().Create(std::move(e));
               });
}

QB_ERROR_code_t QB_LINE_ask(QB_CURVE_t line, QB_LINE_sf_t* line_sf)
{
  return Guard("QB_LINE_ask",
               [&]
               {
                 CheckOut(line_sf);
                 Handle(Geom_Line) l =
                     Handle(Geom_Line)::DownCast(reg().Require(line, QB_CLASS_line).curve);
                 line_sf->basis_set = {FromPnt(l->Position().Location()),
                                       FromDir(l->Position().Direction())};
               });
}

QB_ERROR_code_t QB_CIRCLE_ask(QB_CURVE_t circle, QB_CIRCLE_sf_t* circle_sf)
{
  return Guard("QB_CIRCLE_ask",
               [&]
               {
                 CheckOut(circle_sf);
                 Handle(Geom_Circle) c =
                     Handle(Geom_Circle)::DownCast(reg().Require(circle, QB_CLASS_circle).curve);
                 circle_sf->basis_set = FromAx2(c->Position());
                 circle_sf->radius    = c->Radius();
               });
}

QB_ERROR_code_t QB_PLANE_ask(QB_SURF_t plane, QB_PLANE_sf_t* plane_sf)
{
  return Guard("QB_PLANE_ask",
               [&]
               {
                 CheckOut(plane_sf);
                 Handle(Geom_Plane) p = surfaceOf<Geom_Plane>(plane, QB_CLASS_plane);
                 // The surface's frame may be left-handed, while the basis set is filled from a
                 // right-handed one; Ax2() makes that conversion.
                 plane_sf->basis_set  = FromAx2(p->Position().Ax2());
               });
}

QB_ERROR_code_t QB_CYL_ask(QB_SURF_t cyl, QB_CYL_sf_t* cyl_sf)
{
  return Guard("QB_CYL_ask",
               [&]
               {
                 CheckOut(cyl_sf);
                 Handle(Geom_CylindricalSurface) c =
                     surfaceOf<Geom_CylindricalSurface>(cyl, QB_CLASS_cyl);
                 cyl_sf->basis_set = FromAx2(c->Position().Ax2());
                 cyl_sf->radius    = c->Radius();
               });
}

QB_ERROR_code_t QB_CONE_ask(QB_SURF_t cone, QB_CONE_sf_t* cone_sf)
{
  return Guard("QB_CONE_ask",
               [&]
               {
                 CheckOut(cone_sf);
                 Handle(Geom_ConicalSurface) c =
                     surfaceOf<Geom_ConicalSurface>(cone, QB_CLASS_cone);
                 cone_sf->basis_set  = FromAx2(c->Position().Ax2());
                 // This is the radius in the plane through the basis set's location, not at the
                 // apex. With radius 5 and a half-angle of 45 degrees, the cone has radius 7 at a
                 // height of 2 along its axis. The angle is in radians.
                 cone_sf->radius     = c->RefRadius();
                 cone_sf->semi_angle = c->SemiAngle();
               });
}

QB_ERROR_code_t QB_TRANSF_create(const QB_TRANSF_sf_t* transf_sf, QB_TRANSF_t* transf)
{
  return Guard(
      "QB_TRANSF_create",
      [&]
      {
        CheckOut(transf_sf);
        CheckOut(transf);
        const auto& m = transf_sf->matrix;
        // The bottom row must be 0 0 0 1. A scale given through the last element is refused as
        // well: 0.5 there is off by 0.5, far beyond the tolerance.
        if (std::abs(m[3][0]) > 1e-12 || std::abs(m[3][1]) > 1e-12 || std::abs(m[3][2]) > 1e-12 ||
            std::abs(m[3][3] - 1.0) > 1e-12)
          Fail(QB_ERROR_bad_transform, "projective transforms are not supported");
        // Rigid motions and reflections with a uniform positive scale keep a solid a solid; a
        // reflection (negative determinant) turns the body inside out, which the transform of a
        // body puts right by reversing its faces.
        double rows[3][3];
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c)
            rows[r][c] = m[r][c];
        // Rows of a rotation times a scale s are mutually perpendicular and all of squared length
        // s*s, so six dot products decide the matter. For a uniform scale of 2 the squares are 4
        // and the mixed products 0; stretching only Z by 2 gives 1, 1, 4 and is refused.
        auto dot = [&](int a, int b)
        { return rows[a][0] * rows[b][0] + rows[a][1] * rows[b][1] + rows[a][2] * rows[b][2]; };
        const double scale2 = dot(0, 0);
        // The tolerance grows with the squared scale but never drops below 1e-9. At scale 100 the
        // squares are 10000 and may differ by 1e-5.
        const double tol    = 1e-9 * std::max(1.0, scale2);
        // Written as a negated comparison so that a NaN in the first row, for which every
        // comparison is false, is refused too. The reflection diag(1, 1, -1) passes, since
        // squaring hides the sign.
        if (!(scale2 > 1e-24) || std::abs(dot(1, 1) - scale2) > tol ||
            std::abs(dot(2, 2) - scale2) > tol || std::abs(dot(0, 1)) > tol ||
            std::abs(dot(0, 2)) > tol || std::abs(dot(1, 2)) > tol)
          Fail(QB_ERROR_bad_transform,
               "matrix is not a rigid motion or reflection with a uniform positive scale");
        gp_Trsf t;
        try
        {
          // A negative determinant comes out as a rotation with a negative scale factor.
          t.SetValues(m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3],
                      m[2][0], m[2][1], m[2][2], m[2][3]);
        }
        catch (const Standard_Failure&)
        {
          // Turns the modeller's own exception into the transform error, so callers see one code
          // for a bad matrix whichever check catches it.
          Fail(QB_ERROR_bad_transform,
               "matrix is singular or not a rigid motion or reflection with uniform scale");
        }
        Entity e;
        e.cls    = QB_CLASS_transf;
        e.transf = t;
        *transf  = reg().Create(std::move(e));
      });
}

QB_ERROR_code_t QB_TRANSF_create_translation(const QB_VECTOR_t* translation, QB_TRANSF_t* transf)
{
  return Guard("QB_TRANSF_create_translation",
               [&]
               {
                 CheckOut(translation);
                 CheckOut(transf);
                 Entity e;
                 e.cls = QB_CLASS_transf;
                 e.transf.SetTranslation(ToVec(*translation));
                 *transf = reg().Create(std::move(e));
               });
}

QB_ERROR_code_t QB_TRANSF_ask(QB_TRANSF_t transf, QB_TRANSF_sf_t* transf_sf)
{
  return Guard("QB_TRANSF_ask",
               [&]
               {
                 CheckOut(transf_sf);
                 const gp_Trsf& t = reg().Require(transf, QB_CLASS_transf).transf;
                 // gp_Trsf counts rows and columns from 1, and its Value already includes the
                 // scale factor, so a scaled or mirrored matrix comes back as it was given. Entry
                 // [0][3], for instance, reads Value(1, 4), the X translation.
                 for (int r = 0; r < 3; ++r)
                   for (int c = 0; c < 4; ++c)
                     transf_sf->matrix[r][c] = t.Value(r + 1, c + 1);
                 transf_sf->matrix[3][0] = transf_sf->matrix[3][1] = transf_sf->matrix[3][2] = 0.0;
                 transf_sf->matrix[3][3]                                                     = 1.0;
               });
}

QB_ERROR_code_t QE_crlist(int list_class, QB_ENTITY_t* list)
{
  return Guard("QE_crlist",
               [&]
               {
                 CheckOut(list);
                 if (list_class != QB_CLASS_list)
                   Fail(QB_ERROR_wrong_class, "kernel lists are of class 10001");
                 Entity e;
                 e.cls = QB_CLASS_list;
                 *list = reg().Create(std::move(e));
               });
}

QB_ERROR_code_t QE_adinli(QB_ENTITY_t list, QB_ENTITY_t item)
{
  return Guard("QE_adinli",
               [&]
               {
                 reg().Require(list, QB_CLASS_list);
                 // The item's tag is stored as given and appended, so insertion order is the index
                 // order of QE_gtinli and the same tag may appear twice.
                 reg().Modify(list).items.push_back(item);
               });
}

QB_ERROR_code_t QE_lenlst(QB_ENTITY_t list, int* length)
{
  return Guard("QE_lenlst",
               [&]
               {
                 CheckOut(length);
                 *length = static_cast<int>(reg().Require(list, QB_CLASS_list).items.size());
               });
}

QB_ERROR_code_t QE_gtinli(QB_ENTITY_t list, int index, QB_ENTITY_t* item)
{
  return Guard("QE_gtinli",
               [&]
               {
                 CheckOut(item);
                 const Entity& l = reg().Require(list, QB_CLASS_list);
                 // Indexes start at zero: a list of three items accepts 0 to 2, and an empty list
                 // accepts none.
                 if (index < 0 || index >= static_cast<int>(l.items.size()))
                   Fail(QB_ERROR_bad_argument, "list index out of range", list);
                 *item = l.items[static_cast<std::size_t>(index)];
               });
}

QB_ERROR_code_t QE_delent(QB_ENTITY_t list)
{
  return Guard("QE_delent",
               [&]
               {
                 // The items are copied out because the nested deletions below change the registry
                 // while the loop is still running.
                 const std::vector<tag_t> items = reg().Require(list, QB_CLASS_list).items;
                 // Only nested lists are deleted with their parent; other items stay alive. A
                 // nested list entered twice is gone after its first turn, and Find then returns
                 // null for the second.
                 for (tag_t item : items)
                   if (const Entity* e = reg().Find(item); e != nullptr && e->cls == QB_CLASS_list)
                     QE_delent(item);
                 reg().Kill(list);
               });
}

// Gives the surface's normal at the point nearest to the position, which need not lie on the
// surface itself. The normal is the surface's own and is not flipped for the face; the optional
// sense tells the caller whether the face agrees with it.
QB_ERROR_code_t QE_outsur(QB_SURF_t surf, const QB_VECTOR_t* position, QB_VECTOR_t* normal,
                          logical* sense)
{
  return Guard("QE_outsur",
               [&]
               {
                 CheckOut(position);
                 CheckOut(normal);
                 const Entity& s = reg().Require(surf);
                 if (s.surface.IsNull())
                   Fail(QB_ERROR_wrong_class, "not a surface", surf);
                 GeomAPI_ProjectPointOnSurf projection(ToPnt(*position), s.surface);
                 if (projection.NbPoints() == 0)
                   Fail(QB_ERROR_modelling_failed, "point cannot be projected on the surface",
                        surf);
                 double u = 0, v = 0;
                 // A point may have several projections; on a cylinder, for example, both the near
                 // and the far side qualify. The parameters of the closest one are taken.
                 projection.LowerDistanceParameters(u, v);
                 gp_Pnt p;
                 gp_Vec du, dv;
                 s.surface->D1(u, v, p, du, dv);
                 *normal = FromDir(gp_Dir(du.Crossed(dv)));
                 if (sense != nullptr)
                 {
                   *sense = true;
                   // A surface with no owning face keeps the sense true. Where there is a face, a
                   // reversed orientation means its outward side is opposite to the normal
                   // returned.
                   if (const Entity* face = reg().Find(s.owner);
                       face != nullptr && face->cls == QB_CLASS_face)
                     *sense = face->shape.Orientation() != TopAbs_REVERSED;
                 }
               });
}

bool Vorn::QBPlus::EntityIsAlive(tag_t entity)
{
  return reg().Find(entity) != nullptr;
}

void Vorn::QBPlus::DeleteBrevikEntity(tag_t entity)
{
  // Null and dead tags are passed over, so callers may use this on tags that were never set or
  // have already gone.
  if (entity != QB_ENTITY_null && EntityIsAlive(entity))
    QB_ENTITY_delete(1, &entity);
}

void Vorn::QBPlus::DeleteBrevikEntityList(std::vector<tag_t>& entities)
{
  // Entities are deleted one at a time, so one refusal does not hold back the rest, as it would in
  // a single QB_ENTITY_delete call. Liveness is tested anew at each turn, because an earlier
  // deletion may have taken a later tag with it.
  for (tag_t entity : entities)
    DeleteBrevikEntity(entity);
  // The list is emptied whatever became of its entries, so the caller keeps no stale tags.
  entities.clear();
}
