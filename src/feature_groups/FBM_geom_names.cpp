/*
 * Compares two attribute names by what follows their last colon, ignoring case; the pointer form
 * only screens out null before it calls the reference form.
 */
#include "feature_groups/FBM_geom_names.h"

#include "sys/Assert.h"

#include <string>

namespace
{
Vorn::UString afterLastColon(const Vorn::UString& name)
{
  const std::string&           text  = name.str();
  const std::string::size_type colon = text.rfind(':');
  // "A:B:C" gives "C", and a name that ends in a colon gives an empty one.
  return colon == std::string::npos ? name : Vorn::UString(text.substr(colon + 1));
}
} // namespace

bool FBM_geom_is_same_attr_name(const Vorn::UString* first, const Vorn::UString* second)
{
  if (!first || !second)
  {
    ERROR_ASSERT(false);
    return false;
  }
  return FBM_geom_is_same_attr_name(*first, *second);
}

bool FBM_geom_is_same_attr_name(const Vorn::UString& first, const Vorn::UString& second)
{
  return afterLastColon(first).equal_i(afterLastColon(second));
}
