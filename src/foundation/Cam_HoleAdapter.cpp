/*
 * Presents a feature as a hole by choosing one delegate at construction and passing questions on
 * to it. init settles which feature is viewed before it reads the type, because the type decides
 * the delegate. When no delegate was made, the forwarding methods answer null or false and leave
 * their output arguments as they were. IsHole is the exception: it looks at the faces of the
 * viewed feature itself.
 */
#include "foundation/Cam_HoleAdapter.h"

#include "engine/DBC.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_IdentifiedHoleAdapter.h"
#include "foundation/Cam_StandardHoleAdapter.h"
#include "foundation/Cam_StepHoleAdapter.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
HoleAdapter::HoleAdapter(IFeature* pFeature, const UString& strRoleName, bool bNoDelegate)
    : FeatureAdapter(pFeature, strRoleName)
{
  init(pFeature, strRoleName, bNoDelegate);
}

HoleAdapter::~HoleAdapter() = default;

void HoleAdapter::init(IFeature* pFeature, const UString& strRoleName, bool bNoDelegate)
{
  DBC_REQUIRE(pFeature != nullptr, "Feature must be defined");
  // Delegates are HoleAdapters too, so without this exit building one would make a delegate inside
  // a delegate without end. The null test also covers the case where the contract check above lets
  // execution continue.
  if (bNoDelegate || !pFeature)
    return;
  // The machining-area roles live on the machining feature, not on the operation's view of it.
  if (!strRoleName.empty())
    if (auto* inProcess = Schema::GetInterface<IInProcessFeature>(pFeature->GetBaseOMObject()))
    {
      IMachiningFeature* machining = inProcess->GetFeature();
      // The view moves to the machining feature before the type is read, so type, attributes and
      // faces all come from the same object. If there is no machining feature, the adapter ends up
      // with neither feature nor delegate.
      m_pFeature                   = machining ? Schema::GetInterface<IFeature>(
                                   const_cast<OM::Object*>(machining->GetBaseOMObject()))
                                               : nullptr;
      if (!m_pFeature)
        return;
    }
  const UString type = m_pFeature->GetType();
  // The order matters: a type derived from "STEP" gets the step adapter even if the
  // identified-hole test would accept it too. The last branch takes everything left, so a delegate
  // exists whenever this point is reached.
  if (IsFbmFeatureTypeDerived(type, "STEP"))
    m_pDelegate.reset(new StepHoleAdapter(m_pFeature, strRoleName));
  else if (IdentifiedHoleAdapter::IsIdentifiedHoleType(type))
    m_pDelegate.reset(new IdentifiedHoleAdapter(m_pFeature, strRoleName));
  else
    m_pDelegate.reset(new StandardHoleAdapter(m_pFeature, strRoleName));
}

IAttribute* HoleAdapter::Attribute(const UString& name) const
{
  return m_pFeature ? m_pFeature->GetAttributeByName(name) : nullptr;
}

IFeatureHole* HoleAdapter::OwnHoleView()
{
  // Both getters are virtual, so a delegate is judged by its own naming of depth and diameter. The
  // attributes only have to exist; their values are not looked at.
  return GetDepth() && GetDiameter() ? static_cast<IFeatureHole*>(this) : nullptr;
}

bool HoleAdapter::IsHole() const
{
  auto* geometry =
      m_pFeature ? Schema::GetInterface<IGeometry>(m_pFeature->GetBaseOMObject()) : nullptr;
  if (!geometry)
    return false;
  std::vector<tag_t> faces;
  geometry->GetFaces(faces);
  if (faces.empty())
    return true;
  // One match is enough: with five faces of which only the fourth is hole geometry, the answer is
  // true and the fifth is not examined.
  for (tag_t face : faces)
    if (IEntityInterrogator::IsHoleGeometry(face))
      return true;
  return false;
}

bool HoleAdapter::GetLocation(Math::Point3& position, Math::Vector3& axisX, Math::Vector3& axisY,
                              Math::Vector3& axisZ) const
{
  return m_pDelegate && m_pDelegate->GetLocation(position, axisX, axisY, axisZ);
}

bool HoleAdapter::IsReversed(IFeature* pFeature) const
{
  return m_pDelegate && m_pDelegate->IsReversed(pFeature);
}

IFeatureHole* HoleAdapter::GetHole()
{
  // The pointer refers to the delegate, not to this adapter, so it must not be used after the
  // adapter is gone.
  return m_pDelegate ? m_pDelegate->GetHole() : nullptr;
}

bool HoleAdapter::GetCone(double& d1, double& d2, double& angle, double& height) const
{
  return m_pDelegate && m_pDelegate->GetCone(d1, d2, angle, height);
}

// Generates the attribute getters, which differ only in name. A new getter that should be
// forwarded needs a line in the list below, before the macro is undefined.
#define MF_FORWARD_ATTRIBUTE_(Operation)                                                           \
  IAttribute* HoleAdapter::Operation() const                                                       \
  {                                                                                                \
    return m_pDelegate ? m_pDelegate->Operation() : nullptr;                                       \
  }
MF_FORWARD_ATTRIBUTE_(GetDepth)
MF_FORWARD_ATTRIBUTE_(GetDiameter)
MF_FORWARD_ATTRIBUTE_(GetStartDiameter)
MF_FORWARD_ATTRIBUTE_(GetTopChamferAngle)
MF_FORWARD_ATTRIBUTE_(GetTopChamferDepth)
MF_FORWARD_ATTRIBUTE_(GetBottomChamferDepth)
MF_FORWARD_ATTRIBUTE_(GetBottomChamferAngle)
MF_FORWARD_ATTRIBUTE_(GetBottomChamferRadius)
MF_FORWARD_ATTRIBUTE_(GetIsThrough)
MF_FORWARD_ATTRIBUTE_(GetTipAngle)
#undef MF_FORWARD_ATTRIBUTE_

bool HoleAdapter::IsThrough() const
{
  return m_pDelegate && m_pDelegate->IsThrough();
}

bool HoleAdapter::GetDepthValue(double& depth) const
{
  return m_pDelegate && m_pDelegate->GetDepthValue(depth);
}

bool HoleAdapter::GetTipAngleValue(double& angle, double& tipDepth) const
{
  return m_pDelegate && m_pDelegate->GetTipAngleValue(angle, tipDepth);
}
} // namespace Vorn::Cam
