/*
 * Keeps a wire-EDM arc feature in step with the model by identifying its arc again and comparing
 * the outcome. For this, update hands the recogniser the arc, the record's name and its present Z
 * axis, copies a differing result into this record and logs the found records for deletion.
 * Because GetName answers the type, the name passed is the feature type. Separately, ask_vectors
 * reads the stored position, axis and "DEPTH" attribute and starts no identification.
 */
#include "ncfeat/NCFEAT_arc_wedm.h"

#include "engine/DBC.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeatureRecognizer.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Occurrence.h"
#include "sys/L10N.h"
#include "sys/StatusArea.h"

namespace Vorn
{
int NCFEAT_arc_wedm::ThisClassId = 0;

NCFEAT_arc_wedm* NCFEAT_arc_wedmFactory::object(tag_t owner, const UString& type, tag_t arc)
{
  auto* record = Cam::Schema::NewObject<NCFEAT_arc_wedm>();
  record->init_object(owner, type, arc);
  return record;
}

void NCFEAT_arc_wedm::init_object(tag_t owner, const UString& type, tag_t arc)
{
  NCFEAT_arc::init_object(owner, type, arc, false);
}

UString NCFEAT_arc_wedm::GetSourceType() const
{
  return UString(nat110("QJ/VTL"));
}

UString NCFEAT_arc_wedm::GetName() const
{
  return GetType();
}

int NCFEAT_arc_wedm::ask_vectors(std::vector<Math::Vector3>& directions,
                                 std::vector<Math::Point3>&  points)
{
  directions.clear();
  points.clear();
  const tag_t   arc = ask_feature_tag();
  Math::Point3  origin;
  Math::Vector3 direction(0.0, 0.0, 1.0);
  if (arc == NULL_TAG || !GetPosition(origin) || !GetAxisZ(direction))
    return 1;
  if (OCC_is_occurrence(arc))
  {
    double p[3], d[3];
    OCC_transform_point(arc, origin.Data(), p);
    OCC_transform_direction(arc, direction.Data(), d);
    origin    = Math::Point3(p);
    direction = Math::Vector3(d);
  }
  directions.push_back(direction);
  points.push_back(origin);
  double depth = 0.0;
  // With origin (0, 0, 10), direction (0, 0, 1) and depth 4, the second pair is direction (0, 0,
  // -1) at (0, 0, 6). It is derived after the occurrence transformation, so both pairs are in the
  // same coordinates. Without a readable depth the first pair stands alone and the result is still
  // 0.
  if (const Cam::IAttribute* attribute = GetAttributeByName(UString("DEPTH"));
      attribute && Cam::GetAttributeValue(attribute, depth))
  {
    directions.push_back(-direction);
    points.push_back(origin - direction * depth);
  }
  return 0;
}

bool NCFEAT_arc_wedm::can_update() const
{
  return GetFeatureRecognizer() ? NCFEAT_arc::can_update() : true;
}

OM::UpdateResult NCFEAT_arc_wedm::update()
{
  const tag_t arc = ask_feature_tag();
  // A record that is already not valid is not identified again, so this method does not bring it
  // back; its status has to change elsewhere first.
  if (arc == NULL_TAG || GetStatus() == kNotValid)
  {
    Refresh();
    return OM::UpdateResult::Unchanged;
  }
  Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  if (!recognizer)
  {
    // Without a recogniser the record cannot be found again now; its status says so, and the
    // update has done what it can.
    SetStatus(kChangedOutOfDate);
    return OM::UpdateResult::Updated;
  }
  // The settings made from here on last until Reset below, so a return added in between would have
  // to reset the recogniser too.
  recognizer->SetIgnoreExistingFeatures(true);
  Math::Vector3 favourite(0.0, 0.0, 1.0);
  GetAxisZ(favourite);
  recognizer->SetFavoriteFeatureDirection(favourite);

  // The colour is an integer attribute; -1 means the record has none.
  int        colour   = -1;
  const bool byColour = ask_attribute_integer_value(UString("COLOR"), colour) && colour != -1;
  std::vector<tag_t> found;
  recognizer->IdentifyZqFeatures(1, &arc, {GetName()}, {}, false, byColour, false, found);

  if (found.empty())
    SetStatus(kNotValid);
  else
  {
    DBC_ASSERT(found.size() == 1);
    auto* newRecord = OM::TagToTypedPointer<NCFEAT>(found.front());
    DBC_ASSERT(newRecord != nullptr);
    if (newRecord && newRecord->ask_master_feature_tag() == ask_master_feature_tag())
    {
      // Copying only on a difference leaves the status of an unchanged record as it was; the
      // message appears in both cases.
      if (!IsEqual(static_cast<const Cam::IFeature*>(newRecord)))
      {
        Copy(static_cast<const Cam::TypedObject*>(newRecord));
        SetStatus(kChangedAndUpdated);
      }
      mtStatusAreaImmediate(nat110("Feature successfully updated"));
    }
    else
    {
      DBC_ASSERT(false);
      SetStatus(kNotValid);
    }
    // What identification made is only a probe: it never stays in the part.
    for (const tag_t tag : found)
      if (auto* object = TAG_ask_pointer_of_tag(tag))
        UPDATE_log_object_to_delete(object);
  }
  recognizer->Reset();
  Refresh();
  return OM::UpdateResult::Updated;
}
} // namespace Vorn
