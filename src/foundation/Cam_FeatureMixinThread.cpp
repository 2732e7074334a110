/*
 * Keeps a thread's data as twelve named attributes and can hand them to the feature that refers to
 * it. Creation adds the attributes from a table, and the getters look them up by the same names.
 * ConvertInto is called from the threaded feature's own conversion and reports whether that
 * feature must let go of this object.
 */
#include "foundation/Cam_FeatureMixinThread.h"

#include "om/Update.h"
#include "part/Attribute.h"
#include "part/AttributeFactory.h"
#include "part/Part.h"

namespace Vorn::Cam
{
int FeatureMixinThread::ThisClassId = 0;

IAttribute* FeatureMixinThread::GetThreadPitch() const
{
  return GetAttributeByName("ThreadPitch");
}

IAttribute* FeatureMixinThread::GetThreadForm() const
{
  return GetAttributeByName("ThreadForm");
}

IAttribute* FeatureMixinThread::GetThreadLength() const
{
  return GetAttributeByName("ThreadLength");
}

IAttribute* FeatureMixinThread::GetThreadMajorDiameter() const
{
  return GetAttributeByName("ThreadMajorDiameter");
}

IAttribute* FeatureMixinThread::GetThreadMinorDiameter() const
{
  return GetAttributeByName("ThreadMinorDiameter");
}

IAttribute* FeatureMixinThread::GetThreadRightHanded() const
{
  return GetAttributeByName("ThreadRightHanded");
}

IAttribute* FeatureMixinThread::GetThreadTapered() const
{
  return GetAttributeByName("ThreadTapered");
}

IAttribute* FeatureMixinThread::GetThreadNrOfStarts() const
{
  return GetAttributeByName("ThreadNrOfStarts");
}

IAttribute* FeatureMixinThread::GetThreadTableForm() const
{
  return GetAttributeByName("ThreadTableForm");
}

IAttribute* FeatureMixinThread::GetThreadTableCallOut() const
{
  return GetAttributeByName("ThreadTableCallOut");
}

IAttribute* FeatureMixinThread::GetThreadTableStandard() const
{
  return GetAttributeByName("ThreadTableStandard");
}

IAttribute* FeatureMixinThread::GetThreadTableRadialEngage() const
{
  return GetAttributeByName("ThreadTableRadialEngage");
}

IAttribute* FeatureMixinThread::GetTapDrillSize() const
{
  // No attribute here holds a drill size; the threaded hole answers with its diameter instead.
  return nullptr;
}

void FeatureMixinThread::InitCreateFeature(OM::TaggedObject* owner)
{
  Feature::InitCreateFeature(owner);
  // Names must match the strings in the getters exactly, and the kind fixes each attribute's value
  // type.
  static const struct
  {
    const char*       name;
    IValue::ValueType kind;
  } kThread[] = {
      {"ThreadPitch", IValue::VT_DOUBLE},         {"ThreadForm", IValue::VT_INTEGER},
      {"ThreadLength", IValue::VT_DOUBLE},        {"ThreadMajorDiameter", IValue::VT_DOUBLE},
      {"ThreadMinorDiameter", IValue::VT_DOUBLE}, {"ThreadRightHanded", IValue::VT_BOOL},
      {"ThreadNrOfStarts", IValue::VT_INTEGER},   {"ThreadTapered", IValue::VT_BOOL},
      {"ThreadTableForm", IValue::VT_USTRING},    {"ThreadTableStandard", IValue::VT_USTRING},
      {"ThreadTableCallOut", IValue::VT_USTRING}, {"ThreadTableRadialEngage", IValue::VT_USTRING}};
  // An attribute that cannot be created is skipped, so its getter later finds none.
  for (const auto& t : kThread)
    if (Attribute* attribute = AttributeOverrideFactory::CreateAttribute(this, t.name, t.kind))
      AddAttribute(attribute);
}

bool FeatureMixinThread::ConvertInto(FeatureStandard& feature, int version)
{
  if (version != 8 && version != 9)
    return false;
  // Must precede the transfer, so that the feature receives converted values.
  Convert(version);
  // Version 8 ends here with the attributes still in this object, so the feature must keep its
  // reference.
  if (version == 8)
    return false;
  for (Attribute* attribute : GetAttributesRange())
  {
    if (!attribute)
      continue;
    // If the feature has "ThreadPitch" but no "ThreadForm", the first takes over the value and the
    // second is added as a copy. The feature therefore never gets two attributes of one name from
    // this step.
    if (IAttribute* own = feature.GetAttributeByName(attribute->GetName()))
      own->TakeOverValue(attribute);
    else if (Attribute* copy = attribute->CreateCopy(&feature))
      feature.AddAttribute(copy);
  }
  // Deletion is only queued, because the caller still has to clear its reference after this
  // returns.
  UPDATE_log_object_to_delete(this);
  return true;
}

IFeature* FeatureMixinThread::Clone(OM::TaggedObject* owner) const
{
  // Without an owner the copy goes into the current work part.
  if (!owner)
    owner = OM::TagToTypedPointer<OM::TaggedObject>(Part::Context::GetCoreWorkPartTag());
  FeatureMixinThread* copy = FeatureMixinThreadFactory::CreateFeature(owner);
  static_cast<IFeature*>(copy)->Copy(static_cast<const IFeature*>(this));
  return copy;
}

FeatureMixinThread* FeatureMixinThreadFactory::CreateFeature(OM::TaggedObject* owner)
{
  FeatureMixinThread* feature = Schema::NewObject<FeatureMixinThread>();
  feature->InitCreateFeature(owner);
  return feature;
}

} // namespace Vorn::Cam
