#include "cam/UndoScope.h"

#include "sys/Error.h"

namespace Vorn::Cam
{
OvUndoScope::OvUndoScope()
{
  const QB_ERROR_code_t code = QB_MARK_create(&m_mark);
  if (code != QB_ERROR_no_errors)
    ERROR_RAISE(code, "The kernel refused a rollback mark");
}

OvUndoScope::~OvUndoScope()
{
  if (m_mark != 0)
    QB_MARK_delete(m_mark);
}

void OvUndoScope::rollback()
{
  const QB_ERROR_code_t code = QB_MARK_goto(m_mark);
  if (code != QB_ERROR_no_errors)
    ERROR_RAISE(code, "The kernel could not return to its rollback mark");
}

OvAutoUndoScope::~OvAutoUndoScope()
{
  if (!m_keep)
  {
    try
    {
      rollback();
    }
    catch (...)
    {
      // A destructor reports nothing: the mark is discarded by the base either way.
    }
  }
}
} // namespace Vorn::Cam
