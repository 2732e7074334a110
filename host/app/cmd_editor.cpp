// camhost editor COMMAND REQUEST [PART.prt]: one command of the machining-knowledge editor run on
// a part (an empty millimetre part unless PART.prt is given) as the editor runs it, and its
// response printed. The work part's feature recogniser is started on the bundled knowledge first,
// as the host does before the editor's first question. The creation data of a command is the
// engine's base repository (a repository without content), which the dynamic customisation
// starts from. A set command that succeeds saves the part back to PART.prt.
//
// Exit codes: 0 the command ran, 1 it could not be made, could not execute the request or did not
// succeed (the response is then printed as it stands, empty for a request it cannot execute), 2
// the command line or the library was unusable.
#include "Commands.h"

#include "cam/CamSession.h"
#include "cam/Opr.h"
#include "cam/Templates.h"
#include "fbm/QivKnowledge.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"
#include "sys/Log.h"

#include <sstream>
#include <string>

namespace Vorn::App
{
namespace
{
// Results of the library's editor job.
constexpr int kDone          = 0;
constexpr int kNotCreated    = 1;
constexpr int kCannotRun     = 2;
constexpr int kExecuteFailed = 3;

void keepResponse(const char* response, void* clientData)
{
  *static_cast<std::string*>(clientData) = response ? response : "";
}

// The developer log's lines of the job, so the user sees why a request was refused.
void printDeveloperLog(Session& session)
{
  std::istringstream lines(System::Log::DeveloperLogText());
  for (std::string line; std::getline(lines, line);)
    if (!line.empty())
      std::fprintf(session.err, "camhost: %s\n", line.c_str());
}
} // namespace

int RunEditor(Session& session, const std::vector<std::string>& args)
{
  if (args.size() < 2 || args.size() > 3)
  {
    std::fprintf(session.err, "camhost: editor takes a command name, a request and optionally a "
                              "part file\n");
    return 2;
  }
  using JobFn =
      int (*)(unsigned, const char*, const char*, const char*, void (*)(const char*, void*), void*);
  auto run = reinterpret_cast<JobFn>(session.library.Symbol("MF_run_editor_command"));
  if (!run)
  {
    std::fprintf(session.err, "camhost: the library has no machining-knowledge editor\n");
    return 2;
  }
  using InitFn = void (*)();
  if (auto init = reinterpret_cast<InitFn>(session.library.Symbol("OBRIX_init_error_table")))
    init();
  const std::string& command = args[0];
  const std::string& request = args[1];
  try
  {
    const tag_t part =
        args.size() == 3 ? PartFile::Load(args[2]) : PART_create_part("editor", PART_millimetres);
    // The CAM session with its libraries and templates, as the editor finds it in the host.
    CAM_session* cam = CAM_session_ask_current();
    if (!cam)
      cam = CAM_session_start();
    if (!cam->AskToolLibrary() && !cam->AskMachineLibrary() && !cam->AskMaterialLibrary())
      cam->LoadLibraries();
    if (cam->AskOptions()->AskTemplateTypes(OPR::ThisClassId).empty())
      cam->AskOptions()->LoadTemplateSets(CAM_ask_library_directory() + "/templates");
    if (!StartFeatureRecognizer(session, part))
      std::fprintf(session.err, "camhost: the work part's knowledge engine did not start\n");
    System::Log::ClearDeveloperLog();
    const std::string data = QivDynObjectModel().saveKnowledgeLibraryToStr();
    std::string       response;
    const int         result =
        run(part, command.c_str(), request.c_str(), data.c_str(), &keepResponse, &response);
    printDeveloperLog(session);
    switch (result)
    {
    case kNotCreated:
      std::fprintf(session.err, "camhost: no editor command \"%s\" could be made\n",
                   command.c_str());
      return 1;
    case kCannotRun:
      std::fprintf(session.err, "camhost: %s cannot execute the request\n", command.c_str());
      return 1;
    case kExecuteFailed:
      std::fprintf(session.out, "%s\n", response.c_str());
      std::fprintf(session.err, "camhost: %s did not succeed\n", command.c_str());
      return 1;
    case kDone:
      std::fprintf(session.out, "%s\n", response.c_str());
      break;
    default:
      std::fprintf(session.err, "camhost: %s: unknown result %d\n", command.c_str(), result);
      return 1;
    }
    if (args.size() == 3 && command.find(".Set") != std::string::npos)
    {
      PartFile::Save(part, args[2]);
      std::fprintf(session.out, "saved in %s\n", args[2].c_str());
    }
  }
  catch (const Error::Exception& e)
  {
    const char* text = ERROR_decode(e.code());
    std::fprintf(session.err, "camhost: error %d: %s%s%s\n", e.code(), text ? text : "",
                 text && !e.message().empty() ? ": " : "", e.message().c_str());
    return 1;
  }
  return 0;
}
} // namespace Vorn::App
