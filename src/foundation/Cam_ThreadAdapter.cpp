/*
 * Finds a feature's thread data by attribute name, trying one spelling and then the other. Each
 * getter passes its pair of names to a shared lookup, which gives null without a feature.
 * Tap-drill size and the test for being a thread at all are the two answers that need more than
 * one lookup.
 */
#include "foundation/Cam_ThreadAdapter.h"

#include "foundation/Cam_BossAdapter.h"
#include "foundation/Cam_HoleAdapter.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureHole.h"

namespace Vorn::Cam
{
// A null second name means there is no alternative spelling, so the first result stands even when
// it is null.
IAttribute* ThreadAdapter::either(const char* first, const char* second) const
{
  if (!m_pFeature)
    return nullptr;
  IAttribute* found = m_pFeature->GetAttributeByName(first);
  return found || !second ? found : m_pFeature->GetAttributeByName(second);
}

IAttribute* ThreadAdapter::GetThreadPitch() const
{
  return either("ThreadPitch", "THREAD_PITCH");
}
IAttribute* ThreadAdapter::GetThreadForm() const
{
  return either("ThreadForm", "THREAD_FORM");
}
IAttribute* ThreadAdapter::GetThreadLength() const
{
  return either("ThreadLength", "THREAD_LENGTH");
}
IAttribute* ThreadAdapter::GetThreadMajorDiameter() const
{
  return either("ThreadMajorDiameter", "THREAD_MAJOR_DIAMETER");
}
IAttribute* ThreadAdapter::GetThreadMinorDiameter() const
{
  return either("ThreadMinorDiameter", "THREAD_MINOR_DIAMETER");
}
IAttribute* ThreadAdapter::GetThreadRightHanded() const
{
  return either("ThreadRightHanded", "THREAD_ROTATION");
}
IAttribute* ThreadAdapter::GetThreadTapered() const
{
  return either("ThreadTapered", "THREAD_TAPERED");
}
IAttribute* ThreadAdapter::GetThreadNrOfStarts() const
{
  return either("ThreadNrOfStarts", "THREAD_NUMBER_OF_STARTS");
}
IAttribute* ThreadAdapter::GetThreadTableForm() const
{
  return either("ThreadTableForm", nullptr);
}
IAttribute* ThreadAdapter::GetThreadTableCallOut() const
{
  return either("ThreadTableCallOut", "THREAD_CALLOUT");
}
IAttribute* ThreadAdapter::GetThreadTableStandard() const
{
  return either("ThreadTableStandard", nullptr);
}
IAttribute* ThreadAdapter::GetThreadTableRadialEngage() const
{
  return either("ThreadTableRadialEngage", nullptr);
}

// An explicit drill size wins, then the hole diameter, then the boss diameter. The adapters are
// local, but the attribute they return belongs to the feature and outlives them. If the feature
// counts as a hole, its diameter is final, even when null, and the boss is not tried.
IAttribute* ThreadAdapter::GetTapDrillSize() const
{
  if (!m_pFeature)
    return nullptr;
  if (IAttribute* given = m_pFeature->GetAttributeByName("THREAD_TAPPED_DRILL_SIZE"))
    return given;
  HoleAdapter hole(m_pFeature, UString(), false);
  if (IFeatureHole* asHole = hole.GetHole())
    return asHole->GetDiameter();
  BossAdapter boss(m_pFeature, UString(), false);
  if (IFeatureBoss* asBoss = boss.GetBoss())
    return asBoss->GetDiameter();
  return nullptr;
}

// Handedness, taper, number of starts and the table attributes are not checked, so they can still
// be null on an accepted thread.
IFeatureThread* ThreadAdapter::GetThread()
{
  if (!m_pFeature || !GetThreadPitch() || !GetThreadForm() || !GetThreadLength() ||
      !GetThreadMajorDiameter() || !GetThreadMinorDiameter())
    return nullptr;
  return this;
}
} // namespace Vorn::Cam
