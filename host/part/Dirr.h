#pragma once
// Directions (DIRR): a persistent smart object of the part holding a vector and the point it is
// anchored at, in part units: the tool axes and access directions that operations and feature
// maps keep by tag. The vector is kept as given (not unitised); a zero vector is refused.

#include "part/SmartObject.h"
#include "sys/Point3.h"
#include "sys/Vector3.h"

#include <array>

namespace Vorn
{
class DIRR : public SmartObject
{
public:
  static constexpr const char* kClassName = "Vorn::DIRR";
  static int                   ThisClassId;
  static OM::AttributeId       m_originAttId, m_vectorAttId;

  tag_t CopyWithParents(const std::vector<tag_t>& parents, tag_t owner) const override;

  std::array<double, 3> m_origin{};
  std::array<double, 3> m_vector{0.0, 0.0, 1.0};
};

void RegisterDirrClass();
} // namespace Vorn

// A new direction in the part of owner (the work part for NULL_TAG). Raises kErrorNotFinite for a
// NaN or infinite coordinate and kErrorDegenerateFrame for a vector not longer than
// EQ_ask_systol, making nothing. Answers its tag.
tag_t DIRR_create_doubles(tag_t owner, int updateOption, const Vorn::Math::Point3& origin,
                          const Vorn::Math::Vector3& direction);
// Raises kErrorNotADirection for a tag that names no direction.
Vorn::Math::Vector3 DIRR_ask_direction(tag_t direction);
Vorn::Math::Point3  DIRR_ask_origin(tag_t direction);
