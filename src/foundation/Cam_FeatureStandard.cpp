#include "foundation/Cam_FeatureStandard.h"

#include "cam/Param.h"
#include "engine/DBC.h"
#include "foundation/Cam_LinkedEntity.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <exception>

namespace Vorn::Cam
{
int             FeatureStandard::ThisClassId = 0;
OM::AttributeId FeatureStandard::m_oldCoordinateSystemAttId;

namespace
{
const char* const kSenseForward  = "SenseForward";
const char* const kSenseBackward = "SenseBackward";
} // namespace

void FeatureStandard::InitCreateFeature(const IMachiningFeature* feature, const OPR* operation,
                                        const UString& type)
{
  InProcessFeature::InitCreate(feature, operation, type);
}

IFeatureStandard::SenseType FeatureStandard::GetSense() const
{
  const UString subType = GetSubTypeImpl();
  if (subType == UString(kSenseForward))
    return SENSE_FORWARD;
  if (subType == UString(kSenseBackward))
    return SENSE_BACKWARD;
  return SENSE_NONE;
}

void FeatureStandard::SetSense(SenseType sense)
{
  switch (sense)
  {
  case SENSE_FORWARD:
    SetSubTypeImpl(kSenseForward);
    return;
  case SENSE_BACKWARD:
    SetSubTypeImpl(kSenseBackward);
    return;
  case SENSE_NONE:
    break;
  }
  SetSubTypeImpl(UString());
}

bool FeatureStandard::GetLocation(Math::Point3& position, Math::Vector3& axisX,
                                  Math::Vector3& axisY, Math::Vector3& axisZ) const
{
  return GetPosition(position) && GetAxisX(axisX) && GetAxisY(axisY) && GetAxisZ(axisZ);
}

bool FeatureStandard::Copy(const IFeature* source)
{
  if (!InProcessFeature::Copy(source))
    return false;
  const auto* feature = dynamic_cast<const Feature*>(source->GetBaseOMObject());
  if (!feature)
    return true;
  // Within one part the copy keeps the links it has; only a copy into another part is linked to
  // the copied model entity.
  if (GetLinkCount() > 0 ||
      PART_ask_part_of_object(feature->Tag()) == PART_ask_part_of_object(Tag()))
    return true;
  OM::TaggedObject* link = feature->GetLinkCount() > 0 ? feature->GetLink(0) : nullptr;
  if (!link)
    return true;
  tag_t matched = NULL_TAG;
  if (!PARAM_find_matching_tag(link->Tag(), NULL_TAG, &matched) || matched == NULL_TAG ||
      PART_ask_part_of_object(matched) != PART_ask_part_of_object(Tag()) ||
      PART_ask_entity_state(matched) == PART_state_asleep)
    return true;
  InsertLink(OM::TagToTypedPointer<OM::TaggedObject>(matched));
  UPDATE_log_object_to_update(this);
  return true;
}

bool FeatureStandard::IsSuppressed() const
{
  const bool suppressed = InProcessFeature::IsSuppressed();
  if (suppressed || GetLinkCount() == 0)
    return suppressed;
  const tag_t pLink = GetEntity(0);
  DBC_ASSERT(pLink != NULL_TAG, "pLink != nullptr");
  // The host keeps entity states for its objects only; a kernel face has none.
  if (pLink == NULL_TAG || !TAG_ask_pointer_of_tag(pLink))
    return suppressed;
  try
  {
    if (RM_ask_out_of_date_state(pLink))
      return RM_ask_condemned_state(pLink) || suppressed;
  }
  catch (...)
  {
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error.Stamp(__FILE__, __LINE__);
    error.Report();
  }
  return suppressed;
}

OM::UpdateResult FeatureStandard::update()
{
  const OM::UpdateResult result = InProcessFeature::update();
  DBC_ASSERT(Schema::GetInterface<IFeature>(this) != nullptr, "pFeature != nullptr");
  // Without a model entity the feature has nothing to follow.
  if (GetLinkCount() == 0)
    return OM::UpdateResult::OutOfDate;
  if (IsSuppressed())
    return OM::UpdateResult::Updated;
  const tag_t pLink = GetEntity(0);
  DBC_ASSERT(pLink != NULL_TAG, "pLink != nullptr");
  // An entity about to go that has lost its definition can no longer place the feature; the
  // feature keeps what it holds until the entity's deletion reaches its link.
  if (pLink != NULL_TAG && TAG_ask_pointer_of_tag(pLink) && RM_ask_condemned_state(pLink) &&
      RM_ask_got_dumb_state(pLink))
    return OM::UpdateResult::OutOfDate;
  return result;
}

tag_t FeatureStandard::GetOldCsystem() const
{
  if (!OM_is_opt_att_present(this, m_oldCoordinateSystemAttId))
    return NULL_TAG;
  const OM::Value stored = OM_ask_opt_att(this, m_oldCoordinateSystemAttId);
  if (stored.items.empty())
    return NULL_TAG;
  const tag_t* t = std::get_if<tag_t>(&stored.items.front());
  return t ? *t : NULL_TAG;
}

void FeatureStandard::Convert(int version)
{
  if (version == 8)
  {
    const tag_t old = GetOldCsystem();
    if (old != NULL_TAG)
      SetCsystem(old);
    if (OM_is_opt_att_present(this, m_oldCoordinateSystemAttId))
      OM_remove_opt_att(this, m_oldCoordinateSystemAttId);
    // Files of that age kept no sense: the linked entity tells which way the feature runs.
    SenseType sense = SENSE_NONE;
    if (GetLinkCount() > 0 && InferSenseFromLinkedEntity(this, sense))
      SetSense(sense);
  }
  else if (version == 9)
  {
    // The sub-type, which holds the sense, stays as it was.
    SetObjectTypeImpl("HOLE_BOSS");
  }
  InProcessFeature::Convert(version);
}
} // namespace Vorn::Cam
