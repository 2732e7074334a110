// camhost sweeps OUT.prt IN.prt [--operation NAME]... [--version 0|1|2]: the tool sweep of each
// operation of a part (those named, every one when none is) in program order, kept as a "Tool Path
// Volume" record whose faces are labelled with the part faces they lie on, listed face by face
// with each version's label, and saved with the part as OUT.prt. An operation without a path has
// one generated; one whose sweep IN.prt holds is listed from that record. The labels are written by
// the matching scheme of the version given (2 when none is) and by the newest one, against the
// workpiece's part geometry (the part's solid bodies when the workpiece has none, as a user picks
// the part before machining it).
//
// Exit codes: 0 done, 1 an unreadable part or a failed run, 2 bad arguments or an operation the
// part does not have; nothing is written but on 0.
#include "Commands.h"

#include "cam/Ncgrp.h"
#include "cam/Setup.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Vorn::App
{
namespace
{
// The first geometry group (depth first below the geometry root) that can hold part geometry.
PARAM* workpieceOf(PARAM* group)
{
  for (PARAM* member : group->ask_member_list())
  {
    if (!dynamic_cast<NCGRP*>(member))
      continue;
    if (member->HasIndex(3000))
      return member;
    if (PARAM* below = workpieceOf(member))
      return below;
  }
  return nullptr;
}

} // namespace

// What a user does before machining a part: a workpiece without part geometry is given the part's
// solid bodies, so the sweeps are labelled against them.
void GiveWorkpieceThePart(tag_t part)
{
  SETUP* setup = SETUP_ask_setup_in_part(part);
  if (!setup)
    return;
  PARAM* workpiece = workpieceOf(setup->ask_root(SETUP_geometry_view));
  if (!workpiece || !workpiece->GetGeometry(3000, -1, -1).empty())
    return;
  std::vector<tag_t> solids;
  for (tag_t body : Kernel::AskPartBodies(part))
    if (int type = 0; QB_BODY_ask_type(body, &type) == 0 && type == QB_BODY_type_solid)
      solids.push_back(body);
  if (!solids.empty())
    workpiece->set_tag_vla(3000, solids);
}

int RunSweeps(Session& session, const std::vector<std::string>& args)
{
  std::vector<std::string> operations;
  std::vector<std::string> files;
  int                      version = 2;
  for (std::size_t i = 0; i < args.size(); ++i)
  {
    if (args[i] == "--operation" || args[i] == "--version")
    {
      if (i + 1 >= args.size())
      {
        std::fprintf(session.err, "camhost: %s needs a value\n", args[i].c_str());
        return 2;
      }
      const std::string& value = args[++i];
      if (args[i - 1] == "--operation")
        operations.push_back(value);
      else if (value == "0" || value == "1" || value == "2")
        version = value[0] - '0';
      else
      {
        std::fprintf(session.err, "camhost: --version takes 0, 1 or 2, not \"%s\"\n",
                     value.c_str());
        return 2;
      }
    }
    else if (args[i].rfind("--", 0) == 0)
    {
      std::fprintf(session.err, "camhost: sweeps has no option %s\n", args[i].c_str());
      return 2;
    }
    else
      files.push_back(args[i]);
  }
  if (files.size() != 2)
  {
    std::fprintf(session.err, "camhost: sweeps takes OUT.prt and IN.prt\n");
    return 2;
  }
  using SweepsFn = int (*)(unsigned, const char* const*, int, int);
  auto sweeps    = reinterpret_cast<SweepsFn>(session.library.Symbol("MF_record_tool_sweeps"));
  if (!sweeps)
  {
    std::fprintf(session.err, "camhost: the library has no tool-sweep job\n");
    return 1;
  }
  tag_t part = NULL_TAG;
  try
  {
    part = PartFile::Load(files[1]);
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  Part::Context::SetWorkPart(part);
  Part::Context::SetRootPart(part);
  StartFeatureRecognizer(session, part);
  GiveWorkpieceThePart(part);
  std::vector<const char*> names;
  for (const std::string& name : operations)
    names.push_back(name.c_str());
  const int listed = sweeps(part, names.data(), static_cast<int>(names.size()), version);
  if (listed == -2)
  {
    std::fprintf(session.err, "camhost: %s has no operation of the names given\n",
                 files[1].c_str());
    return 2;
  }
  if (listed < 0)
  {
    std::fprintf(session.err, "camhost: recording the tool sweeps failed\n");
    return 1;
  }
  try
  {
    PartFile::Save(part, files[0]);
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  std::fprintf(session.out, "%d tool sweeps, saved in %s\n", listed, files[0].c_str());
  return 0;
}
} // namespace Vorn::App
