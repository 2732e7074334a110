/*
 * Holds the abort request and batch mode as two plain process-wide flags; batch mode starts on.
 */
#include "sys/RunMode.h"

namespace
{
bool g_abort = false;
bool g_batch = true;
} // namespace

void ABORT_clear_abort()
{
  g_abort = false;
}

void ABORT_request_abort()
{
  g_abort = true;
}

bool ABORT_ask_abort()
{
  return g_abort;
}

bool KOLT_in_batch()
{
  return g_batch;
}

void KOLT_set_batch(bool batch)
{
  g_batch = batch;
}
