/*
 * Presents a feature as a boss by looking up its dimensions by attribute name. The constructor
 * picks a delegate from the feature type, and the dimension getters ask that delegate first and
 * fall back to the general names.
 */
#include "foundation/Cam_BossAdapter.h"

#include "engine/DBC.h"
#include "foundation/Cam_BossRoundStraightAdapter.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
BossAdapter::BossAdapter(IFeature* pFeature, const UString& strRoleName, bool noDelegate)
    : FeatureAdapter(pFeature, strRoleName)
{
  DBC_REQUIRE(pFeature != nullptr, "Feature must be defined");
  init(pFeature, strRoleName, noDelegate);
}

BossAdapter::~BossAdapter() = default;

void BossAdapter::init(IFeature* pFeature, const UString& strRoleName, bool noDelegate)
{
  // noDelegate stops the recursion: BossRoundStraightAdapter is itself a BossAdapter on the same
  // feature, so without the flag it would create another delegate for ever. The chain is therefore
  // at most one delegate deep.
  if (!pFeature || noDelegate)
    return;
  const UString type = pFeature->GetType();
  if (type == UString("BOSS_ROUND_STRAIGHT") || type == UString("BOSS_ROUND_STRAIGHT_THREAD"))
    m_delegate = std::make_unique<BossRoundStraightAdapter>(pFeature, strRoleName);
}

IAttribute* BossAdapter::attribute(const char* name) const
{
  return m_pFeature ? m_pFeature->GetAttributeByName(name) : nullptr;
}

IAttribute* BossAdapter::GetHeight() const
{
  return m_delegate ? m_delegate->GetHeight() : attribute("Height");
}

IAttribute* BossAdapter::GetDiameter() const
{
  return m_delegate ? m_delegate->GetDiameter() : attribute("Diameter_1");
}

IAttribute* BossAdapter::GetThickness() const
{
  return m_delegate ? m_delegate->GetThickness() : attribute("THICKNESS");
}

// The result points to this adapter or to the delegate it owns, so it must not be deleted or used
// after this adapter is gone.
IFeatureBoss* BossAdapter::GetBoss()
{
  BossAdapter* last = this;
  while (last->m_delegate)
    last = last->m_delegate.get();
  if (!last->m_pFeature || !last->GetHeight() || !last->GetDiameter())
    return nullptr;
  return last;
}

bool BossAdapter::IsBoss() const
{
  // A missing feature or one without the IGeometry interface gives false, unlike a feature whose
  // face list is merely empty.
  auto* geometry =
      m_pFeature ? Schema::GetInterface<IGeometry>(m_pFeature->GetBaseOMObject()) : nullptr;
  if (!geometry)
    return false;
  std::vector<tag_t> faces;
  geometry->GetFaces(faces);
  if (faces.empty())
    return true;
  for (tag_t face : faces)
    if (IEntityInterrogator::IsBossGeometry(face))
      return true;
  return false;
}
} // namespace Vorn::Cam
