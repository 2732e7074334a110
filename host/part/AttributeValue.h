#pragma once
// Typed value objects of the host attribute layer.
//
// An attribute (Attribute.h) keeps up to three values: its own value, an override value and a
// default value. Each is reached as an IValue of the attribute's kind and may be unset. A value
// object belongs to its attribute and lives as long as it; callers never delete one. Writing a
// value logs the attribute for undo first and reports it changed (Attribute.h), so the value
// survives save, reload and undo with the attribute.
//
// Which of the three values counts when a feature reads "the" value is not decided here: the
// machining library reads them in its own order. The host only keeps the three.

#include "sys/Point3.h"
#include "sys/UString.h"
#include "sys/Vector3.h"

namespace Vorn::Cam
{
class IValue
{
public:
  // The value kinds as features, NC feature records and the engine exchange them.
  enum ValueType
  {
    VT_INTEGER = 0,
    VT_DOUBLE  = 1,
    VT_USTRING = 2,
    VT_BOOL    = 3,
    VT_POINT3  = 4,
    VT_VECTOR3 = 5,
  };

  virtual ~IValue() = default;

  virtual ValueType GetType() const = 0;
  // A value has been written and not cleared since.
  virtual bool IsSet() const = 0;
  // Drops the value; reading it afterwards gives the kind's zero (0, 0.0, "", false, origin).
  virtual void Clear() = 0;
};

// Reading an unset value gives the kind's zero; test IsSet first.
class IValueInteger : public IValue
{
public:
  virtual int  GetValue() const    = 0;
  virtual void SetValue(int value) = 0;
};

class IValueDouble : public IValue
{
public:
  virtual double GetValue() const       = 0;
  virtual void   SetValue(double value) = 0;
};

class IValueUString : public IValue
{
public:
  virtual UString GetValue() const               = 0;
  virtual void    SetValue(const UString& value) = 0;
};

class IValueBool : public IValue
{
public:
  virtual bool GetValue() const     = 0;
  virtual void SetValue(bool value) = 0;
};

// Points and vectors are in part units.
class IValuePoint3 : public IValue
{
public:
  virtual Math::Point3 GetValue() const                    = 0;
  virtual void         SetValue(const Math::Point3& value) = 0;
};

class IValueVector3 : public IValue
{
public:
  virtual Math::Vector3 GetValue() const                     = 0;
  virtual void          SetValue(const Math::Vector3& value) = 0;
};
} // namespace Vorn::Cam
