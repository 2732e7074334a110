/*
 * Holds one replaceable writer function and hands each non-null text to it.
 */
#include "ncfeat/ncfeat_update_information.h"

#include <utility>

namespace
{
Vorn::NcfeatUpdateInformation::Writer& writer()
{
  // Constructed on first use, so Register works even during static initialization.
  static Vorn::NcfeatUpdateInformation::Writer w;
  return w;
}
} // namespace

void Vorn::NcfeatUpdateInformation::Register(Writer w)
{
  writer() = std::move(w);
}

void MFM_write_update_information(const char* text)
{
  if (writer() && text)
    writer()(text);
}
