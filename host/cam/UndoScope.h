#pragma once
// Vorn::Cam::OvUndoScope: a kernel rollback mark held by an object. The constructor makes the
// mark; rollback() returns the kernel to it (every creation, deletion and change made since is
// undone) and the mark stays usable; the destructor discards the mark and keeps the changes.
// OvAutoUndoScope rolls back in its destructor unless Keep() was called: the guard around kernel
// work whose failure must leave nothing behind.
//
// Marks nest: a scope made inside another must end first.

#include "kernel/qb.h"

namespace Vorn::Cam
{
class OvUndoScope
{
public:
  OvUndoScope();
  virtual ~OvUndoScope();
  OvUndoScope(const OvUndoScope&)            = delete;
  OvUndoScope& operator=(const OvUndoScope&) = delete;

  // Raises the kernel's error when the mark is gone.
  void rollback();

private:
  QB_MARK_t m_mark = 0;
};

class OvAutoUndoScope : public OvUndoScope
{
public:
  ~OvAutoUndoScope() override;
  void Keep() { m_keep = true; }

private:
  bool m_keep = false;
};
} // namespace Vorn::Cam
