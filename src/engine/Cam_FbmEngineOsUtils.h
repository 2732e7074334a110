#pragma once
// The program's operating-system hooks of the engine. Beside the core's, they search data files
// also in the folder TELV_CAM_AUXILIARY_DIR names (data files only: modules and libraries are
// never taken from it), locate data files through the host's CAM file services, and give the rule
// engine its script commands: the procedures that the knowledge library's own definition file
// declares, run on one interpreter object (RecTcl) that every later command reuses. A name the
// definition file does not declare gives no command; nothing else can be run.

#include "fbm/FbmEngineOsUtils.h"

namespace Vorn::Cam
{
class FbmEngine;
class RecTcl;

class FbmEngineOsUtils : public Vorn::Mfg::Core::FbmEngineOsUtils
{
public:
  explicit FbmEngineOsUtils(FbmEngine* engine);
  ~FbmEngineOsUtils() override;

  // The path of the file name under directory; empty when there is no such regular file or the
  // name leaves the directory (an absolute name, a ".." step).
  std::string fileLocate(const std::string& directory, const std::string& name) override;

  // The command that runs the procedure of that name; null when the knowledge library's script
  // does not declare it. The same command object serves every call, bound to the last name.
  IRecCommand* createCommand(const char* commandText) override;

  // A rule-engine command over one interpreter object, which it owns; without one every call
  // answers false.
  class RecCommand : public IRecCommand
  {
  public:
    explicit RecCommand(RecTcl* interpreter) : _interpreter(interpreter) {}
    ~RecCommand() override;
    RecCommand(const RecCommand&)            = delete;
    RecCommand& operator=(const RecCommand&) = delete;

    bool setInteger(const char* name, int value) override;
    bool setDouble(const char* name, double value) override;
    bool setString(const char* name, const char* value) override;
    bool getIntegerResult(int& result) override;
    bool getDoubleResult(double& result) override;
    bool getStringResult(std::string& result) override;

    RecTcl* getInterpreter() const { return _interpreter; }

  private:
    RecTcl* _interpreter;
  };

protected:
  void destroyCommand() override;
};
} // namespace Vorn::Cam
