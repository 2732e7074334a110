#pragma once
// Numbering of new machining features.
//
// New features are named "<type>_<n>". The recogniser keeps the last number it handed out in a
// signed 32-bit counter, negative while it is not yet known; the first request of a run scans the
// names of the machining features of the session's root part, so numbering goes on after the
// largest number already used there.

#include "sys/UString.h"

#include <functional>
#include <vector>

namespace Vorn::Cam::FeatureNumbering
{
// Fills names with the feature names of the machining features of the CAM session's root part and
// answers true; answers false when there is no CAM session.
using FeatureNameSource = std::function<bool(std::vector<UString>& names)>;

// Advances the recogniser's counter maxUsedFeatureID and answers the new value, the next feature
// number. A counter of 0 or more is incremented. A negative counter is set to 0 first and, when
// sessionFeatureNames has a session, raised to the largest number read from its names (see
// ReadFeatureNumber), then incremented. sessionFeatureNames is called only in that case.
//
// The counter never overflows: a name whose number leaves no next number in the counter (2^31 - 1
// or more) is skipped like a name without a number, and a counter that has reached 2^31 - 1 stays
// there and keeps answering that value.
int GetMaxUsedFeatureID(int& maxUsedFeatureID, const FeatureNameSource& sessionFeatureNames);

// The number after the last "_" of name: true with number set when the whole text after that
// underscore is a decimal integer (an optional sign and at least one digit, nothing else) that fits
// a signed 32-bit integer. False for an empty name, a name without "_", and any other ending
// ("12A", "", " 7").
bool ReadFeatureNumber(const UString& name, int& number);
} // namespace Vorn::Cam::FeatureNumbering
