#include "cam/MachiningKnowledge.h"

#include "sys/Cfi.h"

namespace Vorn::Cam
{
bool MachiningKnowledge::IsFilePresent() const
{
  return IsLibrarySet() && CFI_is_file(m_sourceFilePath.utf8());
}
} // namespace Vorn::Cam
