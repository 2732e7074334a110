#pragma once
// What every job of the feature process does before it generates: the CAM session with its
// libraries, template sets and current setup for the part, the session's library classes in the
// part's knowledge engine; and the part's machining features a user names.
#include "sys/Types.h"

#include <string>
#include <vector>

namespace Vorn::Cam
{
void PrepareFeatureProcessJob(tag_t part, const char* knowledgeFile);
// The part's machining features that are named (any when none is) and of the types (any when none
// is), in the part's order. A name no feature has raises 3935010.
std::vector<tag_t> FeatureProcessJobFeatures(tag_t part, const std::vector<std::string>& names,
                                             const std::vector<std::string>& types);
} // namespace Vorn::Cam
