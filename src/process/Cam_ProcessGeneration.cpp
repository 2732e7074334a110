// The rule-engine wrapper's life: loading the engine, starting it with its options and callback
// objects, rule selection, the run, release; error lines, the engine's messages and identifiers.
#include "process/Cam_ProcessGeneration.h"

#include "process/Cam_RecMemoryManager.h"
#include "process/Cam_RecOperationSystem.h"

#include "engine/Cam_FbmEngine.h"
#include "recognition/Cam_FeatureRecognizer.h"

#include "cam/CamModuleRoot.h"
#include "part/Part.h"
#include "rules/IRecAPI.h"
#include "sys/Assert.h"
#include "sys/CamFile.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/L10N.h"
#include "sys/Loader.h"
#include "sys/ProgressMeter.h"

#include <cstdio>
#include <sstream>

namespace Vorn::Cam
{
namespace
{
// The one output of every wrapper of the process; the last Init sets it.
ProcessGeneration::OutputCallback g_output = nullptr;

constexpr const char* kEntry            = "REC_API_get_interface";
// ReportRecError treats this status as an error but writes it only from verbosity 2 on.
constexpr int         kStatusNoValue    = 30006;
constexpr int         kRecNothingComputed = 30007;
constexpr std::size_t kLongLine         = 512;
// Room for the three dots: 509 + 3 = 512, the length at which a line counts as long.
constexpr std::size_t kLongLineKept     = 509;
constexpr const char* kSetAnnouncement  = "----- Set";
constexpr const char* kAllowIncomplete  = "TELV_CAM_ALLOW_INCOMPLETE_FEATURE_PROCESS";
constexpr const char* kMessageContext   = "Cam_ProcessGeneration";
constexpr const char* kWrongVectorSize  = "Wrong vector size for parameter %s";
constexpr std::size_t kVectorMessageMax = 256;

void write(const std::string& line)
{
  if (g_output)
    g_output(line.c_str());
}

// The feature recogniser's engine of the work part, made on demand; none without a root or
// recogniser (a host without recognition answers none rather than failing the start).
FbmEngine* workPartEngine()
{
  try
  {
    CAM_module_root* root = PART_establish_cam_module_root();
    // A recogniser of another class makes the cast give null, so it ends like a missing root: no
    // engine, and Init goes on without object model and rule library.
    auto*            recognizer =
        root ? dynamic_cast<FeatureRecognizer*>(root->GetFeatureRecognizer(true)) : nullptr;
    return recognizer ? recognizer->GetFbmEngine() : nullptr;
  }
  catch (const Error::Exception& error)
  {
    error.Acknowledge();
    return nullptr;
  }
}

// Anything but a work part with unit code 1 counts as millimetres, including no work part and a
// host error, so Init always has a unit to pass on.
bool isPartInInches()
{
  try
  {
    const tag_t part = CONTEXT_ask_work_part();
    return part != NULL_TAG && PART_ask_units(part) == 1;
  }
  catch (const Error::Exception& error)
  {
    error.Acknowledge();
    return false;
  }
}
} // namespace

ProcessGeneration::ProcessGeneration(const char* engineLibrary)
    : m_engineLibrary(engineLibrary ? engineLibrary : kEngineLibrary)
{
}

ProcessGeneration::~ProcessGeneration()
{
  // Terminate releases the engine and the callback objects; the destructor only lets go.
  m_pRecAPI         = nullptr;
  m_engine          = nullptr;
  m_operationSystem = nullptr;
  m_memoryManager   = nullptr;
}

ProcessGeneration::OutputCallback ProcessGeneration::GetOutputCallback()
{
  return g_output;
}

// Kinds 1 to 8 are their own type, the generator's finer kinds 9 to 16 share type 9, and the rest
// give 0. So 4 stays 4, 14 becomes 9 and 17 becomes 0.
int ProcessGeneration::ToRecObjectType(int kind)
{
  if (kind >= 1 && kind <= 8)
    return kind;
  if (kind >= 9 && kind <= 16)
    return 9;
  return 0;
}

int ProcessGeneration::ToParameterValueType(int valueType)
{
  return valueType >= 1 && valueType <= 6 ? valueType : 0;
}

std::string ProcessGeneration::LocateLibrary(const char* spec, const char* file)
{
  // The engine runs inside the host with the host's rights: it is taken from the host's library
  // directory only. A folder named through the environment ("$NAME") could put any library in its
  // place, so such a spec finds nothing.
  if (!spec || !*spec || *spec == '$' || !file || !*file)
    return std::string();
  char* name = CAM_FILE_make_filename(spec, file);
  if (!name)
    return std::string();
  char* location = nullptr;
  CAM_FILE_ask_location(name, &location);
  CAM_FILE_free(name);
  // The path is copied before the host's buffer is freed. A location still null after the lookup
  // gives the empty string that callers read as "not found".
  std::string path = location ? location : "";
  CAM_FILE_free(location);
  return path;
}

// Turns the library name into a file name, finds it in the host's binary directory, loads it and
// calls its entry point. Each step that fails gives null; the loader's reason is dropped, so the
// caller learns only that there is no engine.
IRecAPI* ProcessGeneration::GetRecAPIInterface(const char* library)
{
  const std::string file = ldr_library_file(library);
  const std::string dir  = System::SearchServices::LocateBinDirectory();
  const std::string path = dir.empty() ? std::string() : LocateLibrary(dir.c_str(), file.c_str());
  if (path.empty())
    return nullptr;
  std::string opened, reason;
  void*       entry = ldr_load(path.c_str(), kEntry, opened, reason);
  if (!entry)
    return nullptr;
  return reinterpret_cast<RecApiGetInterfaceFn>(entry)();
}

bool ProcessGeneration::LoadInterface()
{
  m_pRecAPI = GetRecAPIInterface(m_engineLibrary.c_str());
  return m_pRecAPI != nullptr;
}

// True means an error, so callers write "if (reportError(...)) return false". Without an engine it
// answers false, as for success, so a null interface has to be tested separately.
bool ProcessGeneration::reportError(int status, const std::string& context) const
{
  return ReportRecError(m_pRecAPI, m_verbosity, g_output, status, context.c_str());
}

// Only a missing interface or a refused recInitialize makes this fail. Errors from recPrepare and
// from the options are written to the output and the start goes on.
bool ProcessGeneration::Init(const char* knowledgeLibrary, int count, OutputCallback callback)
{
  g_output = callback;
  if (!m_pRecAPI)
    return false;
  m_engine = workPartEngine();
  if (g_output)
    write(std::string(" Knowledge library: ") + (knowledgeLibrary ? knowledgeLibrary : "") + "\n");
  if (m_operationSystem && m_memoryManager)
    ERROR_ASSERT_MSG(m_operationSystem == nullptr || m_memoryManager == nullptr,
                     "Expected NULL values for m_operationSystem and m_memoryManager by "
                     "recInitialize call");
  // Both objects belong to the wrapper while the engine works with their addresses. They stay
  // allocated when recInitialize fails, so Terminate is needed after a failed Init too.
  m_operationSystem = new RecOperationSystem();
  m_memoryManager   = new RecMemoryManager();

  if (reportError(m_pRecAPI->recInitialize(nullptr, count, &ProcessGeneration::MessageCallback,
                                           m_operationSystem, m_memoryManager)))
    return false;
  std::string prepared;
  reportError(m_pRecAPI->recPrepare(prepared));

  reportError(m_pRecAPI->recSetIntegerOption(2, 1));
  reportError(m_pRecAPI->recSetIntegerOption(3, 1));
  reportError(m_pRecAPI->recSetIntegerOption(4, 8));
  reportError(m_pRecAPI->recSetIntegerOption(5, 200));
  reportError(m_pRecAPI->recSetIntegerOption(6, 100003));
  reportError(m_pRecAPI->recSetDoubleOption(7, 0.78));

  // Object model and rule library come from the recogniser's engine of the work part; without one
  // the rule engine keeps what it has.
  if (m_engine)
  {
    m_pRecAPI->recSetObjectModel(m_engine->getRecGenObjectModel());
    m_pRecAPI->recSetRuleLibrary(m_engine->getRecGenMachiningRuleLibrary());
  }
  reportError(m_pRecAPI->recSetStringOption(8, isPartInInches() ? "inch" : "mm"));

  // Option 10 is touched only when the variable is set. "2" gives 2 and "yes" gives 0; a number
  // too large for int also gives 0, because the failed read resets the value.
  if (const char* allow = ENV_translate_variable(kAllowIncomplete))
  {
    std::istringstream in(allow);
    int                value = 0;
    if (!(in >> value))
      value = 0;
    reportError(m_pRecAPI->recSetIntegerOption(10, value));
  }
  return true;
}

void ProcessGeneration::SetVerbosity(int level)
{
  // Stored before the engine call, so an error from setting the option is already reported at the
  // new level.
  m_verbosity = level;
  reportError(m_pRecAPI->recSetIntegerOption(1, level));
}

bool ProcessGeneration::SelectRules(const std::vector<UString>& libraries)
{
  StringList names;
  names.reserve(libraries.size());
  for (const UString& library : libraries)
    names.push_back(library.utf8());
  const bool accepted = !reportError(m_pRecAPI->recSelectRules(names));
  ReadRulePackages();
  // Templates and class names found under the former rules no longer apply. The templates have to
  // be registered again before ComputeOperations, which takes its operation classes from
  // m_operationTemplates.
  m_operationTemplates.clear();
  m_geometryTemplates.clear();
  m_featureClasses.clear();
  m_toolClasses.clear();
  return accepted;
}

bool ProcessGeneration::ReadRulePackages()
{
  // Refills one pair of maps for an engine type. Both are emptied first, so a failed class query
  // leaves them empty rather than stale. A class without the attribute gets no entry, and these
  // failures are not reported.
  const auto read = [this](int type, std::map<std::string, std::string>& packages,
                           std::map<std::string, std::string>& revisions)
  {
    packages.clear();
    revisions.clear();
    StringList classes;
    if (m_pRecAPI->recGetClassNames(type, classes) != 0)
      classes.clear();
    for (const std::string& cls : classes)
    {
      std::string value;
      if (m_pRecAPI->recGetClassAttribute(type, cls.c_str(), "Package", value) == 0)
        packages[cls] = value;
      // Cleared so that the package text cannot pass for the revision.
      value.clear();
      if (m_pRecAPI->recGetClassAttribute(type, cls.c_str(), "PackageRevision", value) == 0)
        revisions[cls] = value;
    }
  };
  read(4, m_operationPackages, m_operationPackageRevisions);
  read(9, m_geometryPackages, m_geometryPackageRevisions);
  // Revisions alone do not count: a class must name a package.
  return !m_operationPackages.empty() || !m_geometryPackages.empty();
}

bool ProcessGeneration::ComputeOperations()
{
  // Reset before any early return, so a run that stops before computing does not show the result
  // of the previous one.
  m_nothingComputed = false;
  StringList keys;
  keys.reserve(m_operationTemplates.size());
  for (const auto& [key, part] : m_operationTemplates)
    keys.push_back(key);
  try
  {
    if (!m_pRecAPI)
      return false;
    if (reportError(m_pRecAPI->recSetOperationClasses(keys)))
      return false;
    const int status  = m_pRecAPI->recComputeOperations();
    // Kept apart from the return value because 30007 is still an error: the call then answers
    // false while NothingComputed answers true.
    m_nothingComputed = status == kRecNothingComputed;
    return !reportError(status);
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    // The decoded text is preferred; the exception's own message stands in when the code has none.
    const char* text = ERROR_decode(error.code());
    ReportException(error.code(), text ? text : error.message().c_str(), "Compute Operations");
    throw;
  }
}

// The engine goes first, since it was given the two callback objects and may use them until it is
// released. Every pointer is nulled, so a second call does nothing.
void ProcessGeneration::Terminate()
{
  if (m_pRecAPI)
    m_pRecAPI->recRelease();
  m_pRecAPI = nullptr;
  delete m_operationSystem;
  m_operationSystem = nullptr;
  if (m_memoryManager)
  {
    // The heap is destroyed only while the manager still has an area, and before the manager
    // itself is deleted.
    if (m_memoryManager->Area() != 0)
      m_memoryManager->destroyHeap();
    delete m_memoryManager;
  }
  m_memoryManager = nullptr;
}

bool ProcessGeneration::ReportRecError(IRecAPI* api, int verbosity, OutputCallback callback,
                                       int status, const char* context)
{
  if (!api || status == 0)
    return false;
  // The answer tells whether there was an error, not whether it was written. Status 30006 at
  // verbosity 1 returns true silently; at verbosity 2 it also gives a line.
  if (verbosity < 1 || (status == kStatusNoValue && verbosity < 2) || !callback)
    return true;
  const std::string line = std::string(context ? context : "") + " Error " +
                           std::to_string(status) + " : " + api->recGetErrorText(status);
  callback(line.c_str());
  return true;
}

bool ProcessGeneration::ReportRecError(IRecAPI* api, int verbosity, OutputCallback callback,
                                       int status)
{
  return ReportRecError(api, verbosity, callback, status, "");
}

// Takes no account of verbosity: an exception is written whenever an output callback is set.
void ProcessGeneration::ReportException(int code, const char* text, const char* context)
{
  if (g_output)
    write(std::string(context ? context : "") + " Error " + std::to_string(code) + " : " +
          (text ? text : ""));
}

bool ProcessGeneration::MessageCallback(const char* text)
{
  // Without an output the text is dropped whole, so the progress meter does not advance either.
  if (!g_output)
    return true;
  std::istringstream in(text ? text : "");
  std::string        line;
  while (std::getline(in, line))
  {
    // A line of 511 bytes passes unchanged, one of 512 is cut. A cut line skips the announcement
    // test below and so does not move the meter.
    if (line.size() >= kLongLine)
    {
      // Cut where a character ends, so that the listing never shows half a character.
      write(UString(line).to_locale_truncated(kLongLineKept) + "...");
      continue;
    }
    if (line.find(kSetAnnouncement) != std::string::npos)
      if (ProgressMeter* meter = ProgressMeter::GetInstance(nullptr))
        meter->AdvanceCurrentStep(1);
    write(line);
  }
  return true;
}

// An empty array is refused without a message, since nothing was read. With expected 3 and actual
// 2 a message is written and the answer is false; with expected 0 any non-empty array passes.
bool ProcessGeneration::CheckVectorSize(const char* parameter, int expected, int actual)
{
  if (actual == 0)
    return false;
  if (expected < 1 || expected == actual)
    return true;
  const char* format = System::L10N::Localize(kMessageContext, kWrongVectorSize, kWrongVectorSize,
                                              "a parameter of the rule engine has another number "
                                              "of values than the operation needs",
                                              nullptr);
  char        message[kVectorMessageMax];
  // Bounded by the buffer: a long parameter name is cut so that the message keeps to 255
  // characters and its terminator.
  std::snprintf(message, sizeof message, format, parameter ? parameter : "");
  MessageCallback(message);
  return false;
}

// "Lib:Hole Dia-1" becomes "Hole_Dia_1". The work is done in UTF-8, where each byte of a non-ASCII
// character is 128 or more, so such characters stay whole; the result goes back to the locale
// encoding.
std::string ProcessGeneration::MakeIdentifier(const char* name)
{
  std::string       text  = UString(name ? name : "").utf8();
  const std::size_t colon = text.rfind(':');
  if (colon != std::string::npos)
    text = text.substr(colon + 1);
  for (char& c : text)
  {
    // Plain char may be signed; without the cast, bytes above 127 would compare as negative and be
    // replaced by '_'.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 128 && !((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                        (byte >= '0' && byte <= '9')))
      c = '_';
  }
  return UString::FromUtf8(text).to_locale();
}
} // namespace Vorn::Cam
