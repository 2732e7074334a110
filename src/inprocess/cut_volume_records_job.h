#pragma once
// The host program's cut-volume record job: after the host asked for the cut volumes with
// cut-volume preview on (each in-process feature's record filed into its operation's groups),
// the setup's operations get their "Tool Path Volume" records and their groups are put in
// program order (Cam_IPWOperations.h).
//
// An entry with a C name, looked up by the host program after it loaded the library.

extern "C"
{
  // The number of operations of the part's setup in program order; -1 on failure (reported to
  // the host's error system), 0 for a part without setup.
  int MF_update_operation_records(unsigned part);
}
