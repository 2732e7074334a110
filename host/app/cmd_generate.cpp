// camhost generate PART.prt [--type TYPE]...: what a user does who has recognised a part's holes
// and asks for their machining. The part's machining features (of the types given, every one when
// none is) go to the library's operation generation with the bundled hole-making rules
// ("hole_making" of the bundled knowledge library); the feature groups it makes are filed under the
// setup's workpiece (the part made ready first as a user prepares it: a setup from the bundled
// setup template when it has none, the machine, the workpiece material, the part geometry) and
// listed with their operations (tool and tool query) and features, then the operations no geometry
// group reaches. The part is saved in place. A failure (no machining features, an unknown type, a
// rule library with an error) is told on stderr with the library's code and reason, exit code 2,
// and the part file is left as it was.
#include "Commands.h"

#include "part/PartFile.h"
#include "sys/Error.h"

namespace Vorn::App
{
int RunGenerate(Session& session, const std::vector<std::string>& args)
{
  std::string              part;
  std::vector<std::string> types;
  bool                     usage = args.empty();
  for (std::size_t i = 0; i < args.size() && !usage; ++i)
  {
    if (args[i] == "--type" && i + 1 < args.size())
      types.push_back(args[++i]);
    else if (args[i].rfind("--", 0) != 0 && part.empty())
      part = args[i];
    else
      usage = true;
  }
  if (usage || part.empty())
  {
    std::fprintf(session.err, "camhost: generate takes the part file and --type TYPE for each "
                              "machining feature type\n");
    return 2;
  }
  using InitFn  = void (*)();
  using JobFn   = int (*)(unsigned, const char*, const char*, const char* const*, int);
  auto generate = reinterpret_cast<JobFn>(session.library.Symbol("MF_generate_operations"));
  if (!generate)
  {
    std::fprintf(session.err, "camhost: the library has no operation generation\n");
    return 2;
  }
  if (auto init = reinterpret_cast<InitFn>(session.library.Symbol("OBRIX_init_error_table")))
    init();
  const std::string knowledge = BundledKnowledgeFile();
  try
  {
    const tag_t loaded = PartFile::Load(part);
    PrepareMachiningSetup(loaded);
    std::vector<const char*> names;
    for (const std::string& type : types)
      names.push_back(type.c_str());
    ReportJobErrorsTo(session.err);
    const int result = generate(loaded, knowledge.c_str(), "hole_making", names.data(),
                                static_cast<int>(names.size()));
    ReportJobErrorsTo(nullptr);
    if (result < 0)
    {
      std::fprintf(session.err, "camhost: generation failed, %s not written\n", part.c_str());
      return 2;
    }
    PartFile::Save(loaded, part);
    std::fprintf(session.out, "Result %d, saved in %s\n", result, part.c_str());
    return 0;
  }
  catch (const Error::Exception& e)
  {
    ReportJobErrorsTo(nullptr);
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
}
} // namespace Vorn::App
