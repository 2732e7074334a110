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

// A copy that stays linked to its source in another part: the context of a copy made into the
// work part from an object of a component, naming the source's occurrence in the component's part
// occurrence, so that the copy is found again from that occurrence (its referrers) and knows what
// it stands for. It is a sub-object of the copy that keeps it (PARAM::SetCopyContext gives it its
// owner), so the source occurrence's referrers answer the copy as their top object.
class BetweenPartLinked : public CopyContext
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::BetweenPartLinked";
  static int                   ThisClassId;
  static OM::AttributeId       m_sourceOccurrenceAttId;

  tag_t GetSourceOccurrence() const { return m_sourceOccurrence; }
  void  SetSourceOccurrence(tag_t occurrence);

  tag_t m_sourceOccurrence = NULL_TAG;
};

struct BetweenPartLinkedFactory
{
  // A link of identity placement whose destination is the given object (the current setup),
  // in the work part, on the source's occurrence.
  static BetweenPartLinked* Create(OM::Object* destination, tag_t sourceOccurrence);
};

// A copy made in the same part from objects of one workpiece for another workpiece whose part
// geometry is another occurrence of the same component: the context names the source group, the
// source workpiece and the target workpiece, and its destination is the object the copies belong
// to. While it lives, each entity occurrence of the source workpiece's part geometry (its bodies
// and their faces) is matched with the occurrence of the same prototype in the target
// workpiece's geometry (PARAM_find_matching_tag with the destination), so that a copy finds its
// own faces on the other workpiece. Made by Cam::WithinPartLinkedFactory (cam/SmartCopyUtils.h).
class WithinPartLinked : public CopyContext
{
public:
  static constexpr const char* kClassName = "Vorn::Cam::WithinPartLinked";
  static int                   ThisClassId;
  static OM::AttributeId       m_sourceGroupAttId, m_sourceWorkpieceAttId, m_targetWorkpieceAttId;

  tag_t GetSourceGroup() const { return m_sourceGroup; }
  tag_t GetSourceWorkpiece() const { return m_sourceWorkpiece; }
  tag_t GetTargetWorkpiece() const { return m_targetWorkpiece; }

  tag_t m_sourceGroup     = NULL_TAG;
  tag_t m_sourceWorkpiece = NULL_TAG;
  tag_t m_targetWorkpiece = NULL_TAG;
};

void RegisterCopyContextClass();
} // namespace Vorn::Cam
