// camhost post [POST.xml]: the events and cycles of a postprocessor definition (the bundled one
// unless a file is named), each with its parameters: name, type, toggle mode, default and
// options. A definition that cannot be read is reported with its CAM error code and ends the
// command with exit code 2.
#include "Commands.h"

#include "cam/Post.h"
#include "sys/Error.h"

#include <string>

namespace Vorn::App
{
namespace
{
const char* typeName(int type)
{
  static const char* const kNames[] = {"integer", "double",    "text",  "logical", "option",
                                       "point",   "direction", "label", "group"};
  return type >= 0 && type <= 8 ? kNames[type] : "?";
}
const char* toggleName(int toggle)
{
  return toggle == 0 ? "switchable, off" : toggle == 1 ? "switchable, on" : "always";
}

void list(Session& session, const char* kind, const std::vector<MOM_POST::Definition>& defs)
{
  for (const MOM_POST::Definition& d : defs)
  {
    std::fprintf(session.out, "%s \"%s\"", kind, d.name.utf8());
    if (d.label != d.name)
      std::fprintf(session.out, " [%s]", d.label.utf8());
    std::fprintf(session.out, "\n");
    for (const MOM_POST_ude_parm_s& p : d.parms)
    {
      std::fprintf(session.out, "  %-18s %-9s %-16s", p.name.utf8(), typeName(p.type),
                   toggleName(p.toggle));
      if (!p.defaultValue.empty())
        std::fprintf(session.out, " default \"%s\"", p.defaultValue.utf8());
      if (!p.options.empty())
      {
        std::string options;
        for (const UString& o : p.options)
          options += (options.empty() ? "" : ", ") + o.str();
        std::fprintf(session.out, " options %s", options.c_str());
      }
      std::fprintf(session.out, "\n");
    }
  }
}
} // namespace

int RunPost(Session& session, const std::vector<std::string>& args)
{
  if (args.size() > 1)
  {
    std::fprintf(session.err, "camhost: post takes at most a post definition file\n");
    return 2;
  }
  try
  {
    const std::unique_ptr<MOM_POST> post =
        MOM_POST::Load(args.empty() ? MOM_POST_bundled_file() : args[0]);
    std::fprintf(session.out, "post \"%s\" (%s)\n", post->ask_name().utf8(),
                 post->ask_file().c_str());
    list(session, "event", post->ask_events());
    list(session, "cycle", post->ask_cycles());
    std::fprintf(session.out, "%zu events, %zu cycles\n", post->ask_events().size(),
                 post->ask_cycles().size());
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: error %d: %s\n", e.code(), e.message().c_str());
    return 2;
  }
  return 0;
}
} // namespace Vorn::App
