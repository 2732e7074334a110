// Local operations: planar faces offset or swept in place, solids cut by a surface.
#include "kernel/OcctConvert.h"
#include "kernel/qb.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <ElSLib.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <deque>
#include <map>
#include <memory>

using namespace Vorn::Kernel;

namespace
{
Registry& reg()
{
  return Registry::Get();
}

// A shape maps to nothing if deleted, to itself if untouched, and otherwise to all its
// replacements. IsDeleted has to be asked first: an empty Modified list also comes back for an
// untouched shape, so a deleted one would otherwise be returned as its own image.
std::vector<TopoDS_Shape> imagesIn(BRepBuilderAPI_MakeShape& op, const TopoDS_Shape& input)
{
  std::vector<TopoDS_Shape> images;
  if (op.IsDeleted(input))
    return images;
  const TopTools_ListOfShape& modified = op.Modified(input);
  if (modified.IsEmpty())
    images.push_back(input);
  for (const TopoDS_Shape& s : modified)
    images.push_back(s);
  return images;
}

// The outward normal of a planar face; fails for any other face.
gp_Dir planarNormal(tag_t face)
{
  const TopoDS_Face f     = TopoDS::Face(reg().Require(face, QB_CLASS_face).shape);
  const auto        plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(f));
  if (plane.IsNull())
    Fail(QB_ERROR_modelling_failed, "only planar faces can be moved in place", face);
  const gp_Dir n = plane->Pln().Axis().Direction();
  // The plane's axis knows nothing of the face's orientation. On a reversed face the outside lies
  // the other way, so an axis of (0,0,1) gives (0,0,-1). The sign decides later whether a move
  // adds or removes material.
  return f.Orientation() == TopAbs_REVERSED ? n.Reversed() : n;
}

// One body's faces moved one after the other: the final shape and the history from the body's
// shape to it, each moved face passing to the far face of the material it swept.
struct FaceMoves
{
  tag_t                                                      body = QB_ENTITY_null;
  TopoDS_Shape                                               shape;
  // ops[k] and moved[k] describe the same step, so both lists must grow together. The operations
  // are kept after their results are taken because history() still queries them.
  std::vector<std::unique_ptr<BRepAlgoAPI_BooleanOperation>> ops;
  std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>         moved; // face before, its far face

  // Replays the steps in order, replacing the current shapes by their images in each one. A face
  // split in two by step 0 that loses one half in step 1 ends as one shape; an empty result means
  // nothing of the input survived. Before any move the input comes back unchanged.
  std::vector<TopoDS_Shape> history(const TopoDS_Shape& input) const
  {
    std::vector<TopoDS_Shape> current{input};
    for (std::size_t k = 0; k < ops.size(); ++k)
    {
      std::vector<TopoDS_Shape> next;
      for (const TopoDS_Shape& s : current)
      {
        // The moved face itself does not lead to the new position, as the boolean buries it or
        // cuts it away. Its identity therefore jumps to the far end of the prism, which the
        // operation knows as part of its tool. IsSame ignores orientation, so a face met reversed
        // still matches.
        if (s.IsSame(moved[k].first))
        {
          for (const TopoDS_Shape& far : imagesIn(*ops[k], moved[k].second))
            next.push_back(far);
          continue;
        }
        for (const TopoDS_Shape& image : imagesIn(*ops[k], s))
          next.push_back(image);
      }
      current = std::move(next);
    }
    return current;
  }

  // Earlier moves on the same body may have rebuilt this face, so it is first traced to its
  // present form. The members change only after the last check, so a refused move leaves them as
  // they were.
  void move(tag_t face, const gp_Vec& v)
  {
    const std::vector<TopoDS_Shape> now = history(reg().Require(face).shape);
    // An empty list is refused here as well: an earlier move may have removed the face altogether.
    if (now.size() != 1)
      Fail(QB_ERROR_modelling_failed, "an earlier move split the face", face);
    const TopoDS_Face current = TopoDS::Face(now.front());
    // The signed distance along the outward normal chooses the operation. With normal (0,0,1), a
    // move of (3,0,2) gives 2 and fuses, (3,0,-2) gives -2 and cuts, and (3,0,0) gives 0 and is
    // refused, since its prism would have no volume.
    const double      along   = v.Dot(gp_Vec(planarNormal(face)));
    if (std::abs(along) <= Precision::Confusion())
      Fail(QB_ERROR_bad_vector, "the move runs along the face", face);
    // The swept material from a copy of the face, so that the prism shares nothing with the body.
    BRepBuilderAPI_Copy   copy(current);
    BRepPrimAPI_MakePrism prism(copy.Shape(), v);
    if (!prism.IsDone())
      Fail(QB_ERROR_modelling_failed, "the face could not be swept", face);
    std::unique_ptr<BRepAlgoAPI_BooleanOperation> op;
    if (along > 0)
      op = std::make_unique<BRepAlgoAPI_Fuse>();
    else
      op = std::make_unique<BRepAlgoAPI_Cut>();
    TopTools_ListOfShape args, tools;
    args.Append(shape);
    tools.Append(prism.Shape());
    op->SetArguments(args);
    op->SetTools(tools);
    op->Build();
    if (!op->IsDone() || op->HasErrors())
      Fail(QB_ERROR_modelling_failed, "the face could not be moved", face);
    int nSolids = 0;
    // The count is 0 when a cut consumes the whole body and 2 or more when it falls into pieces.
    // One solid can still touch itself along an edge, which is why IsNonManifold is asked too.
    for (TopExp_Explorer it(op->Shape(), TopAbs_SOLID); it.More(); it.Next())
      ++nSolids;
    if (nSolids != 1 || IsNonManifold(op->Shape()))
      Fail(QB_ERROR_modelling_failed, "the move would cut the body apart or through", face);
    // The boolean wraps its result in a compound. The bare solid is taken out so that the next
    // move and the final body work on a solid again.
    TopExp_Explorer solid(op->Shape(), TopAbs_SOLID);
    shape = solid.Current();
    // LastShape is the face at the end of the sweep. It is stored beside the face as it was before
    // this step, because history() compares against that form and not against the body's first
    // one.
    moved.emplace_back(current, prism.LastShape());
    ops.push_back(std::move(op));
  }
};

// Works in three passes: check the faces and group them by body, compute every new shape, then
// rebind the bodies. Moves run in the order given, so a later face on the same body is traced
// through the earlier moves. No registry entry is rebound until all moves have succeeded.
void moveFaces(const std::vector<tag_t>& faces, const std::vector<gp_Vec>& moves, double tolerance,
               bool check, QB_TRACK_r_t* tracking, QB_TOPOL_local_r_t* results)
{
  if (!std::isfinite(tolerance) || tolerance < 0.0)
    Fail(QB_ERROR_bad_argument, "tolerance must be finite and not negative");
  std::deque<FaceMoves>        bodies; // never relocated: the moves hold their operations
  std::map<tag_t, std::size_t> index;
  for (tag_t face : faces)
  {
    const Entity& f = reg().Require(face, QB_CLASS_face);
    // The normal is dropped here; the call serves to refuse a face that is not planar before any
    // geometry is built.
    planarNormal(face);
    if (BodyTypeOf(reg().Require(f.owner).shape) != QB_BODY_type_solid)
      Fail(QB_ERROR_wrong_class, "the face is not of a solid body", face);
    if (!index.count(f.owner))
    {
      // The slot number is read before the element is added, so the first body gets 0, the second
      // 1, and so on.
      index[f.owner] = bodies.size();
      bodies.emplace_back();
      bodies.back().body  = f.owner;
      bodies.back().shape = reg().Require(f.owner).shape;
    }
  }
  // Every shape first: a refusal changes nothing.
  for (std::size_t i = 0; i < faces.size(); ++i)
    bodies[index[reg().Require(faces[i]).owner]].move(faces[i], moves[i]);
  bool valid = true;
  // The result feeds the status alone: the bodies are rebound below whether or not they pass. With
  // check off the analyzer is not run, and after one invalid body the remaining ones are skipped.
  for (const FaceMoves& b : bodies)
    valid = valid && (!check || BRepCheck_Analyzer(b.shape).IsValid());
  std::vector<QB_TRACK_record_t> records;
  for (const FaceMoves& b : bodies)
  {
    std::vector<tag_t> result{b.body};
    QB_TRACK_r_t       mine{};
    // The history callback borrows b together with its operations, so both must outlive this call.
    reg().Rebind(
        {b.body}, result, {b.shape}, [&b](const TopoDS_Shape& input) { return b.history(input); },
        tracking != nullptr ? &mine : nullptr);
    // Each body yields its own record array. The records are gathered into one list for the caller
    // and the per-body array is then released.
    for (int r = 0; r < mine.n_track_records; ++r)
      records.push_back(mine.track_records[r]);
    std::free(mine.track_records);
  }
  if (tracking != nullptr)
    HandOut(records, &tracking->n_track_records, &tracking->track_records);
  if (results != nullptr)
  {
    results->status = !check  ? QB_local_status_unchecked
                      : valid ? QB_local_status_ok
                              : QB_local_status_failed;
    HandOut(faces, &results->n_topols, &results->topols);
  }
}

// Copies the caller's array after refusing an empty, null or repeating one. For {4, 9, 4} the last
// entry matches the first and face 4 is reported. A repeat must not pass, since the face would be
// moved a second time from its new position.
std::vector<tag_t> faceList(int n, const QB_FACE_t* faces)
{
  if (n < 1 || faces == nullptr)
    Fail(QB_ERROR_bad_argument, "no faces");
  std::vector<tag_t> list(faces, faces + n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j)
      if (faces[i] == faces[j])
        Fail(QB_ERROR_bad_argument, "a face is given twice", faces[i]);
  return list;
}
} // namespace

QB_ERROR_code_t QB_TOPOL_local_r_f(QB_TOPOL_local_r_t* results)
{
  if (results != nullptr)
  {
    // The struct is cleared after the free, so a second call frees a null pointer, which does
    // nothing.
    std::free(results->topols);
    *results = QB_TOPOL_local_r_t{};
  }
  return QB_ERROR_no_errors;
}

QB_ERROR_code_t QB_FACE_offset_2(int n_faces, const QB_FACE_t* faces, const double* offsets,
                                 double tolerance, const QB_FACE_offset_o_t* options,
                                 QB_TRACK_r_t* tracking, QB_TOPOL_local_r_t* results)
{
  if (tracking != nullptr)
    *tracking = QB_TRACK_r_t{};
  // Outputs are reset before Guard runs, so a refused call leaves an empty result with a failed
  // status rather than whatever the caller had there.
  if (results != nullptr)
    *results = QB_TOPOL_local_r_t{QB_local_status_failed, 0, nullptr};
  return Guard("QB_FACE_offset_2",
               [&]
               {
                 CheckOut(offsets);
                 const std::vector<tag_t> list = faceList(n_faces, faces);
                 std::vector<gp_Vec>      moves;
                 for (int i = 0; i < n_faces; ++i)
                 {
                   // A negative offset is accepted and moves the face into the material. Zero has
                   // no direction, and NaN or infinity would spoil the prism.
                   if (!std::isfinite(offsets[i]) || offsets[i] == 0.0)
                     Fail(QB_ERROR_distance_le_0, "an offset must be finite and not 0", faces[i]);
                   // The normal has length 1, so the offset is the distance moved: normal (0,0,1)
                   // with -2 gives (0,0,-2), which move() turns into a cut.
                   moves.push_back(gp_Vec(planarNormal(faces[i])) * offsets[i]);
                 }
                 // Without options the result is checked.
                 const bool check = options == nullptr || options->local_check;
                 moveFaces(list, moves, tolerance, check, tracking, results);
               });
}

QB_ERROR_code_t QB_FACE_sweep(int n_faces, const QB_FACE_t* faces, QB_VECTOR_t path,
                              QB_TOPOL_local_r_t* results)
{
  if (results != nullptr)
    *results = QB_TOPOL_local_r_t{QB_local_status_failed, 0, nullptr};
  return Guard("QB_FACE_sweep",
               [&]
               {
                 const std::vector<tag_t> list = faceList(n_faces, faces);
                 const gp_Vec             v    = ToVec(path);
                 ToDir(path, "sweep vector");
                 // One vector serves all faces, yet each decides by its own normal. On a box from
                 // z 0 to 10 with path (0,0,5), the top fuses 10 to 15 and the bottom cuts 0 to 5,
                 // leaving a box from 5 to 15.
                 moveFaces(list, std::vector<gp_Vec>(list.size(), v), 0.0, true, nullptr, results);
               });
}

QB_ERROR_code_t QB_section_r_f(QB_section_r_t* results)
{
  if (results != nullptr)
  {
    std::free(results->first);
    std::free(results->second);
    *results = QB_section_r_t{};
  }
  return QB_ERROR_no_errors;
}

QB_ERROR_code_t QB_BODY_section_with_surf(QB_BODY_t body, QB_SURF_t surf,
                                          const QB_BODY_section_with_surf_o_t* options,
                                          QB_section_r_t*                      results)
{
  if (results != nullptr)
    *results = QB_section_r_t{};
  return Guard(
      "QB_BODY_section_with_surf",
      [&]
      {
        CheckOut(results);
        const Entity& b = reg().Require(body, QB_CLASS_body);
        const Entity& s = reg().Require(surf);
        if (s.surface.IsNull())
          Fail(QB_ERROR_wrong_class, "not a surface", surf);
        const int side = options != nullptr ? options->side : QB_section_keep_back;
        if (side != QB_section_keep_back && side != QB_section_keep_front)
          Fail(QB_ERROR_bad_argument, "unknown section side " + std::to_string(side));
        if (BodyTypeOf(b.shape) != QB_BODY_type_solid)
          Fail(QB_ERROR_wrong_class, "only solid bodies are sectioned", body);

        // The surface as a face reaching past the body on every side.
        Bnd_Box box;
        // False keeps any display mesh out of it, so the box comes from the exact geometry.
        BRepBndLib::Add(b.shape, box, false);
        // The box diagonal plus a margin of 1: a 3 by 4 by 12 body gives about 13 + 1 = 14.
        const double reach = std::sqrt(box.SquareExtent()) + 1.0;
        double       xmin, ymin, zmin, xmax, ymax, zmax;
        box.Get(xmin, ymin, zmin, xmax, ymax, zmax);
        const gp_Pnt centre(0.5 * (xmin + xmax), 0.5 * (ymin + ymax), 0.5 * (zmin + zmax));
        // The trimmed patch is centred on the surface point nearest the box centre, because the
        // surface's own parameter origin may lie far from the body. Without a projection the
        // parameters stay 0, 0.
        GeomAPI_ProjectPointOnSurf project(centre, s.surface);
        double                     uc = 0, vc = 0;
        if (project.NbPoints() > 0)
          project.LowerDistanceParameters(uc, vc);
        double u0, u1, v0, v1;
        s.surface->Bounds(u0, u1, v0, v1);
        // A periodic direction keeps its full range, while others are clipped to the window
        // without leaving the surface's bounds. An unbounded plane with uc 5 and reach 14 runs
        // from -9 to 19.
        if (!s.surface->IsUPeriodic())
          u0 = std::max(u0, uc - reach), u1 = std::min(u1, uc + reach);
        if (!s.surface->IsVPeriodic())
          v0 = std::max(v0, vc - reach), v1 = std::min(v1, vc + reach);
        BRepBuilderAPI_MakeFace cutter(s.surface, u0, u1, v0, v1, Precision::Confusion());
        if (!cutter.IsDone())
          Fail(QB_ERROR_modelling_failed, "the surface cannot cut", surf);

        // A splitter keeps the pieces from both sides of the tool, where a cut would drop
        // material, so one operation serves both result lists.
        BRepAlgoAPI_Splitter split;
        TopTools_ListOfShape args, tools;
        args.Append(b.shape);
        tools.Append(cutter.Face());
        split.SetArguments(args);
        split.SetTools(tools);
        split.Build();
        if (!split.IsDone() || split.HasErrors())
          Fail(QB_ERROR_modelling_failed, "the section failed", body);
        std::vector<TopoDS_Shape> front, back;
        for (TopExp_Explorer it(split.Shape(), TopAbs_SOLID); it.More(); it.Next())
        {
          GProp_GProps props;
          BRepGProp::VolumeProperties(it.Current(), props);
          const gp_Pnt               c = props.CentreOfMass();
          GeomAPI_ProjectPointOnSurf onSurface(c, s.surface);
          // A piece whose centre has no projection, or lands where the normal is undefined, stays
          // in back.
          bool                       inFront = false;
          if (onSurface.NbPoints() > 0)
          {
            double u = 0, v = 0;
            onSurface.LowerDistanceParameters(u, v);
            GeomLProp_SLProps at(s.surface, u, v, 1, 1e-9);
            // The side is the sign of the vector from the surface to the centre of mass, taken
            // along the surface normal. For the plane z = 0 with normal (0,0,1), a centre at
            // (0,0,3) gives 3 and is in front; at (0,0,-3) it is behind.
            inFront = at.IsNormalDefined() && gp_Vec(at.Value(), c).Dot(gp_Vec(at.Normal())) > 0.0;
          }
          (inFront ? front : back).push_back(it.Current());
        }
        // The kept side goes first, and with it the original body tag.
        const std::vector<TopoDS_Shape>& first  = side == QB_section_keep_back ? back : front;
        const std::vector<TopoDS_Shape>& second = side == QB_section_keep_back ? front : back;
        std::vector<TopoDS_Shape>        pieces(first);
        pieces.insert(pieces.end(), second.begin(), second.end());
        if (pieces.empty())
          Fail(QB_ERROR_modelling_failed, "the section left nothing", body);
        // The lists bodies and pieces run in parallel. Piece 0 inherits the existing tag, even
        // when the kept side is empty: then first is handed out empty and the original tag opens
        // second.
        std::vector<tag_t> bodies(pieces.size(), QB_ENTITY_null);
        bodies[0] = body;
        reg().Rebind(
            {body}, bodies, pieces,
            [&split](const TopoDS_Shape& input) { return imagesIn(split, input); }, nullptr);
        // The boundary between the lists is first.size(): with two kept pieces and one other,
        // entries 0 and 1 go to first and entry 2 to second.
        HandOut(std::vector<tag_t>(bodies.begin(), bodies.begin() + first.size()),
                &results->n_first, &results->first);
        HandOut(std::vector<tag_t>(bodies.begin() + first.size(), bodies.end()), &results->n_second,
                &results->second);
      });
}
