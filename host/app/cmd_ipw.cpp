// camhost ipw CAM.prt IPW.prt [--offset D]: the solid in-process workpiece of a CAM part's setup,
// calculated into the history of the IPW part and saved there. The IPW part is made when missing:
// a block of the box of the CAM part's solid bodies (grown by D on every side) and an extract of
// it named "Input Blank", the stock every operation's tool sweep is cut from. Each operation whose
// path is missing has one generated first; each operation's group (its tool sweep, an extract of
// it and the subtraction from the stock) is listed with the stock's volume after it.
//
// Exit codes: 0 done, 1 an unreadable part or a failed run, 2 bad arguments or an IPW part without
// its input feature (left untouched).
#include "Commands.h"

#include "kernel/BoundBox.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "modl/BlockParms.h"
#include "modl/CopyBody.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace Vorn::App
{
namespace
{
// A new IPW part whose input feature is the block of the CAM part's solid bodies' box, grown by
// offset (part units); NULL_TAG when the CAM part has no solid body.
tag_t makeIpwPart(tag_t cam, double offset, const std::string& name)
{
  std::vector<tag_t> solids;
  for (tag_t body : Kernel::AskPartBodies(cam))
    if (int type = 0; QB_BODY_ask_type(body, &type) == 0 && type == QB_BODY_type_solid)
      solids.push_back(body);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double       corner[3] = {}, lengths[3] = {};
  Part::Context::SetWorkPart(cam);
  if (solids.empty() || BOUNDBOX_ask_bounding_box_aligned(solids, identity, corner, lengths) != 0)
    return NULL_TAG;
  // The kernel's boxes enclose by its precision on every side; the blank is the part's box.
  double precision = 0.0;
  QB_SESSION_ask_precision(&precision);
  const double widened = precision / PART_ask_part_to_kernel_scale(cam);
  double       low[3], high[3];
  for (int i = 0; i < 3; ++i)
  {
    low[i]  = corner[i] + widened - offset;
    high[i] = corner[i] + lengths[i] - widened + offset;
  }
  const tag_t ipw =
      PART_create_part(name.c_str(), static_cast<PART_units_t>(PART_ask_units(cam)));
  const tag_t block = MODL_create_feature(
      ipw, BLOCK_feature_parms::ThisClassId,
      {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, low[2], high[0] - low[0], high[1] - low[1],
       high[2] - low[2]});
  MODL_update_part(ipw);
  tag_t extract = NULL_TAG;
  if (const int code = EXTRBDY_create_frec(ipw, {FREC_ask_body_of_frec(block)}, &extract))
    ERROR_RAISE(code, "the input blank could not be extracted");
  FREC_set_custom_name(extract, UString("Input Blank"));
  MODL_update_part(ipw);
  return ipw;
}
} // namespace

int RunIpw(Session& session, const std::vector<std::string>& args)
{
  std::vector<std::string> files;
  double                   offset = 0.0;
  for (std::size_t i = 0; i < args.size(); ++i)
  {
    if (args[i] == "--offset")
    {
      char* end = nullptr;
      if (i + 1 >= args.size() ||
          (offset = std::strtod(args[i + 1].c_str(), &end), end == args[i + 1].c_str() || *end) ||
          !std::isfinite(offset) || offset < 0.0)
      {
        std::fprintf(session.err, "camhost: --offset takes a distance of 0 or more\n");
        return 2;
      }
      ++i;
    }
    else if (args[i].rfind("--", 0) == 0)
    {
      std::fprintf(session.err, "camhost: ipw has no option %s\n", args[i].c_str());
      return 2;
    }
    else
      files.push_back(args[i]);
  }
  if (files.size() != 2)
  {
    std::fprintf(session.err, "camhost: ipw takes CAM.prt and IPW.prt\n");
    return 2;
  }
  using IpwFn = int (*)(unsigned, unsigned, double*);
  auto calculate = reinterpret_cast<IpwFn>(session.library.Symbol("MF_calculate_solid_ipw"));
  if (!calculate)
  {
    std::fprintf(session.err, "camhost: the library has no solid IPW job\n");
    return 1;
  }
  using InitFn = void (*)();
  if (auto init = reinterpret_cast<InitFn>(session.library.Symbol("OBRIX_init_error_table")))
    init();
  tag_t cam = NULL_TAG, ipw = NULL_TAG;
  try
  {
    cam = PartFile::Load(files[0]);
    Part::Context::SetWorkPart(cam);
    Part::Context::SetRootPart(cam);
    if (std::filesystem::exists(files[1]))
      ipw = PartFile::Load(files[1]);
    else
      ipw = makeIpwPart(cam, offset, std::filesystem::path(files[1]).stem().string());
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  if (ipw == NULL_TAG)
  {
    std::fprintf(session.err, "camhost: %s has no solid body to make the input blank of\n",
                 files[0].c_str());
    return 1;
  }
  Part::Context::SetWorkPart(cam);
  Part::Context::SetRootPart(cam);
  StartFeatureRecognizer(session, cam);
  GiveWorkpieceThePart(cam);
  double    volume = 0.0;
  const int count  = calculate(cam, ipw, &volume);
  if (count == -2)
  {
    const char* text = ERROR_decode(3935130);
    std::fprintf(session.err, "camhost: %s\n", text ? text : "no input feature");
    return 2;
  }
  if (count < 0)
  {
    std::fprintf(session.err, "camhost: calculating the solid IPW failed\n");
    return 1;
  }
  try
  {
    PartFile::Save(ipw, files[1]);
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  std::fprintf(session.out, "Input Blank volume=%.6f, %d operations, saved in %s\n", volume, count,
               files[1].c_str());
  return 0;
}
} // namespace Vorn::App
