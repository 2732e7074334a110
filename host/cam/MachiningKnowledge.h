#pragma once
// Vorn::Cam::MachiningKnowledge: the machining-knowledge library that the CAM session works with,
// known by the path of its source file (the knowledge library XML the engine loads rules and
// classes from).
//
// The session owns one; it names no library until a path is set. Setting a path does not read the
// file: the engine loads it when it needs it, and the interpreter of knowledge-library procedures
// derives the name of its definition file from it.

#include "sys/UString.h"

namespace Vorn::Cam
{
class MachiningKnowledge
{
public:
  // The absolute path of the library's source file; empty when no library is set.
  const UString& GetSourceFilePath() const { return m_sourceFilePath; }
  void           SetSourceFilePath(const UString& path) { m_sourceFilePath = path; }

  // The library-set query: a source file path is set.
  bool IsLibrarySet() const { return !m_sourceFilePath.empty(); }
  // The file-present query: the source file exists as a regular file the user can read.
  bool IsFilePresent() const;
  // The save-confirmation query: whether the user keeps a library just written. This host asks no
  // one; it answers what was recorded last, yes until a no is recorded.
  bool IsSaveConfirmed() const { return m_saveConfirmed; }
  void SetSaveConfirmation(bool keep) { m_saveConfirmed = keep; }

private:
  UString m_sourceFilePath;
  bool    m_saveConfirmed = true;
};
} // namespace Vorn::Cam
