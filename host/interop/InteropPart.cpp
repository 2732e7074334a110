/*
 * Keeps texts on a part as user attributes, one for each kind number, so storing and saving them
 * is left to the user attribute code. Writing raises an error for a tag that is no part, while
 * reading just answers false. The listing and the interop test are both built on the single read.
 * The texts of the error codes are registered when the program loads.
 */
#include "interop/InteropPart.h"

#include "om/ObjectStore.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "sys/Error.h"

#include <string>

namespace Vorn::Interop
{
namespace
{
// The attributes live on the part object as user attributes of reserved titles, so they are saved
// with the part and undone with it.
constexpr const char* kTitlePrefix = "Interop part attribute ";
// AskAttributes looks up just these kinds, in this order. A kind outside the list can be set and
// asked singly but is missing from the listing.
constexpr int         kKinds[]     = {Part::kProduct, 2, Part::kSourceFile, 4, 5};

UString titleOf(int kind)
{
  // Kind 3 gives "Interop part attribute 3". Changing the prefix or the number format would leave
  // attributes of saved parts unfound.
  return UString((kTitlePrefix + std::to_string(kind)).c_str());
}

void requirePart(tag_t part)
{
  if (dynamic_cast<PART_part*>(TAG_ask_pointer_of_tag(part)) == nullptr)
    ERROR_RAISE(kErrorNotAPart, "tag %u names no part", static_cast<unsigned>(part));
}

const char* decode(int code, void*)
{
  switch (code)
  {
  case kErrorNotAPart:
    return "The object is not a part";
  case kErrorBadDataFile:
    return "The product data file cannot be read";
  case kErrorNoDataFile:
    return "The product data file does not exist";
  default:
    return nullptr;
  }
}

// The comma expression runs the registration while the constant is initialised. The range covers
// 99 codes, 3690001 to 3690099; decode returns null for those without a text.
[[maybe_unused]] const bool kDecoderRegistered =
    (ERROR_register_decoder_fn(kErrorNotAPart, kErrorLast - kErrorNotAPart + 1, &decode, nullptr),
     true);
} // namespace

void Part::SetAttribute(tag_t part, int kind, const UString& value)
{
  requirePart(part);
  Attr::SetUserAttribute(part, titleOf(kind), value);
}

bool Part::AskAttribute(tag_t part, int kind, UString& value)
{
  if (dynamic_cast<PART_part*>(TAG_ask_pointer_of_tag(part)) == nullptr)
    return false;
  return Attr::GetUserAttribute(part, titleOf(kind), &value);
}

std::vector<Part::Attribute> Part::AskAttributes(tag_t part)
{
  std::vector<Attribute> attributes;
  for (const int kind : kKinds)
    if (UString value; AskAttribute(part, kind, value))
      attributes.push_back({kind, value});
  return attributes;
}

bool Part::IsInteropPart(tag_t part)
{
  UString product;
  // A product attribute with an empty text does not make an interop part.
  return AskAttribute(part, kProduct, product) && !product.empty();
}
} // namespace Vorn::Interop
