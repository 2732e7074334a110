#pragma once
// Vorn::Cam::ITypedObject: the view of a feature object as a typed object, an object type
// ("ZQHOLE") with an ordered list of named attributes.
//
// Every persistent feature class answers it ("Vorn::Cam::ITypedObject"). Attribute names are
// compared without regard to case. The attributes belong to the object; callers never delete
// them. Operations that a class does not implement raise 580203 (see schema/Schema.h).

#include "om/Object.h"
#include "sys/UString.h"

#include <vector>

namespace Vorn::Cam
{
class IAttribute;

class ITypedObject : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::ITypedObject";

  virtual UString     GetObjectType() const;
  virtual bool        IsOfObjectType(const UString& baseType) const;
  virtual UString     GetObjectName() const;
  virtual IAttribute* GetAttribute(const UString& name) const;
  virtual void        GetAttributes(std::vector<IAttribute*>& attributes) const;
  virtual bool        IsEqual(const ITypedObject* other);
  virtual void        CopyAttributes(const ITypedObject* source);
  virtual bool        OnChanged(const IAttribute* attribute);

protected:
  ITypedObject()           = default;
  ~ITypedObject() override = default;
};
} // namespace Vorn::Cam
