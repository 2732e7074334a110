// Writes hole_plate.step: a 120 x 40 x 20 mm plate with five holes along X whose faces carry names
// (ADVANCED_FACE('H1_WALL', ...)), the data that hole_plate.ferrowin.xml refers to. Not part of the
// build; regenerate with
//   g++ -std=c++17 -I/usr/include/opencascade make_hole_plate.cpp -o make_hole_plate \
//     -lTKernel -lTKMath -lTKG3d -lTKBRep -lTKTopAlgo -lTKPrim -lTKBO -lTKXSBase -lTKSTEP -lTKSTEPBase
//   ./make_hole_plate hole_plate.step
//
//   H1 x=12   blind hole dia 8, wall 12 deep, drill tip of 60 degrees
//   H2 x=36   counterbore dia 14 depth 6 over a through hole dia 8
//   H3 x=60   countersink dia 12 of 90 degrees over a through hole dia 6
//   H4 x=84   counterbore dia 12 depth 4, countersink of 90 degrees to dia 7, blind hole dia 7 to
//             z=5 with a 118 degree drill tip
//   H5 x=108  tapped drill dia 6.8 to z=5 (15 deep) with a 118 degree drill tip
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <STEPControl_Writer.hxx>
#include <StepRepr_RepresentationItem.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TransferBRep.hxx>
#include <TransferBRep_ShapeMapper.hxx>
#include <Transfer_FinderProcess.hxx>
#include <Transfer_SimpleBinderOfTransient.hxx>
#include <XSControl_TransferWriter.hxx>
#include <XSControl_WorkSession.hxx>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const double kPi = 3.14159265358979323846;

TopoDS_Shape revolved(double x, const std::vector<std::pair<double, double>>& rz)
{
  BRepBuilderAPI_MakePolygon polygon;
  for (const auto& [r, z] : rz)
    polygon.Add(gp_Pnt(x + r, 20.0, z));
  polygon.Close();
  BRepBuilderAPI_MakeFace face(polygon.Wire(), true);
  return BRepPrimAPI_MakeRevol(face.Face(), gp_Ax1(gp_Pnt(x, 20.0, 0.0), gp_Dir(0, 0, 1)), 2 * kPi)
      .Shape();
}

std::string nameOf(const TopoDS_Face& face)
{
  BRepAdaptor_Surface surface(face);
  Bnd_Box             box;
  BRepBndLib::Add(face, box);
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  const double cx   = 0.5 * (x0 + x1);
  const int    hole = static_cast<int>(std::lround((cx - 12.0) / 24.0)) + 1;
  const bool   nearHole = std::fabs(cx - (12.0 + 24.0 * (hole - 1))) < 0.5 && x1 - x0 < 20.0;
  const std::string h = "H" + std::to_string(hole) + "_";
  switch (surface.GetType())
  {
  case GeomAbs_Cylinder:
  {
    const double r = surface.Cylinder().Radius();
    if (hole == 2 && r > 6.0)
      return h + "CBORE";
    if (hole == 4 && r > 5.0)
      return h + "CBORE";
    return h + "WALL";
  }
  case GeomAbs_Cone:
    if (hole == 3 || (hole == 4 && z1 > 13.0))
      return h + "CSINK";
    return h + "TIP";
  case GeomAbs_Plane:
    if (nearHole && hole == 2)
      return h + "SHOULDER";
    if (z0 > 19.9)
      return "TOP";
    if (z1 < 0.1)
      return "BOTTOM";
    return "SIDE";
  default:
    return "OTHER";
  }
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
    return 2;
  const double t59 = std::tan(59.0 * kPi / 180.0);
  TopoDS_Shape plate = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 120.0, 40.0, 20.0).Shape();
  const std::vector<TopoDS_Shape> tools = {
      revolved(12.0, {{0, 21}, {4, 21}, {4, 8}, {0, 8 - 4 / std::tan(kPi / 6)}}),
      revolved(36.0, {{0, 21}, {7, 21}, {7, 14}, {4, 14}, {4, -1}, {0, -1}}),
      revolved(60.0, {{0, 21}, {7, 21}, {3, 17}, {3, -1}, {0, -1}}),
      revolved(84.0, {{0, 21}, {6, 21}, {6, 16}, {3.5, 13.5}, {3.5, 5}, {0, 5 - 3.5 / t59}}),
      revolved(108.0, {{0, 21}, {3.4, 21}, {3.4, 5}, {0, 5 - 3.4 / t59}}),
  };
  for (const TopoDS_Shape& tool : tools)
    plate = BRepAlgoAPI_Cut(plate, tool).Shape();

  STEPControl_Writer writer;
  if (writer.Transfer(plate, STEPControl_AsIs) != IFSelect_RetDone)
    return 1;
  const Handle(Transfer_FinderProcess) process =
      writer.WS()->TransferWriter()->FinderProcess();
  for (TopExp_Explorer it(plate, TopAbs_FACE); it.More(); it.Next())
  {
    const TopoDS_Face face   = TopoDS::Face(it.Current());
    Handle(Standard_Transient) entity;
    const Handle(TransferBRep_ShapeMapper) mapper = TransferBRep::ShapeMapper(process, face);
    if (!process->FindTypedTransient(mapper, STANDARD_TYPE(StepRepr_RepresentationItem), entity))
      continue;
    const std::string name = nameOf(face);
    Handle(StepRepr_RepresentationItem)::DownCast(entity)->SetName(
        new TCollection_HAsciiString(name.c_str()));
    std::printf("%s\n", name.c_str());
  }
  return writer.Write(argv[1]) == IFSelect_RetDone ? 0 : 1;
}
