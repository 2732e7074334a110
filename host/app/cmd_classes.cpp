// camhost classes: every class registered with the object model once the library is loaded (the
// host's own classes included), so that a user can see what part files hold. One line per class
// (qualified name, parent, schema, schema version, class number, flags), then one line per
// attribute row of the class (name, number, type code, dimension, flags).
#include "Commands.h"

#include "om/ClassRegistrant.h"
#include "sys/Error.h"

namespace Vorn::App
{
namespace
{
std::string dimensionText(std::uint32_t typeWord)
{
  const std::uint32_t dim = OM::DimensionOf(typeWord);
  if (OM::TypeCodeOf(typeWord) == OM::kTypeLinkSet)
    return "set";
  if (dim == OM::kDimensionSingle)
    return "single";
  if (dim == OM::kDimensionVariable)
    return "variable";
  return "[" + std::to_string(dim) + "]";
}
// Transient numbers count from 0x80000000 and read better in hex.
std::string numberText(std::uint32_t number)
{
  char text[16];
  std::snprintf(text, sizeof text, number >= 0x80000000u ? "0x%X" : "%u", number);
  return text;
}
} // namespace

int RunClasses(Session& session, const std::vector<std::string>& args)
{
  if (!args.empty())
  {
    std::fprintf(session.err, "camhost: classes takes no arguments\n");
    return 2;
  }
  try
  {
    OM::ResolveClasses();
  }
  catch (const Error::Exception& e)
  {
    std::fprintf(session.err, "camhost: %s\n", e.message().c_str());
    return 1;
  }
  for (const OM::ClassInfo* c : OM::RegisteredClasses())
  {
    std::fprintf(session.out, "%s parent=%s schema=%s version=%d number=%s flags=0x%x\n",
                 c->name.c_str(), c->parentName.empty() ? "-" : c->parentName.c_str(),
                 c->schema.c_str(), c->schemaVersion, numberText(c->classNumber).c_str(), c->flags);
    for (const OM::AttributeDescription& row : c->attributes)
      std::fprintf(session.out, "  %s number=%s type=0x%x dimension=%s flags=0x%x\n", row.name,
                   numberText(row.number).c_str(),
                   static_cast<unsigned>(OM::TypeCodeOf(row.typeWord)),
                   dimensionText(row.typeWord).c_str(), row.flags);
  }
  return 0;
}
} // namespace Vorn::App
