/*
 * Measures a feature from the face or entity it was made from and writes the numbers into the
 * feature's attributes. doCreateFeatureBodies drives the work: it resolves the frame, has the base
 * class measure diameter and depth, turns the feature to its entity where needed, and then writes
 * the values, the through flag and the point angle. Tool attributes come after the measured
 * values, because they are meant only for what is still unset. The thread is handled last, from
 * the same diameter and depth.
 */
#include "volumes/Cam_VolumeCalculatorMachiningFeatureInfer.h"
#include "volumes/Cam_VolumeCalculatorInfer.h"

#include "cam/Opr.h"
#include "cam/Param.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "foundation/Cam_ThreadAdapter.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Curves.h"
#include "part/GeometryDataExtraction.h"
#include "part/Toler.h"
#include "process/Cam_AttributeValue.h"

#include <cmath>

namespace Vorn::Cam
{
namespace
{
constexpr int kToolAttributes   = 7455;
constexpr int kFrame            = 59;
constexpr int kInterrogatorMode = 1;

// Null covers a missing parameter object, an absent or null tag and an object of another class, so
// callers need a single test.
const ITypedObject* toolAttributesOf(const PARAM* parameters)
{
  tag_t set = NULL_TAG;
  if (!parameters || !parameters->ask_eid_value(kToolAttributes, &set) || set == NULL_TAG)
    return nullptr;
  return dynamic_cast<const ITypedObject*>(OM_ask_object_of_tag(set));
}
} // namespace

bool VolumeCalculatorMachiningFeatureInfer::CheckInput()
{
  const IFeature* feature = getFeature();
  return feature && !feature->IsSuppressed();
}

bool VolumeCalculatorMachiningFeatureInfer::isThroughFace(tag_t face)
{
  // Only a cylindrical wall can be judged; other faces count as not through.
  if (getFaceType(face) != QB_CLASS_cyl)
    return false;
  std::unique_ptr<IEntityInterrogator> interrogator =
      IEntityInterrogatorFactory::Create(face, NULL_TAG, kInterrogatorMode);
  double      p[3] = {0.0, 0.0, 0.0}, z[3] = {0.0, 0.0, 1.0};
  const tag_t body = VK_face_ask_body_sm(face);
  // Each query that fails ends in false, so a face that cannot be measured is treated as blind.
  if (!interrogator || body == NULL_TAG || !interrogator->GetPosition(p) ||
      !interrogator->GetAxisZ(z))
    return false;
  // From the middle of the axis the hole is open both ways: no face of the body closes it.
  const Math::Point3 middle(p[0], p[1], p[2]);
  double             distance = 0.0;
  // Both rays have to miss. In a blind hole the ray towards the floor finds a distance, which
  // makes the result false although the other end is open.
  return !getDistanceToBody(body, middle, Math::Vector3(z[0], z[1], z[2]), QB_pick_ahead,
                            distance) &&
         !getDistanceToBody(body, middle, Math::Vector3(-z[0], -z[1], -z[2]), QB_pick_ahead,
                            distance);
}

void VolumeCalculatorMachiningFeatureInfer::orientToEntity(IFeature* feature, tag_t entity,
                                                           tag_t frameObject)
{
  // A face, or a point made on a face or in a sketch, leaves the feature's frame as it was made.
  int type = 0, subtype = 0;
  if (entity == NULL_TAG || ES_ask_entity_type(entity) == VK_solid_entity_type ||
      (ES_solid_ask_type_and_subtype(entity, &type, &subtype) && type == VK_solid_entity_type) ||
      GeometryDataExtraction::GetFaceForPoint(entity) != NULL_TAG ||
      GeometryDataExtraction::GetSketchForPoint(entity) != NULL_TAG)
    return;
  const IEntityInterrogator* interrogator = getEntityInterrogator(entity, frameObject);
  double                     ax[3] = {0.0, 0.0, 0.0}, az[3] = {0.0, 0.0, 0.0};
  Math::Vector3              fx, fz;
  if (!interrogator || !interrogator->GetAxisX(ax) || !interrogator->GetAxisZ(az) ||
      !feature->GetAxisX(fx) || !feature->GetAxisZ(fz))
    return;
  // The axes are compared component by component within 1e-6. A feature that already lies along
  // the entity is left alone, so its coordinate system is not set again.
  bool same = true;
  for (int i = 0; i < 3; ++i)
    same = same && std::fabs(ax[i] - fx[i]) <= 1e-6 && std::fabs(az[i] - fz[i]) <= 1e-6;
  Math::Point3 origin;
  if (same || !feature->GetPosition(origin))
    return;
  // The entity's axes: X as it gives it, Y completing the frame about its axis.
  Math::Vector3 x(ax[0], ax[1], ax[2]);
  // This is the cross product of Z and X. With Z (0,0,1) and X (1,0,0) it gives (0,1,0), a
  // right-handed frame.
  Math::Vector3 y(az[1] * ax[2] - az[2] * ax[1], az[2] * ax[0] - az[0] * ax[2],
                  az[0] * ax[1] - az[1] * ax[0]);
  feature->SetCoordinateSystem(origin, x, y);
}

void VolumeCalculatorMachiningFeatureInfer::copyToolAttributes(IFeature*    feature,
                                                               const PARAM* parameters) const
{
  const ITypedObject* tool = toolAttributesOf(parameters);
  if (!feature || !tool)
    return;
  // The names differ between tool and feature here, so this pair is copied explicitly; the loop
  // below matches attributes by equal name.
  copyAttributeValue(feature->GetAttributeByName("Diameter_1"), tool->GetAttribute("Diameter"),
                     false);
  std::vector<IAttribute*> attributes;
  tool->GetAttributes(attributes);
  for (const IAttribute* attribute : attributes)
    if (attribute)
      copyAttributeValue(feature->GetAttributeByName(attribute->GetName()), attribute, false);
}

void VolumeCalculatorMachiningFeatureInfer::inferThreadFromFace(IFeature* feature, tag_t face,
                                                                double diameter, double depth) const
{
  ThreadAdapter adapter(feature);
  // A feature without a thread leaves here, so the call can be made for features of other kinds
  // too.
  if (!adapter.GetThread())
    return;
  std::unique_ptr<IEntityInterrogator> interrogator =
      IEntityInterrogatorFactory::Create(face, NULL_TAG, kInterrogatorMode);
  EntityDescriptor descriptor;
  // A descriptor of kind 1 ends the inference, whereas a descriptor that cannot be read does not.
  if (!interrogator || (interrogator->GetDescriptor(descriptor) && descriptor.kind == 1))
    return;
  inferDiametersFromThread(feature, diameter);
  setInferredDouble(feature, "ThreadLength", depth);
}

std::vector<int> VolumeCalculatorMachiningFeatureInfer::doCreateFeatureBodies()
{
  IFeature* feature = getFeature();
  if (!feature)
    return {};
  // The frame the feature is made in: the parameter object's coordinate system.
  tag_t frameObject = NULL_TAG;
  // The frame is kept only if the tag resolves to a coordinate system. Otherwise it is cleared,
  // even when the parameter query has already filled it in.
  if (!m_parameters || !m_parameters->ask_eid_value(kFrame, &frameObject) ||
      !dynamic_cast<CSYSTEM*>(OM_ask_object_of_tag(frameObject)))
    frameObject = NULL_TAG;
  const tag_t face     = VolumeCalculatorInfer::findAxialFaceOrGeometry(feature);
  double      diameter = 0.0, depth = 0.0;
  CSYS_s      frame;
  // The parameter object may be something other than an operation; the measurement then receives a
  // null operation.
  OPR*        operation = dynamic_cast<OPR*>(const_cast<PARAM*>(m_parameters));
  inferFeatureParameters(face, operation, frameObject, diameter, depth, frame);
  orientToEntity(feature, face, frameObject);
  // Zero stands for a value that was not measured, so it is not written to the feature.
  if (diameter > 1e-10)
    setInferredDouble(feature, "Diameter_1", diameter);
  // A stepped hole or pocket runs through several faces along its axis, each step with a depth of
  // its own: the axial face is only its first step, whose length is not the feature's depth.
  const bool stepped = feature->GetAttributeByName("DEPTH_1") != nullptr;
  if (depth > 1e-10 && !stepped)
  {
    setInferredDouble(feature, "Depth", depth);
    setInferredDouble(feature, "Height", depth);
  }
  // The flag is set in both cases, so a hole found to be blind gets an explicit false.
  setInferredBool(feature, "IS_THROUGH", isThroughFace(findAxialFace(feature)));
  // The point of a drilled hole: the cone at the bottom of its wall.
  if (const tag_t cone = findCoaxialFace(findAxialFace(feature)))
  {
    double half = 0.0;
    if (VK_face_ask_data(cone, nullptr, nullptr, nullptr, nullptr, nullptr, &half, nullptr) == 0)
    {
      // The factor is 360/π: it turns a half angle in radians into a full angle in degrees. A half
      // angle of 0.785398 becomes 90.
      const double angle = half * 114.59155902616465;
      // A cone of 0 or 180 degrees describes no usable point and is left out.
      if (angle > 1e-10 && angle < 179.9999999999)
        setInferredDouble(feature, "TIP_ANGLE", angle);
    }
  }
  copyToolAttributes(feature, m_parameters);
  setInferredDouble(feature, "START_DIAMETER", 0.0);
  inferThreadFromFace(feature, face, diameter, depth);
  // The written attributes are the result, so an empty list is the normal outcome and no sign of
  // failure.
  return {};
}

void RegisterMachiningFeatureInferEntry()
{
  // The current table is read and written back with one entry changed, which keeps the other
  // calculators' registrations.
  VolumeCalculatorEntries::Entries entries = VolumeCalculatorEntries::Get();
  entries.machiningFeatureInfer            = [](IFeature* feature, const PARAM* parameters)
  {
    auto calculator = std::make_unique<VolumeCalculatorMachiningFeatureInfer>(parameters);
    calculator->SetFeature(feature);
    return VolumeCalculatorEntries::Calculator(std::move(calculator));
  };
  VolumeCalculatorEntries::Register(entries);
}

namespace
{
// The initialiser runs the registration while the library's static objects are constructed.
[[maybe_unused]] const bool kRegistered = (RegisterMachiningFeatureInferEntry(), true);
} // namespace
} // namespace Vorn::Cam
