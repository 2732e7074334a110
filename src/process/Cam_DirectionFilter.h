#pragma once
// Vorn::Cam::DirectionFilter: which computed operations a comparison of operation sets passes over
// because they machine from another direction than the one held. Called with an operation's name it
// answers true (leave the operation out) when the operation's tool direction (its D orientation,
// read through the wrapper) lies more than 0.0001 from the held direction; an operation whose
// direction cannot be read stays in. The generator makes one per access direction it tries.

#include "sys/Vector3.h"

namespace Vorn::Cam
{
class ProcessGeneration;

class DirectionFilter
{
public:
  DirectionFilter(ProcessGeneration& generation, const Math::Vector3& direction)
      : m_generation(&generation), m_direction(direction)
  {
  }

  bool operator()(const char* operation) const;

  const Math::Vector3& Direction() const { return m_direction; }

private:
  ProcessGeneration* m_generation;
  Math::Vector3      m_direction;
};
} // namespace Vorn::Cam
