/*
 * Gives the engine library and the rule engine their access to files, shared libraries, memory,
 * progress and logging, and plainly refuses some requests, such as loading modules. File failures
 * come back as an empty string or false, since the file system calls take an error code instead of
 * throwing. Shared libraries are kept by name: libOpen must come before libGetSymbol and libClose,
 * and the destructor closes what is still open. Memory blocks share one area that the first
 * allocation makes, and open progress steps are counted so that no more are finished than were
 * started.
 */
#include "fbm/FbmEngineOsUtils.h"

#include "fbm/QivXmlDoc.h"
#include "rules/RecEngineLoader.h"
#include "sys/Assert.h"
#include "sys/Environment.h"
#include "sys/Log.h"
#include "sys/Memory.h"
#include "sys/ProgressMeter.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Vorn::Mfg::Core
{
namespace
{
std::string tempRoot()
{
  const char* dir = std::getenv("TMPDIR");
  return (dir && *dir) ? std::string(dir) : std::string("/tmp");
}

// A prefix is a name part only: a folder in it would place the file elsewhere.
std::string safePrefix(const std::string& prefix)
{
  // "a/b" becomes "a_b". A null character is replaced too, because the C calls that receive the
  // path would end it there and miss the XXXXXX they fill in.
  std::string result;
  for (const char c : prefix)
    result += (c == '/' || c == '\0') ? '_' : c;
  return result.empty() ? std::string("fbm") : result;
}

// A relative name that stays below the directory it is joined to.
bool staysBelow(const std::string& name)
{
  if (name.empty() || name.front() == '/')
    return false;
  // Whole path parts are compared, so "a..b" passes while "x/../y" is refused even though it would
  // end up below the directory.
  for (const auto& part : fs::path(name))
    if (part == "..")
      return false;
  return true;
}

bool isRegularFile(const std::string& path)
{
  std::error_code error;
  return fs::is_regular_file(path, error);
}
} // namespace

FbmEngineOsUtils::FbmEngineOsUtils(FbmEngine* engine) : _engine(engine) {}

FbmEngineOsUtils::~FbmEngineOsUtils()
{
  for (auto& [name, handle] : _libraries)
    ::dlclose(handle);
  // The area is 0 if destroyHeap has already released it, so it is not freed twice.
  if (_area != 0)
    SM_free_area(_area);
}

std::string FbmEngineOsUtils::dirTmpName(const std::string& prefix)
{
  std::string pattern = tempRoot() + "/" + safePrefix(prefix) + "XXXXXX";
  // mkdtemp writes the chosen name over the XXXXXX in this buffer, so the pattern has to be
  // writable and is the result afterwards.
  if (!::mkdtemp(pattern.data()))
    return std::string();
  return pattern;
}

std::string FbmEngineOsUtils::fileTmpName(const std::string& prefix)
{
  std::string pattern = tempRoot() + "/" + safePrefix(prefix) + "XXXXXX";
  // mkstemp creates the file along with the name, so no other process can take the name in
  // between. Only the descriptor is closed; the empty file stays for the caller to open by name.
  const int   fd      = ::mkstemp(pattern.data());
  if (fd < 0)
    return std::string();
  ::close(fd);
  return pattern;
}

std::string FbmEngineOsUtils::fileDirName(const std::string& path)
{
  return fs::path(path).parent_path().string();
}

std::string FbmEngineOsUtils::fileBaseName(const std::string& path)
{
  return fs::path(path).filename().string();
}

bool FbmEngineOsUtils::fileExists(const std::string& path)
{
  std::error_code error;
  return fs::exists(path, error);
}

bool FbmEngineOsUtils::fileRemove(const std::string& path)
{
  std::error_code error;
  return fs::remove(path, error);
}

bool FbmEngineOsUtils::fileCopy(const std::string& from, const std::string& to)
{
  std::error_code error;
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
}

bool FbmEngineOsUtils::fileRename(const std::string& from, const std::string& to)
{
  std::error_code error;
  fs::rename(from, to, error);
  return !error;
}

bool FbmEngineOsUtils::fileAccess(const std::string& path, int mode)
{
  // The mask lets through only the read, write and execute bits. If none remains the mode is 0,
  // which is F_OK, and the call tests just for existence.
  return ::access(path.c_str(), mode & (R_OK | W_OK | X_OK)) == 0;
}

void* FbmEngineOsUtils::loadModule(const std::string& name)
{
  ERROR_lprintf("Engine module %s not loaded: modules are not loaded from knowledge data\n",
                name.c_str());
  return nullptr;
}

bool FbmEngineOsUtils::unloadModule(void*)
{
  return false;
}

void* FbmEngineOsUtils::loadFunction(void*, const std::string&)
{
  return nullptr;
}

bool FbmEngineOsUtils::isInterrupted()
{
  return _interrupted;
}

void FbmEngineOsUtils::clearInterrupt()
{
  _interrupted = false;
}

void FbmEngineOsUtils::progressMeterMute(bool mute)
{
  _muted = mute;
}

void FbmEngineOsUtils::progressMeterStart(std::size_t steps, bool percent)
{
  Cam::ProgressMeter* meter = _muted ? nullptr : Cam::ProgressMeter::GetInstance();
  if (!meter)
    return;
  if (percent)
    meter->StartSubStepPercent(static_cast<double>(steps));
  else
    meter->StartSubStep(steps);
  ++_openSteps;
}

void FbmEngineOsUtils::progressMeterFinish()
{
  // Muting is not asked about here, so a step opened before muting can still be closed.
  Cam::ProgressMeter* meter = Cam::ProgressMeter::GetInstance();
  // Only the steps this object opened are closed: the meter's own root step is never ended.
  if (!meter || _openSteps == 0)
    return;
  meter->EndCurrentStep();
  --_openSteps;
}

void FbmEngineOsUtils::progressMeterUpdate(std::size_t steps, bool percent)
{
  Cam::ProgressMeter* meter = _muted ? nullptr : Cam::ProgressMeter::GetInstance();
  if (!meter)
    return;
  if (percent)
    meter->SetCurrentStepPercent(static_cast<double>(steps));
  else
    meter->AdvanceCurrentStep(steps);
}

void FbmEngineOsUtils::progressMeterStatus(const std::string& text)
{
  if (!_muted && !text.empty())
    ERROR_lprintf("%s\n", text.c_str());
}

void FbmEngineOsUtils::logMessage(int level, const std::string& text)
{
  const char* kind = level >= 2 ? "ERROR: " : level == 1 ? "WARNING: " : "";
  ERROR_lprintf("%s%s\n", kind, text.c_str());
}

void FbmEngineOsUtils::assertionFailed(const char* file, int line, const std::string& condition)
{
  ERROR_assertion_failed(file ? file : "", line, "%s", condition.c_str());
}

std::unique_ptr<QivXmlDoc> FbmEngineOsUtils::newXmlDoc()
{
  return std::make_unique<QivXmlDoc>();
}

void* FbmEngineOsUtils::newSaxParser()
{
  return nullptr;
}

bool FbmEngineOsUtils::transformXmlDoc(const QivXmlDoc&, const std::string&, QivXmlDoc&)
{
  return false;
}

void* FbmEngineOsUtils::newConcurrentTasks()
{
  return nullptr;
}

std::string FbmEngineOsUtils::fileLocate(const std::string& directory, const std::string& name)
{
  if (!staysBelow(name))
    return std::string();
  // The caller's directory wins over the search list, whose directories are tried in the order
  // they were added. A folder of that name does not count as found.
  if (!directory.empty() && isRegularFile(directory + "/" + name))
    return directory + "/" + name;
  for (const std::string& dir : _directories)
    if (isRegularFile(dir + "/" + name))
      return dir + "/" + name;
  return std::string();
}

void* FbmEngineOsUtils::allocateOnHeap(std::size_t count, std::size_t size)
{
  // The product must not wrap round. With 64-bit sizes, count 2^33 and size 2^31 multiply to 2^64,
  // which wraps to 0; here 2^31 exceeds the quotient 2^31 - 1 and the request is refused. A count
  // of 0 skips the division.
  if (count != 0 && size > static_cast<std::size_t>(-1) / count)
    return nullptr;
  if (_area == 0)
    _area = SM_create_area("KT/REC", 16384);
  void* block = SM_calloc_in_area(_area, 1, count * size);
  if (block)
    ++_blocks;
  return block;
}

void FbmEngineOsUtils::free(void* block)
{
  if (_area == 0 || !block)
    return;
  SM_free_in_area(_area, block);
  --_blocks;
}

bool FbmEngineOsUtils::destroyHeap()
{
  if (_area != 0)
    SM_free_area(_area);
  // The blocks handed out so far are invalid from here on. Setting the area to 0 makes the next
  // allocateOnHeap create a new one.
  _area   = 0;
  _blocks = 0;
  return true;
}

std::string FbmEngineOsUtils::getEnvironmentVariable(const char* name)
{
  const char* value = name ? ENV_translate_variable(name) : nullptr;
  return value ? std::string(value) : std::string();
}

std::string FbmEngineOsUtils::HostLibraryDirectory()
{
  Dl_info info{};
  // Asks the dynamic linker which loaded file holds this very function; links are resolved below,
  // so the directory is the real one on disk.
  if (!::dladdr(reinterpret_cast<void*>(&FbmEngineOsUtils::HostLibraryDirectory), &info) ||
      !info.dli_fname)
    return std::string();
  std::error_code error;
  const fs::path  self = fs::canonical(info.dli_fname, error);
  return error ? std::string() : self.parent_path().string();
}

void* FbmEngineOsUtils::OpenHostLibrary(const std::string& name, std::string& error)
{
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
  {
    error = "library \"" + name + "\" refused: only a file name of the host's library directory";
    return nullptr;
  }
  const std::string dir = HostLibraryDirectory();
  if (dir.empty())
  {
    error = "the host's library directory is not known";
    return nullptr;
  }
  const std::string path = dir + "/" + name;
  ::dlerror();
  // The path contains a slash, so dlopen opens this file and does not search the library path for
  // it. RTLD_NOW makes unresolved functions fail here and not at a later call.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
  {
    // The error state was cleared before the attempt, so this text belongs to this dlopen.
    const char* why = ::dlerror();
    error           = path + ": " + (why ? why : "cannot be opened");
  }
  return handle;
}

IRecAPI* FbmEngineOsUtils::OpenRuleEngine(std::string& reason)
{
  return Vorn::Rules::LoadRuleEngine(Vorn::Rules::EngineLibrary, reason);
}

bool FbmEngineOsUtils::libOpen(const char* name)
{
  const std::string key = name ? name : "";
  // Opens are not counted: a second libOpen of the same name succeeds without loading again, and a
  // single libClose then ends it.
  if (_libraries.count(key))
    return true;
  std::string error;
  void*       handle = OpenHostLibrary(key, error);
  if (!handle)
  {
    logMessage(2, error);
    return false;
  }
  _libraries[key] = handle;
  return true;
}

// Pointers obtained through libGetSymbol must not be used after the library is closed.
bool FbmEngineOsUtils::libClose(const char* name)
{
  const auto it = _libraries.find(name ? name : "");
  if (it == _libraries.end())
    return false;
  ::dlclose(it->second);
  _libraries.erase(it);
  return true;
}

void* FbmEngineOsUtils::libGetSymbol(const char* library, const char* symbol)
{
  const auto it = _libraries.find(library ? library : "");
  if (it == _libraries.end() || !symbol)
    return nullptr;
  return ::dlsym(it->second, symbol);
}

IRecCommand* FbmEngineOsUtils::createCommand(const char*)
{
  return nullptr;
}

void FbmEngineOsUtils::progressMeterStatus(const char* text)
{
  // Building the string selects the other overload; passing the pointer on would call this one
  // without end. A null text becomes empty, which the other form drops.
  progressMeterStatus(std::string(text ? text : ""));
}

void FbmEngineOsUtils::logMessage(int level, const char* text)
{
  logMessage(level, std::string(text ? text : ""));
}

void FbmEngineOsUtils::destroyCommand()
{
  _curRecCommand = nullptr;
}
} // namespace Vorn::Mfg::Core
