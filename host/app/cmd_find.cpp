// camhost find PART.prt|FILE.step|FILE.brep [--ratio R]: the holes, bosses, pockets, slots and
// steps of every solid body,
// one line per feature: its class, where it opens and the direction into the material, its sizes
// under their record attribute names and its face count. A part lists in its own units; the
// bodies of a STEP file in the file's (inches or millimetres), those of a BREP file in millimetres.
// --ratio makes blind bores shallower than R diameters round pockets.
#include "Commands.h"

#include "fbm/MillingFeatureFinder.h"
#include "fbm/RoundFeatureFinder.h"
#include "kernel/FaceGraph.h"
#include "kernel/KernelBodies.h"
#include "kernel/KernelImport.h"
#include "kernel/qb.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <cstdlib>
#include <filesystem>

namespace Vorn::App
{
namespace
{
std::string lastKernelError()
{
  QB_ERROR_sf_t error{};
  QB_ERROR_ask_last(&error);
  return error.message;
}
} // namespace

int RunFind(Session& session, const std::vector<std::string>& args)
{
  std::string file;
  double      ratio = 0.0;
  for (std::size_t i = 0; i < args.size(); ++i)
  {
    char* end = nullptr;
    if (args[i] == "--ratio" && i + 1 < args.size() &&
        (ratio = std::strtod(args[i + 1].c_str(), &end)) > 0 && end && *end == '\0')
      ++i;
    else if (file.empty() && args[i].rfind("--", 0) != 0)
      file = args[i];
    else
      file.clear(), i = args.size();
  }
  if (file.empty())
  {
    std::fprintf(session.err,
                 "camhost: find takes a part, STEP or BREP file and optionally --ratio R\n");
    return 2;
  }
  try
  {
    std::vector<tag_t> bodies;
    double             kernelToPart = 1000.0;
    const char*        unit         = "mm";
    if (std::filesystem::path(file).extension() == ".prt")
    {
      const tag_t part    = PartFile::Load(file);
      bodies              = Kernel::AskPartBodies(part);
      double partToKernel = 0.001;
      PART_ask_ov_scale_factors(part, &kernelToPart, &partToKernel);
      unit = PART_ask_units(part) == 1 ? "inch" : "mm";
    }
    else
    {
      // A file made in inches lists in inches, as a part of that unit would.
      Kernel::ImportFileUnit fileUnit = Kernel::ImportFileUnit::Millimetre;
      if (Kernel::ImportBodies(file, bodies, &fileUnit) != 0)
      {
        std::fprintf(session.err, "camhost: %s\n", lastKernelError().c_str());
        return 1;
      }
      if (fileUnit == Kernel::ImportFileUnit::Inch)
      {
        kernelToPart = 1.0 / 0.0254;
        unit         = "inch";
      }
    }
    std::size_t total = 0, searched = 0;
    for (std::size_t b = 0; b < bodies.size(); ++b)
    {
      int type = 0;
      if (QB_BODY_ask_type(bodies[b], &type) != 0 || type != QB_BODY_type_solid)
        continue;
      std::shared_ptr<const Kernel::FaceGraph> graph;
      if (Kernel::AskFaceGraph(bodies[b], graph) != 0)
      {
        std::fprintf(session.err, "camhost: %s\n", lastKernelError().c_str());
        return 1;
      }
      Mfg::Core::RoundFinderOptions options;
      options.kernelToPart                  = kernelToPart;
      options.lengthToDiameterRatio         = ratio;
      const auto                      found = Mfg::Core::FindRoundFeatures(*graph, options);
      Mfg::Core::MillingFinderOptions milling;
      milling.kernelToPart = kernelToPart;
      for (const auto& f : found)
        milling.taken.insert(milling.taken.end(), f.faces.begin(), f.faces.end());
      const auto milled = Mfg::Core::FindMillingFeatures(*graph, milling);
      ++searched;
      total += found.size() + milled.size();
      std::fprintf(session.out, "body %zu: %zu faces, %zu features (%s)\n", b + 1,
                   graph->faces.size(), found.size() + milled.size(), unit);
      auto print = [&](const auto& feature)
      {
        const auto& r = feature.readings.front();
        std::fprintf(session.out, "  %s at (%g, %g, %g) into (%g, %g, %g):", r.className.c_str(),
                     r.frame.origin[0], r.frame.origin[1], r.frame.origin[2], r.frame.z[0],
                     r.frame.z[1], r.frame.z[2]);
        for (const auto& [name, value] : r.values)
          std::fprintf(session.out, " %s=%g", name.c_str(), value);
        std::fprintf(session.out, "; %zu faces%s\n", feature.faces.size(),
                     feature.readings.size() > 1 ? ", also from its other end" : "");
      };
      for (const auto& feature : found)
        print(feature);
      for (const auto& feature : milled)
        print(feature);
    }
    std::fprintf(session.out, "%zu features on %zu solid bodies of %s\n", total, searched,
                 file.c_str());
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  return 0;
}
} // namespace Vorn::App
