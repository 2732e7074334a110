// camhost feature-manager PART.prt [--mcs MCS] [--select NAME]... [--collinear TOL
// [--across-bodies]] [--create TYPE] [--exits FILE.tcl]: what a user sees in the feature
// navigator of a part. The MCS filter of the setup (set to the machine coordinate system MCS
// first), every NC feature with its type, source kind, number of geometry groups and whether the
// filter's MCS reaches it, the selection of the features named, the collinear hole groups (holes
// on one axis, gaps not over TOL, on one body unless --across-bodies), the features made of TYPE
// on the part's bodies and the feature update listing when one was written. A part without a setup
// gets one: MCS_MILL with the part's own frame (tool axis +Z) holding a WORKPIECE. --exits names
// the customer's rule functions (a Tcl file of procedures, TELV_CAM_KBE_FUNCTION_FILE) that the
// exits around feature creation run; what they write to the listing log follows the listing.
// With --mcs or --create the part is saved again. Exit code 2 for an MCS, type or feature the
// part does not know (nothing is saved).
#include "Commands.h"

#include "cam/Ncgrp.h"
#include "cam/RuleLanguage.h"
#include "cam/Setup.h"
#include "om/Callback.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/Xform.h"
#include "sys/Error.h"
#include "sys/Log.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace Vorn::App
{
namespace
{
struct Request
{
  std::string              part, mcs, create, exits;
  std::vector<std::string> selected;
  double                   collinear    = -1.0;
  bool                     acrossBodies = false;
};

bool parse(const std::vector<std::string>& args, Request& request)
{
  for (std::size_t i = 0; i < args.size(); ++i)
  {
    const std::string& arg  = args[i];
    const bool         more = i + 1 < args.size();
    if (arg == "--mcs" && more)
      request.mcs = args[++i];
    else if (arg == "--select" && more)
      request.selected.push_back(args[++i]);
    else if (arg == "--collinear" && more)
    {
      char* end         = nullptr;
      request.collinear = std::strtod(args[++i].c_str(), &end);
      if (!end || *end || request.collinear < 0.0)
        return false;
    }
    else if (arg == "--across-bodies")
      request.acrossBodies = true;
    else if (arg == "--create" && more)
      request.create = args[++i];
    else if (arg == "--exits" && more)
      request.exits = args[++i];
    else if (arg.rfind("--", 0) != 0 && request.part.empty())
      request.part = arg;
    else
      return false;
  }
  return !request.part.empty() && (!request.acrossBodies || request.collinear >= 0.0);
}

// The setup a user's part gets on entering manufacturing here: MCS_MILL on the part's frame.
void ensureSetup(tag_t part)
{
  if (SETUP_ask_setup_in_part(part))
    return;
  Part::Context::SetWorkPart(part);
  SETUP* setup = SETUP_create();
  auto*  mcs   = static_cast<NCGRP*>(PARAM_create(NCGEOM_orient::ThisClassId, UString("MCS_MILL")));
  const tag_t frame = XFORM_create_doubles(part, 1, Math::Point3(0, 0, 0), Math::Vector3(1, 0, 0),
                                           Math::Vector3(0, 1, 0), 1.0);
  mcs->set_int_value(280, 0);
  mcs->set_eid_value(59, CSYSTEM_xform_create(part, 1, frame));
  setup->ask_root(SETUP_geometry_view)->insert(nullptr, mcs);
  mcs->insert(nullptr,
              static_cast<NCGRP*>(PARAM_create(MILL_geom::ThisClassId, UString("WORKPIECE"))));
}

void printRecognitionUpdate(int, void* data, void* clientData)
{
  struct Tags
  {
    int          count;
    const tag_t* tags;
  };
  std::fprintf(static_cast<std::FILE*>(clientData), "Feature Recognition Update: %d features\n",
               static_cast<const Tags*>(data)->count);
}
} // namespace

int RunFeatureManager(Session& session, const std::vector<std::string>& args)
{
  Request request;
  if (!parse(args, request))
  {
    std::fprintf(session.err,
                 "camhost: feature-manager takes PART.prt [--mcs MCS] [--select NAME]... "
                 "[--collinear TOL [--across-bodies]] [--create TYPE] [--exits FILE.tcl]\n");
    return 2;
  }
  using JobFn = int (*)(unsigned, const char*, const char* const*, int, double, int, const char*);
  auto run    = reinterpret_cast<JobFn>(session.library.Symbol("MF_run_feature_manager"));
  if (!run)
  {
    std::fprintf(session.err, "camhost: the library has no feature manager\n");
    return 2;
  }
  if (!request.exits.empty())
  {
    std::error_code ignored;
    ::setenv(KBE_function_file_setting,
             std::filesystem::absolute(request.exits, ignored).string().c_str(), 1);
  }
  try
  {
    const tag_t part = PartFile::Load(request.part);
    ensureSetup(part);
    if (!request.create.empty() && !StartFeatureRecognizer(session, part))
    {
      std::fprintf(session.err, "camhost: the feature recogniser does not start\n");
      return 1;
    }
    void* handle = CALLBACK_add_function(
        CALLBACK_ask_reason_number(CALLBACK_reason_feature_recognition_update),
        &printRecognitionUpdate, session.out);
    const std::size_t        logged = System::Log::SystemLogText().size();
    std::vector<const char*> selected;
    for (const std::string& name : request.selected)
      selected.push_back(name.c_str());
    ReportJobErrorsTo(session.err);
    const int status =
        run(part, request.mcs.empty() ? nullptr : request.mcs.c_str(), selected.data(),
            static_cast<int>(selected.size()), request.collinear, request.acrossBodies ? 1 : 0,
            request.create.empty() ? nullptr : request.create.c_str());
    ReportJobErrorsTo(nullptr);
    CALLBACK_remove_function(handle);
    // The exits' own lines of the listing log ("+++The DQ exit function ...").
    std::istringstream log(System::Log::SystemLogText().substr(logged));
    for (std::string line; std::getline(log, line);)
      if (line.rfind("+++", 0) == 0)
        std::fprintf(session.out, "%s\n", line.c_str());
    if (status == 0 && (!request.mcs.empty() || !request.create.empty()))
    {
      PartFile::Save(part, request.part);
      std::fprintf(session.out, "saved %s\n", request.part.c_str());
    }
    return status;
  }
  catch (const Error::Exception& e)
  {
    ReportJobErrorsTo(nullptr);
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
}
} // namespace Vorn::App
