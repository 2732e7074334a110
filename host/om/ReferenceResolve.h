#pragma once
// Reference resolution recipes. When the host resolves the references to an object in one sweep
// (a transfer of the references of one object onto another, part/ReferenceTransfer.h), it asks
// each holder, reference by reference, for its recipe: MethodicObject::GetReferenceResolveRecipe
// is given the holder, the attribute that holds the reference and a helper of the sweep's kind,
// and tells the helper what to do. A holder that says nothing gets the sweep's default.

namespace Vorn::OM
{
class ReferenceResolveHelper
{
public:
  virtual ~ReferenceResolveHelper() = default;

protected:
  ReferenceResolveHelper() = default;
};
} // namespace Vorn::OM
