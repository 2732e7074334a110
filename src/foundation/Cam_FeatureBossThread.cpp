/*
 * Exposes the thread data of a boss as attributes looked up by name, and moves older parts away
 * from a separate thread object. Convert carries out that move: it finds the object through
 * m_threadFeature, hands it this boss to fill, and then drops the link.
 */
#include "foundation/Cam_FeatureBossThread.h"

#include "foundation/Cam_ThreadEntityMismatch.h"
#include "om/ObjectStore.h"

namespace Vorn::Cam
{
int FeatureBossThread::ThisClassId = 0;

OM::AttributeId FeatureBossThread::m_threadFeatureAttId;

IAttribute* FeatureBossThread::GetThreadPitch() const
{
  return GetAttributeByName("ThreadPitch");
}

IAttribute* FeatureBossThread::GetThreadForm() const
{
  return GetAttributeByName("ThreadForm");
}

IAttribute* FeatureBossThread::GetThreadLength() const
{
  return GetAttributeByName("ThreadLength");
}

IAttribute* FeatureBossThread::GetThreadMajorDiameter() const
{
  return GetAttributeByName("ThreadMajorDiameter");
}

IAttribute* FeatureBossThread::GetThreadMinorDiameter() const
{
  return GetAttributeByName("ThreadMinorDiameter");
}

IAttribute* FeatureBossThread::GetThreadRightHanded() const
{
  return GetAttributeByName("ThreadRightHanded");
}

IAttribute* FeatureBossThread::GetThreadTapered() const
{
  return GetAttributeByName("ThreadTapered");
}

IAttribute* FeatureBossThread::GetThreadNrOfStarts() const
{
  return GetAttributeByName("ThreadNrOfStarts");
}

IAttribute* FeatureBossThread::GetThreadTableForm() const
{
  return GetAttributeByName("ThreadTableForm");
}

IAttribute* FeatureBossThread::GetThreadTableCallOut() const
{
  return GetAttributeByName("ThreadTableCallOut");
}

IAttribute* FeatureBossThread::GetThreadTableStandard() const
{
  return GetAttributeByName("ThreadTableStandard");
}

// This value is not available for bosses, so callers must accept null.
IAttribute* FeatureBossThread::GetThreadTableRadialEngage() const
{
  return nullptr;
}

// For a boss the plain diameter takes this place.
IAttribute* FeatureBossThread::GetTapDrillSize() const
{
  return GetDiameter();
}

bool FeatureBossThread::IsRelevantParamIndex(int index) const
{
  return index == 1126 || index == 1185 || index == 1187 ||
         FeatureBoss::IsRelevantParamIndex(index);
}

// Null when no thread object is linked, or when the linked object is of another class.
FeatureMixinThread* FeatureBossThread::GetThread() const
{
  return m_threadFeature == NULL_TAG ? nullptr
                                     : dynamic_cast<FeatureMixinThread*>(
                                           OM::TagToTypedPointer<OM::Object>(m_threadFeature));
}

// The base class converts first. Versions 8 and 9 both move the thread data, but only 9 also sets
// the object type, and does so before the move.
void FeatureBossThread::Convert(int version)
{
  FeatureBoss::Convert(version);
  if (version != 8 && version != 9)
    return;
  FeatureMixinThread* thread = GetThread();
  if (version == 9)
    SetObjectTypeImpl("ZQBOSSTHREAD");
  // The link is cleared only after ConvertInto succeeds, so a failed conversion keeps its thread
  // object reachable.
  if (thread && thread->ConvertInto(*this, version))
    OM::SetReferencedObject(this, m_threadFeatureAttId, static_cast<const OM::Object*>(nullptr));
}
bool FeatureBossThread::IsSuppressed() const
{
  return FeatureStandard::IsSuppressed() || IsThreadEntityMismatch(this);
}
} // namespace Vorn::Cam
