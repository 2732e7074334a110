#pragma once
// Calculators of a pocket's cut volume from selected faces of the part.
//
//   VolumeCalculatorSheetFromFace  a sheet body of one face: a copy of the face, or with the
//                                  via-edges switch a sheet spanned by its outer loop
//   VolumeCalculatorFloorFeature   each planar floor face extruded along its normal up to the
//                                  highest point of the walls that meet it in concave edges, or
//                                  to the blank's (else the part's) box when none does; floors
//                                  of unlike normals raise 3935031, a non-planar floor 3935034
//   VolumeCalculatorWallFeature    the outline of the wall faces closed into a planar region and
//                                  extruded over the walls' height along the floor direction
//                                  (given, or across two walls of unlike normals); a wall parallel
//                                  to the floor raises 3935032
//   VolumeCalculatorFloorWallFeature  the floor volumes trimmed at the walls, or the wall volume
//                                  when no floor is given, without the part material, kept where
//                                  they touch the floors, each face marked floor, wall or top and
//                                  open or closed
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

class VolumeCalculatorWallFeature : public VolumeCalculatorBase
{
public:
  void setWallFaces(const std::vector<tag_t>& faces);
  void setFloorDirection(const Math::Vector3& direction) { m_floorDirection = direction; }
  const std::vector<tag_t>& getFaces() const { return m_wallFaces; }
  bool                      getFloorDirection(Math::Vector3& direction);
  bool                      CheckInput() override;
  const char*               GetName() const override { return "WallFeature"; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  tag_t wallBody();

  std::vector<tag_t> m_wallFaces;
  Math::Vector3      m_floorDirection{0.0, 0.0, 0.0};
};

class VolumeCalculatorFloorWallFeature : public VolumeCalculatorBase
{
public:
  void        setFloorFaces(const std::vector<tag_t>& faces, bool option);
  void        setWallFaces(const std::vector<tag_t>& faces);
  bool        CheckInput() override;
  const char* GetName() const override { return "FloorWallFeature"; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  std::unique_ptr<VolumeCalculatorFloorFeature> m_floorCalculator;
  std::unique_ptr<VolumeCalculatorWallFeature>  m_wallCalculator;
  std::unique_ptr<IVolumeCalculator>            m_trimCalculator;
};
} // namespace Vorn::Cam
