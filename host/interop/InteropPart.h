#pragma once
// Part attributes of an interoperability part: a part the host made from another CAD product's
// file. Each attribute has a kind and a text; the kinds the host writes are the authoring
// product's name (1, "Ferrowin" for parts of that product) and the path of the product's data file
// (3). They are stored with the part and read by kind.

#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

namespace Vorn::Interop
{
// Error codes of interoperability parts and product data (range 3690001 .. 3690099).
inline constexpr int kErrorNotAPart    = 3690001; // the tag names no part
inline constexpr int kErrorBadDataFile = 3690002; // the product data file cannot be read
inline constexpr int kErrorNoDataFile  = 3690003; // the product data file does not exist
inline constexpr int kErrorLast        = 3690099;

class Part
{
public:
  enum Kind : int
  {
    kProduct    = 1,
    kSourceFile = 3,
  };

  struct Attribute
  {
    int     kind = 0;
    UString value;
  };

  // Writes (or replaces) the part's attribute of that kind; raises kErrorNotAPart.
  static void SetAttribute(tag_t part, int kind, const UString& value);
  // The part's attribute of that kind; false and value untouched when it has none.
  static bool AskAttribute(tag_t part, int kind, UString& value);
  // All attributes of the part, by kind.
  static std::vector<Attribute> AskAttributes(tag_t part);
  // The part is an interoperability part (it has an authoring product).
  static bool IsInteropPart(tag_t part);
};
} // namespace Vorn::Interop
