#pragma once
// The operating system as the engine library may use it. The engine library never opens a file,
// a library or a progress window itself: it asks the hooks object that the engine core installs
// (FbmEngineOsUtils), so the embedding application decides where files may come from and where
// progress and messages go. Texts are UTF-8. The virtual operations keep the order below.

#include <cstddef>
#include <memory>
#include <string>

class QivXmlDoc;

class IQivOsUtils
{
public:
  // Temporary places, each made at once and only for the caller (mode 0700 / 0600): a name that
  // someone else made first is never answered. Empty when none could be made.
  virtual std::string dirTmpName(const std::string& prefix)                      = 0;
  virtual std::string fileTmpName(const std::string& prefix)                     = 0;
  virtual std::string fileDirName(const std::string& path)                       = 0;
  virtual std::string fileBaseName(const std::string& path)                      = 0;
  virtual bool        fileExists(const std::string& path)                        = 0;
  virtual bool        fileRemove(const std::string& path)                        = 0;
  virtual bool        fileCopy(const std::string& from, const std::string& to)   = 0;
  virtual bool        fileRename(const std::string& from, const std::string& to) = 0;
  // Mode as access(2): 0 exists, 4 read, 2 write, 1 execute, or'ed.
  virtual bool fileAccess(const std::string& path, int mode) = 0;
  // Modules named by the engine library's data; see FbmEngineOsUtils for what is allowed.
  virtual void* loadModule(const std::string& name)                     = 0;
  virtual bool  unloadModule(void* module)                              = 0;
  virtual void* loadFunction(void* module, const std::string& function) = 0;
  virtual bool  isInterrupted()                                         = 0;
  virtual void  clearInterrupt()                                        = 0;
  virtual void  progressMeterMute(bool mute)                            = 0;
  virtual void  progressMeterStart(std::size_t steps, bool percent)     = 0;
  virtual void  progressMeterFinish()                                   = 0;
  virtual void  progressMeterUpdate(std::size_t steps, bool percent)    = 0;
  virtual void  progressMeterStatus(const std::string& text)            = 0;
  // Level 0 information, 1 warning, 2 error.
  virtual void logMessage(int level, const std::string& text)                            = 0;
  virtual void assertionFailed(const char* file, int line, const std::string& condition) = 0;
  virtual std::unique_ptr<QivXmlDoc> newXmlDoc()                                         = 0;
  // Event parsing and XSL transforms are not offered: both answer nothing.
  virtual void* newSaxParser()                     = 0;
  virtual bool  transformXmlDoc(const QivXmlDoc& doc, const std::string& stylesheet,
                                QivXmlDoc& result) = 0;
  // The library starts no threads: tasks run one after the other on the caller's thread, so
  // there is no task pool to hand out.
  virtual void* newConcurrentTasks() = 0;
  virtual ~IQivOsUtils()             = default;
  // The full path of a data file under a directory; empty when it cannot be found.
  virtual std::string fileLocate(const std::string& directory, const std::string& name) = 0;

protected:
  IQivOsUtils() = default;
};
