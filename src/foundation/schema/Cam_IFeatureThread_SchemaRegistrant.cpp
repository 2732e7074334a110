// Abstract bodies of the operations of IFeatureThread: each raises 580203 naming the operation and
// the class of the object that lacks it.
#include "foundation/Cam_IFeatureThread.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
// Distinguishes raises from this interface from those of IFeatureHole, which has a source name of
// its own.
constexpr const char* kSource = "Cam_IFeatureThread_SchemaRegistrant";
}

// All thirteen operations here return an attribute pointer and take no arguments. A class that
// lacks one raises instead of returning null, so a null check by the caller does not detect the
// missing operation.
IAttribute* IFeatureThread::GetThreadPitch() const
{
  MF_ABSTRACT_METHOD(IFeatureThread, GetThreadPitch, kSource);
}

IAttribute* IFeatureThread::GetThreadForm() const
{
  MF_ABSTRACT_METHOD(IFeatureThread, GetThreadForm, kSource);
}

IAttribute* IFeatureThread::GetThreadLength() const
{
  MF_ABSTRACT_METHOD(IFeatureThread, GetThreadLength, kSource);
}

IAttribute* IFeatureThread::GetThreadMajorDiameter() const
{
  MF_ABSTRACT_METHOD(IFeatureThread, GetThreadMajorDiameter, kSource);
}

IAttribute* IFeatureThread::GetThreadMinorDiameter() const
{
  MF_ABSTRACT_METHOD(IFeatureThread, GetThreadMinorDiameter, kSource);
}

// The yes-or-no properties, this one and GetThreadTapered, come back as attributes too and not as
// bool, so testing the pointer does not answer the question.
IAttribute* IFeatureThread::GetThreadRightHanded() const
{
  MF_ABSTRACT_METHOD(IFeatureThread, GetThreadRightHanded, kSource);
}

IAttribute* IFeatureThread::GetThreadTapered() const
{
  MF_ABSTRACT_METHOD(IFeatureThread, GetThreadTapered, kSource);
}

IAttribute* IFeatureThread::GetThreadNrOfStarts() const
{
  MF_ABSTRACT_METHOD(IFeatureThread, GetThreadNrOfStarts, kSource);
}

// Independent of GetThreadForm: a class that supplies only one of the two still raises on the
// other.
IAttribute* IFeatureThread::GetThreadTableForm() const
{
  MF_ABSTRACT_METHOD(IFeatureThread, GetThreadTableForm, kSource);
}

IAttribute* IFeatureThread::GetThreadTableCallOut() const
{
  MF_ABSTRACT_METHOD(IFeatureThread, GetThreadTableCallOut, kSource);
}

IAttribute* IFeatureThread::GetThreadTableStandard() const
{
  MF_ABSTRACT_METHOD(IFeatureThread, GetThreadTableStandard, kSource);
}

IAttribute* IFeatureThread::GetThreadTableRadialEngage() const
{
  MF_ABSTRACT_METHOD(IFeatureThread, GetThreadTableRadialEngage, kSource);
}

IAttribute* IFeatureThread::GetTapDrillSize() const
{
  MF_ABSTRACT_METHOD(IFeatureThread, GetTapDrillSize, kSource);
}
} // namespace Vorn::Cam
