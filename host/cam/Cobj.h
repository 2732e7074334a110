#pragma once
// COBJ_: the host's stored value objects. A value object holds one typed value (integer, double,
// Boolean or text) for the object that owns it; the owner keeps it in an owned reference, so it is
// saved, reloaded, undone and deleted with the owner. Each class answers its own type only: the
// getters of the other types answer false and leave the output as it was.
//
// The factories make a new value object in the owner's part, owned by owner (the host tag of the
// object that keeps the value).

#include "om/Object.h"
#include "sys/Types.h"
#include "sys/UString.h"

#include <string>

class COBJ_value : public Vorn::OM::TaggedObject
{
public:
  static constexpr const char* kClassName = "COBJ_value";
  static int                   ThisClassId;

  virtual bool ask_integer_value(int* value) const;
  virtual bool ask_double_value(double* value) const;
  // 1 for true, 0 for false.
  virtual bool ask_bool_value(int* value) const;
  virtual bool ask_string_value(Vorn::UString* value) const;

protected:
  COBJ_value() = default;
};

class COBJ_integer : public COBJ_value
{
public:
  static constexpr const char* kClassName = "COBJ_integer";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_valueAttId;
  int                          m_value = 0;
  bool                         ask_integer_value(int* value) const override;
};

class COBJ_double : public COBJ_value
{
public:
  static constexpr const char* kClassName = "COBJ_double";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_valueAttId;
  double                       m_value = 0.0;
  bool                         ask_double_value(double* value) const override;
};

class COBJ_bool : public COBJ_value
{
public:
  static constexpr const char* kClassName = "COBJ_bool";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_valueAttId;
  int                          m_value = 0;
  bool                         ask_bool_value(int* value) const override;
};

class COBJ_string : public COBJ_value
{
public:
  static constexpr const char* kClassName = "COBJ_string";
  static int                   ThisClassId;
  static Vorn::OM::AttributeId m_valueAttId;
  std::string                  m_value;
  bool                         ask_string_value(Vorn::UString* value) const override;
};

struct COBJ_integerFactory
{
  static COBJ_integer* object(tag_t owner, int value);
};
struct COBJ_doubleFactory
{
  static COBJ_double* object(tag_t owner, double value);
};
struct COBJ_boolFactory
{
  static COBJ_bool* object(tag_t owner, bool value);
};
struct COBJ_stringFactory
{
  static COBJ_string* object(tag_t owner, const Vorn::UString& value);
};
