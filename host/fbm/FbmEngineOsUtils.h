#pragma once
// The engine core's operating-system hooks: what the engine library (IQivOsUtils) and the rule
// engine (IRecMemory, IRecOperationSystem) are allowed to do outside their own memory.
//
//   - Files: temporary files and folders are made at once, exclusively, in the process's
//     temporary folder; a data file is located under the directory asked or, failing that, under
//     each directory of the search list, which serves data files only.
//   - Code: the engine library's modules are never loaded (loadModule answers null and logs why),
//     because a module named by a knowledge file would run whatever that file points at. The rule
//     engine's libraries (libOpen) are opened only from the host's own library directory, by a
//     plain file name; a name with a folder in it is refused.
//   - Progress goes to the host's current progress meter (none: nothing happens); messages to the
//     host's system log; failed assertions to the host's assertion facility.
//   - The rule engine's memory comes from one host memory area, made on the first block and
//     released as a whole by destroyHeap; allocatedBlocks counts what is alive in it.
//   - The rule engine's script commands are the embedding application's: the core makes none.
//
// Owned by the engine (FbmEngine::setOsUtils) and deleted with it.

#include "fbm/IQivOsUtils.h"
#include "rules/IRecAPI.h"

#include <map>
#include <string>
#include <vector>

namespace Vorn::Mfg::Core
{
class FbmEngine;

class FbmEngineOsUtils : public IQivOsUtils, public IRecMemory, public IRecOperationSystem
{
public:
  explicit FbmEngineOsUtils(FbmEngine* engine);
  ~FbmEngineOsUtils() override;
  FbmEngineOsUtils(const FbmEngineOsUtils&)            = delete;
  FbmEngineOsUtils& operator=(const FbmEngineOsUtils&) = delete;

  FbmEngine* getEngine() const { return _engine; }

  // IQivOsUtils
  std::string dirTmpName(const std::string& prefix) override;
  std::string fileTmpName(const std::string& prefix) override;
  std::string fileDirName(const std::string& path) override;
  std::string fileBaseName(const std::string& path) override;
  bool        fileExists(const std::string& path) override;
  bool        fileRemove(const std::string& path) override;
  bool        fileCopy(const std::string& from, const std::string& to) override;
  bool        fileRename(const std::string& from, const std::string& to) override;
  bool        fileAccess(const std::string& path, int mode) override;
  void*       loadModule(const std::string& name) override;
  bool        unloadModule(void* module) override;
  void*       loadFunction(void* module, const std::string& function) override;
  bool        isInterrupted() override;
  void        clearInterrupt() override;
  void        progressMeterMute(bool mute) override;
  void        progressMeterStart(std::size_t steps, bool percent) override;
  void        progressMeterFinish() override;
  void        progressMeterUpdate(std::size_t steps, bool percent) override;
  void        progressMeterStatus(const std::string& text) override;
  void        logMessage(int level, const std::string& text) override;
  void        assertionFailed(const char* file, int line, const std::string& condition) override;
  std::unique_ptr<QivXmlDoc> newXmlDoc() override;
  void*                      newSaxParser() override;
  bool                       transformXmlDoc(const QivXmlDoc& doc, const std::string& stylesheet,
                                             QivXmlDoc& result) override;
  void*                      newConcurrentTasks() override;
  std::string fileLocate(const std::string& directory, const std::string& name) override;

  // IRecMemory
  void* allocateOnHeap(std::size_t count, std::size_t size) override;
  void  free(void* block) override;
  bool  destroyHeap() override;

  // IRecOperationSystem
  std::string  getEnvironmentVariable(const char* name) override;
  bool         libOpen(const char* name) override;
  bool         libClose(const char* name) override;
  void*        libGetSymbol(const char* library, const char* symbol) override;
  IRecCommand* createCommand(const char* commandText) override;
  // The rule engine's progress and messages take the same way as the engine library's.
  void progressMeterStatus(const char* text) override;
  void logMessage(int level, const char* text) override;

  // The directories searched for data files, in order.
  const std::vector<std::string>& getDirectories() const { return _directories; }
  void addDirectory(const std::string& directory) { _directories.push_back(directory); }

  std::size_t allocatedBlocks() const { return _blocks; }

  // The host's library directory, the only place rule-engine libraries are opened from.
  static std::string HostLibraryDirectory();
  // Opens a library of that plain file name from the host's library directory; null with the
  // reason in error otherwise.
  static void* OpenHostLibrary(const std::string& name, std::string& error);
  // A new engine of the host's rule-engine library, loaded through the host's loader; null with
  // the reason ("PATH: why") otherwise.
  static IRecAPI* OpenRuleEngine(std::string& reason);

protected:
  // The current rule-engine command, kept for later requests; released by destroyCommand.
  IRecCommand* _curRecCommand = nullptr;
  // Releases the current command. The core makes no commands, so only a class that makes them
  // knows how to release one; the core's form just forgets it.
  virtual void destroyCommand();

private:
  FbmEngine*                   _engine;
  std::vector<std::string>     _directories;
  std::map<std::string, void*> _libraries;
  int                          _area        = 0;
  std::size_t                  _blocks      = 0;
  bool                         _muted       = false;
  bool                         _interrupted = false;
  std::size_t                  _openSteps   = 0;
};
} // namespace Vorn::Mfg::Core
