// camhost knowledge [FILE]: the machining knowledge a session would load: the classes with their
// members, and the rule libraries. Without FILE the bundled library (data/fbm beside camhost's own
// folder). The library's engine driver loads it as the recogniser does: the engine is started from
// the installed kit, the tolerance defaults are read (from TELV_CAM_FEATURE_DATA_DIR, the kit when
// unset) and the CAM session names FILE as its knowledge library. A failure is printed as the
// library's error (code, message, detail with the loader's file, line and fault), exit code 2.
#include "Commands.h"

#include "fbm/FbmEngine.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"

#include "sys/Error.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits.h>
#include <memory>
#include <unistd.h>

namespace Vorn::App
{
namespace
{
const char* kindOf(const QivClass& cls)
{
  if (dynamic_cast<const QivEnumType*>(&cls))
    return "enumeration";
  if (dynamic_cast<const QivFbmFeatureType*>(&cls))
    return "feature type";
  if (dynamic_cast<const QivFbmOperationType*>(&cls))
    return "operation type";
  if (dynamic_cast<const QivFbmToolType*>(&cls))
    return "tool type";
  return "class";
}

void listClasses(std::FILE* out, const QivKnowledgeLibrary& library)
{
  for (const auto& cls : library.getClasses())
  {
    std::fprintf(out, "%s %s", kindOf(*cls), cls->getName().c_str());
    if (cls->getSuper())
      std::fprintf(out, " : %s", cls->getSuper()->getName().c_str());
    if (cls->isAbstract())
      std::fprintf(out, " (abstract)");
    std::fprintf(out, "  \"%s\"\n", cls->getNiceName().c_str());
    if (const auto* type = dynamic_cast<const QivEnumType*>(cls.get()))
      for (const auto& [name, number] : type->getValues())
        std::fprintf(out, "    %s = %d\n", name.c_str(), number);
    for (const auto& member : cls->getOwnMembers())
    {
      std::fprintf(out, "    %s : %s", member->getName().c_str(),
                   member->getType()->getName().c_str());
      if (const auto* value = dynamic_cast<const QivDouble*>(member->getDefaultValue()))
        std::fprintf(out, " = %g", value->getValue());
      std::fprintf(out, "\n");
    }
  }
}
} // namespace

int RunKnowledge(Session& session, const std::vector<std::string>& givenArgs)
{
  // --classes: the classes the CAM session adds once the library is loaded, in place of it.
  std::vector<std::string> allArgs     = givenArgs;
  const auto               classesFlag = std::find(allArgs.begin(), allArgs.end(), "--classes");
  const bool               sessionClasses =
      classesFlag != allArgs.end() &&
      std::find(allArgs.begin(), allArgs.end(), "--feature") == allArgs.end();
  if (sessionClasses)
    allArgs.erase(classesFlag);
  const auto                     feature = std::find(allArgs.begin(), allArgs.end(), "--feature");
  const std::vector<std::string> args(allArgs.begin(), feature);
  if (feature != allArgs.end() && args.size() <= 1)
  {
    const std::string dir = BundledKnowledgeDir();
    return RunKnowledgeFeature(session, dir,
                               args.empty() ? dir + "/machining_knowledge.xml" : args.front(),
                               std::vector<std::string>(feature + 1, allArgs.end()));
  }
  if (args.size() > 1)
  {
    std::fprintf(session.err, "camhost: knowledge takes at most one knowledge library file\n");
    return 2;
  }
  const std::string dir = BundledKnowledgeDir();
  std::error_code   ignored;
  const std::string file =
      std::filesystem::absolute(args.empty() ? dir + "/machining_knowledge.xml" : args.front(),
                                ignored)
          .string();
  using StartFn = Mfg::Core::FbmEngine* (*)(const char*);
  auto start    = reinterpret_cast<StartFn>(session.library.Symbol("MF_start_knowledge_engine"));
  if (!start)
  {
    std::fprintf(session.err, "camhost: the library cannot start the knowledge engine\n");
    return 2;
  }
  using InitFn = void (*)();
  if (auto init = reinterpret_cast<InitFn>(session.library.Symbol("OBRIX_init_error_table")))
    init();
  // The feature tolerances come from the kit unless the user names a feature data folder.
  ::setenv("TELV_CAM_FEATURE_DATA_DIR", dir.c_str(), 0);
  std::unique_ptr<Mfg::Core::FbmEngine> engine;
  try
  {
    engine.reset(start(file.c_str()));
  }
  catch (const Error::Exception& e)
  {
    const char* message = ERROR_decode(e.code());
    std::fprintf(session.err, "camhost: error %d: %s: %s\n", e.code(), message ? message : "",
                 e.message().c_str());
    return 2;
  }
  if (sessionClasses)
    return RunKnowledgeClasses(session, *engine);
  const QivKnowledgeLibrary& library =
      engine->getObjectModel()->getDynModel().getKnowledgeLibrary();
  std::fprintf(session.out, "Knowledge library %s\n", file.c_str());
  listClasses(session.out, library);
  for (const auto& rules : library.recognitionRules)
  {
    std::fprintf(session.out, "recognition rules %s\n", rules.name.c_str());
    for (const auto& rule : rules.rules)
      std::fprintf(session.out, "    %.*s\n", static_cast<int>(rule.featureType.size()),
                   rule.featureType.data());
  }
  for (const auto& rules : library.mappingRules)
  {
    std::fprintf(session.out, "mapping rules %s\n", rules.name.c_str());
    for (const auto& rule : rules.rules)
    {
      std::fprintf(session.out, "    %.*s -> %.*s", static_cast<int>(rule.fromType.size()),
                   rule.fromType.data(), static_cast<int>(rule.toType.size()), rule.toType.data());
      for (const auto& bound : rule.conditions)
        std::fprintf(session.out, "  %.*s in [%s, %s]", static_cast<int>(bound.member.size()),
                     bound.member.data(), bound.min ? std::to_string(*bound.min).c_str() : "",
                     bound.max ? std::to_string(*bound.max).c_str() : "");
      std::fprintf(session.out, "\n");
    }
  }
  for (const auto& sets : library.operationSets)
  {
    std::fprintf(session.out, "operation sets %s\n", sets.name.c_str());
    for (const auto& set : sets.rules)
    {
      std::fprintf(session.out, "    %s:", set.featureType.c_str());
      for (const auto& step : set.operations)
        std::fprintf(session.out, " %s (%s)", step.operationType.c_str(), step.toolType.c_str());
      std::fprintf(session.out, "\n");
    }
  }
  std::fprintf(session.out,
               "classes %zu, feature types %zu, recognition rules %zu, mapping rules %zu, "
               "operation sets %zu\n",
               library.getClasses().size(), library.countFeatureTypes(),
               library.countRecognitionRules(), library.countMappingRules(),
               library.countOperationSets());
  return 0;
}
} // namespace Vorn::App
