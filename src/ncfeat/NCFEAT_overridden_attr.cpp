/*
 * Keeps an attribute's name and display name as strings in the object store and compares them
 * without regard to letter case. The setters turn a null name into an empty text. At this level
 * equality looks at the attribute name alone, while IsNamed accepts either name.
 */
#include "ncfeat/NCFEAT_overridden_attr.h"

#include "om/ObjectStore.h"

#include <cctype>

namespace Vorn
{
int             NCFEAT_overridden_attr::ThisClassId = 0;
OM::AttributeId NCFEAT_overridden_attr::attr_nameAttId, NCFEAT_overridden_attr::display_nameAttId;

NCFEAT_overridden_attr::~NCFEAT_overridden_attr() = default;

// The result is the difference of the first unequal lowered bytes: "Bore" against "bolt" gives 'r'
// - 'l' = 6. A null text counts as empty.
int NCFEAT_compare_i(const char* a, const char* b)
{
  if (!a)
    a = "";
  if (!b)
    b = "";
  for (;; ++a, ++b)
  {
    // Without the cast a byte above 127 could reach tolower as a negative value, for which its
    // behaviour is undefined.
    const int ca = std::tolower(static_cast<unsigned char>(*a));
    const int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0)
      return ca - cb;
  }
}

std::string NCFEAT_overridden_attr::ask_attr_name() const
{
  return OM_ask_string(this, attr_nameAttId);
}

void NCFEAT_overridden_attr::set_attr_name(const char* name)
{
  OM_set_string(this, attr_nameAttId, name ? name : "");
}

std::string NCFEAT_overridden_attr::ask_display_name() const
{
  return OM_ask_string(this, display_nameAttId);
}

void NCFEAT_overridden_attr::set_display_name(const char* name)
{
  OM_set_string(this, display_nameAttId, name ? name : "");
}

bool NCFEAT_overridden_attr::is_equal(const NCFEAT_overridden_attr* other) const
{
  return other && NCFEAT_compare_i(ask_attr_name().c_str(), other->ask_attr_name().c_str()) == 0;
}

bool NCFEAT_overridden_attr::IsNamed(const char* text) const
{
  return NCFEAT_compare_i(ask_attr_name().c_str(), text) == 0 ||
         NCFEAT_compare_i(ask_display_name().c_str(), text) == 0;
}
} // namespace Vorn
