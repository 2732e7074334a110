#pragma once
// The program's operating-system hooks of the engine. Beside the core's, they search data files
// also in the folder TELV_CAM_AUXILIARY_DIR names (data files only: modules and libraries are
// never taken from it), and locate data files through the host's CAM file services.

#include "fbm/FbmEngineOsUtils.h"

namespace Vorn::Cam
{
class FbmEngine;

class FbmEngineOsUtils : public Vorn::Mfg::Core::FbmEngineOsUtils
{
public:
  explicit FbmEngineOsUtils(FbmEngine* engine);
  ~FbmEngineOsUtils() override;

  // The path of the file name under directory; empty when there is no such regular file or the
  // name leaves the directory (an absolute name, a ".." step).
  std::string fileLocate(const std::string& directory, const std::string& name) override;
};
} // namespace Vorn::Cam
