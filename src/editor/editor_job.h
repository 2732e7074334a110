#pragma once
// The host program's editor job: one machining-knowledge editor command run on the work part in
// the editor's order (GetInstance, CreateCommand, GetCommand, CanExecute, Execute, GetResponse,
// DeleteCommand, ReleaseInstance), the response handed to the caller. `camhost editor` calls it.

// What the job answers.
enum MF_editor_result_e : int
{
  MF_EDITOR_DONE           = 0, // executed; the response is the command's
  MF_EDITOR_NOT_CREATED    = 1, // no command of that name could be made on the data
  MF_EDITOR_CANNOT_RUN     = 2, // the command cannot execute the request (empty response)
  MF_EDITOR_EXECUTE_FAILED = 3  // executed without success; the response is the command's
};

using MF_editor_response_fn_t = void (*)(const char* response, void* clientData);

// The part becomes the work part. data is the creation data of the command (the dynamic
// customisation's repository text). The response (UTF-8) goes to sink, also when it is empty.
// Host errors of the command reach the caller.
extern "C" int MF_run_editor_command(unsigned part, const char* command, const char* request,
                                     const char* data, MF_editor_response_fn_t sink,
                                     void* clientData);
