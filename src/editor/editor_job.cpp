/*
 * Runs a single editor command from creation to release and passes its response to a callback. The
 * creator makes the command from the creation data, the command judges the request, and only an
 * accepted request is executed and asked for its response. The result code and the callback text
 * are the two outputs; failures that throw reach neither.
 */
#include "editor/editor_job.h"

#include "editor/Cam_TzoCommandCreator.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <string>

extern "C" int MF_run_editor_command(unsigned part, const char* command, const char* request,
                                     const char* data, MF_editor_response_fn_t sink,
                                     void* clientData)
{
  using namespace Vorn;
  Part::Context::SetWorkPart(part);
  const UString name(command ? command : "");
  // The creator goes whatever happens, and with it the command, its engine and its file.
  struct Release
  {
    ~Release() { Cam::TzoCommandCreator::ReleaseInstance(); }
  } release;
  try
  {
    Cam::TzoCommandCreator* creator = Cam::TzoCommandCreator::GetInstance();
    if (!creator->CreateCommand(name, UString(data ? data : "")))
    {
      sink("", clientData);
      return MF_EDITOR_NOT_CREATED;
    }
    Cam::ITzoCommand* editorCommand = creator->GetCommand(name);
    int               result        = MF_EDITOR_CANNOT_RUN;
    std::string       response;
    if (editorCommand->CanExecute(UString(request ? request : "")))
    {
      result   = editorCommand->Execute() ? MF_EDITOR_DONE : MF_EDITOR_EXECUTE_FAILED;
      // Fetched after a failed execution too. A refused request skips this and leaves the text
      // empty.
      response = editorCommand->GetResponse().str();
    }
    // The response is already copied into a local string, so the command can go before the sink
    // reads it.
    creator->DeleteCommand(name);
    sink(response.c_str(), clientData);
    return result;
  }
  catch (const Error::Exception&)
  {
    // Passed on unchanged; the handler below would otherwise convert a host error a second time.
    throw;
  }
  catch (...)
  {
    // Only the host's errors reach the caller; anything else thrown becomes one.
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Rethrow();
  }
}
