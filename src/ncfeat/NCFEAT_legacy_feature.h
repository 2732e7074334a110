#pragma once
// Vorn::ILegacyManufacturingFeature: the manufacturing-feature object that recognised records of
// older files (record versions 7 and 8) point to in the first entry of their feature record list.
// It carries the faces, the coordinate-system values and the attribute values that such a record
// did not hold itself; the record's conversion moves them into the record and deletes the object.
// The recognition subsystem's legacy feature class implements it.

#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

namespace Vorn
{
class ILegacyManufacturingFeature
{
public:
  virtual ~ILegacyManufacturingFeature() = default;

  virtual std::vector<tag_t>   ask_list_of_faces() const   = 0;
  virtual std::vector<UString> ask_attribute_names() const = 0;
  // 0 integer, 1 double, 2 string, 3 boolean; false for a name the object does not hold.
  virtual bool ask_attribute_type(const UString& name, int& type) const              = 0;
  virtual bool ask_attribute_integer_value(const UString& name, int& value) const    = 0;
  virtual bool ask_attribute_double_value(const UString& name, double& value) const  = 0;
  virtual bool ask_attribute_string_value(const UString& name, UString& value) const = 0;
  virtual bool ask_attribute_bool_value(const UString& name, bool& value) const      = 0;
};
} // namespace Vorn
