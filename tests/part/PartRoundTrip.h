#pragma once
// Reading a saved part back the way a later session would, for the part layer's tests.

#include "om/ObjectStore.h"
#include "part/PartFile.h"

#include <filesystem>
#include <string>

namespace Vorn::Test
{
// Saves the part under the file name in the build folder, empties the session (every object goes,
// the class registry stays), reads the file back and removes it. Answers the part read back.
inline tag_t ReloadInFreshSession(tag_t part, const std::string& fileName)
{
  const std::string path = (std::filesystem::path(MF_BINARY_DIR) / fileName).string();
  PartFile::Save(part, path);
  OM::ResetSessionForTesting();
  const tag_t loaded = PartFile::Load(path);
  std::filesystem::remove(path);
  return loaded;
}
} // namespace Vorn::Test
