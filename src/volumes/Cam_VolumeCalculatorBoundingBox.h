#pragma once
// Boxes around geometry: a block body enclosing entities of one body, aligned with the absolute
// axes and given in the work part's coordinates; and the material of the box around selected
// faces that lies outside the part (what a user would machine to clear those faces), its faces
// marked open or closed against the part.

#include "sys/Vector3.h"
#include "volumes/Cam_VolumeCalculatorBase.h"

namespace Vorn::Cam
{
class VolumeCalculatorBoundingBox : public VolumeCalculatorBase
{
public:
  // Raises 3935030 unless every entity lies on one body; false for no entities.
  bool        CheckInput() override { return checkSameBody(m_entities); }
  const char* GetName() const override { return "BoundingBox"; }

  // The entities are kept as their prototypes.
  void setEntities(const std::vector<tag_t>& entities) { m_entities = getPrototypes(entities); }

  // The block around the entities; 0 when the box service refuses them.
  tag_t createBoundingBlock() const;

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  std::vector<tag_t> m_entities;
};

class VolumeCalculatorBoundingBoxFeature : public VolumeCalculatorBase
{
public:
  // Raises 3935040 "No geometry (faces) selected" without faces.
  bool        CheckInput() override;
  const char* GetName() const override { return "BoundingBoxFeature"; }

  void setFaces(const std::vector<tag_t>& faces) { m_faces = faces; }
  // Kept for the caller; the faces are marked against the part along +Z whatever it is.
  void setDirection(const Math::Vector3& direction) { m_direction = direction; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  std::vector<tag_t> m_faces;
  Math::Vector3      m_direction{0.0, 0.0, 1.0};
};
} // namespace Vorn::Cam
