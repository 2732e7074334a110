/*
 * Reads a hole's thread data by attribute name from the hole itself, so the getters hold no state
 * and work the same before and after conversion. Convert is where the older separate thread object
 * is dealt with: it lets the base convert, finds the object through m_threadFeature, has it hand
 * over its attributes, then clears the reference. The factories allocate first and initialise
 * second, and Clone builds on them before copying the data in.
 */
#include "foundation/Cam_FeatureHoleThread.h"

#include "foundation/Cam_ThreadEntityMismatch.h"
#include "om/ObjectStore.h"
#include "sys/Error.h"

namespace Vorn::Cam
{
int FeatureHoleThread::ThisClassId = 0;

OM::AttributeId FeatureHoleThread::m_threadFeatureAttId;

IAttribute* FeatureHoleThread::GetThreadPitch() const
{
  return GetAttributeByName("ThreadPitch");
}

IAttribute* FeatureHoleThread::GetThreadForm() const
{
  return GetAttributeByName("ThreadForm");
}

IAttribute* FeatureHoleThread::GetThreadLength() const
{
  return GetAttributeByName("ThreadLength");
}

IAttribute* FeatureHoleThread::GetThreadMajorDiameter() const
{
  return GetAttributeByName("ThreadMajorDiameter");
}

IAttribute* FeatureHoleThread::GetThreadMinorDiameter() const
{
  return GetAttributeByName("ThreadMinorDiameter");
}

IAttribute* FeatureHoleThread::GetThreadRightHanded() const
{
  return GetAttributeByName("ThreadRightHanded");
}

IAttribute* FeatureHoleThread::GetThreadTapered() const
{
  return GetAttributeByName("ThreadTapered");
}

IAttribute* FeatureHoleThread::GetThreadNrOfStarts() const
{
  return GetAttributeByName("ThreadNrOfStarts");
}

IAttribute* FeatureHoleThread::GetThreadTableForm() const
{
  return GetAttributeByName("ThreadTableForm");
}

IAttribute* FeatureHoleThread::GetThreadTableCallOut() const
{
  return GetAttributeByName("ThreadTableCallOut");
}

IAttribute* FeatureHoleThread::GetThreadTableStandard() const
{
  return GetAttributeByName("ThreadTableStandard");
}

IAttribute* FeatureHoleThread::GetThreadTableRadialEngage() const
{
  return GetAttributeByName("ThreadTableRadialEngage");
}

IAttribute* FeatureHoleThread::GetTapDrillSize() const
{
  // The hole's own diameter attribute serves as the drill size, so changing one changes the other.
  return GetDiameter();
}

bool FeatureHoleThread::IsRelevantParamIndex(int index) const
{
  // Three indices count in addition to those the plain hole accepts.
  return index == 1126 || index == 1185 || index == 1187 ||
         FeatureHole::IsRelevantParamIndex(index);
}

void FeatureHoleThread::Convert(int version)
{
  // The base goes first: for version 9 it sets the object type to "HOLE_BOSS", which the threaded
  // type below must then overwrite.
  FeatureHole::Convert(version);
  if (version != 8 && version != 9)
    return;
  FeatureMixinThread* thread = GetThread();
  if (version == 9)
    SetObjectTypeImpl("ZQHOLETHREAD");
  // Only a true answer clears the reference. For version 8 it is false, so the hole keeps its
  // thread object.
  if (thread && thread->ConvertInto(*this, version))
    SetThread(nullptr);
}

FeatureMixinThread* FeatureHoleThread::GetThread() const
{
  // An object of another class also gives null, and Convert then has nothing to merge.
  return m_threadFeature == NULL_TAG ? nullptr
                                     : dynamic_cast<FeatureMixinThread*>(
                                           OM::TagToTypedPointer<OM::Object>(m_threadFeature));
}

void FeatureHoleThread::SetThread(FeatureMixinThread* thread)
{
  OM::SetReferencedObject(this, m_threadFeatureAttId, thread);
}

FeatureHoleThread* FeatureHoleThreadFactory::CreateFeature(OM::TaggedObject* owner)
{
  FeatureHoleThread* feature = Schema::NewObject<FeatureHoleThread>();
  feature->InitCreateFeature(owner);
  return feature;
}

FeatureHoleThread*
FeatureHoleThreadFactory::CreateFeature(const IMachiningFeature* machiningFeature,
                                        const OPR*               operation)
{
  FeatureHoleThread* feature = Schema::NewObject<FeatureHoleThread>();
  feature->InitCreateFeature(machiningFeature, operation);
  return feature;
}

bool FeatureHoleThread::IsSuppressed() const
{
  // The entity comparison runs only when the base does not already report suppression.
  return FeatureStandard::IsSuppressed() || IsThreadEntityMismatch(this);
}
IFeature* FeatureHoleThread::Clone(OM::TaggedObject*) const
{
  FeatureHoleThread* copy = nullptr;
  try
  {
    copy = FeatureHoleThreadFactory::CreateFeature(GetFeature(), GetOperation());
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
  // Outside the try block: only creation errors become a null result, while an error raised by the
  // copying reaches the caller.
  static_cast<IFeature*>(copy)->Copy(static_cast<const IFeature*>(this));
  return copy;
}
} // namespace Vorn::Cam
