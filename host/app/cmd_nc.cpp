// camhost nc PART.prt [OUT.nc] [--group NAME] [--handler FILE.tcl]: the NC program of a part's
// setup, as the host postprocesses it with the session's postprocessor (the bundled 3-axis mill
// definition and its event handler unless --handler names another): the program view in program
// order, each operation's path and each program-order group as one unit (the library's output of
// groups), between the start and the end of the program. With --group only that program-order
// group's listing (the library's list of its path). Prints `event NAME` for each event the
// postprocessor raised, then the NC text, or `N lines in OUT.nc` when OUT.nc is given. A part
// without a setup or without the group named, a handler that is refused or fails, or an output
// that cannot be written end with the reason on stderr and exit code 2, and no OUT.nc is written
// (an older one stays as it was, except with --group: a group's listing starts by removing it);
// an unreadable part ends with 1.
#include "Commands.h"

#include "cam/CamSession.h"
#include "cam/Ncgrp.h"
#include "cam/Post.h"
#include "cam/PostData.h"
#include "cam/ProgramOutput.h"
#include "cam/Setup.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Vorn::App
{
namespace
{
void printEvent(void* data, const char* event, bool)
{
  std::fprintf(static_cast<std::FILE*>(data), "event %s\n", event);
}

NCGRP* findGroup(NCGRP* group, const std::string& name)
{
  for (PARAM* member : group ? group->ask_member_list() : std::vector<PARAM*>())
    if (auto* sub = dynamic_cast<NCGRP*>(member))
    {
      if (sub->ask_name().str() == name)
        return sub;
      if (NCGRP* found = findGroup(sub, name))
        return found;
    }
  return nullptr;
}

std::string temporaryOutput()
{
  const char* dir  = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/camhost_nc_XXXXXX";
  const int   fd   = mkstemp(name.data());
  if (fd < 0)
    return std::string();
  close(fd);
  return name;
}

std::size_t countLines(const std::string& file, std::string* text)
{
  std::ifstream     in(file, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  *text = content.str();
  return static_cast<std::size_t>(std::count(text->begin(), text->end(), '\n'));
}
} // namespace

int RunNc(Session& session, const std::vector<std::string>& args)
{
  std::vector<std::string> files;
  std::string              group, handler;
  bool                     usage = args.empty();
  for (std::size_t i = 0; i < args.size() && !usage; ++i)
  {
    if (args[i] == "--group" && i + 1 < args.size())
      group = args[++i];
    else if (args[i] == "--handler" && i + 1 < args.size())
      handler = args[++i];
    else if (args[i].rfind("--", 0) != 0 && files.size() < 2)
      files.push_back(args[i]);
    else
      usage = true;
  }
  if (usage || files.empty())
  {
    std::fprintf(session.err, "camhost: nc takes the part file, the NC file, --group NAME and "
                              "--handler FILE.tcl\n");
    return 2;
  }
  using InitFn = void (*)();
  if (auto init = reinterpret_cast<InitFn>(session.library.Symbol("OBRIX_init_error_table")))
    init();
  tag_t part = NULL_TAG;
  try
  {
    part = PartFile::Load(files[0]);
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  const bool        toFile = files.size() == 2;
  const std::string out    = toFile ? files[1] : temporaryOutput();
  MOM_POST*         mom    = nullptr;
  try
  {
    Part::Context::SetWorkPart(part);
    if (!CAM_session_ask_current())
      CAM_session_start();
    if (!handler.empty())
      MOM_POST_set_event_handler(handler);
    MOM_POST_set_session_event_listener(&printEvent, session.out);
    SETUP* setup = SETUP_ask_setup_in_part(part);
    if (!setup)
      ERROR_RAISE(CamHost::kErrorNoSetup, "the part %s has no setup", files[0].c_str());
    if (!group.empty())
    {
      NCGRP* found = findGroup(setup->ask_root(SETUP_program_view), group);
      const CAM_group_output_services_s& groups = CAM_ask_group_output_services();
      if (!found || !groups.isGroup || !groups.listPath || !groups.isGroup(found))
        ERROR_RAISE(CamHost::kErrorNoSetup, "the part %s has no program-order group %s",
                    files[0].c_str(), group.c_str());
      groups.listPath(found, 0, out.c_str());
    }
    else
    {
      mom = MOM_POST_create(MOM_POST_ask_event_handler(), MOM_POST_ask_current()->ask_file(), out);
      mom->set_var(181, PART_ask_filename_of_part(part).c_str());
      CAM_set_output_units(mom, part);
      const CAM_program_output_s result = CAM_output_program(setup, mom);
      MOM_POST_close(mom, true);
      mom = nullptr;
      std::fprintf(session.out, "%d operations, %d program-order groups\n", result.operations,
                   result.groups);
    }
  }
  catch (const Error::Exception& e)
  {
    MOM_POST_close(mom, false);
    if (!toFile)
      std::remove(out.c_str());
    std::fprintf(session.err, "camhost: error %d: %s\n", e.code(), e.message().c_str());
    return 2;
  }
  std::string       text;
  const std::size_t lines = countLines(out, &text);
  if (toFile)
    std::fprintf(session.out, "%zu lines in %s\n", lines, out.c_str());
  else
  {
    std::fputs(text.c_str(), session.out);
    std::remove(out.c_str());
  }
  return 0;
}
} // namespace Vorn::App
