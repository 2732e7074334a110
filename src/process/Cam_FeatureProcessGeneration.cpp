// The generator object: construction over the session's machining knowledge, options, mode,
// logging, and the reset and finalisation around every run.
#include "process/Cam_FeatureProcessGeneration.h"
#include "process/Cam_ProgramSequencer.h"

#include "process/Cam_FeatureGroupServices.h"

#include "cam/CamSession.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Param.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_FeatureProcessGeometryFactory.h"
#include "om/Update.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/L10N.h"
#include "sys/StatusArea.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace Vorn::Cam
{
namespace
{
// Callers can tell the two failures apart by code: the first is raised when the engine component
// is at fault, the second when the machining knowledge is.
constexpr int kErrorRuleEngine = 3935011;
constexpr int kErrorKnowledge  = 3935012;

// The level the environment asks for; read once per process.
const System::EnvironmentVariable& levelVariable()
{
  static const System::EnvironmentVariable variable("TELV_CAM_FEATURE_PROCESS");
  return variable;
}

// A code without text becomes "?", so the result can be formatted with %s without a null check.
std::string decoded(int code)
{
  const char* text = ERROR_decode(code);
  return text && *text ? text : "?";
}
} // namespace

IFeatureProcessFactory::~IFeatureProcessFactory() = default;

// The debug level must be settled before anything is logged, because LogLine compares against it.
// An exception raised here leaves the constructor, so the destructor body, and with it Finalize,
// does not run; the members already built are still destroyed.
FeatureProcessGeneration::FeatureProcessGeneration(LineCallback outputLine, LineCallback addLine)
    : m_outputLineCallback(outputLine), m_addLineCallback(addLine)
{
  // The variable may lower the level as well as raise it: "3" gives 3, and text that is not a
  // number gives 0 through atoi. The debug flag then lifts anything below 1 back to 1.
  m_debugLevel = 1;
  if (levelVariable().IsSet())
    m_debugLevel = std::atoi(levelVariable().GetValue().str().c_str());
  if (RDEBUG__enabled && RDEBUG_ask_flag("Cam_FeatureProcess", 0) == 1 && m_debugLevel < 1)
    m_debugLevel = 1;
  m_debug.Init(m_addLineCallback, m_debugLevel);

  m_groupKnowledgeLibrary.clear();
  m_knowledgeLibraryPath.clear();
  try
  {
    CAM_session* pSession = CAM_session_ask_current();
    ERROR_ASSERT(pSession != NULL);
    const MachiningKnowledge* knowledge = pSession ? pSession->AskMachiningKnowledge() : nullptr;
    if (!knowledge || !knowledge->IsLibrarySet())
      ERROR_RAISE(kErrorKnowledge, "%s", nat110("No machining knowledge specified"));
    m_knowledgeLibraryPath = knowledge->GetSourceFilePath().utf8();
  }
  catch (const Error::Exception& error)
  {
    // The line joins the decoded code and the message, as in "text (No machining knowledge
    // specified)". The bare throw passes the original exception on to whoever is making the
    // generator.
    std::string text = decoded(error.code());
    if (!error.message().empty())
      text += " (" + error.message() + ")";
    LogLine(0, nat110("Failed to retrieve Knowledge Library : %s"), text.c_str());
    throw;
  }
  Reset();
}

FeatureProcessGeneration::~FeatureProcessGeneration()
{
  m_templateGroup = nullptr;
  // Only a group this generator made is deleted: the group a feature process hands to
  // DoGenerateProcess is the host's and holds the user's features.
  deleteProcessFeatureGroup();
  m_featureGroupParent = nullptr;
  Finalize();
}

void FeatureProcessGeneration::deleteProcessFeatureGroup()
{
  // Both members are cleared whoever owns the group, so a second call finds nothing to delete.
  if (m_processFeatureGroup && m_ownsProcessFeatureGroup)
    UPDATE_log_object_to_delete(m_processFeatureGroup);
  m_processFeatureGroup     = nullptr;
  m_ownsProcessFeatureGroup = false;
}

// Option 0 is the sharing of equal features and option 1 their verification. Any other number
// changes nothing and gives false.
bool FeatureProcessGeneration::SetOption(int option, bool value)
{
  switch (option)
  {
  case 0:
    m_shareEqualFeatures = value;
    return true;
  case 1:
    m_verifyEqualFeatures = value;
    return true;
  default:
    return false;
  }
}

// Mode 0 turns both options on and mode 1 turns both off, overriding earlier SetOption calls. Any
// other mode, such as the default 2, leaves them as they are, so an option that should differ must
// be set after the mode.
void FeatureProcessGeneration::SetMode(int mode)
{
  m_mode = mode;
  if (mode == 0 || mode == 1)
  {
    SetOption(1, mode == 0);
    SetOption(0, mode == 0);
  }
}

bool FeatureProcessGeneration::SetRuleLibraries(const std::vector<UString>& libraries)
{
  m_ruleLibraries = libraries;
  return true;
}

const IQivRecRuleLibrary*
FeatureProcessGeneration::InitializeRuleEngine(const std::vector<unsigned>& features)
{
  if (!m_processGeneration.Init(m_knowledgeLibraryPath.c_str(), 1, m_addLineCallback))
  {
    // A knowledge file the engine cannot start over is not found as a knowledge library; without
    // one the engine component itself refused.
    if (!m_knowledgeLibraryPath.empty())
      ERROR_RAISE(kErrorKnowledge);
    ERROR_RAISE(kErrorRuleEngine, "%s", m_knowledgeLibraryPath.c_str());
  }
  return m_processGeneration.GetMachiningRuleLibrary(features);
}

namespace
{
// A formatted line handed to a sink; what the sink raises is reported and acknowledged, so a
// listing that cannot be written never stops the generation.
void sendFormatted(void (*sink)(const char*), const char* format, va_list args)
{
  // LogLine and ShowStatus share this one buffer, so a sink has to copy any text it wants to keep
  // beyond the call. A longer line is cut to 4095 bytes and the terminating null.
  static char buffer[4096];
  try
  {
    std::vsnprintf(buffer, sizeof buffer, format, args);
    sink(buffer);
  }
  catch (const Error::Exception& error)
  {
    // The caught exception is const, so a copy is stamped and reported. Exceptions of other types
    // are not caught here and reach the caller.
    Error::Exception copy = error;
    copy.Stamp(__FILE__, __LINE__);
    copy.Report();
    copy.Acknowledge();
  }
}
} // namespace

void FeatureProcessGeneration::LogLine(int level, const char* format, ...)
{
  // At level 1, lines of levels 0 and 1 pass and those of level 2 are dropped before any
  // formatting. The caller's arguments are evaluated either way, so costly ones need their own
  // level check.
  if (!m_outputLineCallback || !m_addLineCallback || m_debugLevel < level)
    return;
  va_list args;
  va_start(args, format);
  sendFormatted(m_addLineCallback, format, args);
  va_end(args);
}

// Status text depends neither on the debug level nor on the line callbacks.
void FeatureProcessGeneration::ShowStatus(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  sendFormatted(&mtStatusAreaImmediate, format, args);
  va_end(args);
}

void FeatureProcessGeneration::Banner(const char* text)
{
  const char*       translated = nat110(text);
  // The length counts bytes of the translated text. With 20 bytes each side gets (78 - 20) / 2 =
  // 29 dashes, 80 columns with the two blanks; 21 bytes give 28 dashes and 79 columns. The test
  // against 78 keeps the unsigned subtraction from wrapping on longer texts, which get no dashes.
  const std::size_t length     = std::string(translated).size();
  const std::string dashes(length < 78 ? (78 - length) / 2 : 0, '-');
  LogLine(0, "\n%s %s %s", dashes.c_str(), translated, dashes.c_str());
}

void FeatureProcessGeneration::monitor(int level, const char* label, bool keepRunning) const
{
  FeatureProcessDebug::MonitorPerformance(&m_debug, level, label, keepRunning);
}

// Clears what one run collects and puts the tool axis back to +Z. Options, mode, rule libraries
// and the feature group parent are left alone, so settings made before a run survive it.
void FeatureProcessGeneration::Reset()
{
  m_features.clear();
  m_acceptedFeatures.clear();
  m_toolClassQueries.clear();
  m_equalFeatures.clear();
  m_templateType.clear();
  m_templateSubtype  = UString();
  m_toolAxisType     = 29;
  m_toolAxis[0]      = 0.0;
  m_toolAxis[1]      = 0.0;
  m_toolAxis[2]      = 1.0;
  m_toolCountsFilled = false;
  m_solutionOperations.clear();
  m_solutionFeatures.clear();
  m_orientationDiffers.clear();
  m_unallocatedOperations.clear();
  m_mapFeaturesToTag.clear();
  m_skippedFeatureKeys.clear();
  m_toolCounts.clear();
  m_createdFeatureGroups.clear();
  m_createdOperations.clear();
  m_createdGeometryGroups.clear();
  m_geometryFeatureFrames.clear();
  m_pOngoingFeature     = nullptr;
  m_currentFeatureGroup = nullptr;
  // The interface is loaded only while the wrapper holds no engine, so repeated resets do not load
  // it again.
  if (!m_processGeneration.GetRuleEngine() && !m_processGeneration.LoadInterface())
    ERROR_RAISE(kErrorRuleEngine, "Unable to load component or unable to get required symbol");
}

// The solution lists and the maps of created objects are not cleared here, so they can still be
// read afterwards, until the next Reset. The destructor calls this too, so every step must
// tolerate being repeated.
bool FeatureProcessGeneration::Finalize()
{
  m_processGeneration.Terminate();
  m_features.clear();
  m_equalFeatures.clear();
  m_acceptedFeatures.clear();
  m_toolClassQueries.clear();
  m_groupReport.SetInactive();
  m_groupReport.Reset();
  m_templateGroup = nullptr;
  return true;
}

IFeatureProcessFactory*
CreateFeatureProcessFactory(FeatureProcessGeneration::LineCallback outputLine,
                            FeatureProcessGeneration::LineCallback addLine)
{
  // The nothrow form covers only a failed allocation. What the constructor raises, such as missing
  // machining knowledge, still reaches the caller, who owns the returned object.
  auto* generation = new (std::nothrow) FeatureProcessGeneration(outputLine, addLine);
  return generation;
}

IFeatureProcessGeneration*
CreateFeatureProcessGeneration(const PARAM*                           object,
                               FeatureProcessGeneration::LineCallback outputLine,
                               FeatureProcessGeneration::LineCallback addLine)
{
  // The object is tested first, so one of another kind costs no knowledge lookup and raises none
  // of the constructor's errors.
  if (!FeatureProcessGeometryFactory::IsFeatureProcessGeometry(object))
    return nullptr;
  return new FeatureProcessGeneration(outputLine, addLine);
}
} // namespace Vorn::Cam
