#include "engine/Cam_FbmEngineOsUtils.h"

#include "engine/Cam_FbmEngine.h"
#include "sys/CamFile.h"
#include "sys/Environment.h"

#include <sstream>

namespace Vorn::Cam
{
namespace
{
const System::EnvironmentVariable& auxiliaryDir()
{
  static const System::EnvironmentVariable variable("TELV_CAM_AUXILIARY_DIR");
  return variable;
}

bool leavesDirectory(const std::string& name)
{
  if (name.empty() || name.front() == '/')
    return true;
  std::istringstream steps(name);
  std::string        step;
  while (std::getline(steps, step, '/'))
    if (step == "..")
      return true;
  return false;
}
} // namespace

FbmEngineOsUtils::FbmEngineOsUtils(FbmEngine* engine) : Vorn::Mfg::Core::FbmEngineOsUtils(engine)
{
  if (auxiliaryDir().IsSet())
    addDirectory(auxiliaryDir().GetValue().str());
}

FbmEngineOsUtils::~FbmEngineOsUtils()
{
  destroyCommand();
}

std::string FbmEngineOsUtils::fileLocate(const std::string& directory, const std::string& name)
{
  std::string result;
  if (leavesDirectory(name))
    return result;
  char* filename = CAM_FILE_make_filename(directory.c_str(), name.c_str());
  if (!filename)
    return result;
  char* location = nullptr;
  if (CAM_FILE_ask_location(filename, &location) == 0 && location)
    result = location;
  CAM_FILE_free(location);
  CAM_FILE_free(filename);
  return result;
}
} // namespace Vorn::Cam
