#include "kernel/KernelImport.h"

#include "kernel/Registry.h"
#include "kernel/qb.h"

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace Vorn::Kernel
{
namespace
{
std::string extensionOf(const std::string& path)
{
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

TopoDS_Shape readShape(const std::string& path)
{
  if (!std::filesystem::is_regular_file(path))
    Fail(QB_ERROR_bad_argument, "no such file: " + path);
  const std::string ext = extensionOf(path);
  TopoDS_Shape      shape;
  if (ext == ".step" || ext == ".stp")
  {
    // The kernel works in metres; the reader converts from the file's own units into its
    // session unit, which is only set once the reader has set up its controller.
    STEPControl_Reader reader;
    Interface_Static::SetCVal("xstep.cascade.unit", "M");
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone)
      Fail(QB_ERROR_bad_text, "not a readable STEP file: " + path);
    reader.TransferRoots();
    shape = reader.OneShape();
  }
  else if (ext == ".brep" || ext == ".brp")
  {
    BRep_Builder builder;
    if (!BRepTools::Read(shape, path.c_str(), builder))
      Fail(QB_ERROR_bad_text, "not a readable BREP file: " + path);
  }
  else
    Fail(QB_ERROR_bad_argument, "import reads .step, .stp, .brep or .brp files, not " + path);
  if (shape.IsNull())
    Fail(QB_ERROR_bad_text, "the file holds no shape: " + path);
  return shape;
}
} // namespace

int ImportBodies(const std::string& path, std::vector<tag_t>& bodies)
{
  return Guard("ImportBodies",
               [&]
               {
                 const TopoDS_Shape        shape = readShape(path);
                 std::vector<TopoDS_Shape> pieces;
                 for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next())
                   pieces.push_back(it.Current());
                 if (pieces.empty())
                   pieces.push_back(shape);
                 for (const TopoDS_Shape& piece : pieces)
                   bodies.push_back(Registry::Get().NewBody(piece));
               });
}
} // namespace Vorn::Kernel
