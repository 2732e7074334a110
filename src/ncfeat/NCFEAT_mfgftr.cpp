/*
 * Finds a recognised feature record again from its geometry, and derives its coordinate system and
 * user attributes from its sources. The search method stored at creation steers much of this: it
 * decides how a coordinate system is set and whether a reversal goes through the recogniser.
 * Updating and reversing follow one path: set up the recogniser, search, copy the last find into
 * this record, discard the finds and reset the recogniser. Errors are held until that reset has
 * run. The coordinate system is built on first demand from the position and orientation attributes
 * and then stored.
 */
#include "ncfeat/NCFEAT_mfgftr.h"

#include "engine/DBC.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_IFeatureRecognizer.h"
#include "foundation/SidComparator.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "ncfeat/ncfeat_post_create.h"
#include "ncfeat/ncfeat_user_attributes.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "part/Csystem.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "part/Xform.h"
#include "sys/Error.h"
#include "sys/L10N.h"
#include "sys/StatusArea.h"
#include "sys/Vec3.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Vorn
{
int             NCFEAT_mfgftr::ThisClassId = 0;
OM::AttributeId NCFEAT_mfgftr::m_searchMethodAttId;

namespace
{
constexpr NCFEAT::SearchMethod kKnowledgeEngine = 1;

// A reversal the recogniser cannot confirm.
constexpr int kCannotReverse = 3935108;

// The recogniser's tolerance on the reversed direction.
constexpr double kReversedDirectionTolerance = 1e-6;

// Components beyond this are no coordinates but the host's markers of a missing value.
constexpr double kLargestCoordinate = 1e19;

// Stops at the first missing component, so out may be partly written when this returns false; use
// it after a true result.
bool readTriple(const NCFEAT& record, const char* x, const char* y, const char* z, double out[3])
{
  return record.ask_attribute_double_value(UString(x), out[0]) &&
         record.ask_attribute_double_value(UString(y), out[1]) &&
         record.ask_attribute_double_value(UString(z), out[2]);
}

bool finite(const double v[3])
{
  // The isfinite() test is needed beside the size test because a NaN compares false with any
  // limit. A component of 250.0 passes and 1e20 does not.
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(v[i]) || std::fabs(v[i]) >= kLargestCoordinate)
      return false;
  return true;
}
} // namespace

UString NCFEAT_mfgftr::GetSourceType() const
{
  return UString("Recognized");
}

void NCFEAT_mfgftr::init_object(tag_t owner, const UString& type,
                                const std::vector<tag_t>& entities, tag_t body, SearchMethod method)
{
  NCFEAT::init_object(owner, type, entities, body);
  // Stored before SetCsystem() is called, because that method asks for the search method and would
  // otherwise take the default.
  OM_set_opt_att(this, m_searchMethodAttId, OM::Value{{OM::Scalar{static_cast<int>(method)}}});
  if (method == kManual)
    SetCsystem(NULL_TAG);
}

namespace
{
// Entity attribute kinds through which a group carries attributes of its own.
constexpr int kGroupAttributeKinds[] = {0, 1, 4};

// The record a face's record stands for: its group when it is a member of one, and for a
// user-defined feature set the group holding it when that group carries attributes.
tag_t standingRecord(tag_t frec)
{
  // A plain record stands for itself. For a member of a user-defined feature set G inside a group
  // O, the answer is O if O has an attribute of kind 0, 1 or 4, and G if it has none or if there
  // is no O.
  if (!FSET_frec_is_a_member(frec))
    return frec;
  const tag_t group = FSET_frec_ask_group_of_member(frec);
  if (!UDFS_is_a_udfs(group))
    return group;
  const tag_t outer = FSET_frec_ask_group_of_member(group);
  if (outer == NULL_TAG)
    return group;
  DBC_ASSERT(FSET_frec_is_a_group(outer));
  for (const int kind : kGroupAttributeKinds)
    if (ES_find_attribute_count(outer, kind) > 0)
      return outer;
  return group;
}
} // namespace

bool NCFEAT_mfgftr::IsModelingFeature(FEATURE_RECORD* record)
{
  if (!record)
    return false;
  std::vector<tag_t> faces;
  GetFaces(faces);
  // Both sides are compared at the level of the standing record, so a record that is just a member
  // of a group does not match by its own tag. The first match ends the search.
  for (const tag_t face : faces)
    for (const tag_t frec : FEAT_ask_frecs_of_face(face))
      if (standingRecord(frec) == record->Tag())
        return true;
  return false;
}

NCFEAT::SearchMethod NCFEAT_mfgftr::AskSearchMethod() const
{
  // A missing, empty or non-integer value counts as the knowledge engine, so callers get a usable
  // method in each case.
  if (!OM_is_opt_att_present(this, m_searchMethodAttId))
    return kKnowledgeEngine;
  const OM::Value value  = OM_ask_opt_att(this, m_searchMethodAttId);
  const int*      method = value.items.empty() ? nullptr : std::get_if<int>(&value.items.front());
  return method ? *method : kKnowledgeEngine;
}

UString NCFEAT_mfgftr::GetName() const
{
  const tag_t feature = ask_feature_tag();
  if (feature == NULL_TAG)
    return GetType();
  const auto* source = OM::TagToTypedPointer<RM_entity>(feature);
  // A feature tag that does not resolve gives an empty name, not the type; the type is the answer
  // when no feature is set.
  return source ? source->GetUserObjectName() : UString();
}

CSO* NCFEAT_mfgftr::create_dup(const char* /*name*/)
{
  std::vector<tag_t> links;
  // Empty links are skipped, so the duplicate's entity list can be shorter than this one's and the
  // indices need not match.
  for (int i = 0; i < GetEntityCount(); ++i)
    if (const tag_t link = GetEntity(i))
      links.push_back(link);
  NCFEAT_mfgftr* dup =
      NCFEAT_mfgftrFactory::object(Part::Context::GetCoreWorkPartTag(), GetName(), links,
                                   ask_feature_body_tag(), AskSearchMethod());
  std::vector<tag_t> uda;
  GetUdaFeatures(uda);
  // Set separately because the factory has no argument for the user-defined features.
  dup->SetUdaFeatures(uda);
  return dup;
}

void NCFEAT_mfgftr::SetCsystem(unsigned csys)
{
  const SearchMethod method = AskSearchMethod();
  // Method 1 and methods from 5 up are settled without a recogniser. For the others a missing
  // recogniser means the call changes nothing.
  if (method == kKnowledgeEngine || method >= 5)
  {
    if (csys != 0)
      NCFEAT::SetCsystem(csys);
    else
      Cam::FeatureUserDefined::SetCsystem(0);
    return;
  }
  Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  if (!recognizer)
    return;
  // A null system skips the customisation question. A customisation feature takes even a real
  // system through the user-defined base class instead of NCFEAT.
  if (csys != 0 && !recognizer->IsCustomizationFeature(const_cast<NCFEAT_mfgftr*>(this)))
    NCFEAT::SetCsystem(csys);
  else
    Cam::FeatureUserDefined::SetCsystem(csys);
}

CSYSTEM* NCFEAT_mfgftr::GetCoordinateSystem() const
{
  // A stored system is returned as it is. A manual record is never given a derived one, so its
  // answer can be null.
  if (Cam::FeatureUserDefined::GetCoordinateSystem() || AskSearchMethod() == kManual)
    return Cam::FeatureUserDefined::GetCoordinateSystem();

  // The engine reports the direction into the material; the record's Z points out of it.
  double direction[3], position[3], reference[3];
  // Direction and position are both required, while the reference direction is optional and has a
  // substitute below.
  if (!readTriple(*this, "X_ORIENTATION_D", "Y_ORIENTATION_D", "Z_ORIENTATION_D", direction) ||
      !readTriple(*this, "X_POSITION", "Y_POSITION", "Z_POSITION", position))
    return nullptr;
  const bool hasReference =
      readTriple(*this, "X_ORIENTATION_L", "Y_ORIENTATION_L", "Z_ORIENTATION_L", reference);

  const tag_t body = ask_feature_body_tag();
  // For an occurrence the values are carried through its transform. Directions and the position
  // use different calls, because a position also takes the translation.
  if (body != NULL_TAG && OCC_is_occurrence(body))
  {
    double out[3];
    OCC_transform_direction(body, direction, out);
    std::copy(out, out + 3, direction);
    OCC_transform_point(body, position, out);
    std::copy(out, out + 3, position);
    if (hasReference)
    {
      OCC_transform_direction(body, reference, out);
      std::copy(out, out + 3, reference);
    }
  }
  // Checked after the transform, so that bad input and a bad transformed result are both caught
  // before any object is created.
  if (!finite(direction) || !finite(position) || (hasReference && !finite(reference)))
    return nullptr;

  // A direction of (0,0,-1) gives z = (0,0,1); with the reference (1,0,0) the cross product below
  // gives y = (0,1,0).
  const Math::Vector3 z = -Math::Vector3(direction);
  Math::Vector3       x;
  if (hasReference)
    x = Math::Vector3(reference);
  else
  {
    double perpendicular[3];
    VEC3_ask_perpendicular(z.Data(), perpendicular);
    x = Math::Vector3(perpendicular);
  }
  // A reference parallel to z makes this product vanish, and no system is built; the length test
  // also prevents a division by zero.
  Math::Vector3 y = Math::Cross(z, x);
  if (y.Length() <= 1e-10)
    return nullptr;
  y = y / y.Length();

  auto*       self  = const_cast<NCFEAT_mfgftr*>(this);
  const tag_t part  = PART_ask_part_of_object(Tag());
  const tag_t xform = XFORM_create_doubles(part, 0, Math::Point3(position), x, y, 1.0);
  // The qualified call bypasses the override above and its recogniser lookup. The const_cast is
  // there because a const query stores its result for the next call.
  self->NCFEAT::SetCsystem(static_cast<unsigned>(CSYSTEM_xform_create(part, 2, xform)));
  return Cam::FeatureUserDefined::GetCoordinateSystem();
}

std::vector<tag_t> NCFEAT_mfgftr::SourceEntities() const
{
  // The order built here matters: the queries below take the first entity that holds the
  // attribute, so it decides which value wins among duplicates. Sorting the geometry keeps that
  // choice from depending on the order GetGeometry() delivers.
  std::vector<tag_t> entities;
  GetGeometry(entities);
  std::sort(entities.begin(), entities.end(), Cam::SidComparator());
  GetUdaFeatures(entities);
  return entities;
}

bool NCFEAT_mfgftr::ask_uda_attribute_type(const UString& name, Cam::IValue::ValueType& type)
{
  // A name the record does not want is refused before any entity is asked; the value queries below
  // start with the same test.
  if (!WantUserDefinedAttribute(name))
    return false;
  for (const tag_t entity : SourceEntities())
    if (NCFEAT_ask_user_attribute_type(entity, name, &type))
      return true;
  return false;
}

bool NCFEAT_mfgftr::ask_src_attribute_integer_value(const UString& name, int& value)
{
  if (!WantUserDefinedAttribute(name))
    return false;
  for (const tag_t entity : SourceEntities())
    if (NCFEAT_ask_user_attribute_int(entity, name, &value))
      return true;
  return false;
}

bool NCFEAT_mfgftr::ask_src_attribute_double_value(const UString& name, double& value)
{
  if (!WantUserDefinedAttribute(name))
    return false;
  for (const tag_t entity : SourceEntities())
    if (NCFEAT_ask_user_attribute_double(entity, name, &value))
      return true;
  return false;
}

bool NCFEAT_mfgftr::ask_src_attribute_string_value(const UString& name, UString& value)
{
  if (!WantUserDefinedAttribute(name))
    return false;
  for (const tag_t entity : SourceEntities())
    if (NCFEAT_ask_user_attribute_string(entity, name, &value))
      return true;
  return false;
}

void NCFEAT_mfgftr::ask_src_attribute_names(std::vector<UString>& names)
{
  // Unlike the value queries, this one reads the entity links instead of the geometry and does not
  // test WantUserDefinedAttribute().
  std::vector<UString> found;
  std::vector<tag_t>   uda;
  GetUdaFeatures(uda);
  for (const tag_t feature : uda)
    NCFEAT_ask_user_attribute_names(feature, found);
  for (int i = 0; i < GetEntityCount(); ++i)
    if (const tag_t link = GetEntity(i))
      NCFEAT_ask_user_attribute_names(link, found);
  // unique() removes neighbours only, hence the sort: B, A, B becomes A, B. Names already in the
  // caller's list are kept and not compared with these.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  names.insert(names.end(), found.begin(), found.end());
}

void NCFEAT_mfgftr::InitDynamicRoles()
{
  std::vector<Cam::FeatureRole*> roles;
  GetRoles(roles);
  // Existing roles end the call, so the recogniser is not asked and no second set is made.
  if (!roles.empty())
    return;
  const Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  if (recognizer && recognizer->IsFeatureTypeWithRoles(this))
    CreateDynamicRoles();
}

void NCFEAT_mfgftr::Discard(const std::vector<tag_t>& found)
{
  // This logs the records for deletion, so anything still needed from them must be copied first.
  // Tags without an object are skipped.
  for (const tag_t tag : found)
    if (auto* object = TAG_ask_pointer_of_tag(tag))
      UPDATE_log_object_to_delete(object);
}

void NCFEAT_mfgftr::Search(Cam::IFeatureRecognizer& recognizer, bool map, std::vector<tag_t>& found)
{
  std::vector<tag_t> faces;
  GetFaces(faces);
  recognizer.SetIgnoreExistingFeatures(true);
  recognizer.SetIgnoreWarnings(true);
  const tag_t body = ask_feature_body_tag();
  // Without a body nothing is searched and found stays as it was passed in, which callers with an
  // empty list treat as nothing found. After a successful search the caller owns the finds and has
  // to discard them.
  if (body == NULL_TAG)
    return;
  bool colour = false;
  if (Cam::IAttribute* attribute = GetAttributeByName(UString("COLOR")))
    colour = attribute->IsOverridden();
  std::vector<tag_t> uda;
  GetUdaFeatures(uda);
  try
  {
    recognizer.RecognizeFeatures(1, &body, {GetName()}, faces, map, colour, !uda.empty(), UString(),
                                 found);
    if (!found.empty())
      MFM_apply_post_create(found);
  }
  catch (...)
  {
    // Records made before the failure would otherwise stay in the part as duplicates.
    Discard(found);
    // Emptied before the rethrow so that a caller does not discard the same records again.
    found.clear();
    throw;
  }
}

OM::UpdateResult NCFEAT_mfgftr::update()
{
  if (BlockUpdate())
    return OM::UpdateResult::Updated;
  if (GetStatus() == kNotValid)
  {
    Refresh();
    return OM::UpdateResult::Unchanged;
  }
  Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  if (!recognizer)
  {
    SetStatus(kChangedOutOfDate);
    return OM::UpdateResult::Updated;
  }
  std::vector<tag_t> faces;
  GetFaces(faces);
  // Returns before any setting is made on the recogniser, so this path needs no Reset().
  if (faces.empty())
  {
    SetStatus(kNotValid);
    return OM::UpdateResult::Updated;
  }

  std::exception_ptr kept;
  try
  {
    const UString type = GetName();
    Math::Vector3 favourite(0.0, 0.0, 1.0);
    GetDirection(favourite);
    recognizer->SetFavoriteFeatureDirection(favourite);
    std::vector<UString> parametric;
    recognizer->GetParametricFeatureTypes(parametric);
    // A type the recogniser does not list as parametric is not searched for; its system is dropped
    // and the record counts as changed and updated.
    if (std::find(parametric.begin(), parametric.end(), type) == parametric.end())
    {
      SetCsystem(NULL_TAG);
      SetStatus(kChangedAndUpdated);
    }
    else
    {
      std::vector<tag_t> found;
      Search(*recognizer, false, found);
      if (found.empty())
        SetStatus(kNotValid);
      else
      {
        // The last find is used, without weighing directions against each other.
        const auto* refound = OM::TagToTypedPointer<NCFEAT>(found.back());
        if (refound && IsEqual(static_cast<const Cam::IFeature*>(refound)))
        {
          // An equal find undoes an out-of-date mark by going back to the previous status; other
          // statuses are left alone.
          if (GetStatus() == kChangedOutOfDate)
            SetStatus(GetPrevStatus());
        }
        else if (refound)
        {
          Copy(static_cast<const Cam::TypedObject*>(refound));
          SetStatus(kChangedAndUpdated);
        }
        Discard(found);
        mtStatusAreaImmediate(nat110("Feature successfully updated"));
      }
    }
  }
  catch (...)
  {
    kept = std::current_exception();
  }
  // Runs after success and failure alike; the refresh below is reached on success only.
  recognizer->Reset();
  if (kept)
    std::rethrow_exception(kept);
  Refresh();
  return OM::UpdateResult::Updated;
}

void NCFEAT_mfgftr::FlipDirection(bool keepReference)
{
  // Records made by another method are reversed by the base class. For the knowledge engine the
  // find supplies the new values, and keepReference is not used.
  if (AskSearchMethod() != kKnowledgeEngine)
  {
    NCFEAT::FlipDirection(keepReference);
    return;
  }
  Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  if (!recognizer)
    return;
  std::vector<tag_t> faces;
  GetFaces(faces);

  std::exception_ptr kept;
  try
  {
    Math::Point3  origin;
    Math::Vector3 direction;
    // The length test guards the division. A direction of (0,0,2) is handed over as (0,0,-1).
    if (GetOrigin(origin) && GetDirection(direction) && direction.Length() > 0.0)
      recognizer->SetDirectionVector({-direction / direction.Length()},
                                     kReversedDirectionTolerance);
    if (ask_feature_body_tag() != NULL_TAG)
      recognizer->SetIgnoreAccessibility(true);
    std::vector<tag_t> found;
    Search(*recognizer, IsMapped(), found);
    bool reversed = false;
    if (!found.empty())
    {
      std::vector<tag_t> now;
      GetFaces(now);
      const auto* refound = OM::TagToTypedPointer<NCFEAT>(found.back());
      // The find is accepted if the record has as many faces now as before the search; otherwise
      // nothing is copied and the reversal is reported as failed.
      if (refound && now.size() == faces.size())
      {
        Copy(static_cast<const Cam::TypedObject*>(refound));
        Refresh();
        DrawDirVectors();
        UPDATE_log_object_changed(this, 0);
        reversed = true;
      }
      Discard(found);
      // Discard() has just logged the finds, so this update follows it and comes after Copy() has
      // read from them.
      UPDATE_do_update_hidden();
    }
    // Raised inside the try block so that the recogniser is reset before the error reaches the
    // caller.
    if (!reversed)
      ERROR_RAISE(kCannotReverse,
                  "One or more feature(s) cannot be reversed.\nReverse the direction of the in "
                  "process feature(s) if you want to machine the feature(s) from the opposite "
                  "side.");
  }
  catch (...)
  {
    kept = std::current_exception();
  }
  recognizer->Reset();
  if (kept)
    std::rethrow_exception(kept);
}

NCFEAT_mfgftr* NCFEAT_mfgftrFactory::object(tag_t owner, const UString& type,
                                            const std::vector<tag_t>& entities, tag_t body,
                                            NCFEAT::SearchMethod method)
{
  // The new object has no type, entities or search method until init_object() has run, so the two
  // calls belong together.
  auto* record = Cam::Schema::NewObject<NCFEAT_mfgftr>();
  record->init_object(owner, type, entities, body, method);
  return record;
}
} // namespace Vorn
