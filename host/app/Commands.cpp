/*
 * Holds the camhost command table with its lookup, and helpers for commands: locating the bundled
 * knowledge from the program's own path, parsing an axis, and running one library job on one part.
 * Library functions are fetched by symbol name at run time, so a missing export becomes a false, a
 * skipped step or an exit code. Errors reported during a job arrive through a callback that relies
 * on two file-level variables, a stream and a count; the stream must be set before the callback is
 * installed. The job helpers turn an Error::Exception into a message and exit code 1.
 */
#include "Commands.h"

#include "part/PartFile.h"
#include "sys/Error.h"
#include "sys/StatusArea.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace Vorn::App
{
// Works from the running executable's path, so the current directory matters only when that path
// cannot be read and the relative "data/fbm" is returned. For /opt/cam/bin/camhost the result is
// /opt/cam/bin/../data/fbm, with the ".." left in.
std::string BundledKnowledgeDir()
{
  char          buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0)
    return "data/fbm";
  // readlink writes no terminating null, so the string is built from the returned length.
  std::string self(buffer, static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/')) + "/../data/fbm";
}

bool StartFeatureRecognizer(Session& session, unsigned part)
{
  using StartFn = int (*)(unsigned, const char*);
  // Symbol answers an untyped address, null when the library is not open or lacks the name. The
  // cast is unchecked: StartFn has to match the exported function's real signature.
  auto start    = reinterpret_cast<StartFn>(session.library.Symbol("MF_start_feature_recognizer"));
  if (!start)
    return false;
  // The temporary string lives until start returns. Building it also sets the default data
  // directory variable, so that happens before the library function runs. The library answers 0
  // for success.
  return start(part, BundledKnowledgeFile().c_str()) == 0;
}

// Calling this can change the process environment. The final 0 given to setenv keeps a value that
// is already set, and such a value does not alter the returned path, which comes from the bundled
// folder alone.
std::string BundledKnowledgeFile()
{
  const std::string dir = BundledKnowledgeDir();
  ::setenv("TELV_CAM_FEATURE_DATA_DIR", (dir + "/").c_str(), 0);
  std::error_code ignored;
  // With the error_code overload a failure gives an empty path, and so an empty string, instead of
  // a filesystem exception. The relative fallback folder is resolved against the current
  // directory. Whether the file exists is not tested.
  return std::filesystem::absolute(dir + "/machining_knowledge.xml", ignored).string();
}

namespace
{
// Stream for printJobError, whose parameters cannot carry one. It must be non-null whenever the
// sink is installed, since the callback prints to it unchecked.
std::FILE* g_jobErrors   = nullptr;
// Only RunFeatureJob resets and reads this, but reports printed through ReportJobErrorsTo add to
// it too, hence the reset before each job.
int        g_jobReported = 0;
void       printJobError(int code, const char*, int, const char* message)
{
  ++g_jobReported;
  const char* text = ERROR_decode(code);
  // The inner colon needs both a decoded text and a non-empty message: "Bad tool" and "T5" give
  // "Bad tool: T5", while a null text leaves just the message. Null pointers are replaced by ""
  // because %s must not receive null.
  std::fprintf(g_jobErrors, "camhost: error %d: %s%s%s\n", code, text ? text : "",
               text && message && *message ? ": " : "", message ? message : "");
}
} // namespace

// Installs the same callback as RunFeatureJob. That function removes the sink once its job is
// over, so a caller that wants reports afterwards has to call this again.
void ReportJobErrorsTo(std::FILE* err)
{
  g_jobErrors = err;
  ERROR_set_report_sink(err ? &printJobError : nullptr);
}

// The argument count and the symbol are checked before the part is loaded, so both exit-2 cases
// leave the file untouched. jobSymbol must name a function that fits JobFn.
int RunPartListing(Session& session, const std::vector<std::string>& args, const char* command,
                   const char* jobSymbol, const char* items)
{
  if (args.size() != 1)
  {
    std::fprintf(session.err, "camhost: %s takes one part file name\n", command);
    return 2;
  }
  using JobFn = int (*)(unsigned);
  auto list   = reinterpret_cast<JobFn>(session.library.Symbol(jobSymbol));
  if (!list)
  {
    std::fprintf(session.err, "camhost: the library cannot list %s\n", items);
    return 2;
  }
  // Covers the load and the job alike: an Error::Exception from either is printed and ends with 1.
  try
  {
    const tag_t part   = PartFile::Load(args[0]);
    const int   listed = list(part);
    if (listed < 0)
      return 1;
    std::fprintf(session.out, "%d %s in %s\n", listed, items, args[0].c_str());
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  return 0;
}

// The order is: make the part, install the sink, run the job, remove the sink, save. Reports
// raised while the part is made or saved therefore do not count against the job.
int RunFeatureJob(Session& session, const std::string& out, const char* what,
                  const std::function<unsigned()>&                             makePart,
                  const std::function<int(unsigned, const char* const*, int)>& job,
                  const std::vector<std::string>&                              types)
{
  using InitFn = void (*)();
  if (auto init = reinterpret_cast<InitFn>(session.library.Symbol("OBRIX_init_error_table")))
    init();
  try
  {
    const unsigned part = makePart();
    if (part == 0)
      return 1;
    // The pointers borrow the strings in types, which must stay unchanged while the job runs. With
    // no types the count is 0 and names.data() may be null.
    std::vector<const char*> names;
    for (const std::string& t : types)
      names.push_back(t.c_str());
    // Stream and counter are set before the sink is installed, so the first report has somewhere
    // to go and an earlier job's count cannot fail this one.
    g_jobErrors   = session.err;
    g_jobReported = 0;
    ERROR_set_report_sink(&printJobError);
    const int made = job(part, names.data(), static_cast<int>(names.size()));
    ERROR_set_report_sink(nullptr);
    // A job that reported an error ran on data it could not read (definitions, tolerances): what
    // it found is not what the user asked for, and the part on disk stays as it was.
    if (made < 0 || g_jobReported > 0)
    {
      std::fprintf(session.err, "camhost: %s failed, %s not written\n", what, out.c_str());
      return 1;
    }
    PartFile::Save(part, out);
    std::fprintf(session.out, "%s\n", System::StatusArea::Current().c_str());
    std::fprintf(session.out, "%d new machining features saved in %s\n", made, out.c_str());
  }
  catch (const Error::Exception& e)
  {
    // An exception from the job skips the removal above, so the sink is removed here as well;
    // after one from Save this merely repeats it.
    ERROR_set_report_sink(nullptr);
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  return 0;
}

// Reads three numbers in turn, with p at the next unread character: "0,0,1" is 0, comma, 0, comma,
// 1, end. On false, axis may already hold some components. The vector is not normalised, so
// "0,0,2" keeps length 2.
bool ParseAxis(const std::string& text, double axis[3])
{
  const char* p = text.c_str();
  for (int i = 0; i < 3; ++i)
  {
    char* end = nullptr;
    axis[i]   = std::strtod(p, &end);
    // end stays at p when there is no number to read, as in "1,,0". The finite test refuses "inf",
    // "nan" and overflowing values such as 1e999, which strtod returns as infinity.
    if (end == p || !std::isfinite(axis[i]))
      return false;
    p = end;
    // Only the first two numbers need a comma after them. strtod skips white space before a number
    // but not after it, so "0, 0, 1" passes and "0 ,0,1" fails.
    if (i < 2 && *p++ != ',')
      return false;
  }
  // Text after the third number is refused, as in "0,0,1,0", and so is "0,0,0", which has no
  // direction.
  return *p == '\0' && (axis[0] != 0.0 || axis[1] != 0.0 || axis[2] != 0.0);
}

const std::vector<Command>& Commands()
{
  // Built at the first call and kept until the program exits, so references and Command pointers
  // into it stay valid. Names have to be distinct, because FindCommand stops at the first match.
  static const std::vector<Command> commands = {
      {"example", "", "load the library, report what it registered, unload it (the default)",
       &RunExample},
      {"error", "CODE", "print the message of an error code, the library's range included",
       &RunError},
      {"new", "FILE.prt [mm|inch] [--force]",
       "create an empty part file (millimetre unless inch; an existing file only with --force)",
       &RunNew},
      {"info", "FILE.prt", "show a part file's units, classes with schema versions, object counts",
       &RunInfo},
      {"classes", "", "list every registered class with its attribute rows", &RunClasses},
      {"import", "FILE.step|FILE.brep PART.prt",
       "read a file's bodies into a part (made if missing)", &RunImport},
      {"history", "PART.prt", "list a part's feature records: kinds, parameters, face counts",
       &RunHistory},
      {"tag", "OUT.prt [IN.prt]",
       "make machining features from tagged faces (of the example part unless IN.prt) and save",
       &RunTag},
      {"features", "PART.prt", "list a part's machining features as the listing window shows them",
       &RunFeatures},
      {"tools", "QUERY [LIBRARY.xml]",
       "list the tool library's records that a query selects (\"[DB(Dia)] == [10]\")", &RunTools},
      {"find", "PART.prt|FILE.step|FILE.brep [--ratio R]",
       "list the holes and bosses of every solid body: class, opening, direction, sizes, faces",
       &RunFind},
      {"knowledge", "[FILE] [--feature TYPE NAME=VALUE...]",
       "list a knowledge library's classes, members and rules (the bundled one by default); "
       "with --feature, a feature of TYPE as a record carries it and the types it maps to",
       &RunKnowledge},
      {"rules", "[FILE] [--feature TYPE NAME=VALUE...]...",
       "list a rule library's rules, or the operation sets its rules make for the features given",
       &RunRules},
      {"recognise", "OUT.prt [IN.prt|IN.step|IN.brep] [--legacy] [--type TYPE]...",
       "find the machining features of every solid body (of the example plate unless IN), "
       "colour, name and save them, and list the new ones; --legacy: the older recognition "
       "from the feature definitions",
       &RunRecognise},
      {"identify", "OUT.prt [IN.prt] [--type TYPE]...",
       "list the feature types the CAD model of a part (of the example plate unless IN.prt) "
       "offers, identify the given types (all offered when none), colour, name and save them, and "
       "list the new ones",
       &RunIdentify},
      {"post", "[POST.xml]",
       "list the events and cycles of the postprocessor definition with their parameters",
       &RunPost},
      {"volumes", "OUT.prt [IN.prt]",
       "compute and list the cut volumes of a part's features (of the example part unless IN.prt) "
       "and save",
       &RunVolumes},
      {"sweeps", "OUT.prt IN.prt [--operation NAME]... [--version 0|1|2]",
       "record each operation's tool sweep (those named) as a \"Tool Path Volume\" whose faces "
       "are labelled with the part faces they lie on, list the faces and labels and save",
       &RunSweeps},
      {"ipw", "CAM.prt IPW.prt [--offset D]",
       "calculate the solid in-process workpiece of a CAM part's setup into the IPW part's "
       "history (made from the part's box when missing), list each operation's group and the "
       "stock after it and save",
       &RunIpw},
      {"distribute", "OUT.prt [IN.prt]",
       "hand a feature group's features to milling areas, milling and wire-EDM boundary groups "
       "(of the bundled plate unless IN.prt), list what they got and save",
       &RunDistribute},
      {"geometry", "PART.prt",
       "list the cut-area and wall faces and the boundaries a part's geometry groups hold",
       &RunGeometry},
      {"navigator",
       "OUT.prt [IN.prt] [--group COLUMNS] [--filter COLUMN:OPERATOR:PATTERN] [--link]",
       "list an assembly's machined components' operations and features, grouped and filtered, "
       "and link them into the work part (the bundled cell unless IN.prt); save",
       &RunNavigator},
      {"editor", "COMMAND REQUEST [PART.prt]",
       "run one machining-knowledge editor command (\"ZQ4TZO.GetObjectDescr\" '{\"class\": "
       "\"tool.DRILL\"}', '<Customization type=\"UDE\"/>' ...) on a part and print its response",
       &RunEditor},
      {"generate", "PART.prt [--type TYPE]...",
       "generate the hole-making operations of a part's machining features (of the types given), "
       "file them in feature groups of its setup, list them and save",
       &RunGenerate},
      {"feature-manager",
       "PART.prt [--mcs MCS] [--select NAME]... [--collinear TOL [--across-bodies]] "
       "[--create TYPE] [--exits FILE.tcl]",
       "list a part's NC features as the feature navigator shows them (MCS filter, access, "
       "selection, collinear holes), make features of a type with the customer's exits; save "
       "with --mcs or --create",
       &RunFeatureManager},
      {"process",
       "PART.prt [--feature NAME]... [--type T]... [--rules LIB]... [--mode N] [--group NAME] "
       "[--knowledge FILE] [--debug FLAG=V]... [--performance]",
       "create the rule-based feature process of a part's machining features (those named or of "
       "the types given), list its lines, the feature groups and its status; save unless status 2",
       &RunProcess},
      {"classify",
       "PART.prt [--type T]... [--criterion NAME]... [--axis X,Y,Z] [--group NAME]",
       "put a part's NC features of the types into a feature geometry group, classify them by "
       "the criteria, remove those the tool axis does not reach, list the classes and save",
       &RunClassify},
      {"template", "PART.prt [--set TYPE] [--group NAME]",
       "make a feature geometry group in a part's setup from a group template (the older hole "
       "making's unless given): classify the part's NC features of its types, a group per "
       "class with the operations of the alternate group whose rule holds; list and save",
       &RunTemplate},
      {"feature-groups", "PART.prt [--group NAME] [--axis X,Y,Z]",
       "list a part's feature geometry groups (information listing, operations); with --axis fix "
       "their tool axis, re-check their features, list what the update removed and save",
       &RunFeatureGroups},
      {"holes", "PART.prt [--operation NAME]",
       "list each older hole-making operation's holes (axis, top, clearance, retract, cut depth, "
       "workpiece top), the checks of its tool and the drilling moves of its generated path",
       &RunHoles},
      {"operations", "PART.prt [--details]",
       "list a part's feature groups with their operations (tool, query; with --details their "
       "parameters, parents, in-process features, cycle, move sets and cut levels) and features, then its "
       "optimize-traverse groups",
       &RunOperations},
      {"reorder", "PART.prt OPERATION...",
       "re-file the named operations in that program order (each in a group of its program "
       "group's name, a copy where needed), save and print the program view",
       &RunReorder},
      {"optimize", "PART.prt [--operation NAME]... [--name GROUP]",
       "group hole-making operations into an optimize-traverse group (the named ones, else each "
       "run with one tool), generate its combined path, list its features in order with the "
       "travel between them and save",
       &RunOptimize},
      {"consolidate", "PART.prt [--operation NAME]...",
       "serve a setup's operations (the named ones, else all) with the fewest library tools: "
       "reuse a mounted tool or retrieve and mount it, move each operation under its tool, list "
       "the tools and moves and save",
       &RunConsolidate},
      {"sort", "PART.prt [--operation NAME]... [--criteria A,B,C] [--group] [--keep-order]",
       "sort each run of a setup's operations by tool (1), coordinate system (2) and method "
       "group (3) keeping feature groups' order, wrap hole-making runs of one tool into "
       "optimize-traverse groups with --group, list the program order before and after and save",
       &RunSort},
      {"nc", "PART.prt [OUT.nc] [--group NAME] [--handler FILE.tcl]",
       "write the NC program of a part's setup (or of one program-order group) through the "
       "postprocessor, listing each event it raised",
       &RunNc},
      {"customization", "[--level N]",
       "list the classes, fields, types and defaults the session's events, cycles, non-cutting "
       "moves and templates offer to knowledge rules",
       &RunCustomization},
  };
  return commands;
}

// Compares the whole name, case included, so abbreviations do not match. The caller must test for
// nullptr before using run.
const Command* FindCommand(const std::string& name)
{
  // The loop variable has to be a reference: the address returned is that of the table's element,
  // not of a copy.
  for (const Command& command : Commands())
    if (name == command.name)
      return &command;
  return nullptr;
}
} // namespace Vorn::App
