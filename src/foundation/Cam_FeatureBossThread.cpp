#include "foundation/Cam_FeatureBossThread.h"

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

IAttribute* FeatureBossThread::GetThreadTableRadialEngage() const
{
  return nullptr;
}

IAttribute* FeatureBossThread::GetTapDrillSize() const
{
  return GetDiameter();
}

} // namespace Vorn::Cam
