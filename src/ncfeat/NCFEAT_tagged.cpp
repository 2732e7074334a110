/*
 * Keeps a feature record tied to one entity, which serves both as its feature tag and as its
 * geometry. Initialisation stores the entity, whether a file did the tagging and, if so, the
 * directory of the tagging files. When the entity changes, the notification sets a
 * geometry-changed flag and queues the record. The update then reads that flag, infers the
 * parameters of holes and bosses afresh, and leaves other cases to the base class. When a
 * file-tagged record is destroyed, the tagging files are read again to find which attributes must
 * come off the entity.
 */
#include "ncfeat/NCFEAT_tagged.h"

#include "foundation/Cam_BossAdapter.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_HoleAdapter.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "ncfeat/ncfeat_tagging_files.h"
#include "ncfeat/ncfeat_user_attributes.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Csystem.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "part/Xform.h"
#include "sys/Assert.h"
#include "sys/Cfi.h"
#include "sys/Environment.h"

#include <cmath>
#include <memory>
#include <strings.h>

namespace Vorn
{
int             NCFEAT_tagged::ThisClassId = 0;
OM::AttributeId NCFEAT_tagged::m_taggingDirAttId;
OM::AttributeId NCFEAT_tagged::m_fileTaggedAttId;
OM::AttributeId NCFEAT_tagged::m_geometryChangedAttId;

namespace
{
// The host's entity query for access direction and position.
constexpr int kAccessQuery = 7;

// Kinds of the entity-attribute removal: real, string, any type (legacy numbering).
constexpr int kRealKind   = ES_att_real;
constexpr int kStringKind = ES_att_string;
constexpr int kAnyKind    = ES_att_any;

// Removes the entity's own attribute of that title and legacy kind; any kind tries each type.
void removeEntityAttribute(tag_t entity, const UString& title, int kind)
{
  constexpr int kInteger = 3, kReal = 4, kString = 5; // types of the attribute service
  if (kind == kRealKind)
    Attr::RemoveUserAttribute(entity, title, kReal);
  else if (kind == kStringKind)
    Attr::RemoveUserAttribute(entity, title, kString);
  else
    for (const int type : {kInteger, kReal, kString})
      Attr::RemoveUserAttribute(entity, title, type);
}

using TaggingDataPtr = std::unique_ptr<TaggingData, decltype(&MFM_free_tagging_data)>;

// The tagging data of one file of the directory; null when the file is missing or unreadable. The
// leaf names are fixed, and the directory is joined by the host's file service, which refuses
// names that would leave it. Without a directory the leaf is looked up as it is.
TaggingDataPtr readTaggingFile(const std::string& directory, const char* leaf)
{
  // The deleter travels with the pointer, so callers do not free the data themselves. A null
  // result needs no special care, because unique_ptr does not call its deleter for null.
  TaggingDataPtr data(nullptr, &MFM_free_tagging_data);
  UString        path;
  if (directory.empty())
    path = UString(leaf);
  else if (CFI_merge_filespec(directory.c_str(), leaf, CFI_FILE_TYPE_PLAIN, path) != 0)
    return data;
  TaggingData* read = nullptr;
  if (MFM_read_tagging_file(path.utf8(), &read) == kTaggingRead)
    data.reset(read);
  return data;
}

// Removes the stored attribute names of the record's pages, then the three user attribute names.
void removeRecordAttributes(tag_t entity, const TaggingRecord& record)
{
  // Attributes without a stored name are skipped. The type of the others is not looked up here, so
  // each title is removed for all three types.
  for (const TaggingPage& page : record.pages)
    for (const TaggingAttribute& attribute : page.attributes)
      if (!attribute.storedName.empty())
        removeEntityAttribute(entity, UString(attribute.storedName), kAnyKind);
  for (const char* title : {"USER_ATTR1_NAME", "USER_ATTR2_NAME", "USER_ATTR3_NAME"})
    removeEntityAttribute(entity, UString(title), kStringKind);
}
} // namespace

void NCFEAT_tagged::SetIsGeometryChanged(bool changed)
{
  Cam::Schema::SetMember(this, m_geometryChanged, changed);
}

void NCFEAT_tagged::SetTaggedByFile(bool byFile)
{
  Cam::Schema::SetMember(this, m_fileTagged, byFile);
}

void NCFEAT_tagged::SetTaggingDataDir(const char* folder)
{
  // init_object passes on the variable's value unchecked, and that may be null. It is stored as an
  // empty directory.
  OM_set_string(this, m_taggingDirAttId, folder ? folder : "");
}

void NCFEAT_tagged::init_object(tag_t owner, const UString& type, tag_t entity, tag_t body,
                                bool byFile)
{
  NCFEAT::init_object(owner, type, {entity}, body);
  set_feature_tag(entity);
  SetCsystem(NULL_TAG);
  SetTaggedByFile(byFile);
  if (byFile)
  {
    const tag_t part     = Part::Context::GetCoreWorkPartTag();
    // Without a work part the metric directory is chosen, as it is for a part whose units answer
    // 0.
    const bool  metric   = part == NULL_TAG || PART_ask_units(part) == 0;
    const char* variable = metric ? kMetricDirVariable : kInchDirVariable;
    const char* folder   = ENV_translate_variable(variable);
    // Without the variable the directory stays empty: deleting the record then looks the tagging
    // files up by their bare names.
    if ((!folder || !*folder) && System::Assert::IsChecking())
      System::Assert::Failed(__FILE__, __LINE__,
                             metric ? "camTaggingMetricDir.IsSet()" : "camTaggingInchDir.IsSet()");
    SetTaggingDataDir(folder);
  }
  Refresh();
  // The hidden update is run only once the owning part has finished its conversions. The status is
  // set after it, so the new record ends as up to date.
  if (PART_is_all_conversion_done(owner))
    UPDATE_do_update_hidden();
  SetStatus(kUpToDate);
}

tag_t NCFEAT_tagged::SolidBodyOfEntity() const
{
  const tag_t entity = ask_feature_tag();
  return entity == NULL_TAG ? NULL_TAG : OCC_get_body_of_face_or_edge(entity);
}

bool NCFEAT_tagged::AcceptsBody(tag_t body) const
{
  // Bodies seen through different placements of one component are different bodies.
  const tag_t own = ask_feature_body_tag();
  // A record without a body accepts any body.
  if (own == NULL_TAG || own == body)
    return true;
  // Two occurrences match if they resolve to the same real occurrence. The null test keeps two
  // bodies that both resolve to nothing from counting as equal.
  const tag_t real = OCC_ask_real_occurrence(own);
  return real != NULL_TAG && real == OCC_ask_real_occurrence(body);
}

bool NCFEAT_tagged::MatchOwnEntity(tag_t otherRecord, tag_t entity, bool ofKind, tag_t* match) const
{
  if (!match)
    return false;
  *match            = NULL_TAG;
  const auto* other = OM::TagToTypedPointer<NCFEAT>(otherRecord);
  // Only the record's own entity can be matched, and its counterpart is the entity of the other
  // record. The output was cleared above, so a failed match leaves NULL_TAG.
  if (!other || entity == NULL_TAG || !ofKind || entity != ask_feature_tag())
    return false;
  *match = other->ask_feature_tag();
  return *match != NULL_TAG;
}

bool NCFEAT_tagged::ReversedPlacement(Math::Point3& position, Math::Vector3& direction) const
{
  Math::Point3  origin;
  Math::Vector3 axis;
  // Both readings go into locals first, so the caller's position and direction change together or
  // not at all.
  if (GetPosition(origin) && GetAxisZ(axis))
  {
    position  = origin;
    direction = -axis;
  }
  return true;
}

OM::TaggedObject* NCFEAT_tagged::GetTaggedObject() const
{
  return GetLinkCount() == 1 ? GetLink(0) : nullptr;
}

tag_t NCFEAT_tagged::GetTaggedObjectTag() const
{
  const OM::TaggedObject* object = GetTaggedObject();
  return object ? object->Tag() : NULL_TAG;
}

void NCFEAT_tagged::SetCsystem(unsigned csys)
{
  // The base class takes the system first. What follows copies its z axis into the attributes I, J
  // and K, and is skipped if the tag is null or one of the three attributes does not exist.
  NCFEAT::SetCsystem(csys);
  Cam::IAttribute* components[3] = {GetAttributeByName(UString("I")),
                                    GetAttributeByName(UString("J")),
                                    GetAttributeByName(UString("K"))};
  if (csys == 0 || !components[0] || !components[1] || !components[2])
    return;
  const auto* system = dynamic_cast<const CSYSTEM*>(TAG_ask_pointer_of_tag(csys));
  const auto* parms =
      system ? dynamic_cast<const CSYSTEM_xform_parms*>(system->GetParms()) : nullptr;
  if (!parms || parms->GetXform() == NULL_TAG)
    return;
  const Math::Vector3 z = XFORM_ask_z_direction(parms->GetXform());
  for (int i = 0; i < 3; ++i)
  {
    Cam::IAttribute* attribute = components[i];
    Cam::IValue*     target    = nullptr;
    // An attribute that is not overridden gets the new component in its plain value. For an
    // overridden one the override is rewritten, and only if it differs by more than 1e-10: a
    // current 0.5 against 0.50000000001 is left alone.
    if (!attribute->IsOverridden())
      target = attribute->GetValue();
    else
    {
      double current = 0.0;
      if (!Cam::GetAttributeValue(attribute, current) || std::fabs(current - z[i]) <= 1e-10)
        continue;
      if (auto* override = dynamic_cast<Cam::IAttributeOverride*>(attribute))
        target = override->GetOverrideValue();
    }
    auto* value = dynamic_cast<Cam::IValueDouble*>(target);
    // A component without a double value is skipped, and the remaining ones are still written.
    if (!value)
    {
      if (System::Assert::IsChecking())
        System::Assert::Failed(__FILE__, __LINE__, "IJK attributes not found or not updated");
      continue;
    }
    value->SetValue(z[i]);
  }
}

void NCFEAT_tagged::ask_list_of_faces(int* count, tag_t** faces)
{
  const tag_t entity = ask_feature_tag();
  // The entity is linked on demand, so that the base class has geometry to list. A record that
  // already has a link is not given another.
  if (GetLinkCount() == 0 && entity != NULL_TAG)
  {
    if (auto* link = OM::TagToTypedPointer<OM::TaggedObject>(entity))
      InsertLink(link);
    else
      InsertEntity(entity);
  }
  NCFEAT::ask_list_of_faces(count, faces);
}

void NCFEAT_tagged::GetMainAccessVectors(std::vector<Math::Vector3>& directions,
                                         std::vector<Math::Point3>&  points)
{
  Math::Vector3 direction;
  Math::Point3  position;
  // The I, J and K values come first. Failing those, the entity itself is queried, and both its
  // axis and its position must be available before anything is added.
  if (AskIJK(direction, position))
  {
    directions.push_back(direction);
    points.push_back(position);
  }
  else if (const auto interrogator = Cam::IEntityInterrogatorFactory::Create(
               ask_feature_tag(), GetCsystem(), kAccessQuery))
  {
    double axis[3], location[3];
    if (interrogator->GetAxisZ(axis) && interrogator->GetPosition(location))
    {
      directions.emplace_back(axis);
      points.emplace_back(location);
    }
  }
  const tag_t body = ask_feature_body_tag();
  if (directions.empty() || points.empty() || body == NULL_TAG || !OCC_is_occurrence(body))
    return;
  // On an occurrence the result is taken back out of the occurrence's placement. The front entries
  // are rewritten, which are the ones added above provided the caller passed empty vectors.
  double p[3], d[3];
  OCC_untransform_point(body, points.front().Data(), p);
  OCC_untransform_direction(body, directions.front().Data(), d);
  points.front()     = Math::Point3(p);
  directions.front() = Math::Vector3(d);
}

bool NCFEAT_tagged::HasAlternativeDirection() const
{
  static const System::EnvironmentVariable alternatives("TELV_CAM_FBM_ALTERNATIVE_DIR_VECTORS");
  // With the variable set the direct base class decides. Otherwise that class is bypassed and
  // NCFEAT_attr is asked.
  if (alternatives.IsSet())
    return NCFEAT::HasAlternativeDirection();
  return NCFEAT_attr::HasAlternativeDirection();
}

OM::UpdateResult NCFEAT_tagged::update()
{
  // A locked record keeps what it holds: the host's default answer.
  if (IsLocked())
    return OM::MethodicObject::update();
  if (GetStatus() == kNotValid)
    return OM::UpdateResult::Unchanged;
  if (!m_geometryChanged)
    return NCFEAT::update();
  const Cam::HoleAdapter hole(this, UString());
  const Cam::BossAdapter boss(this, UString());
  if (!hole.IsHole() && !boss.IsBoss())
    return NCFEAT::update();

  // Overrides and the old coordinate system go before the inference, so that it starts from a
  // clean record. The flag is cleared last: if a step throws, it stays set and a later update can
  // repeat the work.
  RemoveOverriddenAttributes(true);
  SetCsystem(NULL_TAG);
  InferParameters(nullptr);
  SetStatus(kChangedAndUpdated);
  Refresh();
  SetIsGeometryChanged(false);
  return OM::UpdateResult::Updated;
}

void NCFEAT_tagged::InferParameters(const PARAM* parameters)
{
  const auto calculator =
      Cam::VolumeCalculatorEntries::CreateMachiningFeatureInferCalculator(this, parameters);
  // Without a calculator for this feature the parameters stay as they are.
  if (!calculator)
    return;
  // The inference sets the parameters while it makes the feature's bodies; the bodies are not
  // wanted and must not stay in the part.
  const std::vector<int> bodies = calculator->CreateFeatureBodies();
  std::vector<tag_t>     tags(bodies.begin(), bodies.end());
  if (!tags.empty())
    QB_ENTITY_delete(static_cast<int>(tags.size()), tags.data());
}

void NCFEAT_tagged::implement_notify_on_update(OM::MethodicObject*,
                                               const OM::AttributeId& attribute,
                                               OM::MethodicObject*, const OM::ChangedFlags&,
                                               bool* mustUpdate)
{
  // The tagged entity is both the feature tag and the only entity link; the host reports its
  // change through whichever of the two references it.
  if (!(attribute == feature_frec_tagAttId) && !(attribute == Cam::GeometrySet::m_entitiesAttId))
    return;
  // The flag is set before the record is queued, because update looks at it to decide whether to
  // infer anew.
  SetIsGeometryChanged(true);
  UPDATE_log_object_to_update(this);
  if (mustUpdate)
    *mustUpdate = true;
}

void NCFEAT_tagged::implement_destroy()
{
  if (m_fileTagged)
    removeTaggingAttributes();
}

void NCFEAT_tagged::removeTaggingAttributes()
{
  const TaggingDataPtr tagging  = readTaggingFile(m_taggingDir, "tagging.dat");
  const TaggingDataPtr features = readTaggingFile(m_taggingDir, "tagging_fea.dat");
  const tag_t          entity   = ask_master_feature_tag();
  UString              name;
  // The feature name on the entity is the key into the tagging files. If it cannot be read, no
  // attribute is removed.
  if (entity != NULL_TAG &&
      NCFEAT_ask_user_attribute_string(entity, UString(kNCFEAT_featureNameTitle), &name))
  {
    // The name has been copied by now, so its attribute can go. This happens even if no record in
    // the files matches it.
    removeEntityAttribute(entity, UString(kNCFEAT_featureNameTitle), kStringKind);
    for (int r = 0; tagging && r < tagging->recordCount; ++r)
    {
      // Names are compared without regard to case, and the break below ends the search at the
      // first match.
      if (strcasecmp(tagging->records[r].name.c_str(), name.utf8()) != 0)
        continue;
      for (const char* component : {"I", "J", "K"})
        removeEntityAttribute(entity, UString(component), kRealKind);
      removeRecordAttributes(entity, tagging->records[r]);
      // The two files are paired by record index. A match at index 4 also uses record 4 of the
      // second file, but if that file holds just four records, only the first file's attributes
      // are removed.
      if (features && r < features->recordCount)
        removeRecordAttributes(entity, features->records[r]);
      break;
    }
  }
}
} // namespace Vorn
