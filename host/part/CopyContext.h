#pragma once
// Copy contexts: what the host keeps while it makes objects from a template or pastes them into
// another part: the destination object the copies belong to, and the rigid placement that takes
// the source's positions and directions to the destination's.
//
// A context is a persistent object of the part (schema "Vorn::Cam::CopyContext"). Points map as
// p' = M p + t and vectors as v' = M v, with M the 3x3 matrix given in row order (rows are the
// images' coordinates: row i times p gives coordinate i) and t the translation, in part units.

#include "om/Object.h"
#include "sys/Point3.h"
#include "sys/Vector3.h"

#include <array>

namespace Vorn::Cam
{
class CopyContext : public OM::VersionedObject
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::CopyContext";
  static int                   ThisClassId;
  static OM::AttributeId       m_destinationAttId, m_matrixAttId, m_translationAttId;

  // The object the copies go to (a part, a group, a feature); null when it no longer exists.
  OM::Object*   GetDestination() const;
  tag_t         GetDestinationTag() const { return m_destination; }
  Math::Point3  TransformPoint(const Math::Point3& point) const;
  Math::Vector3 TransformVector(const Math::Vector3& vector) const;

  tag_t                 m_destination = NULL_TAG;
  std::array<double, 9> m_matrix{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  std::array<double, 3> m_translation{};
};

struct CopyContextFactory
{
  // A context in the part of destination. Raises kErrorNotFinite (ObjectErrors.h) for a NaN or
  // infinite entry, making nothing; a null destination makes the context in the work part.
  static CopyContext* Create(OM::Object* destination, const double matrix[9],
                             const Math::Vector3& translation);
  // The identity placement.
  static CopyContext* Create(OM::Object* destination);
};

void RegisterCopyContextClass();
} // namespace Vorn::Cam
