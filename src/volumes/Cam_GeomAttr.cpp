/*
 * Keeps one replaceable writer function and forwards face attribute calls to it.
 */
#include "volumes/Cam_GeomAttr.h"

#include <utility>

namespace Vorn::Cam::GeomAttr
{
namespace
{
// Being function-local, the writer exists before its first use, even during static initialisation.
VectorWriter& writer()
{
  static VectorWriter registered;
  return registered;
}
} // namespace

void Register(VectorWriter vectorWriter)
{
  writer() = std::move(vectorWriter);
}

void Reset()
{
  writer() = nullptr;
}

bool SetVectorAttributeValue(tag_t face, const UString& name, const double vector[3])
{
  const VectorWriter& write = writer();
  // An empty writer or null vector gives false without a call.
  return write && vector && write(face, name, vector);
}
} // namespace Vorn::Cam::GeomAttr
