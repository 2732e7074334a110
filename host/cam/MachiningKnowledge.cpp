/*
 * Checks that a path is set before asking the file system about a readable file.
 */
#include "cam/MachiningKnowledge.h"

#include "sys/Cfi.h"

#include <unistd.h>

namespace Vorn::Cam
{
bool MachiningKnowledge::IsFilePresent() const
{
  return IsLibrarySet() && CFI_is_file(m_sourceFilePath.utf8()) &&
         ::access(m_sourceFilePath.utf8(), R_OK) == 0;
}
} // namespace Vorn::Cam
