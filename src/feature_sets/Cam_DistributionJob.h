#pragma once
// The distribution job the host program runs on a part: the modelling records given become
// machining feature records (framed at their start point, Z out of the material), gathered in
// one hole and boss group, whose geometry is then distributed to each receiving object given (the
// manager's handler for it decides what that object gets). Entries with C names, looked up by the
// host program after it loaded the library. Answers how many receivers took geometry; -1 on a
// failure of the host or the kernel (reported to the host's error system).

#include "sys/Types.h"

namespace Vorn::Cam
{
class IFeature;
// The machining feature record the job makes of a modelling record (a slot or a hole: framed at
// its start point with Z out of the material, named after the record); null when the record has
// no body.
IFeature* MakeFramedFeatureRecord(tag_t part, tag_t modellingRecord);
} // namespace Vorn::Cam

extern "C"
{
  int MF_distribute_feature_geometry(unsigned part, const unsigned* records, int recordCount,
                                     const unsigned* receivers, int receiverCount);
}
