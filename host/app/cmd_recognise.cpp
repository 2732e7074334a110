// camhost recognise OUT.prt [IN] [--type TYPE]...: what a user does who asks for the machining
// features of a part's bodies. IN is a part file, or a STEP or BREP file whose bodies go into a new
// millimetre part; without IN the example plate of camhost tag, untagged. The library's recogniser
// searches every solid body for the types given (all the knowledge's recognition-rule types and
// the stepped holes and pockets when none is), colours the features, names them and the part is
// saved as OUT.prt. The new features are listed as camhost features lists them, then the
// recogniser's status text. The knowledge is the bundled library; the feature data directory is
// TELV_CAM_FEATURE_DATA_DIR, the bundled one when unset. Errors the library reports are printed;
// when the run fails, no OUT.prt is written. With --legacy the older recognition runs instead, from
// the feature definitions of the data directory: the types are definition names, or "FACE" or
// "POCKET" (every definition name when none is given).
#include "Commands.h"

#include "kernel/KernelBodies.h"
#include "kernel/KernelImport.h"
#include "kernel/qb.h"
#include "modl/BlockParms.h"
#include "modl/BossParms.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"
#include "sys/StatusArea.h"

#include <cstdlib>
#include <filesystem>
#include <limits.h>
#include <unistd.h>

namespace Vorn::App
{
// The plate of camhost tag: two through holes, a counterbored hole and a boss, by its history.
unsigned BuildExamplePlate(const char* partName)
{
  const tag_t part = PART_create_part(partName, PART_millimetres);
  const tag_t base =
      MODL_create_feature(part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 80, 20});
  const auto hole = [&](int parmsClass, double x, std::vector<double> extra)
  {
    std::vector<double> values = {x, -15, 20, 0, 0, -1, 10, 0, 0, 1};
    values.insert(values.end(), extra.begin(), extra.end());
    return MODL_create_feature(part, parmsClass, values, base);
  };
  hole(SIMPLE_HOLE_PARMS::ThisClassId, -30, {});
  hole(SIMPLE_HOLE_PARMS::ThisClassId, 30, {});
  hole(CBORE_HOLE_PARMS::ThisClassId, 0, {18, 6});
  MODL_create_feature(part, BOSS_PARMS::ThisClassId, {0, 20, 20, 0, 0, 1, 16, 12}, base);
  std::vector<MODL_update_failure_t> failures;
  if (MODL_update_part(part, &failures) != 0)
    ERROR_RAISE(Modl::kErrorBadParameter, "the example part does not build");
  return part;
}

int RunRecognise(Session& session, const std::vector<std::string>& args)
{
  std::string              out, in;
  std::vector<std::string> types;
  bool                     legacy = false;
  for (std::size_t i = 0; i < args.size(); ++i)
  {
    if (args[i] == "--legacy")
      legacy = true;
    else if (args[i] == "--type" && i + 1 < args.size())
      types.push_back(args[++i]);
    else if (args[i].rfind("--", 0) != 0 && out.empty())
      out = args[i];
    else if (args[i].rfind("--", 0) != 0 && in.empty())
      in = args[i];
    else
      out.clear(), i = args.size();
  }
  if (out.empty())
  {
    std::fprintf(session.err, "camhost: recognise takes the part file to write, optionally the "
                              "part, STEP or BREP file to read, --legacy for the older "
                              "recognition and --type TYPE for each type\n");
    return 2;
  }
  using JobFn       = int (*)(unsigned, const char*, const char* const*, int);
  using LegacyJobFn = int (*)(unsigned, const char* const*, int);
  auto recognise    = reinterpret_cast<JobFn>(session.library.Symbol("MF_recognise_features"));
  auto older =
      reinterpret_cast<LegacyJobFn>(session.library.Symbol("MF_recognise_legacy_features"));
  if (!recognise || (legacy && !older))
  {
    std::fprintf(session.err, "camhost: the library has no recognition job\n");
    return 2;
  }
  const std::string knowledge = BundledKnowledgeFile();
  const auto        makePart  = [&]() -> unsigned
  {
    if (in.empty())
      return BuildExamplePlate("recognised_plate");
    if (std::filesystem::path(in).extension() == ".prt")
      return PartFile::Load(in);
    std::vector<tag_t> bodies;
    if (Kernel::ImportBodies(in, bodies) != 0)
    {
      QB_ERROR_sf_t error{};
      QB_ERROR_ask_last(&error);
      std::fprintf(session.err, "camhost: %s\n", error.message);
      return NULL_TAG;
    }
    const tag_t part =
        PART_create_part(std::filesystem::path(out).stem().string().c_str(), PART_millimetres);
    for (const tag_t body : bodies)
      Kernel::SetBodyPart(body, part);
    return part;
  };
  return RunFeatureJob(
      session, out, "recognition", makePart,
      [&](unsigned part, const char* const* names, int count) {
        return legacy ? older(part, names, count)
                      : recognise(part, knowledge.c_str(), names, count);
      },
      types);
}
} // namespace Vorn::App
