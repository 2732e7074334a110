// The bundled example: what a host does with the library from load to unload. As the library's
// jobs arrive, this run grows with them; it always starts from a freshly loaded library.
#include "Commands.h"

namespace Vorn::App
{
int RunExample(Session& session, const std::vector<std::string>& args)
{
  if (!args.empty())
  {
    std::fprintf(session.err, "camhost: example takes no arguments\n");
    return 2;
  }
  using RegistrationsFn = const char* (*)();
  auto registrations =
      reinterpret_cast<RegistrationsFn>(session.library.Symbol("MF_library_registrations"));
  std::fprintf(session.out, "loaded %s\n", session.library.Path().c_str());
  const char* summary = registrations ? registrations() : nullptr;
  std::fprintf(session.out, "%s", summary ? summary : "");
  return 0;
}
} // namespace Vorn::App
