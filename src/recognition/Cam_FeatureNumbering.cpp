#include "recognition/Cam_FeatureNumbering.h"

#include <climits>

namespace Vorn::Cam::FeatureNumbering
{
bool ReadFeatureNumber(const UString& name, int& number)
{
  const std::string& text       = name.str();
  const std::size_t  underscore = text.rfind('_');
  if (underscore == std::string::npos)
    return false;

  std::size_t pos      = underscore + 1;
  bool        negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
  {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos == text.size())
    return false;

  // Accumulated as a magnitude in 64 bits and checked digit by digit, so that an ending of any
  // length is rejected instead of wrapping.
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  long long       value = 0;
  for (; pos < text.size(); ++pos)
  {
    const char digit = text[pos];
    if (digit < '0' || digit > '9')
      return false;
    value = value * 10 + (digit - '0');
    if (value > limit)
      return false;
  }
  number = static_cast<int>(negative ? -value : value);
  return true;
}

int GetMaxUsedFeatureID(int& maxUsedFeatureID, const FeatureNameSource& sessionFeatureNames)
{
  if (maxUsedFeatureID < 0)
  {
    maxUsedFeatureID = 0;
    std::vector<UString> names;
    if (sessionFeatureNames && sessionFeatureNames(names))
    {
      for (const UString& name : names)
      {
        int number = 0;
        if (!name.empty() && ReadFeatureNumber(name, number) && number < INT_MAX &&
            number > maxUsedFeatureID)
          maxUsedFeatureID = number;
      }
    }
  }
  if (maxUsedFeatureID < INT_MAX)
    ++maxUsedFeatureID;
  return maxUsedFeatureID;
}
} // namespace Vorn::Cam::FeatureNumbering
