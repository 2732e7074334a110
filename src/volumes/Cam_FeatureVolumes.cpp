/*
 * Builds kernel bodies for simple features from their attributes and coordinate system. Each
 * factory makes a creator and calls InitCreate, which stores the feature and, for the cylinder and
 * block, registers the attributes used. CreateVolume later fetches the values and frame, scales
 * them to kernel units and returns the body tag in a list, or an empty list when an input or the
 * kernel fails. ExtrudeFloorVolume builds no body itself and passes its feature record to a
 * floor-wall calculator.
 */
#include "volumes/Cam_FeatureVolumes.h"

#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeature.h"
#include "kernel/qb.h"
#include "ncfeat/NCFEAT.h"
#include "part/Attribute.h"
#include "part/Csystem.h"
#include "part/Toler.h"
#include "sys/Assert.h"
#include "sys/Tolerance.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <cmath>

namespace Vorn::Cam
{
int CylinderVolume::ThisClassId           = 0;
int SurfaceRectangularVolume::ThisClassId = 0;
int ExtrudeFloorVolume::ThisClassId       = 0;

namespace FeatureVolumes
{
bool ReadFrame(const IFeature* feature, double origin[3], double x[3], double z[3])
{
  const CSYSTEM* csys = feature ? feature->GetCoordinateSystem() : nullptr;
  if (!csys)
    return false;
  // The matrix rows are the axis directions: elements 0 to 2 are X and 6 to 8 are Z. Y is not
  // read, since X and Z fix the placement.
  double rows[9];
  csys->GetMatrix(rows);
  const Math::Point3 o = csys->GetOrigin();
  for (int i = 0; i < 3; ++i)
  {
    origin[i] = o[i];
    x[i]      = rows[i];
    z[i]      = rows[6 + i];
  }
  return true;
}

bool ReadValue(const IAttribute* attribute, double& value)
{
  if (!attribute)
    return false;
  double read  = 0.0;
  int    whole = 0;
  // A real number is tried first, then an integer, so a depth stored as the integer 12 is read as
  // 12.0.
  if (GetAttributeValue(attribute, read))
    ;
  else if (GetIntegerAttributeValue(attribute, whole))
    read = whole;
  else
    return false;
  // The negated comparison also rejects a value that is not a number. Only the magnitude is
  // tested, so -3 passes with its sign and is left to the kernel. On false, the caller's value is
  // unchanged.
  if (!(std::fabs(read) > EQ_ask_number_tolerance()))
    return false;
  value = read;
  return true;
}
} // namespace FeatureVolumes

namespace
{
using FeatureVolumes::ReadFrame;
using FeatureVolumes::ReadValue;

// Only the location is a length and gets the factor: with 0.001, the origin (10, 0, 5) becomes
// (0.01, 0, 0.005). The sign turns the axis alone, while the reference direction stays as it is.
QB_AXIS2_sf_t placement(const double origin[3], const double axis[3], const double x[3],
                        double sign)
{
  const double  s = vksfac();
  QB_AXIS2_sf_t basis{};
  for (int i = 0; i < 3; ++i)
  {
    basis.location.coord[i]      = origin[i] * s;
    basis.axis.coord[i]          = sign * axis[i];
    basis.ref_direction.coord[i] = x[i];
  }
  return basis;
}

std::vector<int> resultOf(QB_ERROR_code_t code, QB_BODY_t body)
{
  // Only a non-positive size raises the assertion; other kernel errors just give an empty list.
  if (code == QB_ERROR_distance_le_0 && System::Assert::IsChecking())
    System::Assert::Failed(__FILE__, __LINE__, "qbError != QB_ERROR_distance_le_0");
  if (code != QB_ERROR_no_errors || body == NULL_TAG)
    return {};
  return {static_cast<int>(body)};
}

// The named attributes when the feature has them all; empty otherwise.
std::vector<IAttribute*> attributesOf(const IFeature*                    feature,
                                      std::initializer_list<const char*> names)
{
  std::vector<IAttribute*> found;
  if (!feature)
    return found;
  for (const char* name : names)
  {
    IAttribute* attribute = feature->GetAttributeByName(UString(name));
    // Giving up at the first missing name keeps the list either empty or in the order of the
    // names, which the creators rely on when they index it.
    if (!attribute)
      return {};
    found.push_back(attribute);
  }
  return found;
}
} // namespace

// ---------------------------------------------------------------------------------------------

void CylinderVolume::InitCreate(const IFeature* feature)
{
  FeatureVolumeCreator::InitCreate(feature);
  for (IAttribute* attribute : attributesOf(feature, {"DIAMETER", "DEPTH"}))
    RegisterAttribute(attribute);
}

std::vector<int> CylinderVolume::CreateVolume()
{
  const IFeature*                feature    = GetFeature();
  const std::vector<IAttribute*> attributes = attributesOf(feature, {"DIAMETER", "DEPTH"});
  double                         diameter = 0.0, depth = 0.0;
  // The emptiness test must come first, as it guards the indexing after it.
  if (attributes.empty() || !ReadValue(attributes[0], diameter) || !ReadValue(attributes[1], depth))
    return {};
  double origin[3], x[3], z[3];
  if (!ReadFrame(feature, origin, x, z))
    return {};
  const double          s     = vksfac();
  // The reversed axis makes the cylinder run from the origin against the feature's Z.
  const QB_AXIS2_sf_t   basis = placement(origin, z, x, -1.0);
  QB_BODY_t             body  = NULL_TAG;
  const QB_ERROR_code_t code =
      QB_BODY_create_solid_cyl(diameter * s / 2.0, depth * s, &basis, &body);
  return resultOf(code, body);
}

CylinderVolume* CylinderVolumeFactory::Create(const IFeature* feature)
{
  // The constructor is protected, so the object comes from the schema, and InitCreate must follow
  // before CreateVolume has a feature to work on.
  auto* creator = Schema::NewObject<CylinderVolume>();
  creator->InitCreate(feature);
  return creator;
}

// ---------------------------------------------------------------------------------------------

void SurfaceRectangularVolume::InitCreate(const IFeature* feature)
{
  FeatureVolumeCreator::InitCreate(feature);
  for (IAttribute* attribute : attributesOf(feature, {"DEPTH", "LENGTH", "WIDTH"}))
    RegisterAttribute(attribute);
}

std::vector<int> SurfaceRectangularVolume::CreateVolume()
{
  const IFeature*                feature    = GetFeature();
  const std::vector<IAttribute*> attributes = attributesOf(feature, {"DEPTH", "LENGTH", "WIDTH"});
  double                         depth = 0.0, length = 0.0, width = 0.0;
  if (attributes.empty() || !ReadValue(attributes[0], depth) || !ReadValue(attributes[1], length) ||
      !ReadValue(attributes[2], width))
    return {};
  double origin[3], x[3], z[3];
  if (!ReadFrame(feature, origin, x, z))
    return {};
  const double          s     = vksfac();
  // Unlike the cylinder, the block keeps the feature's Z and rises along it.
  const QB_AXIS2_sf_t   basis = placement(origin, z, x, 1.0);
  QB_BODY_t             body  = NULL_TAG;
  // The sizes go in as length, width, depth, while the attribute list starts with the depth.
  const QB_ERROR_code_t code =
      QB_BODY_create_solid_block(length * s, width * s, depth * s, &basis, &body);
  return resultOf(code, body);
}

SurfaceRectangularVolume* SurfaceRectangularVolumeFactory::Create(const IFeature* feature)
{
  auto* creator = Schema::NewObject<SurfaceRectangularVolume>();
  creator->InitCreate(feature);
  return creator;
}

// ---------------------------------------------------------------------------------------------

void ExtrudeFloorVolume::InitCreate(const IFeature* feature)
{
  FeatureVolumeCreator::InitCreate(feature);
}

std::vector<int> ExtrudeFloorVolume::CreateVolume()
{
  const IFeature* feature = GetFeature();
  // The cast gives null for any other record class. The const is removed because the calculator
  // takes a modifiable record.
  auto*           record  = feature
                                ? dynamic_cast<NCFEAT*>(const_cast<OM::Object*>(feature->GetBaseOMObject()))
                                : nullptr;
  if (!record)
    return {};
  auto calculator = VolumeCalculatorFactory::CreateFloorWallFeatureCalculator(record, 0, true);
  // The factory may return no calculator, which counts as no volume.
  return calculator ? calculator->CreateFeatureBodies() : std::vector<int>();
}

ExtrudeFloorVolume* ExtrudeFloorVolumeFactory::Create(const IFeature* feature)
{
  auto* creator = Schema::NewObject<ExtrudeFloorVolume>();
  creator->InitCreate(feature);
  return creator;
}
} // namespace Vorn::Cam
