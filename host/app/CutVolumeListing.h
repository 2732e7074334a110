#pragma once
// What the host shows of the machining library's volume records in a part's modelling history:
//
//   record NAME class=CLASS layer=L bodies=B volume=V
//   group NAME members=M subtract=V|-
//
// one record line per record whose parameters are a class of the library (CLASS without its
// namespace), in history order, with the layer of its first body, its bodies and their volume in
// part units cubed; then one group line per operation of the part's setup that has a group named
// after it, M the records of its "<operation>_Features" group and V the volume of the body its
// subtraction leaves, the later subtractions from the same stock held back ("-" without a built
// subtraction). Volumes have 6 decimals. Holding back rebuilds the part's history; it is built as
// before when the listing ends.

#include <cstdio>

namespace Vorn::App
{
// The number of record and group lines written.
int ListVolumeRecords(std::FILE* out, unsigned part);
} // namespace Vorn::App
