// camhost rules [FILE] [--feature TYPE NAME=VALUE...]...: the rules of a rule library (without FILE
// the hole-making rules of the bundled knowledge library, over the classes the engine gives the
// rule engine) with their priorities and lines; with features, the operation sets the rule engine
// computes for them: operations with class, tool, tool class and tool query. A FILE is read over
// the same classes as the bundled rules. A faulty rule, or a run the engine stops, is told with
// the engine's message ("FILE:LINE:COL: rule NAME: message") and exit code 2.
#include "Commands.h"

#include "fbm/FbmEngine.h"
#include "fbm/IQivRecCustomization.h"
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"
#include "fbm/QivValues.h"
#include "rules/RecEngineLoader.h"
#include "rules/RuleEngine.h"
#include "sys/Error.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace Vorn::App
{
namespace
{
// Hands the rule engine a library as plain text: getRules is empty, so the rules reach the engine
// through getRuleTexts alone. RunRules passes the engine a pointer to this object, so it must stay
// in place until recRelease.
class FileRules final : public IQivRecRuleLibrary
{
public:
  std::vector<RuleText>                   libraries;
  std::vector<const QivFbmInferenceRule*> getRules() const override { return {}; }
  std::vector<RuleText>                   getRuleTexts() const override { return libraries; }
};

// Heap given to recInitialize. calloc returns zeroed blocks, and free must stay its counterpart.
// destroyHeap reports success without releasing anything, because blocks go back one at a time
// through free.
class HeapMemory final : public IRecMemory
{
public:
  void* allocateOnHeap(std::size_t count, std::size_t size) override
  {
    return std::calloc(count, size);
  }
  void free(void* block) override { std::free(block); }
  bool destroyHeap() override { return true; }
};

// One --feature argument with the NAME=VALUE words after it. Values stay text in command line
// order; whether one is a number is decided when it is passed to the engine.
struct Feature
{
  std::string                                      type;
  std::vector<std::pair<std::string, std::string>> values;
};

// Returns the exit code so that a caller can end with "return usage(...)". It also serves failures
// before an engine exists; once one is loaded, fail must be used instead, as it releases the
// engine.
int usage(Session& session, const std::string& why)
{
  std::fprintf(session.err, "camhost: rules: %s\n", why.c_str());
  return 2;
}

// Takes the file name up to its first dot: "rules/my.holes.txt" gives "my". Without a slash rfind
// yields npos, and npos + 1 is 0, so the whole name is kept.
std::string libraryName(const std::string& file)
{
  std::string name = file.substr(file.rfind('/') + 1);
  return name.substr(0, name.find('.'));
}
} // namespace

// Works in stages: read the arguments, start the knowledge engine for the classes, choose the rule
// source, load the rule engine and select one library. Without features it then lists the rules;
// otherwise it adds the features, computes and prints the operation sets. Failures it handles
// itself return 2.
int RunRules(Session& session, const std::vector<std::string>& args)
{
  std::string          file;
  std::vector<Feature> features;
  for (std::size_t i = 0; i < args.size(); ++i)
  {
    if (args[i] == "--feature")
    {
      if (i + 1 >= args.size())
        return usage(session, "--feature needs a feature type");
      features.push_back({args[++i], {}});
      // Words are taken as values while they contain '=' and do not start with "--". The first
      // other word goes back to the outer loop, where it can still be the rule file, so a file
      // name containing '=' has to come before the features.
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0 &&
             args[i + 1].find('=') != std::string::npos)
      {
        const std::string& pair = args[++i];
        // Splits at the first '=', so "A=B=C" gives "A" and "B=C", and "A=" gives an empty value.
        features.back().values.emplace_back(pair.substr(0, pair.find('=')),
                                            pair.substr(pair.find('=') + 1));
      }
    }
    else if (file.empty() && args[i].rfind("--", 0) != 0)
      file = args[i];
    else
      return usage(session, "unexpected argument " + args[i]);
  }
  // The rules, the bundled hole-making ones without a file, are read over the classes the engine
  // gives the rule engine (the knowledge's, the stepped holes and the session's), so a copy of the
  // bundled rule text reads as the bundled run reads it.
  std::unique_ptr<Mfg::Core::FbmEngine> knowledgeEngine;
  // Borrowed from knowledgeEngine, as rules is when no file is given, so knowledgeEngine must
  // outlive the rule engine's use of both.
  const IQivRecCustomization*           view  = nullptr;
  const IQivRecRuleLibrary*             rules = nullptr;
  std::string                           libraryToSelect;
  FileRules                             fileRules;
  std::string                           text;
  if (!file.empty())
  {
    std::ifstream in(file);
    if (!in)
      return usage(session, "cannot read " + file);
    std::ostringstream read;
    read << in.rdbuf();
    text = read.str();
  }
  {
    using StartFn  = Mfg::Core::FbmEngine* (*)(const char*);
    using ImportFn = void (*)(Mfg::Core::FbmEngine*);
    using InitFn   = void (*)();
    // Needed with a rule file too, since the object model comes from the knowledge engine in both
    // cases.
    auto start     = reinterpret_cast<StartFn>(session.library.Symbol("MF_start_knowledge_engine"));
    auto import = reinterpret_cast<ImportFn>(session.library.Symbol("MF_import_session_classes"));
    if (!start || !import)
      return usage(session, "the library cannot start the knowledge engine");
    if (auto init = reinterpret_cast<InitFn>(session.library.Symbol("OBRIX_init_error_table")))
      init();
    try
    {
      // The unique_ptr takes over the started engine. The session's classes are imported before
      // the object model is fetched below.
      knowledgeEngine.reset(start(BundledKnowledgeFile().c_str()));
      import(knowledgeEngine.get());
    }
    catch (const Error::Exception& e)
    {
      const char* message = ERROR_decode(e.code());
      std::fprintf(session.err, "camhost: error %d: %s: %s\n", e.code(), message ? message : "",
                   e.message().c_str());
      return 2;
    }
    view = knowledgeEngine->getRecGenObjectModel();
  }
  if (file.empty())
  {
    rules           = knowledgeEngine->getRecGenMachiningRuleLibrary();
    libraryToSelect = "hole_making";
    // Finds only the source file name for the listing's heading; the rules themselves are chosen
    // by recSelectRules.
    for (const IQivRecRuleLibrary::RuleText& library :
         rules ? rules->getRuleTexts() : std::vector<IQivRecRuleLibrary::RuleText>())
      if (library.name == libraryToSelect)
        file = library.file;
  }
  else
  {
    // The library's name here and the name selected later must agree, so libraryToSelect is read
    // back from this entry.
    fileRules.libraries.push_back({libraryName(file), text, file, 1});
    rules           = &fileRules;
    libraryToSelect = fileRules.libraries.front().name;
  }

  std::string reason;
  IRecAPI*    engine = Vorn::Rules::LoadRuleEngine(Vorn::Rules::EngineLibrary, reason);
  if (!engine)
    return usage(session, reason);
  HeapMemory memory;
  // The error text is asked from the engine, so it has to be printed before recRelease.
  const auto fail = [&](int status)
  {
    std::fprintf(session.err, "camhost: %s\n", engine->recGetErrorText(status).c_str());
    engine->recRelease();
    return 2;
  };
  // A plain listing has no features but still passes 1 here; three features pass 3.
  int status =
      engine->recInitialize(nullptr, static_cast<int>(std::max<std::size_t>(1, features.size())),
                            nullptr, nullptr, &memory);
  if (status)
    return fail(status);
  // The selection below goes by library name, so the rule library has to be set first.
  engine->recSetObjectModel(view);
  engine->recSetRuleLibrary(rules);
  if ((status = engine->recSelectRules({libraryToSelect})) != 0)
    return fail(status);

  if (features.empty())
  {
    std::string listing;
    engine->recPrepare(listing);
    std::fprintf(session.out, "Rule library %s (%s)\n", libraryToSelect.c_str(), file.c_str());
    std::istringstream lines(listing);
    std::string        line;
    int                count = 0;
    // Each line holds tab-separated name, priority, source and line number. The source is read
    // only to reach the number, and a field that is absent prints as empty.
    while (std::getline(lines, line))
    {
      std::istringstream fields(line);
      std::string        name, priority, source, number;
      std::getline(fields, name, '\t');
      std::getline(fields, priority, '\t');
      std::getline(fields, source, '\t');
      std::getline(fields, number, '\t');
      std::fprintf(session.out, "  %-24s priority %-6s line %s\n", name.c_str(), priority.c_str(),
                   number.c_str());
      ++count;
    }
    std::fprintf(session.out, "rule libraries 1, rules %d\n", count);
    engine->recRelease();
    return 0;
  }

  for (std::size_t f = 0; f < features.size(); ++f)
  {
    // Features are named by position, F1, F2 and so on; later calls address them by that name, so
    // two of the same type stay distinct.
    const std::string name = "F" + std::to_string(f + 1);
    // A feature type by its name alone is the feature class of that name.
    std::string type = features[f].type;
    // "HOLE" becomes "feature.HOLE", while a type that already has a dot is passed unchanged.
    if (type.find('.') == std::string::npos && knowledgeEngine)
      type = "feature." + type;
    if ((status = engine->recAddObject(name.c_str(), 2, type.c_str(), name.c_str())))
      return fail(status);
    // Engine features carry their name, and rules tell features apart by it.
    if (knowledgeEngine)
      engine->recSetStringParameter(name.c_str(), 2, "Name", name.c_str());
    for (const auto& [parameter, value] : features[f].values)
    {
      char*        end    = nullptr;
      const double number = std::strtod(value.c_str(), &end);
      // A value is a number only if strtod consumes all of it: "12.5" is set as a double, "12mm"
      // as a string. The empty check is needed because strtod stops at the terminator of an empty
      // text too.
      status =
          (end && *end == '\0' && !value.empty())
              ? engine->recSetDoubleParameter(name.c_str(), 2, parameter.c_str(), number)
              : engine->recSetStringParameter(name.c_str(), 2, parameter.c_str(), value.c_str());
      if (status)
        return fail(status);
    }
  }
  IRecAPI::StringList classes;
  engine->recGetClassNames(4, classes);
  engine->recSetOperationClasses(classes);
  // RecNothingComputed is not a failure: the summary is still printed and the exit code is 0.
  status = engine->recComputeOperations();
  if (status != 0 && status != Vorn::Rules::RecNothingComputed)
    return fail(status);
  int sets = 0, operations = 0;
  engine->recGetOperationSetCount(sets);
  for (int s = 0; s < sets; ++s)
  {
    std::string setName;
    int         count = 0;
    engine->recGetOperationSetName(s, setName);
    std::fprintf(session.out, "set %s:", setName.c_str());
    engine->recGetOperationSetFeatureCount(s, count);
    for (int i = 0; i < count; ++i)
    {
      std::string feature;
      engine->recGetOperationSetFeature(s, i, feature);
      std::fprintf(session.out, " %s", feature.c_str());
    }
    std::fprintf(session.out, "\n");
    engine->recGetOperationSetOperationCount(s, count);
    // i restarts for each set while operations runs on, so sets of 3 and 2 operations total 5.
    for (int i = 0; i < count; ++i, ++operations)
    {
      std::string op, cls, tool, toolClass;
      int         type  = 0;
      bool        isNew = false;
      engine->recGetOperationSetOperation(s, i, op, type);
      engine->recGetObjectClass(op.c_str(), type, cls);
      std::fprintf(session.out, "  %s %s", op.c_str(), cls.c_str());
      if (engine->recGetOperationTool(op.c_str(), tool, toolClass, isNew) == 0)
        std::fprintf(session.out, " tool %s (%s%s)", tool.c_str(), toolClass.c_str(),
                     isNew ? ", new" : "");
      IRecAPI::StringList terms;
      engine->recGetToolQueryTerms(op.c_str(), "[DB(%s)]", " AND ", terms);
      // Two terms a and b print as " query a AND b"; with no terms nothing is added.
      for (std::size_t t = 0; t < terms.size(); ++t)
        std::fprintf(session.out, "%s%s", t ? " AND " : " query ", terms[t].c_str());
      std::fprintf(session.out, "\n");
    }
  }
  std::fprintf(session.out, "operation sets %d, operations %d\n", sets, operations);
  // Released before the return destroys the memory, rule and knowledge objects the engine was
  // given.
  engine->recRelease();
  return 0;
}
} // namespace Vorn::App
