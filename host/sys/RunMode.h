#pragma once
// How the host runs: the user's abort request of a long job and batch mode.
//
// The abort flag is set when the user asks to stop a long job (tests set it); a job clears it when
// it starts and looks at it between its steps. Batch mode: the host runs without a screen
// (camhost always does unless told otherwise), so nothing is shown.

void ABORT_clear_abort();
void ABORT_request_abort();
bool ABORT_ask_abort();

bool KOLT_in_batch();
void KOLT_set_batch(bool batch);
