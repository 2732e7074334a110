// camhost knowledge [FILE] --classes: the classes the CAM session gives the engine's object
// model over the loaded knowledge library: machines and materials of the session's libraries,
// the classes of its tool library, operation and geometry-group templates with their rule-language
// companions, and the machine tools. Each class defined is listed with its full name, its super
// class and the host type and subtype it stands for, then their count.
#include "Commands.h"

#include "fbm/FbmEngine.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/QivClass.h"

#include "sys/Error.h"

#include <string>

namespace Vorn::App
{
int RunKnowledgeClasses(Session& session, Mfg::Core::FbmEngine& engine)
{
  using ImportFn = void (*)(Mfg::Core::FbmEngine*);
  auto import    = reinterpret_cast<ImportFn>(session.library.Symbol("MF_import_session_classes"));
  if (!import || !engine.getObjectModel())
  {
    std::fprintf(session.err, "camhost: the library cannot import the session's classes\n");
    return 2;
  }
  try
  {
    import(&engine);
  }
  catch (const Error::Exception& e)
  {
    const char* message = ERROR_decode(e.code());
    std::fprintf(session.err, "camhost: error %d: %s: %s\n", e.code(), message ? message : "",
                 e.message().c_str());
    return 2;
  }
  std::size_t count = 0;
  // The engine made some of them already when the knowledge loaded; the import completes them.
  for (const QivClass* cls : engine.getObjectModel()->getSessionClasses())
  {
    ++count;
    std::fprintf(session.out, "%s : %s  type %d subtype %d  \"%s\"\n", cls->getName().c_str(),
                 cls->getSuper() ? cls->getSuper()->getName().c_str() : "", cls->getZqType(),
                 cls->getZqSubtype(), cls->getNiceName().c_str());
  }
  std::fprintf(session.out, "session classes %zu\n", count);
  return 0;
}
} // namespace Vorn::App
