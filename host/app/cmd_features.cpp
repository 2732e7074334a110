// camhost features PART.prt: the machining features of a part file as the host's listing window
// shows them (name, type, status, source, attributes, faces), read back from the file.
#include "Commands.h"

namespace Vorn::App
{
int RunFeatures(Session& session, const std::vector<std::string>& args)
{
  return RunPartListing(session, args, "features", "MF_list_machining_features",
                        "machining features");
}
} // namespace Vorn::App
