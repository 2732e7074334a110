#pragma once
// The simple feature volume creators: each builds a feature's cut volume from a few named
// attributes and its coordinate system, read again at every CreateVolume.
//
//   CylinderVolume            round holes and pockets: a solid cylinder of "DIAMETER" whose base
//                             circle lies in the feature's XY plane through its origin and which
//                             runs "DEPTH" deep along -Z (the feature's Z points out of the
//                             material).
//   SurfaceRectangularVolume  planar rectangular faces: a block of "LENGTH" (along X) by "WIDTH"
//                             by "DEPTH" centred on the origin in X and Y, rising along +Z.
//   ExtrudeFloorVolume        floors of NC feature records: the floor-wall feature calculator run
//                             on the record (blank body none, floor switch on); made only through
//                             its factory, never by the volume factory's choice.
//
// Values are in part units and go to the kernel times the work part's part-to-kernel factor (the
// origin too; directions as they are). A value counts when its magnitude is above the number
// tolerance: a missing attribute, a value within the tolerance, a feature without coordinate
// system or no NC feature record gives an empty list, with no kernel call. A value the kernel
// refuses (a negative depth) gives an empty list too, reported as "qbError !=
// QB_ERROR_distance_le_0" when checking is on.

#include "volumes/Cam_VolumeFactory.h"

namespace Vorn::Cam
{
class CylinderVolume
    : public Schema::Generated<CylinderVolume, FeatureVolumeCreator, IFeatureVolume>
{
  MF_SCHEMA_CLASS(CylinderVolume);

public:
  static constexpr const char* kClassName = "Vorn::Cam::CylinderVolume";
  static int                   ThisClassId;

  // Registers "DIAMETER" and "DEPTH" when the feature has both.
  void             InitCreate(const IFeature* feature);
  std::vector<int> CreateVolume() override;

protected:
  CylinderVolume() = default;
};

class SurfaceRectangularVolume
    : public Schema::Generated<SurfaceRectangularVolume, FeatureVolumeCreator, IFeatureVolume>
{
  MF_SCHEMA_CLASS(SurfaceRectangularVolume);

public:
  static constexpr const char* kClassName = "Vorn::Cam::SurfaceRectangularVolume";
  static int                   ThisClassId;

  // Registers "DEPTH", "LENGTH" and "WIDTH" when the feature has all three.
  void             InitCreate(const IFeature* feature);
  std::vector<int> CreateVolume() override;

protected:
  SurfaceRectangularVolume() = default;
};

class ExtrudeFloorVolume
    : public Schema::Generated<ExtrudeFloorVolume, FeatureVolumeCreator, IFeatureVolume>
{
  MF_SCHEMA_CLASS(ExtrudeFloorVolume);

public:
  static constexpr const char* kClassName = "Vorn::Cam::ExtrudeFloorVolume";
  static int                   ThisClassId;

  void             InitCreate(const IFeature* feature);
  std::vector<int> CreateVolume() override;

protected:
  ExtrudeFloorVolume() = default;
};

struct CylinderVolumeFactory
{
  static CylinderVolume* Create(const IFeature* feature);
};
struct SurfaceRectangularVolumeFactory
{
  static SurfaceRectangularVolume* Create(const IFeature* feature);
};
struct ExtrudeFloorVolumeFactory
{
  static ExtrudeFloorVolume* Create(const IFeature* feature);
};

namespace FeatureVolumes
{
// The feature's frame as the creators read it: origin (part units), X and Z directions; false for
// a feature without a coordinate system.
bool ReadFrame(const IFeature* feature, double origin[3], double x[3], double z[3]);
// The feature attribute's value when it has one whose magnitude is above the number tolerance;
// numbers kept as integers count too.
bool ReadValue(const IAttribute* attribute, double& value);
} // namespace FeatureVolumes
} // namespace Vorn::Cam
