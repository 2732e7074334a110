#pragma once
// Calculators of a pocket's cut volume from selected faces of the part.
//
//   VolumeCalculatorSheetFromFace  a sheet body of one face: a copy of the face, or with the
//                                  via-edges switch a sheet spanned by its outer loop
//   VolumeCalculatorFloorFeature   each planar floor face extruded along its normal up to the
//                                  highest point of the walls that meet it in concave edges, or
//                                  to the blank's (else the part's) box when none does; floors
//                                  of unlike normals raise 3935031, a non-planar floor 3935034
//   VolumeCalculatorFloorWallFeature  the floor volumes without the part material, kept where they
//                                  touch the floors, each face marked floor, wall or top and open
//                                  or closed
//
// Depths are measured in kernel units throughout (faces and bodies are the kernel's), so what is
// extruded is the walls' height as the kernel sees it, in millimetre and inch parts alike.

#include "volumes/Cam_VolumeCalculatorBase.h"

#include <memory>

namespace Vorn::Cam
{
class VolumeCalculatorSheetFromFace : public VolumeCalculatorBase
{
public:
  VolumeCalculatorSheetFromFace(tag_t face, bool viaEdges) : m_face(face), m_viaEdges(viaEdges) {}
  bool        CheckInput() override { return m_face != NULL_TAG; }
  const char* GetName() const override { return "SheetFromFaces"; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  tag_t m_face;
  bool  m_viaEdges;
};

class VolumeCalculatorFloorFeature : public VolumeCalculatorBase
{
public:
  void                      setFloorFaces(const std::vector<tag_t>& faces, bool option);
  const std::vector<tag_t>& getFloorFaces() const { return m_floorFaces; }
  bool                      getFloorNormal(Math::Vector3& normal);
  bool                      CheckInput() override;
  const char*               GetName() const override { return "FloorFeature"; }
  void                      DeleteTemporaryEntities() override;

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  tag_t  floorBody(tag_t face);
  double floorDepth(tag_t face, const Math::Vector3& normal);
  tag_t  boundingBody();

  std::vector<tag_t> m_floorFaces;
  bool               m_sheetOption  = false;
  tag_t              m_boundingBody = NULL_TAG;
};

class VolumeCalculatorFloorWallFeature : public VolumeCalculatorBase
{
public:
  void        setFloorFaces(const std::vector<tag_t>& faces, bool option);
  bool        CheckInput() override;
  const char* GetName() const override { return "FloorWallFeature"; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  std::unique_ptr<VolumeCalculatorFloorFeature> m_floorCalculator;
};
} // namespace Vorn::Cam
