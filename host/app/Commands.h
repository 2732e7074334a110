#pragma once
// The sub-commands of camhost. Each command is one function in a file of its own (cmd_<name>.cpp)
// and one row of the table in Commands.cpp; camhost.cpp parses the common options, loads the
// library, runs the command and unloads the library.
//
// A command writes what the host would show (its listing) to the session's output, and diagnostics
// to the session's error stream. It answers the process exit code: 0 success, 1 the job failed,
// 2 the command line or the library was unusable.

#include "LoadedLibrary.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace Vorn::Mfg::Core
{
class FbmEngine;
}

namespace Vorn::App
{
struct Session
{
  LoadedLibrary& library;
  std::FILE*     out;
  std::FILE*     err;
};

using CommandFn = int (*)(Session& session, const std::vector<std::string>& args);

struct Command
{
  const char* name;
  const char* arguments; // for the usage text, e.g. "PART_FILE"
  const char* summary;
  CommandFn   run;
};

// The bundled machining knowledge: "data/fbm" beside the program's own "bin" folder.
std::string BundledKnowledgeDir();
// Starts the work part's feature recogniser on the bundled machining knowledge (the feature data
// directory defaults to the bundled one), as the host does before the recogniser's first use. False
// when the library has no recogniser or its engine cannot start.
bool StartFeatureRecognizer(Session& session, unsigned part);
// The bundled machining knowledge library's absolute path, the feature data directory defaulting to
// the bundled folder.
std::string BundledKnowledgeFile();

// Makes the part ready for machining as a user prepares it: the CAM session with its libraries and
// template sets, a setup (a mill MCS holding the workpiece, a program) when the part has none, the
// bundled 3-axis vertical machining centre, ALUMINUM 6061-T6 as the workpiece material and the
// part's bodies as part geometry; what is set already stays. Raises the library's error when the
// bundled setup template does not build.
void PrepareMachiningSetup(unsigned part);

// A feature job of the library (recognition, identification) as the camhost commands run it: the
// library's error table loaded, the part made by makePart (NULL_TAG: it failed and said why), the
// job run on it with the types while the errors the library reports are printed, and unless the job
// fails (a negative count) the part saved as out with the recogniser's status text and the count.
// 0, or 1 when something failed (then no part is written); what names the job in the messages.
int RunFeatureJob(Session& session, const std::string& out, const char* what,
                  const std::function<unsigned()>&                             makePart,
                  const std::function<int(unsigned, const char* const*, int)>& job,
                  const std::vector<std::string>&                              types);

// Errors the library reports while a job runs are printed to err as "camhost: error CODE: TEXT";
// null stops that.
void ReportJobErrorsTo(std::FILE* err);

// A listing job of the library on one saved part (camhost features, camhost operations): the part
// file loaded and the library's job symbol run on it, which prints the listing and answers the
// count of items (negative when it failed); then "N <items> in FILE". 2 for a bad command line or
// a library without the job, 1 when the part cannot be read or the job fails.
int RunPartListing(Session& session, const std::vector<std::string>& args, const char* command,
                   const char* jobSymbol, const char* items);

// A job of the library that changes one saved part (camhost classify, camhost template): the part
// file loaded, the job run on it while the errors the library reports are printed, and the part
// saved over its file when the job answers 0. The job's answer, or 1 when the part cannot be read
// or saved (the reason on err).
int RunSavingPartJob(Session& session, const std::string& file,
                     const std::function<int(unsigned part)>& job);

// A job of the library over a setup's operations (camhost consolidate, sort, optimize): the part
// loaded, the job given the names (none: every operation) and a buffer for its reason, the part
// saved and "N MADE, saved in FILE" printed when the job answers a count. A negative answer is
// told on err with the reason and the part left as it was: -2 (an unknown name) gives exit 2,
// anything else 1.
using OperationsJob =
    std::function<int(unsigned part, const char* const* names, int count, char* message, int size)>;
int RunOperationsJob(Session& session, const std::string& file,
                     const std::vector<std::string>& operations, const char* made,
                     const OperationsJob& job);

// "X,Y,Z" as three finite numbers that are not all zero; false otherwise.
bool ParseAxis(const std::string& text, double axis[3]);

// All commands, in the order the usage text lists them. The first is run without a command name.
const std::vector<Command>& Commands();
const Command*              FindCommand(const std::string& name);

// One command per file.
int RunExample(Session& session, const std::vector<std::string>& args);
int RunProcess(Session& session, const std::vector<std::string>& args);
int RunError(Session& session, const std::vector<std::string>& args);
int RunNew(Session& session, const std::vector<std::string>& args);
int RunInfo(Session& session, const std::vector<std::string>& args);
int RunClasses(Session& session, const std::vector<std::string>& args);
int RunImport(Session& session, const std::vector<std::string>& args);
int RunHistory(Session& session, const std::vector<std::string>& args);
int RunTag(Session& session, const std::vector<std::string>& args);
int RunFeatureManager(Session& session, const std::vector<std::string>& args);
int RunClassify(Session& session, const std::vector<std::string>& args);
int RunTemplate(Session& session, const std::vector<std::string>& args);
int RunFeatureGroups(Session& session, const std::vector<std::string>& args);
int RunHoles(Session& session, const std::vector<std::string>& args);
int RunFeatures(Session& session, const std::vector<std::string>& args);
int RunTools(Session& session, const std::vector<std::string>& args);
int RunKnowledge(Session& session, const std::vector<std::string>& args);
int RunFind(Session& session, const std::vector<std::string>& args);
// The --feature form of knowledge (cmd_knowledge_feature.cpp).
int RunKnowledgeFeature(Session& session, const std::string& dataDir, const std::string& file,
                        const std::vector<std::string>& args);
// The --classes form of knowledge (cmd_knowledge_classes.cpp), on the started engine.
int RunKnowledgeClasses(Session& session, Mfg::Core::FbmEngine& engine);
int RunRules(Session& session, const std::vector<std::string>& args);
int RunPost(Session& session, const std::vector<std::string>& args);
int RunVolumes(Session& session, const std::vector<std::string>& args);
// Tool sweeps kept as labelled records (cmd_sweeps.cpp).
int RunSweeps(Session& session, const std::vector<std::string>& args);
int RunIpw(Session& session, const std::vector<std::string>& args);
// A workpiece without part geometry gets the part's solid bodies, as a user picks the part before
// machining it (the sweeps are labelled against them).
void GiveWorkpieceThePart(unsigned part);
int RunDistribute(Session& session, const std::vector<std::string>& args);
int RunGeometry(Session& session, const std::vector<std::string>& args);
int RunRecognise(Session& session, const std::vector<std::string>& args);
int RunNavigator(Session& session, const std::vector<std::string>& args);
int RunEditor(Session& session, const std::vector<std::string>& args);
// The example plate of camhost tag, untagged, built by its history (cmd_recognise.cpp).
unsigned BuildExamplePlate(const char* partName);
int      RunIdentify(Session& session, const std::vector<std::string>& args);
// Operation generation and the saved feature groups (cmd_generate.cpp, cmd_operations.cpp).
int RunGenerate(Session& session, const std::vector<std::string>& args);
int RunOperations(Session& session, const std::vector<std::string>& args);
// Operations re-filed in a given program order (cmd_reorder.cpp).
int RunReorder(Session& session, const std::vector<std::string>& args);
// Optimize-traverse groups of hole-making operations (cmd_optimize.cpp).
int RunOptimize(Session& session, const std::vector<std::string>& args);
int RunCustomization(Session& session, const std::vector<std::string>& args);
// The NC program of a part's setup through the postprocessor (cmd_nc.cpp).
int RunNc(Session& session, const std::vector<std::string>& args);
// Setup commands: tool consolidation and reordering (cmd_consolidate.cpp, cmd_sort.cpp).
int RunConsolidate(Session& session, const std::vector<std::string>& args);
int RunSort(Session& session, const std::vector<std::string>& args);
} // namespace Vorn::App
